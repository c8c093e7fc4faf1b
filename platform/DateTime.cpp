/*
 * Converts between Qt dates and serial day numbers, and reads free-form date and time text.
 * ReadDateTime tokenizes the text into numbers, words, separators and blanks. It then walks the
 * tokens to collect one time (h:m[:s] with optional AM or PM) and up to three date numbers or a
 * month name. readDate orders those numbers by the current locale profile. Serial values join the
 * whole day and the time fraction, subtracting the fraction for days before the epoch.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <vector>

#include "platform/Locale.h"
#include "platform/Text.h"

namespace brenko {

namespace {

// Serial days of 1 January 100 and 31 December 9999, the range of dates.
constexpr double kFirstSerial = -657434;
constexpr double kLastSerial = 2958465;

struct Token {
    enum Kind { Number, Word, Sep, Space } kind;
    int value = 0;          // Number; -1 when it has too many digits
    int digits = 0;         // Number
    QChar sep{};            // Sep
    QString word{};         // Word, upper case
};

bool tokenize(const QString& text, std::vector<Token>& out) {
    const LocaleProfile& loc = CurrentLocale();
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u' ' || c == u'\t' || c == u',') {
            // Runs of blanks, tabs and commas fold into one Space token, so "Jan 31, 2005" yields
            // Word, Space, Number, Space, Number.
            if (out.empty() || out.back().kind != Token::Space) out.push_back({Token::Space});
            ++i;
        } else if (c >= u'0' && c <= u'9') {
            Token t{Token::Number};
            while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
                // Only the first six digits are accumulated, keeping the value well inside int. A
                // seventh digit sets the value to -1, which readDate and the time reader reject;
                // "1234567" gives digits 7 and value -1.
                if (t.value >= 0) t.value = t.digits < 6 ? t.value * 10 + (text[i].unicode() - '0') : -1;
                ++t.digits;
                ++i;
            }
            out.push_back(t);
        } else if (c.isLetter()) {
            Token t{Token::Word};
            while (i < text.size() && text[i].isLetter()) t.word += upperAnsi(text[i++]);
            out.push_back(t);
        } else if (c == u'.' || c == u'/' || c == u'-' || c == u':' || c == loc.dateSeparator || c == loc.timeSeparator) {
            Token t{Token::Sep};
            // The locale's time separator is turned into ':' so the time reader only checks for
            // ':'. Any other separator keeps its character, since every separator except ':' joins
            // date parts alike.
            t.sep = c == loc.timeSeparator ? QChar(u':') : c;
            out.push_back(t);
            ++i;
        } else {
            // Any other character, such as '+', makes the whole text unreadable.
            return false;
        }
    }
    return true;
}

const LocaleProfile& english() {
    static const LocaleProfile en = LocaleForName(QStringLiteral("en_US"));
    return en;
}

// 1..12 for a month name of the profile or English, else 0.
int monthOfWord(const QString& w) {
    const LocaleProfile& loc = CurrentLocale();
    for (const LocaleProfile* p : {&loc, &english()})
        for (int m = 0; m < 12; ++m)
            if (w == upper(p->months[m]) || w == upper(p->monthsShort[m])) return m + 1;
    // "Mär" and "Mar" besides the profile's own "Mrz".
    if (w == u"MÄR") return 3;
    return 0;
}

bool isWeekday(const QString& w) {
    const LocaleProfile& loc = CurrentLocale();
    for (const LocaleProfile* p : {&loc, &english()})
        for (int d = 0; d < 7; ++d)
            if (w == upper(p->days[d]) || w == upper(p->daysShort[d])) return true;
    return false;
}

// 1 for AM, 2 for PM, else 0.
int amPmOfWord(const QString& w) {
    const LocaleProfile& loc = CurrentLocale();
    if (w == u"AM" || w == u"A" || (!loc.am.isEmpty() && w == upper(loc.am))) return 1;
    if (w == u"PM" || w == u"P" || (!loc.pm.isEmpty() && w == upper(loc.pm))) return 2;
    return 0;
}

int fullYear(const Token& t) {
    // Years of one or two digits pivot at 30: 05 gives 2005, 7 gives 2007, 30 gives 1930. Longer
    // numbers are taken as written, so "0005" gives 5, which makeDate then refuses.
    if (t.digits <= 2) return t.value < 30 ? 2000 + t.value : 1900 + t.value;
    return t.value;
}

bool makeDate(int y, int m, int d, QDate& out) {
    // Years below 100 are refused even where QDate would accept them.
    if (y < 100 || y > 9999) return false;
    out = QDate(y, m, d);
    return out.isValid();
}

bool readDate(const std::vector<Token>& nums, int month, QDate& out) {
    const LocaleProfile& loc = CurrentLocale();
    for (const Token& t : nums)
        if (t.value < 0) return false;
    const int thisYear = QDate::currentDate().year();
    // A number counts as a year when it has three or more digits or is too large for a day: 2005
    // or 45 do, but 05 and 31 do not.
    auto yearLike = [](const Token& t) { return t.digits >= 3 || t.value > 31; };
    if (month) {
        if (nums.size() == 1) {
            // With a month name and one number, "Januar 2005" is the first of that month, while
            // "31 Jan" is day 31 of the current year.
            if (yearLike(nums[0])) return makeDate(fullYear(nums[0]), month, 1, out);
            return makeDate(thisYear, month, nums[0].value, out);
        }
        if (nums.size() == 2) {
            // Two numbers beside a month name are either year then day ("2005 Jan 31") or day then
            // year ("31 Jan 2005", "Jan 31, 2005").
            if (yearLike(nums[0])) return makeDate(fullYear(nums[0]), month, nums[1].value, out);
            return makeDate(fullYear(nums[1]), month, nums[0].value, out);
        }
        return false;
    }
    if (nums.size() == 3) {
        // A leading year, or a year-first locale, reads year, month, day, as in "2005-01-31".
        if (yearLike(nums[0]) || loc.dateOrder == DateOrder::YearMonthDay)
            return makeDate(fullYear(nums[0]), nums[1].value, nums[2].value, out);
        const int y = fullYear(nums[2]);
        int d = nums[0].value, m = nums[1].value;
        // Under a month-first locale, "31/01/2005" first tries month 31, which fails, and then
        // falls back to 31 January.
        if (loc.dateOrder == DateOrder::MonthDayYear) std::swap(d, m);
        // As the platform does: when the locale's order gives no date, the
        // other order of day and month is tried.
        return makeDate(y, m, d, out) || makeDate(y, d, m, out);
    }
    if (nums.size() == 2) {
        int d = nums[0].value, m = nums[1].value;
        // Without a year, the current year is used. Only day-month-year locales read the day
        // first, so "31.1." gives 31 January there.
        if (loc.dateOrder != DateOrder::DayMonthYear) std::swap(d, m);
        return makeDate(thisYear, m, d, out) || makeDate(thisYear, d, m, out);
    }
    return false;
}

}  // namespace

double SerialFromDate(const QDate& date) { return double(date.toJulianDay() - kSerialEpochJulianDay); }

double SerialFromTime(int hour, int minute, int second) { return (hour * 3600 + minute * 60 + second) / 86400.0; }

double SerialFromDateTime(const QDateTime& dateTime) {
    const double day = SerialFromDate(dateTime.date());
    const QTime t = dateTime.time();
    const double frac = (t.msecsSinceStartOfDay()) / 86400000.0;
    // Negative days take the fraction away, matching SplitSerial, which reads the time from the
    // distance to the whole day.
    return day < 0 ? day - frac : day + frac;
}

bool SplitSerial(double serial, SerialParts& out) {
    if (!std::isfinite(serial)) return false;
    // trunc rather than floor keeps the day for negative values: -1.25 splits into day -1 and a
    // quarter day, read as 06:00 through fabs.
    double day = std::trunc(serial);
    if (day < kFirstSerial || day > kLastSerial) return false;
    long long secs = std::llround(std::fabs(serial - day) * 86400.0);
    // Rounding can reach a full day: a fraction of 0.999999 rounds to 86400 seconds, which rolls
    // over to 00:00 of the next day.
    if (secs >= 86400) {
        secs -= 86400;
        day += 1;
    }
    out.date = QDate::fromJulianDay(qint64(day) + kSerialEpochJulianDay);
    out.hour = int(secs / 3600);
    out.minute = int(secs / 60 % 60);
    out.second = int(secs % 60);
    return out.date.isValid();
}

bool ReadDateTime(const QString& text, DateReading& out) {
    std::vector<Token> toks;
    if (!tokenize(text, toks)) return false;

    std::vector<Token> dateNums;
    int month = 0;
    int time[3] = {0, 0, 0};
    int timeParts = 0;
    int amPm = 0;
    bool dateStarted = false, dateClosed = false;
    // With a month name the parts of the date are set apart by blanks
    // ("1. Januar 2005"); without one a blank ends the date.
    bool monthWord = false;
    // Month names are looked for first because they decide how a blank is treated before the word
    // itself is reached, as in "1. Januar 2005".
    for (const Token& t : toks)
        if (t.kind == Token::Word && monthOfWord(t.word)) monthWord = true;

    for (size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.kind == Token::Space) {
            if (dateStarted && !monthWord) dateClosed = true;
            continue;
        }
        const bool timeStart = t.kind == Token::Number && i + 1 < toks.size() && toks[i + 1].kind == Token::Sep &&
                               toks[i + 1].sep == u':';
        // "3 PM": an hour alone before AM or PM.
        const bool hourOnly = t.kind == Token::Number && [&] {
            size_t j = i + 1;
            if (j < toks.size() && toks[j].kind == Token::Space) ++j;
            return j < toks.size() && toks[j].kind == Token::Word && amPmOfWord(toks[j].word) != 0;
        }();
        // Only the first time is read. A later number before ':' falls to the date branch, which
        // refuses it.
        if ((timeStart || hourOnly) && !timeParts) {
            if (dateStarted) dateClosed = true;
            // h:m[:s[.fraction]]
            size_t j = i;
            while (true) {
                // A fourth part, an over-long number or a word where a number belongs makes the
                // text unreadable; "1:2:3:4" fails here.
                if (toks[j].kind != Token::Number || toks[j].value < 0 || timeParts == 3) return false;
                time[timeParts++] = toks[j].value;
                // A trailing ':' with nothing after it is left to the main loop, where a bare
                // separator fails.
                if (j + 1 < toks.size() && toks[j + 1].kind == Token::Sep && toks[j + 1].sep == u':' &&
                    j + 2 < toks.size()) {
                    j += 2;
                    continue;
                }
                break;
            }
            // Fractions of a second are read and dropped.
            if (timeParts == 3 && j + 2 < toks.size() && toks[j + 1].kind == Token::Sep && toks[j + 1].sep == u'.' &&
                toks[j + 2].kind == Token::Number)
                j += 2;
            size_t k = j + 1;
            if (k < toks.size() && toks[k].kind == Token::Space) ++k;
            // AM or PM may follow directly or after one blank. It is consumed here, so the main
            // loop never takes it for an unknown word.
            if (k < toks.size() && toks[k].kind == Token::Word && amPmOfWord(toks[k].word)) {
                amPm = amPmOfWord(toks[k].word);
                j = k;
            }
            i = j;
            continue;
        }
        if (t.kind == Token::Word) {
            if (isWeekday(t.word)) {
                // Weekday names are skipped, together with a following '.', as in "Mo.
                // 31.01.2005".
                if (i + 1 < toks.size() && toks[i + 1].kind == Token::Sep && toks[i + 1].sep == u'.') ++i;
                continue;
            }
            const int m = monthOfWord(t.word);
            // An unknown word, a second month name, or a month after a time has closed the date
            // makes the text unreadable.
            if (!m || month || dateClosed) return false;
            month = m;
            dateStarted = true;
            // One separator other than ':' after the month belongs to it, so "Jan-31-2005" reads
            // as month, 31 and 2005.
            if (i + 1 < toks.size() && toks[i + 1].kind == Token::Sep && toks[i + 1].sep != u':') ++i;
            continue;
        }
        if (t.kind == Token::Number) {
            // A fourth date number, or one after the date was closed by a blank or a time, fails
            // the reading; "31.01.2005 12" is refused.
            if (dateClosed || dateNums.size() == 3) return false;
            dateNums.push_back(t);
            dateStarted = true;
            // A date separator joins the next element; one after the last
            // element ("31.1.") is allowed.
            if (i + 1 < toks.size() && toks[i + 1].kind == Token::Sep) {
                if (toks[i + 1].sep == u':') return false;
                ++i;
            }
            continue;
        }
        return false;   // a separator where none belongs
    }

    // A text of only weekday names or blanks, or an empty one, is neither date nor time.
    if (!dateStarted && !timeParts) return false;
    if (dateStarted) {
        if (!readDate(dateNums, month, out.date)) return false;
        out.hasDate = true;
    }
    if (timeParts) {
        int h = time[0];
        if (amPm) {
            // With AM or PM the hour must be 1 to 12: 12 AM becomes 0, 3 PM becomes 15 and 12 PM
            // stays 12.
            if (h < 1 || h > 12) return false;
            if (amPm == 2 && h < 12) h += 12;
            if (amPm == 1 && h == 12) h = 0;
        }
        if (h > 23 || time[1] > 59 || time[2] > 59) return false;
        out.hour = h;
        out.minute = time[1];
        out.second = time[2];
        out.hasTime = true;
    }
    // A time alone has day 0, so "14:30" gives a serial of about 0.604.
    const double day = out.hasDate ? SerialFromDate(out.date) : 0.0;
    const double frac = out.hasTime ? SerialFromTime(out.hour, out.minute, out.second) : 0.0;
    out.serial = day < 0 ? day - frac : day + frac;
    return true;
}

}  // namespace brenko
