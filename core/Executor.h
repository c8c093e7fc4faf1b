// The executor: steps through the line table and dispatches every line to its
// command handler.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <new>

#include "core/ErrorReport.h"
#include "core/LineTable.h"
#include "core/ProgramEnd.h"
#include "core/Subsystem.h"
#include "platform/Paths.h"
#include "values/Limits.h"

namespace brenko {

struct Runtime;
struct RegistryLoopCursors;   // system/RegistryLoops.cpp

// One invocation of RunLines. Handlers reach the innermost one through
// Runtime::frame to end it (a handler's return) or to suspend it (a wait).
struct Invocation {
    int16_t* mode = nullptr;
    bool leave = false;     // take the stop path after the current command
    bool suspend = false;   // return at once, without the stop path
    Invocation* outer = nullptr;
    // Enumeration cursors of the loops running in this invocation (registry keys and values).
    SubsystemHandle<RegistryLoopCursors> enumeration;
    // The name listing of each file loop, by its loop start line.
    std::map<LineNo, DirListing> fileLoops;
};

// Runs lines from start. mode is changed by calls and returns while the
// invocation runs (see RunMode).
void RunLines(Runtime& rt, LineNo start, int16_t& mode);
void RunReset(Runtime& rt);

// Scans the label lines for the wildcard and object-property switches.
void ScanLabels(Runtime& rt);

// The --trace line of a command: line, id and the argument as handed over.
void TraceLine(Runtime& rt, LineNo line, int id, const QString& arg, bool handled);

// The argument text as the executor hands it to a handler of this id.
QString prepareArgument(Runtime& rt, int id, const QString& stored);

// Runs one step of script work where the runtime is entered: a command, a
// timer's check. A text over the ceiling becomes run-time error 7 of the
// current line; exhausted memory ends the program. Nothing thrown goes on to
// the caller, which may be Qt's event loop.
template <class Step>
void GuardStep(Runtime& rt, Step&& step) {
    enum { kDone, kTooLong, kNoMemory } outcome = kDone;
    try {
        step();
    } catch (const TextTooLong&) {
        outcome = kTooLong;
    } catch (const std::bad_alloc&) {
        outcome = kNoMemory;
    }
    // Outside the handlers: the report may run the error label, and what
    // the failed step held is freed by now.
    if (outcome == kTooLong) ReportTextTooLong(rt);
    else if (outcome == kNoMemory) EndOutOfMemory(rt);
}

}  // namespace brenko
