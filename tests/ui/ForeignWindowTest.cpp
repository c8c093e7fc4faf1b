// Windows of any program where only our own are seen (offscreen): the
// window search through the names and the window loop, the window command
// acting on our view windows, the mouse command's shapes, moves and clicks
// raising the events a user's hand raises, and the trace's notice.
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <sys/stat.h>

#include "tests/ui/PlayTest.h"
#include "ui/UiState.h"
#include "ui/ViewWindow.h"
#include "values/NumberText.h"

namespace brenko::test {
namespace {

// Three windows, one of them hidden; A and B do not overlap.
const QString kWindows = QStringLiteral(
    ".title T\n"
    "view Erstes Fenster|G'A'X'10'Y'20'W'100'H'50'\n"
    "view Verborgen|G'V'X'10'Y'20'W'50'H'50'1\n"
    "view Zweites Fenster|G'B'X'150'Y'20'W'60'H'40'\n");

TEST_F(ViewTest, NamesFindOurOwnWindows) {
    ScriptResult r = run(kWindows +
                         "msg [FENSTERDA erst*]/[FENSTERDA verb*]/[FENSTERDA Verborgen]/[FENSTERDA nichts]/"
                         "[FENSTER.SICHTBAR Verborgen]/[FENSTER.SICHTBAR nichts]/[FENSTER.TITEL]\n"
                         // the target stays for names without a query
                         "msg [FENSTERTITEL *FENSTER]/[FENSTER.TIEFE]/[FENSTER.NACHFOLGER]/[FENSTER.NACHFOLGER]/"
                         "[FENSTER.TIEFE]/[FENSTERDA]\n"
                         "set N=[FENSTER.NUMMER Zweites*]\n"
                         "msg [FENSTERTITEL #NUMMER=[N]]/[FENSTERTITEL #NUMMER=0]/[FENSTERTITEL #POSITION=20;30]/"
                         "[FENSTERTITEL #POSITION=200;150]/[FENSTERTITEL #NUMMER=]\n"
                         "msg [FENSTER.X Erstes*]/[FENSTER.Y]/[FENSTER.BREITE]/[FENSTER.HÖHE]/"
                         "[Anzeige(A).X]/[Anzeige(A).Y]\n"
                         "msg [FENSTER.TASKID]/[FENSTER.FLAGS]\n"
                         "loop |Z'W'X'6'P'*Fenster'W'0'\nmsg Schleife [W]\nendloop\n"
                         // one window by its handle: one pass
                         "loop |Z'W'X'6'P'#NUMMER=[N]'W'0'\nmsg Nummer [W]\nendloop\n"
                         "exit C\n");
    const QStringList m = r.messages();
    ASSERT_EQ(m.size(), 8) << m.join(u'\n').toStdString();
    // hidden windows are not matched by a pattern, but by their exact title
    EXPECT_EQ(m[0], QStringLiteral("1/0/-1/0/0//"));
    EXPECT_EQ(m[1], QStringLiteral("Erstes Fenster/1/Zweites Fenster//0/0"));
    EXPECT_EQ(m[2], QStringLiteral("Zweites Fenster//Erstes Fenster//"));
    const QStringList geometry = m[3].split(u'/');
    ASSERT_EQ(geometry.size(), 6);
    EXPECT_EQ(geometry[0], geometry[4]);   // our frame is the window's own position
    EXPECT_EQ(geometry[1], geometry[5]);
    EXPECT_EQ(geometry[0], QStringLiteral("10,05"));
    EXPECT_TRUE(geometry[2].startsWith(QStringLiteral("10"))) << m[3].toStdString();
    const QStringList task = m[4].split(u'/');
    EXPECT_EQ(task[0], QString::number(QCoreApplication::applicationPid()));
    const qulonglong flags = task[1].toULongLong();
    EXPECT_TRUE(flags & 0x10000000u) << flags;    // visible
    EXPECT_TRUE(flags & 0x00C00000u) << flags;    // with a caption
    EXPECT_EQ(m.mid(5), (QStringList{"Schleife Erstes Fenster", "Schleife Zweites Fenster", "Nummer Zweites Fenster"}));
}

TEST_F(ViewTest, WindowCommandPlacesOurWindows) {
    // 1 mm is 3.7795 px; the screen is 1024 x 768 px, 270.93 x 203.2 mm.
    struct Case {
        const char* command;
        const char* read;   // FENSTER.X/Y/BREITE/HÖHE of the target afterwards
    } cases[] = {
        {"window T'Zweites*'X'20'Y'30'", "20,11/29,9/60,06/39,95"},
        {"window T'zweites*'X'-50'", "220,93/20,11/60,06/39,95"},     // from the right edge
        {"window T'Zweites*'Y'-50'", "150,02/153,19/60,06/39,95"},    // from the bottom edge
        {"window T'Zweites*'W'100'", "150,02/20,11/100,01/39,95"},    // the position stays
        {"window T'Zweites*'H'10'W'20'", "150,02/20,11/20,11/10,05"},
        {"window T'Zweites*'Z", "105,3/81,49/60,06/39,95"},          // centred on the screen
        {"window T'Zweites*'AX'0'", "150,02/20,11/60,06/39,95"},      // A: no placing
        {"window T'nichts'X'0'", "150,02/20,11/60,06/39,95"},         // not found: the command ends
        {"window T'Zweites*'Q'1'K'2'", "150,02/20,11/60,06/39,95"},   // unknown letters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ScriptResult r = run(kWindows + QString::fromUtf8(c.command) +
                             "\nmsg [FENSTER.X Zweites*]/[FENSTER.Y]/[FENSTER.BREITE]/[FENSTER.HÖHE]\nexit C\n");
        EXPECT_EQ(r.messages(), QStringList{QString::fromUtf8(c.read)});
    }
}

TEST_F(ViewTest, WindowCommandAndNamesChangeOurWindows) {
    ScriptResult r = run(kWindows +
                         "window T'Zweites*'N'Umbenannt'\n"
                         "msg [FENSTERDA Zweites*]/[FENSTERTITEL Umbenannt]\n"
                         "window T'Umbenannt'P'100'\n"
                         "set FENSTER.TITEL Erstes*=Neu [FENSTER.NUMMER]\n"
                         "set FENSTER.BREITE=50\n"
                         "set FENSTER.X=5\n"
                         "msg [Anzeige(A).X]/[Anzeige(A).Breite]/[FENSTERDA Neu*]\n"
                         "set FENSTER.SCHLIEßEN Umbenannt=1\n"
                         "msg [FENSTERDA Umbenannt]\n"
                         "wait E\n"
                         "label Anzeige(B)_Schließen\nmsg zu\nreturn\n");
    ASSERT_EQ(r.status, -1);
    const QStringList m = r.messages();
    ASSERT_EQ(m.size(), 4) << m.join(u'\n').toStdString();
    EXPECT_EQ(m[0], QStringLiteral("0/Umbenannt"));
    EXPECT_EQ(m[1], QStringLiteral("5,03/50,01/1"));
    EXPECT_EQ(m[2], QStringLiteral("zu"));   // asked to close as a user would
    EXPECT_EQ(m[3], QStringLiteral("0"));
    ViewWindow* a = Ui(*r.rt).find(QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->windowTitle().startsWith(QStringLiteral("Neu ")));
}

TEST_F(ViewTest, WindowStatesAndTransparency) {
    struct Case {
        const char* lines;
        bool minimised, maximised;
        double opacity;
    } cases[] = {
        {"window T'Zweites*'I", true, false, 1},
        {"window T'Zweites*'M", false, true, 1},
        {"window T'Zweites*'MX'0'\nwindow T'Zweites*'R", false, false, 1},
        {"set FENSTER.FLAGS Zweites*=536870912", true, false, 1},     // the minimised bit
        {"set FENSTER.SYSTEMBEFEHL Zweites*=61488", false, true, 1},  // maximise
        {"set FENSTER.MESSAGE Zweites*=274,61472", true, false, 1},   // the system command as a message
        {"set WINMESSAGE=[FENSTER.NUMMER Zweites*],274,61488,0", false, true, 1},
        {"set FENSTER.MESSAGE Zweites*=274", false, false, 1},        // missing parts are 0
        {"set FENSTER.MESSAGE Zweites*=12,61472", false, false, 1},   // other messages do nothing
        {"window T'Zweites*'P'100'", false, false, 0},
        {"window T'Zweites*'P'50'", false, false, 128 / 255.0},
        {"window T'Zweites*'P'100'\nset FENSTER.TRANSPARENZ=0", false, false, 1},
        {"window T'Zweites*'P'-20'", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ScriptResult r = run(kWindows + QString::fromUtf8(c.lines) + "\nwait E\n");
        ASSERT_EQ(r.status, -1);
        ViewWindow* b = Ui(*r.rt).find(QStringLiteral("B"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->isMinimized(), c.minimised);
        EXPECT_EQ(b->isMaximized(), c.maximised);
        EXPECT_NEAR(b->windowOpacity(), c.opacity, 0.01);
    }
}

// A window with a button at the centre of the screen (512, 384).
const QString kTarget = QStringLiteral(
    ".title T\n"
    "view Ziel|G'W'X'0'Y'0'W'200'H'150'E\n"
    "element OK|I'b'X'90'Y'90'W'60'H'20'\n");

// What a label of each mouse event of the window and the button shows.
const QString kMouseLabels = QStringLiteral(
    "wait E\n"
    "label Anzeige_Element_b_Klick\nmsg Klick [BILDSCHIRM.MAUSXP]/[BILDSCHIRM.MAUSYP]\nreturn\n"
    "label Anzeige_Element_b_Maustaste_unten\nmsg b unten [Anzeige.MausKnopf]\nreturn\n"
    "label Anzeige_Klick\nmsg Fensterklick\nreturn\n"
    "label Anzeige_DoppelKlick\nmsg doppelt\nreturn\n"
    "label Anzeige_Maustaste_unten\nmsg unten [Anzeige.MausKnopf] [Anzeige.MausXP]/[Anzeige.MausYP]\nreturn\n"
    "label Anzeige_Maustaste_oben\nmsg oben\nreturn\n"
    "label Anzeige_Mausbewegung\nmsg bewegt [Anzeige.MausXP]/[Anzeige.MausYP]\nreturn\n");

// The pointer away from every window: each run starts with it there.
void pointerAway() {
    QCursor::setPos(QPoint(1020, 760));
    QCoreApplication::processEvents();
}

// The mouse command over our own window raises what the scripted user's
// "mouse" action raises at the same pixel. X and Y are given as shares of
// the screen that make whole pixels.
TEST_F(ViewTest, MouseCommandRaisesWhatAHandRaises) {
    // Where the client area lies on the screen (the offscreen frame).
    pointerAway();
    ScriptResult probe = run(kTarget + "wait E\n");
    ASSERT_NE(Ui(*probe.rt).find(QStringLiteral("W")), nullptr);
    const QPoint origin = Ui(*probe.rt).find(QStringLiteral("W"))->client->mapToGlobal(QPoint(0, 0));
    struct Case {
        int x, y;           // in the client area
        int click;          // T'n'
        const char* how;    // the hand's button
    } cases[] = {
        {40, 20, 1, "left"},   {40, 20, 2, "right"},   {40, 20, 4, "double"},
        {510, 382, 1, "left"}, {510, 382, 2, "right"}, {510, 382, 4, "double"},   // on the button
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3").arg(c.x).arg(c.y).arg(QLatin1String(c.how)).toStdString());
        const QPoint at = origin + QPoint(c.x, c.y);
        const QString command = QStringLiteral("mouse A''S''X'%1'Y'%2'T'%3'\n")
                                    .arg(NumberToText(at.x() / 1024.0), NumberToText(at.y() / 768.0))
                                    .arg(c.click);
        pointerAway();
        ScriptResult byCommand = run(kTarget + command + kMouseLabels);
        pointerAway();
        ScriptResult byHand =
            play(kTarget + kMouseLabels, QStringLiteral("mouse W %1 %2 %3\n").arg(c.x).arg(c.y).arg(QLatin1String(c.how)));
        EXPECT_FALSE(byCommand.messages().isEmpty());
        EXPECT_EQ(byCommand.messages(), byHand.messages());
    }
}

TEST_F(ViewTest, MouseCommandMovesThePointerAndClicksWhereItIs) {
    // The client area lies 2 pixels in from the window's corner (offscreen).
    struct Case {
        const char* lines;
        QStringList messages;
    } cases[] = {
        // the centre of the screen, on the button, in shares written either way
        {"mouse B''S''X'0.5'Y'0.5'T'1'", {"b unten 1", "Klick 512/384"}},
        {"mouse B''S''X'0,5'Y'0,5'T'1'", {"b unten 1", "Klick 512/384"}},
        // millimetres from 1 on; the other coordinate stays
        {"mouse A''S''X'10'Y'10'", {"bewegt 36/36"}},
        {"mouse A''S''X'0.5'Y'1'", {"bewegt 510/2"}},
        // the pointer stays where it was put; a later click goes there
        {"mouse A''S''X'0.5'Y'0.5'\nset BILDSCHIRM.MAUSKNOPF=1", {"b unten 1", "Klick 512/384"}},
        {"mouse A''S''T'1'X'0.5'Y'0.5'", {"b unten 1", "Klick 512/384"}},   // moved, then clicked
        {"mouse A''S''X'0.1'Y'0.1'T'2'V", {"bewegt 100/75", "unten 2 100/75", "oben"}},
        // nothing of ours under the pointer: a beep, no event
        {"mouse A''S''X'0.99'Y'0.99'T'1'", {}},
        {"mouse A''S''X'1e300'Y'-1e300'T'99'", {}},
        {"mouse A''S''T'1'", {}},
        // S must be the second option; T'0' or an unknown click only moves
        {"mouse A''X'0.5'Y'0.5'T'1'", {}},
        {"mouse S''X'0.5'Y'0.5'T'1'", {}},
        {"mouse A''S''X'0.1'Y'0.1'T'0'", {"bewegt 100/75"}},
        {"mouse A''S''X'0.1'Y'0.1'T'7'", {"bewegt 100/75"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        pointerAway();
        ScriptResult r = run(kTarget + QString::fromUtf8(c.lines) + "\n" + kMouseLabels);
        EXPECT_EQ(r.messages(), c.messages);
    }
}

TEST_F(ViewTest, MouseCommandShapesAndSelection) {
    struct Case {
        const char* line;
        Qt::CursorShape window;   // on the current view window
        int screen;               // the shape over all our windows, -1 none
        bool selection;
    } cases[] = {
        {"mouse C''Q", Qt::CrossCursor, -1, false},
        {"mouse D''QW", Qt::IBeamCursor, -1, true},
        {"mouse O''Q", Qt::BusyCursor, -1, false},        // after N: one less
        {"mouse Q''Q", Qt::SizeAllCursor, -1, false},
        {"mouse C''Q\nmouse A''Q", Qt::ArrowCursor, -1, false},
        {"mouse L", Qt::ArrowCursor, Qt::WaitCursor, false},
        {"mouse N", Qt::ArrowCursor, Qt::BlankCursor, false},
        {"mouse N\nmouse A", Qt::ArrowCursor, -1, false},
        {"mouse C''Z'fehlt.cur'Q", Qt::CrossCursor, -1, false},   // a missing file: the standard shape
        {"mouse Z", Qt::ArrowCursor, -1, false},                   // no shape letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        ScriptResult r = run(kTarget + QString::fromUtf8(c.line) + "\nwait E\n");
        ASSERT_EQ(r.status, -1);
        ViewWindow* w = Ui(*r.rt).find(QStringLiteral("W"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->cursor().shape(), c.window);
        EXPECT_EQ(w->enableSelection, c.selection);
        const QCursor* over = QGuiApplication::overrideCursor();
        EXPECT_EQ(over ? int(over->shape()) : -1, c.screen);
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
}

// A pointer from a picture file; a file that is no picture, a folder or a
// FIFO (never waited on) leave the standard shape.
TEST_F(ViewTest, MouseCommandPointerFromAFile) {
    QImage arrow(16, 16, QImage::Format_ARGB32);
    arrow.fill(Qt::red);
    ASSERT_TRUE(arrow.save(path(QStringLiteral("pfeil.png"))));
    writeFile(QStringLiteral("kaputt.cur"), "kein Bild");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    struct Case {
        const char* file;
        Qt::CursorShape shape;
    } cases[] = {
        {"pfeil.png", Qt::BitmapCursor},
        {"kaputt.cur", Qt::CrossCursor},
        {"fifo", Qt::CrossCursor},
        {"", Qt::CrossCursor},
        {"fehlt.cur", Qt::CrossCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = path(QString::fromUtf8(c.file));
        ScriptResult r = run(kTarget + QStringLiteral("mouse C''Z'%1'Q\nwait E\n").arg(file));
        ASSERT_EQ(r.status, -1);
        ViewWindow* w = Ui(*r.rt).find(QStringLiteral("W"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->cursor().shape(), c.shape);
    }
}

// Offscreen, the trace says once that other programs' windows are not seen;
// without the trace nothing is said.
TEST_F(ViewTest, TraceTellsOnceThatOthersWindowsAreUnavailable) {
    const QString script = build(kWindows + "msg [FENSTERDA x*][FENSTERDA y*]\nwindow T'z'\nexit C\n");
    const QRegularExpression notice(QStringLiteral("brenko: other programs' windows are unavailable on this display "
                                                   "\\(offscreen\\)"));
    ProcessResult traced = runProcess({QStringLiteral("--batch"), QStringLiteral("--trace"), script});
    EXPECT_EQ(traced.err.count(notice), 1) << traced.err.toStdString();
    ProcessResult quiet = runProcess({QStringLiteral("--batch"), script});
    EXPECT_EQ(quiet.err.count(notice), 0) << quiet.err.toStdString();
    EXPECT_TRUE(quiet.out.contains(QStringLiteral("\"text\":\"00\""))) << quiet.out.toStdString();
}

}  // namespace
}  // namespace brenko::test
