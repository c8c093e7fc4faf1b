// The entry of libbrenko_gui.so: the window layers for the program, which
// loads this module when a script first needs them (startup/WindowModule.h).
#include <QApplication>

#include "core/Runtime.h"
#include "platform/gui/QtDesktop.h"
#include "platform/gui/QtFontRegistry.h"
#include "platform/gui/QtWindowSystem.h"
#include "plugins/PluginManager.h"
#include "startup/WindowModule.h"
#include "startup/gui/Subsystems.h"
#include "ui/Player.h"
#include "ui/QtDialogs.h"
#include "ui/Recorder.h"
#include "ui/UiState.h"

namespace brenko {
namespace {

void start(Runtime& rt, int* argc, char** argv, const ScreenMetrics* screen, bool runStarted, bool plugins) {
    InstallWindowLayers(rt);
    // Qt's offscreen screen takes the size and dpi the runtime measures with,
    // so that both agree.
    const QString offscreenConfig = ConfigureOffscreenScreen(*screen);
    new QApplication(*argc, argv);   // lives as long as the process
    QApplication::setQuitOnLastWindowClosed(false);   // the program ends through EndProgram only
    RemoveOffscreenConfig(offscreenConfig);
    QuietOffscreenPlatform();
    if (!rt.header.title.isEmpty()) ShowTitle(rt.header.title);
    // In the order of a run's start: the plugins load, the default window
    // is made (what it resets was reset then), the plugins are told.
    if (plugins) StartPlugins(rt);
    if (runStarted) Ui(rt).deferDefaultWindow(false);
    WindowServicesReady(rt);
    if (runStarted && Plugins(rt)) Plugins(rt)->InitAll();
}

std::unique_ptr<WindowSystem> makeWindowSystem(KeyState& keys) { return makeQtWindowSystem(keys); }
std::unique_ptr<Desktop> makeDesktop() { return makeQtDesktop(); }
std::unique_ptr<FontRegistry> makeFontRegistry() { return makeQtFontRegistry(); }
std::unique_ptr<DialogService> makeDialogs(const ScreenMetrics& screen) { return makeQtDialogs(screen); }
std::unique_ptr<ScriptedUser> makePlayer(const QString& file, QString* why) { return Player::fromFile(file, why); }
std::shared_ptr<void> makeRecorder(Runtime& rt, const QString& file, QString* why) {
    return std::shared_ptr<Recorder>(Recorder::create(rt, file, why));
}

const WindowModuleApi kApi{sizeof(WindowModuleApi), kWindowModuleVersion, start, makeWindowSystem,
                           makeDesktop, makeFontRegistry, makeDialogs, makePlayer, makeRecorder, StartPlugins,
                           ShowTitle};

}  // namespace
}  // namespace brenko

extern "C" __attribute__((visibility("default"))) const void* brenko_window_module() { return &brenko::kApi; }
