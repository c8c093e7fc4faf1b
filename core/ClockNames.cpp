// The date, the time and the constants scripts read by name, and the
// assignments that set the system's date and time.
//   DATUM     today in the short date form; with a format suffix the day number
//   ZEIT      hh:mm:ss; with a format suffix the fraction of the day (single precision)
//   LFDZEIT   seconds since midnight (single precision)
//   TICKS     milliseconds since the system started, as a signed 32-bit number
//   PI, GRADINRAD
#include <QDate>
#include <cmath>

#include "core/ErrorReport.h"
#include "core/Runtime.h"
#include "core/SpecialNames.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

// The short date of a day, kept while the day and the locale's picture
// stay: DATUM is read far more often than the date changes.
QString shortDate(const QDate& day) {
    struct Memo {
        QDate day;
        QString picture;
        QString text;
    };
    static Memo memo;
    const QString& picture = CurrentLocale().shortDate;
    if (memo.day != day || memo.picture != picture) {
        memo.text = FormatNumber(SerialFromDate(day), QStringLiteral("Short Date"));
        memo.day = day;
        memo.picture = picture;
    }
    return memo.text;
}

void readDate(Runtime& rt, const PlaceholderCall& c, QString& v) {
    const QDate today = rt.services.clock->now().date();
    // A date picture formats the day number.
    v = c.formatted ? NumberToText(SerialFromDate(today)) : shortDate(today);
}

void readTime(Runtime& rt, const PlaceholderCall& c, QString& v) {
    const QTime now = rt.services.clock->now().time();
    if (c.formatted) v = SingleToText(float(now.msecsSinceStartOfDay() / 86400000.0));
    else v = now.toString(QStringLiteral("HH:mm:ss"));
}

// Sets the wall clock; a refusal is the assignment's error (70 when the
// user may not).
void setClock(Runtime& rt, const QDateTime& to) {
    if (const int err = rt.services.clock->setWallClock(to)) SetErrorFromErrno(rt, err);
}

// A text that is no date (or no time) changes nothing.
void assignDate(Runtime& rt, const AssignCall&, const QString& value) {
    DateReading r;
    if (!ReadDateTime(value, r) || !r.hasDate) return;
    const QDateTime now = rt.services.clock->now();
    setClock(rt, QDateTime(r.date, now.time()));
}

void assignTime(Runtime& rt, const AssignCall&, const QString& value) {
    DateReading r;
    if (!ReadDateTime(value, r) || !r.hasTime) return;
    const QDateTime now = rt.services.clock->now();
    setClock(rt, QDateTime(now.date(), QTime(r.hour, r.minute, r.second)));
}

}  // namespace

void registerClockNames(NameTables& names) {
    names.addReader(QStringLiteral("DATUM"), readDate);
    names.addReader(QStringLiteral("ZEIT"), readTime);
    names.addReader(QStringLiteral("LFDZEIT"), [](Runtime& rt, const PlaceholderCall&, QString& v) {
        v = SingleToText(float(rt.services.clock->secondsSinceMidnight()));
    });
    names.addReader(QStringLiteral("TICKS"), [](Runtime& rt, const PlaceholderCall&, QString& v) {
        v = QString::number(int32_t(uint32_t(uint64_t(rt.services.clock->bootMs()))));
    });
    names.addReader(QStringLiteral("PI"), [](Runtime&, const PlaceholderCall&, QString& v) {
        // Fifteen digits take a while to write; only the separator changes.
        static QChar separator;
        static QString text;
        if (separator != CurrentLocale().decimal || text.isEmpty()) {
            separator = CurrentLocale().decimal;
            text = NumberToText(4 * std::atan(1.0));
        }
        v = text;
    });
    names.addReader(QStringLiteral("GRADINRAD"), [](Runtime&, const PlaceholderCall&, QString& v) {
        v = NumberToText(0.017453292);
    });
    for (const char16_t* key : {u"DATUM", u"DATE"}) names.addSetter(QString::fromUtf16(key), assignDate);
    for (const char16_t* key : {u"ZEIT", u"TIME"}) names.addSetter(QString::fromUtf16(key), assignTime);
}

}  // namespace brenko
