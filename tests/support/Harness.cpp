/*
 * Builds listings into script files in the test's temporary directory and runs them, either
 * in-process on a Runtime or as the brenko binary. In-process, makeRuntime installs the
 * subsystems, puts drive C: under prefix() and sets up batch dialogs fed from the parsed answer
 * list. prepare runs last, then runCommandLine starts the script and copies the dialog log into
 * the ScriptResult. Processes get the environment built by processEnvironment. The ScriptResult
 * helpers read variables and message texts afterwards.
 */
#include "tests/support/Harness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "startup/Startup.h"
#include "tools/Listing.h"

namespace brenko::test {

// Names are upper-cased before the lookup, so var("a") and var("A") read the same variable.
QString ScriptResult::var(const QString& name) const { return rt->vars.get(name.toUpper()); }

QStringList ScriptResult::messages() const {
    QStringList out;
    // Captures the body of the "text" JSON string, letting backslash escapes through so that an
    // escaped quote does not end the match.
    static const QRegularExpression re(QStringLiteral("\"text\":\"((?:[^\"\\\\]|\\\\.)*)\""));
    for (const QString& l : dialogs) {
        // Only message dialogs count; every other kind of line is skipped.
        if (!l.startsWith(u"{\"kind\":\"message\"")) continue;
        auto m = re.match(l);
        // One pass over the escapes, so that "\\n" stays a backslash and an n.
        const QString raw = m.captured(1);
        QString t;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // A backslash at the very end has nothing to escape and is kept as is.
            if (raw[i] != u'\\' || i + 1 >= raw.size()) {
                t += raw[i];
                continue;
            }
            const QChar e = raw[++i];
            if (e == u'r') t += u'\r';
            else if (e == u'n') t += u'\n';
            else if (e == u't') t += u'\t';
            else if (e == u'u' && i + 4 < raw.size()) {
                t += QChar(char16_t(raw.mid(i + 1, 4).toUShort(nullptr, 16)));
                i += 4;
            } else t += e;
        }
        out << t;
    }
    return out;
}

void ScriptTest::SetUp() { ASSERT_TRUE(dir_.isValid()); }

QString ScriptTest::build(const QString& listing, const QString& name) {
    BuildResult r = BuildScript(listing, dir_.path());
    // A build error fails the test but does not stop it, so the bytes are still written and the
    // path returned.
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    writeFile(name, r.bytes);
    return path(name);
}

void ScriptTest::writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

std::unique_ptr<Runtime> ScriptTest::makeRuntime(const QString& answers) {
    auto rt = std::make_unique<Runtime>();
    InstallSubsystems(*rt);
    rt->services.paths = PathLayer(prefix());
    auto list = parseAnswerList(answers);
    EXPECT_TRUE(list.has_value());
    // A malformed answer list fails the test, and the runtime then gets an empty list.
    rt->services.dialogs = std::make_unique<BatchDialogs>(list.value_or(std::vector<AnswerItem>{}), nullptr);
    rt->services.runtimeDir = rt->paths().toWindows(dir_.path()) + u'\\';
    rt->options.batch = true;
    // prepare runs after every default is set, so it can override any of them.
    if (prepare) prepare(*rt);
    return rt;
}

ScriptResult ScriptTest::runCommandLine(const QString& commandLine, const QString& answers) {
    ScriptResult r;
    r.rt = makeRuntime(answers);
    r.status = StartRuntime(*r.rt, StartInfo{commandLine, path(QStringLiteral("no-runtime"))});
    // The cast holds because makeRuntime always installs BatchDialogs.
    r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
    return r;
}

ScriptResult ScriptTest::run(const QString& listing, const QString& answers) {
    const QString script = build(listing);
    return runCommandLine(script, answers);
}

ProcessResult ScriptTest::runProcess(const QStringList& args, const QProcessEnvironment& extraEnv, int timeoutMs) {
    return runProgram(QStringLiteral(BRENKO_BIN), args, extraEnv, timeoutMs);
}

QProcessEnvironment ScriptTest::processEnvironment(const QProcessEnvironment& extraEnv) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRENKO_PREFIX"), prefix());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Without a display the offscreen platform is used; extraEnv goes on top, so a test can put
    // DISPLAY back.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const QString& k : extraEnv.keys()) env.insert(k, extraEnv.value(k));
    return env;
}

ProcessResult ScriptTest::runProgram(const QString& program, const QStringList& args,
                                     const QProcessEnvironment& extraEnv, int timeoutMs) {
    QProcess p;
    p.setProcessEnvironment(processEnvironment(extraEnv));
    p.setWorkingDirectory(dir_.path());
    p.start(program, args);
    ProcessResult r;
    // On timeout the process is killed and a failure is added; the result keeps status -1 and
    // empty output.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not end in time";
        return r;
    }
    // A crash gives -2 rather than an exit code.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray fixtureBytes(const QString& relativePath) {
    QFile f(QStringLiteral(BRENKO_TEST_DIR) + u'/' + relativePath);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << relativePath.toStdString();
        return {};
    }
    return f.readAll();
}

QString fixture(const QString& relativePath) { return QString::fromUtf8(fixtureBytes(relativePath)); }

}  // namespace brenko::test
