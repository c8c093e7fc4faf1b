// The locale profile of the runtime: how numbers, dates and times look to
// scripts. It is our own table, chosen from LC_ALL / LC_NUMERIC / LC_TIME /
// LANG, never from the C library's locale functions, so that a German
// profile always writes "," and four-digit years whatever the system has.
#pragma once
#include <QString>
#include <array>

namespace brenko {

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

struct LocaleProfile {
    QString name;                     // "de_DE", "en_US", "C", ...

    // Numbers.
    QChar decimal = u'.';
    QChar thousands = u',';
    QString currency = QStringLiteral("$");
    bool currencyFirst = true;        // "$5.00" rather than "5,00 €"

    // Dates and times. The patterns are pictures of the format service.
    DateOrder dateOrder = DateOrder::YearMonthDay;
    QChar dateSeparator = u'-';
    QChar timeSeparator = u':';
    QString shortDate = QStringLiteral("yyyy/mm/dd");
    QString longDate = QStringLiteral("dddd, mmmm d, yyyy");
    QString shortTime = QStringLiteral("hh:nn");
    QString longTime = QStringLiteral("hh:nn:ss");
    QString am = QStringLiteral("AM");
    QString pm = QStringLiteral("PM");

    // Names, January and Sunday first.
    std::array<QString, 12> months;
    std::array<QString, 12> monthsShort;
    std::array<QString, 7> days;
    std::array<QString, 7> daysShort;

    // Words of the named forms Yes/No, True/False, On/Off.
    QString yes, no, trueWord, falseWord, on, off;
};

// The profile for a locale name such as "de_DE.UTF-8", "en_US" or "C".
// Unknown languages get the C profile's names and their usual separators.
LocaleProfile LocaleForName(const QString& name);

// Numbers from LC_ALL, LC_NUMERIC, LANG; dates, times and names from LC_ALL,
// LC_TIME, LANG (the first one set wins, as POSIX orders them).
LocaleProfile LocaleFromEnvironment();

// The profile in use; read from the environment on first use.
const LocaleProfile& CurrentLocale();
// Fixes the profile (settings file, tests).
void SetCurrentLocale(const LocaleProfile& profile);

}  // namespace brenko
