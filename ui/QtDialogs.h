// Message boxes and dialogs shown to a user, with German button texts.
#pragma once
#include <memory>

#include "platform/Dialogs.h"

namespace brenko {

std::unique_ptr<DialogService> makeQtDialogs();

}  // namespace brenko
