// The text tool (command 7) and the text functions of placeholders.
#include "core/Commands.h"
#include "values/TextCommand.h"
#include "values/TextFunctions.h"

namespace brenko {

namespace {

constexpr CommandRow kRows[] = {
    {7, cmdTextOperation, ArgPrep::Raw},   // text tool: substitutes RESULT, SOURCE and option values itself
};

}  // namespace

void registerTextCommands(CommandTable& table) {
    table.add(kRows);
    // The functions join the placeholder registry with the command: both
    // belong to this family, and every runtime fills its command table once
    // before the first line runs. Registering again only replaces the same
    // readers.
    registerTextFunctions();
}

}  // namespace brenko
