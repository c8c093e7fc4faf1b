// The splitters every command uses to take its argument text apart.
#include <gtest/gtest.h>

#include "core/Substitution.h"
#include "core/Variables.h"
#include "tests/support/Harness.h"
#include "values/Arguments.h"

namespace brenko::test {
namespace {

// Turns a UTF-8 literal into a QString, so test texts with "ä", "ÿ" or "ö" reach the splitters as
// those characters and not as separate bytes.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Each call reads one letter, upper-cased ("t" gives "T", "ä" gives "Ä"). If a quote follows the
// letter, the text up to the next quote becomes the value. In "M'a|b''" the value ends at the
// first closing quote, and the quote after it is read as a letter of its own with an empty value.
TEST(ArgumentsTest, GetNextOptionReadsLettersAndQuotedValues) {
    struct Case {
        const char* text;
        std::vector<std::pair<QChar, const char*>> options;
    };
    const Case cases[] = {
        {"T'abc'X", {{u'T', "abc"}, {u'X', ""}}},
        {"T'abc", {{u'T', "abc"}}},                       // value runs to the end
        {"A B", {{u'A', ""}, {u' ', ""}, {u'B', ""}}},    // a blank is a letter too
        {"t'Hallo'm'Welt'x", {{u'T', "Hallo"}, {u'M', "Welt"}, {u'X', ""}}},
        {"ä''", {{QChar(u'Ä'), ""}}},
        {"M'a|b''", {{u'M', "a|b"}, {u'\'', ""}}},        // no escape for a quote
        {"", {}},
    };
    for (const Case& c : cases) {
        const QString text = q(c.text);
        qsizetype pos = 0;
        QChar letter;
        QString value;
        // The same pos is passed on from call to call, so the options come out in text order. The
        // loop fails at the first call that finds nothing while options are still expected.
        for (const auto& [wantLetter, wantValue] : c.options) {
            ASSERT_TRUE(GetNextOption(text, pos, letter, value)) << c.text;
            EXPECT_EQ(letter, wantLetter) << c.text;
            EXPECT_EQ(value, q(wantValue)) << c.text;
        }
        // Once the text is used up, the call returns false and pos becomes -1. The next line
        // checks that a further call from -1 does not start over at the beginning.
        EXPECT_FALSE(GetNextOption(text, pos, letter, value)) << c.text;
        EXPECT_EQ(pos, -1) << c.text;
        EXPECT_FALSE(GetNextOption(text, pos, letter, value)) << "stays at the end: " << c.text;
    }
}

// The text after the last bar outside single quotes is returned, and the part before it stays in
// text, trimmed unless keep is set. With one bar the split comes even inside quotes; with an
// unbalanced quote the first bar is used. Without any bar the result is empty.
TEST(ArgumentsTest, SplitLineOSplitsAtTheLastBarOutsideQuotes) {
    struct Case {
        const char* text;
        bool keep;
        const char* rest;
        const char* before;
    };
    const Case cases[] = {
        {"F'Text|*.txt'|DATEI", false, "DATEI", "F'Text|*.txt'"},
        {"F'Text|*.txt'", false, "*.txt'", "F'Text"},      // a single bar always splits
        {" ohne Strich ", false, "", "ohne Strich"},
        {" ohne Strich ", true, "", " ohne Strich "},
        {" X=1 | U ", false, " U ", "X=1"},                 // the result part stays untrimmed
        {" X=1 | U ", true, " U ", " X=1 "},
        {"a|b|c'd", false, "b|c'd", "a"},                   // unbalanced quote: the first bar
        {"A|B|C", false, "C", "A|B"},
        {"x=1|M'a|b'", false, "M'a|b'", "x=1"},
        {"|", false, "", ""},
    };
    for (const Case& c : cases) {
        QString text = q(c.text);
        // SplitLineO changes text in place, so text is checked only after the call, on the next
        // line.
        EXPECT_EQ(SplitLineO(text, c.keep), q(c.rest)) << c.text;
        EXPECT_EQ(text, q(c.before)) << c.text;
    }
}

// The split comes at the first blank that is not inside a double-quoted run starting before it. In
// "a\"b c\" d" the quoted run begins mid-word, and the blank inside it is skipped. In "x \"a b\"
// c" the blank comes first, so the split happens there.
TEST(ArgumentsTest, SplitLine1IgnoresSeparatorsInsideDoubleQuotes) {
    struct Case {
        const char* text;
        const char* rest;
        const char* before;
    };
    const Case cases[] = {
        {"\"C:\\Mein Ordner\\x.exe\" /s", "/s", "\"C:\\Mein Ordner\\x.exe\""},
        {"prog.exe /a /b", "/a /b", "prog.exe"},
        {"a\"b c\" d", "d", "a\"b c\""},
        {"\"offen a b", "", "\"offen a b"},       // no closing quote: no split
        {"x \"a b\" c", "\"a b\" c", "x"},        // quote after the first blank: plain split
        {"abc", "", "abc"},
        {" abc", "abc", ""},                     // a leading blank is a separator too
    };
    for (const Case& c : cases) {
        QString text = q(c.text);
        EXPECT_EQ(SplitLine1(text, u' '), q(c.rest)) << c.text;
        EXPECT_EQ(text, q(c.before)) << c.text;
    }
}

// Nothing is trimmed, so " X = 1" keeps its blanks on both sides. A text without "=" is all name
// with an empty value, and "=5" gives an empty name.
TEST(ArgumentsTest, SplitVarNameSplitsAtTheFirstEqualsSign) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"A=B=C", "A", "B=C"}, {"ABC", "ABC", ""}, {" X = 1", " X ", " 1"}, {"=5", "", "5"}, {"", "", ""},
    };
    for (const Case& c : cases) {
        const NameValue nv = SplitVarName(q(c.text));
        EXPECT_EQ(nv.name, q(c.name)) << c.text;
        EXPECT_EQ(nv.value, q(c.value)) << c.text;
    }
}

// TakeItem returns the part before the first separator and leaves the rest. SplitAtFirst returns
// the part after it and leaves the part before. Both trim unless keep is set. Without a separator,
// TakeItem returns empty and SplitAtFirst leaves " c " untouched, blanks included.
TEST(ArgumentsTest, TakeItemAndSplitAtFirstLeaveTheTextWholeWithoutSeparator) {
    struct Case {
        bool take;   // TakeItem, else SplitAtFirst
        const char* text;
        const char* sep;
        bool keep;
        const char* result;
        const char* left;
    };
    const Case cases[] = {
        {true, "a,b,c", ",", false, "a", "b,c"},
        {true, "c", ",", false, "", "c"},
        {true, " a , b ", ",", false, "a", "b"},
        {true, " a , b ", ",", true, " a ", " b "},
        {true, "x|y", "|", false, "x", "y"},
        {false, "x|y|z", "|", false, "y|z", "x"},
        {false, " c ", "|", false, "", " c "},
        {false, "a::b", "::", false, "b", "a"},
    };
    for (const Case& c : cases) {
        QString text = q(c.text);
        const QString got = c.take ? TakeItem(text, q(c.sep), c.keep) : SplitAtFirst(text, q(c.sep), c.keep);
        EXPECT_EQ(got, q(c.result)) << c.text;
        EXPECT_EQ(text, q(c.left)) << c.text;
    }
}

TEST(ArgumentsTest, QuotesFlagsAndReplacement) {
    // One pair of double quotes is removed, only when both ends carry one and they are two
    // separate characters. A lone "\"" and "\"a" stay as they are, and "\"\"x\"\"" loses only its
    // outer pair.
    const std::pair<const char*, const char*> quotes[] = {
        {"\"", "\""}, {"\"\"", ""}, {"\"a b\"", "a b"}, {"\"a", "\"a"}, {"a\"", "a\""}, {"\"\"x\"\"", "\"x\""},
    };
    for (const auto& [in, out] : quotes) {
        QString t = q(in);
        StripQuotes(t);
        EXPECT_EQ(t, q(out)) << in;
    }

    // The split comes at the first "ÿ", and the flags keep their leading "ÿ". Without one, the
    // flags are a null QString.
    EXPECT_EQ(SplitFlags(q("NAMEÿ12ÿ3")).name, q("NAME"));
    EXPECT_EQ(SplitFlags(q("NAMEÿ12ÿ3")).flags, q("ÿ12ÿ3"));
    EXPECT_EQ(SplitFlags(q("NAME")).flags, QString());

    struct Case {
        const char* text;
        const char* search;
        const char* with;
        bool ignoreCase;
        const char* out;
    };
    // Matches are replaced left to right without overlap: "aaa" with "aa" gives "ba", not "bb".
    // With ignoreCase, "Ö" matches "ö", while "ß" is left alone even though "SS" appears in the
    // upper-case word. An empty search string changes nothing.
    const Case cases[] = {
        {"Hallo hallo", "hallo", "X", false, "Hallo X"},
        {"Hallo hallo", "hallo", "X", true, "X X"},
        {"GRÖSSE größe", "ö", "oe", true, "GRoeSSE groeße"},
        {"aaa", "aa", "b", false, "ba"},
        {"abc", "", "x", true, "abc"},
        {"a.b.c", ".", "", false, "abc"},
    };
    for (const Case& c : cases) {
        QString t = q(c.text);
        ReplaceText(t, q(c.search), q(c.with), c.ignoreCase);
        EXPECT_EQ(t, q(c.out)) << c.text;
    }
}

class OptionTest : public ScriptTest {};

// The letter is matched regardless of case, and the first match wins. Asking for 'm' therefore
// returns the value of the earlier "M'[W]'", left unsubstituted because raw is set. OptionLetters
// lists every letter upper-cased in order, so the two M options give "XMM".
TEST_F(OptionTest, GetSingleOptionSubstitutesTheFirstMatchUnlessRaw) {
    auto rt = makeRuntime();
    SetVar(*rt, QStringLiteral("W"), QStringLiteral("Welt"));
    const QString opts = QStringLiteral("X't'M'[W]'m'zweite'");
    bool found = false;
    EXPECT_EQ(GetSingleOption(*rt, opts, u'M', false, &found), QStringLiteral("Welt"));
    EXPECT_TRUE(found);
    EXPECT_EQ(GetSingleOption(*rt, opts, u'm', true), QStringLiteral("[W]"));
    EXPECT_EQ(GetSingleOption(*rt, opts, u'Q', false, &found), QString());
    EXPECT_FALSE(found);
    EXPECT_EQ(OptionLetters(opts), QStringLiteral("XMM"));
}

// The reader counts how often [TICKS] is substituted. One read means the value is substituted only
// in the call that finds T, and the call looking for Z substitutes nothing.
TEST_F(OptionTest, SingleOptionPresentStillSubstitutesItsValue) {
    auto rt = makeRuntime();
    int reads = 0;
    rt->names.addReader(QStringLiteral("TICKS"), [&reads](Runtime&, const PlaceholderCall&, QString& v) {
        ++reads;
        v = QStringLiteral("1");
    });
    EXPECT_TRUE(SingleOptionPresent(*rt, QStringLiteral("AT'[TICKS]'"), u'T'));
    EXPECT_FALSE(SingleOptionPresent(*rt, QStringLiteral("AT'[TICKS]'"), u'Z'));
    EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace brenko::test
