// The executor: steps through the line table and dispatches every line to its
// command handler.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "core/LineTable.h"
#include "platform/Paths.h"

namespace brenko {

struct Runtime;

// One invocation of RunLines. Handlers reach the innermost one through
// Runtime::frame to end it (a handler's return) or to suspend it (a wait).
struct Invocation {
    int16_t* mode = nullptr;
    bool leave = false;     // take the stop path after the current command
    bool suspend = false;   // return at once, without the stop path
    Invocation* outer = nullptr;
    // Enumeration cursors of the loops running in this invocation (registry keys and values).
    std::shared_ptr<void> enumeration;
    // The name listing of each file loop, by its loop start line.
    std::map<LineNo, DirListing> fileLoops;
};

// Runs lines from start. mode is changed by calls and returns while the
// invocation runs (see RunMode).
void RunLines(Runtime& rt, LineNo start, int16_t& mode);
void RunReset(Runtime& rt);

// Scans the label lines for the wildcard and object-property switches.
void ScanLabels(Runtime& rt);

// The argument text as the executor hands it to a handler of this id.
QString prepareArgument(Runtime& rt, int id, const QString& stored);

}  // namespace brenko
