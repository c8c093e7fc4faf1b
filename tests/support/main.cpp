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
    // Sounds play into nothing (on the clock) unless a test names the sound
    // output module itself: no test may start or reach a sound server.
    if (!qEnvironmentVariableIsSet("BRENKO_MEDIA_MODULE")) qputenv("BRENKO_MEDIA_MODULE", "");
    // The serial port module is not beside the test program.
    if (!qEnvironmentVariableIsSet("BRENKO_SERIAL_MODULE")) qputenv("BRENKO_SERIAL_MODULE", BRENKO_SERIAL_MODULE_FILE);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    // Text extents are measured with the fonts of a plain Debian system
    // (DejaVu); fonts that other packages bring along (URW, Noto, Droid)
    // would answer "Arial" with other widths. A rejected directory is not
    // even scanned, so the globs name directories, and DejaVu's is let back in.
    if (QFile::exists(QStringLiteral("/etc/fonts/fonts.conf")) && qEnvironmentVariableIsEmpty("FONTCONFIG_FILE")) {
        QFile conf(runtimeDir.filePath(QStringLiteral("fonts.conf")));
        if (conf.open(QIODevice::WriteOnly))
            conf.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                       "<fontconfig>\n  <include>/etc/fonts/fonts.conf</include>\n  <selectfont>\n"
                       "    <acceptfont><glob>/usr/share/fonts/truetype/dejavu*</glob></acceptfont>\n"
                       "    <rejectfont><glob>/usr/share/fonts/?*/?*</glob><glob>/usr/local/share/fonts/?*</glob></rejectfont>\n"
                       "  </selectfont>\n</fontconfig>\n");
        qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
    }
    // The screen every test measures with: 1024x768 at 96 dpi.
    const QString screenConfig = brenko::ConfigureOffscreenScreen(brenko::ScreenMetrics{});
    QApplication app(argc, argv);
    brenko::RemoveOffscreenConfig(screenConfig);
    // Tests read numbers and dates the German way, whatever the developer's locale.
    brenko::SetCurrentLocale(brenko::LocaleForName(QStringLiteral("de_DE")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
