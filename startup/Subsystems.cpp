#include <QGuiApplication>

#include "core/Runtime.h"
#include "media/Media.h"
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

ScreenMetrics ChosenScreen() {
    if (auto m = ScreenFromEnvironment()) return *m;
    return PrimaryScreenMetrics();
}

void InstallSubsystems(Runtime& rt) {
    InstallSystem(rt);
    InstallMedia(rt);
    InstallUi(rt);
    InstallScript(rt);
    InstallSystemNames(rt);
    InstallPlugins(rt);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        rt.services.windowSystem = makeQtWindowSystem(rt.services.keys);
        rt.services.desktop = makeQtDesktop();
        rt.services.fonts = makeQtFontRegistry();
    }
    rt.services.screen = ChosenScreen();
}

}  // namespace brenko
