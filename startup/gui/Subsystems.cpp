/*
 * Joins the window layers to a runtime in three ways: everything at once, with the Qt services
 * made directly when a GUI application exists; only the window layers on a runtime that has the
 * rest; or a recording pass on a fresh runtime that notes which commands and names those layers
 * add. installFirst keeps media and UI in one place in every path. WindowServicesReady finishes
 * the lazy services once the application exists.
 */
#include "startup/gui/Subsystems.h"

#include <QGuiApplication>

#include "core/Runtime.h"
#include "media/Media.h"
#include "platform/LazyServices.h"
#include "platform/gui/DBusServices.h"
#include "platform/gui/QtDesktop.h"
#include "platform/gui/QtFontRegistry.h"
#include "platform/gui/QtWindowSystem.h"
#include "plugins/PluginManager.h"
#include "script/ScriptRunner.h"
#include "startup/Startup.h"
#include "system/System.h"
#include "system/SystemNames.h"
#include "ui/UiState.h"

namespace brenko {

namespace {

// Media, then UI: the window layers' rows that come before the script and system names, shared so
// that every install path adds them in the same place.
void installFirst(Runtime& rt) {
    InstallMedia(rt);
    InstallUi(rt);
}

}  // namespace

ScreenMetrics ChosenScreen() {
    if (auto m = ScreenFromEnvironment()) return *m;
    return PrimaryScreenMetrics();
}

void ShowTitle(const QString& title) {
    // qobject_cast gives null both for a plain QCoreApplication and when there is no application,
    // so the title is then not shown.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setApplicationDisplayName(title);
}

void InstallSubsystems(Runtime& rt) {
    // The hooks are set before any install, so a run's start reaches the real plugin start and
    // title display.
    StartHooks().startPlugins = StartPlugins;
    StartHooks().showTitle = ShowTitle;
    InstallDBusServices();
    InstallSystem(rt);
    installFirst(rt);
    InstallScript(rt);
    InstallSystemNames(rt);
    InstallPlugins(rt);
    // Only a GUI application gets the Qt services; otherwise the runtime keeps what it had.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        rt.services.windowSystem = makeQtWindowSystem(rt.services.keys);
        rt.services.desktop = makeQtDesktop();
        rt.services.fonts = makeQtFontRegistry();
    }
    rt.services.screen = ChosenScreen();
}

void InstallWindowLayers(Runtime& rt) {
    InstallDBusServices();
    installFirst(rt);
    InstallPlugins(rt);
}

RecordedWindowRows RecordWindowRows() {
    RecordedWindowRows out;
    // A fresh runtime, so only the installs below are recorded and no caller's runtime is touched.
    Runtime rt;
    InstallSystem(rt);
    std::vector<std::pair<QString, bool>>* names = &out.names;
    rt.names.wrapReader = [&names](const QString& key, PlaceholderReader r) {
        names->emplace_back(key, false);
        return r;
    };
    rt.names.wrapSetter = [&names](const QString& key, SpecialSetter s) {
        names->emplace_back(key, true);
        return s;
    };
    std::vector<Handler> before;
    for (int id = 0; id <= kLastBuiltinId; ++id) before.push_back(rt.commands.handler(id));
    installFirst(rt);
    names = &out.pluginNames;
    // The system names in between are the program's own.
    auto wrapReader = std::exchange(rt.names.wrapReader, nullptr);
    auto wrapSetter = std::exchange(rt.names.wrapSetter, nullptr);
    InstallScript(rt);
    InstallSystemNames(rt);
    rt.names.wrapReader = wrapReader;
    rt.names.wrapSetter = wrapSetter;
    InstallPlugins(rt);
    // A command counts as the window layers' when its handler differs from the one installed after
    // InstallSystem alone.
    for (int id = 0; id <= kLastBuiltinId; ++id)
        if (rt.commands.handler(id) != before[size_t(id)]) out.commands.emplace_back(id, int(rt.commands.prep(id)));
    return out;
}

void WindowServicesReady(Runtime& rt) {
    // Keys that go down in our windows from now on are seen.
    if (auto* ws = dynamic_cast<LazyWindowSystem*>(rt.services.windowSystem.get())) ws->realize();
    if (auto* d = dynamic_cast<LazyDesktop*>(rt.services.desktop.get())) d->realize();
    // The screen is read again only when the install left it pending; clearing the flag keeps
    // later calls from reading it again.
    if (rt.services.screenPending) {
        rt.services.screen = ChosenScreen();
        rt.services.screenPending = false;
    }
    if (rt.ui) Ui(rt).makeDeferredDefaultWindow();
}

}  // namespace brenko
