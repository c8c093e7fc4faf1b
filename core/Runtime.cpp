#include "core/Runtime.h"

#include "core/ServiceForm.h"

namespace brenko {

Runtime::Runtime() {
    registerKernelCommands(commands);
    registerKernelNames(names);
}

Runtime::~Runtime() = default;

}  // namespace brenko
