// Reading the leading number of a text, independent of the locale: blanks,
// tabs and line feeds are skipped, "." is the decimal point, "E" or "D" an
// exponent, and "&H" / "&O" prefixes are read. Whatever follows the number
// is ignored; a text that does not begin with a number reads as 0.
#pragma once
#include <QString>
#include <QStringView>
#include <cstdint>

namespace brenko {

double Val(QStringView text);
// Rounds half to even, as whole-number conversions of the classic runtime
// do, and clamps to the 32-bit range (NaN gives 0).
int32_t RoundToInt32(double v);
// The same rounding; false when the value lies outside the 32-bit range.
bool ToInt32(double v, int32_t& out);
// The same for 16 bits.
bool ToInt16(double v, int16_t& out);

}  // namespace brenko
