// The application object is made when something first needs it (a window,
// a dialog on screen, a timer, the event loop), not at start: a script that
// shows nothing runs without the window system. Start-up installs how it is
// made; every layer asks for it through EnsureApplication().
#pragma once
#include <functional>

namespace brenko {

// Whether Qt's application object (and so its event dispatcher) exists.
bool HaveApplication();

// Makes the application through the installed maker; nothing when it
// exists already or no maker is installed (tests make their own).
void EnsureApplication();

// What makes it; start-up installs it once.
void SetApplicationMaker(std::function<void()> make);

// Runs once the application has been made (at once when it exists).
void WhenApplicationMade(std::function<void()> then);

// Run at the periodic point between lines while there is no application:
// what the event loop would otherwise serve (the end signal, the instance
// bus). Several may be installed; each is cheap when nothing is pending.
void AddPollWithoutApplication(std::function<void()> poll);
void PollWithoutApplication();

}  // namespace brenko
