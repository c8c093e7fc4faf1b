// Waiting for the user. Every place where the runtime waits for what a user
// does (the idle message loop after the script waits, a modal window) waits
// through WaitForUser, so that a scripted user can act at exactly those
// points instead of a person.
#pragma once
#include <functional>

namespace brenko {

struct Runtime;

// The scripted user (ui/Player fills it in).
class ScriptedUser {
public:
    virtual ~ScriptedUser() = default;
    // Performs the next action. With no action left, it ends the wait as a
    // user would (closing the windows); false when it could do nothing.
    virtual bool next(Runtime& rt) = 0;
};

// Processes window messages until done() holds or the program ended. With
// a scripted user installed, each pass takes its next action and then lets
// the events that action caused run, delayed ones included.
void WaitForUser(Runtime& rt, const std::function<bool()>& done);

// Lets the queued window messages, and the delayed events and pauses that
// are due soon, run (the scripted user's "wait MS" uses it with its time).
void SettleEvents(Runtime& rt, int atLeastMs = 0);

}  // namespace brenko
