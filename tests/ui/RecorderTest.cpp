// Recording the user: actions become play-file lines that the scripted user
// plays back to the same state, key presses become the send-keys notation,
// menu items are named by paths the player finds again, and a session under
// a real X server (Xvfb, driven by xdotool) replays to the same result.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/SendKeys.h"
#include "platform/Keys.h"
#include "tests/support/XServer.h"
#include "tests/ui/PlayTest.h"
#include "ui/Menus.h"
#include "ui/Recorder.h"
#include "ui/UiState.h"

namespace brenko::test {
namespace {

using K = RecordedAction::Kind;

// Builds an action from UTF-8 window and element names, with no point, so that FormatAction treats
// it as aimed at a named element.
RecordedAction action(K kind, const char* window, const char* element, const QString& text = QString(), int n = 0) {
    RecordedAction a;
    a.kind = kind;
    a.window = QString::fromUtf8(window);
    a.element = QString::fromUtf8(element);
    a.text = text;
    a.n = n;
    return a;
}

// An unreadable or missing file yields an empty array, so the comparisons simply fail instead of
// stopping the test.
QByteArray contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Adds a position and a button and sets hasPoint; with these, an element without a usable name is
// written as a "mouse" line at that point.
RecordedAction at(RecordedAction a, QPoint p, RecordedAction::Button b = RecordedAction::Button::Left) {
    a.point = p;
    a.hasPoint = true;
    a.button = b;
    return a;
}

// Each action must format to exactly the expected play lines. As a worked case, "ab\ncd+(1)\n"
// becomes three lines: "ab" typed into W.m, then "cd+(1)" sent to the window after an Enter as
// {ENTER}cd{+}{(}1{)}, then a lone {ENTER} for the final line break.
TEST(RecorderFormat, ActionsBecomePlayLines) {
    RecordedAction size = action(K::Size, "W", "");
    size.size = QSize(500, 400);
    struct Case {
        RecordedAction action;
        QStringList lines;
    } cases[] = {
        {action(K::Click, "W", "ok"), {"click W.ok"}},
        {action(K::DoubleClick, "W", "ok"), {"dblclick W.ok"}},
        {action(K::RightClick, "Haupt", "Liste1"), {"rclick Haupt.Liste1"}},
        // an element the resolver cannot name is clicked where it lies
        {at(action(K::Click, "W", ""), {12, 34}), {"mouse W 12 34"}},
        {at(action(K::RightClick, "W", "zwei Worte"), {12, 34}), {"mouse W 12 34 right"}},
        {at(action(K::DoubleClick, "W", ""), {0, 7}), {"mouse W 0 7 double"}},
        {action(K::Click, "W", ""), {"# not recorded: click: an element without a name of its own on W"}},
        // a window the player cannot name: nothing to replay
        {action(K::Click, "", "ok"), {"# not recorded: click: a window without a name of its own"}},
        {action(K::Close, "A.B", ""), {"# not recorded: close: a window without a name of its own"}},
        {action(K::Close, "Mein Fenster", ""), {"# not recorded: close: a window without a name of its own"}},
        // the text as it stands; blanks at either end are kept
        {action(K::Type, "W", "t", "Grüße, ja"), {"type W.t Grüße, ja"}},
        {action(K::Type, "W", "t", " x "), {"type W.t  x "}},
        {action(K::Type, "W", "t", ""), {"type W.t "}},
        // later lines follow an Enter, in the notation of the keys
        {action(K::Type, "W", "m", "ab\ncd+(1)\n"), {"type W.m ab", "keys W {ENTER}cd{+}{(}1{)}", "keys W {ENTER}"}},
        {action(K::Type, "W", "", "x"), {"# not recorded: type: an element without a name of its own on W"}},
        {action(K::Keys, "W", "l", "{DOWN}"), {"keys W.l {DOWN}"}},
        {action(K::Keys, "W", "", "^s"), {"keys W ^s"}},   // to the window's focus
        {action(K::Select, "W", "k", QString(), 3), {"select W.k 3"}},
        {action(K::Select, "W", "", QString(), 3), {"# not recorded: select: an element without a name of its own on W"}},
        {action(K::Menu, "W", "", "Datei/Öffnen"), {"menu W Datei/Öffnen"}},
        {action(K::Menu, "W", "", ""), {"# not recorded: menu: an item outside the window's menus"}},
        {at(action(K::Mouse, "W", ""), {-3, 5}, RecordedAction::Button::Right), {"mouse W -3 5 right"}},
        {at(action(K::Move, "W", ""), {-10, 20}), {"move W -10 20"}},
        {size, {"size W 500 400"}},
        {action(K::Close, "W", ""), {"close W"}},
    };
    // SCOPED_TRACE labels any failure with the expected lines joined by '|'.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(u'|').toStdString());
        EXPECT_EQ(FormatAction(c.action), c.lines);
    }
}

// Checks a round trip: each key press is turned into notation, which is then parsed back; it must
// give exactly one stroke with the same character or virtual key and the same held modifiers.
TEST(RecorderFormat, KeyNotationSendsTheSameKey) {
    const auto none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        const char* notation;
        int vk;        // what the notation sends back
        char16_t ch;
        int held;
    } cases[] = {
        {Qt::Key_A, none, "a", "a", 'A', u'a', 0},
        {Qt::Key_A, shift, "A", "A", 'A', u'A', 0},   // the case carries Shift
        {Qt::Key_Adiaeresis, none, "ä", "ä", 0, u'ä', 0},
        {Qt::Key_Plus, shift, "+", "{+}", 0, u'+', 0},
        {Qt::Key_ParenLeft, shift, "(", "{(}", 0, u'(', 0},
        {Qt::Key_BraceRight, shift, "}", "{}}", 0, u'}', 0},
        {Qt::Key_AsciiTilde, shift, "~", "{~}", 0, u'~', 0},
        {Qt::Key_Space, none, " ", "{ }", 0, u' ', 0},
        {Qt::Key_Return, none, "\r", "{ENTER}", kVkReturn, 0, 0},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", "{ENTER}", kVkReturn, 0, 0},
        {Qt::Key_Escape, none, "\x1b", "{ESC}", 27, 0, 0},
        {Qt::Key_Tab, none, "\t", "{TAB}", 9, 0, 0},
        {Qt::Key_Backtab, shift, "", "+{TAB}", 9, 0, kModShift},
        {Qt::Key_Down, none, "", "{DOWN}", 40, 0, 0},
        {Qt::Key_PageDown, none, "", "{PGDN}", 34, 0, 0},
        {Qt::Key_F5, none, "", "{F5}", 116, 0, 0},
        {Qt::Key_F12, shift, "", "+{F12}", 123, 0, kModShift},
        {Qt::Key_Delete, ctrl | alt, "", "^%{DELETE}", 46, 0, kModControl | kModAlt},
        // Control and Alt type nothing: the key names the character
        {Qt::Key_C, ctrl, "\x03", "^c", 'C', u'c', kModControl},
        {Qt::Key_S, ctrl | shift, "\x13", "+^s", 'S', u's', kModControl | kModShift},
        {Qt::Key_X, alt, "", "%x", 'X', u'x', kModAlt},
        {Qt::Key_Plus, ctrl, "", "^{+}", 0, u'+', kModControl},
        {Qt::Key_Space, ctrl, "", "^{ }", 0, u' ', kModControl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notation);
        // For Ctrl+C, the control character "\x03" is ignored and the key itself names the letter,
        // giving "^c"; for Shift+A the capital "A" already carries Shift, so no modifier is held.
        const QString notation = KeyNotation(c.key, c.mods, QString::fromUtf8(c.text));
        EXPECT_EQ(notation, QString::fromUtf8(c.notation));
        const KeyParse parsed = ParseKeyText(notation);
        // ASSERT ends the whole test, so the first notation that fails to parse stops the
        // remaining cases.
        ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
        ASSERT_EQ(parsed.strokes.size(), 1u);
        const KeyStroke& k = parsed.strokes.front();
        // When a character is expected, it is what gets compared; otherwise the virtual key is. A
        // row that gives both, such as 'C' with u'c', also checks the virtual key.
        if (c.ch) EXPECT_EQ(k.ch, QChar(c.ch));
        else EXPECT_EQ(k.vk, c.vk);
        if (c.ch && c.vk) { EXPECT_EQ(k.vk, c.vk); }
        EXPECT_EQ(int(k.modifiers), c.held);
    }
    // Keys that alone do nothing, and keys without a name, are no action.
    for (int key : {int(Qt::Key_Shift), int(Qt::Key_Control), int(Qt::Key_Alt), int(Qt::Key_CapsLock), int(Qt::Key_Meta),
                    int(Qt::Key_VolumeUp)})
        EXPECT_EQ(KeyNotation(key, Qt::NoModifier, QString()), QString()) << key;
}

// IsEditingKey decides whether a key press becomes part of the typed text or is recorded as a key
// of its own. Return counts as editing only in a field of many lines and without Control; Tab
// never counts, not even there.
TEST(RecorderFormat, EditingKeysStayInTheFieldsText) {
    const auto none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        bool multiLine;
        bool editing;
    } cases[] = {
        {Qt::Key_A, none, "a", false, true},
        {Qt::Key_A, shift, "A", false, true},
        {Qt::Key_Space, none, " ", false, true},
        {Qt::Key_Backspace, none, "\b", false, true},
        {Qt::Key_Delete, none, "", false, true},
        {Qt::Key_Left, shift, "", false, true},
        {Qt::Key_Home, ctrl, "", false, true},
        {Qt::Key_V, ctrl, "\x16", false, true},
        {Qt::Key_Insert, shift, "", false, true},
        {Qt::Key_Return, none, "\r", true, true},    // a line break in a field of many lines
        // keys that do more than edit are recorded themselves
        {Qt::Key_Return, none, "\r", false, false},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", false, false},
        {Qt::Key_Return, ctrl, "", true, false},
        {Qt::Key_Escape, none, "\x1b", false, false},
        {Qt::Key_Tab, none, "\t", true, false},
        {Qt::Key_F1, none, "", false, false},
        {Qt::Key_S, ctrl, "\x13", false, false},
        {Qt::Key_A, alt, "", false, false},
    };
    for (const Case& c : cases) {
        // The trace shows the key and its modifiers in QKeySequence's text form.
        SCOPED_TRACE(QKeySequence(c.key | c.mods.toInt()).toString().toStdString());
        EXPECT_EQ(IsEditingKey(c.key, c.mods, QString::fromUtf8(c.text), c.multiLine), c.editing);
    }
}

// The fixture adds nothing of its own and uses ViewTest's play, lines, element and dumped helpers.
class RecorderTest : public ViewTest {};

// A window of 120 x 90 mm at the screen's corner.
const QString kWindow = QStringLiteral(".title T\nview Fenster|G'W'X'0'Y'0'W'120'H'90'\n");

// Every formatted action is played against the same window, followed by a dump. The test then
// compares one element's text, or the window's position or width, with the expected state.
TEST_F(RecorderTest, FormattedLinesPlayBackToTheSameState) {
    RecordedAction size = action(K::Size, "W", "");
    size.size = QSize(300, 200);
    struct Case {
        RecordedAction action;
        const char* element;   // the element whose text the dump shows after it, or the window
        const char* text;
    } cases[] = {
        {action(K::Type, "W", "m", "ab\ncd+(x)~{y}%^"), "m", "ab\r\ncd+(x)~{y}%^"},
        {action(K::Type, "W", "t", " Grüße "), "t", " Grüße "},
        {action(K::Select, "W", "k", QString(), 2), "k", "grün"},
        {action(K::Select, "W", "l", QString(), 3), "l", "drei"},
        {action(K::Keys, "W", "m", KeyNotation(Qt::Key_ParenLeft, Qt::ShiftModifier, QStringLiteral("("))), "m", "("},
        {action(K::Menu, "W", "", "Datei/Zuletzt/Eins"), "t", "eins gewählt"},
        {action(K::Click, "W", "ok"), "t", "geklickt"},
        {at(action(K::Move, "W", ""), {40, 30}), "", "40,30"},
        {size, "", "300"},
    };
    for (const Case& c : cases) {
        // The lines exactly as FormatAction writes them become the scripted user's actions, so a
        // formatting change that the player cannot read shows up here.
        const QStringList played = FormatAction(c.action);
        SCOPED_TRACE(played.join(u'|').toStdString());
        // Selections count from 1: "select W.k 2" shows "grün", the second of rot, grün and blau,
        // and "select W.l 3" shows "drei". A line break typed into m reads back as "\r\n".
        ScriptResult r = play(kWindow + QStringLiteral(
                                            "element OK|I'ok'X'5'Y'5'W'25'H'8'\n"
                                            "element |TI't'X'5'Y'20'W'50'H'8'\n"
                                            "element |TMI'm'X'60'Y'20'W'50'H'20'\n"
                                            "list eins¶zwei¶drei|I'l'X'5'Y'45'W'40'H'30'\n"
                                            "list rot¶grün¶blau|CI'k'X'60'Y'5'W'40'\n"
                                            "menu Datei|Zuletzt|z|S\n"
                                            "menu z|Eins|eins|\n"
                                            "wait E\n"
                                            "label Anzeige_Element_ok_Klick\nset Anzeige.Element t=geklickt\nreturn\n"
                                            "label Anzeige_Menü_eins_Klick\nset Anzeige.Element t=eins gewählt\nreturn\n"),
                              played.join(u'\n') + QStringLiteral("\ndump\n"));
        // The player reports any line it cannot carry out as a "play-error" line, and there must
        // be none.
        EXPECT_TRUE(lines(r, QStringLiteral("play-error")).isEmpty());
        // An empty element name means the window itself is checked.
        if (*c.element) {
            EXPECT_EQ(element(r, QString::fromUtf8(c.element)).value(u"text").toString(), QString::fromUtf8(c.text));
        } else {
            const QJsonObject w = dumped(r, QStringLiteral("W"));
            // A move is checked through the window's x and y, for example "40,30"; a size change
            // through its width, here 300.
            const QString seen = c.action.kind == K::Move
                                     ? QStringLiteral("%1,%2").arg(w.value(u"x").toInt()).arg(w.value(u"y").toInt())
                                     : QString::number(w.value(u"width").toInt());
            EXPECT_EQ(seen, QString::fromUtf8(c.text));
        }
    }
}

// Only a person's input is recorded: the scripted user's events and what the
// script does itself (moving its window, typing into a field, sending keys)
// leave the file as it was.
TEST_F(RecorderTest, ThePlayersAndTheScriptsOwnActionsAreNotRecorded) {
    // The recorder is created in prepare, before the script starts, so it is in place for every
    // event. Its owner is declared out here so that it outlives run.
    std::unique_ptr<Recorder> recorder;
    const QString file = path(QStringLiteral("aufnahme.txt"));
    prepare = [&](Runtime& rt) {
        QString why;
        recorder = Recorder::create(rt, file, &why);
        ASSERT_TRUE(recorder) << why.toStdString();
        rt.user = Player::fromText(QStringLiteral(
            "click W.ok\ndblclick W.ok\nrclick W.ok\ntype W.t abc\nkeys W.t {ENTER}\nselect W.l 2\nselect W.k 2\n"
            "menu W Datei/Öffnen\nmouse W 300 300 double\nmove W 10 20\nsize W 400 300\nclose W\n"));
    };
    ScriptResult r = run(kWindow + QStringLiteral(
                                       "menu Datei|Öffnen|auf|\n"
                                       "element OK|I'ok'X'5'Y'5'W'25'H'8'\n"
                                       "element |TI't'X'5'Y'20'W'50'H'8'\n"
                                       "list eins¶zwei¶drei|I'l'X'5'Y'45'W'40'H'30'\n"
                                       "list rot¶grün¶blau|CI'k'X'60'Y'5'W'40'\n"
                                       "wait E\n"
                                       "label Anzeige_Element_ok_Klick\n"
                                       "set Anzeige.X=[Anzeige.X]+1|C\nset Anzeige.Element t=vom Skript\n"
                                       "keys abc{TAB}|W\n"
                                       "return\n"));
    // A negative status means the script is still waiting; the wait lasts until the player has
    // used up its actions and closed the window.
    if (r.status < 0) WaitForUser(*r.rt, [] { return false; });
    // Destroying the recorder finishes the file before it is read.
    recorder.reset();
    const QStringList recorded = QString::fromUtf8(contents(file)).split(u'\n', Qt::SkipEmptyParts);
    // Only the header comment line may remain. Neither the player's twelve actions nor the
    // handler's own window move, field change and sent keys may appear.
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_TRUE(recorded.first().startsWith(u'#'));
}

// Every menu item's path must lead back to the same action through itemAt. Mnemonic '&' is
// dropped, "&&" becomes "&", and a caption containing '/' stays whole.
TEST_F(RecorderTest, MenuPathsLeadBackToTheirItems) {
    ScriptResult r = run(kWindow + QStringLiteral(
                                       "menu &Datei|&Neu|neu|\n"
                                       "menu &Datei|Zuletzt|z|S\n"
                                       "menu z|&Eins|eins|\n"
                                       "menu z|A/B|ab|\n"       // a caption with "/" of its own
                                       "menu &Datei|-|s|\n"
                                       "menu &Datei|Grau|grau|D'1'\n"
                                       "menu Hilfe|Über &&mehr|info|\n"
                                       "wait E\n"));
    // -1 shows the script is still waiting at "wait E", so its window can be inspected.
    ASSERT_EQ(r.status, -1);
    ViewWindow* w = Ui(*r.rt).find(QStringLiteral("W"));
    ASSERT_TRUE(w && w->menuBar);
    QStringList paths;
    for (const MenuItemRecord& item : w->menuBar->items()) {
        // Items without a caption and items that open a submenu are skipped, so only selectable
        // items are checked.
        if (item.caption.isEmpty() || item.popup) continue;
        const QString path = MenuItemPath(*w->menuBar, item.action);
        paths << path;
        QString why;
        // The disabled item "Grau" still gets a path, but itemAt is tried only for enabled items.
        if (item.action->isEnabled()) { EXPECT_EQ(w->menuBar->itemAt(path, why), item.action) << why.toStdString(); }
    }
    EXPECT_EQ(paths, QStringList({"Datei/Neu", "Datei/Zuletzt/Eins", "Datei/Zuletzt/A/B", "Datei/Grau", "Hilfe/Über &mehr"}));
    // An action that belongs to none of the menus gets an empty path.
    QAction elsewhere(QStringLiteral("x"));
    EXPECT_EQ(MenuItemPath(*w->menuBar, &elsewhere), QString());
}

// Recorder::create makes a new file instead of truncating the old one. The old content survives
// under the hard link zweiter.txt, while a symbolic link is followed and its target is written.
// Folders, FIFOs and paths whose folder is missing are refused with a reason.
TEST_F(RecorderTest, TheFileIsNewAndARegularOne) {
    auto rt = makeRuntime();
    QString why;
    // an old recording is replaced by a new file, not written into
    writeFile(QStringLiteral("alt.txt"), "click W.alt\nclick W.alt\nclick W.alt\n");
    // The hard link shares the old file's contents, so writing into it in place would show up in
    // zweiter.txt too.
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("alt.txt"))).constData(),
                     QFile::encodeName(path(QStringLiteral("zweiter.txt"))).constData()),
              0);
    {
        // The inner scope destroys the recorder, so the new file is complete before it is read.
        auto rec = Recorder::create(*rt, path(QStringLiteral("alt.txt")), &why);
        ASSERT_TRUE(rec) << why.toStdString();
    }
    const QByteArray fresh = contents(path(QStringLiteral("alt.txt")));
    EXPECT_TRUE(fresh.startsWith("# ")) << fresh.constData();
    EXPECT_FALSE(fresh.contains("click"));
    EXPECT_EQ(contents(path(QStringLiteral("zweiter.txt"))), QByteArray("click W.alt\nclick W.alt\nclick W.alt\n"));
    // a link: the file it points to
    writeFile(QStringLiteral("ziel.txt"), "alt\n");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("ziel.txt")), path(QStringLiteral("verweis.txt"))));
    ASSERT_TRUE(Recorder::create(*rt, path(QStringLiteral("verweis.txt")), &why)) << why.toStdString();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("verweis.txt"))).isSymLink());
    EXPECT_TRUE(contents(path(QStringLiteral("ziel.txt"))).startsWith("# "));
    // a folder, a FIFO, a missing folder: refused with the reason
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("ordner")));
    // Creates a named pipe readable and writable only by its owner.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    for (const char* name : {"ordner", "fifo", "fehlt/aufnahme.txt"}) {
        why.clear();
        EXPECT_FALSE(Recorder::create(*rt, path(QString::fromUtf8(name)), &why)) << name;
        EXPECT_FALSE(why.isEmpty()) << name;
    }
    // The refusal left the folder as it was.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("ordner"))).isDir());
    // the option and its variable give a usage error for such a target
    const QString script = build(QStringLiteral(".title T\nmsg hallo\n"));
    // Exit status 64 is what a usage error gives: for --record with a folder, for the
    // BRENKO_RECORD variable naming a FIFO, and for --record with no file at all.
    ProcessResult p = runProcess({QStringLiteral("--record"), path(QStringLiteral("ordner")), script});
    EXPECT_EQ(p.status, 64);
    EXPECT_TRUE(p.err.contains(QStringLiteral("--record"))) << p.err.toStdString();
    QProcessEnvironment env;
    env.insert(QStringLiteral("BRENKO_RECORD"), path(QStringLiteral("fifo")));
    EXPECT_EQ(runProcess({script}, env).status, 64);
    EXPECT_EQ(runProcess({QStringLiteral("--record")}).status, 64);
}

// ---- A real session under Xvfb ---------------------------------------------

// The close box of a window manager: WM_DELETE_WINDOW, sent with the X
// library loaded at run time (Xvfb has no window manager to do it).
bool RequestClose(const QByteArray& display, unsigned long window) {
    // libX11 is loaded at run time, so the test has no link-time dependency on it; if the library
    // is missing, the function returns false.
    void* x = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x) return false;
    // These mirror the layout of Xlib's XClientMessageEvent. The union pads it to the 24 longs of
    // an XEvent, which XSendEvent reads in full.
    struct ClientMessage {
        int type;
        unsigned long serial;
        int sendEvent;
        void* display;
        unsigned long window;
        unsigned long messageType;
        int format;
        long data[5];
    };
    union Event {
        ClientMessage message;
        long pad[24];
    };
    auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x, "XOpenDisplay"));
    auto atom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(::dlsym(x, "XInternAtom"));
    auto send = reinterpret_cast<int (*)(void*, unsigned long, int, long, Event*)>(::dlsym(x, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(void*)>(::dlsym(x, "XFlush"));
    auto closeDisplay = reinterpret_cast<int (*)(void*)>(::dlsym(x, "XCloseDisplay"));
    // The display is opened only if all five functions were found.
    void* d = open && atom && send && flush && closeDisplay ? open(display.constData()) : nullptr;
    if (!d) return false;
    Event e{};
    e.message.type = 33;   // ClientMessage
    e.message.window = window;
    // Format 32 makes the data an array of longs; data[0] carries the WM_DELETE_WINDOW atom under
    // the WM_PROTOCOLS type, which is what a close box sends.
    e.message.messageType = atom(d, "WM_PROTOCOLS", 0);
    e.message.format = 32;
    e.message.data[0] = long(atom(d, "WM_DELETE_WINDOW", 0));
    // Sent with propagation off and an event mask of 0, the event goes to the client that created
    // the window. XSendEvent returns 0 on failure.
    const bool sent = send(d, window, 0, 0, &e) != 0;
    // The flush pushes the request out before the connection is closed.
    flush(d);
    closeDisplay(d);
    return sent;
}

// Runs a private Xvfb for each test and skips when Xvfb or xdotool is not installed. TearDown
// kills the runtime first and then stops the server, killing it if it has not ended within 5 s.
class RecordedSessionTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        xvfb_ = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb_.isEmpty() || xdotool_.isEmpty()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
        // Running at 96 dpi fixes the conversion from millimetres to pixels: the 90 mm window
        // height is 90 × 96 / 25.4 ≈ 340 pixels.
        display_ = StartXvfb(server_, xvfb_,
                             {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                              QStringLiteral("-dpi"), QStringLiteral("96")})
                       .toLatin1();
        ASSERT_FALSE(display_.isEmpty()) << "Xvfb did not start";
    }
    void TearDown() override {
        if (runtime_.state() != QProcess::NotRunning) {
            runtime_.kill();
            runtime_.waitForFinished(5000);
        }
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000)) server_.kill();
        }
    }

    // Starts the runtime on the X server, recording; the id of its window.
    QString startRecording(const QString& script, const QString& record) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The display and the xcb platform are passed through processEnvironment, with the
        // temporary folder as the working directory.
        runtime_.setProcessEnvironment(processEnvironment(env));
        runtime_.setWorkingDirectory(dir_.path());
        // --batch together with --record: the dialogs write their JSON lines to standard output,
        // and the user's actions go to the record file.
        runtime_.start(QStringLiteral(BRENKO_BIN), {QStringLiteral("--batch"), QStringLiteral("--record"), record, script});
        EXPECT_TRUE(runtime_.waitForStarted(5000));
        QElapsedTimer t;
        t.start();
        // Polls every 100 ms for up to 15 s for a visible window titled exactly "Fenster". If
        // xdotool lists several, the first id is taken.
        while (t.elapsed() < 15000) {
            const QString id = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                        QStringLiteral("^Fenster$")})
                                   .trimmed();
            if (!id.isEmpty()) {
                QThread::msleep(300);   // let it settle before the hand moves
                return id.section(u'\n', 0, 0);
            }
            QThread::msleep(100);
        }
        ADD_FAILURE() << "the window did not appear";
        return QString();
    }

    // Each call runs xdotool on the test's display, waits up to 10 s, and returns its standard
    // output.
    QString xdotool(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
        p.setProcessEnvironment(env);
        p.start(xdotool_, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // A click at pixel x,y of the window (its menu bar included).
    void clickAt(const QString& window, int x, int y, int button = 1) {
        // With --window, the coordinates are relative to the window. Button 1 is the left button,
        // and the pause gives the runtime time to handle the click.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
                 QStringLiteral("click"), QString::number(button)});
        QThread::msleep(300);
    }
    void keys(const QStringList& names) {
        // 60 ms between keys, then 300 ms for the runtime to catch up.
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + names);
        QThread::msleep(300);
    }

    QString xvfb_, xdotool_;
    QByteArray display_;
    QProcess server_, runtime_;
};

// Elements placed from the window's bottom edge ("Y'-80'") once the menu
// bar is there, so that a click does not depend on the menu bar's height:
// the window is 340 pixels high.
const QString kSession = QStringLiteral(
    ".title T\n"
    "view Fenster|G'W'X'0'Y'0'W'120'H'90'\n"
    "menu &Datei|&Öffnen|auf|\n"
    "menu &Datei|&Ende|ende|\n"
    "element OK|I'ok'X'5'Y'-80'W'25'H'8'\n"
    "element |TI't'X'5'Y'-65'W'50'H'8'\n"
    "list eins¶zwei¶drei|I'l'X'5'Y'-50'W'40'H'30'\n"
    "list rot¶grün¶blau|CI'k'X'60'Y'-80'W'40'\n"
    "wait E\n"
    "label Anzeige_Element_ok_Klick\nset KLICKS=[KLICKS]+1|C\nset Anzeige.Y=[Anzeige.Y]+1|C\nreturn\n"
    "label Anzeige_Menü_auf_Klick\nset MENÜ=auf\nreturn\n"
    "label Anzeige_Schließen\n"
    "msg [KLICKS]/[MENÜ]/[Anzeige.Element t]/[Anzeige.Element l]/[Anzeige.Element k]/"
    "[Anzeige.X]/[Anzeige.Y]/[Anzeige.AußenBreite]/[Anzeige.AußenHöhe]\n"
    "return\n");

TEST_F(RecordedSessionTest, ReplaysToTheSameState) {
    const QString script = build(kSession);
    const QString record = path(QStringLiteral("aufnahme.txt"));
    const QString window = startRecording(script, record);
    ASSERT_FALSE(window.isEmpty());
    clickAt(window, 60, 52);   // OK; its handler moves the window itself, which is no action
    keys({QStringLiteral("Tab")});
    // Typing "a+b c" and then Backspace are all editing keys, so they are recorded as one line,
    // "type W.t a+b ".
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("a+b c")});
    keys({QStringLiteral("BackSpace")});
    clickAt(window, 40, 156);   // the list's first entry
    keys({QStringLiteral("Down")});
    clickAt(window, 300, 48);   // the combo box drops its list down
    QThread::msleep(500);
    // Home, then Down, then Return picks the second entry, "grün", recorded as "select W.k 2".
    keys({QStringLiteral("Home"), QStringLiteral("Down"), QStringLiteral("Return")});
    clickAt(window, 20, 8);   // the menu "Datei"
    keys({QStringLiteral("Down"), QStringLiteral("Return")});
    xdotool({QStringLiteral("windowmove"), window, QStringLiteral("100"), QStringLiteral("50")});
    QThread::msleep(300);
    xdotool({QStringLiteral("windowsize"), window, QStringLiteral("500"), QStringLiteral("400")});
    QThread::msleep(300);
    // xdotool's window id is decimal, so it converts directly to the X window number.
    ASSERT_TRUE(RequestClose(display_, window.toULong()));
    ASSERT_TRUE(runtime_.waitForFinished(15000));
    // The test expects exit code 1 once the window has been closed.
    EXPECT_EQ(runtime_.exitCode(), 1);
    // The batch output holds the close handler's message line, which is used for comparison after
    // the replay.
    const QString recorded = QString::fromUtf8(runtime_.readAllStandardOutput());

    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList actions = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(actions.isEmpty());
    // The first line is the header comment; the rest must be exactly the user's actions. The OK
    // handler's own window move is not among them, and Tab is recorded on W.ok because it is not
    // an editing key.
    EXPECT_TRUE(actions.takeFirst().startsWith(u'#'));
    EXPECT_EQ(actions, QStringList({"click W.ok", "keys W.ok {TAB}", "type W.t a+b ", "select W.l 1", "keys W.l {DOWN}",
                                    "select W.k 2", "menu W Datei/Öffnen", "move W 100 50", "size W 500 400", "close W"}));

    // Replayed unattended, the close handler sees what it saw under X.
    ProcessResult replay = runProcess({QStringLiteral("--play"), record, script});
    EXPECT_EQ(replay.status, 1);
    const auto message = [](const QString& out) {
        for (const QString& l : out.split(u'\n'))
            if (l.startsWith(u"{\"kind\":\"message\"")) return l;
        return QString();
    };
    EXPECT_FALSE(message(recorded).isEmpty()) << recorded.toStdString();
    EXPECT_EQ(message(replay.out), message(recorded));
    // In order, these are the click count 1, the menu value "auf", the text "a+b " and the values
    // 2 of l and of k.
    EXPECT_TRUE(message(replay.out).contains(QStringLiteral("\"text\":\"1/auf/a+b /2/2/"))) << replay.out.toStdString();

    // And the state before the close, as the dump shows it.
    QStringList beforeClose = actions;
    // A dump placed just before the final close shows the state the close handler sees.
    beforeClose.insert(beforeClose.size() - 1, QStringLiteral("dump"));
    writeFile(QStringLiteral("mit-dump.txt"), beforeClose.join(u'\n').toUtf8());
    ProcessResult dumped = runProcess({QStringLiteral("--play"), path(QStringLiteral("mit-dump.txt")), script});
    QJsonObject w;
    for (const QString& l : dumped.out.split(u'\n'))
        if (l.startsWith(u"{\"kind\":\"windows\""))
            for (const QJsonValue& v : QJsonDocument::fromJson(l.toUtf8()).object().value(u"windows").toArray())
                if (v.toObject().value(u"name").toString() == u"W") w = v.toObject();
    ASSERT_FALSE(w.isEmpty()) << dumped.out.toStdString();
    // The move and resize arrive as recorded: 100, 50 and a width of 500.
    EXPECT_EQ(w.value(u"x").toInt(), 100);
    EXPECT_EQ(w.value(u"y").toInt(), 50);
    EXPECT_EQ(w.value(u"width").toInt(), 500);
    QHash<QString, QJsonObject> elements;
    for (const QJsonValue& v : w.value(u"elements").toArray()) elements.insert(v.toObject().value(u"name").toString(), v.toObject());
    EXPECT_EQ(elements.value(QStringLiteral("t")).value(u"text").toString(), u"a+b ");
    // The arrow key moved the list's current entry; the click selected the first.
    EXPECT_EQ(QJsonDocument(elements.value(QStringLiteral("l")).value(u"selected").toArray()).toJson(QJsonDocument::Compact),
              QByteArray("[1]"));
    // The dump counts from 1, like the play lines: the click selected entry 1 and Down made entry
    // 2 current.
    EXPECT_EQ(elements.value(QStringLiteral("l")).value(u"current").toInt(), 2);
    EXPECT_EQ(elements.value(QStringLiteral("k")).value(u"text").toString(), u"grün");
}

// The status window's button is recorded too; every line is in the file
// as soon as it happened.
TEST_F(RecordedSessionTest, AKilledSessionKeepsWhatWasDone) {
    // Adds a status window before the wait, and a handler for its cancel button, to the session
    // script.
    const QString script = build(QString(kSession).replace(QStringLiteral("wait E\n"), QStringLiteral("status Läuft|\nwait E\n")) +
                                 QStringLiteral("label Status_Abbruch\nset Status_KeinAbbruch=1\nreturn\n"));
    const QString record = path(QStringLiteral("aufnahme.txt"));
    const QString window = startRecording(script, record);
    ASSERT_FALSE(window.isEmpty());
    clickAt(window, 60, 52);
    keys({QStringLiteral("Tab")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("abc")});
    // The status window is found by its exact title, "Status"; the first id is taken.
    const QString status = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^Status$")})
                               .section(u'\n', 0, 0);
    ASSERT_FALSE(status.isEmpty());
    clickAt(status, 184, 98);   // "Abbrechen", across the bottom of the status window
    ::kill(pid_t(runtime_.processId()), SIGKILL);
    // SIGKILL leaves the recorder no chance to finish, so the lines checked below must already be
    // on disk, ending with the status button's click.
    runtime_.waitForFinished(5000);
    const QByteArray recorded = contents(record);
    EXPECT_TRUE(recorded.endsWith("click W.ok\nkeys W.ok {TAB}\ntype W.t abc\nclick F_Status.Abbrechen\n"))
        << recorded.constData();
}

}  // namespace
}  // namespace brenko::test
