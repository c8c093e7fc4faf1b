// The expression evaluator and conditions.
#pragma once
#include <QString>

namespace brenko {

struct Runtime;

// The value of an expression (0 for an empty or blank text).
double Rechne(Runtime& rt, const QString& text);
// def for an empty text; a text comparison for a text that begins with '"';
// otherwise Rechne. Non-zero is true.
double EvalCondition(Runtime& rt, const QString& text, double def);
// -1 when the text comparison holds, else 0.
double CompareTexts(Runtime& rt, const QString& text);
// The number a literal text denotes (0 when none).
double ReadNumber(const QString& text);

}  // namespace brenko
