// Inside the format service: the pieces that Format.cpp, FormatNumber.cpp and
// FormatDate.cpp share. Not for use outside platform/Format*.
#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string>

namespace brenko::format {

// A number as decimal digits: value = 0.d1d2d3... x 10^exp. The digits carry
// no trailing zeros; no digits at all means zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exp = 0;
    bool zero() const { return digits.empty(); }
};

// The decimal digits of v rounded to `significant` digits, as the platform's
// formatting sees a double (15 digits) or a single (7).
Decimal toDecimal(double v, int significant);
// Rounds half away from zero to `decimals` digits after the decimal point.
void roundToDecimals(Decimal& d, int decimals);
// Rounds half away from zero to `count` significant digits.
void roundToSignificant(Decimal& d, int count);
double toDouble(const Decimal& d);

// The ";"-separated sections of a picture; ";" inside double quotes or after
// a backslash does not separate.
QStringList splitSections(const QString& picture);

enum class PictureKind { Number, Date, Text };
// The length of the AM/PM marker ("AM/PM", "A/P", "AMPM", any case) at i of
// a date picture, or 0.
qsizetype amPmLength(QStringView s, qsizetype i);
PictureKind kindOf(QStringView section);

// One number section. withMinus: write "-" in front of a negative value (the
// first section); otherwise the absolute value is written.
QString formatNumberSection(double v, QStringView section, bool withMinus);
// One date section; false when the number is no date (outside the years 100
// to 9999).
bool formatDateSection(double serial, QStringView section, QString& out);
QString formatTextSection(const QString& text, QStringView section);

// The named forms; false when the picture is none of them.
bool formatNamedNumber(double v, const QString& name, QString& out);
bool formatNamedDate(double serial, const QString& name, QString& out);

}  // namespace brenko::format
