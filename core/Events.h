// Script events: an event name is a label name; raising it runs the script
// from that label as a nested handler. What happens while another handler
// runs depends on the event's kind.
#pragma once
#include <QString>
#include <cstdint>
#include <vector>

#include "core/LineTable.h"
#include "values/Limits.h"

namespace brenko {

struct Runtime;

enum class EventKind : int16_t {
    Immediate = 1,   // runs now, nested in a running handler; not twice in itself
    Queued = -1,     // waits on the pending-event stack until the running handler returns
    Optional = 0,    // dropped while a handler runs
};

struct EventState {
    bool handlerRunning = false;
    QString guard;                     // the immediate event whose handler runs
    QString running;                   // the event whose handler runs now (the innermost); empty outside
    std::vector<QString> pending;      // last in, first out
};

// What became of a raised event. A cascade of names (a window's own event
// first, then the general one) stops at the first name that ran or was
// queued.
enum class EventResult {
    None,     // no such label, or dropped (optional while a handler runs, re-entry, not running)
    Queued,   // waits on the pending-event stack
    Ran,      // its handler has run
};

EventResult RaiseEvent(Runtime& rt, const QString& name, EventKind kind, bool noGuard = false);
// Ends one media block (RunState::mediaGate); the last one runs the events
// that waited behind it.
void ReleaseMediaGate(Runtime& rt);

// Runs the script from line as an event handler and returns when it has
// returned (or stopped, or waits with a timer).
void RunHandler(Runtime& rt, LineNo line);

// Raises the event as a queued event after delayMs from the message loop; a
// later post replaces an earlier one. False when there is no such label.
bool PostEvent(Runtime& rt, const QString& name, int delayMs);

}  // namespace brenko
