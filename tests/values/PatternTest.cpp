// The pattern language used for label, variable and text matching.
#include <gtest/gtest.h>


#include "values/Pattern.h"

namespace brenko {
namespace {

// The cases cover the pattern elements. "*" matches any run, even an empty one; "?" matches
// exactly one character; "#" matches one digit. "[..]" is a class and "[!..]" its negation. A "-"
// at either edge of a class is literal, and "[]" matches nothing, so "A[]B" fits "AB". An unclosed
// "[" never matches. Letters compare case-sensitively. Inside brackets "*", "?" and "#" are
// literal, so "[#]" does not match "5".
TEST(PatternTest, MatchesTheElementsOfThePatternLanguage) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"ABC", "A*C", true},        {"AC", "A*C", true},          {"ABD", "A*C", false},
        {"ABC", "A?C", true},        {"AC", "A?C", false},         {"A1C", "A#C", true},
        {"AXC", "A#C", false},       {"B", "[A-C]", true},         {"D", "[A-C]", false},
        {"D", "[!A-C]", true},       {"B", "[!A-C]", false},       {"-", "[-A]", true},
        {"-", "[A-]", true},         {"B", "[A-]", false},         {"X", "[ABX-Z]", true},
        {"", "*", true},             {"", "", true},               {"A", "", false},
        {"", "?", false},            {"ABC", "**C", true},         {"ABCABC", "*ABC", true},
        {"AB", "A[]B", true},        {"A[", "A[[]", true},         {"A", "[A", false},
        {"AB", "A[B", false},        {"a", "A", false},            {"!", "!", true},
        {"MISSISSIPPI", "M*SS*SS*PI", true},                       {"MISSISSIPPI", "M*SS*SS*SS*", false},
        {"K.P.X", "K.P.*", true},    {"K.PX", "K.P.*", false},     {"ÄB", "[Ä]B", true},
        {"1.5", "#.#", true},        {"AB", "A*B*", true},         {"*", "[*]", true},
        {"?", "[?]", true},          {"X", "[?]", false},          {"5", "[#]", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchPattern(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.match)
            << c.text << " / " << c.pattern;
}

// Backtracking over many stars must not explode (the test would time out).
TEST(PatternTest, ManyStarsOnALongText) {
    // 20000 'A's and a final 'B'. The pattern ending in "C" can only fail after every star
    // placement is ruled out; naive backtracking would try on the order of n^4 placements here.
    const QString text = QString(20000, u'A') + u'B';
    EXPECT_FALSE(MatchPattern(text, QStringLiteral("*A*A*A*A*C")));
    EXPECT_TRUE(MatchPattern(text, QStringLiteral("*A*A*A*A*B")));
}

}  // namespace
}  // namespace brenko
