#include <QGuiApplication>
#include <array>
#include <utility>

#include "core/Runtime.h"
#include "media/Media.h"
#include "platform/Application.h"
#include "platform/LazyServices.h"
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

// The handlers of the window layers' commands, each reached through a
// stand-in that makes the application first. Handlers are plain functions,
// the same for every runtime of the process.
std::array<Handler, size_t(kLastBuiltinId) + 1> gAfterApplication{};

template <size_t Id>
int afterApplication(Runtime& rt, const QString& arg) {
    EnsureApplication();
    return gAfterApplication[Id](rt, arg);
}

template <size_t... I>
constexpr std::array<Handler, sizeof...(I)> standIns(std::index_sequence<I...>) {
    return {&afterApplication<I>...};
}
constexpr auto kStandIns = standIns(std::make_index_sequence<size_t(kLastBuiltinId) + 1>());

template <class Function>
void ensureFirst(Function& f) {
    if (!f) return;
    f = [inner = std::move(f)](auto&&... args) {
        EnsureApplication();
        return inner(std::forward<decltype(args)>(args)...);
    };
}

// What a block of installs adds to the commands and names goes through the
// stand-ins while it lasts.
class WindowLayerInstall {
public:
    WindowLayerInstall(Runtime& rt, bool onDemand) : rt_(rt), onDemand_(onDemand) {
        if (!onDemand_) return;
        for (int id = 0; id <= kLastBuiltinId; ++id) before_[size_t(id)] = rt.commands.handler(id);
        rt.names.wrapReader = [](PlaceholderReader r) {
            ensureFirst(r);
            return r;
        };
        rt.names.wrapSetter = [](SpecialSetter s) {
            ensureFirst(s);
            return s;
        };
    }
    ~WindowLayerInstall() {
        if (!onDemand_) return;
        rt_.names.wrapReader = nullptr;
        rt_.names.wrapSetter = nullptr;
        for (int id = 0; id <= kLastBuiltinId; ++id) {
            const Handler h = rt_.commands.handler(id);
            if (!h || h == before_[size_t(id)] || h == kStandIns[size_t(id)]) continue;
            gAfterApplication[size_t(id)] = h;
            const CommandRow row{CommandId(id), kStandIns[size_t(id)], rt_.commands.prep(id)};
            rt_.commands.add(std::span<const CommandRow>(&row, 1));
        }
    }

private:
    Runtime& rt_;
    bool onDemand_;
    std::array<Handler, size_t(kLastBuiltinId) + 1> before_{};
};

// The hooks the window layers put on the runtime.
void deferWindowHooks(Runtime& rt) {
    ensureFirst(rt.scriptCode);
    ensureFirst(rt.windowEnumerator);
    ensureFirst(rt.windowMessage);
    ensureFirst(rt.services.showProgramWindow);
    ensureFirst(rt.printer.installed);
    ensureFirst(rt.pluginCommand);
    ensureFirst(rt.names.viewSelector);
    if (auto present = std::move(rt.statusWindow.present)) {
        // Hiding a window never shown needs nothing.
        rt.statusWindow.present = [present](Runtime& r, const StatusView& v) {
            if (!v.visible && !HaveApplication()) return;
            EnsureApplication();
            present(r, v);
        };
    }
}

}  // namespace

ScreenMetrics ChosenScreen() {
    if (auto m = ScreenFromEnvironment()) return *m;
    return PrimaryScreenMetrics();
}

void InstallSubsystems(Runtime& rt, bool windowsOnDemand) {
    InstallSystem(rt);
    {
        WindowLayerInstall deferred(rt, windowsOnDemand);
        InstallMedia(rt);
        InstallUi(rt);
        InstallScript(rt);
    }
    InstallSystemNames(rt);
    {
        WindowLayerInstall deferred(rt, windowsOnDemand);
        InstallPlugins(rt);
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        rt.services.windowSystem = makeQtWindowSystem(rt.services.keys);
        rt.services.desktop = makeQtDesktop();
        rt.services.fonts = makeQtFontRegistry();
    }
    rt.services.screen = ChosenScreen();
    if (!windowsOnDemand || QCoreApplication::instance()) return;
    deferWindowHooks(rt);
    KeyState* keys = &rt.services.keys;
    rt.services.windowSystem = std::make_unique<LazyWindowSystem>([keys] { return makeQtWindowSystem(*keys); });
    rt.services.desktop = std::make_unique<LazyDesktop>([] { return makeQtDesktop(); });
    rt.services.fonts = std::make_unique<LazyFontRegistry>([] { return makeQtFontRegistry(); });
    // Without a display Qt's offscreen screen is the one configured from
    // BRENKO_SCREEN or the default: known without asking.
    rt.services.screenPending = !ScreenFromEnvironment() && !qgetenv("QT_QPA_PLATFORM").startsWith("offscreen");
}

void WindowServicesReady(Runtime& rt) {
    // Keys that go down in our windows from now on are seen.
    if (auto* ws = dynamic_cast<LazyWindowSystem*>(rt.services.windowSystem.get())) ws->realize();
    if (auto* d = dynamic_cast<LazyDesktop*>(rt.services.desktop.get())) d->realize();
    if (rt.services.screenPending) {
        rt.services.screen = ChosenScreen();
        rt.services.screenPending = false;
    }
    if (rt.ui) Ui(rt).makeDeferredDefaultWindow();
}

}  // namespace brenko
