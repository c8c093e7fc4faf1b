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

#include "core/LineTable.h"

namespace brenko {

struct Runtime;

// Base of every plan; the lines whose text no plan covers share a bare one
// (LineTable::noPlan) so that they are not looked at again.
struct LinePlan {
    virtual ~LinePlan() = default;
    uint64_t tableVersion = 0;
    uint64_t generation = 0;
};

// Runs the line through its plan (building it first); false when the line
// must run as text, as it does the first time it runs (unless
// RuntimeOptions::eagerPlans). Only the ids below have plans.
bool RunPlanned(Runtime& rt, LineNo line, int id);
inline bool HasPlans(int id) {
    switch (id) {
    case 5: case 6: case 17: case 18: case 22: case 29: case 33: case 34: case 44: return true;
    default: return false;
    }
}

}  // namespace brenko
