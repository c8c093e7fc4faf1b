// The files, registry and system subsystem.
#pragma once

namespace brenko {

struct Runtime;

// Adds the subsystem's commands and hooks to a runtime.
void InstallSystem(Runtime& rt);

}  // namespace brenko
