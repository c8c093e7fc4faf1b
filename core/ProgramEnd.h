// The one way the program ends.
#pragma once

namespace brenko {

struct Runtime;

// form 1 is the user-abort form, which first raises "Programm_Abbruch".
// Runs the clean-up steps once, then ends the process through
// Options::terminate with the end reason as status. Where terminate returns
// (tests), every executor invocation unwinds and nothing runs again.
void EndProgram(Runtime& rt, int form);

}  // namespace brenko
