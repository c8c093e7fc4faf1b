// Script events: an event name is a label name; raising it runs the script
// from that label as a nested handler.
#pragma once
#include <QString>

namespace brenko {

struct Runtime;

enum class EventKind {
    Immediate,   // runs now, nested in a running handler
    Queued,      // waits for the running handler to end
    Optional,    // dropped while a handler runs
};

// Returns true when a label of that name exists (whether it ran now or not).
bool RaiseEvent(Runtime& rt, const QString& name, EventKind kind);

}  // namespace brenko
