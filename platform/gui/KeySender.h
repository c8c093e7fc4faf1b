// Keystrokes for the active window and what can be told about that window.
//
// When one of our own windows is active the keys become Qt key events for
// it; the window hands each to the widget that has the focus when it
// arrives. Keys for a named target go to it alone, as Qt key events. Otherwise, where an X display with the XTest extension is
// present, they are faked system-wide (libX11 and libXtst are loaded at run
// time, so the runtime needs neither to start). With neither, one warning
// goes to standard error and nothing is sent.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/WindowSystem.h"

namespace brenko {

SendOutcome SendKeyStrokes(const std::vector<KeyStroke>& keys, const KeyDelivery& how);
QString ForegroundWindowTitle();
QStringList OwnWindowTitles();

// Held down on the X display now, where there is one: the lowest
// virtual-key code of a key (0 for none), the mouse buttons (1 left, 2
// right, 4 middle). Nothing without an X display.
std::optional<int> X11LowestKeyDown();
std::optional<int> X11MouseButtons();

}  // namespace brenko
