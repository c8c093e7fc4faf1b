// Start-up: finds the script (appended to the runtime's own file, named on
// the command line, or an autorun file), loads it and starts the run.
#pragma once
#include <QString>

#include "platform/Screen.h"

namespace brenko {

struct Runtime;

// Exit statuses of our own (the end reasons are 0..8; kExitExhausted is in
// core/ProgramEnd.h).
inline constexpr int kExitNoScript = 10;
inline constexpr int kExitUsage = 64;

struct StartInfo {
    QString commandLine;     // the script's command line text
    QString executable;      // native path of the runtime's own file
};

// Appended-script trailer: 32-bit little-endian offset and "VKT".
struct Trailer {
    bool present = false;    // the letters are "VKT"
    int64_t offset = 0;
    int64_t fileSize = 0;
    // The offset leaves room for an executable part in front and for the
    // trailer behind: the script is the bytes [offset, scriptEnd()).
    bool fits() const { return present && offset > 0 && offset <= fileSize - 7; }
    int64_t scriptEnd() const { return fileSize - 7; }
};
// Reads the trailer of a regular file; not present for anything else.
Trailer ReadTrailer(const QString& nativePath);

// Loads the script that a file carries behind its executable part, as
// start-up does for the runtime's own file; an offset that does not fit is
// an invalid script file. True when lines were loaded.
bool LoadAppendedScript(Runtime& rt, const QString& nativePath, const Trailer& trailer);

// The native path of a file carrying an appended script, or empty: B.SCR
// beside the runtime first, then the runtime's own file.
QString FindAppendedScript(const QString& executable);

struct ScriptCommandLine;
// The native path of the file a command line names when it is a packaged
// program (a file with a trailer), else empty.
QString NamedPackagedProgram(Runtime& rt, const ScriptCommandLine& cl);

// What a run's start asks of the window layers: the plugins, and the
// script's title as the windows show it. Installed with them.
struct RunStartHooks {
    void (*startPlugins)(Runtime& rt) = nullptr;
    void (*showTitle)(const QString& title) = nullptr;
};
RunStartHooks& StartHooks();

// Runs start-up. Returns the exit status when the program ended before or
// during the first run, -1 when the script waits for events.
int StartRuntime(Runtime& rt, const StartInfo& info);

// Joins the subsystems above the kernel to a runtime (their commands, names
// and hooks) and gives it the window system and screen of the running
// application. Every runtime is installed so before its script loads
// (startup/gui; the program installs through startup/WindowModule.h).
void InstallSubsystems(Runtime& rt);

// The screen the runtime measures with: BRENKO_SCREEN when it is set and
// valid, else the primary screen, else 1024x768 at 96 dpi.
ScreenMetrics ChosenScreen();

}  // namespace brenko
