// The files, registry and system subsystem joins a runtime here: its command
// rows (each command family keeps its rows beside its handlers) and the
// hooks through which the kernel reaches it.
#include "system/System.h"

#include "core/Runtime.h"
#include "system/Dde.h"

namespace brenko {

void registerIniCommands(CommandTable& table);        // 27, 28 (IniCommands.cpp)
void registerRegistryCommands(CommandTable& table);   // 13, 26 (RegistryCommands.cpp)
void registerTextFileCommands(CommandTable& table);   // 8, 47 (TextFileCommands.cpp)
void registerSerialCommands(CommandTable& table);     // 46 (SerialCommands.cpp)
void registerCopyCommand(CommandTable& table);        // 12 (CopyCommand.cpp)
void registerFileCommands(CommandTable& table);       // 11, 16, 23, 35 (FileCommands.cpp)
void registerFileNames(NameTables& names);            // SHELLCOPY, SHELLDELETE (FileCommands.cpp)
void registerProgramCommands(CommandTable& table);    // 4, 21 (ProgramCommands.cpp)
void registerShortcutCommand(CommandTable& table);    // 43 (ShortcutCommand.cpp)
void registerFontCommand(CommandTable& table);        // 32 (FontCommand.cpp)
QString RegistryLoopItem(Runtime& rt, int mode, const QString& source, bool first);   // RegistryLoops.cpp

void InstallSystem(Runtime& rt) {
    registerIniCommands(rt.commands);
    registerRegistryCommands(rt.commands);
    registerTextFileCommands(rt.commands);
    registerSerialCommands(rt.commands);
    registerCopyCommand(rt.commands);
    registerFileCommands(rt.commands);
    registerFileNames(rt.names);
    registerProgramCommands(rt.commands);
    registerShortcutCommand(rt.commands);
    registerFontCommand(rt.commands);
    InstallDde(rt);   // 48, DDE, DDENAME and the DDE server (Dde.cpp)
    rt.services.systemControl = makeLogindControl();
    rt.registryEnumerator = RegistryLoopItem;
}

}  // namespace brenko
