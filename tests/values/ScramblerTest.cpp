/*
 * Checks ScrambleText in both directions. Every code from 32 to 255, plus a tab and 0x01,
 * round-trips for both variants, three keys, and with and without the leading marker. Tab and CR
 * stay where they were, and everything else stays at code 32 or above. Keys differing only in case
 * scramble alike. Unscrambling text that carries no marker leaves it as it is.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "values/Scrambler.h"
#include "tests/support/Printers.h"

namespace brenko {
namespace {

// Builds one text of each code from 32 to 255 through ansiChar, then appends a tab and 0x01, so
// control characters take part in the round trip.
QString everyPrintable() {
    QString s;
    for (int c = 32; c < 256; ++c) s += ansiChar(c);
    return s + QStringLiteral("\t\x01");
}

TEST(ScramblerTest, EveryTextRoundTripsForEachVariantAndKey) {
    const QString plain = everyPrintable();
    for (auto variant : {ScrambleVariant::A, ScrambleVariant::B}) {
        for (const QString& key : {QString(), QStringLiteral("k"), QStringLiteral("Schlüssel-ÄÖÜ")}) {
            for (bool markerless : {false, true}) {
                QString t = plain;
                ScrambleText(t, ScrambleDir::Scramble, variant, key, markerless);
                // Scrambling must change the text; a no-op would pass the round trip.
                EXPECT_NE(t, plain);
                if (!markerless) { EXPECT_EQ(t[0], variant == ScrambleVariant::A ? kMarkerA : kMarkerB); }
                ScrambleText(t, ScrambleDir::Unscramble, variant, key, markerless);
                EXPECT_EQ(t, plain);
            }
        }
    }
}

TEST(ScramblerTest, ScrambledTextKeepsControlCharactersAndStaysPrintable) {
    QString t = QStringLiteral("a\tb\r");
    ScrambleText(t, ScrambleDir::Scramble, ScrambleVariant::A, QStringLiteral("x"), false);
    // With the marker at index 0, the input's characters move up one place: the tab sits at 2 and
    // the CR at 4.
    EXPECT_EQ(t[2], QChar(u'\t'));
    EXPECT_EQ(t[4], QChar(u'\r'));
    for (QChar c : t) EXPECT_TRUE(c == u'\t' || c == u'\r' || ansiCode(c) >= 32);
}

TEST(ScramblerTest, ThePasswordKeyIsCaseBlind) {
    QString a = QStringLiteral("Hallo Welt"), b = a;
    ScrambleText(a, ScrambleDir::Scramble, ScrambleVariant::B, QStringLiteral("geheim"), false);
    ScrambleText(b, ScrambleDir::Scramble, ScrambleVariant::B, QStringLiteral("GEHEIM"), false);
    EXPECT_EQ(a, b);
}

TEST(ScramblerTest, PlainLinesAreLeftAlone) {
    // None of these texts begins with a marker, so unscrambling must return each one unchanged.
    for (const QString& plain : {QStringLiteral("@ab"), QStringLiteral("22\tA=1"), QStringLiteral("")}) {
        QString t = plain;
        ScrambleText(t, ScrambleDir::Unscramble, ScrambleVariant::A, QString(), false);
        EXPECT_EQ(t, plain);
    }
}

}  // namespace
}  // namespace brenko
