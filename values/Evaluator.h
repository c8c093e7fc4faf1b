// The expression evaluator and conditions.
//
// Rechne is a recursive text-splitting calculator: parenthesised groups and
// three-letter functions are computed first and written back into the text;
// then the text is split at the last occurrence of the weakest operator of
// "_&:<>=+-*°\/^!" (xor, and, or, comparisons, + - * remainder, whole-number
// division, / power, not-equal) and both sides are computed again. Angles are
// degrees (factor 0.017453292); a trailing "pixel" converts pixels to
// millimetres. Every level rounds its result to 15 decimals.
#pragma once
#include <QString>
#include <QStringView>

namespace brenko {

class EvalHost;

// The value of an expression (0 for an empty or blank text); nesting is
// bounded by kMaxExpressionDepth (values/Limits.h). A division by
// zero goes to the host's report (EvalHost::divisionByZero) and gives 0 for
// its level; every other failure gives 0 (operators) or leaves the argument
// (functions). The caller's pending error is left as it was.
double Rechne(EvalHost& host, const QString& text);

// The operators of Rechne, weakest first: the index is the precedence.
// Compiled expressions (values/Compiled.h) split by the same table.
inline constexpr char16_t kEvaluatorOperators[] = u"_&:<>=+-*\u00B0\\/^!";
// An operator's precedence, -1 for any other character.
int EvaluatorOperator(QChar c);
// def for an empty (blank) text; a text comparison for a text that begins
// with '"' (CompareTexts of the rest); otherwise Rechne. Non-zero is true.
double EvalCondition(EvalHost& host, const QString& text, double def);
// -1 when the text comparison holds, else 0: "=", "<", ">", "<=", ">=",
// "<>" and "#" (pattern match), both sides trimmed, upper-cased and
// stripped of one pair of double quotes.
double CompareTexts(EvalHost& host, const QString& text);
// The number a literal text denotes (0 when none): "'" marks thousands, of
// "." and "," the one that comes first groups thousands and the other is
// the decimal point, blanks are skipped, "&H" and "&O" are read.
double ReadNumber(const QString& text);
double ReadNumber(QStringView text);

}  // namespace brenko
