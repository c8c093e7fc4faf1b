#include "startup/WindowModule.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/Runtime.h"
#include "platform/Application.h"
#include "platform/LazyServices.h"
#include "platform/OwnModule.h"
#include "platform/Text.h"
#include "script/ScriptRunner.h"
#include "startup/Startup.h"
#include "system/Registry.h"
#include "system/System.h"
#include "system/SystemNames.h"

namespace brenko {

namespace {

const WindowModuleApi* gApi = nullptr;
Runtime* gRuntime = nullptr;
int* gArgc = nullptr;
char** gArgv = nullptr;
ScreenMetrics gScreen;
bool gRunStarted = false;       // a run began while the module was not there
bool gPluginsWanted = false;    // a run asked for the plugins meanwhile

const WindowModuleApi& load() {
    if (gApi) return *gApi;
    const OwnModuleLoad l = LoadOwnModule("BRENKO_GUI_MODULE", QStringLiteral("libbrenko_gui.so"), "brenko_window_module",
                                          [](const void* api) {
                                              const auto* a = static_cast<const WindowModuleApi*>(api);
                                              return a->size == sizeof(WindowModuleApi) &&
                                                     a->version == kWindowModuleVersion;
                                          });
    if (!l.api) {
        // Nothing a window needs can happen without it: a clear end, never a crash.
        std::fprintf(stderr, "brenko: the window layers cannot be loaded %s\n", l.failure.toLocal8Bit().constData());
        std::fflush(nullptr);
        std::_Exit(kExitNoWindowModule);
    }
    gApi = static_cast<const WindowModuleApi*>(l.api);
    return *gApi;
}

// Loading the module makes the application: the maker of platform/Application.h.
void makeApplication() {
    const WindowModuleApi& api = load();
    api.start(*gRuntime, gArgc, gArgv, &gScreen, gRunStarted, gPluginsWanted);
}

// The module's command handlers are reached through these until it is loaded.
template <size_t Id>
int commandStandIn(Runtime& rt, const QString& arg);

template <size_t... I>
constexpr std::array<Handler, sizeof...(I)> commandStandIns(std::index_sequence<I...>) {
    return {&commandStandIn<I>...};
}
constexpr auto kCommandStandIns = commandStandIns(std::make_index_sequence<size_t(kLastBuiltinId) + 1>());

template <size_t Id>
int commandStandIn(Runtime& rt, const QString& arg) {
    EnsureApplication();
    const Handler h = rt.commands.handler(int(Id));
    if (!gApi || !h || h == kCommandStandIns[Id]) return 0;
    return h(rt, arg);
}

// A name row of the module. A stand-in is replaced while it runs: it uses
// nothing of itself once the module is loaded.
struct ReaderStandIn {
    const WindowNameRow* row;
    void operator()(Runtime& rt, const PlaceholderCall& c, QString& value) const {
        const QString key = QString::fromUtf16(row->key);
        EnsureApplication();
        const PlaceholderReader real = rt.names.readerOf(key);
        if (gApi && real && !real.target<ReaderStandIn>()) real(rt, c, value);
    }
};

struct SetterStandIn {
    const WindowNameRow* row;
    void operator()(Runtime& rt, const AssignCall& c, const QString& value) const {
        const QString key = QString::fromUtf16(row->key);
        EnsureApplication();
        const SpecialSetter real = rt.names.setterOf(key);
        if (gApi && real && !real.target<SetterStandIn>()) real(rt, c, value);
    }
};

void addNameStandIns(Runtime& rt, const WindowNameRow* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const QString key = QString::fromUtf16(rows[i].key);
        if (rows[i].setter) rt.names.addSetter(key, SetterStandIn{&rows[i]});
        else rt.names.addReader(key, ReaderStandIn{&rows[i]});
    }
}

// A hook of the module: loads it, then calls what the module put in its place.
template <class Function>
struct HookStandIn;

template <class Result, class... Args>
struct HookStandIn<std::function<Result(Args...)>> {
    using Function = std::function<Result(Args...)>;
    Function* slot;
    Result operator()(Args... args) const {
        Function* const s = slot;
        EnsureApplication();
        if (!gApi || !*s || s->template target<HookStandIn>()) return Result();
        const Function real = *s;
        return real(args...);
    }
};

template <class Function>
void standIn(Function& slot) {
    slot = HookStandIn<Function>{&slot};
}

// Hiding a status window that was never shown needs no module.
struct StatusStandIn {
    void operator()(Runtime& rt, const StatusView& v) const {
        if (!v.visible) return;
        EnsureApplication();
        const auto real = rt.statusWindow.present;
        if (gApi && real && !real.target<StatusStandIn>()) real(rt, v);
    }
};

// Plugins a run must start with: carried by the script or registered.
bool pluginsPresent(Runtime& rt) {
    for (const QString& name : rt.header.resourceNames)
        if (name.startsWith(u"##PI", Qt::CaseInsensitive)) return true;
    if (!RegistryMayHoldKeys(rt)) return false;
    RegistryStore& store = registryStore(rt);
    // Every start asks: one look through the index for the slots' common
    // beginning, then the slots that are there.
    const std::vector<QString> names = store.subkeysStartingWith(RegRoot::ClassesRoot, QString(), QStringLiteral("qVPI"));
    if (names.empty()) return false;
    for (int n = 57; n <= 99; ++n) {
        const QString slot = QStringLiteral("qVPI%1.qVPICtrl").arg(n);
        if (std::none_of(names.begin(), names.end(), [&](const QString& k) { return upper(k) == upper(slot); })) continue;
        const auto progId = store.read(RegRoot::ClassesRoot, slot, QString());
        if (progId && !progId->text.isEmpty()) return true;
    }
    return false;
}

}  // namespace

bool WindowModuleLoaded() { return gApi != nullptr; }

const WindowModuleApi& WindowModule() {
    EnsureApplication();
    return load();
}

void InstallSubsystemsOnDemand(Runtime& rt, int* argc, char** argv, const ScreenMetrics& screen) {
    gRuntime = &rt;
    gArgc = argc;
    gArgv = argv;
    gScreen = screen;
    SetApplicationMaker(makeApplication);
    const WindowRowLists rows = WindowRows();

    InstallSystem(rt);
    // The window layers' rows, in their place among the others.
    std::array<Handler, size_t(kLastBuiltinId) + 1> before{};
    for (int id = 0; id <= kLastBuiltinId; ++id) before[size_t(id)] = rt.commands.handler(id);
    for (size_t i = 0; i < rows.commandCount; ++i) {
        const int id = rows.commands[i].id;
        const CommandRow row{CommandId(id), kCommandStandIns[size_t(id)], ArgPrep(rows.commands[i].prep)};
        rt.commands.add(std::span<const CommandRow>(&row, 1));
    }
    addNameStandIns(rt, rows.names, rows.nameCount);
    // The first run's start makes the default window, which resets the
    // selection; without the module that happens here, where the window
    // layers' reset would run. Later runs keep that window.
    rt.runResetHooks.push_back([](Runtime& r) {
        if (gApi || std::exchange(gRunStarted, true)) return;
        for (const char16_t* v : {u"ANZEIGE.AUSWAHL_X", u"ANZEIGE.AUSWAHL_Y", u"ANZEIGE.AUSWAHL_BREITE", u"ANZEIGE.AUSWAHL_HÖHE"})
            r.vars.set(QString::fromUtf16(v), QString());
    });
    InstallScript(rt);
    InstallSystemNames(rt);
    addNameStandIns(rt, rows.pluginNames, rows.pluginNameCount);

    // Script engines run in the event loop.
    if (auto code = std::move(rt.scriptCode))
        rt.scriptCode = [code](Runtime& r, QChar kind, const QString& text, const QString& procedure, int timeoutMs) {
            EnsureApplication();
            return code(r, kind, text, procedure, timeoutMs);
        };
    standIn(rt.windowEnumerator);
    standIn(rt.windowMessage);
    standIn(rt.pluginCommand);
    standIn(rt.pluginProvides);
    standIn(rt.names.viewSelector);
    standIn(rt.services.showProgramWindow);
    standIn(rt.printer.installed);
    // Without the module there is no printer document to give up, and no
    // status window to hide.
    rt.printer.changing = [](Runtime&) {};
    rt.statusWindow.present = StatusStandIn{};
    StartHooks().startPlugins = [](Runtime& r) {
        if (gApi) {
            gApi->startPlugins(r);
            return;
        }
        gPluginsWanted = true;
        if (pluginsPresent(r)) EnsureApplication();
    };
    StartHooks().showTitle = [](const QString& title) {
        if (gApi) gApi->showTitle(title);
    };

    // The services that need the window system come with the module.
    KeyState* keys = &rt.services.keys;
    rt.services.windowSystem =
        std::make_unique<LazyWindowSystem>([keys] { return WindowModule().makeWindowSystem(*keys); });
    rt.services.desktop = std::make_unique<LazyDesktop>([] { return WindowModule().makeDesktop(); });
    rt.services.fonts = std::make_unique<LazyFontRegistry>([] { return WindowModule().makeFontRegistry(); });
    rt.services.screen = ScreenFromEnvironment().value_or(screen);
    // Without a display Qt's offscreen screen is the one configured from
    // BRENKO_SCREEN or the default: known without asking.
    rt.services.screenPending = !ScreenFromEnvironment() && !qgetenv("QT_QPA_PLATFORM").startsWith("offscreen");
}

}  // namespace brenko
