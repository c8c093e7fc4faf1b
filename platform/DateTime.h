// Dates as scripts see them: a number of days since 30 December 1899 with the
// time of day as the fraction (0.5 is noon). Before that day the whole part
// counts backwards while the fraction still counts forward from midnight:
// -1.25 is 29 December 1899, 06:00.
#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

namespace brenko {

// The Julian day of 30 December 1899, day 0 of the serial numbers.
inline constexpr qint64 kSerialEpochJulianDay = 2415019;

double SerialFromDate(const QDate& date);
// Seconds are kept; milliseconds become the fraction of a second.
double SerialFromDateTime(const QDateTime& dateTime);
double SerialFromTime(int hour, int minute, int second);

// A serial number taken apart, rounded to the whole second. False for
// values outside the years 100 to 9999 and for NaN.
struct SerialParts {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek() const { return date.dayOfWeek() % 7 + 1; }   // 1 = Sunday
};
bool SplitSerial(double serial, SerialParts& out);

// What the locale's reading of a date or time text found.
struct DateReading {
    double serial = 0;      // date and time together
    bool hasDate = false;
    bool hasTime = false;
    QDate date;             // valid when hasDate
    int hour = 0, minute = 0, second = 0;
};
// Reads texts such as "31.01.2005", "31.1.05 14:30", "1. Januar 2005",
// "Jan 31, 2005", "2005-01-31", "14:30:15", "2:30 PM" in the order of the
// current locale profile. Two-digit years 30 to 99 are 1930 to 1999, 00 to
// 29 are 2000 to 2029; a date without a year is in the current year.
// False when the text is not a date or time.
bool ReadDateTime(const QString& text, DateReading& out);

}  // namespace brenko
