// The desktop of the running GUI application (platform/Desktop.h): Qt's
// screens, cursor, clipboard and fonts, and the X display's keys and buttons
// where there is one.
#pragma once
#include <memory>

#include "platform/Desktop.h"

namespace brenko {

// Needs a QGuiApplication.
std::unique_ptr<Desktop> makeQtDesktop();

}  // namespace brenko
