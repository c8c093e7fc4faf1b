// The runtime's fixed limits, in one place.
//
// The text ceiling holds for every text the runtime builds on a script's
// behalf: a variable's value, the result of a substitution, of a text
// function or of the text command. Builders compute the length first and
// call RequireTextLength before they allocate, so a script can never make
// the runtime ask for more memory than a few copies of the ceiling. The
// executor turns a TextTooLong into run-time error 7 (core/ErrorReport.h).
#pragma once
#include <QString>
#include <cstdint>

#include "platform/StackRoom.h"

namespace brenko {

// Script lines in the line table: indices 0..32,000, so that every line
// number fits a signed 16-bit number.
inline constexpr int kMaxLines = 32001;

// Entries of the subroutine call stack (calls, event handlers, macros).
inline constexpr int kMaxCallDepth = 601;

// Nesting of an expression (brackets and operator chains): each level one
// call of the evaluator's eval, evalLevel and resolveGroups or binary, about
// 430 bytes of stack in an optimised build, so the deepest expression takes
// kReaderStackBudget (platform/StackRoom.h). Deeper parts, and parts below
// what the stack has room for, count 0 like any other failing part.
// Compiled expressions stop at the same depth.
inline constexpr int kMaxExpressionDepth = int(kReaderStackBudget / 448);

// Queued events waiting for the running handler to return.
inline constexpr int kMaxPendingEvents = 601;

// Longest line the loader accepts, in bytes; anything longer is not a script.
inline constexpr int64_t kMaxLineBytes = 4 * 1024 * 1024;

// Longest text the runtime builds: 64 Mi characters (128 MiB as UTF-16).
inline constexpr qsizetype kMaxTextChars = qsizetype(64) * 1024 * 1024;

// Thrown instead of building a text longer than kMaxTextChars.
struct TextTooLong {};

// The message of run-time error 7 for such a text.
inline QString TextTooLongMessage() {
    return QStringLiteral("Text zu lang (mehr als %1 Zeichen)!").arg(kMaxTextChars);
}

// chars is the length of a text about to be built; 64-bit so that callers
// can add and multiply lengths without overflow.
inline void RequireTextLength(int64_t chars) {
    if (chars > int64_t(kMaxTextChars)) throw TextTooLong{};
}

}  // namespace brenko
