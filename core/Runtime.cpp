#include "core/Runtime.h"

namespace brenko {

Runtime::Runtime() { registerAllCommands(commands); }

Runtime::~Runtime() = default;

}  // namespace brenko
