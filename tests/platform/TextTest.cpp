/*
 * Checks conversion between single bytes and text through the code page. All 256 bytes become 256
 * characters and convert back unchanged, and characters the code page lacks become question marks.
 * Upper-casing and case-insensitive comparison leave alone characters with no upper case in the
 * code page.
 */
#include <gtest/gtest.h>

#include "tests/support/Printers.h"

#include "platform/Text.h"

namespace brenko {
namespace {

TEST(TextTest, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all += char(b);
    const QString text = fromAnsi(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(toAnsi(text), all);
    EXPECT_EQ(text[0x80], QChar(0x20AC));   // €
    EXPECT_EQ(text[0xA7], QChar(0x00A7));   // §
    EXPECT_EQ(text[0xB6], QChar(0x00B6));   // ¶
}

TEST(TextTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(toAnsi(QStringLiteral("a\u0416b")), QByteArray("a?b"));
}

TEST(TextTest, UpperCasingFollowsTheCodePage) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"abc", u"ABC"},
        {u"äöü", u"ÄÖÜ"},
        {u"straße", u"STRAßE"},      // ß has no upper case here
        {u"ÿ", u"ÿ"},
        {u"šœž", u"ŠŒŽ"},
        {u"÷", u"÷"},                // the division sign is no letter
        {u"Kunde.Name 1", u"KUNDE.NAME 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(upper(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
    EXPECT_TRUE(equalsNoCase(QStringLiteral("Grüße"), QStringLiteral("GRÜßE")));
    // ß and ü are not expanded to SS or UE when comparing, so the two spellings differ.
    EXPECT_FALSE(equalsNoCase(QStringLiteral("Grüße"), QStringLiteral("GRUESSE")));
}

}  // namespace
}  // namespace brenko
