// Sending keystrokes to the active window, and what the runtime can tell
// about that window.
//
// When one of our own windows is active the keys become Qt key events for
// it; the window hands each to the widget that has the focus when it
// arrives. Otherwise, where an X display with the XTest extension is
// present, they are faked system-wide (libX11 and libXtst are loaded at run
// time, so the runtime needs neither to start). With neither, one warning
// goes to standard error and nothing is sent.
#pragma once
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace brenko {

// One key to press and release. A character is typed as itself (its key and
// the Shift it needs are found for the target); a named key has no character.
struct KeyStroke {
    int vk = 0;              // virtual-key code (platform/Keys.h); 0 for a character without a key
    QChar ch;                // the character, or null for a named key
    uint8_t modifiers = 0;   // held around the key: 1 Shift, 2 Control, 4 Alt
    bool operator==(const KeyStroke&) const = default;
};

enum class SendOutcome { OwnWindow, System, NotSent };

// wait: return only when the keys have been processed; otherwise they are
// queued and processed with the next window messages.
SendOutcome SendKeyStrokes(const std::vector<KeyStroke>& keys, bool wait);

// The title of the active window: ours if one of ours is active, else the
// system's active window where an X display tells it; empty when unknown.
QString ForegroundWindowTitle();
// Titles of our own visible top-level windows.
QStringList OwnWindowTitles();

}  // namespace brenko
