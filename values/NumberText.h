// Numbers as text: every number becomes text here, and only here.
// Shortest form, at most 15 significant digits (7 for single precision), the
// locale's decimal separator, no grouping; truth values are -1 and 0.
#pragma once
#include <QString>

namespace brenko {

QString NumberToText(double v);
QString SingleToText(float v);
// Reads a text as a number the way the locale writes it; false when the
// text is not a number.
bool TextToNumber(const QString& text, double& out);

}  // namespace brenko
