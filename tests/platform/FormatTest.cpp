// The format service: number, date, text and named pictures, the locale
// profile and the reading of dates.
#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "tests/support/ScopedLocale.h"

namespace brenko {
namespace {

// Turns a UTF-8 literal into a QString, so expectations with umlauts or the euro sign compare
// correctly.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class FormatTest : public ::testing::Test {
protected:
    // Each test runs with this member in place, and the expected texts show German conventions:
    // comma decimals, dot grouping, German month and day names.
    test::ScopedLocale german_;
};

struct NumberCase {
    double v;
    const char* picture;
    const char* expected;
};

// Runs each case through FormatNumber and names the value and the picture on failure, so one bad
// case in a long list can be found.
void expectNumbers(std::initializer_list<NumberCase> cases) {
    for (const NumberCase& c : cases)
        EXPECT_EQ(FormatNumber(c.v, q(c.picture)), q(c.expected)) << c.v << " with " << c.picture;
}

// Worked cases: 0.125 in "0.00" gives "0,13" and -2.5 in "0" gives "-3", so halves round away from
// zero. A trailing comma divides by a thousand, so 1234567 in "#,##0," is "1.235". "E-" writes no
// plus sign ("1,23E04"). Surplus integer digits spill left, so 1234567 in "0-000" is "1234-567".
// An empty negative section falls back to the first one with a minus sign ("-5").
TEST_F(FormatTest, NumberPictures) {
    expectNumbers({
        {3.5, "0.00", "3,50"}, {0, "0.00", "0,00"}, {5, "000", "005"}, {1234.5, "0", "1235"},
        {2.5, "0", "3"}, {-2.5, "0", "-3"}, {0.125, "0.00", "0,13"},
        {1.005, "0.00", "1,01"},        // rounded from its 15 digits, not from the binary value
        {1234567.891, "#,##0.00", "1.234.567,89"}, {123, "#,##0", "123"}, {0, "#,##0", "0"},
        {0.5, ".###############", ",5"}, {3, ".###############", "3,"}, {0, ".###", ","},
        {0.5, "#.##", ",5"}, {0, "#", ""}, {1.0 / 3, "0.###############", "0,333333333333333"},
        {1e20, "0.###", "100000000000000000000,"}, {-0.001, "0.00", "0,00"},
        {0.256, "0%", "26%"}, {0.5, "0.0 %", "50,0 %"}, {5, "0\\%", "5%"},
        {1234567, "#,##0,", "1.235"}, {1234567, "0,,.0", "1,2"},
        {12345.678, "0.00E+00", "1,23E+04"}, {0.000123, "0.0E-0", "1,2E-4"}, {0.000123, "0.0E+0", "1,2E-4"},
        {12345.678, "0.00E-00", "1,23E04"}, {0, "0.00E+00", "0,00E+00"}, {9.999, "0.0E+0", "1,0E+1"},
        {-5, "0;(0)", "(5)"}, {5, "0;(0)", "5"}, {0, "0;(0);\"null\"", "null"}, {-5, "0;;\"null\"", "-5"},
        {5, "\"Nr. \"0", "Nr. 5"}, {1234, "Tel 0-000", "Tel 1-234"}, {1234567, "0-000", "1234-567"},
        {7, "0 St\\\\ck", "7 St\\ck"}, {7, "0 \"Stück\"", "7 Stück"}, {3, "0;\"minus\";\"null\";\"leer\"", "3"},
        {5, "", "5"}, {0.5, "", "0,5"},
        {47.11, ".0000E+0", ",4711E+2"},   // no integer digit placeholder: no integer digits
    });
}

// Names match regardless of case ("currency", "ON/OFF"). The Boolean forms treat 0 as false and
// both -1 and 1 as true, in German words.
TEST_F(FormatTest, NamedNumberForms) {
    expectNumbers({
        {1234.5, "Fixed", "1234,50"}, {1234.5, "Standard", "1.234,50"}, {0.5, "Percent", "50,00%"},
        {1234.5, "Currency", "1.234,50 €"}, {-1234.5, "currency", "-1.234,50 €"},
        {12345.678, "Scientific", "1,23E+04"}, {0.5, "General Number", "0,5"},
        {0, "Yes/No", "Nein"}, {-1, "Yes/No", "Ja"}, {-1, "True/False", "Wahr"}, {0, "True/False", "Falsch"},
        {1, "On/Off", "Ein"}, {0, "ON/OFF", "Aus"},
    });
}

// A serial counts days from 30.12.1899 (day 0), and its fraction is the time: .75 is 18:00. For
// -1.25 the integer part goes back one day, while the fraction's size 0.25 gives 06:00.
// 38383.99999999 rounds at the second into the next day. "y" is the day of the year (31), "w" the
// weekday (Monday is 2) and "ww" the week (6).
TEST_F(FormatTest, DatePictures) {
    // Day 38383 is Monday, 31 January 2005.
    expectNumbers({
        {38383, "dd.mm.yyyy", "31.01.2005"}, {38383, "DD.MM.YYYY", "31.01.2005"}, {38383, "d.m.yy", "31.1.05"},
        {38383, "dd/mm/yyyy", "31.01.2005"},   // "/" is the locale's date separator
        {38383, "dddd, d. mmmm yyyy", "Montag, 31. Januar 2005"}, {38383, "ddd", "Mo"}, {38383, "mmm", "Jan"},
        {38442, "mmm mmmm", "Mrz März"}, {38383, "q", "1"}, {38383, "y", "31"}, {38383, "w", "2"},
        {38383, "ww", "6"}, {38383.75, "hh:nn:ss", "18:00:00"}, {38383.75, "h:nn AM/PM", "6:00 PM"},
        {38383.25, "h:nn am/pm", "6:00 am"}, {38383.75, "h A/P", "6 P"}, {38383.5, "h AM/PM", "12 PM"},
        {38383, "h AM/PM", "12 AM"},
        {38383.75, "hh:mm", "18:00"},           // "m" right after "h" is minutes
        {38383.0104166667, "h:n:s", "0:15:0"}, {38383.99999999, "dd.mm.yyyy hh:nn:ss", "01.02.2005 00:00:00"},
        {-1.25, "dd.mm.yyyy hh:nn", "29.12.1899 06:00"}, {0, "dd.mm.yyyy", "30.12.1899"},
        {38383, "\"Datum: \"dd.mm.", "Datum: 31.01."}, {38383, "ddddd", "31.01.2005"},
        {38383, "dddddd", "Montag, 31. Januar 2005"}, {38383.5, "ttttt", "12:00:00"}, {38383.5, "c", "31.01.2005 12:00:00"},
        {1e10, "dd.mm.yyyy", "10000000000"},   // no date: written as it is
        {2.525, "A/P", "P"}, {2.525, "a/p", "p"},   // the marker alone is a date picture
        {2.525, "yyy", "001"},                    // yy, then y (the day of the year)
    });
}

// "General Date" drops the time when the fraction is zero and the date when the integer part is
// zero; all named forms follow the current profile.
TEST_F(FormatTest, NamedDateForms) {
    expectNumbers({
        {38383, "Short Date", "31.01.2005"}, {38383.5, "Long Time", "12:00:00"}, {38383.5, "long time", "12:00:00"},
        {38383.5, "General Date", "31.01.2005 12:00:00"}, {38383, "General Date", "31.01.2005"},
        {0.5, "General Date", "12:00:00"}, {38383, "Long Date", "Montag, 31. Januar 2005"},
        {38383, "Medium Date", "31-Jan-05"}, {38383.75, "Short Time", "18:00"}, {38383.75, "Medium Time", "06:00"},
    });
    // A profile whose pattern names itself (a settings file's mistake) ends.
    LocaleProfile odd = LocaleForName(QStringLiteral("de_DE"));
    // "ddddd" in the short-date pattern names the short date itself, so expanding it must stop
    // somewhere; the test only asks for some non-empty text.
    odd.shortDate = QStringLiteral("ddddd c");
    SetCurrentLocale(odd);
    EXPECT_FALSE(FormatNumber(38383, q("Short Date")).isEmpty());
    // From here on, en_US gives month-first dates and 12-hour times with AM/PM.
    SetCurrentLocale(LocaleForName(QStringLiteral("en_US")));
    expectNumbers({
        {38383, "Short Date", "1/31/2005"}, {38383.75, "Long Time", "6:00:00 PM"},
        {38383, "Long Date", "Monday, January 31, 2005"}, {38383.75, "Medium Time", "06:00 PM"},
    });
}

// "@" pads with spaces on the left, or on the right after "!" ("ab" in "@@@@" is "  ab", with "!"
// "ab  "). "&" never pads, and a longer text is never cut ("abcdef" in "@@@" stays whole). "1.5"
// reads as 15 because the dot is the German thousands separator.
TEST_F(FormatTest, TextPictures) {
    struct Case {
        const char* text;
        const char* picture;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", ">", "ABC"}, {"ABC", "<", "abc"}, {"straße", ">", "STRAßE"}, {"ab", "@@@@", "  ab"},
        {"ab", "!@@@@", "ab  "}, {"ab", "&&&&", "ab"}, {"abcdef", "@@@", "abcdef"}, {"abcdef", "!@@@", "abcdef"},
        {"12345", "@@@-@@", "123-45"}, {"ab", "(@@@)", "( ab)"}, {"", "@;\"leer\"", "leer"}, {"x", "@;\"leer\"", "x"},
        {"ab", ">@@@", " AB"},
        // Texts that read as numbers or dates take those pictures.
        {"3,5", "0.00", "3,50"}, {"-1234,5", "#,##0.0", "-1.234,5"}, {"38383", "dd.mm.yyyy", "31.01.2005"},
        {"31.01.2005", "yyyy-mm-dd", "2005-01-31"}, {"31.01.2005 12:00", "Long Time", "12:00:00"},
        // A number text's thousands separators may group any way; "1.5" is
        // 15, never the date 1 May.
        {"abc", "0.00", "abc"}, {"", "0.00", ""}, {"abc", "", "abc"}, {"1.5", "0.00", "15,00"}, {"1.5", "Fixed", "15,00"},
        {"6.90", "###,##0.00", "690,00"},
        // Placeholders take one character each from the left, the surplus
        // follows at the end; "<" and ">" together change nothing.
        {"testing", "\\x@\\x@", "xtxesting"}, {"testing", "\\x&\\x&", "xtxesting"}, {"testing", "@\\x", "txesting"},
        {"testing", "<&>&", "testing"},
    };
    // A failure names both the text and the picture.
    for (const Case& c : cases) EXPECT_EQ(FormatText(q(c.text), q(c.picture)), q(c.expected)) << c.text << " / " << c.picture;
    // A number given a text picture is treated as the text "5" and padded to the right width like
    // any text.
    EXPECT_EQ(FormatNumber(5, q("@@@")), q("  5"));
    EXPECT_EQ(FormatValue(q("abc"), q(">")), q("ABC"));
    // In en_US the comma groups thousands, so "6,90" reads as 690 and the dot becomes the decimal
    // sign.
    SetCurrentLocale(LocaleForName(QStringLiteral("en_US")));
    EXPECT_EQ(FormatText(q("6,90"), q("###,##0.00")), q("690.00"));
    EXPECT_EQ(FormatNumber(47.11, q(".0000E+0")), q(".4711E+2"));
}

// Random pictures: every value comes out as some text, without a crash.
TEST_F(FormatTest, RandomPicturesNeverBreakTheService) {
    // The alphabet holds characters that mean something in number, date or text pictures, plus a
    // space and "x", so random pictures reach many parser paths.
    const QString alphabet = q("0#.,%E+-;\\\"@&<>!dmyhnswqctAMP/: x");
    uint32_t seed = 777;
    // A linear congruential step from a fixed seed gives the same 2000 pictures on every run, so a
    // crash can be reproduced; the shift drops the weak low bits.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const double values[] = {0, -1.5, 38383.75, 1e300, -1e-300, 123456.789, 1e10};
    for (int i = 0; i < 2000; ++i) {
        QString picture;
        // Lengths run from 0 to 15, so the empty picture is included.
        const uint32_t len = next(16);
        for (uint32_t j = 0; j < len; ++j) picture += alphabet[next(uint32_t(alphabet.size()))];
        // The results are ignored on purpose: only returning without a crash is tested.
        for (double v : values) FormatNumber(v, picture);
        FormatText(q("31.01.2005"), picture);
        FormatText(q("3,5"), picture);
    }
    SUCCEED();
}

// Small values round at the fifteenth decimal (6e-16 to 1e-15, 4e-16 to 0), while large ones keep
// 15 significant digits (123456789.123456789 to 123456789.123457).
TEST_F(FormatTest, GeneralNumberTextAndRounding) {
    EXPECT_EQ(GeneralNumberText(1.0 / 3, 15), q("0,333333333333333"));
    EXPECT_EQ(GeneralNumberText(1.0 / 3, 7), q("0,3333333"));
    EXPECT_EQ(RoundAsFormatted(1.0 / 3, 15), 0.333333333333333);
    EXPECT_EQ(RoundAsFormatted(4e-16, 15), 0);
    EXPECT_EQ(RoundAsFormatted(6e-16, 15), 1e-15);
    EXPECT_EQ(RoundAsFormatted(123456789.123456789, 15), 123456789.123457);
    EXPECT_EQ(RoundAsFormatted(-2.5, 15), -2.5);
    // FormatDecimals must match the two picture forms exactly; its last argument chooses whether a
    // zero integer part is written ("0,5") or left out (",5").
    for (double v : {0.0, 0.5, -0.5, 3.0, -3.0, 1.0 / 3, -2.0 / 3, 1e-16, 6e-16, 1234.000001, 1e20, 123456789.123456789,
                     0.000012345, -1e-15}) {
        EXPECT_EQ(FormatDecimals(v, 15, false), FormatNumber(v, q(".###############"))) << v;
        EXPECT_EQ(FormatDecimals(v, 15, true), FormatNumber(v, q("0.###############"))) << v;
    }
}

TEST_F(FormatTest, LocaleProfilesComeFromTheEnvironment) {
    // Encoding and modifier suffixes such as ".UTF-8@euro" do not stop the German profile from
    // being found; its short date pattern keeps "/", which stands for the "." separator.
    const LocaleProfile de = LocaleForName(q("de_DE.UTF-8@euro"));
    EXPECT_EQ(de.decimal, u',');
    EXPECT_EQ(de.shortDate, q("dd/mm/yyyy"));
    EXPECT_EQ(de.dateSeparator, u'.');
    EXPECT_EQ(LocaleForName(q("de_CH")).decimal, u'.');
    EXPECT_EQ(LocaleForName(q("de_AT")).months[0], q("Jänner"));
    EXPECT_EQ(LocaleForName(q("C")).decimal, u'.');
    EXPECT_EQ(LocaleForName(q("POSIX")).decimal, u'.');
    EXPECT_EQ(LocaleForName(q("fr_FR.UTF-8")).decimal, u',');
    EXPECT_EQ(LocaleForName(q("en_GB")).dateOrder, DateOrder::DayMonthYear);
    EXPECT_EQ(LocaleForName(q("en_US")).dateOrder, DateOrder::MonthDayYear);

    // The four variables are saved, cleared and later restored. "had" tells an unset variable from
    // one set to an empty value, so the environment is left as it was found.
    struct Env {
        const char* name;
        QByteArray before;
        bool had;
    } env[] = {{"LC_ALL", {}, false}, {"LC_NUMERIC", {}, false}, {"LC_TIME", {}, false}, {"LANG", {}, false}};
    for (Env& e : env) {
        e.had = qEnvironmentVariableIsSet(e.name);
        e.before = qgetenv(e.name);
        qunsetenv(e.name);
    }
    // LC_NUMERIC overrides LANG for numbers only: the decimal point comes from en_US, the month
    // names still from German.
    qputenv("LANG", "de_DE.UTF-8");
    qputenv("LC_NUMERIC", "en_US.UTF-8");
    LocaleProfile mixed = LocaleFromEnvironment();
    EXPECT_EQ(mixed.decimal, u'.');
    EXPECT_EQ(mixed.months[2], q("März"));
    // LC_ALL overrides every category, LC_NUMERIC included, so the comma returns.
    qputenv("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(LocaleFromEnvironment().decimal, u',');
    for (Env& e : env) {
        if (e.had) qputenv(e.name, e.before);
        else qunsetenv(e.name);
    }
}

// Two-digit years up to 29 fall in the 2000s and from 30 in the 1900s (47149 is 2029, 10989 is
// 1930). Bare numbers such as "5" or "1,5", trailing words, hour 25, minute 60 and "13 PM" are
// refused.
TEST_F(FormatTest, DatesAndTimesAreReadInTheLocalesOrder) {
    struct Case {
        const char* text;
        bool ok;
        double serial;
    };
    const Case cases[] = {
        {"31.01.2005", true, 38383}, {"31.1.05", true, 38383}, {"1. Januar 2005", true, 38353},
        {"Montag, 31. Januar 2005", true, 38383}, {"Jan 31, 2005", true, 38383}, {"31. Jan. 2005", true, 38383},
        {"2005-01-31", true, 38383}, {"31.01.2005 12:00", true, 38383.5}, {"12:00 31.01.2005", true, 38383.5},
        {"12:00", true, 0.5}, {"6:00 PM", true, 0.75}, {"6 PM", true, 0.75}, {"12:00:00 AM", true, 0},
        {"18:00:00", true, 0.75}, {"31.01.29", true, 47149}, {"31.01.30", true, 10989},
        {"01.31.2005", true, 38383},   // day and month swapped when the locale's order gives no date
        {"abc", false, 0}, {"5", false, 0}, {"1,5", false, 0}, {"-5", false, 0}, {"", false, 0},
        {"32.01.2005", false, 0}, {"25:00", false, 0}, {"12:60", false, 0}, {"31.01.2005 x", false, 0},
        {"13 PM", false, 0}, {"99999999999.1.2005", false, 0},
    };
    for (const Case& c : cases) {
        DateReading r;
        // The serial is checked only for successful reads, within 1e-9 days.
        EXPECT_EQ(ReadDateTime(q(c.text), r), c.ok) << c.text;
        if (c.ok) { EXPECT_NEAR(r.serial, c.serial, 1e-9) << c.text; }
    }
    SetCurrentLocale(LocaleForName(QStringLiteral("en_US")));
    DateReading us;
    ASSERT_TRUE(ReadDateTime(q("1/31/2005 6:30 PM"), us));
    // 6:30 PM is 18.5 hours, so 18.5/24 of a day is added to day 38383.
    EXPECT_NEAR(us.serial, 38383 + 18.5 / 24, 1e-9);
}

}  // namespace
}  // namespace brenko
