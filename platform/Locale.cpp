/*
 * Builds locale profiles from POSIX locale names, using a fixed table of its own. splitName
 * reduces a name to language and territory. LocaleForName starts every profile from the C profile
 * (English names and the struct's defaults) and overrides only the fields that the language and
 * territory change; the helpers fill the name arrays and the day-month-year patterns.
 * LocaleFromEnvironment builds the time profile and copies just the number fields from the numeric
 * one. CurrentLocale keeps the result in one function-local optional, which SetCurrentLocale
 * overwrites.
 */
#include "platform/Locale.h"

#include <QtGlobal>
#include <optional>

namespace brenko {

namespace {

// Fills every name array and word form; the C profile and every language except German keep these
// English names.
void englishNames(LocaleProfile& p) {
    p.months = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"), QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
                QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    p.monthsShort = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                     QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    p.days = {QStringLiteral("Sunday"), QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday")};
    p.daysShort = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")};
    p.yes = QStringLiteral("Yes");
    p.no = QStringLiteral("No");
    p.trueWord = QStringLiteral("True");
    p.falseWord = QStringLiteral("False");
    p.on = QStringLiteral("On");
    p.off = QStringLiteral("Off");
}

// The German names as the Windows of the scripts' authors wrote them
// (abbreviated March is "Mrz").
void germanNames(LocaleProfile& p) {
    p.months = {QStringLiteral("Januar"), QStringLiteral("Februar"), QStringLiteral("März"), QStringLiteral("April"), QStringLiteral("Mai"), QStringLiteral("Juni"),
                QStringLiteral("Juli"), QStringLiteral("August"), QStringLiteral("September"), QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")};
    p.monthsShort = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mrz"), QStringLiteral("Apr"), QStringLiteral("Mai"), QStringLiteral("Jun"),
                     QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"), QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dez")};
    p.days = {QStringLiteral("Sonntag"), QStringLiteral("Montag"), QStringLiteral("Dienstag"), QStringLiteral("Mittwoch"), QStringLiteral("Donnerstag"), QStringLiteral("Freitag"), QStringLiteral("Samstag")};
    p.daysShort = {QStringLiteral("So"), QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"), QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa")};
    p.yes = QStringLiteral("Ja");
    p.no = QStringLiteral("Nein");
    p.trueWord = QStringLiteral("Wahr");
    p.falseWord = QStringLiteral("Falsch");
    p.on = QStringLiteral("Ein");
    p.off = QStringLiteral("Aus");
}

// Day-month-year with 24 hours, the form most of Europe shares.
void europeanDates(LocaleProfile& p, QChar sep) {
    // Sets the separator that the short pattern's "/" stands for; German and English both replace
    // longDate afterwards.
    p.dateOrder = DateOrder::DayMonthYear;
    p.dateSeparator = sep;
    p.shortDate = QStringLiteral("dd/mm/yyyy");
    p.longDate = QStringLiteral("d. mmmm yyyy");
    p.shortTime = QStringLiteral("hh:nn");
    p.longTime = QStringLiteral("hh:nn:ss");
}

// Splits "de_DE.UTF-8@euro" into language "de" and territory "DE".
void splitName(const QString& name, QString& language, QString& territory) {
    // Cuts the codeset first, then the modifier, so "de_DE.UTF-8@euro" and "sr_RS@latin" both keep
    // only language and territory; case is normalised, so "en_gb" gives "en" and "GB".
    QString n = name;
    const qsizetype cut = n.indexOf(u'.');
    if (cut >= 0) n.truncate(cut);
    const qsizetype at = n.indexOf(u'@');
    if (at >= 0) n.truncate(at);
    const qsizetype us = n.indexOf(u'_');
    // Without "_" the whole rest is the language and the territory stays empty, as for "C",
    // "POSIX" or "de".
    language = (us >= 0 ? n.left(us) : n).toLower();
    territory = us >= 0 ? n.mid(us + 1).toUpper() : QString();
}

LocaleProfile cProfile() {
    LocaleProfile p;
    p.name = QStringLiteral("C");
    englishNames(p);
    return p;
}

std::optional<LocaleProfile>& current() {
    static std::optional<LocaleProfile> profile;
    return profile;
}

// An empty value counts as unset, so "LC_ALL=" falls through to the next variable; with none set
// the result is empty and LocaleForName gives the C profile.
QString firstSet(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        const QString v = qEnvironmentVariable(n);
        if (!v.isEmpty()) return v;
    }
    return QString();
}

}  // namespace

LocaleProfile LocaleForName(const QString& name) {
    QString language, territory;
    splitName(name, language, territory);
    // Empty, "C" and "POSIX" in any case all give the profile named "C", with its year-month-day
    // defaults.
    if (language.isEmpty() || language == u"c" || language == u"posix") return cProfile();

    // Every other profile begins as the C profile, so fields a branch leaves alone keep the
    // English names and defaults; an unlisted language such as "ja" returns at the end with only
    // its name changed.
    LocaleProfile p = cProfile();
    p.name = territory.isEmpty() ? language : language + u'_' + territory;
    if (language == u"de") {
        germanNames(p);
        p.decimal = u',';
        p.thousands = u'.';
        p.currency = QStringLiteral("€");
        p.currencyFirst = false;
        europeanDates(p, u'.');
        p.shortDate = QStringLiteral("dd/mm/yyyy");   // "/" is the date separator "."
        p.longDate = QStringLiteral("dddd, d. mmmm yyyy");
        // German times carry no AM/PM marker, so both are emptied.
        p.am.clear();
        p.pm.clear();
        // Swiss and Liechtenstein German keep the German names and dates but write 1'234.50 with
        // "CHF" before the amount.
        if (territory == u"CH" || territory == u"LI") {
            p.decimal = u'.';
            p.thousands = u'\'';
            p.currency = QStringLiteral("CHF");
            p.currencyFirst = true;
        }
        // Austria changes only the full name of January; the short "Jan" stays.
        if (territory == u"AT") p.months[0] = QStringLiteral("Jänner");
        return p;
    }
    if (language == u"en") {
        // No territory counts as American: plain "en" gets month-day-year with "/" and a 12-hour
        // long time.
        if (territory == u"US" || territory == u"PH" || territory.isEmpty()) {
            p.dateOrder = DateOrder::MonthDayYear;
            p.dateSeparator = u'/';
            p.shortDate = QStringLiteral("m/d/yyyy");
            p.longDate = QStringLiteral("dddd, mmmm d, yyyy");
            p.shortTime = QStringLiteral("hh:nn");
            p.longTime = QStringLiteral("h:nn:ss AMPM");
            return p;
        }
        // Other English territories, such as "en_GB", keep the C profile's point decimal and comma
        // thousands with day-month-year dates; only "GB" gets the pound.
        europeanDates(p, u'/');
        p.longDate = QStringLiteral("d mmmm yyyy");
        p.currency = territory == u"GB" ? QStringLiteral("£") : QStringLiteral("$");
        return p;
    }
    // Other languages keep the English names; their numbers and dates follow
    // the usual conventions of the language.
    static const char* const commaLanguages[] = {"fr", "es", "it", "pt", "nl", "da", "sv", "nb", "nn", "no", "fi",
                                                 "pl", "cs", "sk", "hu", "ru", "uk", "tr", "el", "ro", "sl", "hr"};
    // A comma language writes the euro after the amount; every other language falls through with
    // the C profile's point, comma and dollar.
    bool comma = false;
    for (const char* l : commaLanguages)
        if (language == QLatin1String(l)) comma = true;
    if (comma) {
        p.decimal = u',';
        p.thousands = u'.';
        p.currency = QStringLiteral("€");
        p.currencyFirst = false;
        if (language == u"fr" || language == u"es" || language == u"it" || language == u"pt")
            europeanDates(p, u'/');
        else if (language == u"nl")
            europeanDates(p, u'-');
        else
            europeanDates(p, u'.');
    }
    return p;
}

LocaleProfile LocaleFromEnvironment() {
    // Both lookups take LC_ALL first, so it overrides the category variables; LANG is the last
    // fallback.
    const QString numeric = firstSet({"LC_ALL", "LC_NUMERIC", "LANG"});
    const QString time = firstSet({"LC_ALL", "LC_TIME", "LANG"});
    LocaleProfile p = LocaleForName(time);
    // Example: LANG=de_DE.UTF-8 with LC_NUMERIC=en_US gives German names and dates with "."
    // decimal, "," thousands and "$" first; the name stays "de_DE" because only the number fields
    // are copied.
    if (numeric != time) {
        const LocaleProfile n = LocaleForName(numeric);
        p.decimal = n.decimal;
        p.thousands = n.thousands;
        p.currency = n.currency;
        p.currencyFirst = n.currencyFirst;
    }
    return p;
}

const LocaleProfile& CurrentLocale() {
    auto& c = current();
    // The environment is read only while the optional is empty; a reference returned earlier sees
    // a later SetCurrentLocale, since the optional's storage stays the same.
    if (!c) c = LocaleFromEnvironment();
    return *c;
}

void SetCurrentLocale(const LocaleProfile& profile) { current() = profile; }

}  // namespace brenko
