// Command 31, wait: a pause, a wait for a condition or for keys, the
// endless wait; and the continuation of a timed wait through Timer1 of the
// service form.
//
// A wait without option B leaves the executor and the program idles in the
// message loop; Timer1 checks the condition every period and continues the
// script after the wait line, in the main flow (mode -1) or, for a wait that
// stood in an event handler, as a handler. A wait with B blocks inside the
// command and lets messages through. Both measure time on the monotonic
// clock; only the T option looks at the time of day.
//
// One wait is pending at a time, and a new one replaces it, with one
// exception: a handler's wait that replaces a wait of the main flow parks
// the main flow's wait instead of losing it. The parked wait takes Timer1
// back when the handler's wait has continued (or ended with the program).
#pragma once
#include <QString>
#include <cstdint>
#include <optional>

#include "core/LineTable.h"

namespace brenko {

struct Runtime;

struct PendingWait {
    LineNo line = kNoLine;      // the wait line
    bool pause = false;         // a pure pause: no condition, ends at dueMs
    QString condition;          // the line's stored argument (not for a pause)
    bool inHandler = false;     // the wait stood in an event handler
    int periodMs = 0;           // Timer1's interval
    int64_t dueMs = 0;          // a pause ends then (monotonic clock)
};

// The timed waits of a run. The service form owns them beside Timer1, which
// serves them, so they go with the form: after the program end no
// continuation can run.
struct TimedWaits {
    std::optional<PendingWait> active;   // the wait Timer1 serves
    std::optional<PendingWait> parked;   // the main flow's wait, displaced by a handler's
    uint64_t serial = 0;                 // changes whenever active changes
};

// True when any option of the condition text holds (A'expr', T'time',
// Q'mods', K'code', Y, L, C'pattern'); the text is substituted first.
bool WaitCondition(Runtime& rt, const QString& text);

// The wait on Timer1 and the parked wait of the main flow, if any.
std::optional<PendingWait> ActiveWait(Runtime& rt);
std::optional<PendingWait> ParkedWait(Runtime& rt);

// 31: E | P'seconds'[B] | conditions[B]
int cmdWait(Runtime& rt, const QString& arg);

}  // namespace brenko
