// The names of the interpreter core and the values: date and time, the
// program and its script, the run state, object properties. Each group is a
// table of (placeholder, expected value) read by one script.
#include <QDir>
#include <cerrno>

#include "core/Substitution.h"
#include "core/Variables.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// One table row: the placeholder as written in the script, and the text the variable must hold
// after the run.
struct Expect {
    const char* placeholder;
    const char* value;
};

// SetUp installs a FixedClock at kNow through prepare, which acts on the runtime before the script
// runs; the runtime owns the clock, and the raw pointer lets a test read the settings it recorded.
class SystemNamesTest : public ScriptTest {
protected:
    // 13 December 2024, 14:05:09.250: a Friday.
    const QDateTime kNow{QDate(2024, 12, 13), QTime(14, 5, 9, 250)};
    FixedClock* clock = nullptr;

    void SetUp() override {
        ScriptTest::SetUp();
        prepare = [this](Runtime& rt) {
            auto c = std::make_unique<FixedClock>(kNow);
            clock = c.get();
            rt.services.clock = std::move(c);
        };
    }

    // Runs "set R<i>=<placeholder>" for each row after the given lines, then
    // compares. commandLine follows the script's name.
    ScriptResult check(const std::vector<Expect>& rows, const QString& before = QString(),
                       const QString& header = QString(), const QString& commandLine = QString()) {
        // The listing is the title line, then header, then before, then one "set R<i>=" line per
        // row, so row i is read back from variable R<i>.
        QString listing = QStringLiteral(".title Namen\n") + header + before;
        for (size_t i = 0; i < rows.size(); ++i)
            listing += QStringLiteral("set R%1=").arg(i) + q(rows[i].placeholder) + u'\n';
        const QString script = build(listing);
        // The command line is the script path, then a blank and commandLine when one is given.
        ScriptResult r = runCommandLine(script + (commandLine.isEmpty() ? QString() : u' ' + commandLine));
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(r.var(QStringLiteral("R%1").arg(i)), q(rows[i].value)) << rows[i].placeholder;
        return r;
    }
};

// LFDZEIT counts seconds since midnight with a decimal comma: 14·3600 + 5·60 + 9 = 50709, and 250
// ms adds ",25".
TEST_F(SystemNamesTest, DateTimeAndConstants) {
    auto r = check({
        {"[DATUM]", "13.12.2024"},
        {"[DATUM§dd.mm.yyyy]", "13.12.2024"},
        {"[DATUM§dddd]", "Freitag"},
        {"[ZEIT]", "14:05:09"},
        {"[ZEIT§hh:nn]", "14:05"},
        {"[LFDZEIT]", "50709,25"},
        {"[PI]", "3,14159265358979"},
        {"[GRADINRAD]", "0,017453292"},
    });
    (void)r;
}

// A boot value of 3,000,000,000 ms is beyond the signed 32-bit range, so it wraps: 3,000,000,000 −
// 4,294,967,296 = −1,294,967,296.
TEST_F(SystemNamesTest, TicksWrapAsSigned32Bit) {
    prepare = [this](Runtime& rt) {
        auto c = std::make_unique<FixedClock>(kNow);
        c->boot = 3000000000LL;
        rt.services.clock = std::move(c);
    };
    check({{"[TICKS]", "-1294967296"}});   // 3,000,000,000 ms
}

TEST_F(SystemNamesTest, ProgramScriptAndState) {
    // The expected EXEDATEINAME is the running test binary's name without its extension, found
    // through /proc/self/exe.
    const QString exe = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).completeBaseName();
    // The header's ".version V", "K" and "#" lines supply SKRIPT.VERSION, KOMMENTAR and BUILD; the
    // double blank in the command line makes the third word empty.
    auto r = check(
        {
            {"[APPVERSION]", "0.1.0"},
            {"[APPVERSIONL]", "1000"},
            {"[IMEDITOR]", "0"},
            {"[EDITOR.IRGENDWAS]", ""},
            {"[SCHONDA]", "0"},
            {"[HILFEDATEINAME]", "C:\\Hilfe\\Buch.hlp"},
            {"[CMDLINE]", "eins zwei  vier"},
            {"[CMDPARA 1]", "eins"},
            {"[CMDPARA 2,4]", "zwei"},   // the number as written: 2
            {"[CMDPARA 3]", ""},         // the empty word between two blanks
            {"[CMDPARA 4]", "vier"},
            {"[CMDPARA 5]", ""},         // past the last word
            {"[CMDPARA 0]", ""},
            {"[CMDPARA x]", ""},
            {"[CMDPARA]", ""},
            {"[SKRIPT.TITEL]", "Namen"},
            {"[SKRIPT.VERSION]", "2.5"},
            {"[SKRIPT.KOMMENTAR]", "ein Test"},
            {"[SKRIPT.EXE]", "namen.exe"},
            {"[SKRIPT.BUILD]", "17"},
            {"[SKRIPT.ENDEGRUND]", "0"},
            {"[SKRIPT.UNSINN]", "SKRIPT.UNSINN"},
            {"[FEHLER.NUMMER]", "0"},
            {"[FEHLER.UNSINN]", "FEHLER.UNSINN"},
            {"[PLUGININSTALLIERT 57]", "0"},
            {"[POPUPMENÜ]", "0"},
            {"[ANTWORT]", "6"},
            {"[ANTWORTTEXT]", "Ja"},
            {"[STAPELGRÖßE]", "1"},
            {"[STAPELGRÖßEIR]", "1"},
            {"[AUFRUFZEILE]", "1"},
        },
        QStringLiteral("set HILFEDATEINAME=C:\\Hilfe\\Buch.hlp\n"),
        QStringLiteral(".exename namen.exe\n.version V 2.5\n.version K ein Test\n.version # 17\n"),
        QStringLiteral("eins zwei  vier"));
    // HILFEDATEINAME is read back as assigned, yet its setter took the value, so it is not stored
    // in vars.
    EXPECT_FALSE(r.rt->vars.contains(QStringLiteral("HILFEDATEINAME")));
    // The script's folder and the runtime's (the test's folder), with "\".
    QString pfad = QStringLiteral("[PFAD]|[APPPFAD]|[EXEDATEINAME]");
    // The runtime is still alive after the run, so its placeholders can be read directly; the
    // expected folder is dir_ in Windows form with a trailing "\".
    DoSubst(*r.rt, pfad);
    const QString folder = r.rt->paths().toWindows(dir_.path()) + u'\\';
    EXPECT_EQ(pfad, folder + u'|' + folder + u'|' + exe);
}

TEST_F(SystemNamesTest, AnswerAndCallStack) {
    // Line positions count from 1; the calls are made on lines 6 and 9.
    auto r = run(q(".title T\n"
                   "set ANTWORT=9\n"
                   "set A1=[ANTWORT] [ANTWORTTEXT]\n"
                   "set ANTWORT=3\n"
                   "set A2=[ANTWORT] [ANTWORTTEXT]\n"
                   "set ANTWORT=-1\n"
                   "call Eins\n"
                   "exit C\n"
                   "label Eins\n"
                   "call Zwei\n"
                   "return\n"
                   "label Zwei\n"
                   "set S=[STAPELGRÖßE] [AUFRUFZEILE] [AUFRUFZEILE 2] [AUFRUFZEILE 1] [AUFRUFZEILE 99] [AUFRUFZEILE abc]\n"
                   "return\n"));
    // As assigned, 9 is read back as 7 (Nein) and 3 as itself (Beenden); the final -1 leaves
    // lastAnswer at 7.
    EXPECT_EQ(r.var(q("A1")), q("7 Nein"));
    EXPECT_EQ(r.var(q("A2")), q("3 Beenden"));
    // At label Zwei the stack holds 3 entries; "[AUFRUFZEILE]" gives the innermost call's line, 2
    // the outer call, and 1, 99 and "abc" all give the innermost.
    EXPECT_EQ(r.var(q("S")), q("3 9 6 9 9 9"));
    EXPECT_EQ(r.rt->run.lastAnswer, 7);   // -1 is no answer code either
    EXPECT_FALSE(r.rt->vars.contains(q("ANTWORT")));
}

TEST_F(SystemNamesTest, CurrentFolderChangesDriveAndDirectory) {
    // The setter changes the process's current folder, which outlives the runtime, so the folder
    // is saved here and restored at the end to keep other tests unaffected.
    const QString before = QDir::currentPath();
    auto r = run(q(".title T\n"
                   "set AKTPFAD=C:\\TEMP\n"
                   "set A=[AKTPFAD]\n"
                   "set PFAD=C:\\GIBTESNICHT\n"
                   "set B=[AKTPFAD]\n"));
    EXPECT_EQ(r.var(q("A")), q("C:\\TEMP\\"));
    // Assigning a missing folder to PFAD leaves the current folder unchanged.
    EXPECT_EQ(r.var(q("B")), q("C:\\TEMP\\"));
    EXPECT_FALSE(r.rt->vars.contains(q("PFAD")));
    // A folder that cannot be entered is the assignment's error.
    SetVar(*r.rt, q("Pfad"), q("C:\\GIBTESNICHT"));
    EXPECT_EQ(r.rt->error.number, 76);
    QDir::setCurrent(before);
}

TEST_F(SystemNamesTest, DateAndTimeSetTheClockThroughItsSetter) {
    auto r = run(q(".title T\n"
                   "set DATUM=24.12.2025\n"
                   "set TIME=7:30\n"
                   "set ZEIT=keine Zeit\n"
                   "set DATE=31.02.2025\n"));
    // Only the two valid settings reach the clock: the new date keeps kNow's time, and the new
    // time keeps kNow's date; "keine Zeit" and 31.02. record nothing.
    ASSERT_EQ(clock->set.size(), 2u);
    EXPECT_EQ(clock->set[0], QDateTime(QDate(2025, 12, 24), kNow.time()));
    EXPECT_EQ(clock->set[1], QDateTime(kNow.date(), QTime(7, 30)));
    for (const char* n : {"DATUM", "DATE", "ZEIT", "TIME"}) EXPECT_FALSE(r.rt->vars.contains(q(n))) << n;
    // Without the right to, the assignment fails with "Zugriff verweigert".
    clock->refusal = EPERM;
    // Cleared so the number checked comes from this assignment and not from the script run.
    r.rt->error.clear();
    SetVar(*r.rt, q("Datum"), q("1.1.2026"));
    EXPECT_EQ(r.rt->error.number, 70);
}

TEST_F(SystemNamesTest, ObjectPropertyRoutinesSeeTheirParameters) {
    auto r = run(q(".title T\n"
                   "set KUNDE.NAME.WERT=vorher\n"
                   "set KUNDE.NAME.PARAMETER1=alt\n"
                   "set L=[Kunde.Name a;b;c]\n"
                   "set L0=[Kunde.Name]\n"
                   "set Kunde.Name=Grete\n"
                   "set Kunde.Alter=33\n"
                   "set N=[KUNDE.NAME.WERT] [KUNDE.NAME.PARAMETER1]\n"
                   "exit C\n"
                   "label OBJEKT(Kunde)_Name_Lesen\n"
                   "set KUNDE.NAME.WERT=[KUNDE.NAME.PARAMETERANZAHL]:[KUNDE.NAME.PARAMETER]:[KUNDE.NAME.PARAMETER2]:"
                   "[KUNDE.NAME.PARAMETER1]\n"
                   "return\n"
                   "label OBJEKT(Kunde)_Name_Schreiben\n"
                   "set GESCHRIEBEN=[KUNDE.NAME.WERT] [KUNDE.NAME.PARAMETER1]\n"
                   "return\n"));
    // With "a;b;c" the read routine sees 3 parameters, the whole argument, "b" as the second and
    // "a" as the first; with no argument the count is 0 and each part is empty.
    EXPECT_EQ(r.var(q("L")), q("3:a;b;c:b:a"));
    EXPECT_EQ(r.var(q("L0")), q("0:::"));
    // The write routine gets the value in WERT, and PARAMETER1 is empty even though it held "alt"
    // before.
    EXPECT_EQ(r.var(q("GESCHRIEBEN")), q("Grete "));   // the routine starts clean
    EXPECT_FALSE(r.rt->vars.contains(q("KUNDE.NAME")));
    // Saved around each routine and given back.
    EXPECT_EQ(r.var(q("N")), q("vorher alt"));
    // No routine for Alter: an ordinary variable.
    EXPECT_EQ(r.var(q("KUNDE.ALTER")), q("33"));
}

// Without "OBJEKT(" labels, Kunde.Name is stored and read back as a plain variable.
TEST_F(SystemNamesTest, WithoutObjectLabelsDottedNamesAreVariables) {
    auto r = run(q(".title T\nset Kunde.Name=Hans\nset A=[Kunde.Name]\n"));
    EXPECT_EQ(r.var(q("A")), q("Hans"));
}

TEST_F(SystemNamesTest, PropertiesReadingEachOtherStopAtTheStackLimit) {
    auto r = run(q(".title T\n"
                   "set A=[A.B]\n"
                   "set DANACH=1\n"
                   "exit C\n"
                   "label OBJEKT(A)_B_Lesen\n"
                   "set A.B.WERT=[A.C]\n"
                   "return\n"
                   "label OBJEKT(A)_C_Lesen\n"
                   "set A.C.WERT=[A.B]x\n"
                   "return\n"));
    // A.B reads A.C, which reads A.B again, and so on: the nesting ends
    // where nested calls end, and the script goes on.
    EXPECT_TRUE(r.messages().contains(q("Stapel-Überlauf!")));
    // The stack overflow ends the nesting only, and the next line of the script still runs.
    EXPECT_EQ(r.var(q("DANACH")), q("1"));
    // Each A.C round appends "x" to what A.B returned, so several rounds had completed before the
    // nesting was cut off.
    EXPECT_TRUE(r.var(q("A")).startsWith(q("xx")));
}

}  // namespace
}  // namespace brenko::test
