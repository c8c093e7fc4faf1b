#include "core/Runtime.h"

#include "core/ServiceForm.h"

namespace brenko {

Runtime::Runtime() { registerAllCommands(commands); }

Runtime::~Runtime() = default;

}  // namespace brenko
