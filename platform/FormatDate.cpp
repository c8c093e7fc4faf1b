// Dates and times in the format service: date pictures and the named date
// and time forms. The value is a date serial (platform/DateTime.h).
#include <QDate>
#include <cmath>

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/FormatParts.h"
#include "platform/Locale.h"

namespace brenko::format {

namespace {

// Two digits with a leading zero below ten: 7 gives "07", 12 gives "12".
QString two(int v) { return v < 10 ? u'0' + QString::number(v) : QString::number(v); }

// Length of the run of the letter at i in any case, so "ddMM" at 0 gives 2; for an index inside s
// it is never less than 1.
qsizetype runOf(QStringView s, qsizetype i) {
    const QChar c = s[i].toLower();
    qsizetype j = i;
    while (j < s.size() && s[j].toLower() == c) ++j;
    return j - i;
}

// Near the end of s, mid yields a shorter slice, which never compares equal to the word.
bool startsNoCase(QStringView s, qsizetype i, QStringView word) {
    return s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0 && s.size() - i >= word.size();
}

// ddddd / ttttt / c, and the named forms, write through the locale's patterns.
QString generalDate(double serial, const SerialParts& parts) {
    // The integer part decides the date half and the clock parts the time half: a serial with
    // integer part zero and a time gives only the long time, a whole serial only the short date,
    // and a serial with neither still gives the short date.
    const LocaleProfile& loc = CurrentLocale();
    QString date, time, out;
    const bool hasDate = std::trunc(serial) != 0;
    const bool hasTime = parts.hour || parts.minute || parts.second;
    if (hasDate || !hasTime) formatDateSection(serial, loc.shortDate, date);
    if (hasTime) formatDateSection(serial, loc.longTime, time);
    if (!date.isEmpty() && !time.isEmpty()) return date + u' ' + time;
    return date.isEmpty() ? time : date;
}

}  // namespace

bool formatDateSection(double serial, QStringView s, QString& out) {
    SerialParts t;
    if (!SplitSerial(serial, t)) return false;
    const LocaleProfile& loc = CurrentLocale();
    // ddddd, dddddd, ttttt and c write through the profile's own patterns;
    // a profile whose pattern names itself must not recurse for ever.
    static int nesting = 0;
    // Raises the shared depth for this call and lowers it again however the call ends.
    struct Nest {
        Nest() { ++nesting; }
        ~Nest() { --nesting; }
    } nest;
    // The outer call runs at depth 1 and a nested one at 2, so patterns expand two levels deep; at
    // depth 3, ddddd, dddddd, ttttt and c write nothing.
    const bool expand = nesting <= 2;

    // Twelve hours when the picture holds an AM/PM marker anywhere.
    bool twelve = false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (startsNoCase(s, i, u"am/pm") || startsNoCase(s, i, u"a/p") || startsNoCase(s, i, u"ampm")) twelve = true;
    // Midnight and noon become 12: hour 0 gives 12, hour 13 gives 1.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    const int hour = twelve ? hour12 : t.hour;
    const bool pm = t.hour >= 12;

    QString r;
    bool afterHour = false;   // "m" right after "h" means minutes
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        const QChar lc = c.toLower();
        if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? s.size() : end;
            r += s.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < s.size()) r += s[i + 1];
            i += 2;
            continue;
        }
        if (startsNoCase(s, i, u"am/pm")) {
            // The marker keeps the picture's own case: "am/pm" writes "pm", "AM/PM" writes "PM".
            r += pm ? s.mid(i + 3, 2) : s.mid(i, 2);
            i += 5;
            continue;
        }
        if (startsNoCase(s, i, u"a/p")) {
            r += pm ? s[i + 2] : s[i];
            i += 3;
            continue;
        }
        if (startsNoCase(s, i, u"ampm")) {
            // Unlike the two markers above, AMPM writes the locale's words.
            r += pm ? loc.pm : loc.am;
            i += 4;
            continue;
        }
        qsizetype n = runOf(s, i);
        bool hourToken = false;
        if (lc == u'd') {
            if (n == 1) r += QString::number(t.date.day());
            else if (n == 2) r += two(t.date.day());
            else if (n == 3) r += loc.daysShort[size_t(t.dayOfWeek() - 1)];
            else if (n == 4) r += loc.days[size_t(t.dayOfWeek() - 1)];
            else if (expand) {
                QString part;
                // Five d's expand the short date pattern, six or more the long date one.
                formatDateSection(serial, n == 5 ? QStringView(loc.shortDate) : QStringView(loc.longDate), part);
                r += part;
            }
        } else if (lc == u'm') {
            // A run of one or two m after an hour is minutes, so "h:mm" at 9:05 gives "9:05";
            // "mmm" there still gives the month name.
            if (afterHour && n <= 2) r += n == 1 ? QString::number(t.minute) : two(t.minute);
            else if (n == 1) r += QString::number(t.date.month());
            else if (n == 2) r += two(t.date.month());
            else if (n == 3) r += loc.monthsShort[size_t(t.date.month() - 1)];
            else r += loc.months[size_t(t.date.month() - 1)];
        } else if (lc == u'y') {
            // A run is read as yyyy, yy and y from the left: "yyy" is the
            // two-digit year and then the day of the year.
            n = n >= 4 ? 4 : n >= 2 ? 2 : 1;
            if (n == 1) r += QString::number(t.date.dayOfYear());
            else if (n == 2) r += two(t.date.year() % 100);
            else r += QString::number(t.date.year());
        } else if (lc == u'h') {
            r += n == 1 ? QString::number(hour) : two(hour);
            hourToken = true;
        } else if (lc == u'n') {
            r += n == 1 ? QString::number(t.minute) : two(t.minute);
        } else if (lc == u's') {
            r += n == 1 ? QString::number(t.second) : two(t.second);
        } else if (lc == u'w') {
            if (n == 1) {
                r += QString::number(t.dayOfWeek());
            } else {
                // Weeks begin on Sunday; the week of 1 January is week 1.
                const QDate jan1(t.date.year(), 1, 1);
                // QDate numbers Monday 1 to Sunday 7, so the remainder makes Sunday 0; with 1
                // January a Saturday (offset 6), 2 January gives (1 + 6) / 7 + 1 = 2.
                const int offset = jan1.dayOfWeek() % 7;
                r += QString::number((t.date.dayOfYear() - 1 + offset) / 7 + 1);
            }
        } else if (lc == u'q') {
            r += QString::number((t.date.month() - 1) / 3 + 1);
        } else if (lc == u't' && n >= 5) {
            QString part;
            if (expand) formatDateSection(serial, loc.longTime, part);
            r += part;
            // Exactly five t's are consumed; a sixth, and any shorter run, falls through to the
            // literal branch one letter at a time.
            i += 5;
            continue;
        } else if (lc == u'c') {
            if (expand) r += generalDate(serial, t);
            i += 1;
            continue;
        } else if (c == u'/') {
            r += loc.dateSeparator;
            i += 1;
            continue;
        } else if (c == u':') {
            r += loc.timeSeparator;
            i += 1;
            continue;
        } else {
            r += c;
            i += 1;
            continue;
        }
        // Only letter tokens reach this line: separators, literals, quotes and markers keep
        // afterHour as it was, which is why "h:mm" reads minutes, while a token such as "s" clears
        // it.
        afterHour = hourToken;
        i += n;
    }
    out = r;
    return true;
}

bool formatNamedDate(double serial, const QString& name, QString& out) {
    const LocaleProfile& loc = CurrentLocale();
    const QString n = name.toLower();
    SerialParts parts;
    if (n == u"general date") {
        out = SplitSerial(serial, parts) ? generalDate(serial, parts) : GeneralNumberText(serial, 15);
        return true;
    }
    QString picture;
    if (n == u"long date") picture = loc.longDate;
    else if (n == u"medium date") picture = QStringLiteral("dd-mmm-yy");
    else if (n == u"short date") picture = loc.shortDate;
    else if (n == u"long time") picture = loc.longTime;
    else if (n == u"medium time") picture = QStringLiteral("hh:nn AMPM");
    else if (n == u"short time") picture = loc.shortTime;
    else return false;
    // A number that is no date is written as it is.
    if (!formatDateSection(serial, picture, out)) out = GeneralNumberText(serial, 15);
    else if (n == u"medium time") out = out.trimmed();   // a locale without AM/PM words
    // True for every recognised name, even when the value was no date; false leaves the picture to
    // the number forms and sections.
    return true;
}

}  // namespace brenko::format
