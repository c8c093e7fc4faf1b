// The text tool (command 7) and the text functions of placeholders.
#include "core/Commands.h"
#include "core/TextCommand.h"

namespace brenko {

namespace {

constexpr CommandRow kRows[] = {
    {CommandId::Text, cmdTextOperation, ArgPrep::Raw},   // text tool: substitutes RESULT, SOURCE and option values itself
};

}  // namespace

void registerTextCommands(CommandTable& table) { table.add(kRows); }

}  // namespace brenko
