// Command 7, the text tool: RESULT=SOURCE|OPTIONS. One run searches,
// replaces, cuts, splits into tokens, trims, converts to and from hex codes,
// scrambles and sorts, and stores the outcome in RESULT.
//
// The options run strictly from left to right over one state; each reads and
// changes it, so their order matters (H before D searches backwards, E before
// N replaces the token). SOURCE itself never changes while they run: D, E, N,
// L, R and F'C' work on SOURCE, A, M, C, K, X, Y, Z, F'L', F'S' and F'N' on
// the outcome so far.
//
// An outcome longer than the text ceiling (values/Limits.h) is never built:
// the option throws TextTooLong before it allocates, and RESULT keeps its
// value.
#pragma once
#include <QString>

namespace brenko {

struct Runtime;

// The outcome of the options (in the option syntax, values not yet
// substituted) on SOURCE (already substituted).
QString RunTextOptions(Runtime& rt, const QString& source, const QString& options);

// The handler: the argument arrives as stored; RESULT, SOURCE and every
// option value are substituted here.
int cmdTextOperation(Runtime& rt, const QString& arg);

// S'text': the user key built from text. A text of one character is the key
// itself; an empty text gives an empty key.
QString RearrangeUserKey(const QString& text);

// The key text appended to the user key for Y and Z.
inline constexpr char16_t kCommandKeyText[] = u"QV7#TXL2!ROK";

}  // namespace brenko
