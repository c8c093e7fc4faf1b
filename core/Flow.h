// Jumps, calls, conditions and the blocks and loops built from them.
#pragma once
#include <QString>

#include "core/LineTable.h"

namespace brenko {

struct Runtime;

enum class Condition { False, True, PeriodicCheck };

// A condition text with flags after its last "|" outside single quotes
// (E file exists, J/N question, T empty text, I periodic check, F invert).
Condition TestCondition(Runtime& rt, const QString& text);
// A plain condition without flags: empty (or blank) is true, a leading '"'
// compares texts, anything else is a numeric expression.
bool PlainCondition(Runtime& rt, const QString& text);

// The line that closes the block containing line (its 18, or with elses
// counting the first 17 of the same level); line itself when there is none.
LineNo SkipToBlockEnd(const Runtime& rt, LineNo line, bool elsesCount);
// The loop end (34) that closes the loop line is in, inner loops skipped;
// kNoLine when there is none.
LineNo LoopEndAfter(const Runtime& rt, LineNo line);
// The loop start (33) that the loop end at line closes; kNoLine when there
// is none.
LineNo LoopStartBefore(const Runtime& rt, LineNo line);
// Moves the current line to the matching loop end, if there is one.
void SkipToLoopEnd(Runtime& rt);

}  // namespace brenko
