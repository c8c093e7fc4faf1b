// Test support: run a listing through brenkoc's builder, the real loader and
// the executor, in-process with the unattended dialogs, or as a process.
#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/Runtime.h"
#include "startup/Loader.h"
#include "startup/Startup.h"
#include "tests/support/Printers.h"

namespace brenko::test {

struct ScriptResult {
    int status = -1;                 // exit status, -1 while the script waits
    QStringList dialogs;             // JSON lines of the unattended dialogs
    std::unique_ptr<Runtime> rt;
    QString var(const QString& name) const;
    // The "text" fields of the message lines, in order.
    QStringList messages() const;
};

struct ProcessResult {
    int status = -1;
    QString out;
    QString err;
    QStringList lines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Builds a listing into a script file in the test's directory.
    QString build(const QString& listing, const QString& name = QStringLiteral("test.vkt"));
    void writeFile(const QString& name, const QByteArray& bytes);
    QString path(const QString& name) const { return dir_.filePath(name); }

    // A fresh runtime on this test's drive C:.
    std::unique_ptr<Runtime> makeRuntime(const QString& answers = QString());
    // Runs the command line text in-process (as if after "brenko").
    ScriptResult runCommandLine(const QString& commandLine, const QString& answers = QString());
    ScriptResult run(const QString& listing, const QString& answers = QString());
    // Runs build/brenko with arguments.
    ProcessResult runProcess(const QStringList& args, const QProcessEnvironment& extraEnv = {}, int timeoutMs = 20000);
    // Runs another program (a copy of the runtime) the same way.
    ProcessResult runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& extraEnv = {},
                             int timeoutMs = 20000);

    QString prefix() const { return dir_.filePath(QStringLiteral("prefix")); }
    // The environment of a runtime started as a process: this test's drive
    // C:, the offscreen platform, no display; extraEnv on top.
    QProcessEnvironment processEnvironment(const QProcessEnvironment& extraEnv = {}) const;
    // Applied to every runtime this test makes, before its script loads.
    std::function<void(Runtime&)> prepare;
    QTemporaryDir dir_;
};

// Reads a fixture file beside the tests.
QString fixture(const QString& relativePath);
QByteArray fixtureBytes(const QString& relativePath);

}  // namespace brenko::test
