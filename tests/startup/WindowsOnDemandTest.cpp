// The real program makes the application object, and loads the window
// layers' module with it, only when a script first needs it. Each case runs a script through build/brenko up to a busy loop,
// reads which libraries the process has mapped by then (Qt loads its
// platform plugin with the application), ends it with SIGTERM and checks
// that it ended as the system shutting down.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "system/RegistryStore.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class WindowsOnDemandTest : public ScriptTest {
protected:
    struct Run {
        QByteArray maps;
        QString out;
        QString err;
        int status = -1;
        bool finished = false;
    };

    QByteArray mapsOf(qint64 pid) {
        QFile f(QStringLiteral("/proc/%1/maps").arg(pid));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs until the output holds ready (or, without one, until the
    // platform plugin is mapped), then sends SIGTERM.
    Run runAndTerminate(const QString& script, const QStringList& options, const QProcessEnvironment& extra,
                        const QByteArray& ready) {
        Run r;
        QProcess p;
        p.setProcessEnvironment(processEnvironment(extra));
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral(BRENKO_BIN), options + QStringList{script});
        EXPECT_TRUE(p.waitForStarted());
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(50);
            out += p.readAllStandardOutput();
            r.maps = mapsOf(p.processId());
            if (ready.isEmpty() ? r.maps.contains("libqoffscreen") : out.contains(ready)) break;
        }
        // A moment in the loop, so that the periodic point has passed.
        QThread::msleep(100);
        if (p.state() == QProcess::Running) r.maps = mapsOf(p.processId());
        p.terminate();
        r.finished = p.waitForFinished(10000);
        if (!r.finished) {
            p.kill();
            p.waitForFinished();
        }
        r.out = QString::fromUtf8(out + p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        r.status = p.exitCode();
        return r;
    }
};

TEST_F(WindowsOnDemandTest, TheApplicationComesWithTheFirstUseAndSigtermEndsEitherWay) {
    // Attended, the handler's box would wait for a user: it only sets a variable.
    const QString loop = QStringLiteral("label Schleife\nset I=[I]+1\njump Schleife\n"
                                        "label Programm_Abbruch\n%1\nreturn\n");
    struct Case {
        const char* what;
        const char* lines;
        bool batch;
        const char* screen;        // BRENKO_SCREEN, or null
        bool application;          // the platform plugin is mapped by the loop
        const char* output;        // a text the output holds
    };
    const Case cases[] = {
        {"a script without windows", "set A=1\nmsg bereit\n", true, nullptr, false, "bereit"},
        {"the screen's size, from the default", "msg [BILDSCHIRM.BREITE] bereit\n", true, nullptr, false,
         "270,67 bereit"},
        {"the screen's size, from BRENKO_SCREEN", "msg [BILDSCHIRM.BREITE] bereit\n", true, "800x600@96", false,
         "211,4 bereit"},
        {"a window after some lines and a timed wait",
         "set A=1\nwait P'0,1'\nview Haupt|G'H'X'0'Y'0'W'50'H'30'1\nmsg [A] bereit\n", true, nullptr, true,
         "1 bereit"},
        {"a timed wait alone", "wait P'0,05'\nmsg bereit\n", true, nullptr, true, "bereit"},
        // The unnamed window made with the application keeps what the script
        // set before: it was reset at the run's start.
        {"the default window made late",
         "set ANZEIGE.AUSWAHL_X=5\ndraw X'1'Y'1'W'2'H'2'C'$255'FR\nmsg [ANZEIGE.AUSWAHL_X] bereit\n", true, nullptr,
         true, "5 bereit"},
        // Not unattended: the box is shown, and the program waits in it.
        {"a message box on screen", "set A=1\nmsg Hallo\n", false, nullptr, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString script = build(QStringLiteral(".title T\n") + QString::fromUtf8(c.lines) +
                                     loop.arg(c.batch ? QStringLiteral("msg Abbruch") : QStringLiteral("set B=1")));
        QProcessEnvironment extra;
        if (c.screen) extra.insert(QStringLiteral("BRENKO_SCREEN"), QString::fromUtf8(c.screen));
        // A display makes the program attended; Qt still draws offscreen.
        if (!c.batch) extra.insert(QStringLiteral("DISPLAY"), QStringLiteral(":98"));
        const Run r = runAndTerminate(script, c.batch ? QStringList{QStringLiteral("--batch")} : QStringList{}, extra,
                                      c.batch ? QByteArray("bereit") : QByteArray());
        ASSERT_FALSE(r.maps.isEmpty());
        EXPECT_EQ(r.maps.contains("libqoffscreen"), c.application);
        // The window layers and Qt's GUI libraries come with the application.
        EXPECT_EQ(r.maps.contains("libbrenko_gui.so"), c.application);
        EXPECT_EQ(r.maps.contains("libQt6Gui"), c.application);
        EXPECT_EQ(r.maps.contains("libQt6Widgets"), c.application);
        // The registry's SQLite and the serial ports' module come with their first use only.
        EXPECT_FALSE(r.maps.contains("libsqlite3")) << r.maps.toStdString();
        EXPECT_FALSE(r.maps.contains("libbrenko_serial.so"));
        EXPECT_FALSE(r.maps.contains("libQt6SerialPort"));
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.output))) << r.out.toStdString();
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.status, 3) << r.err.toStdString();
        if (c.batch) {
            EXPECT_TRUE(r.out.contains(u"\"text\":\"Abbruch\"")) << r.out.toStdString();
        }
        EXPECT_FALSE(r.err.contains(u"QSocketNotifier")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(u"QObject::startTimer")) << r.err.toStdString();
    }
}

// A registry that exists is read at every start for registered plugins:
// only a registered one brings the window layers with it.
TEST_F(WindowsOnDemandTest, OnlyARegisteredPluginBringsTheWindowLayersAtStart) {
    const QString script = build(QStringLiteral(".title T\nmsg bereit\nlabel Schleife\nset I=[I]+1\njump Schleife\n"
                                                "label Programm_Abbruch\nmsg Abbruch\nreturn\n"));
    const QString file = QDir(prefix()).filePath(QStringLiteral("registry.sqlite"));
    ASSERT_TRUE(QDir().mkpath(prefix()));
    struct Step {
        const char* what;
        const char* key;   // written under the classes' root with a default text
        const char* text;
        bool module;
    };
    const Step steps[] = {
        {"other keys only", "txtfile", "Text", false},
        {"a slot outside the plugins' range", "qVPI56.qVPICtrl", "X.Y", false},
        {"a plugin slot without a name", "QVPI57.QVPICTRL", "", false},
        {"a registered plugin, in other case", "qvpi70.qvpictrl", "Beispiel.Ctrl", true},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        {
            RegistryStore store(file);
            ASSERT_TRUE(store.write(RegRoot::ClassesRoot, QString::fromUtf8(st.key), QString(),
                                    RegValue::string(QString::fromUtf8(st.text))));
        }
        const Run r = runAndTerminate(script, {QStringLiteral("--batch")}, {}, QByteArray("bereit"));
        ASSERT_FALSE(r.maps.isEmpty());
        EXPECT_EQ(r.maps.contains("libbrenko_gui.so"), st.module);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.status, 3) << r.err.toStdString();
    }
}

}  // namespace
}  // namespace brenko::test
