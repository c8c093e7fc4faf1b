/*
 * Runs script code through the runtime's extern command, with option J for JScript and V for
 * VBScript, and checks the variables, messages and dialogs that each run leaves behind.
 * ScriptCodeTest builds on ScriptTest: SetUp points BRENKO_JSCRIPT_MODULE at the library beside
 * the runtime binary, and runCode wraps each snippet in a fixed script that ends with the message
 * "fertig". The table-driven tests run their cases in turn, compare the messages first, then apply
 * checks chosen by the case's name. Further tests cover the engines' callbacks (Aufruf, GeheZu,
 * Var), code read from files, a missing module, and a running engine being stopped by exit or by
 * termination.
 */
#include <QFileInfo>
#include <QThread>
#include <csignal>

#include "tests/support/Harness.h"
#include "values/Limits.h"

namespace brenko::test {
namespace {

class ScriptCodeTest : public ScriptTest {
protected:
    // The lambda's result initialises a function-local static, so qputenv runs only on the first
    // SetUp in the process; later tests keep the value it set.
    void SetUp() override {
        ScriptTest::SetUp();
        // The module beside the runtime in the build tree.
        static const bool once = [] {
            // The path is the directory of BRENKO_BIN plus "/libbrenko_jscript.so".
            qputenv("BRENKO_JSCRIPT_MODULE",
                    QFile::encodeName(QFileInfo(QStringLiteral(BRENKO_BIN)).absolutePath() + "/libbrenko_jscript.so"));
            return true;
        }();
        (void)once;
    }
    // A script whose line 53 runs the code; "¶" in code is a line break.
    ScriptResult runCode(const QString& before, const QString& code, const QString& options,
                         const QString& after = QString(), const QString& answers = QString()) {
        // The script is ".title T", then before, then "extern Main||CODE|OPTIONS", then "msg
        // fertig" and "exit C", then after. Labels in after therefore lie past the exit and run
        // only when something calls them. For example, code "x" with options "J" gives the line
        // "extern Main||x|J".
        return run(QStringLiteral(".title T\n") + before + QStringLiteral("extern Main||") + code + u'|' + options +
                       QStringLiteral("\nmsg fertig\nexit C\n") + after,
                   answers);
    }
};

// Each case holds the script before the extern line, the code, the options, the script after the
// exit, the answers given to dialogs, and the messages expected in order.
TEST_F(ScriptCodeTest, JScriptCases) {
    struct Case {
        const char* name;
        const char* before;
        const char* code;
        const char* options;
        const char* after;
        const char* answers;
        QStringList messages;
    } cases[] = {
        {"one statement", "", "Var(\"A\", 6*7); Var(\"B\", Var(\"A\") + \"!\"); Var(\"E\", 2.5); Var(\"F\", 1 < 2)", "J",
         "", "", {"fertig"}},
        {"reading and writing through Brenko", "set X=abc\n", "Brenko.Var('Y', Brenko.Var('x').toUpperCase())", "J", "",
         "", {"fertig"}},
        {"a module runs Main when it names Sub Main(",
         "", "// Sub Main(¶function Main() {¶  Var('A', 'main');¶}", "J", "", "", {"fertig"}},
        {"without the Sub, only the outer statements run", "",
         "Var('A', 'aussen');¶function Main() { Var('A', 'main'); }", "J", "", "", {"fertig"}},
        {"the procedure is found in any case", "", "// sub MAIN(¶function Main() { Var('A', 'main'); }", "J", "", "",
         {"fertig"}},
        {"Aufruf runs a label before the next statement", "set L=\n",
         "Var('L', Var('L') + '1'); Aufruf('Zwei'); Var('L', Var('L') + '3')", "J",
         "label Zwei\nset L=[L]2\nreturn\n", "", {"fertig"}},
        {"GeheZu tells whether the label exists", "",
         "Var('A', GeheZu('Spaeter')); Var('B', GeheZu('Fehlt'))", "J",
         "label Spaeter\nset C=spät\nreturn\n", "", {"fertig"}},
        {"Version is empty", "", "Var('A', '<' + Version() + '>')", "J", "", "", {"fertig"}},
        {"a syntax error has line and column", "", "var a = 1;¶var b = ;", "J", "", "5",
         {"Zeile 2, Spalte 9\r\nSyntaxError: Expected token `numeric literal'", "fertig"}},
        {"a thrown error has its line", "", "// Sub Main(¶function Main() {¶  throw new Error('kaputt');¶}", "J", "",
         "5", {"Zeile 3, Spalte 0\r\nError: kaputt", "fertig"}},
        {"RaiseError is the standard report: the error label runs", "", "RaiseError('Bericht', 'Titel', false, false)",
         "J", "label Laufzeitfehler\nmsg Fehlermarke\nreturn\n", "", {"Fehlermarke", "fertig"}},
        {"an endless loop ends at the time-out", "", "while (true) {}", "JT'0,3'", "", "5",
         {"Zeile 0, Spalte 0\r\nZeitüberschreitung nach 300 ms", "fertig"}},
        {"NUL characters in code", "", "Var('A', 'x\\u0000y'.length)", "J", "", "", {"fertig"}},
    };
    // SCOPED_TRACE labels any failure with the case's name, because every case shares the same
    // EXPECT lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = runCode(QString::fromUtf8(c.before), QString::fromUtf8(c.code), QString::fromUtf8(c.options),
                         QString::fromUtf8(c.after), QString::fromUtf8(c.answers));
        EXPECT_EQ(r.messages(), c.messages);
        const QString name = QString::fromUtf8(c.name);
        // The extra checks are chosen by exact name or name prefix, so renaming a case silently
        // drops its checks.
        if (name == u"one statement") {
            EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("42"));
            EXPECT_EQ(r.var(QStringLiteral("B")), QStringLiteral("42!"));
            // Numbers as the runtime writes them (the tests run in German), truth as -1.
            EXPECT_EQ(r.var(QStringLiteral("E")), QStringLiteral("2,5"));
            EXPECT_EQ(r.var(QStringLiteral("F")), QStringLiteral("-1"));
        } else if (name == u"reading and writing through Brenko") {
            // The script sets X but the code reads 'x', so reading a variable ignores case.
            EXPECT_EQ(r.var(QStringLiteral("Y")), QStringLiteral("ABC"));
        } else if (name.startsWith(u"a module") || name.startsWith(u"the procedure")) {
            // A is "main" only if Main ran after the outer statements. The header comment "Sub
            // Main(" is what selects the procedure, whatever its case.
            EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("main"));
        } else if (name.startsWith(u"without the Sub")) {
            // Without that header, Main is declared but never called, so A keeps its outer value.
            EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("aussen"));
        } else if (name.startsWith(u"Aufruf")) {
            // "123" traces the order: 1 from the code, 2 from label Zwei run inside Aufruf, then 3
            // from the statement after it.
            EXPECT_EQ(r.var(QStringLiteral("L")), QStringLiteral("123"));
        } else if (name.startsWith(u"GeheZu")) {
            // GeheZu gives -1 (true) for a label that exists and 0 for a missing one.
            EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("-1"));
            EXPECT_EQ(r.var(QStringLiteral("B")), QStringLiteral("0"));
        } else if (name.startsWith(u"Version")) {
            // Version returns an empty text, so only the brackets remain.
            EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("<>"));
        } else if (name.startsWith(u"a syntax") || name.startsWith(u"an endless")) {
            // Error reports use the dialog title "Fehler MS-Script". The option T'0,3' gives the
            // 300 ms time-out named in the expected message.
            EXPECT_TRUE(r.dialogs[0].contains(u"\"title\":\"Fehler MS-Script\""));
        } else if (name.startsWith(u"NUL")) {
            EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("3"));
        }
    }
}

TEST_F(ScriptCodeTest, AufrufOfTheRunningLabelIsGuarded) {
    // call Lauf raises N to 1. Its extern line runs Lauf once more as an event, raising N to 2,
    // and that run's own Aufruf('Lauf') is refused, so N stops there.
    auto r = run(QStringLiteral(".title T\nset N=0\ncall Lauf\nmsg [N]\nexit C\n"
                                "label Lauf\nset N=[N]+1|C\nextern ||Aufruf('Lauf')|J\nreturn\n"));
    // Called as a subroutine, then once as an event; the event's own
    // Aufruf of itself does nothing.
    EXPECT_EQ(r.messages(), QStringList{"2"});
}

TEST_F(ScriptCodeTest, GeheZuRunsTheLabelFromTheMessageLoop) {
    // GeheZu returns at once, so "b" is added first. Spaeter runs later from the message loop
    // during the wait and adds "c", which gives the order "abc".
    auto r = run(QStringLiteral(".title T\nset L=a\nextern ||GeheZu('Spaeter')|J\nset L=[L]b\nwait P'0,3'B\nmsg [L]\n"
                                "exit C\nlabel Spaeter\nset L=[L]c\nreturn\n"));
    EXPECT_EQ(r.messages(), QStringList{"abc"});
}

TEST_F(ScriptCodeTest, VarAssignsSpecialNamesAndKeepsTheTextCeiling) {
    // HILFEDATEINAME is handled as a special name: it sets the runtime's helpFile.
    auto r = run(QStringLiteral(".title T\nextern ||Var('HILFEDATEINAME', 'hilfe.chm')|J\n"));
    EXPECT_EQ(r.rt->helpFile, QStringLiteral("hilfe.chm"));
    // One character over the ceiling: run-time error 7, the variable unchanged.
    auto big = run(QStringLiteral(".title T\nset A=alt\nextern ||Var('A', 'x'.repeat(%1))|J\nmsg [A]\n").arg(kMaxTextChars + 1),
                   QStringLiteral("5"));
    // The first message is the error report, the second is msg [A] showing the old value.
    ASSERT_EQ(big.messages().size(), 2);
    EXPECT_TRUE(big.messages()[0].contains(TextTooLongMessage()));
    EXPECT_EQ(big.messages()[1], QStringLiteral("alt"));
}

// Each file sets its own variable, so all the files are checked in one run.
TEST_F(ScriptCodeTest, CodeFromFiles) {
    // LF line ends count as line breaks: the file is a module and Main runs.
    writeFile(QStringLiteral("lf.js"), "// Sub Main(\nfunction Main() {\n  Var('A', 'lf');\n}\n");
    // crlf.js names Start, and the extern line names Start with a quoted file name.
    writeFile(QStringLiteral("crlf.js"), "// Sub Start(\r\nfunction Start() {\r\n  Var('B', 'crlf');\r\n}\r\n");
    QByteArray huge = "// Sub Main(\nfunction Main() { Var('C', 'gross'); }\n";
    while (huge.size() < (1 << 20)) huge += "// " + QByteArray(100, 'x') + "\n";
    writeFile(QStringLiteral("huge.js"), huge);
    // The explicit length 57 keeps the embedded NUL and everything after it; built from a plain C
    // string, the text would end at the NUL.
    writeFile(QStringLiteral("nul.js"), QByteArray("// Sub Main(\nfunction Main() { Var('D', 'a\0b'.length); }\n", 57));
    auto r = run(QStringLiteral(".title T\nextern |lf.js||J\nextern Start|\"crlf.js\"||J\nextern |huge.js||J\n"
                                "extern |nul.js||J\nextern |fehlt.js||J\nextern |/dev/zero||J\nmsg weiter\n"),
                 QStringLiteral("1,1"));
    EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("lf"));
    EXPECT_EQ(r.var(QStringLiteral("B")), QStringLiteral("crlf"));
    EXPECT_EQ(r.var(QStringLiteral("C")), QStringLiteral("gross"));
    EXPECT_EQ(r.var(QStringLiteral("D")), QStringLiteral("3"));   // a NUL byte is a character of the text
    const QStringList m = r.messages();
    // Three messages: the missing-file report first, one message between that is not checked here,
    // then "weiter", which shows the run goes on past the failing files.
    ASSERT_EQ(m.size(), 3);
    EXPECT_TRUE(m[0].startsWith(u"Skriptdatei '") && m[0].endsWith(u"fehlt.js' nicht gefunden!"));
    EXPECT_TRUE(r.dialogs[0].contains(u"\"title\":\"T\"") && r.dialogs[0].contains(u"\"icon\":\"error\""));
    EXPECT_EQ(m[2], QStringLiteral("weiter"));
}

TEST_F(ScriptCodeTest, VBScriptDispatch) {
    // A module without its procedure's Sub runs nothing and reports nothing.
    auto none = run(QStringLiteral(".title T\nextern ||x = 1¶y = 2|V\nmsg weiter\n"));
    EXPECT_EQ(none.messages(), QStringList{"weiter"});
}

TEST_F(ScriptCodeTest, VBScriptCases) {
    struct Case {
        const char* name;
        const char* before;
        const char* code;
        const char* options;
        const char* after;
        const char* answers;
        QStringList messages;
        // Pairs of variable name and expected value, checked after the run.
        QList<std::pair<const char*, const char*>> vars;
    } cases[] = {
        {"one statement assigns through Brenko", "set X=abc\n", "Brenko.Var(\"Y\") = UCase(Var(\"X\")) & 1.5", "V", "", "",
         {"fertig"}, {{"Y", "ABC1,5"}}},
        {"a module runs Main and calls back", "set L=\n",
         "Sub Main()¶  Dim i, s¶  For i = 1 To 3: s = s + i: Next¶  Brenko.Var(\"S\") = s¶"
         "  Var \"L\", Var(\"L\") & \"1\"¶  Aufruf \"Zwei\"¶  Var \"L\", Var(\"L\") & \"3\"¶"
         "  Brenko.Var(\"G\") = GeheZu(\"Fehlt\")¶End Sub",
         "V", "label Zwei\nset L=[L]2\nreturn\n", "", {"fertig"}, {{"S", "6"}, {"L", "123"}, {"G", "0"}}},
        {"another procedure by name", "",
         "Sub Main()¶  Var \"A\", \"main\"¶End Sub¶Sub Start()¶  Var \"A\", \"start\"¶End Sub", "V", "", "",
         {"fertig"}, {{"A", "start"}}},
        {"MsgBox and InputBox go through the dialogs", "",
         "Sub Main()¶  Var \"M\", MsgBox(\"Weiter?\", vbYesNo, \"Frage\")¶"
         "  Var \"I\", InputBox(\"Name?\", \"Eingabe\", \"vor\")¶End Sub",
         "V", "", "6,text:Erika", {"Weiter?", "fertig"}, {{"M", "6"}, {"I", "Erika"}}},
        {"a run-time error has its line and column", "",
         "Sub Main()¶  Dim a¶  a = 1 / 0¶End Sub", "V", "", "5", {"Zeile 3, Spalte 3\r\nDivision durch Null", "fertig"}, {}},
        {"a refused construct is named", "", "Set o = CreateObject(\"Scripting.FileSystemObject\")", "V", "", "5",
         {"Zeile 1, Spalte 9\r\nCreateObject ist in dieser Laufzeitumgebung nicht verfügbar", "fertig"}, {}},
        {"an endless loop ends at the time-out", "", "Sub Main()¶  Do¶  Loop¶End Sub", "VT'0,3'", "", "5",
         {"Zeile 2, Spalte 3\r\nZeitüberschreitung nach 300 ms", "fertig"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString code = QString::fromUtf8(c.code);
        // runCode always names Main, so this case builds its own line with Start. A ending as
        // "start" shows the named procedure runs instead of Main.
        auto r = name == u"another procedure by name"
                     ? run(QStringLiteral(".title T\nextern Start||") + code + QStringLiteral("|V\nmsg fertig\n"))
                     : runCode(QString::fromUtf8(c.before), code, QString::fromUtf8(c.options),
                               QString::fromUtf8(c.after), QString::fromUtf8(c.answers));
        QStringList messages = r.messages();
        EXPECT_EQ(messages, c.messages);
        // The variable's name is streamed into any failure message so a mismatch shows which
        // variable failed.
        for (const auto& [var, value] : c.vars) {
            EXPECT_EQ(r.var(QString::fromUtf8(var)), QString::fromUtf8(value)) << var;
        }
        // Cases with more than one message had an error report, except the MsgBox case, whose
        // extra message is its prompt.
        if (c.messages.size() > 1 && !name.startsWith(u"MsgBox")) {
            EXPECT_TRUE(r.dialogs[0].contains(u"\"title\":\"Fehler MS-Script\""));
        }
    }
}

TEST_F(ScriptCodeTest, AMissingModuleIsOneClearMessage) {
    // build only writes the script; runProcess then starts the runtime with --batch and the given
    // environment.
    const QString script = build(QStringLiteral(".title T\nextern ||Var('A', 1)|J\nmsg weiter [A]\n"));
    QProcessEnvironment env;
    // An empty module path is set in the environment handed to this process.
    env.insert(QStringLiteral("BRENKO_JSCRIPT_MODULE"), QString());
    const ProcessResult p = runProcess({QStringLiteral("--batch"), script}, env);
    const QStringList lines = p.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(u"Die gewünscht Skriptsprache steht nicht zur Verfügung!") &&
                lines[0].contains(u"libqt6qml6") && lines[0].contains(u"\"title\":\"Fehler\""));
    // The extern line failed, so [A] expands to nothing and leaves the trailing space after
    // "weiter".
    EXPECT_TRUE(lines[1].contains(u"\"text\":\"weiter \""));
}

// exit C inside the label reached by Aufruf must stop the endless loop; "msg nie" never shows and
// the exit status is 2.
TEST_F(ScriptCodeTest, TheProgramsEndInterruptsARunningEngine) {
    // The label that Aufruf runs ends the program: the loop after it stops.
    auto r = run(QStringLiteral(".title T\nextern ||Aufruf('Ende'); while (true) {}|J\nmsg nie\n"
                                "label Ende\nexit C\n"));
    EXPECT_TRUE(r.messages().isEmpty());
    EXPECT_EQ(r.status, 2);
}

TEST_F(ScriptCodeTest, TerminationInterruptsARunningEngine) {
    const QString script = build(QStringLiteral(".title T\nextern ||while (true) {}|J\nmsg nie\n"));
    QProcess p;
    p.setProcessEnvironment(processEnvironment());
    p.start(QStringLiteral(BRENKO_BIN), {QStringLiteral("--batch"), script});
    ASSERT_TRUE(p.waitForStarted());
    // The wait gives the engine time to enter its endless loop before the process is terminated.
    QThread::msleep(800);
    p.terminate();
    // The process must end within 10 s, and "nie" must never appear on its output.
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_FALSE(p.readAllStandardOutput().contains("nie"));
}

}  // namespace
}  // namespace brenko::test
