/*
 * Checks how a script command line is split into start label, start position, hook flag, script
 * name and parameters, and how the runtime's own double-dash options are kept apart from what goes
 * to the script. Each case hands one string to ParseScriptCommandLine and compares every field of
 * the result. Options are scanned until an unknown one comes, and the remaining words become the
 * script name and the parameters. In these cases a name that is not already .vkt, .exe or .QV3
 * gets ".QV3" appended, so "s.scr" becomes "s.scr.QV3", while nameAsWritten keeps the typed form.
 */
#include <gtest/gtest.h>

#include "tests/support/Printers.h"

#include "startup/CommandLine.h"

namespace brenko {
namespace {

// One row holds the raw command line and the expected label, position, hook flag, script name and
// parameter string; pos is 1 in every row without an /O option.
struct Case {
    const char* line;
    const char* label;
    int64_t pos;
    bool noHook;
    const char* script;
    const char* params;
};

TEST(CommandLineTest, OptionScan) {
    // In "/GSTART /O5 demo" both options are taken, giving label START and position 5. In
    // "demo.QV3 /O2.6" the position 2.6 is rounded to 3. Options after the name still count until
    // an unknown one appears, so "/home/u/x.vkt /GSTART" sets START but "demo /x /GSTART" keeps
    // both words as parameters.
    const Case cases[] = {
        {"/GSTART /O5 demo", "START", 5, false, "demo.QV3", ""},
        {"demo.vkt eins zwei", "", 1, false, "demo.vkt", "eins zwei"},
        {"/x /GSTART demo", "", 1, false, "/x.QV3", "/GSTART demo"},   // unknown letter ends the scan
        {"demo /x /GSTART", "", 1, false, "demo.QV3", "/x /GSTART"},
        {"\"mein skript.vkt\" a b", "", 1, false, "mein skript.vkt", "a b"},
        {"/M /V demo.exe", "", 1, true, "demo.exe", ""},
        {"demo.QV3 /O2.6", "", 3, false, "demo.QV3", ""},
        {"/++ demo", "", 1, false, "/++.QV3", "demo"},
        {"AUTORUN.QV3 /E", "", 1, false, "AUTORUN.QV3", "/E"},
        {"/home/u/x.vkt /GSTART", "START", 1, false, "/home/u/x.vkt", ""},   // a word with a second "/" is a path
        {"dir/x.vkt p", "", 1, false, "dir/x.vkt", "p"},                       // "/" inside a word is no option
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptCommandLine r = ParseScriptCommandLine(QString::fromUtf8(c.line), nullptr);
        EXPECT_EQ(r.startLabel, QString::fromUtf8(c.label));
        EXPECT_EQ(r.startPos, c.pos);
        EXPECT_EQ(r.noHook, c.noHook);
        EXPECT_EQ(r.scriptName, QString::fromUtf8(c.script));
        EXPECT_EQ(r.parameters, QString::fromUtf8(c.params));
    }
}

// A packaged program's parameters are its own: only options in front count.
TEST(CommandLineTest, OptionsInFrontOnly) {
    // With OptionScope::InFront only /GA and /M before app.exe are taken. /GB and /O7 after the
    // name stay in the parameters unchanged, so startPosGiven remains false.
    ScriptCommandLine r = ParseScriptCommandLine(QStringLiteral("/GA /M app.exe /GB /O7 c"), nullptr, OptionScope::InFront);
    EXPECT_EQ(r.startLabel, QStringLiteral("A"));
    EXPECT_TRUE(r.noHook);
    EXPECT_FALSE(r.startPosGiven);
    EXPECT_EQ(r.scriptName, QStringLiteral("app.exe"));
    EXPECT_EQ(r.parameters, QStringLiteral("/GB /O7 c"));
    // An /O in front of the name still sets startPosGiven under InFront.
    EXPECT_TRUE(ParseScriptCommandLine(QStringLiteral("/O1 app.exe"), nullptr, OptionScope::InFront).startPosGiven);
    // Back in the default scope, the position 1e300 lies far beyond the int64 range and tests the
    // upper bound of the conversion.
    r = ParseScriptCommandLine(QStringLiteral("s.scr /O1e300"), nullptr);
    EXPECT_EQ(r.nameAsWritten, QStringLiteral("s.scr"));
    EXPECT_EQ(r.scriptName, QStringLiteral("s.scr.QV3"));
    EXPECT_TRUE(r.startPosGiven);
    EXPECT_EQ(r.startPos, int64_t(1e18));   // clamped, not undefined
}

TEST(CommandLineTest, AnExistingPathIsNeverAnOption) {
    // Only "/data" is reported as existing, so that word is taken as the script name instead of
    // being scanned as an option.
    auto exists = [](const QString& w) { return w == u"/data"; };
    ScriptCommandLine r = ParseScriptCommandLine(QStringLiteral("/data"), exists);
    EXPECT_EQ(r.scriptName, QStringLiteral("/data.QV3"));
    // A line made only of options leaves no script name, and the result flags this as empty.
    EXPECT_TRUE(ParseScriptCommandLine(QStringLiteral("/GSTART /M"), nullptr).empty);
    // HasNoHookMarker finds "/++" even when it stands between other words.
    EXPECT_TRUE(HasNoHookMarker(QStringLiteral("x /++ y")));
}

TEST(CommandLineTest, OwnOptionsOnlyInFrontOfTheScript) {
    // Passing true lets runtime options be read. The scan stops at the first non-option word
    // "s.vkt", so "--trace" after it goes to the script and o.trace stays false. The answer list
    // is split at commas, and "\\," keeps a literal comma. The rejoined script command line quotes
    // "a b" because it contains a space.
    LaunchOptions o = ParseLaunchOptions({"--batch", "--answer", "6,text:a\\,b,cancel", "s.vkt", "--trace", "a b"}, true);
    EXPECT_TRUE(o.error.isEmpty());
    EXPECT_TRUE(o.batch);
    EXPECT_FALSE(o.trace);
    ASSERT_EQ(o.answers.size(), 3u);
    EXPECT_EQ(o.answers[0].button, 6);
    EXPECT_EQ(o.answers[1].text, QStringLiteral("a,b"));
    EXPECT_EQ(o.answers[2].kind, AnswerItem::Cancel);
    EXPECT_EQ(o.scriptCommandLine, QStringLiteral("s.vkt --trace \"a b\""));
    // An unknown option and the answer list "9" each leave an error text, although "6" was
    // accepted above.
    EXPECT_FALSE(ParseLaunchOptions({"--bogus"}, true).error.isEmpty());
    EXPECT_FALSE(ParseLaunchOptions({"--answer", "9"}, true).error.isEmpty());
    // With false nothing is read as a runtime option, and every argument becomes part of the
    // script command line.
    EXPECT_EQ(ParseLaunchOptions({"--batch", "x"}, false).scriptCommandLine, QStringLiteral("--batch x"));
}

}  // namespace
}  // namespace brenko
