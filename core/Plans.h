// Line plans: the hot commands (assignment, loop start and end, if, else,
// end of block, jump and call, conditional exit) take their fixed argument
// text apart when a line runs the second time and keep the result beside
// the line.
//
// A plan only ever stands in for the text path: before it changes anything
// it checks its preconditions (the value texts, the name tables, the line
// table), and when one fails the line runs as text, which stays the
// reference for every rule. So no script can see whether a plan ran.
#pragma once
#include <cstdint>

#include "core/CommandId.h"
#include "core/LineTable.h"

namespace brenko {

struct Runtime;
struct Invocation;

// Base of every plan; the lines whose text no plan covers share a bare one
// (LineTable::noPlan) so that they are not looked at again.
struct LinePlan {
    virtual ~LinePlan() = default;
    uint64_t tableVersion = 0;
    uint64_t generation = 0;
    uint8_t kind = 0;   // which plan this is; 0 for the bare one
    uint8_t id = 0;     // the line's command id (not kept by the bare one)
};

// Runs the line through its plan (building it first); false when the line
// must run as text, as it does the first time it runs (unless
// RuntimeOptions::eagerPlans). Only the ids below have plans.
bool RunPlanned(Runtime& rt, LineNo line, int id);

// What RunLines does after RunPlannedLines.
enum class PlannedRun : uint8_t {
    Text,       // the current line has not run: run it as text
    Advance,    // the current line ran: take the step to the next line
    Continue,   // the current line is the next to look at
    Suspend,    // return at once
    Stop,       // take the stop path
};
// Runs the current line and the lines after it through their plans, with
// everything the executor does between two lines, until a line has no plan
// or the run leaves the plain sequence of lines. The current line must be
// one that runs (not disabled, an id with plans).
PlannedRun RunPlannedLines(Runtime& rt, Invocation& inv);

inline bool HasPlans(int id) {
    // One bit per id: asked after every planned line.
    constexpr uint64_t kPlanned = 1ull << +CommandId::Exit | 1ull << +CommandId::Jump | 1ull << +CommandId::Else |
                                  1ull << +CommandId::EndIf | 1ull << +CommandId::Assign | 1ull << +CommandId::If |
                                  1ull << +CommandId::Loop | 1ull << +CommandId::LoopEnd | 1ull << +CommandId::Call;
    return unsigned(id) < 64 && (kPlanned >> unsigned(id) & 1);
}

}  // namespace brenko
