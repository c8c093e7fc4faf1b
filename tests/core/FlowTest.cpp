/*
 * End-to-end tests of flow control: jumps, calls, conditions, if/else blocks, loops and exits.
 * Each case runs a script through the harness, optionally with queued dialog answers, and checks
 * the shown message texts, the dialog log and the exit status. Status 7 follows running past the
 * last line, 2 follows exit C, and 0 follows an error or a cancelled question.
 */
#include <QDir>
#include <QFile>

#include "core/ProgramEnd.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class FlowTest : public ScriptTest {};

TEST_F(FlowTest, JumpsGoToTheLastLabelOfTheName) {
    // Labels match regardless of case and the last label of a name wins, so "jump Ziel" skips
    // "erste". "Weiter|" has an empty condition, which jumps.
    auto r = run(QStringLiteral(".title T\njump Ziel\nlabel Ziel\nmsg erste\nlabel ZIEL\nmsg zweite\n"
                                "-- jump Ziel\njump Weiter|\nmsg nie\nlabel weiter\nmsg ende\n"));
    EXPECT_EQ(r.messages(), (QStringList{"zweite", "ende"}));
    EXPECT_EQ(r.status, 7);
}

TEST_F(FlowTest, MissingLabelsStopTheRun) {
    // A missing jump target shows an error box naming the label and stops the run with status 0. A
    // call to a missing label gives the same message with a different first word.
    auto r = run(QStringLiteral(".title T\njump Fehlt\nmsg nie\n"));
    EXPECT_EQ(r.messages(), QStringList{"Sprungmarke\r\nFehlt\r\nMarke nicht gefunden!"});
    EXPECT_TRUE(r.dialogs[0].contains(u"\"title\":\"Ungültiges Sprungziel!\",") && r.dialogs[0].contains(u"\"icon\":\"error\""));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(run(QStringLiteral(".title T\ncall Weg\n")).messages(), QStringList{"Unterprogramm\r\nWeg\r\nMarke nicht gefunden!"});
}

TEST_F(FlowTest, SubroutinesReturnToTheCallingLine) {
    // Zwei calls Eins twice and is itself called twice, so N is raised four times; |C makes set
    // compute [N]+1.
    auto r = run(QStringLiteral(".title T\nset N=0\ncall Zwei\ncall Zwei\nmsg [N]\nexit C\n"
                                "label Zwei\ncall Eins\ncall Eins\nreturn\nlabel Eins\nset N=[N]+1|C\nreturn\n"));
    EXPECT_EQ(r.messages(), QStringList{"4"});
    EXPECT_EQ(r.status, 2);
    // A return with no pending call shows an error box, and the message after it never appears.
    auto stray = run(QStringLiteral(".title T\nreturn\nmsg nie\n"));
    EXPECT_EQ(stray.messages(), QStringList{"'Zurück' ohne Aufruf!"});
    EXPECT_TRUE(stray.dialogs[0].contains(u"\"title\":\"Aufruf fehlt!\""));
}

TEST_F(FlowTest, TheCallStackHolds601Calls) {
    // N is raised before each call, so 601 held calls plus the overflowing 602nd leave N at 602.
    auto r = run(QStringLiteral(".title T\nset N=0\nlabel Tief\nset N=[N]+1|C\ncall Tief\n"));
    EXPECT_EQ(r.messages(), QStringList{"Stapel-Überlauf!"});
    EXPECT_TRUE(r.dialogs[0].contains(u"\"title\":\"Fehler!\""));
    EXPECT_EQ(r.var("N"), QStringLiteral("602"));   // the 602nd call overflows
    EXPECT_EQ(r.rt->calls.depth(), 601);
    // The run stops with no end reason recorded, but the exit status tells
    // that a limit stopped it.
    EXPECT_EQ(r.rt->run.endReason, kEndNone);
    EXPECT_EQ(r.status, kExitExhausted);
}

TEST_F(FlowTest, Conditions) {
    // answers are the queued replies to a question condition. With "Weiter?|J", answer 6 jumps and
    // 7 does not, while "JF" or "N" makes answer 7 jump.
    struct Case {
        const char* condition;
        const char* answers;
        bool jumps;
    } cases[] = {
        {"", "", true},
        {"x", "", true},                 // a single character is always true
        {"   ", "", true},               // a blank condition counts as empty
        {"1=2", "", false},
        {"2>1", "", true},
        {"1=2|F", "", true},
        {"|T", "", true},
        {" |T", "", false},              // a blank is not empty
        {"Weiter?|J", "6", true},
        {"Weiter?|J", "7", false},
        {"Weiter?|JF", "7", true},
        {"Weiter?|N", "7", true},
        {"\"abc=abc", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // Each case jumps to Ja when its condition holds, making "ja" the last message. Otherwise
        // "nein" is shown and exit C stops before the label.
        auto r = run(QStringLiteral(".title T\njump Ja|%1\nmsg nein\nexit C\nlabel Ja\nmsg ja\n").arg(QString::fromUtf8(c.condition)),
                     QString::fromUtf8(c.answers));
        EXPECT_EQ(r.messages().last(), c.jumps ? QStringLiteral("ja") : QStringLiteral("nein"));
    }
    // Cancel in the question stops the run without jumping.
    auto cancelled = run(QStringLiteral(".title T\njump Ja|Weiter?|J\nmsg nein\nlabel Ja\nmsg ja\n"), QStringLiteral("2"));
    // The question itself is shown as a message, and answer 2 stops the run with status 0 before
    // either branch.
    EXPECT_EQ(cancelled.messages(), QStringList{"Weiter?"});
    EXPECT_EQ(cancelled.status, 0);
}

TEST_F(FlowTest, FileConditionFindsHiddenFilesAndDirectories) {
    QDir().mkpath(prefix() + QStringLiteral("/drive_c/Daten"));
    QFile(prefix() + QStringLiteral("/drive_c/Daten/.versteckt")).open(QIODevice::WriteOnly);
    // Option E tests existence. The dot-named file is found despite different case, the directory
    // is found too, and only the missing file falls through to "fehlt".
    auto r = run(QStringLiteral(".title T\njump A|C:\\daten\\.VERSTECKT|E\nmsg nein1\nlabel A\njump B|C:\\DATEN|E\n"
                                "msg nein2\nlabel B\njump C|C:\\fehlt.txt|E\nmsg fehlt\nlabel C\n"));
    EXPECT_EQ(r.messages(), QStringList{"fehlt"});
}

TEST_F(FlowTest, IfElseBlocks) {
    const QString script = QStringLiteral(
        ".title T\nif [A]=1\nmsg eins\nelse [A]=2\nmsg zwei\nif 1\nmsg innen\nelse\nmsg nie\nendif\n"
        "-- else\nelse\nmsg sonst\nendif\nmsg danach\n");
    struct Case {
        const char* a;
        QStringList expected;
    } cases[] = {
        {"1", {"eins", "danach"}},
        {"2", {"zwei", "innen", "danach"}},
        {"3", {"sonst", "danach"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        // mid(9) drops the 9 characters of ".title T\n" from the shared script, so each case sets
        // A first. Trace for A=2: "else [A]=2" opens, the inner "if 1" shows "innen", its else is
        // skipped, and the outer plain else is skipped, leading to "danach".
        auto r = run(QStringLiteral(".title T\nset A=%1\n").arg(QLatin1String(c.a)) + script.mid(9));
        EXPECT_EQ(r.messages(), c.expected);
    }
    // A false if without else and end ends the run in order.
    auto open = run(QStringLiteral(".title T\nif 1=2\nmsg nie\n"));
    EXPECT_TRUE(open.messages().isEmpty());
    EXPECT_EQ(open.status, 7);
    // Cancel in an if's question ends the script with reason 2.
    EXPECT_EQ(run(QStringLiteral(".title T\nif Los?|J\nendif\nmsg nie\n"), QStringLiteral("2")).status, 2);
}

TEST_F(FlowTest, CountingLoops) {
    auto up = run(QStringLiteral(".title T\nset L=\nloop |Z'I'S'1'E'3'\nset L=[L][I]\nendloop\nmsg [L] [I]\n"));
    EXPECT_EQ(up.messages(), QStringList{"123 4"});
    auto down = run(QStringLiteral(".title T\nset L=\nloop |Z'I'S'10'E'4'W'-3'\nset L=[L],[I]\nendloop\nmsg [L]\n"));
    EXPECT_EQ(down.messages(), QStringList{",10,7,4"});
    // Only a condition: the loop end's condition ends it.
    auto cond = run(QStringLiteral(".title T\nset N=0\nloop\nset N=[N]+1|C\nendloop [N]>=5\nmsg [N]\n"));
    EXPECT_EQ(cond.messages(), QStringList{"5"});
    // Without a counter variable the loop never ends at its start, even
    // when its condition is false.
    auto pre = run(QStringLiteral(".title T\nset N=0\nloop [N]>100|\nset N=[N]+1|C\nendloop [N]>=3\nmsg [N]\n"));
    EXPECT_EQ(pre.messages(), QStringList{"3"});
    // With a counter the condition is tested on every pass.
    auto counted = run(QStringLiteral(".title T\nset N=0\nloop [N]<3|Z'I'S'1'E'10'\nset N=[N]+1|C\nendloop\nmsg [N] [I]\n"));
    EXPECT_EQ(counted.messages(), QStringList{"3 4"});
}

TEST_F(FlowTest, NestedLoopsAndExits) {
    auto r = run(QStringLiteral(".title T\nset L=\nloop |Z'I'S'1'E'3'\nloop |Z'J'S'1'E'3'\n-- endloop\n"
                                "exit B'[J]>[I]'S\nset L=[L][I][J] \nendloop\nendloop\nmsg [L]\n"));
    EXPECT_EQ(r.messages(), QStringList{"11 21 22 31 32 33 "});
    auto leaveBlock = run(QStringLiteral(".title T\nif 1\nmsg a\nexit L\nmsg nie\nendif\nmsg b\n"));
    EXPECT_EQ(leaveBlock.messages(), (QStringList{"a", "b"}));
    // An exit with an empty B condition does nothing. The M text is shown as a warning box titled
    // "Abbruch", and then C ends the run with status 2.
    auto empty = run(QStringLiteral(".title T\nexit B''C\nmsg weiter\nexit M'Schluss'C\nmsg nie\n"));
    EXPECT_EQ(empty.messages(), (QStringList{"weiter", "Schluss"}));
    EXPECT_TRUE(empty.dialogs[1].contains(u"\"title\":\"Abbruch\"") && empty.dialogs[1].contains(u"\"icon\":\"warning\""));
    EXPECT_EQ(empty.status, 2);
}

TEST_F(FlowTest, FileEnumerationLoops) {
    const QString dir = prefix() + QStringLiteral("/drive_c/Liste");
    QDir().mkpath(dir + QStringLiteral("/Unter"));
    for (const char* n : {"b.txt", "a.txt", ".h.txt", "c.doc"}) QFile(dir + u'/' + QLatin1String(n)).open(QIODevice::WriteOnly);
    // X'1' lists matching files in ordinal name order, with dot names included and directories
    // left out. X'2' with "*" also lists the folder, and uppercase "Unter" sorts before the
    // lowercase names.
    auto files = run(QStringLiteral(".title T\nset L=\nloop |Z'F'W'0'X'1'P'C:\\Liste\\*.txt'\nset L=[L][F];\nendloop\nmsg [L]\n"));
    EXPECT_EQ(files.messages(), QStringList{".h.txt;a.txt;b.txt;"});
    auto all = run(QStringLiteral(".title T\nset L=\nloop |Z'F'W'0'X'2'P'C:\\Liste\\*'\nset L=[L][F];\nendloop\nmsg [L]\n"));
    EXPECT_EQ(all.messages(), QStringList{".h.txt;Unter;a.txt;b.txt;c.doc;"});
    auto none = run(QStringLiteral(".title T\nset L=leer\nloop |Z'F'W'0'X'1'P'C:\\Liste\\*.xyz'\nset L=voll\nendloop\nmsg [L]\n"));
    EXPECT_EQ(none.messages(), QStringList{"leer"});
    // A file looked up in the body (beside the script) neither restarts the
    // loop's listing nor ends it: every name comes once.
    writeFile(QStringLiteral("daten.txt"), "Zeile\r\n");
    auto lookups = run(QStringLiteral(".title T\nset L=\nloop |Z'F'W'0'X'1'P'C:\\Liste\\*.txt'\n"
                                      "read Z=daten.txt|Z'1'\nset L=[L][F][Z];\nendloop\nmsg [L]\n"));
    EXPECT_EQ(lookups.messages(), QStringList{".h.txtZeile;a.txtZeile;b.txtZeile;"});
    // With the step 1 that Z sets, the second pass turns the item into a number and ends.
    auto once = run(QStringLiteral(".title T\nset L=\nloop |Z'F'X'1'P'C:\\Liste\\*.txt'\nset L=[L][F];\nendloop\nmsg [L] [F]\n"));
    EXPECT_EQ(once.messages(), QStringList{".h.txt; 1"});
}

TEST_F(FlowTest, RegistryEnumerationLoops) {
    auto r = run(QStringLiteral(
        ".title T\nregwrite HCU\\Software\\Firma\\Beta|Wert|1|U\nregwrite HCU\\Software\\Firma\\Alpha|Wert|2|U\n"
        "regwrite HCU\\Software\\Firma|Erster|x|U\nregwrite HCU\\Software\\Firma|Zweiter|y|U\n"
        "set K=\nloop |Z'S'W'0'X'4'P'HCU\\Software\\Firma'\nset K=[K][S];\nendloop\n"
        "set V=\nloop |Z'S'W'0'X'5'P'HCU\\Software\\Firma'\nset V=[V][S];\nendloop\nmsg [K] [V]\n"
        "loop |Z'S'W'0'X'4'P'HCU\\Fehlt'\nmsg nie\nendloop\n"));
    // Keys written Beta first still list as Alpha;Beta, and X'5' lists the value names. A missing
    // key runs no pass, so "nie" never shows.
    EXPECT_EQ(r.messages(), QStringList{"Alpha;Beta; Erster;Zweiter;"});
}

}  // namespace
}  // namespace brenko::test
