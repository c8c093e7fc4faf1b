// The format service: numbers, dates and texts through picture strings, on the
// locale profile of platform/Locale.h (no C-library locale functions).
//
// Pictures:
//   numbers  0 # digit placeholders, "." decimal point, "," thousands
//            separator (between digit placeholders) or scaling by 1000
//            (directly before the point), % percent, E+ E- e+ e- exponent,
//            \x and "text" literals, other characters literal; up to four
//            sections "positive;negative;zero;empty"
//   dates    d dd ddd dddd ddddd dddddd, w ww, m mm mmm mmmm (minutes right
//            after h), q, y yy yyyy, h hh, n nn, s ss, ttttt, c, AM/PM am/pm
//            A/P a/p AMPM, "/" and ":" the locale's separators; the number
//            is a date serial (platform/DateTime.h)
//   texts    @ a character or a blank, & a character or nothing, < lower
//            case, > upper case, ! fill from the left; "text;empty"
//   named    General Number, Currency, Fixed, Standard, Percent, Scientific,
//            Yes/No, True/False, On/Off, General Date, Long Date, Medium
//            Date, Short Date, Long Time, Medium Time, Short Time (any case)
// The picture uses "." and "," whatever the locale; the output uses the
// locale's separators. Numbers are taken with 15 significant digits and
// rounded half away from zero.
#pragma once
#include <QString>
#include <QStringView>

namespace brenko {

// A number through a picture. A text picture formats the number's general
// text; an empty picture gives the general text.
QString FormatNumber(double value, const QString& picture);

// A text through a picture, as the classic Format does with a text: a text
// that reads as a number in the locale (or else as a date) takes number and
// date pictures; text pictures apply to the text as it is; a text that fits
// no picture comes back unchanged.
QString FormatText(const QString& text, const QString& picture);

// The same as FormatText; kept for the callers of the first version.
QString FormatValue(const QString& value, const QString& picture);

// The general form of a number: the shortest text with at most `significant`
// digits (15 for double, 7 for single precision), the locale's decimal
// separator, no grouping; exponent form from 10^significant on and below
// 0.0001 ("1E+15", "1,5E-07"). Non-finite values give "0".
QString GeneralNumberText(double value, int significant);

// The locale's reading of a number text: optional sign, digits with the
// locale's thousands separator, the locale's decimal separator, an exponent
// E or D, or "&H" / "&O" literals; blanks around it. False for anything
// else, the empty text included. The separator groups by threes; with
// anyGrouping (how the format service reads a text) it may stand after any
// integer digit, so "6,90" under an English locale is 690.
bool ReadLocaleNumber(QStringView text, double& out, bool anyGrouping = false);

// The same as FormatNumber with the picture "0." (leadingZero) or "."
// followed by `decimals` "#", without taking a picture apart: the
// evaluator writes every intermediate value this way.
QString FormatDecimals(double v, int decimals, bool leadingZero);

// What v becomes when it is formatted with 0 and `decimals` "#" after the
// point and read back: at most 15 significant digits and `decimals`
// decimals.
double RoundAsFormatted(double v, int decimals);

}  // namespace brenko
