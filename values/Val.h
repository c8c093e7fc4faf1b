// Reading the leading number of a text, independent of the locale: blanks
// are skipped, "." is the decimal point, "&H" and "&O" prefixes are read.
#pragma once
#include <QString>
#include <cstdint>

namespace brenko {

double Val(const QString& text);
// Rounds half to even, as whole-number conversions of the classic runtime
// do, and clamps to the 32-bit range.
int32_t RoundToInt32(double v);

}  // namespace brenko
