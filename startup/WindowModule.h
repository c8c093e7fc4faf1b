// The window layers (the window system, pictures and printing, windows and
// dialogs, plugins) are a module of their own, libbrenko_gui.so, which the
// program loads when a script first needs them: a script that shows
// nothing runs without Qt's GUI libraries. Until then the program's tables
// hold stand-ins for the module's commands, names and hooks, each of which
// loads it and goes on with the real one. Loading it makes the application
// object (platform/Application.h): the two are one step.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Screen.h"

namespace brenko {

struct Runtime;
class WindowSystem;
class Desktop;
class FontRegistry;
class DialogService;
class ScriptedUser;
struct KeyState;

// What the module hands out (its entry brenko_window_module()).
struct WindowModuleApi {
    uint32_t size;
    uint32_t version;
    // Installs the window layers on the runtime, makes the application
    // (argc/argv live as long as the process) and starts the window services.
    // runStarted: a run began before (what its start would have made for
    // the windows is made now); plugins: the plugins start now.
    void (*start)(Runtime& rt, int* argc, char** argv, const ScreenMetrics* screen, bool runStarted, bool plugins);
    std::unique_ptr<WindowSystem> (*makeWindowSystem)(KeyState& keys);
    std::unique_ptr<Desktop> (*makeDesktop)();
    std::unique_ptr<FontRegistry> (*makeFontRegistry)();
    std::unique_ptr<DialogService> (*makeDialogs)(const ScreenMetrics& screen);
    std::unique_ptr<ScriptedUser> (*makePlayer)(const QString& file, QString* why);
    // The recorder lives until the deleter runs (at the program's end).
    std::shared_ptr<void> (*makeRecorder)(Runtime& rt, const QString& file, QString* why);
    void (*startPlugins)(Runtime& rt);
    void (*showTitle)(const QString& title);
};
inline constexpr uint32_t kWindowModuleVersion = 1;

// The program's exit status when the module is needed and cannot be loaded.
inline constexpr int kExitNoWindowModule = 12;

// Installs the subsystems of the program itself and the stand-ins of the
// window layers; the application is made with the module (argc/argv of
// main, the screen Qt's offscreen platform is to have).
void InstallSubsystemsOnDemand(Runtime& rt, int* argc, char** argv, const ScreenMetrics& screen);

// The module, loaded now if it is not yet; a module that cannot be loaded
// ends the program with a message on standard error (BRENKO_GUI_MODULE
// names another file).
const WindowModuleApi& WindowModule();
bool WindowModuleLoaded();

// The rows the window layers add to a runtime, in their order: commands,
// then names before the system names, then the plugins' names. The
// program's stand-ins are made from these lists.
struct WindowCommandRow {
    int id;
    int prep;   // ArgPrep
};
struct WindowNameRow {
    const char16_t* key;
    bool setter;
};
struct WindowRowLists {
    const WindowCommandRow* commands;
    size_t commandCount;
    const WindowNameRow* names;
    size_t nameCount;
    const WindowNameRow* pluginNames;
    size_t pluginNameCount;
};
WindowRowLists WindowRows();

}  // namespace brenko
