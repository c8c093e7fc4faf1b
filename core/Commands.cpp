#include "core/Commands.h"

namespace brenko {

CommandTable::CommandTable() {
    prep_.fill(ArgPrep::Substitute);
    // Handlers of these ids take their argument as stored and substitute the
    // parts they need themselves.
    for (int id : {3, 7, 8, 15, 22, 39, 51}) prep_[size_t(id)] = ArgPrep::Raw;
    // The serial port is substituted without turning "¶" into a line break.
    prep_[46] = ArgPrep::SubstituteKeep;
}

void CommandTable::add(std::span<const CommandRow> rows) {
    for (const CommandRow& r : rows) {
        if (r.id < 0 || r.id > kLastBuiltinId) continue;
        handlers_[size_t(r.id)] = r.handler;
        prep_[size_t(r.id)] = r.prep;
    }
}

// Each subsystem contributes its rows here.
void registerCoreCommands(CommandTable& table);
void registerJumpCommands(CommandTable& table);
void registerBlockCommands(CommandTable& table);
void registerErrorCommands(CommandTable& table);
void registerValueCommands(CommandTable& table);
void registerTextCommands(CommandTable& table);
void registerSystemCommands(CommandTable& table);
void registerTextFileCommands(CommandTable& table);
void registerSerialCommands(CommandTable& table);
void registerMessageCommands(CommandTable& table);
void registerWaitCommands(CommandTable& table);

void registerAllCommands(CommandTable& table) {
    registerCoreCommands(table);
    registerJumpCommands(table);
    registerBlockCommands(table);
    registerErrorCommands(table);
    registerValueCommands(table);
    registerTextCommands(table);
    registerSystemCommands(table);
    registerTextFileCommands(table);
    registerSerialCommands(table);
    registerMessageCommands(table);
    registerWaitCommands(table);
}

}  // namespace brenko
