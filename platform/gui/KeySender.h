// Keystrokes for the active window and what can be told about that window.
//
// When one of our own windows is active the keys become Qt key events for
// it; the window hands each to the widget that has the focus when it
// arrives. Otherwise, where an X display with the XTest extension is
// present, they are faked system-wide (libX11 and libXtst are loaded at run
// time, so the runtime needs neither to start). With neither, one warning
// goes to standard error and nothing is sent.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/WindowSystem.h"

namespace brenko {

SendOutcome SendKeyStrokes(const std::vector<KeyStroke>& keys, bool wait);
QString ForegroundWindowTitle();
QStringList OwnWindowTitles();

}  // namespace brenko
