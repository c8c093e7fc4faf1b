// Numbers as text: every number becomes text here, and only here.
// Shortest form, at most 15 significant digits (7 for single precision), the
// locale's decimal separator, no grouping; exponent form from 1E+15 (1E+07)
// on and below 0,0001 ("1E-05"). Truth values are -1 and 0.
#pragma once
#include <QString>
#include <QStringView>

namespace brenko {

QString NumberToText(double v);
QString SingleToText(float v);
inline QString TruthToText(bool b) { return b ? QStringLiteral("-1") : QStringLiteral("0"); }

// Reads a text as a number the way the locale writes it (decimal separator,
// thousands separator only in groups of three, exponent, &H and &O); false
// when the text is not a number, the empty text included.
bool TextToNumber(QStringView text, double& out);

}  // namespace brenko
