// Placeholders: finding, nesting, rescanning, the resolution order and the
// format suffix.
#include <stdexcept>

#include "core/Runtime.h"
#include "core/Substitution.h"
#include "core/Variables.h"
#include "platform/Format.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

// Converts UTF-8 literals so that names with umlauts, "ß" and "§" reach the runtime unchanged.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Gtest builds a new fixture for each test, so SetUp gives every test its own runtime, and
// variables, readers and hooks set in one test do not carry over.
class SubstitutionTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        rt = makeRuntime();
    }
    // DoSubst rewrites its QString argument in place, so the helper copies the text, lets DoSubst
    // work on the copy and returns the result; noUI is passed straight through.
    QString subst(const QString& text, bool noUI = false) {
        QString t = text;
        DoSubst(*rt, t, noUI);
        return t;
    }
    // Stores through SetVar, the ordinary assignment path, rather than writing rt->vars directly.
    void set(const char* name, const char* value) { SetVar(*rt, q(name), q(value)); }
    std::unique_ptr<Runtime> rt;
};

// A trace of the nested row: "[VAR[I]]" first becomes "[VAR2]" once "[I]" is read, and "[VAR2]"
// then gives "zwei". In "[X$]b]" the value "a[" is inserted raw, so its "[" never starts a new
// placeholder with the "]" after it.
TEST_F(SubstitutionTest, FindingNestingAndRescanning) {
    set("NAME", "Hans");
    set("A", "[B]");
    set("A$", "[B]");
    set("B", "b");
    set("I", "2");
    set("VAR2", "zwei");
    set("MEINE VARIABLE", "mv");
    set("X$", "a[");
    set("WERT X$", "[B]");
    set("", "leer");
    struct Case {
        const char* in;
        const char* out;
    };
    // As the rows show, an unknown name gives an empty string, and "[]" reads the variable whose
    // name is empty.
    const Case cases[] = {
        {"Hallo [name]!", "Hallo Hans!"},
        {"[A]", "b"},                       // inserted values are scanned again
        {"[A$]", "[B]"},                    // ... unless the name ends in "$"
        {"[WERT x$]", "[B]"},               // ... or the text before "]" does
        {"[VAR[I]]", "zwei"},               // innermost first
        {"[MEINE VARIABLE]", "mv"},         // the whole name part names the variable
        {"a] [NAME]", "a] [NAME]"},         // "]" without "[" ends the run
        {"[a [NAME]", "[a Hans"},
        {"[X$]b]", "a[b]"},                 // a raw "[" pairs with no later "]"
        {"[UNSINN]", ""},
        {"[]", "leer"},
        {"[NAME] [B] [NAME]", "Hans b Hans"},
        {"kein Platzhalter", "kein Platzhalter"},
        {"", ""},
    };
    // Streaming the input into the failure message makes a failing row name itself.
    for (const Case& c : cases) EXPECT_EQ(subst(q(c.in)), q(c.out)) << c.in;
}

TEST_F(SubstitutionTest, EscapesApplyToTheGivenTextOnly) {
    set("V", "x^My");
    // "^M" becomes the two characters CR LF, "^T" a tab and "^E" escape; "d" is a separate literal
    // so that the C++ hex escape "\x1b" cannot take it as another digit.
    EXPECT_EQ(subst(q("a^Mb^Tc^Ed")), q("a\r\nb\tc\x1b" "d"));
    // Lower-case letters after "^" and a trailing lone "^" stay as written.
    EXPECT_EQ(subst(q("^m^t^e^")), q("^m^t^e^"));
    // A "^" before "^M" stays literal while the "^M" still becomes CR LF, so "^^" does not escape
    // the caret.
    EXPECT_EQ(subst(q("^^M")), q("^\r\n"));
    // V's value "x^My" comes out unchanged; only the "^M" written in the text itself is expanded.
    EXPECT_EQ(subst(q("[V]^M")), q("x^My\r\n"));
    // The line-break mark is the executor's, not substitution's.
    EXPECT_EQ(subst(q("a¶b")), q("a¶b"));
}

TEST_F(SubstitutionTest, RawSwitchStopsAllRescanning) {
    set("A", "[B]");
    set("B", "b");
    // rawSubstitution is a switch in rt->run that affects every later run, so it is set back
    // before the second call, which shows the normal rescanning.
    rt->run.rawSubstitution = true;
    EXPECT_EQ(subst(q("[A]")), q("[B]"));
    rt->run.rawSubstitution = false;
    EXPECT_EQ(subst(q("[A]")), q("b"));
}

TEST_F(SubstitutionTest, SelfReferenceStopsAndKeepsTheTextReached) {
    set("A", "[A]");
    // A value that only names itself stops at once, and the text keeps "[A]" instead of growing or
    // being emptied.
    EXPECT_EQ(subst(q("x[A]y")), q("x[A]y"));
    set("B", "b[B]");
    // Each round adds one "b" in front of the same placeholder, so the text ends as
    // kMaxReplacements copies of "b" followed by the four characters "[B]!".
    const QString grown = subst(q("[B]!"));
    EXPECT_TRUE(grown.startsWith(QString(100, u'b'))) << grown.left(20).toStdString();
    EXPECT_TRUE(grown.endsWith(q("[B]!")));
    EXPECT_EQ(grown.size(), kMaxReplacements + 4);
    // A value with two copies of itself doubles the work each round.
    set("C", "[C][C][C][C][C][C][C][C][C][C][C][C][C][C][C][C]");
    // Each round replaces one "[C]" with sixteen, so the text widens fast, but the replacement
    // limit still ends the run with placeholders left over.
    const QString wide = subst(q("[C]"));
    EXPECT_TRUE(wide.contains(q("[C]")));
    // Brackets nested 100,000 deep take no recursion: the run stops after
    // its replacements.
    EXPECT_EQ(subst(QString(100000, u'[') + q("LEER") + QString(100000, u']')),
              QString(100000 - kMaxReplacements, u'[') + QString(100000 - kMaxReplacements, u']'));
    // A reader that substitutes its own placeholder again (as a property
    // routine that reads itself) ends where the stack has no more room.
    int rounds = 0;
    // The reader calls DoSubst on its own placeholder, so each level wraps the inner result in "<"
    // and ">". It turns any inner text longer than 8 characters, or containing ".", into "...",
    // and this lets the outermost answer settle at "..." once the deepest nesting has given up;
    // rounds above 100 shows how deep the nesting went.
    rt->names.addReader(q("TICKS"), [&rounds](Runtime& r, const PlaceholderCall&, QString& v) {
        ++rounds;
        QString inner = q("<[TICKS]>");
        DoSubst(r, inner);
        v = inner.size() > 8 || inner.contains(u'.') ? q("...") : inner;
    });
    EXPECT_EQ(subst(q("[TICKS]")), q("..."));
    EXPECT_GT(rounds, 100);
}

// In the rows, "qV." is stripped in any case before a system name: "[qV.DATUM]" reads DATUM.
// "[qv.eigen]" names no system value and reads the variable QV.EIGEN.
TEST_F(SubstitutionTest, SystemNamesHideVariables) {
    rt->names.addReader(q("DATUM"), [](Runtime&, const PlaceholderCall&, QString& v) { v = q("13.12.2024"); });
    // A default-constructed PlaceholderReader registers "JOYSTICK." as a group with no function,
    // and this alone hides JOYSTICK.X.
    rt->names.addReader(q("JOYSTICK."), PlaceholderReader());   // listed, no reader yet
    set("DATUM", "variable");
    set("JOYSTICK.X", "variable");
    set("HEX2ABC", "variable");
    set("HEX9", "variable");
    set("FENSTERXY", "variable");
    set("QV.EIGEN", "eigen");
    // A null value asserts only that the variable is not read, and leaves the system value open.
    const std::pair<const char*, const char*> cases[] = {
        {"[DATUM]", "13.12.2024"},
        {"[qV.DATUM]", "13.12.2024"},
        {"[QV.DATUM]", "13.12.2024"},
        {"[JOYSTICK.X]", ""},       // a listed name never reads a variable
        {"[HEX2ABC]", nullptr},     // inside the range HEX1..HEX8
        {"[HEX9]", "variable"},     // outside it
        {"[FENSTERXY]", "variable"},
        {"[qv.eigen]", "eigen"},    // the prefix stays part of the variable name
    };
    for (const auto& [in, out] : cases) {
        if (out) EXPECT_EQ(subst(q(in)), q(out)) << in;
        else EXPECT_NE(subst(q(in)), q("variable")) << in;
    }
}

// Before any reader is added here, the DATEI. group already answers with the bare name, with its
// argument dropped, rather than with the variable of that name.
TEST_F(SubstitutionTest, ReaderGroupsAnswerWithTheNameWhenTheyCannot) {
    set("DATEI.UNSINN", "variable");
    EXPECT_EQ(subst(q("[DATEI.UNSINN x]")), q("DATEI.UNSINN"));
    // Every other member throws, and as the last check shows, substitution then answers with the
    // name.
    rt->names.addReader(q("DATEI."), [](Runtime&, const PlaceholderCall& c, QString& v) {
        if (c.name == u"DATEI.GRÖßE") v = c.argOrig + u'|' + c.arg;
        else throw std::runtime_error("unknown");
    });
    // argOrig keeps the argument as written and arg is its upper-case form; the blank inside the
    // path stays part of the one argument.
    EXPECT_EQ(subst(q("[datei.größe C:\\Mein Ordner\\a.txt]")), q("C:\\Mein Ordner\\a.txt|C:\\MEIN ORDNER\\A.TXT"));
    EXPECT_EQ(subst(q("[DATEI.UNSINN]")), q("DATEI.UNSINN"));
}

TEST_F(SubstitutionTest, FunctionsSeeTheirArgumentAfterInnerPlaceholders) {
    // LEN counts argOrig after inner placeholders are read: "[NAME]" has become "Hans", so the
    // count is 4, not 6; GROSS returns the upper-cased arg.
    rt->names.addReader(q("LEN"), [](Runtime&, const PlaceholderCall& c, QString& v) { v = QString::number(c.argOrig.size()); });
    rt->names.addReader(q("GROSS"), [](Runtime&, const PlaceholderCall& c, QString& v) { v = c.arg; });
    set("NAME", "Hans");
    set("R$", "[name]");
    EXPECT_EQ(subst(q("[LEN [NAME]]")), q("4"));
    EXPECT_EQ(subst(q("[GROSS [NAME] und Grete]")), q("HANS UND GRETE"));
    // An argument that holds a raw value is not scanned again afterwards.
    EXPECT_EQ(subst(q("[GROSS [R$]]")), q("[NAME]"));
}

// The selector records the window, switches current and returns a function that restores the
// former value; substitution calls it after reading, so current is MAIN again afterwards.
TEST_F(SubstitutionTest, WindowValuesComeFirstButMayDeferToVariables) {
    QString current = q("MAIN");
    QStringList selected;
    rt->names.viewSelector = ([&](Runtime&, const QString& window) -> std::function<void()> {
        selected << window;
        const QString before = current;
        current = window;
        return [&current, before] { current = before; };
    });
    // "ANZEIGE(Zweit)." selects ZWEIT, upper-cased, for that placeholder only, while "[.ID]" and
    // "[ANZEIGE.ID]" read the window that is current.
    rt->names.addReader(q(".ID"), [&current](Runtime&, const PlaceholderCall&, QString& v) { v = current; });
    set(".LEER", "aus variable");
    set("ANZEIGE.LEER", "mit präfix");
    EXPECT_EQ(subst(q("[ANZEIGE(Zweit).ID] [.ID]")), q("ZWEIT MAIN"));
    EXPECT_EQ(selected, QStringList{q("ZWEIT")});
    EXPECT_EQ(current, q("MAIN"));
    EXPECT_EQ(subst(q("[ANZEIGE.ID]")), q("MAIN"));
    // ".LEER" has no reader, so the window lookup defers and the variable ".LEER" is read; the
    // prefixed form reads "ANZEIGE.LEER" with the prefix kept.
    EXPECT_EQ(subst(q("[.LEER]")), q("aus variable"));
    EXPECT_EQ(subst(q("[ANZEIGE.LEER]")), q("mit präfix"));
}

TEST_F(SubstitutionTest, PluginsEnvironmentAndObjectPropertiesInTurn) {
    QStringList asked;
    // The plugin hook gets the upper-cased name, the argument as written and "/still" when noUI is
    // set; an empty answer passes the name on to the next source.
    rt->names.pluginValues = ([&asked](Runtime&, const QString& name, const QString& argOrig, bool noUI) {
        asked << name + u'/' + argOrig + (noUI ? QStringLiteral("/still") : QString());
        return name == u"PLUGWERT" ? q("vom Plugin") : QString();
    });
    rt->names.objectPropertyReader = ([](Runtime&, const QString& name, const QString& argOrig, QString& v) {
        if (name != u"KUNDE.NAME") return false;
        v = QStringLiteral("Eigenschaft ") + argOrig;
        return true;
    });
    // "%name%" reads the environment: the lower-case "%brenko_test_env%" still finds
    // BRENKO_TEST_ENV, and an unset variable gives an empty string.
    qputenv("BRENKO_TEST_ENV", "umgebung");
    set("PLUGWERT", "variable");
    set("GEWÖHNLICH", "variable");
    EXPECT_EQ(subst(q("[PlugWert Arg]")), q("vom Plugin"));
    EXPECT_EQ(subst(q("[%brenko_test_env%]")), q("umgebung"));
    EXPECT_EQ(subst(q("[%BRENKO_GIBT_ES_NICHT%]")), QString());
    EXPECT_EQ(subst(q("[Kunde.Name 1;2]")), q("Eigenschaft 1;2"));
    // With noUI the plugin hook is still asked, marked "/still"; it declines, so the ordinary
    // variable is read.
    EXPECT_EQ(subst(q("[gewöhnlich]"), true), q("variable"));
    EXPECT_EQ(asked.last(), q("GEWÖHNLICH//still"));
    EXPECT_EQ(asked.first(), q("PLUGWERT/Arg"));
    qunsetenv("BRENKO_TEST_ENV");
}

TEST_F(SubstitutionTest, QuietFlagLastsForTheRunOnly) {
    bool seen = false;
    // The reader sees the flag set from the outer run's noUI, and the check after the run shows
    // that it is cleared once the run ends.
    rt->names.addReader(q("TICKS"), [&seen](Runtime& r, const PlaceholderCall& c, QString& v) {
        seen = r.run.reportingSuppressed && c.noUI;
        // A nested run without the flag gives the outer flag back.
        QString inner = q("[X]");
        DoSubst(r, inner);
        v = inner;
    });
    set("X", "x");
    EXPECT_EQ(subst(q("[TICKS]"), true), q("x"));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(rt->run.reportingSuppressed);
}

// The format step uses the platform's format service.
TEST_F(SubstitutionTest, FormatSuffixFormatsNumbersAndTexts) {
    // The expected strings assume the format service writes a decimal comma; when its output
    // differs the test is skipped rather than failed.
    if (FormatValue(q("3,5"), q("0.00")) != q("3,50")) GTEST_SKIP() << "format service not available";
    set("P", "3,5");
    set("X", "abc");
    // Traced rows: "§" separates the name from the picture, so P's "3,5" with "0.00" gives "3,50".
    // "[X§§>]" turns "abc" into "ABC". An unknown name formats as "0,00", and "000" gives "004"
    // for 3,5.
    const std::pair<const char*, const char*> cases[] = {
        {"Preis: [P§0.00] EUR", "Preis: 3,50 EUR"},
        {"[X§§>]", "ABC"},
        {"[UNSINN§0.00]", "0,00"},
        {"[P§000]", "004"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(subst(q(in)), q(out)) << in;
}

TEST_F(SubstitutionTest, FormatPartIsNotPartOfTheName) {
    set("P", "3,5");
    // The name is still P without the trailing "§", and "3,5" comes back as stored.
    EXPECT_EQ(subst(q("[P§]")), q("3,5"));   // an empty picture formats nothing
}

class SubstitutionScriptTest : public ScriptTest {};

TEST_F(SubstitutionScriptTest, MessagesShowSubstitutedTexts) {
    // In a script, "¶" becomes a line break in the message, "[ROH$]" stays unscanned each time,
    // and "ein]" keeps the stray "]" and the placeholder after it as written.
    auto r = run(q(".title T\n"
                   "set NAME=Welt\n"
                   "set ROH$=[NAME]\n"
                   "msg Hallo [NAME]^Mzwei¶drei|T'Titel [NAME]'\n"
                   "msg [ROH$] [ROH$]|T'x'\n"
                   "msg ein] [NAME]\n"));
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.messages(), QStringList({q("Hallo Welt\r\nzwei\r\ndrei"), q("[NAME] [NAME]"), q("ein] [NAME]")}));
    // The "|T'...'" part is substituted too, so the dialog log shows "Titel Welt".
    EXPECT_TRUE(r.dialogs.at(0).contains(q("Titel Welt"))) << r.dialogs.at(0).toStdString();
}

}  // namespace
}  // namespace brenko::test
