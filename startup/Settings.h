// What the settings file Brenko.INI (in the Windows directory) sets for the
// runtime itself, read once at start:
//   [Drives]  D=/mnt/daten   further drive letters (C: and Z: are fixed)
//   [Brenko]  Locale=de_DE   the number and date format
#pragma once

namespace brenko {

struct Runtime;

void ApplyRuntimeSettings(Runtime& rt);

}  // namespace brenko
