// Test trees on the test's drive C: for the file commands.
#pragma once
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/Harness.h"

namespace brenko::test {

class FileTreeTest : public ScriptTest {
protected:
    // Some commands change the current directory (as their scripts expect).
    void SetUp() override {
        ScriptTest::SetUp();
        cwd_ = QDir::currentPath();
    }
    void TearDown() override { QDir::setCurrent(cwd_); }
    QString cwd_;

    // The native path of a name relative to drive C: ("q/a.txt").
    QString c(const QString& rel = QString()) const { return prefix() + QStringLiteral("/drive_c/") + rel; }
    QByteArray cn(const QString& rel) const { return QFile::encodeName(c(rel)); }
    void put(const QString& rel, const QByteArray& bytes, mode_t mode = 0644) {
        QDir().mkpath(QFileInfo(c(rel)).path());
        QFile f(c(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << rel.toStdString();
        f.write(bytes);
        f.close();
        ::chmod(cn(rel).constData(), mode);
    }
    void dir(const QString& rel) { ASSERT_TRUE(QDir().mkpath(c(rel))); }
    void link(const QString& target, const QString& rel) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), cn(rel).constData()), 0) << rel.toStdString();
    }
    QByteArray get(const QString& rel) const {
        QFile f(c(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool exists(const QString& rel) const {
        struct stat st;
        return ::lstat(cn(rel).constData(), &st) == 0;
    }
    bool readOnly(const QString& rel) const {
        struct stat st;
        return ::stat(cn(rel).constData(), &st) == 0 && !(st.st_mode & S_IWUSR);
    }
    // Every entry below rel, relative to it, sorted; directories end in "/",
    // links in "@".
    QStringList tree(const QString& rel) const {
        QStringList out;
        const QString root = c(rel);
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QFileInfo fi = it.fileInfo();
            QString name = p.mid(root.size() + (root.endsWith(u'/') ? 0 : 1));
            if (fi.isSymLink()) name += u'@';
            else if (fi.isDir()) name += u'/';
            out << name;
        }
        out.sort();
        return out;
    }
};

}  // namespace brenko::test
