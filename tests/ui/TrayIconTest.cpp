// The icon in the notification area: what each command makes of it (the
// unattended lines), the clicks of the scripted user as the events a tray
// host gives, its picture, the warning where no tray exists, and the
// runtime started as a program.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "tests/support/XServer.h"
#include "tests/ui/PlayTest.h"
#include "ui/TrayIcon.h"
#include "ui/UiState.h"

namespace brenko::test {
namespace {

// Decodes a UTF-8 literal, so texts such as "Grüße" or "Geändert" keep their umlauts when compared
// with what the runtime logs.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds the exact tray record the runtime logs. The text goes through jsonQuote, so a tip holding
// CR LF, such as "Grüße\r\nWelt", matches the escaped form. Visible false is the line written when
// the icon is removed.
QString trayLine(const QString& text, bool visible) {
    return QStringLiteral("{\"kind\":\"tray\",\"text\":%1,\"visible\":%2}")
        .arg(jsonQuote(text), visible ? QStringLiteral("true") : QStringLiteral("false"));
}

// Keeps only the tray records of the dialog log, in their original order. Message boxes and other
// records therefore do not disturb the comparison. An empty list means no icon was ever shown or
// removed.
QStringList trayLines(const ScriptResult& r) {
    QStringList out;
    for (const QString& l : r.dialogs)
        if (l.startsWith(u"{\"kind\":\"tray\"")) out << l;
    return out;
}

// Labels for every event of the icon; each notes its letters in L, the
// right button's release shows them.
const QString kEvents = QStringLiteral(
    "label Taskleiste_MaustasteLinks_unten\nset L=[L]LU \nreturn\n"
    "label Taskleiste_MaustasteLinks_oben\nset L=[L]LO \nreturn\n"
    "label Taskleiste_MaustasteLinks_DoppelKlick\nset L=[L]LD \nreturn\n"
    "label Taskleiste_MaustasteRechts_unten\nset L=[L]RU \nreturn\n"
    "label Taskleiste_MaustasteRechts_oben\nset L=[L]RO \nmsg [L]\nreturn\n"
    "label Taskleiste_MaustasteRechts_DoppelKlick\nset L=[L]RD \nreturn\n");

class TrayIconTest : public ViewTest {};

// Each case runs a fresh script and expects its tray lines in order, ending with the hide line
// that the program end writes for a still-shown icon.
TEST_F(TrayIconTest, EachShowChangeAndRemovalIsALine) {
    // 63 characters is the longest tip kept. The second case appends "bcd" to it, and those three
    // letters must be gone from both lines.
    const QString tip63 = QString(63, u'a');
    struct Case {
        QString commands;
        QStringList lines;   // the program end's removal included
    } cases[] = {
        {QStringLiteral("tray Hallo|E\n"), {trayLine(q("Hallo"), true), trayLine(q("Hallo"), false)}},
        // the tip is cut to the record's field
        {QStringLiteral("tray %1bcd|E\n").arg(tip63), {trayLine(tip63, true), trayLine(tip63, false)}},
        {QStringLiteral("tray Grüße¶Welt|e\n"), {trayLine(q("Grüße\r\nWelt"), true), trayLine(q("Grüße\r\nWelt"), false)}},
        // a second E changes the tip; without E the icon goes, once (the
        // line names the icon that went)
        {QStringLiteral("tray eins|E\ntray zwei|E\ntray drei|\ntray vier|X\n"),
         {trayLine(q("eins"), true), trayLine(q("zwei"), true), trayLine(q("zwei"), false)}},
        // without a shown icon, removing says nothing
        {QStringLiteral("tray nichts|\ntray nichts\n"), {}},
        // three parts only when the rest holds a second "|": tip, options, icon file
        {QStringLiteral("tray a|b|E|\n"), {trayLine(q("a|b"), true), trayLine(q("a|b"), false)}},
        {QStringLiteral("tray a|E|b|\n"), {}},
        {QStringLiteral("tray Bild|E|kein.png\ntray Bild|E|kein.png\n"),
         {trayLine(q("Bild"), true), trayLine(q("Bild"), true), trayLine(q("Bild"), false)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands.toStdString());
        ScriptResult r = run(QStringLiteral(".title T\n") + c.commands);
        EXPECT_EQ(r.status, 7);
        EXPECT_EQ(trayLines(r), c.lines);
    }
}

// TrayTip is checked directly. 64 and 2^20 characters both come out as 63, and the text stops at
// its first NUL, so "vor\0nach" gives "vor". An empty text stays empty.
TEST_F(TrayIconTest, TipIsCutAtTheFieldAndAtAZero) {
    const struct {
        QString text, tip;
    } rows[] = {
        {QString(), QString()},
        {QString(63, u'x'), QString(63, u'x')},
        {QString(64, u'x'), QString(63, u'x')},
        {QString(1 << 20, u'x'), QString(63, u'x')},
        {QStringLiteral("vor") + QChar(0) + QStringLiteral("nach"), QStringLiteral("vor")},
    };
    for (const auto& row : rows) EXPECT_EQ(TrayTip(row.text), row.tip) << row.text.size();
}

TEST_F(TrayIconTest, AMegabyteTooltipIsCut) {
    // 2^20 characters, doubled twenty times.
    QString listing = QStringLiteral(".title T\nset X=x\n");
    // Each round doubles X: 1, 2, 4 … and after 20 rounds 2^20 = 1048576, which N must report.
    for (int i = 0; i < 20; ++i) listing += QStringLiteral("set X=[X][X]\n");
    listing += QStringLiteral("set N=[LEN [X]]\ntray [X]|E\nwait E\n");
    // The dump is taken while the script waits at "wait E", so the icon is still shown.
    ScriptResult r = play(listing, QStringLiteral("dump\n"));
    EXPECT_EQ(r.var(q("N")), q("1048576"));
    EXPECT_EQ(trayLines(r).value(0), trayLine(QString(63, u'x'), true));
    // The dump's tray object carries the same cut tip as the logged line, not the megabyte.
    EXPECT_EQ(lines(r, q("windows")).value(0).value(u"tray").toObject().value(u"text").toString(), QString(63, u'x'));
}

// Trace of the three scripted actions. "click" gives "LU LO ". "dblclick" gives "LU LO LD LO "
// (its first press as a click, then the double click, then its release). "rclick" gives "RU RO ",
// and the RO handler shows the whole of L.
TEST_F(TrayIconTest, ClicksRaiseTheHostsEventsInOrder) {
    ScriptResult r = play(QStringLiteral(".title T\ntray Hallo|E\nwait E\n") + kEvents,
                          QStringLiteral("tray click\ntray dblclick\ntray rclick\n"));
    // A double click comes after the click of its first press; each
    // button's release follows its press.
    EXPECT_EQ(r.messages(), QStringList{q("LU LO LU LO LD LO RU RO ")});
}

// The LU handler pauses inside "wait P'0,15'B", yet LO is raised only after the handler has
// finished.
TEST_F(TrayIconTest, ReleaseWaitsForTheHandlerOfThePress) {
    // The press's handler waits (events run meanwhile); the release still
    // comes after it, and a label that is missing drops only its event.
    ScriptResult r = play(QStringLiteral(".title T\ntray Hallo|E\nwait E\n"
                                         "label Taskleiste_MaustasteLinks_unten\nset L=[L]LU \nwait P'0,15'B\nset L=[L]LU2 \nreturn\n"
                                         "label Taskleiste_MaustasteLinks_oben\nset L=[L]LO \nreturn\n"
                                         "label Taskleiste_MaustasteRechts_oben\nset L=[L]RO \nmsg [L]\nreturn\n"),
                          QStringLiteral("tray click\ntray rclick\n"));
    // No RU appears because no label Taskleiste_MaustasteRechts_unten exists; RO is still raised
    // and shows L.
    EXPECT_EQ(r.messages(), QStringList{q("LU LU2 LO RO ")});
}

// Run through the command line with " /++". The scripted click and rclick add nothing to L, so the
// Programm_Abbruch handler shows "Ende " with L empty.
TEST_F(TrayIconTest, WithoutTheMessageHookClicksRaiseNothing) {
    const QString script = build(QStringLiteral(".title T\ntray Hallo|E\nwait E\n") + kEvents +
                                 QStringLiteral("label Programm_Abbruch\nmsg Ende [L]\nreturn\n"));
    // The clicks come from a Player placed on the runtime by prepare before the run, not through
    // play().
    prepare = [](Runtime& rt) { rt.user = Player::fromText(QStringLiteral("tray click\ntray rclick\n")); };
    ScriptResult r = runCommandLine(script + QStringLiteral(" /++"));
    ASSERT_LT(r.status, 0);
    // The predicate never holds, so WaitForUser decides alone when to return. The dialog log is
    // then read again, because r.dialogs was taken before this wait.
    WaitForUser(*r.rt, [] { return false; });
    r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
    EXPECT_EQ(r.messages(), QStringList{q("Ende ")});
}

// The tray object of a dump.
QJsonObject trayOf(const QString& text, bool visible) {
    // The tray object a dump is expected to hold: only text and visible. A script that never
    // showed an icon dumps an empty text with visible false.
    return QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("visible"), visible}};
}

TEST_F(TrayIconTest, DumpShowsTheIconAndTrayActionsNeedOne) {
    ScriptResult r = play(QStringLiteral(".title T\ntray Da|E\nwait E\n"
                                         "label Taskleiste_MaustasteLinks_oben\ntray Geändert|E\nreturn\n"
                                         "label Taskleiste_MaustasteRechts_oben\ntray weg|\nreturn\n"),
                          QStringLiteral("dump\ntray click\ndump\ntray rclick\ndump\ntray click\ntray winken\n"));
    const auto dumps = lines(r, q("windows"));
    ASSERT_EQ(dumps.size(), 3);
    EXPECT_EQ(dumps[0].value(u"tray").toObject(), trayOf(q("Da"), true));
    EXPECT_EQ(dumps[1].value(u"tray").toObject(), trayOf(q("Geändert"), true));
    EXPECT_EQ(dumps[2].value(u"tray").toObject(), trayOf(q("Geändert"), false));   // the tip of the icon that went
    // The windows are dumped as before.
    EXPECT_EQ(dumps[0].value(u"windows").toArray().size(), 1);
    const auto errors = lines(r, q("play-error"));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].value(u"line").toInt(), 6);
    EXPECT_EQ(errors[0].value(u"text").toString(), q("tray: no tray icon is shown"));
    EXPECT_EQ(errors[1].value(u"text").toString(), q("tray: expected click, dblclick or rclick"));

    // A script that never had an icon.
    ScriptResult none = play(QStringLiteral(".title T\nwait E\n"), QStringLiteral("dump\n"));
    EXPECT_EQ(lines(none, q("windows")).value(0).value(u"tray").toObject(), trayOf(QString(), false));
}

// Each case shows the icon with a file from the test folder. A loadable ICO must give a red
// picture; anything else must give exactly the runtime's own picture.
TEST_F(TrayIconTest, PictureFromAnIcoFileElseTheRuntimesOwn) {
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path(QStringLiteral("rot.ico")), "ICO"));
    ASSERT_TRUE(red.save(path(QStringLiteral("rot.png")), "PNG"));
    writeFile(QStringLiteral("kaputt.ico"), "kein Bild");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("ordner.ico")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("null.ico"))));
    // The test folder as a drive-Z path with backslashes and a trailing backslash, e.g. "/tmp/t"
    // becomes "Z:\tmp\t\".
    const QString dir = QStringLiteral("Z:") + QString(dir_.path()).replace(u'/', u'\\') + u'\\';
    const struct {
        const char* file;
        bool own;
    } cases[] = {
        {"rot.ico", true},      {"ROT.ICO", true},     {"rot.png", false},  // only ".ICO" files
        {"kaputt.ico", false},  {"fehlt.ico", false},  {"ordner.ico", false},
        {"null.ico", false},    // a device behind the name is never read
    };
    auto rt = makeRuntime();
    // An empty file name yields the runtime's own picture, the reference for every fallback case.
    const QImage runtimeIcon = TrayPicture(*rt, QString()).pixmap(16).toImage();
    ASSERT_FALSE(runtimeIcon.isNull());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ScriptResult r = run(QStringLiteral(".title T\ntray Bild|E|%1%2\nwait E\n").arg(dir, q(c.file)));
        ASSERT_TRUE(Ui(*r.rt).tray && Ui(*r.rt).tray->visible());
        const QImage shown = Ui(*r.rt).tray->icon().pixmap(16).toImage();
        // The middle pixel of the 16×16 picture shows whether the red file was used.
        if (c.own) EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::red));
        else EXPECT_EQ(shown, runtimeIcon);
    }
}

// A window system without a notification area: the script is told.
class WindowsWithoutTray : public WindowSystem {
public:
    // Overrides only name(), which answers "xcb".
    QString name() const override { return QStringLiteral("xcb"); }
};

TEST_F(TrayIconTest, NoNotificationAreaIsReported) {
    // The check is meaningful only where Qt finds no notification area; otherwise the icon would
    // simply appear.
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this session has a notification area";
    // Batch mode is turned off so the failure comes as a message box that the answers "5,3" can
    // reach. The first box takes 5 and the second takes 3.
    prepare = [](Runtime& rt) {
        rt.options.batch = false;
        rt.services.windowSystem = std::make_unique<WindowsWithoutTray>();
    };
    // Ignore the first warning, abort at the second.
    ScriptResult r = run(QStringLiteral(".title T\ntray Hallo|E\ntray Hallo|E\ntray Hallo|E\nset V=weiter\n"), q("5,3"));
    EXPECT_EQ(r.messages(), QStringList(2, q("Taskbar-Symbol konnte nicht erstellt werden\r\n")));
    EXPECT_TRUE(r.dialogs.value(0).contains(u"\"title\":\"Fehler Taskbar-Symbol\"")) << r.dialogs.value(0).toStdString();
    EXPECT_TRUE(trayLines(r).isEmpty());
    EXPECT_FALSE(Ui(*r.rt).tray->visible());
    EXPECT_EQ(r.status, 1);
    // The second answer ends the script: the third tray command and "set V" never run, and status
    // is 1.
    EXPECT_FALSE(r.rt->vars.contains(q("V")));
}

// Runs the runtime binary as its own process with a play file holding "tray rclick" and "dump".
// Four stdout lines are expected: the show record, the message box with "RU RO ", the dump ending
// in the tray object, and the removal at program end.
TEST_F(TrayIconTest, ProgramPrintsTheLinesAndTakesTheActions) {
    const QString script = build(QStringLiteral(".title T\ntray Läuft|E\nwait E\n") + kEvents);
    QFile play(path(QStringLiteral("klick.play")));
    ASSERT_TRUE(play.open(QIODevice::WriteOnly));
    play.write("tray rclick\ndump\n");
    play.close();
    const ProcessResult p = runProcess({QStringLiteral("--batch"), QStringLiteral("--play"), play.fileName(), script});
    EXPECT_EQ(p.status, 1) << p.err.toStdString();
    const QStringList out = p.lines();
    ASSERT_EQ(out.size(), 4) << p.out.toStdString();
    EXPECT_EQ(out[0], trayLine(q("Läuft"), true));
    EXPECT_TRUE(out[1].contains(u"\"text\":\"RU RO \"")) << out[1].toStdString();
    EXPECT_TRUE(out[2].endsWith(u"\"tray\":{\"text\":\"Läuft\",\"visible\":true}}")) << out[2].toStdString();
    EXPECT_EQ(out[3], trayLine(q("Läuft"), false));   // removed at program end
}

// ---- A real tray host: trayer on Xvfb, clicks by xdotool --------------------

class RealTrayTest : public ScriptTest {
protected:
    // Skips unless Xvfb, trayer and xdotool are all installed. It starts a 1024×768×24 X server,
    // then trayer as a 200×32-pixel panel on the top edge, which acts as the tray host.
    void SetUp() override {
        ScriptTest::SetUp();
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || trayer.isEmpty() || xdotool_.isEmpty())
            GTEST_SKIP() << "Xvfb, trayer and xdotool are not installed";
        display_ = StartXvfb(server_, xvfb, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
        ASSERT_FALSE(display_.isEmpty()) << "Xvfb did not start";
        host_.setProcessEnvironment(onDisplay());
        host_.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--height"),
                             QStringLiteral("32"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                             QStringLiteral("--width"), QStringLiteral("200")});
        ASSERT_TRUE(host_.waitForStarted(5000));
    }
    void TearDown() override {
        // Stops the runtime, then the host, then the X server, so clients go before their display.
        // Each gets five seconds after terminate before it is killed.
        for (QProcess* p : {&runtime_, &host_, &server_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished(5000);
        }
    }
    QProcessEnvironment onDisplay() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        return env;
    }
    // Runs xdotool on the test display and returns its trimmed stdout. The result is empty when
    // nothing matched or the tool failed.
    QString xdotool(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(onDisplay());
        p.start(xdotool_, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The runtime's only visible window: its icon in the tray.
    QString iconWindow() {
        // Searches by window class; several ids come back one per line, and callers take the
        // first.
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                        QStringLiteral("brenko")});
    }
    // Waits until the file holds the text; what it holds then.
    QString waitForFile(const QString& file, const QString& text) {
        QElapsedTimer t;
        t.start();
        QString seen;
        while (t.elapsed() < 10000) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) seen = QString::fromLatin1(f.readAll());
            if (seen.contains(text)) break;
            QThread::msleep(50);
        }
        return seen;
    }

    QString xdotool_, display_;
    QProcess server_, host_, runtime_;
};

TEST_F(RealTrayTest, ClicksOnTheHostsIconAndItsRemoval) {
    const QString ini = path(QStringLiteral("ereignisse.ini"));
    // After each release, the LO and RO handlers write L into the INI file; the test reads that
    // file, having no other view into the separate process.
    const QString note = QStringLiteral("iniwrite %1|E|L|[L]\n").arg(ini);
    const QString script = build(QStringLiteral(".title T\ntray Echt|E\nwait E\n"
                                                "label Taskleiste_MaustasteLinks_unten\nset L=[L]LU \nreturn\n"
                                                "label Taskleiste_MaustasteLinks_oben\nset L=[L]LO \n%1return\n"
                                                "label Taskleiste_MaustasteLinks_DoppelKlick\nset L=[L]LD \nreturn\n"
                                                "label Taskleiste_MaustasteRechts_unten\nset L=[L]RU \nreturn\n"
                                                "label Taskleiste_MaustasteRechts_oben\nset L=[L]RO \ntray weg|\n%1return\n")
                                     .arg(note));
    QProcessEnvironment env = processEnvironment(onDisplay());
    // The xcb platform makes the runtime's icon a window of this X server, where trayer can embed
    // it.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A desktop's own tray on the session bus would take the icon instead.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    runtime_.setProcessEnvironment(env);
    runtime_.setWorkingDirectory(dir_.path());
    runtime_.start(QStringLiteral(BRENKO_BIN), {script});
    ASSERT_TRUE(runtime_.waitForStarted(5000));
    QString icon;
    QElapsedTimer t;
    t.start();
    // The icon is polled every 100 ms for up to 15 s; only the first window id found is kept.
    while (icon.isEmpty() && t.elapsed() < 15000) {
        QThread::msleep(100);
        icon = iconWindow().section(u'\n', 0, 0);
    }
    ASSERT_FALSE(icon.isEmpty()) << "the icon did not appear in the tray: "
                                 << QString::fromUtf8(runtime_.readAllStandardError()).toStdString();
    // Moves the pointer to (8, 8) inside the icon's window, then clicks with the given button and
    // options.
    auto click = [&](const QStringList& how) {
        xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), icon, QStringLiteral("8"),
                            QStringLiteral("8"), QStringLiteral("click")} + how);
    };
    click({QStringLiteral("1")});
    EXPECT_TRUE(waitForFile(ini, QStringLiteral("L=LU LO ")).contains(u"L=LU LO "));
    // Waiting past the double-click time keeps this single click from merging with the double
    // click that follows.
    QThread::msleep(700);   // beyond the double-click time
    // Two presses of button 1, 80 ms apart, are read by the host as a double click.
    click({QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
           QStringLiteral("1")});
    EXPECT_TRUE(waitForFile(ini, QStringLiteral("L=LU LO LU LO LD LO ")).contains(u"L=LU LO LU LO LD LO "));
    QThread::msleep(700);
    click({QStringLiteral("3")});
    const QString all = QStringLiteral("L=LU LO LU LO LD LO RU RO ");
    EXPECT_TRUE(waitForFile(ini, all).contains(all)) << waitForFile(ini, all).toStdString();
    // Removed by the right button's handler.
    t.restart();
    while (!iconWindow().isEmpty() && t.elapsed() < 10000) QThread::msleep(50);
    // The RO handler's "tray weg|" must make the icon's window disappear from the tray.
    EXPECT_TRUE(iconWindow().isEmpty());
}

}  // namespace
}  // namespace brenko::test
