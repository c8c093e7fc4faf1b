// Commands of the files, registry and system subsystem.
#include "core/Commands.h"

namespace brenko {

void registerSystemCommands(CommandTable& table) {}

}  // namespace brenko
