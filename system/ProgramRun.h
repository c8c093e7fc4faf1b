// The option letters of the run (4) and end-Windows (21) commands.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/SystemControl.h"

namespace brenko {

struct RunOptions {
    int showMode = 4;        // 1 normal, 2 minimised, 3 maximised (with focus); 4 normal, 6 minimised (without)
    bool document = false;   // D: open with the default application
    bool wait = false;       // W: until the program has ended
};

// A maximised, I minimised (wins), F with focus, D, W; any case, anywhere,
// other letters ignored.
RunOptions ParseRunOptions(const QString& options);

// R log off, B restart, S standby, H hibernation, else power off; capital
// letters only, and the later one in R, B, S, H wins.
SystemAction ShutdownAction(const QString& letters);

struct Runtime;

// The Linux command that [Programs] of Brenko.INI gives a program's file name
// (any case; "NOTEPAD.EXE=/usr/bin/gedit --new-window"): its words, the
// first one found on PATH where it is no path. Nothing when the name is not
// mapped; a first word left empty when the mapped program is not there.
std::optional<QStringList> MappedProgram(Runtime& rt, const QString& program);

}  // namespace brenko
