// The window system as Qt's platform plugin gives it, and the screen it
// reports.
#pragma once
#include <memory>

#include "platform/Keys.h"
#include "platform/Screen.h"
#include "platform/WindowSystem.h"

namespace brenko {

// The window system of the running GUI application; it feeds keys into
// the key record for as long as it lives. Needs a QGuiApplication.
std::unique_ptr<WindowSystem> makeQtWindowSystem(KeyState& keys);

// The primary screen's size and dpi; the defaults without one.
ScreenMetrics PrimaryScreenMetrics();

// Before the application object exists: makes Qt's offscreen platform report
// the given screen (a configuration file, removed again when Qt has read it
// once the application object has read it). Returns the file to hand to
// RemoveOffscreenConfig; empty when another platform is chosen.
QString ConfigureOffscreenScreen(const ScreenMetrics& m);
void RemoveOffscreenConfig(const QString& path);

// Once the application object exists: on the offscreen platform, Qt's
// notes that it cannot raise a window, grab the keyboard or mouse (a combo
// box's list, a popup menu) or make a window transparent are dropped. They say nothing about the script,
// and would fill the output of every headless run. Other messages pass.
void QuietOffscreenPlatform();

}  // namespace brenko
