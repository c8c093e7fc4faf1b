// Tests run headless with a real QApplication (offscreen platform).
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/Locale.h"
#include "platform/gui/QtWindowSystem.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "de_DE.UTF-8");
    // A private runtime directory: the instance bus of one test process must
    // not reach the runtimes of another.
    QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    // The screen every test measures with: 1024x768 at 96 dpi.
    const QString screenConfig = brenko::ConfigureOffscreenScreen(brenko::ScreenMetrics{});
    QApplication app(argc, argv);
    brenko::RemoveOffscreenConfig(screenConfig);
    // Tests read numbers and dates the German way, whatever the developer's locale.
    brenko::SetCurrentLocale(brenko::LocaleForName(QStringLiteral("de_DE")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
