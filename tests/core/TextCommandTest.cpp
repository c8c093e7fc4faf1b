// Command 7, end to end: every case is one "text R=SOURCE|OPTIONS" line.
#include "core/TextCommand.h"

#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

struct Case {
    const char* source;     // as written in the script line (UTF-8)
    const char* options;
    const char* expected;   // "\r\n" for line breaks
};

class TextCommandTest : public ScriptTest {
protected:
    void expectAll(std::initializer_list<Case> cases, const QString& prelude = QString()) {
        QString listing = QStringLiteral(".title T\n") + prelude;
        int i = 0;
        for (const Case& c : cases) {
            listing += QStringLiteral("text R") + QString::number(i++) + u'=' + QString::fromUtf8(c.source) + u'|' +
                       QString::fromUtf8(c.options) + u'\n';
        }
        auto r = run(listing);
        ASSERT_EQ(r.status, 7);
        i = 0;
        for (const Case& c : cases) {
            EXPECT_EQ(r.var(QStringLiteral("R") + QString::number(i++)), QString::fromUtf8(c.expected))
                << c.source << " | " << c.options;
        }
    }
};

TEST_F(TextCommandTest, SearchReplaceAndCount) {
    expectAll({
        {"Abcb", "", "Abcb"},
        {"Abcb", "D'b'", "2"},
        {"Abcb", "H D'b'", "4"},
        {"Abcb", "G D'B'", "0"},
        {"Abcb", "D'B'", "2"},              // case-blind by default
        {"Abcb", "D'x'", "0"},
        {"Abcb", "D'b'E'y'", "Aycy"},
        {"Abcb", "G D'B'E'y'", "Abcb"},
        {"Abcb", "E'y'", "Abcb"},           // no search text: SOURCE
        {"a-b-c", "D'-'E''", "abc"},        // an empty replacement removes
        {"xäyÄ", "D'Ä'", "2"},              // umlauts compare without case too
        {"xäyÄ", "GD'Ä'", "4"},
        {"Maß und Maße", "D'MASS'", "0"},    // "ß" is not "SS"
        {"€1 €2", "D'€'E'EUR'", "EUR1 EUR2"},
        {"banana", "D'a'F'C'", "3"},
        {"banana", "D'ana'F'c'", "1"},      // occurrences do not overlap
        {"banana", "F'C'", "banana"},       // no search text: unchanged
        {"Größe", "F'L'", "5"},
        {"", "F'L'", "0"},
        {"abc", "F'Q'", "abc"},             // other modes do nothing
        {"abc", "Q W", "abc"},              // unknown letters and blanks too
    });
}

TEST_F(TextCommandTest, Tokens) {
    expectAll({
        {"a,b,c", "T','U N'2'", "b"},
        {"a,b,c", "T','UN'3'", "c"},
        {"a,b,c", "T','UN'1'", "a"},
        {"a,b,c", "T','UN'0'", "a,b,c"},
        {"a,b,c", "T','U N'4'", ""},
        {"a,b,c", "E'x'T','U N'4'", "a,b,c"},
        {"a,b,c", "T','U E'x' N'2'", "a,x,c"},
        {"a,b,c", "T','UE'x'N'1'", "x,b,c"},
        {"a,b,c", "T','UE'x'N'3'", "a,b,x"},
        {"a,b,c", "T','N'2'", "a,b,c"},      // without U nothing happens
        {"a,b,c", "UN'2'", "a,b,c"},         // nor without a delimiter
        {"a,b,c", "T','UN''", "a,b,c"},      // nor with an empty count
        {"abc", "T','UN'1'", ""},            // no delimiter at all
        {"a,b,c", "HT','UN'1'", "c"},        // backwards: from the end
        {"a,b,c", "HT','UN'3'", "a"},
        {"a,b,c", "HT','UE'x'N'2'", "a,x,c"},
        {"a,,c", "T','UN'2'", ""},
        {"a<>b<>c", "T'<>'UN'3'", "c"},
        {"a b c", "T''UN'2'", "b"},          // an empty T is a blank
        {"axbXc", "T'X'UN'3'", "c"},         // the delimiter is found without case
        {"axbXc", "GT'X'UN'2'", "c"},
        {"[L$]", "T'¶'UN'2'", "zwei"},        // "¶" stays a mark in this command
        {"[X]", "T'^M'UN'2'", "b"},          // a CR LF delimiter
        {"ä;ö;ü", "T';'UN'2'", "ö"},
        {"a,b,c", "D'b'T','UN'3'", "c"},     // N does not care about a search text
        {"a,b,c", "T','UN'1+1'", "b"},
    },
              QStringLiteral("set X=a¶b¶c\nset L$=eins¶zwei\n"));
}

TEST_F(TextCommandTest, LeftAndRightParts) {
    expectAll({
        {"name.ext.txt", "T'.' R", "ext.txt"},
        {"name.ext.txt", "H T'.' R", "txt"},
        {"name.ext.txt", "T'.' L", "name"},
        {"name.ext.txt", "HT'.'L", "name.ext"},
        {"name.ext.txt", "T'.'RR", "txt"},          // R goes on from the last match
        {"name.ext.txt", "T'/'R", "name.ext.txt"},  // not found: SOURCE
        {"name.ext.txt", "T'/'L", "name.ext.txt"},
        {"name.ext", "T'.'E'X'R", "name.X"},
        {"name.ext", "T'.'E'X'L", "X.ext"},
        {"name.ext", "T'/'E'X'L", "name.ext"},
        {"abcdef", "P'3' L", "abc"},
        {"abcdef", "P'3' R", "cdef"},
        {"abcdef", "P'0' R", "abcdef"},
        {"abcdef", "P'99' L", "abcdef"},            // limited to the length plus 1
        {"abcdef", "P'-5' L", ""},
        {"abcdef", "HP'2'L", "abcde"},              // backwards: counted from the end
        {"abcdef", "P'3'E'X'R", "abX"},
        {"abcdef", "P'3'E'X'L", "Xcdef"},
        {"a,b", "T','P'2'L", "a,"},                 // P clears the delimiter
        {"name.ext", "D'z'T'.'L", "0"},             // L and R wait while a search text is set
        {"Größe.txt", "T'.'L", "Größe"},
        {"a¶b", "T'¶'R", "b"},
    });
}

TEST_F(TextCommandTest, TrimHexAndLength) {
    expectAll({
        {"  \"x y\"  ", "A", "x y"},
        {"  \"x y\"  ", "M", "\"x y\""},
        {"\"", "A", "\""},
        {"  x  ", "M", "x"},
        {"AB", "I'-' C", "41-42"},
        {"AB", "C", "4142"},
        {"äß€", "C", "E4DF80"},
        {"41-42", "I'-' K", "AB"},
        {"E4DF80", "K", "äß€"},
        {"41, 42", "I', 'K", "AB"},
        {"4", "K", ""},
        {"4Z41", "K", "\x04" "A"},                  // a pair reads as far as its digits go
        {"Größe", "C K", "Größe"},
        {"abcdef", "X'3'", "abc"},
        {"abcdef", "X'99'", "abcdef"},
        {"abcdef", "X'-1'", "abcdef"},
        {"  abc  ", "M X'2' F'L'", "2"},            // options act on the outcome so far
    });
}

TEST_F(TextCommandTest, SortLines) {
    expectAll({
        {"[X]", "F'S'", "C\r\na\r\nb"},
        {"[N]", "F'N'", "9\r\n10\r\n100"},
        {"[N]", "F'S'", "10\r\n100\r\n9"},
        {"10,9,100", "T','F'n'", "9,10,100"},
        {"1,5;-2;1,25", "T';'F'N'", "-2;1,25;1,5"},      // numbers in the locale's form
        {"ü,a,ä,ß,€,Z", "T','F'S'", "Z,a,ß,ä,ü,€"},      // by character code
        {"b,,a", "T','F'S'", ",a,b"},
        {"x,a,y", "T','UN'2'F'S'", "a"},
        {"b a c", "T''F'S'", "a b c"},
        {"2,x,1,y", "T','F'N'", "x,y,1,2"},              // equal keys keep their order
    },
              QStringLiteral("set X=b¶a¶C\nset N=10¶9¶100\n"));
}

TEST_F(TextCommandTest, ScrambleRoundTrips) {
    auto r = run(QStringLiteral(
        ".title T\n"
        "set S=Grüße, 100 € ¶zweite Zeile\n"
        "text Y$=[S]|S'k1'Y\n"
        "text Z=[Y$]|S'k1'Z\n"
        "text F=[Y$]|S'k2'Z\n"
        "text Y0$=[S]|S''Y\n"
        "text Z0=[Y0$]|S''Z\n"
        "text Y1$=[S]|S'k'Y\n"
        "text Z1=[Y1$]|S'k'Z\n"
        "text N$=[S]|Y\n"));
    const QString source = QStringLiteral("Grüße, 100 € \r\nzweite Zeile");
    ASSERT_EQ(r.var("S"), source);
    // The scrambled text is stored under names ending in "$" so that it is
    // read back raw, whatever brackets it holds.
    EXPECT_NE(r.var("Y$"), source);
    EXPECT_EQ(r.var("Y$").size(), source.size());   // no marker
    EXPECT_EQ(r.var("Z"), source);
    EXPECT_NE(r.var("F"), source);
    EXPECT_EQ(r.var("Z0"), source);
    EXPECT_EQ(r.var("Y0$"), r.var("N$"));             // an empty user key is no key
    EXPECT_EQ(r.var("Z1"), source);
}

TEST_F(TextCommandTest, ResultNameAndOptionValuesAreSubstituted) {
    auto r = run(QStringLiteral(
        ".title T\n"
        "set ZIEL=Ergebnis\n"
        "set P=.\n"
        "text [ZIEL]=name.ext|T'[P]'R\n"
        "text  Leer =  x  \n"
        "text W=[ZIEL]\n"));
    EXPECT_EQ(r.var("ERGEBNIS"), QStringLiteral("ext"));
    EXPECT_EQ(r.var("LEER"), QStringLiteral("  x  "));   // no options: SOURCE as it is
    EXPECT_EQ(r.var("W"), QStringLiteral("Ergebnis"));
}

TEST(TextCommandKey, UserKeyIsRearranged) {
    EXPECT_EQ(RearrangeUserKey(QString()), QString());
    EXPECT_EQ(RearrangeUserKey(QStringLiteral("k")), QStringLiteral("k"));
    EXPECT_EQ(RearrangeUserKey(QStringLiteral("k1")), QStringLiteral("1kk1"));
    EXPECT_EQ(RearrangeUserKey(QStringLiteral("abc")), QStringLiteral("cabb"));      // 2.5 rounds to 2
    EXPECT_EQ(RearrangeUserKey(QStringLiteral("abcde")), QStringLiteral("eadbccbd")); // 3.5 rounds to 4
}

}  // namespace
}  // namespace brenko::test
