// Other programs' windows on a real X server: Xvfb with a window manager
// that speaks EWMH (openbox), a second X client with a known title, class
// and process (tests/programs/WindowClient.cpp), and the runtime run as a
// process with --batch. Skipped where Xvfb, openbox or xdotool is missing.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#include "tests/support/Harness.h"
#include "tests/support/XServer.h"

namespace brenko::test {
namespace {

#ifdef WINDOW_CLIENT_BIN

class X11WindowsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        xvfb_ = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        openbox_ = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb_.isEmpty() || xdotool_.isEmpty() || openbox_.isEmpty())
            GTEST_SKIP() << "Xvfb, xdotool and openbox are needed";
    }

    // The server picks a free display and tells its number.
    void startServer(const QStringList& extra = {}) {
        display_ = StartXvfb(server_, xvfb_,
                             QStringList{QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                         QStringLiteral("-dpi"), QStringLiteral("96")} +
                                 extra);
        ASSERT_FALSE(display_.isEmpty()) << "Xvfb did not start";
    }

    void TearDown() override {
        for (auto& p : clients_) stop(*p);
        stop(server_);
    }

    static void stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        p.kill();
        p.waitForFinished(5000);
    }

    QProcessEnvironment x11Env() const {
        QProcessEnvironment env;
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // Starts the window manager and waits until it has taken the display
    // (it answers for the desktops then).
    void startWindowManager() {
        QProcess& wm = startProcess(openbox_, {});
        ASSERT_TRUE(wm.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] { return xdotool({QStringLiteral("get_num_desktops")}).trimmed().toInt() > 0; }, 30000))
            << "the window manager did not start";
    }

    // A client of tests/programs/WindowClient.cpp, once it said "ready".
    QProcess& startClient(const QStringList& args) {
        QProcess& p = startProcess(QStringLiteral(WINDOW_CLIENT_BIN), args);
        EXPECT_TRUE(waitFor([&] {
            p.waitForReadyRead(100);
            return p.canReadLine() && p.readLine().startsWith("ready");
        })) << args.join(u' ').toStdString();
        return p;
    }

    QProcess& startProcess(const QString& program, const QStringList& args) {
        clients_.push_back(std::make_unique<QProcess>());
        QProcess& p = *clients_.back();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        return p;
    }

    QString xdotool(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        p.setProcessEnvironment(env);
        p.start(xdotool_, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Polls until the condition holds, at most 10 s (a busy machine may
    // need longer to start a window manager).
    template <typename F>
    static bool waitFor(F condition, int timeoutMs = 10000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (condition()) return true;
            QThread::msleep(50);
        }
        return false;
    }

    static QStringList messages(const ProcessResult& r) {
        QStringList out;
        for (const QString& l : r.lines()) {
            const QJsonObject o = QJsonDocument::fromJson(l.toUtf8()).object();
            if (o.value(u"kind").toString() == u"message") out << o.value(u"text").toString();
        }
        return out;
    }

    QString xvfb_, xdotool_, openbox_, display_;
    QProcess server_;
    std::vector<std::unique_ptr<QProcess>> clients_;
};

// Finding another program's window by title, class and handle, reading its
// names, placing it, clicking on it and closing it; a title that is not
// UTF-8 and one of 1 MB; our own window among the others.
TEST_F(X11WindowsTest, AnotherProgramsWindow) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWindowManager());
    QProcess& probe = startClient({QStringLiteral("qt"), QStringLiteral("Probe Fenster")});
    startClient({QStringLiteral("odd")});
    ASSERT_TRUE(waitFor([&] {
        return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QStringLiteral("^Probe Fenster$")})
                    .trimmed()
                    .isEmpty();
    }));
    // Waits (bounded) until the window manager has done what was asked.
    const QString until = QStringLiteral(
        "loop |Z'I'S'1'E'200'\nexit B'%1'TS\nwait P'0,05'\nendloop\n");
    const QString numeric = QStringLiteral(
        "loop |Z'I'S'1'E'200'\nexit B'%1'S\nwait P'0,05'\nendloop\n");
    const QString script = build(
        QStringLiteral(".title T\n"
                       "view Eigenes|G'E'X'100'Y'100'W'50'H'30'\n") +
        until.arg(QStringLiteral("[FENSTERDA Eigenes]=1")) +
        "msg [FENSTERDA Probe*]/[FENSTER.TITEL]/[FENSTER.TASKID]/[FENSTER.SICHTBAR]/[FENSTER.TIEFE]\n"
        "msg [FENSTER.FLAGS]/[FENSTER.NUMMER]\n"
        "msg [FENSTERTITEL BrenkoProbe]/[FENSTERTITEL Caf*]/[LEN [FENSTERTITEL Lang*]]/[FENSTERDA Eigenes]\n"
        "window T'Probe*'X'20'Y'30'W'100'H'60'\n" +
        until.arg(QStringLiteral("[FENSTER.BREITE Probe*]=100,01")) +
        "msg [FENSTER.X Probe*]/[FENSTER.Y]/[FENSTER.BREITE]/[FENSTER.HÖHE]\n"
        "set N=[FENSTER.NUMMER Probe*]\n"
        "msg [FENSTERTITEL #NUMMER=[N]]/[FENSTERTITEL #POSITION=[FENSTER.X]+5;[FENSTER.Y]+5]\n"
        // A window loop goes on after the window it last found, so a window
        // the window manager raises while it runs may be passed over: listed
        // again (bounded) until all four were seen.
        "loop |Z'I'S'1'E'200'\nset ALLE=\nset K=0\n"
        "loop |Z'W'X'6'P'*'W'0'\nset ALLE=[ALLE]/[LEN [W]]\nset K=[K]+1|C\nendloop\n" +
        numeric.arg(QStringLiteral("[K]=4")).section(u'\n', 1) +
        "msg [ALLE]\n"
        "mouse A''S''X'[FENSTER.X Probe*]+20'Y'[FENSTER.Y]+20'T'1'\n"
        "mouse A''S''T'2'V\n"
        "set FENSTER.TITEL Probe*=Neuer Titel\n" +
        until.arg(QStringLiteral("[FENSTERDA Neuer Titel]=1")) +
        // minimised and restored: the style word's minimised bit
        "window T'Neuer Titel'I\n" +
        numeric.arg(QStringLiteral("([FENSTER.FLAGS Neuer Titel] \\ 536870912) ° 2 = 1")) +
        // a busy window manager may still be moving the window into its
        // minimised state: the state it settles in counts
        "wait P'0,3'\n" +
        numeric.arg(QStringLiteral("([FENSTER.FLAGS Neuer Titel] \\ 536870912) ° 2 = 1")) +
        "msg [FENSTER.SICHTBAR]/[FENSTERDA]/[RECHNE ([FENSTER.FLAGS] \\ 536870912) ° 2]\n"
        "window T'Neuer Titel'R\n" +
        numeric.arg(QStringLiteral("([FENSTER.FLAGS Neuer Titel] \\ 536870912) ° 2 = 0")) +
        "msg [RECHNE ([FENSTER.FLAGS] \\ 536870912) ° 2]\n"
        "window T'Neuer Titel'C\n"
        "exit C\n");
    // Each of the script's waits for the window manager ends by itself after
    // 10 s; a busy machine may need several of them, so the run gets longer
    // than their sum before it counts as hung.
    ProcessResult r = runProcess({QStringLiteral("--batch"), script}, x11Env(), 60000);
    const QStringList m = messages(r);
    ASSERT_EQ(m.size(), 8) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(m[0], QStringLiteral("1/Probe Fenster/%1/1/1").arg(probe.processId()));
    const QStringList flags = m[1].split(u'/');
    EXPECT_EQ(flags[0].toULongLong() & 0x10C00000u, 0x10C00000u) << m[1].toStdString();   // visible, captioned
    EXPECT_GT(flags[1].toULongLong(), 0u);
    // by class; a title whose bytes are not UTF-8 (read as Latin-1); 300 characters at most
    EXPECT_EQ(m[2], QStringLiteral("Probe Fenster/Café Probe/300/1"));
    EXPECT_EQ(m[3], QStringLiteral("20,11/29,9/100,01/60,06"));
    EXPECT_EQ(m[4], QStringLiteral("Probe Fenster/Probe Fenster"));
    // every titled window: ours, the probe, the long and the odd title
    QStringList lengths = m[5].split(u'/', Qt::SkipEmptyParts);
    lengths.sort();
    EXPECT_EQ(lengths, (QStringList{"10", "13", "300", "7"})) << m[5].toStdString();
    // minimised, it is still there and shown; restored, no longer minimised
    EXPECT_EQ(m[6], QStringLiteral("1/1/1"));
    EXPECT_EQ(m[7], QStringLiteral("0"));
    // the left click came as the system's input, the right one as a message with Control
    EXPECT_TRUE(waitFor([&] {
        probe.waitForReadyRead(100);
        return probe.peek(4096).contains("press 2 ctrl");
    })) << probe.peek(4096).constData();
    EXPECT_TRUE(probe.readAll().contains("press 1 -"));
    // asked to close, the program ended
    EXPECT_TRUE(probe.waitForFinished(10000));
    EXPECT_FALSE(r.err.contains(QStringLiteral("XCB error"))) << r.err.toStdString();
}

// The run command's show modes reach the started program's first window:
// A maximises it, I minimises it, and without either it is left alone.
TEST_F(X11WindowsTest, StartedProgramsTakeTheShowMode) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWindowManager());
    const QString client = QStringLiteral(WINDOW_CLIENT_BIN);
    // the style word's maximised (16777216) and minimised (536870912) bits
    const QString bits = QStringLiteral("[RECHNE ([FENSTER.FLAGS %1] \\ 16777216) ° 2][RECHNE ([FENSTER.FLAGS] \\ 536870912) ° 2]");
    const QString until = QStringLiteral("loop |Z'I'S'1'E'200'\nexit B'%1'S\nwait P'0,05'\nendloop\n");
    const QString script = build(
        QStringLiteral(".title T\n"
                       "run \"%1\" qt \"Gross Fenster\"|A\n"
                       "run \"%1\" qt \"Klein Fenster\"|I\n"
                       "run \"%1\" qt \"Normal Fenster\"\n")
            .arg(client) +
        until.arg(bits.arg(QStringLiteral("Gross Fenster")) + QStringLiteral("=10")) +
        until.arg(bits.arg(QStringLiteral("Klein Fenster")) + QStringLiteral("=01")) +
        until.arg(QStringLiteral("[FENSTERDA Normal Fenster]=1")) +
        QStringLiteral("msg %1/%2/%3\n")
            .arg(bits.arg(QStringLiteral("Gross Fenster")), bits.arg(QStringLiteral("Klein Fenster")),
                 bits.arg(QStringLiteral("Normal Fenster"))) +
        QStringLiteral("window T'Gross Fenster'C\nwindow T'Klein Fenster'C\nwindow T'Normal Fenster'C\n"));
    ProcessResult r = runProcess({QStringLiteral("--batch"), script}, x11Env(), 40000);
    EXPECT_EQ(messages(r), QStringList{QStringLiteral("10/01/00")}) << r.out.toStdString() << r.err.toStdString();
}

// Windows that come and go while they are searched, 5,000 windows, and no
// window manager at all: every search ends, nothing is reported as an X
// error, the run ends normally.
TEST_F(X11WindowsTest, VanishingAndManyWindows) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    QProcess& churn = startClient({QStringLiteral("churn"), QStringLiteral("20"), QStringLiteral("Kommt")});
    const QString churning = build(QStringLiteral(
        ".title T\n"
        "loop |Z'I'S'1'E'30'\n"
        "set DA=[DA][FENSTERDA Kommt 1#][FENSTER.X][FENSTER.FLAGS][FENSTER.TASKID]\n"
        "loop |Z'W'X'6'P'Kommt*'W'0'\nset ZAHL=[ZAHL]+1|C\nendloop\n"
        "endloop\n"
        "msg [ZAHL]\n"), QStringLiteral("churn.vkt"));
    ProcessResult r = runProcess({QStringLiteral("--batch"), churning}, x11Env(), 60000);
    EXPECT_EQ(r.status, 7) << r.err.toStdString();
    const QStringList counted = messages(r);
    ASSERT_EQ(counted.size(), 1) << r.out.toStdString();
    EXPECT_GT(counted[0].toInt(), 30) << counted[0].toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("XCB error"))) << r.err.toStdString();

    stop(churn);
    startClient({QStringLiteral("many"), QStringLiteral("5000"), QStringLiteral("Viele")});
    const QString many = build(QStringLiteral(
        ".title T\n"
        "msg [FENSTERDA Viele 5000]/[FENSTERTITEL Viele 4999]/[FENSTERDA Viele 5001]/[FENSTER.NACHFOLGER]\n"),
        QStringLiteral("many.vkt"));
    r = runProcess({QStringLiteral("--batch"), many}, x11Env(), 60000);
    EXPECT_EQ(r.status, 7) << r.err.toStdString();
    EXPECT_EQ(messages(r), QStringList{QStringLiteral("1/Viele 4999/0/")}) << r.out.toStdString();
}

// A server without the XTest extension: a click on another program's
// window does nothing, and the runtime's connection stays usable.
TEST_F(X11WindowsTest, ClickWithoutXTest) {
    ASSERT_NO_FATAL_FAILURE(startServer({QStringLiteral("-extension"), QStringLiteral("XTEST")}));
    QProcess& probe = startClient({QStringLiteral("qt"), QStringLiteral("Probe Fenster")});
    const QString script = build(QStringLiteral(
        ".title T\n"
        "loop |Z'I'S'1'E'200'\nexit B'[FENSTERDA Probe*]=1'TS\nwait P'0,05'\nendloop\n"
        "mouse A''S''X'[FENSTER.X Probe*]+20'Y'[FENSTER.Y]+20'T'1'\n"
        "msg [FENSTERDA Probe*]\n"));
    ProcessResult r = runProcess({QStringLiteral("--batch"), script}, x11Env());
    EXPECT_EQ(r.status, 7) << r.err.toStdString();
    EXPECT_EQ(messages(r), QStringList{QStringLiteral("1")}) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("click on another program's window was not sent")), 1) << r.err.toStdString();
    probe.waitForReadyRead(300);
    EXPECT_FALSE(probe.readAll().contains("press"));
}

// The offscreen platform on the same display sees only the runtime's own
// windows: the other program's counts as not found and is left alone.
TEST_F(X11WindowsTest, OffscreenSeesOnlyItsOwnWindows) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    QProcess& probe = startClient({QStringLiteral("qt"), QStringLiteral("Probe Fenster")});
    ASSERT_TRUE(waitFor([&] {
        return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QStringLiteral("^Probe Fenster$")})
                    .trimmed()
                    .isEmpty();
    }));
    const QString script = build(QStringLiteral(
        ".title T\n"
        "view Eigenes|G'E'X'100'Y'100'W'50'H'30'\n"
        "msg [FENSTERDA Probe*]/[FENSTERDA BrenkoProbe]/[FENSTERDA Eigenes]\n"
        "window T'Probe*'C\n"
        "exit C\n"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ProcessResult r = runProcess({QStringLiteral("--batch"), QStringLiteral("--trace"), script}, env);
    EXPECT_EQ(messages(r), QStringList{QStringLiteral("0/0/1")}) << r.out.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("other programs' windows are unavailable")), 1) << r.err.toStdString();
    EXPECT_FALSE(probe.waitForFinished(500));
    EXPECT_EQ(probe.state(), QProcess::Running);
}

#endif

}  // namespace
}  // namespace brenko::test
