// The one context every handler receives. It holds the shared state of the
// runtime in a few named parts instead of loose globals:
//   header   - what the loader read (Script header)
//   lines    - the script line table
//   run      - the executor's run state
//   calls    - the subroutine call stack
//   vars     - the variable store
//   services - the doors to the operating system (platform/)
// It is also the host of the evaluator and compiled expressions
// (values/EvalHost.h), which see no more of it than that interface.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "core/CallStack.h"
#include "core/Commands.h"
#include "core/ErrorReport.h"
#include "core/Errors.h"
#include "core/Events.h"
#include "core/Executor.h"
#include "core/Labels.h"
#include "core/LineTable.h"
#include "core/PrinterChoice.h"
#include "core/RunState.h"
#include "core/ScriptHeader.h"
#include "core/SpecialNames.h"
#include "core/StatusView.h"
#include "core/Subsystem.h"
#include "core/UserWait.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DdeFrames.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/FontRegistry.h"
#include "platform/Joysticks.h"
#include "platform/Keys.h"
#include "platform/Paths.h"
#include "platform/Screen.h"
#include "platform/SystemControl.h"
#include "platform/WindowSystem.h"
#include "values/EvalHost.h"
#include "values/VariableStore.h"

namespace brenko {

struct RegistryState;   // system/Registry.h
struct SerialState;     // system/SerialPort.h
struct SystemNameState; // system/SystemNames.h
struct DdeState;        // system/Dde.h
struct MediaState;      // media/Media.h
class UiState;          // ui/UiState.h
class clPluginManager;  // plugins/PluginManager.h

// Clean-up steps of the program end, run in this order. Each subsystem
// registers what it has to release under its step.
enum CleanupStep {
    kCleanTray = 2,
    kCleanSerial = 5,
    kCleanPlugins = 6,
    kCleanWindows = 7,
    kCleanSound = 8,
    kCleanVideo = 9,
    kCleanResources = 11,
    kCleanObjects = 12,
    kCleanFinal = 14,
    kCleanFlush = 15,   // files that buffer writes (INI, registry) are flushed last
};

struct Services {
    PathLayer paths;
    DirListing listing;                  // the one running directory listing
    std::unique_ptr<DialogService> dialogs;
    std::unique_ptr<Clock> clock = std::make_unique<Clock>();
    QString runtimeDir;                  // Windows form of the runtime's own folder, with "\"
    QString runtimeFile;                 // native path of the runtime's executable
    std::shared_ptr<RegistryState> registry;   // opened on first use (system/Registry.h)
    std::shared_ptr<SerialState> serial;       // COM ports open in command 46 (system/SerialPort.h)
    ScreenMetrics screen;                      // the primary screen, or BRENKO_SCREEN
    // The screen is read from the window system when the application is
    // made (start-up makes it on first use); screenMetrics() makes it.
    bool screenPending = false;
    const ScreenMetrics& screenMetrics() {
        if (screenPending) EnsureApplication();
        return screen;
    }
    // The window system; the base class (none at all) until start-up installs
    // the real one.
    std::unique_ptr<WindowSystem> windowSystem = std::make_unique<WindowSystem>();
    KeyState keys;                             // keys that went down in our windows
    // The desktop (pointer, clipboard, fonts, screen pixels) and the
    // joysticks; without a window system, the base desktop.
    std::unique_ptr<Desktop> desktop = std::make_unique<Desktop>();
    std::unique_ptr<Joysticks> joysticks = std::make_unique<Joysticks>();
    // Fonts installed for the run; without a window system, none.
    std::unique_ptr<FontRegistry> fonts = std::make_unique<FontRegistry>();
    // Log off, shut down, suspend; the base refuses (system/ installs the
    // login manager, tests one of their own).
    std::unique_ptr<SystemControl> systemControl = std::make_unique<SystemControl>();
    // Applies a show mode (1 normal, 2 minimised, 3 maximised, each with
    // focus; 4 normal, 6 minimised, without) to the first top-level window
    // of a started program (process id); empty where the window system
    // cannot (then programs show as they like).
    std::function<void(qint64 pid, int showMode)> showProgramWindow;
};

struct RuntimeOptions {
    bool batch = false;
    bool trace = false;
    // Lines run through their plans (core/Plans.h); off: every line runs as
    // text (--no-plans, BRENKO_NO_PLANS=1).
    bool plans = true;
    // A plan is built the first time a line runs, not the second
    // (BRENKO_EAGER_PLANS=1): the tests compare lines that run once too.
    bool eagerPlans = false;
    // What ends the process after the program-end path; tests replace it so
    // that the executor unwinds instead.
    std::function<void(int status)> terminate;
};

// Extracted resources and the private temporary directory of this run.
struct Resources {
    QStringList extracted{QString()};    // 1-based, parallel to header.resourceNames
    QString privateDir;                  // native, mode 0700; created on first use
};

class F_WSSonst;

struct Runtime final : EvalHost {
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    ScriptHeader header;
    LineTable lines;
    RunState run;
    CallStack calls;
    VariableStore vars;
    Resources resources;
    Services services;
    RuntimeOptions options;
    CommandTable commands;
    NameTables names;                     // system names: readers and special-assignment setters
    mutable LabelIndex labels;            // label lines by name (rebuilt when the table changes)
    ErrorRecord error;                    // the pending error of the command in progress
    ErrorSettings errorSettings;          // messages switch and the last-error record
    EventState events;                    // handler-running flag, re-entry guard, pending events
    StatusWindow statusWindow;            // what the status window shows (command 41, file progress)
    PrinterChoice printer;                // the current printer as the dialogs see it
    std::unique_ptr<F_WSSonst> service;   // the hidden service form with the timers
    QString periodicCheck;                // stored argument of the jump or call that installed it
    int periodicIntervalMs = 1000;
    // The windows of other programs for the loop command: the next title or
    // empty at the end (filled in by the foreign-windows step).
    std::function<QString(Runtime&, const QString& pattern, bool first)> windowEnumerator;
    // WINMESSAGE to a window other than 0 (filled in by the same step): the
    // message's result, 0 where nothing answers.
    std::function<int64_t(Runtime&, double window, int32_t message, int32_t wParam, int32_t lParam)> windowMessage;
    // Registry keys (mode 4) and values (mode 5) for the loop command: the
    // next name or empty at the end (installed by the registry subsystem).
    std::function<QString(Runtime&, int mode, const QString& source, bool first)> registryEnumerator;
    Invocation* frame = nullptr;          // innermost RunLines invocation
    // Subsystems reset their own run state here at every run reset.
    std::vector<std::function<void(Runtime&)>> runResetHooks;

    QString helpFile;                     // HILFEDATEINAME
    // What the system names keep between readings (system/SystemNames.h).
    SubsystemHandle<SystemNameState> systemNames;
    // The DDE link item, received text and server topic (system/Dde.h), and
    // the server that answers the conversations of other runtimes; without
    // it the instance bus refuses them.
    SubsystemHandle<DdeState> dde;
    std::function<void(uint64_t link, const DdeFrame* request, const std::function<void(const DdeFrame&)>& reply)>
        ddeServer;

    QString noHook;                       // option /M (non-empty = set)
    bool noMessageHook = false;           // "/++" anywhere on the command line

    // Command 53's script languages, installed by the script layer: runs
    // the code in the language of the kind letter ('V', 'J'), a procedure
    // or one statement, with a time-out in ms (-1: none); returns the line
    // of a reported error, 0 when none.
    std::function<int(Runtime&, QChar kind, const QString& code, const QString& procedure, int timeoutMs)>
        scriptCode;

    // Plugin commands (ids 57 and above); empty until plugins exist.
    std::function<void(Runtime&, int id, const QString& arg)> pluginCommand;
    // Whether a plugin has the id (the trace names lines that none has).
    std::function<bool(Runtime&, int id)> pluginProvides;
    // The plugin manager (plugins/), made by start-up; it goes after the
    // windows, which may hold controls the plugins made.
    SubsystemHandle<clPluginManager> plugins;

    void addCleanup(int step, std::function<void()> fn) { cleanups.emplace(step, std::move(fn)); }
    std::multimap<int, std::function<void()>> cleanups;

    // The scripted user (--play), if any; WaitForUser asks it for actions.
    std::unique_ptr<ScriptedUser> user;
    // The drawing and printing subsystem's state (media/), filled in by it:
    // the printer's document outlives every window.
    SubsystemHandle<MediaState> media;
    // The window subsystem's state (ui/UiState.h), filled in by it. Declared
    // last so that the windows go before the rest of the runtime.
    SubsystemHandle<UiState> ui;

    DialogService& dialogs() { return *services.dialogs; }
    WindowSystem& windowSystem() { return *services.windowSystem; }
    PathLayer& paths() { return services.paths; }

    // EvalHost (core/Runtime.cpp)
    bool isPlainVariable(const QString& content, QString& full) const override;
    bool plainVariablesNow() const override {
        return !names.pluginValues && !(names.objectPropertyReader && run.objectProperties);
    }
    double pixelsToMillimetres(double pixels) const override;
    void divisionByZero(QStringView levelText) override;
    double evaluateShielded(double (*run)(void* context), void* context) override;
};

}  // namespace brenko
