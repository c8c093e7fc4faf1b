// Numbers as text: the general form every stored number takes, and the
// locale's reading back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Locale.h"
#include "values/NumberText.h"
#include "tests/support/ScopedLocale.h"

namespace brenko {
namespace {

// Each test runs while the member test::ScopedLocale exists; every expectation in the fixture
// assumes a comma as decimal separator and a point for grouping thousands.
class NumberTextTest : public ::testing::Test {
protected:
    test::ScopedLocale german_;
};

TEST_F(NumberTextTest, DoublesTakeTheShortestFormWithFifteenDigits) {
    struct Case {
        double v;
        const char* text;
    };
    // The cases pin 15 significant digits: 1/3 gives fifteen threes, 2/3 rounds its last digit up,
    // and 0.1 + 0.2 prints as 0,3. A value that needs a sixteenth integer digit, like 1e15,
    // switches to exponent form, and so does one below 0.0001 (1e-5 gives "1E-05", with two
    // exponent digits). NaN and infinity both print "0", as does -0.0.
    const Case cases[] = {
        {0, "0"}, {-0.0, "0"}, {-1, "-1"}, {0.5, "0,5"}, {-0.5, "-0,5"}, {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"}, {0.1 + 0.2, "0,3"}, {123456789012345, "123456789012345"},
        {1e15, "1E+15"}, {12345678901234567.0, "1,23456789012346E+16"}, {1e300, "1E+300"},
        {0.0001, "0,0001"}, {0.00001, "1E-05"}, {1.5e-7, "1,5E-07"}, {-2.5e-10, "-2,5E-10"},
        {3.14159265358979, "3,14159265358979"}, {1234.5, "1234,5"}, {99999999999999.9, "99999999999999,9"},
        {std::numeric_limits<double>::quiet_NaN(), "0"}, {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberToText(c.v), QString::fromUtf8(c.text)) << c.text;
    // True prints as -1, not 1.
    EXPECT_EQ(TruthToText(true), QStringLiteral("-1"));
    EXPECT_EQ(TruthToText(false), QStringLiteral("0"));
}

TEST_F(NumberTextTest, SinglesTakeSevenDigits) {
    struct Case {
        float v;
        const char* text;
    };
    // Singles keep 7 digits: 12345678 needs eight, so it becomes 1,234568E+07, while 1234567 still
    // prints whole.
    const Case cases[] = {
        {0.1f, "0,1"}, {1234567.f, "1234567"}, {12345678.f, "1,234568E+07"}, {3.14159265f, "3,141593"},
        {0.5f, "0,5"}, {-1.f, "-1"}, {1e-5f, "1E-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(SingleToText(c.v), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(NumberTextTest, TextToNumberReadsTheLocalesForm) {
    struct Case {
        const char* text;
        bool ok;
        double v;
    };
    // Points are accepted only where they group three digits, so "1.234,5" and "12.345.678" read.
    // A comma may stand without digits on one side. "&H" reads hex, and a minus may precede it.
    const Case cases[] = {
        {"3,5", true, 3.5}, {" -2 ", true, -2}, {"1.234,5", true, 1234.5}, {"12.345.678", true, 12345678},
        {",5", true, 0.5}, {"5,", true, 5}, {"1E3", true, 1000}, {"1,5E-07", true, 1.5e-7}, {"&HFF", true, 255},
        {"-&HFF", true, -255}, {"1E+15", true, 1e15},
        // Not numbers: a point that cannot group thousands is not read as a
        // decimal point, so "1.5" never becomes 15.
        {"1.5", false, 0}, {"1.23", false, 0}, {"1234.567", false, 0}, {"", false, 0}, {"abc", false, 0},
        {"1,2,3", false, 0}, {"1E", false, 0}, {"5 6", false, 0}, {"1E999", false, 0}, {"&HXYZ", false, 0},
    };
    for (const Case& c : cases) {
        // v starts at -99 so that a call reporting success without writing v fails the value
        // check; v is compared only when ok is true.
        double v = -99;
        EXPECT_EQ(TextToNumber(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) { EXPECT_EQ(v, c.v) << c.text; }
    }
}

TEST_F(NumberTextTest, EveryGeneralFormReadsBack) {
    // The texts are compared rather than the doubles, because 15 digits cannot carry 1/7 exactly.
    // What must hold is that printing, reading and printing again gives the same text.
    for (double v : {0.5, -1234.25, 1.0 / 7, 1e15, 1.5e-7, 123456789012345.0, -3e-300}) {
        double back = 0;
        ASSERT_TRUE(TextToNumber(NumberToText(v), back)) << NumberToText(v).toStdString();
        EXPECT_EQ(NumberToText(back), NumberToText(v));
    }
}

TEST_F(NumberTextTest, OtherLocalesUseTheirSeparators) {
    // From here on the current locale is en_US: the separators swap, so "1,5" is refused like
    // "1.5" in the German cases.
    SetCurrentLocale(LocaleForName(QStringLiteral("en_US.UTF-8")));
    EXPECT_EQ(NumberToText(0.5), QStringLiteral("0.5"));
    double v = 0;
    EXPECT_TRUE(TextToNumber(QStringLiteral("1,234.5"), v));
    EXPECT_EQ(v, 1234.5);
    EXPECT_FALSE(TextToNumber(QStringLiteral("1,5"), v));
    // de_CH groups with an apostrophe and uses a point as decimal separator.
    SetCurrentLocale(LocaleForName(QStringLiteral("de_CH")));
    EXPECT_EQ(NumberToText(1234.5), QStringLiteral("1234.5"));
    EXPECT_TRUE(TextToNumber(QStringLiteral("1'234.5"), v));
    EXPECT_EQ(v, 1234.5);
}

}  // namespace
}  // namespace brenko
