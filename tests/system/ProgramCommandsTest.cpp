// Commands 4 (run a program) and 21 (end the session) end to end: a probe
// program writes what it was started with, and the shutdown goes to a
// system control of the test's own.
#include <QDir>
#include <QFile>
#include <QTimer>

#include "platform/InputFile.h"
#include "system/IniFile.h"
#include "system/ProgramRun.h"
#include "tests/support/Harness.h"
#include "tests/support/Probe.h"

namespace brenko::test {
namespace {

// Turns UTF-8 literals, umlauts included, into QStrings.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }
// The system control of a test: it remembers what it was asked and answers
// as told.
class FakeControl final : public SystemControl {
public:
    // The control only points at the test's list; the list must outlive the runtime the control is
    // handed to.
    explicit FakeControl(QStringList* calls, bool ok) : calls_(calls), ok_(ok) {}
    SystemResult perform(SystemAction action) override {
        *calls_ << SystemActionName(action);
        // A refusal carries a non-empty text, so the runtime has a reason it can show.
        return {ok_, ok_ ? QString() : q("Interaktive Anmeldung erforderlich")};
    }

private:
    QStringList* calls_;
    bool ok_;
};

class ProgramCommandsTest : public ScriptTest {
protected:
    // The settings file is rewritten between tests, so the cache is cleared; the probe writes its
    // report to out_, and a delay left over from another test is removed.
    void SetUp() override {
        ScriptTest::SetUp();
        IniStorage::clearCache();
        out_ = path(QStringLiteral("probe.txt"));
        qputenv("BRENKO_PROBE_OUT", QFile::encodeName(out_));
        qunsetenv("BRENKO_PROBE_SLEEP_MS");
    }
    // Each variable changed by setEnv gets its old value back, and a null saved value means it was
    // unset; the stop request is cleared so that the next run is not stopped at once.
    void TearDown() override {
        qunsetenv("BRENKO_PROBE_OUT");
        qunsetenv("BRENKO_PROBE_SLEEP_MS");
        for (const auto& [name, value] : savedEnv_) {
            if (value.isNull()) qunsetenv(name.constData());
            else qputenv(name.constData(), value);
        }
        ClearStopRequest();
    }
    void setEnv(const char* name, const QByteArray& value) {
        // The old value is saved before the change, or a null array when the variable was not set.
        savedEnv_.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value);
    }
    // The runtime looks for its [Programs] and [System] sections in this file; a test that writes
    // it again after a run must clear the IniStorage cache, as the unattended-shutdown test does.
    void writeSettings(const QByteArray& text) {
        QDir().mkpath(prefix() + QStringLiteral("/drive_c/WINDOWS"));
        QFile f(prefix() + QStringLiteral("/drive_c/WINDOWS/Brenko.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // A desktop of the test's own, whose default application for plain text
    // is the probe, called with "--doc" in front of the file.
    void probeAsTextEditor() {
        const QByteArray base = QFile::encodeName(dir_.path());
        QDir().mkpath(dir_.filePath(QStringLiteral("data/applications")));
        QDir().mkpath(dir_.filePath(QStringLiteral("config")));
        setEnv("XDG_DATA_HOME", base + "/data");
        setEnv("XDG_CONFIG_HOME", base + "/config");
        setEnv("XDG_CONFIG_DIRS", base + "/none");
        // All other XDG paths point into the test directory so that the user's own defaults are
        // not read; the system data directories stay, so the shared MIME database can still tell
        // that a .txt file is text/plain.
        setEnv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
        // %f in Exec passes a single file, so the probe sees "--doc" and then the file.
        writeFile(QStringLiteral("data/applications/probe-editor.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Probe\nExec=" + QFile::encodeName(kProbe) +
                      " --doc %f\n");
        // Plain text, directories and the brenkotest: scheme all open with the probe, which covers
        // files, folders and URLs.
        writeFile(QStringLiteral("config/mimeapps.list"),
                  "[Default Applications]\ntext/plain=probe-editor.desktop\ninode/directory=probe-editor.desktop\n"
                  "x-scheme-handler/brenkotest=probe-editor.desktop\n");
    }
    QString out_;
    std::vector<std::pair<QByteArray, QByteArray>> savedEnv_;
};

TEST(RunOptionsTest, OptionLettersAndShutdownLetters) {
    const std::pair<const char*, int> modes[] = {
        {"", 4}, {"A", 3}, {"a", 3}, {"I", 6}, {"AI", 6}, {"F", 1}, {"IF", 2}, {"if", 2}, {"AF", 3}, {"xyz", 4},
    };
    for (auto [letters, mode] : modes) EXPECT_EQ(ParseRunOptions(q(letters)).showMode, mode) << letters;
    EXPECT_TRUE(ParseRunOptions(q("w")).wait);
    EXPECT_TRUE(ParseRunOptions(q("xDx")).document);
    // W alone asks for the wait, so "AIF" does not wait; D counts wherever it stands.
    EXPECT_FALSE(ParseRunOptions(q("AIF")).wait);

    const std::pair<const char*, SystemAction> actions[] = {
        {"", SystemAction::PowerOff},  {"r", SystemAction::PowerOff}, {"R", SystemAction::Logoff},
        {"B", SystemAction::Reboot},   {"BR", SystemAction::Reboot},  {"RS", SystemAction::Suspend},
        {"HSBR", SystemAction::Hibernate}, {"X", SystemAction::PowerOff},
    };
    // Here case matters: "R" means log off, but "r" is ignored like "X"; B beats R, S beats R, H
    // beats S, B and R, and no letter at all powers off.
    for (auto [letters, action] : actions) EXPECT_EQ(ShutdownAction(q(letters)), action) << letters;
}

TEST_F(ProgramCommandsTest, ArgumentsReachTheProgramUnchangedAndNoShellRunsThem) {
    const QString marker = path(QStringLiteral("shell-ran"));
    // A shell would run the touch parts and create the marker; instead the line is split at
    // blanks, double quotes group "zwei drei", \" gives a literal quote, and |W makes the command
    // wait.
    auto r = run(QStringLiteral(".title T\n"
                                "run \"%1\" eins \"zwei drei\" \\\"vier\\\" ;touch %2 $(touch %2) `touch %2` ä|W\n"
                                "set DANACH=1\n")
                     .arg(kProbe, marker));
    // Because of W the report must already be there when run returns, so no waiting is done here.
    const ProbeReport p = readProbe(out_);
    ASSERT_TRUE(p.found) << "W returned before the program had written its report";
    EXPECT_EQ(p.args, (QStringList{q("eins"), q("zwei drei"), q("\"vier\""), q(";touch"), marker, q("$(touch"),
                                   marker + u')', q("`touch"), marker + u'`', q("ä")}));
    EXPECT_FALSE(QFile::exists(marker));
    // A session id equal to the process id shows that the program leads its own session.
    EXPECT_EQ(p.sid, p.pid) << "the program has a session of its own";
    // "chr" is the character device kind, which /dev/null has.
    EXPECT_EQ(p.stdinKind, q("chr")) << "standard input is /dev/null";
    EXPECT_EQ(QDir(p.cwd).canonicalPath(), QDir::current().canonicalPath());
    EXPECT_TRUE(r.dialogs.isEmpty()) << r.dialogs.join(u'\n').toStdString();
    EXPECT_EQ(r.var(q("DANACH")), q("1"));
    // The program's end must be collected, or its process entry stays behind.
    EXPECT_TRUE(awaitGone(p.pid)) << "the ended program was left a zombie";
}

TEST_F(ProgramCommandsTest, ProgramLookupAndItsFailures) {
    // A copy of the probe in a folder with a blank, one in the script's
    // folder under a bare name, and a file that is no program.
    QDir().mkpath(path(QStringLiteral("mit blank")));
    ASSERT_TRUE(QFile::copy(kProbe, path(QStringLiteral("mit blank/probe"))));
    ASSERT_TRUE(QFile::copy(kProbe, path(QStringLiteral("hierprobe"))));
    writeFile(QStringLiteral("daten.bin"), QByteArray("\x01\x02\x03", 3));
    const QString blankDir = path(QStringLiteral("mit blank"));
    struct Row {
        QString line;
        // Any other value is the error number the command leaves in errorSettings.last.
        int error;            // 0: the probe runs
        QStringList args;
    } rows[] = {
        {QStringLiteral("run \"%1/probe\" a|W").arg(blankDir), 0, {q("a")}},
        {QStringLiteral("run %1/probe a|W").arg(blankDir), 53, {}},   // split at the first blank
        {q("run hierprobe b|W"), 0, {q("b")}},                         // the script's folder
        {q("run gibtsnicht"), 53, {}},
        {q("run C:\\nirgends\\x.exe"), 53, {}},                        // Windows program without a mapping
        {q("run daten.bin"), 70, {}},                                  // no program, no application for it
        {q("run hierprobe \"offen"), 5, {}},
        {q("run hierprobe ") + QString(100 * 1024, u'x'), 5, {}},
    };
    for (const Row& row : rows) {
        QFile::remove(out_);
        // "5" is the answer the harness gives to any dialog the run raises.
        auto r = run(q(".title T\n") + row.line + q("\nset DANACH=1\n"), q("5"));
        SCOPED_TRACE(row.line.left(80).toStdString());
        // DANACH is set by the line after run, so each failure must let the script go on.
        EXPECT_EQ(r.var(q("DANACH")), q("1"));
        EXPECT_EQ(r.rt->errorSettings.last.number, row.error);
        const ProbeReport p = readProbe(out_);
        EXPECT_EQ(p.found, row.error == 0);
        if (row.error) {
            ASSERT_EQ(r.dialogs.size(), 1);
            EXPECT_TRUE(r.dialogs[0].contains(q("\"title\":\"Fehler bei der Ausführung\"")));
            // The last row puts a 100 KB argument into the command line, which the box must not
            // show in full.
            EXPECT_LT(r.dialogs[0].size(), 1000) << "the box shows a long command line cut";
        } else {
            EXPECT_EQ(p.args, row.args);
        }
    }
}

TEST_F(ProgramCommandsTest, EmptyProgramPartIsAWarning) {
    // A missing program name gives its own message and a box titled "Fehler bei Ausführung",
    // without the "der" of the lookup failures.
    for (const char* line : {"run", "run    |W", "run |AIF"}) {
        auto r = run(q(".title T\n") + q(line) + q("\n"), q("5"));
        EXPECT_EQ(r.messages(), QStringList{q("Keine Datei angegeben\r\n")}) << line;
        ASSERT_EQ(r.dialogs.size(), 1);
        EXPECT_TRUE(r.dialogs[0].contains(q("\"title\":\"Fehler bei Ausführung\""))) << line;
    }
}

TEST_F(ProgramCommandsTest, WindowsProgramsThroughTheProgramsSection) {
    // Names are matched without regard to case and without the directory of the Windows path; the
    // arguments written in the settings come before those of the script.
    writeSettings("[Programs]\r\nnotepad.EXE=\"" + QFile::encodeName(kProbe) + "\" --aus-der-ini\r\n"
                  "Rechner.exe=brenko-gibt-es-nicht\r\n");
    struct Row {
        const char* line;
        int error;
        QStringList args;
    } rows[] = {
        {"run NOTEPAD.EXE brief.txt|W", 0, {q("--aus-der-ini"), q("brief.txt")}},
        {"run C:\\WINDOWS\\Notepad.exe \"a b\"|W", 0, {q("--aus-der-ini"), q("a b")}},
        {"run rechner.exe|W", 53, {}},      // mapped to a program that is not there
        {"run WINWORD.EXE x|W", 53, {}},    // not mapped: never started
        {"run setup.bat|W", 53, {}},
    };
    for (const Row& row : rows) {
        QFile::remove(out_);
        auto r = run(q(".title T\n") + q(row.line) + q("\n"), q("5"));
        SCOPED_TRACE(row.line);
        EXPECT_EQ(r.rt->errorSettings.last.number, row.error);
        const ProbeReport p = readProbe(out_);
        EXPECT_EQ(p.found, row.error == 0);
        if (!row.error) {
            EXPECT_EQ(p.args, row.args);
        } else {
            EXPECT_EQ(r.dialogs.size(), 1);
        }
    }
}

TEST_F(ProgramCommandsTest, DocumentsOpenWithTheDefaultApplication) {
    probeAsTextEditor();
    writeFile(QStringLiteral("notiz.txt"), "Hallo\n");
    const QString notes = path(QStringLiteral("notiz.txt"));
    // Without D: the start fails (no program), the type's application takes
    // the file and the parameters; with W it is waited for.
    auto r = run(q(".title T\nrun notiz.txt --extra|W\n"));
    EXPECT_TRUE(r.dialogs.isEmpty()) << r.dialogs.join(u'\n').toStdString();
    ProbeReport p = readProbe(out_);
    ASSERT_TRUE(p.found);
    // Without D the start fails for want of a program, and the text application gets the file's
    // full path followed by the script's parameters.
    EXPECT_EQ(p.args, (QStringList{q("--doc"), notes, q("--extra")}));

    // D: the application with the file alone, parameters dropped, not waited for.
    QFile::remove(out_);
    r = run(q(".title T\nrun notiz.txt --extra|D\n"));
    EXPECT_TRUE(r.dialogs.isEmpty());
    // With D nothing is waited for, so the report may come only after run returns.
    p = awaitProbe(out_);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.args, (QStringList{q("--doc"), notes}));

    // D on a URL: the application of its scheme.
    QFile::remove(out_);
    r = run(q(".title T\nrun brenkotest://hallo?a=1|D\n"));
    p = awaitProbe(out_);
    EXPECT_EQ(p.args, (QStringList{q("--doc"), q("brenkotest://hallo?a=1")}));

    // D on a file without an application, or no file at all: nothing reported.
    QFile::remove(out_);
    // Both lines end quietly, the lower-case d included, and the error number stays 0.
    r = run(q(".title T\nrun gibtsnicht.xyz|D\nrun daten.bin|d\n"));
    EXPECT_TRUE(r.dialogs.isEmpty());
    EXPECT_EQ(r.rt->errorSettings.last.number, 0);
}

TEST_F(ProgramCommandsTest, WithoutWaitTheProgramRunsOnAndIsCollected) {
    // The probe writes its report only after 400 ms, so a report present right after run would
    // mean the command had waited.
    qputenv("BRENKO_PROBE_SLEEP_MS", "400");
    auto r = run(QStringLiteral(".title T\nrun %1 ohne|I\n").arg(kProbe));
    EXPECT_FALSE(QFile::exists(out_)) << "the command waited without W";
    const ProbeReport p = awaitProbe(out_);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.args, QStringList{q("ohne")});
    EXPECT_TRUE(awaitGone(p.pid)) << "the ended program was left a zombie";
}

TEST_F(ProgramCommandsTest, AStopRequestEndsTheWaitButNotTheProgram) {
    qputenv("BRENKO_PROBE_SLEEP_MS", "1500");
    Runtime* runtime = nullptr;
    // The prepare hook gets the runtime before the script runs, so the timer can set its stop flag
    // from within the wait.
    prepare = [&](Runtime& rt) { runtime = &rt; };
    // The stop comes at 200 ms while the probe sleeps for 1500 ms, so the wait must end before any
    // report exists.
    QTimer::singleShot(200, [&] {
        if (runtime) runtime->run.stop = true;
    });
    auto r = run(QStringLiteral(".title T\nrun %1|W\nset DANACH=1\n").arg(kProbe));
    EXPECT_FALSE(QFile::exists(out_)) << "the wait went on after the stop request";
    EXPECT_NE(r.var(q("DANACH")), q("1")) << "the stop request stops the run";
    EXPECT_TRUE(awaitProbe(out_).found) << "the program was ended with the wait";
}

TEST_F(ProgramCommandsTest, ShowModesGoToTheWindowSystem) {
    std::vector<std::pair<qint64, int>> shown;
    // The window calls are recorded instead of reaching a window system.
    prepare = [&](Runtime& rt) { rt.services.showProgramWindow = [&](qint64 pid, int mode) { shown.emplace_back(pid, mode); }; };
    auto r = run(QStringLiteral(".title T\nrun %1|W\nrun %1|IFW\nrun %1|AW\nrun %1|if\n").arg(kProbe));
    ASSERT_EQ(shown.size(), 4u);
    // The modes are those of ParseRunOptions: no letter gives 4, "IFW" 2, "AW" 3, and "if" 2, so W
    // has no effect on the mode.
    EXPECT_EQ(shown[0].second, 4);
    EXPECT_EQ(shown[1].second, 2);
    EXPECT_EQ(shown[2].second, 3);
    EXPECT_EQ(shown[3].second, 2);
    for (const auto& s : shown) EXPECT_GT(s.first, 0);
}

TEST_F(ProgramCommandsTest, TheProgramOutlivesTheRuntimeAndKeepsItsOutputOffOurs) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("BRENKO_PROBE_OUT"), out_);
    // The waited-for probe reports at once; the shell the script names
    // starts the second one after the runtime has ended.
    build(QStringLiteral(".title T\nrun %1 gewartet|W\nrun /bin/sh -c \"sleep 0.8; exec %1 danach\"\n").arg(kProbe),
          QStringLiteral("a.vkt"));
    // The built binary runs as its own process in batch mode, with the report path in its
    // environment.
    const ProcessResult p = runProcess({QStringLiteral("--batch"), path(QStringLiteral("a.vkt"))}, env);
    EXPECT_EQ(p.status, 7);
    // Standard output must stay empty, while the text "probe output" shows up on standard error.
    EXPECT_EQ(p.out, QString()) << "the program's output went to our standard output";
    EXPECT_TRUE(p.err.contains(q("probe output")));
    EXPECT_EQ(readProbe(out_).args, QStringList{q("gewartet")});
    // The first report is removed, so a report that turns up now can only come from the program
    // the shell starts 0.8 s later, after the runtime has ended.
    QFile::remove(out_);
    const ProbeReport later = awaitProbe(out_);
    ASSERT_TRUE(later.found) << "the program did not outlive the runtime";
    EXPECT_EQ(later.args, QStringList{q("danach")});
}

TEST_F(ProgramCommandsTest, ShutdownAsksOnceAndEndsTheProgram) {
    QStringList calls;
    prepare = [&](Runtime& rt) { rt.services.systemControl = std::make_unique<FakeControl>(&calls, true); };
    // Shutdown=1 in [System] lets the command reach the system control; the next test shows what
    // happens without it.
    writeSettings("[System]\r\nShutdown=1\r\n");
    struct Row {
        const char* line;
        const char* answers;
        QStringList calls;   // empty: the run goes on
        int questions;
    } rows[] = {
        {"shutdown Wirklich?|R", "1", {q("logoff")}, 1},
        {"shutdown Sicher?|RB", "2", {}, 1},      // cancelled: nothing happens
        {"shutdown |B", "", {q("reboot")}, 0},    // no question: at once
        {"shutdown", "", {q("poweroff")}, 0},
        {"shutdown x|HS", "1", {q("hibernate")}, 1},
    };
    for (const Row& row : rows) {
        calls.clear();
        auto r = run(q(".title T\n") + q(row.line) + q("\nset DANACH=1\n"), q(row.answers));
        SCOPED_TRACE(row.line);
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(r.messages().size(), row.questions);
        if (row.calls.isEmpty()) {
            EXPECT_EQ(r.var(q("DANACH")), q("1"));
        } else {
            // A shutdown that went through ends the run with status 2, before the DANACH line, and
            // with the action as the last dialog.
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.var(q("DANACH")), q("1"));
            EXPECT_EQ(r.dialogs.last(), q("{\"kind\":\"system\",\"text\":\"") + row.calls[0] + q("\"}"));
        }
    }
}

TEST_F(ProgramCommandsTest, ARefusedShutdownIsReportedAndTheRunGoesOn) {
    QStringList calls;
    prepare = [&](Runtime& rt) { rt.services.systemControl = std::make_unique<FakeControl>(&calls, false); };
    writeSettings("[System]\r\nShutdown=1\r\n");
    // The S row also checks that a failed suspend gets its own line.
    for (const char* letters : {"", "S"}) {
        calls.clear();
        auto r = run(q(".title T\nshutdown |") + q(letters) + q("\nset DANACH=1\n"), q("5"));
        EXPECT_EQ(calls.size(), 1) << letters;
        EXPECT_EQ(r.var(q("DANACH")), q("1")) << "the runtime ended while the machine keeps running";
        // Only the second dialog is checked; it must hold the refusal.
        ASSERT_EQ(r.dialogs.size(), 2);
        EXPECT_TRUE(r.dialogs[1].contains(q("\"title\":\"Fehler bei Windows beenden\""))) << r.dialogs[1].toStdString();
        if (*letters) {
            EXPECT_TRUE(r.dialogs[1].contains(q("Standby/Ruhezustand nicht möglich")));
        }
    }
}

TEST_F(ProgramCommandsTest, UnattendedShutdownIsOnlyALineWithoutTheSetting) {
    QStringList calls;
    prepare = [&](Runtime& rt) { rt.services.systemControl = std::make_unique<FakeControl>(&calls, true); };
    // With no settings file, or with Shutdown=0, the control is never called; the action is only
    // reported as a line and the run ends with status 2.
    for (const QByteArray& settings : {QByteArray(), QByteArray("[System]\r\nShutdown=0\r\n")}) {
        writeSettings(settings);
        // The settings file changed within this test, so a cached copy would still hold the
        // earlier settings.
        IniStorage::clearCache();
        auto r = run(q(".title T\nshutdown |S\nset DANACH=1\n"));
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_EQ(r.dialogs, QStringList{q("{\"kind\":\"system\",\"text\":\"suspend\"}")});
        EXPECT_EQ(r.status, 2);
    }
    // The real program: the line on standard output, end reason 2, and
    // nothing asked of the machine.
    build(q(".title T\nshutdown Wirklich?|B\n"), QStringLiteral("b.vkt"));
    const ProcessResult p = runProcess({QStringLiteral("--batch"), path(QStringLiteral("b.vkt"))});
    EXPECT_EQ(p.status, 2);
    ASSERT_EQ(p.lines().size(), 2);
    EXPECT_TRUE(p.lines()[0].contains(q("\"title\":\"Wirklich?\"")));
    // The question goes out as one line, with the shutdown text as its title; the action follows
    // as a line of its own, and the machine is never asked.
    EXPECT_EQ(p.lines()[1], q("{\"kind\":\"system\",\"text\":\"reboot\"}"));
}

}  // namespace
}  // namespace brenko::test
