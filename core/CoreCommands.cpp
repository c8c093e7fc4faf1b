// Commands of the interpreter core.
#include "core/Commands.h"
#include "core/Runtime.h"

namespace brenko {

namespace {

int cmdLabel(Runtime&, const QString&) { return 0; }

constexpr CommandRow kRows[] = {
    {CommandId::Label, cmdLabel, ArgPrep::Substitute},  // label: does nothing when run
};

}  // namespace

void registerCoreCommands(CommandTable& table) { table.add(kRows); }

}  // namespace brenko
