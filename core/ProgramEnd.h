// The one way the program ends.
#pragma once

namespace brenko {

struct Runtime;

// Exit status of a run that a limit of the runtime stopped (RunState::
// exhausted); the end reasons are 0..8, start-up's own statuses 10 and 64.
inline constexpr int kExitExhausted = 11;

// The process exit status: the end reason, or kExitExhausted.
int ExitStatus(const Runtime& rt);

// Memory ran out (std::bad_alloc): tells the user, then ends the program
// through EndProgram in its plain form with status kExitExhausted.
void EndOutOfMemory(Runtime& rt);

// form 1 is the user-abort form, which first raises "Programm_Abbruch".
// Runs the clean-up steps once, then ends the process through
// RuntimeOptions::terminate with ExitStatus as status. Where terminate returns
// (tests), every executor invocation unwinds and nothing runs again.
void EndProgram(Runtime& rt, int form);

}  // namespace brenko
