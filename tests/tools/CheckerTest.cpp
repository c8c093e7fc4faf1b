// brenkoc check, extract and dump of packaged programs, run as a user runs them.
#include <QFile>

#include <QDir>

#include "system/RegistryStore.h"
#include "tests/support/Harness.h"
#include "tools/Listing.h"

namespace brenko::test {
namespace {

// Fixture that runs the brenkoc program in the test directory and writes its inputs there.
class BrenkocTest : public ScriptTest {
protected:
    ProcessResult brenkoc(const QStringList& args) { return runProgram(QStringLiteral(BRENKOC_BIN), args); }
    // Listings are stored as UTF-8; the Windows-1252 warnings below come from brenkoc converting
    // them.
    void writeText(const QString& name, const QString& text) { writeFile(name, text.toUtf8()); }
    // A missing output file fails the test through EXPECT_TRUE, but the helper still returns, with
    // empty bytes.
    QByteArray readBack(const QString& name) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    }
    // The bytes of /bin/true serve as a host program to which AppendScript adds a script, giving a
    // packaged program.
    QByteArray foreignProgram() {
        QFile f(QStringLiteral("/bin/true"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

// One fault a file; the report names its line as the user sees it.
TEST_F(BrenkocTest, CheckFindsEachFaultOnItsLine) {
    struct Case {
        const char* file;
        const char* listing;
        const char* expected;   // without "FILE:"
    } cases[] = {
        {"id.lst", ".title T\nset A=1\n9 x\n", "3: error: unknown command id 9"},
        {"negativ.lst", ".title T\n-4 x\n", "2: error: unknown command id -4"},
        {"text.lst", ".title T\n.raw Hallo Welt\n", "2: error: unknown command id \"Hallo Welt\" (read as 0: the line does nothing)"},
        {"sprung.lst", ".title T\n; Kommentar\n\njump Ende\nlabel Ende2\n", "4: error: jump to a missing label \"Ende\""},
        {"aufruf.lst", ".title T\ncall Unter|[A]=1|\nexit C\nlabel Unter \nreturn\n",
         "2: error: call of a missing label \"Unter\""},
        {"aus.lst", ".title T\njump X\n-- label X\n", "2: error: jump to a missing label \"X\""},
        {"wenn.lst", ".title T\nif [A]=1\nmsg x\n", "2: error: condition block is not closed"},
        {"ende.lst", ".title T\nif [A]=1\nendif\nendif\n", "4: error: end of a condition block that is not open (closed twice?)"},
        {"sonst.lst", ".title T\nelse\n", "2: error: else outside a condition block"},
        {"schleife.lst", ".title T\nloop |Z'I'S'1'E'3'\nmsg x\n", "2: error: loop is not closed"},
        {"schleife2.lst", ".title T\nloop |Z'I'S'1'E'3'\nendloop\nendloop\n",
         "4: error: loop end without a loop start (closed twice?)"},
        {"zurueck.lst", ".title T\ncall Unter\nmsg x\nlabel Unter\nreturn\n",
         "5: error: return outside any call: the run gets here from the first line (\"'Zurück' ohne Aufruf!\")"},
        {"version.lst", ".title T\n.format 2,0\nset A=1\n",
         "2: error: format version too high: the runtime refuses the file (\"Ungültige Dateiversion (zu hoch: 2)\")"},
        {"titel.lst", "set A=1\n.title T\n",
         "1: error: a script line before the title line (\"^\"): the runtime refuses the file (\"Ungültige Skriptdatei!\")"},
        {"verdeckt.lst", ".title T\n.password Geheim\n.format 1.3\n.scramble B\njump Fort\n",
         "5: error: jump to a missing label \"Fort\""},
        {"zeichen.lst", ".title T\nmsg Pfeil \u2192 Ende\n",
         "2: warning: Windows-1252 has no code for \"\u2192\" (U+2192): written as \"?\""},
    };
    QStringList files;
    QStringList expected;
    // check reports the files in argument order, so files and expected grow together and are
    // compared line for line.
    for (const Case& c : cases) {
        writeText(QString::fromUtf8(c.file), QString::fromUtf8(c.listing));
        files << QString::fromUtf8(c.file);
        expected << QString::fromUtf8(c.file) + u':' + QString::fromUtf8(c.expected);
    }
    // The same fault in a script file counts the script's lines, and in a
    // packaged program the lines from the script's start.
    BuildResult b = BuildScript(QString::fromUtf8(cases[3].listing), dir_.path());
    writeFile(QStringLiteral("sprung.vkt"), b.bytes);
    writeFile(QStringLiteral("sprung.exe"), AppendScript(foreignProgram(), b.bytes));
    files << QStringLiteral("sprung.vkt") << QStringLiteral("sprung.exe");
    expected << QStringLiteral("sprung.vkt:2: error: jump to a missing label \"Ende\"")
             << QStringLiteral("sprung.exe:2: error: jump to a missing label \"Ende\"");
    // One line past the line limit.
    QString tooLong = QStringLiteral(".title T\n");
    // With the title this makes 32003 lines; voll.lst in the next test, with 32002 lines, is not
    // flagged, and here the last line is.
    for (int i = 0; i < 32002; ++i) tooLong += QStringLiteral("set A=%1\n").arg(i);
    writeText(QStringLiteral("lang.lst"), tooLong);
    files << QStringLiteral("lang.lst");
    expected << QStringLiteral("lang.lst:32003: error: the runtime reads at most 32001 script lines: this line and "
                               "those after it are never read");

    // Status 1 means errors were found; all findings, warnings included, go to standard output.
    ProcessResult r = brenkoc(QStringList{"check"} + files);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines(), expected);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// What a working script does is not flagged: placeholders, wildcard labels,
// returns that only calls and events reach.
TEST_F(BrenkocTest, CheckLeavesSoundScriptsAlone) {
    writeText(QStringLiteral("gut.lst"), QStringLiteral(
        ".title T\njump [ZIEL]|[A]=3|\ncall ende\nif [A]=1\nmsg ja\nelse\nreturn\nendif\n"
        "loop |Z'I'S'1'E'3'\nif [I]=2\nexit S\nendif\nendloop\n"
        "jump Anzeige_Element_OK|[A]=2|\n57 plugin\nwait E\n"
        "label Ende\nreturn\nlabel Anzeige_*\nmsg Ereignis\nreturn\n"));
    QString full = QStringLiteral(".title T\n");
    for (int i = 0; i < 32000; ++i) full += QStringLiteral("set A=%1\n").arg(i);
    full += QStringLiteral("exit C\n");
    writeText(QStringLiteral("voll.lst"), full);
    ProcessResult r = brenkoc({"check", "gut.lst", "voll.lst"});
    // Warnings alone leave the status at 0.
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_EQ(r.lines(), QStringList{"gut.lst:15: warning: command id 57 is a plugin command: it runs only where a "
                                     "plugin provides it (Für diese Befehlsnummer ist kein PlugIn installiert.)"});
}

// Plugin lines are named when the user's registry has no plugin that loads
// here for them; the built-in agent (59) and a registered plugin are fine.
TEST_F(BrenkocTest, CheckNamesPluginLinesWithoutAPluginHere) {
    // "MZ" is the Windows executable signature, so this file counts as a Windows plugin.
    writeFile(QStringLiteral("DEMO.DLL"), QByteArray("MZ") + QByteArray(100, '\0'));
    {
        QDir().mkpath(prefix());
        // The registry that check consults lies in the prefix as registry.sqlite.
        RegistryStore store(QDir(prefix()).filePath(QStringLiteral("registry.sqlite")));
        const std::pair<int, QString> slots[] = {{57, QStringLiteral(BRENKO_EXAMPLE_PLUGIN)}, {60, path(QStringLiteral("DEMO.DLL"))}};
        for (const auto& [n, file] : slots) {
            // For each slot three keys lead from the command id to a file: the ProgID, its ClsID,
            // and that class's InprocServer32 path.
            const QString clsId = QStringLiteral("{C%1}").arg(n);
            store.write(RegRoot::ClassesRoot, QStringLiteral("qVPI%1.qVPICtrl").arg(n), QString(), RegValue::string(QStringLiteral("P")));
            store.write(RegRoot::ClassesRoot, QStringLiteral("qVPI%1.qVPICtrl\\ClsID").arg(n), QString(), RegValue::string(clsId));
            store.write(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Classes\\CLSID\\%1\\InprocServer32").arg(clsId),
                        QString(), RegValue::string(file));
        }
    }
    // 57 has a registered plugin that loads and 59 is built in, so neither warns; both lines with
    // 60 and the unregistered 61 are reported, each line on its own.
    writeText(QStringLiteral("p.lst"), QStringLiteral(".title T\n57 a\n59 B'Show'\n60 b\n61 c\n60 d\n"));
    ProcessResult r = brenkoc({"check", "p.lst"});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    const QString plugin = QStringLiteral("warning: command id %1 is a plugin command: it runs only where a plugin provides it (%2)");
    const QString windows = QStringLiteral("DEMO.DLL ist ein Windows-PlugIn und kann unter Linux nicht geladen werden.");
    const QString none = QStringLiteral("Für diese Befehlsnummer ist kein PlugIn installiert.");
    EXPECT_EQ(r.lines(), (QStringList{QStringLiteral("p.lst:4: ") + plugin.arg(60).arg(windows),
                                      QStringLiteral("p.lst:5: ") + plugin.arg(61).arg(none),
                                      QStringLiteral("p.lst:6: ") + plugin.arg(60).arg(windows)}));
}

// A macro file runs only from its labels, as routines of a calling script.
TEST_F(BrenkocTest, CheckOfMacroFiles) {
    writeText(QStringLiteral("makro.lst"), QStringLiteral(".title M\nset A=1\nlabel Eins\ncall Skript\nreturn\n"
                                                          "label Zwei\nloop |Z'I'S'1'E'3'\nreturn\n"));
    // The error about the open loop sets the status to 1; the two findings before it are warnings.
    ProcessResult r = brenkoc({"check", "--macro", "makro.lst"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines(), (QStringList{
                             "makro.lst:2: warning: before the first label: a macro file's lines run only from its labels",
                             "makro.lst:4: warning: call of a label \"Skript\" that this file does not hold: it must be a "
                             "label of the calling script",
                             "makro.lst:7: error: loop is not closed"}));
    // As a script the same file has a missing label and a return reached
    // from the first line.
    ProcessResult asScript = brenkoc({"check", "makro.lst"});
    EXPECT_EQ(asScript.lines().size(), 3);
    EXPECT_TRUE(asScript.lines()[0].startsWith(u"makro.lst:4: error: call of a missing label"));
    // Past the macro table's entries.
    QString many = QStringLiteral(".title M\nlabel Viele\n");
    for (int i = 0; i < 32000; ++i) many += QStringLiteral("set A=%1\n").arg(i);
    writeText(QStringLiteral("viele.lst"), many);
    ProcessResult full = brenkoc({"check", "--macro", "viele.lst"});
    EXPECT_EQ(full.lines(), QStringList{"viele.lst:31999: error: a macro file is loaded up to 32000 entries: this line "
                                        "and those after it are not loaded"});
}

TEST_F(BrenkocTest, CheckSaysWhatItCannotRead) {
    // 4096 pseudo-random bytes from a fixed seed, the top byte of each step, so every run checks
    // the same data.
    QByteArray garbage;
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += char(x >> 24);
    }
    writeFile(QStringLiteral("garbage.vkt"), garbage);
    writeFile(QStringLiteral("leer.vkt"), QByteArray());
    writeFile(QStringLiteral("ok.lst"), ".title T\nmsg x\n");
    // Status 2 says inputs could not be read: each of the four is reported on standard error in
    // argument order, and the clean ok.lst adds nothing to standard output.
    ProcessResult r = brenkoc({"check", "garbage.vkt", "fehlt.vkt", ".", "leer.vkt", "ok.lst"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"garbage.vkt: error: not a script file (binary data)", "fehlt.vkt: error: no such file",
                           ".: error: a directory, not a script", "leer.vkt: error: an empty file, not a script"}));
}

// Characters the script file cannot hold: build writes "?" and says so on
// standard error, check finds the same.
TEST_F(BrenkocTest, BuildWarnsOfCharactersTheScriptFileCannotHold) {
    struct Case {
        const char* listing;
        QStringList warnings;   // without "FILE:"
        QByteArray bytes;       // what the script file holds
    } cases[] = {
        {".title Gr\u00FC\u00DFe \u20AC ?\nset A=\u00B6\n", {}, "^Gr\xFC\xDF" "e \x80 ?\r\n22\tA=\xB6\r\n"},
        {".title T \xF0\x9F\x98\x80\nset A=\u03C9 \u03C9 \u2192\n.raw 3\t\u03B1\n",
         {"1: warning: Windows-1252 has no code for \"\xF0\x9F\x98\x80\" (U+1F600): written as \"?\"",
          "2: warning: Windows-1252 has no code for \"\u03C9\" (U+03C9), \"\u2192\" (U+2192): written as \"?\"",
          "3: warning: Windows-1252 has no code for \"\u03B1\" (U+03B1): written as \"?\""},
         "^T ??\r\n22\tA=? ? ?\r\n3\t?\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing);
        writeText(QStringLiteral("l.lst"), QString::fromUtf8(c.listing));
        QStringList expected;
        for (const QString& w : c.warnings) expected << QStringLiteral("l.lst:") + w;
        // build reports on standard error but still writes the file and returns 0.
        ProcessResult b = brenkoc({"build", "l.lst", "-o", "l.vkt"});
        EXPECT_EQ(b.status, 0);
        EXPECT_EQ(b.err.split(u'\n', Qt::SkipEmptyParts), expected);
        EXPECT_EQ(readBack(QStringLiteral("l.vkt")), c.bytes);
        // check of the same listing reports the same warnings, on standard output.
        ProcessResult k = brenkoc({"check", "l.lst"});
        EXPECT_EQ(k.status, 0);
        EXPECT_EQ(k.lines(), expected);
    }
}

TEST_F(BrenkocTest, ExtractAndDumpTakeTheScriptOutOfAProgram) {
    // The resource holds a zero byte, a line break and the letters of the trailer mark, and the
    // round trip below must carry them through unchanged.
    writeFile(QStringLiteral("bild.bin"), QByteArray("\x00\x01VKT\r\n", 7));
    BuildResult b = BuildScript(QStringLiteral(".title App\n.resource bild.bin bild.bin\nmsg hallo\n"), dir_.path());
    ASSERT_TRUE(b.error.isEmpty());
    writeFile(QStringLiteral("app.vkt"), b.bytes);
    writeFile(QStringLiteral("APP.EXE"), AppendScript(foreignProgram(), b.bytes));

    ProcessResult x = brenkoc({"extract", "APP.EXE", "-o", "zurück.vkt"});
    EXPECT_EQ(x.status, 0) << x.err.toStdString();
    // The extracted script equals the built bytes exactly.
    EXPECT_EQ(readBack(QStringLiteral("zurück.vkt")), b.bytes);

    EXPECT_EQ(brenkoc({"dump", "APP.EXE", "-o", "app.lst", "--resources", "r"}).status, 0);
    EXPECT_EQ(brenkoc({"dump", "app.vkt", "-o", "plain.lst", "--resources", "r"}).status, 0);
    // Dumping the packaged program and the plain script gives the same listing.
    EXPECT_EQ(readBack(QStringLiteral("app.lst")), readBack(QStringLiteral("plain.lst")));

    ProcessResult none = brenkoc({"extract", "app.vkt", "-o", "nichts"});
    EXPECT_EQ(none.status, 1);
    // A plain script has no trailer; extract stops with status 1 and this exact message.
    EXPECT_EQ(none.err, QStringLiteral("brenkoc: app.vkt carries no appended script (it does not end with a "
                                       "\"VKT\" trailer)\n"));
    QByteArray bad = AppendScript(foreignProgram(), b.bytes);
    bad[bad.size() - 5] = char(0x7F);   // the offset now points far past the end
    writeFile(QStringLiteral("bad.exe"), bad);
    // extract and dump both reject the damaged trailer, with the same message.
    for (const char* verb : {"extract", "dump"}) {
        ProcessResult r = brenkoc({verb, "bad.exe", "-o", "nichts"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(u"the trailer points outside the file")) << r.err.toStdString();
    }
    // --version prints the program name and the build's version on the first line.
    EXPECT_TRUE(brenkoc({"--version"}).out.startsWith(QStringLiteral("brenkoc " BRENKO_VERSION "\n")));
}

}  // namespace
}  // namespace brenko::test
