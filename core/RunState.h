// The executor's run state: one instance for the program, shared by every
// nested invocation (event handlers, macros, continuations).
#pragma once
#include <cstdint>

#include "core/LineTable.h"
#include "core/Macros.h"

namespace brenko {

// Why the program ends; the process exit status is this number unless a
// limit of the runtime stopped the run (core/ProgramEnd.h, ExitStatus).
enum EndReason : int16_t {
    kEndNone = 0,
    kEndUserAbort = 1,
    kEndScript = 2,
    kEndRanOff = 7,
    kEndDde = 8,
};

// Modes of RunLines.
enum RunMode : int16_t {
    kModeStart = 1,
    kModeContinue = -1,
    kModeHandler = -2,
    kModeMacro = -3,
};

struct RunState {
    LineNo current = 0;
    LineNo endLine = -1;
    bool inHandler = false;
    bool loopReentry = false;
    bool stop = false;
    bool elementBusy = false;
    bool noMessagePump = false;
    // Above 0 while a video or a waited sound plays: script events wait on
    // the pending stack until it ends (ReleaseMediaGate).
    int mediaGate = 0;
    int16_t endReason = kEndNone;
    int16_t lastAnswer = 6;
    bool runtimeActive = false;
    // The program has ended: every invocation unwinds, nothing runs again.
    bool ended = false;
    // The stop comes from a limit of the runtime: a stack overflowed or
    // memory ran out. Scripts never see it; only the exit status tells. A
    // handler that ends by such a stop gives it back with the stop request.
    bool exhausted = false;
    bool wildcardLabels = false;
    bool objectProperties = false;
    // Command 25 option R: values that substitution inserts are not scanned
    // again for placeholders.
    bool rawSubstitution = false;
    // On while a quiet substitution runs: error reports are suppressed.
    bool reportingSuppressed = false;
    // End-of-file state of the last text file read (command 47): 0 or -1.
    int16_t fileEnd = 0;
    // The routines of the external-function files loaded in this run.
    MacroTable macros;
};

}  // namespace brenko
