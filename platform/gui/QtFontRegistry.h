// The application fonts of Qt GUI as the runtime's font registry.
#pragma once
#include <memory>

#include "platform/FontRegistry.h"

namespace brenko {

std::unique_ptr<FontRegistry> makeQtFontRegistry();

}  // namespace brenko
