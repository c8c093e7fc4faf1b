// Macros: labelled routines kept in other script files (external-function
// files). A file is loaded once into the macro table; a routine is copied
// behind the script's lines for the duration of each call, so that it runs
// with the script's own executor, variables and labels.
#pragma once
#include <QString>
#include <set>
#include <utility>
#include <vector>

#include "core/LineTable.h"
#include "values/NameIndex.h"

namespace brenko {

struct Runtime;

// Entries count from 1. Entry 1 is a guard line (a conditional exit that
// ends the program) that nothing runs; then per loaded file its lines, a
// return line and an end marker (command id -1). Never shrinks while the run
// lasts; the run reset empties it.
struct MacroTable {
    std::vector<ScriptLine> lines;   // [0] unused; empty until the first load
    NameIndex first;                 // upper-cased label name -> its first label entry
    // (located path, password) of every file loaded, so that a name a file
    // does not hold never appends that file again.
    std::set<std::pair<QString, QString>> loaded;
    int running = 0;                 // macro invocations in progress

    int count() const { return lines.empty() ? 0 : int(lines.size()) - 1; }
    void clear() { *this = MacroTable(); }
};

// Loading stops at this many entries (the guard line included).
inline constexpr int kMaxMacroEntries = 32000;
inline constexpr int kMacroEndMarker = -1;

// Appends the routines of the file (found with LocateFile) to the macro
// table; says what went wrong in a message box. A file whose password line
// differs from password adds nothing.
void LoadMacroFile(Runtime& rt, const QString& path, const QString& password);
// The entry of the first label line with that name (upper-cased, the text
// before the label's first "|"); -1 when there is none. No wildcards.
int FindMacroLabel(const Runtime& rt, const QString& name);
// Runs a routine of the macro table as a subroutine and returns when it has
// returned. start 0: look the name up; end 0: up to the routine file's end
// marker.
void RunMacro(Runtime& rt, const QString& name, int start = 0, int end = 0);

}  // namespace brenko
