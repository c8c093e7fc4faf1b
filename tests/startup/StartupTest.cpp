/*
 * Starts the runtime binary as a process, or through runCommandLine, and checks what happens
 * before and around the first script line. This covers the message when no script is given, drive
 * mapping and locale from Brenko.INI, the script folder in [PFAD], the runtime's own options,
 * batch answers and tracing. It also covers /G and /O, an autorun file, and programs made by
 * appending a script to the runtime itself. StartupTest adds helpers that read the runtime binary,
 * write an executable copy beside the scripts and run it. The screen-saver and bad-trailer cases
 * build such copies with chosen names or offsets.
 */
#include <QDir>
#include <QFile>

#include "tests/support/Harness.h"
#include "tools/Listing.h"

namespace brenko::test {
namespace {

class StartupTest : public ScriptTest {
protected:
    QByteArray runtimeBytes() {
        // BRENKO_BIN is the built runtime, read whole so a script can be appended to a copy of it.
        QFile f(QStringLiteral(BRENKO_BIN));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    void writeProgram(const QString& name, const QByteArray& bytes) {
        writeFile(name, bytes);
        // The copy gets owner read, write and execute rights only, so it can be started.
        QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ProcessResult runProgram(const QString& name, const QStringList& args) {
        return ScriptTest::runProgram(path(name), args);
    }
};

TEST_F(StartupTest, NoScriptAnywhere) {
    // With no argument and no autorun file, the run ends with status 10 and one error dialog line.
    ProcessResult r = runProcess({});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.lines(), QStringList{QStringLiteral(
                             "{\"kind\":\"message\",\"title\":\"Brenko 3.0-Laufzeitumgebung\",\"text\":\"Aufruf nur mit Angabe "
                             "eines VKT-Skripts!\",\"icon\":\"error\",\"buttons\":\"ok\",\"answer\":1}")});
}

TEST_F(StartupTest, SettingsFileMapsDrivesAndFixesTheLocale) {
    const QString script = build(QStringLiteral(".title T\nset X=1/4|C\nmsg [X]\njump Ja|Q:\\Daten\\X.TXT|E\n"
                                                "msg ohne Q\nexit C\nlabel Ja\nmsg mit Q\n"));
    QProcessEnvironment german;
    german.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    // LC_ALL is set empty so that LANG decides the locale.
    german.insert(QStringLiteral("LC_ALL"), QString());
    ProcessResult before = runProcess({script}, german);
    // Under the German locale the decimal comma is used, and Q: is not mapped yet.
    EXPECT_TRUE(before.out.contains(u"\"text\":\"0,25\""));
    EXPECT_TRUE(before.out.contains(u"ohne Q"));
    QDir().mkpath(path(QStringLiteral("q/daten")));
    writeFile(QStringLiteral("q/daten/x.txt"), "x");
    QDir().mkpath(prefix() + QStringLiteral("/drive_c/WINDOWS"));
    QFile ini(prefix() + QStringLiteral("/drive_c/WINDOWS/Brenko.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Brenko.INI under the prefix's WINDOWS folder sets the locale to en_US and maps Q to the test
    // folder. There the upper-case path must find the lower-case q/daten/x.txt.
    ini.write("[Brenko]\r\nLocale=en_US\r\n[Drives]\r\nQ=" + QFile::encodeName(path(QStringLiteral("q"))) +
              "\r\nC=/tmp\r\n");
    ini.close();
    ProcessResult after = runProcess({script}, german);
    EXPECT_TRUE(after.out.contains(u"\"text\":\"0.25\""));
    EXPECT_TRUE(after.out.contains(u"mit Q"));
}

// [PFAD] is the script's folder as an absolute path, however the script was
// named, and stays so when the script changes the current folder.
TEST_F(StartupTest, ScriptFolderIsAbsoluteWhateverTheName) {
    QDir().mkpath(path(QStringLiteral("sub")));
    build(QStringLiteral(".title T\nmsg [PFAD]\nset AKTPFAD=C:\\\nmsg [PFAD]\n"), QStringLiteral("sub/t.vkt"));
    // As the JSON line writes it, every backslash doubled.
    const QString folder = QString(QStringLiteral("Z:") + path(QStringLiteral("sub")) + u'/').replace(u'/', QStringLiteral("\\\\"));
    // Three spellings of the same relative path must give the same absolute folder, both before
    // and after AKTPFAD is set to C:\.
    for (const QString& name : {QStringLiteral("sub/t.vkt"), QStringLiteral("./sub/t.vkt"), QStringLiteral("sub/../sub/t.vkt")}) {
        SCOPED_TRACE(name.toStdString());
        ProcessResult r = runProcess({"--batch", name});
        ASSERT_EQ(r.lines().size(), 2) << r.out.toStdString();
        for (const QString& line : r.lines()) EXPECT_TRUE(line.contains(QStringLiteral("\"text\":\"") + folder + u'"')) << line.toStdString();
    }
}

TEST_F(StartupTest, OwnOptions) {
    EXPECT_EQ(runProcess({"--help"}).status, 0);
    EXPECT_TRUE(runProcess({"--version"}).out.startsWith(u"brenko "));
    ProcessResult bad = runProcess({"--bogus", "x.vkt"});
    // An unknown own option ends with status 64 and a message on standard error.
    EXPECT_EQ(bad.status, 64);
    EXPECT_TRUE(bad.err.contains(u"unknown option: --bogus"));
}

TEST_F(StartupTest, RunsAScriptAndAnswersItsDialogs) {
    const QString script = build(QStringLiteral(".title T\nmsg eins\n-- msg nie\nmsg zwei\nmsg drei\n"));
    // Answers are used in order, 1 for the first box and 2 for the second. The disabled line shows
    // no box, and "drei" never appears.
    ProcessResult r = runProcess({"--batch", "--answer", "1,2", script});
    EXPECT_EQ(r.status, 0);   // Cancel in a message box ends the program
    ASSERT_EQ(r.lines().size(), 2);
    EXPECT_TRUE(r.lines()[0].contains(u"\"text\":\"eins\"") && r.lines()[0].endsWith(u"\"answer\":1}"));
    EXPECT_TRUE(r.lines()[1].contains(u"\"text\":\"zwei\"") && r.lines()[1].endsWith(u"\"answer\":2}"));
}

TEST_F(StartupTest, TraceShowsEveryLineAndCommandsWithoutHandler) {
    const QString script = build(QStringLiteral(".title T\nset A=x\n9 nichts [A]\n57 plugin [A]\n-- set B=1\n"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("BRENKO_TRACE"), QStringLiteral("1"));
    // BRENKO_TRACE=1 in the environment turns tracing on without --trace.
    ProcessResult r = runProcess({script}, env);
    EXPECT_EQ(r.status, 7);
    // Each trace line holds the index, the id and the expanded argument, TAB-separated. Ids
    // without a handler add "(no handler)", and the disabled last line is not traced.
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^\\d+\\t")));
    EXPECT_EQ(lines, (QStringList{"0\t22\tA=x", "1\t9\tnichts x\t(no handler)", "2\t57\tplugin x\t(no handler)"}));
}

TEST_F(StartupTest, StartLabelOption) {
    build(QStringLiteral(".title T\nmsg vorher\nlabel Start\nmsg nachher\n"), QStringLiteral("lauf.qv3"));
    // "/GSTART" reaches the label "Start" despite the different case, and the name "lauf" is found
    // as lauf.qv3.
    auto r = runCommandLine(QStringLiteral("/GSTART ") + path(QStringLiteral("lauf")));
    EXPECT_EQ(r.messages(), QStringList{"nachher"});
    EXPECT_EQ(r.status, 7);
    // An unknown label ends the run before any line, with status 0 and run.ended set.
    auto missing = runCommandLine(path(QStringLiteral("lauf.qv3")) + QStringLiteral(" /GFEHLT"));
    EXPECT_TRUE(missing.messages().isEmpty());
    EXPECT_EQ(missing.status, 0);
    EXPECT_TRUE(missing.rt->run.ended);
}

TEST_F(StartupTest, StartPositionSkipsBytes) {
    // A script behind 6 bytes of something else, started with /O7.
    BuildResult b = BuildScript(QStringLiteral(".title T\nmsg da\n"), dir_.path());
    writeFile(QStringLiteral("off.vkt"), QByteArray("XXXXXX") + b.bytes);
    // Counting from 1, /O7 is the byte right after the six filler bytes.
    auto r = runCommandLine(QStringLiteral("/O7 ") + path(QStringLiteral("off.vkt")));
    EXPECT_EQ(r.messages(), QStringList{"da"});
}

TEST_F(StartupTest, AutorunFileInTheCurrentDirectory) {
    build(QStringLiteral(".title Auto\nmsg automatisch\n"), QStringLiteral("autorun.qv3"));
    // With no arguments, autorun.qv3 in the current folder is run.
    ProcessResult r = runProcess({});
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.lines().size(), 1);
    EXPECT_TRUE(r.out.contains(u"automatisch"));
}

TEST_F(StartupTest, AppendedScriptRunsAndOwnsTheWholeCommandLine) {
    writeFile(QStringLiteral("r.txt"), "x");
    BuildResult b = BuildScript(QStringLiteral(".title App\n.resource r.txt r.txt\nmsg angehängt\n"), dir_.path());
    ASSERT_TRUE(b.error.isEmpty());
    writeProgram(QStringLiteral("app"), AppendScript(runtimeBytes(), b.bytes));
    // The appended program owns every argument, so --trace produces no trace. /GX is not taken as
    // a start label either, since the message is still shown.
    ProcessResult r = runProgram(QStringLiteral("app"), {"--trace", "/GX"});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(r.out.contains(u"angehängt"));
    EXPECT_FALSE(r.err.contains(u"\t3\t"));   // --trace belongs to the script here
    // The extracted resource is gone after the end.
    EXPECT_TRUE(QDir(prefix() + QStringLiteral("/drive_c/TEMP")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Without a final line end the trailer must not become part of the last line.
    b = BuildScript(QStringLiteral(".title App\nmsg letzte\n"), dir_.path());
    // chop(2) removes the final CR LF, so the trailer follows "msg letzte" directly. The expected
    // text ending in `letzte",` shows that no trailer bytes were read.
    b.bytes.chop(2);
    writeProgram(QStringLiteral("app2"), AppendScript(runtimeBytes(), b.bytes));
    EXPECT_TRUE(runProgram(QStringLiteral("app2"), {}).out.contains(u"\"text\":\"letzte\","));
}

TEST_F(StartupTest, ScreenSaverCopyBesideTheRuntimeIsExaminedFirst) {
    BuildResult b = BuildScript(QStringLiteral(".title S\nmsg schoner\n"), dir_.path());
    BuildResult own = BuildScript(QStringLiteral(".title S\nmsg selbst\n"), dir_.path());
    // The program's own script shows "selbst", and a copy found under the .SCR name shows
    // "schoner".
    writeProgram(QStringLiteral("app"), AppendScript(runtimeBytes(), own.bytes));
    struct Case {
        const char* name;   // beside the runtime "app"
        bool file;          // a file, else a folder
        const char* shown;
    } cases[] = {
        {"APP.SCR", true, "schoner"},
        {"app.scr", true, "schoner"},
        {"App.sCr", true, "schoner"},
        {"APP.SCR", false, "selbst"},    // a folder of that name is no copy
        {"APPX.SCR", true, "selbst"},
        {"APP.SCRX", true, "selbst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        // Each case creates and then removes its file or folder, so the next case starts clean.
        if (c.file) writeProgram(name, AppendScript(runtimeBytes(), b.bytes));
        else ASSERT_TRUE(QDir(dir_.path()).mkdir(name));
        // Only a file named APP.SCR, in any mix of case, beside "app" is used instead of the
        // program's own script.
        ProcessResult r = runProgram(QStringLiteral("app"), {});
        EXPECT_EQ(r.status, 7);
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.shown))) << r.out.toStdString();
        if (c.file) ASSERT_TRUE(QFile::remove(path(name)));
        else ASSERT_TRUE(QDir(dir_.path()).rmdir(name));
    }
}

TEST_F(StartupTest, BadTrailerOffsetEndsTheProcess) {
    BuildResult b = BuildScript(QStringLiteral(".title S\nmsg nie\n"), dir_.path());
    const QByteArray runtime = runtimeBytes();
    // Offset 0, a value near the top of the 32-bit range, and one past the end of the file are
    // each invalid.
    for (uint32_t offset : {0u, 0xFFFFFFF0u, uint32_t(runtime.size() + b.bytes.size() + 1)}) {
        SCOPED_TRACE(offset);
        QByteArray program = runtime + b.bytes;
        for (int i = 0; i < 4; ++i) program += char((offset >> (8 * i)) & 0xFF);
        program += "vkt";
        writeProgram(QStringLiteral("kaputt"), program);
        ProcessResult r = runProgram(QStringLiteral("kaputt"), {});
        EXPECT_EQ(r.status, 10);
        EXPECT_TRUE(r.out.contains(u"Ungültige Skriptdatei!"));
        // The script's line must never run.
        EXPECT_FALSE(r.out.contains(u"nie"));
    }
}

}  // namespace
}  // namespace brenko::test
