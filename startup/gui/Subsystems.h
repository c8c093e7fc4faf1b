// The window layers joined to a runtime: all at once (the tests, the tools)
// or, in the program, by the window module when it is loaded.
#pragma once
#include <QString>
#include <utility>
#include <vector>

namespace brenko {

struct Runtime;

// What the window layers' installs add, in order (the program's stand-ins
// must be made from the same rows).
struct RecordedWindowRows {
    std::vector<std::pair<int, int>> commands;       // id, ArgPrep
    std::vector<std::pair<QString, bool>> names;     // key, setter; before the system names
    std::vector<std::pair<QString, bool>> pluginNames;
};
RecordedWindowRows RecordWindowRows();

// The window layers' commands, names and hooks on a runtime that has the
// others already (the module does this when it is loaded).
void InstallWindowLayers(Runtime& rt);

// The script's title as the windows show it.
void ShowTitle(const QString& title);

// The application has just been made: the window services start now, and
// the screen is read when nothing fixed it.
void WindowServicesReady(Runtime& rt);

}  // namespace brenko
