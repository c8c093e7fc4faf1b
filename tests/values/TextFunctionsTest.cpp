// Text functions reached as placeholders, end to end: each case is one
// "set Rn=..." line of a script, so the argument forms (A, Aorig), nesting
// and the line-break handling of substitution all take part.
#include "values/TextFunctions.h"

#include "platform/Text.h"
#include "tests/support/Harness.h"
#include "values/Limits.h"

namespace brenko::test {
namespace {

struct Case {
    const char* text;       // the value part of a "set" line
    const char* expected;   // UTF-8; "\r\n" for line breaks
};

class TextFunctionsTest : public ScriptTest {
protected:
    // Runs every case in one script, after the prelude lines.
    void expectAll(std::initializer_list<Case> cases, const QString& prelude = QString()) {
        QString listing = QStringLiteral(".title T\n") + prelude;
        int i = 0;
        for (const Case& c : cases) listing += QStringLiteral("set R") + QString::number(i++) + u'=' + QString::fromUtf8(c.text) + u'\n';
        auto r = run(listing);
        ASSERT_EQ(r.status, 7);
        i = 0;
        for (const Case& c : cases) {
            EXPECT_EQ(r.var(QStringLiteral("R") + QString::number(i++)), QString::fromUtf8(c.expected)) << c.text;
        }
    }
};

TEST_F(TextFunctionsTest, CaseAndLength) {
    expectAll({
        {"[GROSS abc]", "ABC"},
        {"[GROSS äöü straße €]", "ÄÖÜ STRAßE €"},   // "ß" has no upper case here
        {"[KLEIN ABC]", "abc"},
        {"[KLEIN ÄÖÜ Größe]", "äöü größe"},
        {"[LEN]", "0"},
        {"[LEN  x]", "2"},                          // the argument begins after the first blank
        {"[LEN Größe €]", "7"},
        {"[LEN a¶b]", "3"},                         // "¶" becomes CR LF only after substitution
        {"[LEN [X]]", "4"},                         // X holds a CR LF
        {"[LEN [NAME]]", "4"},
    },
              QStringLiteral("set X=a¶b\nset NAME=Hans\n"));
}

TEST_F(TextFunctionsTest, PiecesOfText) {
    expectAll({
        {"[LINKS 3,Hallo]", "Hal"},
        {"[RECHTS 2,Hallo]", "lo"},
        {"[MITTE 2,3,Hallo]", "all"},
        {"[MITTE 2,,Hallo]", ""},
        {"[MITTE 4,10,Hallo]", "lo"},
        {"[MITTE 9,2,Hallo]", ""},
        {"[MITTE 0,2,Hallo]", ""},      // start below 1 fails
        {"[MITTE 2,-1,Hallo]", ""},
        {"[LINKS Hallo]", ""},          // no comma: the count is 0
        {"[LINKS -1,Hallo]", ""},
        {"[RECHTS -1,Hallo]", ""},
        {"[LINKS 3,a,b,c]", "a,b"},     // only the first comma splits
        {"[LINKS 2.5,Hallo]", "Ha"},    // rounded half to even
        {"[LINKS 3.5,Hallo]", "Hall"},
        {"[LINKS 9,Hallo]", "Hallo"},
        {"[RECHTS 3,Größe]", "öße"},
        {"[LINKS 3,Aä€ßx]", "Aä€"},
        {"[LINKS  2,  ab]", "  "},      // blanks around the count are fine, the text keeps them
        {"[LINKS 4,[X]]", "a\r\nb"},
        {"[ZEICHENKETTE 3,ab]", "ababab"},
        {"[ZEICHENKETTE 0,ab]", ""},
        {"[ZEICHENKETTE -2,ab]", ""},
        {"[ZEICHENKETTE 2,ä€]", "ä€ä€"},
        {"[ZEICHENKETTE 2.5,x]", "xx"},
        {"[ZEICHENKETTE 2,[X]]", "a\r\nba\r\nb"},
    },
              QStringLiteral("set X=a¶b\n"));
}

// A script number must not be able to make the runtime allocate gigabytes:
// a result over the text ceiling is refused before anything is allocated,
// and the command fails (values/TextCeilingTest.cpp).
TEST_F(TextFunctionsTest, RepeatHasAnUpperBound) {
    expectAll({
        {"[ZEICHENKETTE 1e12,x]", ""},               // no 32-bit count: the function fails
        {"[LEN [ZEICHENKETTE 1000,abc]]", "3000"},
    });
    EXPECT_EQ(RepeatText(QStringLiteral("x"), kMaxTextChars).size(), kMaxTextChars);
    EXPECT_THROW(RepeatText(QStringLiteral("xy"), kMaxTextChars / 2 + 1), TextTooLong);
    EXPECT_THROW(RepeatText(QStringLiteral("x"), INT64_MAX), TextTooLong);
}

TEST_F(TextFunctionsTest, CharacterCodes) {
    expectAll({
        {"[ASCII 65]", "A"},
        {"[ASCII 321]", "A"},          // only the low 8 bits
        {"[ASCII -191]", "A"},
        {"[ASCII 228]", "ä"},
        {"[ASCII 128]", "€"},          // the ANSI code page, not Latin-1
        {"[ASCII 223]", "ß"},
        {"[UNICODE-ASCII A]", "A"},    // an odd last byte stands alone
        {"[UNICODE-ASCII AB]", "\u4241"},
        {"[UNICODE-ASCII [ASCII-UNICODE Größe]]", "Größe"},
        {"[UNICODE-ASCII [ASCII-UNICODE €]]", "€"},
        {"[LEN [ASCII-UNICODE äö]]", "4"},
    });
}

TEST_F(TextFunctionsTest, HexOctalBinary) {
    expectAll({
        {"[HEX 255]", "FF"},
        {"[HEX4 255]", "00FF"},
        {"[HEX1 255]", "F"},
        {"[HEX8 255]", "000000FF"},
        {"[HEX -1]", "FFFFFFFF"},
        {"[HEX 2.5]", "2"},
        {"[HEX 99999999999]", ""},        // outside 32 bits: no digits
        {"[HEX8 99999999999]", "0000000"},// ... but the width still fills, with at most seven zeros
        {"[HEX10 255]", "FF"},            // a name between HEX1 and HEX8 ending in "0": width 0
        {"[OCT 8]", "10"},
        {"[OCT3 8]", "010"},
        {"[OCT -1]", "37777777777"},
        {"[BIN4 5]", "0101"},
        {"[BIN 5]", "0000000000000101"},
        {"[BIN2 5]", "01"},
        {"[BIN8 -1]", "11111111"},
        {"[BIN 99999999999]", "0000000000000000"},
        {"[hex4 255]", "00FF"},           // names in any case
    });
}

TEST_F(TextFunctionsTest, Base64AndCrc) {
    expectAll({
        {"[BASE64 abc]", "YWJj"},
        {"[BASE64 ab]", "YWI="},
        {"[BASE64 a]", "YQ=="},
        {"[BASE64]", ""},
        {"[BASE64 ä€]", "5IA="},          // the ANSI bytes E4 80
        {"[BASE64 [X]]", "YQ0KYg=="},
        {"[AUSBASE64 YWJj]", "abc"},
        {"[AUSBASE64 YQ==]", "a"},
        {"[AUSBASE64 YWI=]", "ab"},
        {"[AUSBASE64 5IA=]", "ä€"},
        {"[AUSBASE64 YQ0KYg==]", "a\r\nb"},
        {"[AUSBASE64 YWJjZA]", "abc"},    // an incomplete last group is ignored
        {"[AUSBASE64 YW Jj]", ""},        // a blank is no Base64
        {"[AUSBASE64 YW^MJj]", ""},       // nor is a line break
        {"[AUSBASE64 =WJj]", ""},
        {"[AUSBASE64 YW-j]", ""},
        {"[CRC abc]", "891568578"},
        {"[CRC]", "0"},
        {"[CRC ä]", "1969605100"},
        {"[CRC Größe]", "1744197686"},
        {"[CRC [X]]", "-212519721"},      // negative: a signed 32-bit number
        {"[CRC 123456789]", "-873187034"},   // the check value CBF43926
        {"[CRC Größe123456789abcdefghijklmnopqrstuvwxyzÄÖÜäöüß€]", "1577912089"},
    },
              QStringLiteral("set X=a¶b\n"));
}

TEST_F(TextFunctionsTest, ExpressionsAndDates) {
    expectAll({
        {"[RECHNE 1/4]", "0,25"},
        {"[RECHNE 2*3+1]", "7"},
        {"[RECHNE]", "0"},
        {"[ADDIEREDATUM 01.01.2005+30]", "31.01.2005"},
        {"[ADDIEREDATUM 2+3]", "04.01.1900"},
        {"[ADDIEREDATUM 31.01.2005+-31]", "31.12.2004"},
        {"[ADDIEREDATUM 01.01.2005+0,5]", "01.01.2005 12:00:00"},
        {"[ADDIEREDATUM 01.01.2005+12:00]", "01.01.2005 12:00:00"},
    });
}

TEST_F(TextFunctionsTest, AsciiUnicodeGivesTwoCharactersPerCharacter) {
    auto r = run(QStringLiteral(".title T\nset R=[ASCII-UNICODE A€]\n"));
    // "€" is U+20AC: the bytes AC and 20 are "¬" and a blank in the code page.
    EXPECT_EQ(r.var(QStringLiteral("R")), QString(u'A') + QChar(0) + QChar(0xAC) + QChar(u' '));
}

TEST(TextEncodings, Base64RoundTripsEveryByte) {
    QString all;
    for (int i = 0; i < 256; ++i) all += ansiChar(i);
    const QString encoded = EncodeBase64(all);
    EXPECT_EQ(encoded, QString::fromLatin1(toAnsi(all).toBase64()));
    EXPECT_EQ(DecodeBase64(encoded).value_or(QString()), all);
}

}  // namespace
}  // namespace brenko::test
