// Commands of the files, registry and system subsystem. Each command family
// keeps its rows beside its handlers; this collects them.
#include "core/Commands.h"

namespace brenko {

void registerIniCommands(CommandTable& table);        // 27, 28 (IniCommands.cpp)
void registerRegistryCommands(CommandTable& table);   // 13, 26 (RegistryCommands.cpp)

void registerSystemCommands(CommandTable& table) {
    registerIniCommands(table);
    registerRegistryCommands(table);
}

}  // namespace brenko
