/*
 * End-to-end tests of extern, which loads a routine from a macro file and runs it as a subroutine.
 * The macros helper builds the file beside the script, and run executes the calling script with
 * queued answers. The checks read messages, dialogs, the script's LineTable and run.macros, where
 * loaded files and their entries stay. Routine lines are added to the script's table only during
 * the call, so lines.count() returns to the script's own size afterwards.
 */
#include <QDir>
#include <QFile>

#include "core/Macros.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class MacroTest : public ScriptTest {
protected:
    // A macro file built from a listing in the test's directory.
    void macros(const QString& listing, const QString& name = QStringLiteral("mak.vkt")) {
        // Prefixing ".title Makros" lets the listing build like any script; the file name defaults
        // to mak.vkt.
        build(QStringLiteral(".title Makros\n") + listing, name);
    }
};

// Eleven routine lines: Doppel twice with different bodies, Gruss, and Ohne, which ends the file
// without a return.
const QString kMakros = QStringLiteral(
    "label Doppel\nset X=[X]+[X]|C\nreturn\n"
    "label Gruss\nmsg Gruss aus dem Makro\nreturn\n"
    "label Doppel\nmsg zweites Doppel\nreturn\n"
    "label Ohne\nmsg ohne Zurück\n");

TEST_F(MacroTest, CommandCases) {
    macros(kMakros);
    struct Case {
        const char* name;
        const char* script;     // lines after ".title T"
        const char* answers;
        QStringList messages;
    } cases[] = {
        {"a routine runs as a subroutine; the first of two labels wins", "set X=3\nextern Doppel|mak.vkt||\nmsg [X]\n", "",
         {"6"}},
        {"a routine without a return line gets one", "extern Ohne|mak.vkt||\nmsg zurück\n", "", {"ohne Zurück", "zurück"}},
        {"the macro's copy shadows a script label of its name",
         "extern Gruss|mak.vkt||\ncall Gruss\nexit C\nlabel Gruss\nmsg Gruss aus dem Skript\nreturn\n", "",
         {"Gruss aus dem Makro", "Gruss aus dem Skript"}},
        {"a missing routine is a warning even without a pending error", "extern Fehlt|mak.vkt||\nmsg weiter\n", "5",
         {"Externe Funktion 'Fehlt' nicht gefunden!\r\n", "weiter"}},
        {"no warning with error messages off", "errors N\nextern Fehlt|mak.vkt||\nmsg weiter\n", "", {"weiter"}},
        {"Abort on the warning ends the program", "extern Fehlt|mak.vkt||\nmsg nie\n", "3",
         {"Externe Funktion 'Fehlt' nicht gefunden!\r\n"}},
        {"a missing file", "extern Doppel|fehlt.vkt||\nmsg weiter\n", "1,5",
         {"Fehler beim Laden des Makro-Skripts!", "Externe Funktion 'Doppel' nicht gefunden!\r\n", "weiter"}},
        {"53 with no fields", "extern\nmsg weiter\n", "1", {"Fehler beim Laden des Makro-Skripts!", "weiter"}},
        {"the file name loses its quotes", "set X=2\nextern Doppel|\"mak.vkt\"||\nmsg [X]\n", "", {"4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers go to the boxes in order: 5 on the not-found warning lets the run go on, 3 ends
        // it, and 1 confirms the load error box. In the first case X=3 doubles to 6 through the
        // first Doppel.
        auto r = run(QStringLiteral(".title T\n") + QString::fromUtf8(c.script), QString::fromUtf8(c.answers));
        EXPECT_EQ(r.messages(), c.messages);
    }
}

TEST_F(MacroTest, MessagesCarryTheirTitlesAndIcons) {
    macros(kMakros);
    // Three boxes: the load error for fehlt.vkt, the not-found warning for Doppel, then the
    // warning for Fehlt, which carries the abort, retry and ignore buttons.
    auto r = run(QStringLiteral(".title T\nextern Doppel|fehlt.vkt||\nextern Fehlt|mak.vkt||\n"), QStringLiteral("1,5,5"));
    ASSERT_EQ(r.dialogs.size(), 3);
    EXPECT_TRUE(r.dialogs[0].contains(u"\"title\":\"Makro laden\"") && r.dialogs[0].contains(u"\"icon\":\"error\""));
    EXPECT_TRUE(r.dialogs[2].contains(u"\"title\":\"Fehler Externe Funktion\"") &&
                r.dialogs[2].contains(u"\"buttons\":\"abortretryignore\""));
}

TEST_F(MacroTest, AFileIsLoadedOnceAndItsLinesLeaveWithTheCall) {
    macros(kMakros);
    // A name the file does not hold does not load it again.
    auto r = run(QStringLiteral(".title T\nset X=1\nextern Doppel|mak.vkt||\nextern Fehlt|mak.vkt||\n"
                                "extern Fehlt|mak.vkt||\nextern Doppel|mak.vkt||\nmsg [X]\n"),
                 QStringLiteral("5,5"));
    // Trace: X=1, Doppel makes it 2, both Fehlt warnings are passed with 5, and the second Doppel
    // makes it 4. mak.vkt appears only once in loaded.
    EXPECT_EQ(r.messages().last(), QStringLiteral("4"));
    EXPECT_EQ(r.rt->lines.count(), 6);   // the script's lines only
    // Guard line, 11 routine lines, the added return line and the end marker.
    EXPECT_EQ(r.rt->run.macros.count(), 1 + 11 + 1 + 1);
    EXPECT_EQ(r.rt->run.macros.loaded.size(), 1u);
}

TEST_F(MacroTest, LoopsCallingAMacroKeepTheirPlans) {
    macros(QStringLiteral("label Plus\nset S=[S]+[I]|C\nloop |Z'J'S'1'E'2'\nset S=[S]+0|C\nendloop\nreturn\n"));
    for (bool eager : {false, true}) {
        SCOPED_TRACE(eager);
        // prepare runs on each fresh runtime before the script, here switching eagerPlans, and
        // both settings must give the same result.
        prepare = [eager](Runtime& rt) { rt.options.eagerPlans = eager; };
        auto r = run(QStringLiteral(".title T\nset S=0\nloop |Z'I'S'1'E'100'\nextern Plus|mak.vkt||\njump Weiter|[I]=50\n"
                                    "endloop\nlabel Weiter\nmsg [S] [I]\n"));
        EXPECT_EQ(r.messages(), QStringList{"1275 50"});
    }
}

TEST_F(MacroTest, MacrosReachScriptLabelsAndOtherMacros) {
    macros(QStringLiteral("label Aussen\nset L=[L]a\nextern Innen|mak.vkt||\ncall Skript\nset L=[L]c\nreturn\n"
                          "label Innen\nset L=[L]i\nreturn\n"));
    // The order a, i, s, c shows the macro calling another routine of its file and then a script
    // label before finishing.
    auto r = run(QStringLiteral(".title T\nset L=\nextern Aussen|mak.vkt||\nmsg [L]\nexit C\n"
                                "label Skript\nset L=[L]s\nreturn\n"));
    EXPECT_EQ(r.messages(), QStringList{"aisc"});
}

TEST_F(MacroTest, PasswordsOfMacroFiles) {
    // The file is built with a password header, and extern passes P'GEHEIM' to open it.
    macros(QStringLiteral(".password GEHEIM\n.format 1.3\n.scramble A\nlabel Geheim\nmsg im Geheimen\nreturn\n"),
           QStringLiteral("geheim.vkt"));
    auto good = run(QStringLiteral(".title T\nextern Geheim|geheim.vkt||P'GEHEIM'\nmsg weiter\n"));
    EXPECT_EQ(good.messages(), (QStringList{"im Geheimen", "weiter"}));
    // A wrong password loads nothing: no block without its end marker stays.
    auto bad = run(QStringLiteral(".title T\nextern Geheim|geheim.vkt||P'falsch'\nmsg weiter\n"), QStringLiteral("5"));
    EXPECT_EQ(bad.messages(), (QStringList{"Externe Funktion 'Geheim' nicht gefunden!\r\n", "weiter"}));
    EXPECT_EQ(bad.rt->run.macros.count(), 0);
    // The password option is substituted once more.
    auto subst = run(QStringLiteral(".title T\nset PW=GEHEIM\nextern Geheim|geheim.vkt||P'[PW]'\n"));
    EXPECT_EQ(subst.messages(), QStringList{"im Geheimen"});
}

TEST_F(MacroTest, AnEmptyNameSwitchesObjectPropertiesOn) {
    macros(QStringLiteral("label OBJEKT(Konto)_Stand_Lesen\nset KONTO.STAND.WERT=[KONTO.STAND.PARAMETER]0\nreturn\n"),
           QStringLiteral("obj.vkt"));
    // Before the empty-named extern, [Konto.Stand 4] is empty. Afterwards it is answered by the
    // OBJEKT(Konto)_Stand_Lesen routine, which sets WERT to the parameter 4 followed by 0, giving
    // 40.
    auto r = run(QStringLiteral(".title T\nmsg vorher [Konto.Stand 4]\nextern |obj.vkt||\nmsg nachher [Konto.Stand 4]\n"));
    EXPECT_EQ(r.messages(), (QStringList{"vorher ", "nachher 40"}));
}

TEST_F(MacroTest, WaitsInsideAMacro) {
    macros(QStringLiteral("label Pause\nset L=[L]p\nwait P'0,1'\nset L=[L]q\nreturn\n"
                          "label Endlos\nset L=[L]e\nwait E\nset L=[L]nie\nreturn\n"));
    // A timed wait blocks in place; an endless one ends the macro.
    auto r = run(QStringLiteral(".title T\nset L=\nextern Pause|mak.vkt||\nset L=[L]-\nextern Endlos|mak.vkt||\n"
                                "msg [L]\n"));
    // "nie" is never added: the endless wait is refused with a message and ends the macro, and the
    // run goes on to show "pq-e".
    EXPECT_EQ(r.messages(), (QStringList{"Endlos warten in externer Funktion ungültig!", "pq-e"}));
}

TEST_F(MacroTest, AMacroCallingItselfStops) {
    // A short routine fills the call stack first, a long one the line table.
    macros(QStringLiteral("label Selbst\nset N=[N]+1|C\nextern Selbst|mak.vkt||\nreturn\n"));
    // Each recursion adds one call, so the stack overflows before the line table fills. Afterwards
    // only the script's 3 lines remain.
    auto shortOne = run(QStringLiteral(".title T\nset N=0\nextern Selbst|mak.vkt||\nmsg nie\n"));
    EXPECT_EQ(shortOne.messages(), QStringList{"Stapel-Überlauf!"});
    EXPECT_EQ(shortOne.rt->lines.count(), 3);

    QString body;
    // 200 filler lines make each copy long enough that the line table fills before the stack does.
    for (int i = 0; i < 200; ++i) body += QStringLiteral("set Y=%1\n").arg(i);
    macros(QStringLiteral("label Lang\nset N=[N]+1|C\n") + body + QStringLiteral("extern Lang|lang.vkt||\nreturn\n"),
           QStringLiteral("lang.vkt"));
    // Answer 5 on the too-many-lines warning lets the run finish and show N.
    auto longOne = run(QStringLiteral(".title T\nset N=0\nextern Lang|lang.vkt||\nmsg [N]\n"), QStringLiteral("5"));
    ASSERT_FALSE(longOne.messages().isEmpty());
    EXPECT_TRUE(longOne.messages()[0].startsWith(u"Externe Funktion 'Lang': zu viele Skriptzeilen"));
    EXPECT_EQ(longOne.messages().last(), QStringLiteral("156"));   // 156 copies of 205 lines fit behind the script
    EXPECT_EQ(longOne.rt->lines.count(), 3);
}

TEST_F(MacroTest, BadMacroFiles) {
    // Binary data, NUL bytes, lines without a TAB, ids out of range, no
    // empty line at the end: loaded without harm, routines found or not.
    QByteArray binary;
    // 7919 is odd, so each 256 consecutive values of i yield every byte value once, and the data
    // is the same on every run.
    for (int i = 0; i < 70000; ++i) binary += char((i * 7919) % 256);
    writeFile(QStringLiteral("bin.vkt"), binary);
    static const char odd[] = "^Odd\n19\tA\0B\n3\tmit NUL\n99999999999999999999\tx\n-5\ty\n0\tz\n19\tZiel\n3\tim Ziel";
    // sizeof odd - 1 keeps the embedded NULs and drops only the final terminator.
    writeFile(QStringLiteral("odd.vkt"), QByteArray(odd, sizeof odd - 1));
    auto r = run(QStringLiteral(".title T\nextern Fehlt|bin.vkt||\nextern Ziel|odd.vkt||\nmsg weiter\n"), QStringLiteral("5"));
    EXPECT_EQ(r.messages(), (QStringList{"Externe Funktion 'Fehlt' nicht gefunden!\r\n", "im Ziel", "weiter"}));
    // At most 32,000 entries are taken from one file.
    QByteArray many = "^Viele\n";
    // Forty thousand entries exceed the limit, so the Spaet label after them is never taken and
    // the count equals kMaxMacroEntries.
    for (int i = 0; i < 40000; ++i) many += "22\tV=" + QByteArray::number(i) + "\n";
    many += "19\tSpaet\n3\tzu spät\n";
    writeFile(QStringLiteral("viele.vkt"), many);
    auto big = run(QStringLiteral(".title T\nextern Spaet|viele.vkt||\n"), QStringLiteral("5"));
    EXPECT_EQ(big.messages(), QStringList{"Externe Funktion 'Spaet' nicht gefunden!\r\n"});
    EXPECT_EQ(big.rt->run.macros.count(), kMaxMacroEntries);
    // A line longer than a script file may hold refuses the whole file.
    writeFile(QStringLiteral("langzeile.vkt"), "^L\n19\tA\n3\tvorher\n3\t" + QByteArray(5 << 20, 'x') + "\n");
    auto longLine = run(QStringLiteral(".title T\nextern A|langzeile.vkt||\n"), QStringLiteral("1,5"));
    ASSERT_EQ(longLine.dialogs.size(), 2);
    EXPECT_TRUE(longLine.messages()[0].startsWith(u"Ungültige Skriptdatei!\r\n"));
    EXPECT_TRUE(longLine.dialogs[0].contains(u"\"title\":\"Fehler beim Laden des Makro!\""));
    EXPECT_EQ(longLine.rt->run.macros.count(), 0);
    // A folder or a device is refused with the error's description.
    QDir(dir_.path()).mkdir(QStringLiteral("ordner"));
    // ordner is created in dir_, and "/dev/zero" is given as an absolute device path.
    for (const char* file : {"ordner", "/dev/zero"}) {
        SCOPED_TRACE(file);
        auto refused = run(QStringLiteral(".title T\nextern Doppel|%1||\nmsg weiter\n").arg(QString::fromUtf8(file)),
                           QStringLiteral("1,5"));
        // Answers 1 and 5 go to the first two boxes. Three boxes are logged in all, and the run
        // still reaches "weiter".
        ASSERT_EQ(refused.dialogs.size(), 3);
        EXPECT_TRUE(refused.dialogs[0].contains(u"\"title\":\"Fehler beim Laden des Makro!\""));
        EXPECT_EQ(refused.messages().last(), QStringLiteral("weiter"));
        EXPECT_EQ(refused.rt->run.macros.count(), 0);
    }
}

}  // namespace
}  // namespace brenko::test
