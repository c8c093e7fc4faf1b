#include "core/Commands.h"

namespace brenko {

// Each row says how its argument is prepared; an id without a row (no
// handler yet) is substituted for the trace.
CommandTable::CommandTable() { prep_.fill(ArgPrep::Substitute); }

void CommandTable::add(std::span<const CommandRow> rows) {
    for (const CommandRow& r : rows) {
        if (+r.id < 0 || +r.id > kLastBuiltinId) continue;
        handlers_[size_t(+r.id)] = r.handler;
        prep_[size_t(+r.id)] = r.prep;
    }
}

// The rows of the values and the interpreter core; the subsystems above
// add theirs when start-up installs them.
void registerCoreCommands(CommandTable& table);
void registerJumpCommands(CommandTable& table);
void registerBlockCommands(CommandTable& table);
void registerErrorCommands(CommandTable& table);
void registerValueCommands(CommandTable& table);
void registerTextCommands(CommandTable& table);
void registerMessageCommands(CommandTable& table);
void registerWaitCommands(CommandTable& table);
void registerMacroCommands(CommandTable& table);

void registerKernelCommands(CommandTable& table) {
    registerCoreCommands(table);
    registerJumpCommands(table);
    registerBlockCommands(table);
    registerErrorCommands(table);
    registerValueCommands(table);
    registerTextCommands(table);
    registerMessageCommands(table);
    registerWaitCommands(table);
    registerMacroCommands(table);
}

}  // namespace brenko
