// The dialog service of attended runs: real Qt dialogs with German texts.
#pragma once
#include <memory>

#include "platform/Dialogs.h"
#include "platform/Screen.h"

namespace brenko {

std::unique_ptr<DialogService> makeQtDialogs(const ScreenMetrics& screen = ScreenMetrics{});

}  // namespace brenko
