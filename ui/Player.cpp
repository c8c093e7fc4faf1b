/*
 * Plays back a scripted user. fromFile reads a bounded UTF-8 file, and fromText turns its
 * non-blank, non-comment lines into numbered actions. Each call to next performs one action by
 * sending Qt mouse, key, drag-and-drop or tray events to the runtime's view windows, their
 * elements, hosted controls and the status window. Once the actions are used up, next closes the
 * visible windows instead, for at most kCloseRounds calls. A bad or unmatched action is reported
 * as play-error JSON through the runtime's dialog service, and play goes on. Any sent event can
 * run script code that closes windows, so targets are held in QPointer and checked again after
 * each step.
 */
#include "ui/Player.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <climits>
#include <cstring>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QUrl>

#include "core/Runtime.h"
#include "core/SendKeys.h"
#include "media/Media.h"
#include "media/Multimedia.h"
#include "platform/FileWrite.h"
#include "platform/InputFile.h"
#include "platform/Keys.h"
#include "platform/Text.h"
#include "ui/ElementProperties.h"
#include "ui/ListElement.h"
#include "ui/Menus.h"
#include "ui/StatusWindow.h"
#include "ui/TrayIcon.h"
#include "ui/UiState.h"
#include "ui/HostedControls.h"

namespace brenko {

namespace {

// Longer lines are refused rather than read into the window system.
constexpr qsizetype kMaxLine = 65536;
// Upper bound of a wait action in milliseconds: 600000 ms is ten minutes.
constexpr int kMaxWaitMs = 600000;
// Rounds of closing windows when the actions are used up; a script that
// keeps opening windows still ends.
constexpr int kCloseRounds = 100;

// Blanks at the end stay: they belong to a typed text.
QString takeWord(QStringView& rest) {
    while (!rest.isEmpty() && rest.front().isSpace()) rest = rest.mid(1);
    // Scans to the next whitespace; rest is left starting at that whitespace. Example: rest "
    // click W.E hi " gives "click" and leaves " W.E hi ".
    qsizetype end = 0;
    while (end < rest.size() && !rest[end].isSpace()) ++end;
    const QString word = rest.left(end).toString();
    rest = rest.mid(end);
    return word;
}

// The rest of the line after one separating blank, kept as written.
QString restOfLine(QStringView rest) {
    // Only one blank is dropped. "type W.E   x" types "  x", keeping the two further blanks.
    if (!rest.isEmpty() && rest.front().isSpace()) rest = rest.mid(1);
    return rest.toString();
}

void report(Runtime& rt, const QString& json) { rt.dialogs().report(json); }

void playError(Runtime& rt, int line, const QString& text) {
    // The text is JSON-quoted; line is the action's line in the play file, comments and blank
    // lines counted.
    report(rt, QStringLiteral("{\"kind\":\"play-error\",\"line\":%1,\"text\":%2}").arg(line).arg(jsonQuote(text)));
}

// The range is inclusive. On a parse failure or an out-of-range value, out keeps its previous
// value and false is returned.
bool toInt(const QString& s, int& out, int lo, int hi) {
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The hand types into the widget itself, now; the keys a script watches
// are the typed ones, without Shift or Control going down on their own.
void typeInto(Runtime& rt, QWidget* target, const std::vector<KeyStroke>& strokes) {
    // Sends the strokes straight to the target widget, which the callers focus first.
    SendKeys(rt, strokes, KeyDelivery{target, true, false});
}

void activate(Runtime& rt, QPointer<ViewWindow> w) {
    // An already active window gets no new events. Otherwise SettleEvents lets the activation be
    // handled before the hand acts. Handlers may close the window meanwhile, which is why the
    // callers check their QPointer afterwards.
    if (QApplication::activeWindow() == w) return;
    w->activateWindow();
    SettleEvents(rt);
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Indices in selected and current are 1-based; current stays 0 for elements that are neither lists
// nor combos. visible is the widget's own hidden flag, so an element of a hidden window can still
// report true.
QString elementDump(Runtime& rt, Element& e) {
    QWidget* w = e.widget();
    const QRect g = w->geometry();
    bool checked = false;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) checked = b->isChecked();
    QStringList items, selected;
    int current = 0;
    if (e.family == Family::List || e.family == Family::Combo) {
        auto& l = static_cast<ListLike&>(e);
        for (int i = 0; i < l.count(); ++i) {
            items << jsonQuote(l.entry(i));
            if (l.isSelected(i)) selected << QString::number(i + 1);
        }
        current = l.current() + 1;
    }
    // Each arg call fills the lowest-numbered markers still left, so the calls must follow %1 to
    // %13 in order: three strings, four integers, five strings, then one integer.
    return QStringLiteral("{\"name\":%1,\"type\":%2,\"text\":%3,\"x\":%4,\"y\":%5,\"width\":%6,\"height\":%7,"
                          "\"visible\":%8,\"enabled\":%9,\"checked\":%10,\"items\":[%11],\"selected\":[%12],"
                          "\"current\":%13}")
        .arg(jsonQuote(e.plainName()), jsonQuote(ReadElementProperty(rt, e, QStringLiteral("TYP"))), jsonQuote(e.text()))
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .arg(boolText(!w->isHidden()), boolText(w->isEnabled()), boolText(checked), items.join(u','),
             selected.join(u','))
        .arg(current);
}

// The widget a hand at the element's centre touches: a text field's
// viewport rather than its frame.
QWidget* touched(QWidget* element, QPoint& at) {
    // Example: for a 100x20 field, rect().center() is (49,9). childAt gives the deepest visible
    // child there, and the point is mapped into that child's coordinates.
    at = element->rect().center();
    QWidget* child = element->childAt(at);
    if (!child) return element;
    at = child->mapFrom(element, at);
    return child;
}

}  // namespace

// Press and release carry the given button, with no button held after release. A double click
// follows Qt's order: press, release, double-click, release. A handler may delete the target at
// any step, so the guard is checked before each event.
void SendMouseClick(QWidget* target, QPoint at, Qt::MouseButton button, bool dbl, Qt::KeyboardModifiers keys) {
    const QPointF local(at);
    const QPointF global = target->mapToGlobal(local);
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent e(type, local, global, button, held, keys);
        QCoreApplication::sendEvent(target, &e);
    };
    QPointer<QWidget> guard(target);
    // A press gives the focus as the window system does for a user's.
    for (QWidget* f = target; f; f = f->parentWidget()) {
        if (f->isEnabled() && (f->focusPolicy() & Qt::ClickFocus)) {
            f->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (f->isWindow()) break;
    }
    if (!guard) return;
    send(QEvent::MouseButtonPress, button);
    if (guard) send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (!dbl) return;
    if (guard) send(QEvent::MouseButtonDblClick, button);
    if (guard) send(QEvent::MouseButtonRelease, Qt::NoButton);
}

// A plain move with no button held, so hover handlers see the pointer arrive.
void SendMouseMove(QWidget* target, QPoint at) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

// The video playing in a window's client area, as one element.
static QString VideoDump(Runtime& rt, QWidget* client) {
    // Reported only when the media subsystem and its devices exist and the video's view is a
    // direct child of this client area.
    MediaDevice* d = rt.media && Media(rt).devices ? Devices(rt).video() : nullptr;
    auto* area = d ? static_cast<QWidget*>(d->view.get()) : nullptr;
    if (!area || area->parentWidget() != client) return QString();
    const QRect g = area->geometry();
    return QStringLiteral("{\"name\":\"AVIFile\",\"type\":\"video\",\"file\":%1,\"mode\":\"%2\",\"position\":%3,"
                          "\"length\":%4,\"x\":%5,\"y\":%6,\"width\":%7,\"height\":%8}")
        .arg(jsonQuote(rt.paths().toWindows(d->file())), d->modeText())
        .arg(d->position())
        .arg(d->length())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

// Windows that are closing are skipped, and so are elements without a plain name. x and y are the
// outer frame's position, while width and height are the client area's size.
QString WindowDump(Runtime& rt) {
    QStringList items;
    for (const auto& w : Ui(rt).windows()) {
        if (w->isClosing) continue;
        const QRect outer = w->outerRect();
        QStringList elements;
        for (Element* e : w->elements.all())
            if (!e->plainName().isEmpty()) elements << elementDump(rt, *e);
        if (const QString video = VideoDump(rt, w->client); !video.isEmpty()) elements << video;
        elements << HostedControlsDump(*w);
        items << QStringLiteral("{\"name\":%1,\"caption\":%2,\"visible\":%3,\"x\":%4,\"y\":%5,\"width\":%6,\"height\":%7,"
                                "\"elements\":[%8],\"menus\":%9}")
                     .arg(jsonQuote(w->name), jsonQuote(w->windowTitle()), boolText(w->isVisible()))
                     .arg(outer.x())
                     .arg(outer.y())
                     .arg(w->client->width())
                     .arg(w->client->height())
                     .arg(elements.join(u','), MenusJson(*w));
    }
    // The status form is added as one more entry of the windows list when it reports anything. The
    // tray object is always present, with empty text and false when there is no tray icon.
    if (const QString status = StatusFormDump(rt); !status.isEmpty()) items << status;
    const TrayIcon* tray = Ui(rt).tray.get();
    const QString trayJson = QStringLiteral("{\"text\":%1,\"visible\":%2}")
                                 .arg(jsonQuote(tray ? tray->tip() : QString()), boolText(tray && tray->visible()));
    return QStringLiteral("{\"kind\":\"windows\",\"windows\":[") + items.join(u',') + QStringLiteral("],\"tray\":") +
           trayJson + u'}';
}

// The folder is made absolute here, so a later change of the current directory by the script does
// not move relative names.
Player::Player(std::vector<Action> actions, const QString& folder)
    : actions_(std::move(actions)), folder_(QDir(folder.isEmpty() ? QDir::currentPath() : folder).absolutePath()) {}

// Example: "sub\a.png" becomes folder_/sub/a.png, while "C:\x.png" and "/tmp/x.png" are returned
// unchanged. Any name whose second character is a colon counts as having a drive.
QString Player::inFolder(const QString& name) const {
    // Native absolute paths, Windows paths with a drive or from the root and
    // UNC names stay as written.
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') || (name.size() >= 2 && name[1] == u':'))
        return name;
    return QDir(folder_).filePath(QString(name).replace(u'\\', u'/'));
}

// Line numbers count every line, including skipped ones, so errors point at the file's own line.
// The stored text is the untrimmed line, so typed text keeps its trailing blanks; only a CR from
// CRLF endings is removed.
std::unique_ptr<Player> Player::fromText(const QString& text, const QString& folder) {
    std::vector<Action> actions;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString l = lines[i];
        if (l.endsWith(u'\r')) l.chop(1);
        const QString t = l.trimmed();
        if (t.isEmpty() || t.startsWith(u'#')) continue;
        actions.push_back(Action{int(i + 1), l});
    }
    return std::make_unique<Player>(std::move(actions), folder);
}

// The read is bounded by InputBound::kPlay, reported in MiB through a shift by 20. An unknown
// error is described by the system's strerror text for in.sysErr.
std::unique_ptr<Player> Player::fromFile(const QString& path, QString* error) {
    InputOptions options;
    options.maxBytes = InputBound::kPlay;
    const InputData in = ReadInputFile(path, options);
    if (!in.ok()) {
        if (error) {
            switch (in.error) {
            case InputError::Missing: *error = QStringLiteral("no such file"); break;
            case InputError::Directory: *error = QStringLiteral("a folder, not a file"); break;
            case InputError::NotRegular: *error = QStringLiteral("not a regular file (a FIFO, device or socket)"); break;
            case InputError::TooLarge: *error = QStringLiteral("larger than %1 MiB").arg(InputBound::kPlay >> 20); break;
            case InputError::Stopped: *error = QStringLiteral("stopped"); break;
            default: *error = QString::fromLocal8Bit(std::strerror(in.sysErr)); break;
            }
        }
        return nullptr;
    }
    return fromText(QString::fromUtf8(in.bytes), QFileInfo(path).absolutePath());
}

// Returns true after performing an action. After the last action, the result of closeWindows is
// returned, and false means nothing was left to do.
bool Player::next(Runtime& rt) {
    if (pos_ < actions_.size()) {
        act(rt, actions_[pos_++]);
        return true;
    }
    return closeWindows(rt);
}

bool Player::closeWindows(Runtime& rt) {
    // The counter grows on every call after the actions are used up, so the call after round 100
    // returns false whatever is still open.
    if (closeRounds_++ >= kCloseRounds) return false;
    // A snapshot of QPointers, since closing one window may destroy others while the list is
    // walked.
    std::vector<QPointer<ViewWindow>> open;
    for (const auto& w : Ui(rt).windows())
        if (w->isVisible() && !w->isClosing) open.emplace_back(w.get());
    // While a modal window is open, it is the only one a user can close.
    for (const QPointer<ViewWindow>& w : open) {
        // Only the first modal window found is kept.
        if (w->windowModality() != Qt::NonModal) {
            open = {w};
            break;
        }
    }
    if (open.empty()) return false;
    for (const QPointer<ViewWindow>& w : open) {
        // A window may have been destroyed or started closing through an earlier close in this
        // same round.
        if (!w || w->isClosing || rt.run.ended) continue;
        // The first time as the close box does; a window that kept itself
        // open then goes without asking.
        if (std::find(asked_.begin(), asked_.end(), w) == asked_.end()) {
            // Recorded before asking, so a window that refuses is closed the forced way on a later
            // round.
            asked_.push_back(w);
            activate(rt, w);
            if (w && !w->isClosing && !rt.run.ended) w->close();
        } else {
            Ui(rt).close(w, CloseMode::User, false);
        }
    }
    return true;
}

void Player::act(Runtime& rt, const Action& a) {
    // Checked before any parsing, so oversized lines never reach the window system.
    if (a.text.size() > kMaxLine) {
        playError(rt, a.line, QStringLiteral("line too long"));
        return;
    }
    QStringView rest = a.text;
    // Verbs are matched case-insensitively; window and element names are passed on as written.
    const QString verb = takeWord(rest).toLower();
    UiState& ui = Ui(rt);
    // The window (and element) the action names; play-error when missing.
    auto window = [&](QString& element, bool elementAllowed) -> ViewWindow* {
        // Consumes the target word. It is split at its first dot only when an element is allowed,
        // so "menu W.E" looks for a window literally named "W.E".
        QString target = takeWord(rest);
        if (target.isEmpty()) {
            playError(rt, a.line, verb + QStringLiteral(": missing window"));
            return nullptr;
        }
        const qsizetype dot = target.indexOf(u'.');
        if (dot >= 0 && elementAllowed) {
            element = target.mid(dot + 1);
            target = target.left(dot);
        }
        ViewWindow* w = ui.find(target);
        if (!w) playError(rt, a.line, QStringLiteral("no view window named ") + target);
        return w;
    };
    // A hand on a window makes it the active one first.
    auto visible = [&](QPointer<ViewWindow> w) {
        // False is also returned, with no report, when activating closed the window or ended the
        // run.
        if (!w->isVisible()) {
            playError(rt, a.line, QStringLiteral("view window ") + w->name + QStringLiteral(" is not visible"));
            return false;
        }
        activate(rt, w);
        return w && !w->isClosing && !rt.run.ended;
    };

    // The element an action names on a visible window, or a play-error.
    auto element = [&](QPointer<ViewWindow>& w) -> Element* {
        QString name;
        // The element name is everything after the first dot, so "W.a.b" names element "a.b".
        w = window(name, true);
        if (!w) return nullptr;
        if (name.isEmpty()) {
            playError(rt, a.line, verb + QStringLiteral(": missing element"));
            return nullptr;
        }
        Element* e = ui.resolve(*w, name, ElementUse::ScriptedUser);
        if (!e) {
            playError(rt, a.line, QStringLiteral("no element named ") + name + QStringLiteral(" on ") + w->name);
            return nullptr;
        }
        QPointer<QWidget> alive(e->widget());
        // The widget is checked after visible, because activating the window may have destroyed
        // it.
        if (!visible(w) || !alive) return nullptr;
        return e;
    };
    // A hosted control the action names on a visible window, when no
    // element has its name; the window stays found either way.
    auto hostedTarget = [&](QPointer<ViewWindow>& w) -> QWidget* {
        // Reads the word from a copy of rest, so element() can read the same word again when this
        // gives nothing.
        QStringView peek = rest;
        const QString named = takeWord(peek);
        const qsizetype dot = named.indexOf(u'.');
        // A dot at position 0 would mean an empty window name.
        if (dot <= 0) return nullptr;
        ViewWindow* found = ui.find(named.left(dot));
        // An element of that name takes precedence over a hosted control.
        if (!found || ui.resolve(*found, named.mid(dot + 1), ElementUse::ScriptedUser)) return nullptr;
        QWidget* c = HostedControlWidget(*found, named.mid(dot + 1));
        if (!c) return nullptr;
        w = found;
        QPointer<QWidget> alive(c);
        if (!visible(w) || !alive) return nullptr;
        return alive;
    };
    // A disabled or hidden element takes no input, as for a user.
    auto reachable = [](Element* e) { return e->widget()->isVisible() && e->widget()->isEnabled(); };

    if (verb == u"click" || verb == u"dblclick" || verb == u"rclick" || verb == u"hover") {
        // The status window is no view window; its controls take clicks too.
        QStringView peek = rest;
        const QString named = takeWord(peek);
        // A view window named F_Status, in any case, takes precedence over the status form.
        if (named.section(u'.', 0, 0).compare(u"F_Status", Qt::CaseInsensitive) == 0 && !ui.find(named.section(u'.', 0, 0))) {
            QPointer<QWidget> c = StatusFormControl(rt, named.section(u'.', 1));
            if (!c || !c->isVisible()) return playError(rt, a.line, QStringLiteral("no visible control ") + named);
            // A disabled control ignores the hand silently, as it would ignore a user's.
            if (!c->isEnabled()) return;
            const QPoint at = c->rect().center();
            SendMouseMove(c, at);
            // The control may have been destroyed by the move's handlers, hence the check of c.
            if (c && verb != u"hover") SendMouseClick(c, at, verb == u"rclick" ? Qt::RightButton : Qt::LeftButton, verb == u"dblclick");
            return;
        }
        QPointer<ViewWindow> w;
        // A plugin's hosted control takes the hand as an element does.
        if (QPointer<QWidget> hosted = hostedTarget(w)) {
            if (!hosted->isVisible() || !hosted->isEnabled()) return;
            QPoint at;
            QPointer<QWidget> target = touched(hosted, at);
            SendMouseMove(target, at);
            if (target && verb != u"hover")
                SendMouseClick(target, at, verb == u"rclick" ? Qt::RightButton : Qt::LeftButton, verb == u"dblclick");
            return;
        }
        Element* e = element(w);
        // A hidden or disabled element gets no events and no error.
        if (!e || !reachable(e)) return;
        QPoint at;
        QPointer<QWidget> target = touched(e->widget(), at);
        // The pointer comes onto the element before its button goes down.
        SendMouseMove(target, at);
        if (!target || verb == u"hover") return;
        SendMouseClick(target, at, verb == u"rclick" ? Qt::RightButton : Qt::LeftButton, verb == u"dblclick");
    } else if (verb == u"type") {
        QPointer<ViewWindow> w;
        Element* e = element(w);
        if (!e) return;
        // Taken before the reachability check, but nothing is typed if the element cannot be
        // reached.
        const QString text = restOfLine(rest);
        if (!reachable(e)) return;
        QPointer<QWidget> target = e->widget();
        // Focus as a click gives it; settling lets focus handlers run, and those may delete the
        // widget.
        target->setFocus(Qt::MouseFocusReason);
        SettleEvents(rt);
        if (!target) return;
        // Typing replaces what was there: all of it selected first.
        if (auto* edit = qobject_cast<QPlainTextEdit*>(target.data())) edit->selectAll();
        std::vector<KeyStroke> strokes;
        // An empty text sends one Backspace, which erases the selected contents.
        if (text.isEmpty()) strokes.push_back(KeyStroke{kVkBack, QChar(), 0});
        // Each character goes as a stroke with key code 0 and the character itself.
        for (QChar c : text) strokes.push_back(KeyStroke{0, c, 0});
        typeInto(rt, target, strokes);
    } else if (verb == u"drop") {
        QPointer<ViewWindow> w;
        Element* e = element(w);
        if (!e) return;
        const QString files = restOfLine(rest).trimmed();
        if (files.isEmpty()) return playError(rt, a.line, QStringLiteral("drop: missing file"));
        if (!reachable(e)) return;
        QList<QUrl> urls;
        // Files are separated by ";" and empty entries are ignored. Each one is resolved against
        // the play folder and converted to a native path, falling back to the resolved name when
        // conversion gives nothing.
        for (const QString& f : files.split(u';', Qt::SkipEmptyParts)) {
            const QString name = inFolder(f.trimmed());
            const QString native = rt.paths().toNative(name);
            urls << QUrl::fromLocalFile(QFileInfo(native.isEmpty() ? name : native).absoluteFilePath());
        }
        QMimeData data;
        data.setUrls(urls);
        QPoint at;
        QPointer<QWidget> target = touched(e->widget(), at);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // As in a real drag, the drop follows only if the enter event was accepted; copy and move
        // are both offered.
        if (!target || !enter.isAccepted()) return;
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
    } else if (verb == u"select") {
        QPointer<ViewWindow> w;
        Element* e = element(w);
        if (!e) return;
        int n = 0;
        // N is 1-based and is checked against the entry count before reachability.
        if (!toInt(takeWord(rest), n, 1, INT_MAX)) return playError(rt, a.line, QStringLiteral("select: expected N"));
        if (e->family != Family::List && e->family != Family::Combo)
            return playError(rt, a.line, QStringLiteral("select: ") + e->plainName() + QStringLiteral(" is no list"));
        auto& list = static_cast<ListLike&>(*e);
        if (n > list.count()) return playError(rt, a.line, QStringLiteral("select: no entry ") + QString::number(n));
        if (!reachable(e)) return;
        if (e->family == Family::Combo) {
            // Picked from the drop-down: the combo box's click.
            auto* combo = static_cast<ComboElement*>(e);
            combo->setFocus(Qt::MouseFocusReason);
            // Setting the index alone would not emit activated, which is the signal a user's pick
            // sends; both are done here.
            combo->setCurrentIndex(n - 1);
            Q_EMIT combo->activated(n - 1);
            return;
        }
        // A click on the entry, as a user's hand gives it.
        auto* lw = static_cast<ListElement*>(e);
        // The entry is scrolled into view first. visualItemRect is in viewport coordinates, so the
        // click goes to the viewport. Example: "select W.L 3" clicks the centre of item(2).
        lw->scrollToItem(lw->item(n - 1));
        QPointer<QWidget> viewport = lw->viewport();
        const QPoint at = lw->visualItemRect(lw->item(n - 1)).center();
        SendMouseMove(viewport, at);
        if (viewport) SendMouseClick(viewport, at, Qt::LeftButton, false);
    } else if (verb == u"keys") {
        QString name;
        QPointer<ViewWindow> w = window(name, true);
        if (!w || !visible(w)) return;
        const QString keys = restOfLine(rest);
        if (keys.isEmpty()) return playError(rt, a.line, QStringLiteral("keys: missing keys"));
        KeyParse parsed = ParseKeyText(keys);
        if (!parsed.error.isEmpty()) return playError(rt, a.line, QStringLiteral("keys: ") + parsed.error);
        // Without an element, the keys go to the window's focus widget, or to the window itself
        // when nothing has focus.
        QPointer<QWidget> target = w->focusWidget() ? w->focusWidget() : w.data();
        if (!name.isEmpty()) {
            Element* e = ui.resolve(*w, name, ElementUse::ScriptedUser);
            if (!e) return playError(rt, a.line, QStringLiteral("no element named ") + name + QStringLiteral(" on ") + w->name);
            if (!reachable(e)) return;
            // The keyboard's focus, not a click.
            target = e->widget();
            // Focus is given as by Tab, so click handlers do not run before the keys arrive.
            target->setFocus(Qt::TabFocusReason);
            SettleEvents(rt);
            if (!target) return;
        }
        typeInto(rt, target, parsed.strokes);
    } else if (verb == u"menu") {
        QString element;
        QPointer<ViewWindow> w = window(element, false);
        if (!w || !visible(w)) return;
        QString why;
        // ChooseMenuItem gets the trimmed rest of the line and fills why when it fails.
        if (!ChooseMenuItem(*w, restOfLine(rest).trimmed(), why)) playError(rt, a.line, why);
    } else if (verb == u"mouse") {
        QString element;
        ViewWindow* w = window(element, false);
        if (!w) return;
        int x = 0, y = 0;
        // X and Y are in client-area coordinates. They and the optional button word are checked
        // before visibility, so syntax errors are reported even for hidden windows.
        if (!toInt(takeWord(rest), x, -32767, 32767) || !toInt(takeWord(rest), y, -32767, 32767))
            return playError(rt, a.line, QStringLiteral("mouse: expected X Y"));
        const QString how = takeWord(rest).toLower();
        if (!how.isEmpty() && how != u"left" && how != u"right" && how != u"double")
            return playError(rt, a.line, QStringLiteral("mouse: expected left, right or double"));
        if (!visible(w)) return;
        // What lies at that point takes the click: an element or the background.
        QPoint at(x, y);
        QWidget* target = w->client;
        // childAt gives the deepest visible widget at the point; with none, the client area itself
        // takes the click.
        if (QWidget* child = w->client->childAt(at)) {
            at = child->mapFrom(w->client, at);
            target = child;
        }
        QPointer<QWidget> alive(target);
        SendMouseMove(target, at);
        if (alive) SendMouseClick(target, at, how == u"right" ? Qt::RightButton : Qt::LeftButton, how == u"double");
    } else if (verb == u"close") {
        QString element;
        QPointer<ViewWindow> w = window(element, false);
        // Goes through the window's close event, as the close box would, so the window may refuse.
        if (w && visible(w)) w->close();
    } else if (verb == u"move" || verb == u"size") {
        QString element;
        ViewWindow* w = window(element, false);
        if (!w) return;
        int x = 0, y = 0;
        // Sizes must be at least 1, while positions may be negative down to -32767.
        const int lo = verb == u"size" ? 1 : -32767;
        if (!toInt(takeWord(rest), x, lo, 32767) || !toInt(takeWord(rest), y, lo, 32767))
            return playError(rt, a.line, verb + (verb == u"size" ? QStringLiteral(": expected WIDTH HEIGHT")
                                                                   : QStringLiteral(": expected X Y")));
        QPointer<ViewWindow> guard(w);
        if (!visible(w) || !guard) return;
        if (verb == u"move") w->move(x, y);
        else w->resize(x, y);
    } else if (verb == u"wait") {
        int ms = 0;
        if (!toInt(takeWord(rest), ms, 0, kMaxWaitMs)) return playError(rt, a.line, QStringLiteral("wait: expected MS"));
        // A wait of 0 still settles pending events once.
        SettleEvents(rt, ms);
    } else if (verb == u"shot") {
        QString element;
        ViewWindow* w = window(element, false);
        if (!w) return;
        // inFolder leaves an empty name empty, so the emptiness check below still works after
        // resolving.
        const QString file = inFolder(restOfLine(rest).trimmed());
        if (file.isEmpty()) return playError(rt, a.line, QStringLiteral("shot: missing file"));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The client area is grabbed without activating the window or requiring it to be visible.
        w->client->grab().toImage().save(&buffer, "PNG");
        ReplacementFile out;
        int err = 0;
        // The PNG is written through a ReplacementFile and only committed after the whole write
        // succeeds.
        if (!out.open(file, err) || !out.write(png) || !out.commit(err))
            playError(rt, a.line, QStringLiteral("shot: cannot write ") + file);
    } else if (verb == u"tray") {
        // The tray host's report of the hand on the icon; a double click
        // comes after the click of its first press.
        const QString how = takeWord(rest).toLower();
        std::vector<QSystemTrayIcon::ActivationReason> reasons;
        if (how == u"click") reasons = {QSystemTrayIcon::Trigger};
        else if (how == u"dblclick") reasons = {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick};
        else if (how == u"rclick") reasons = {QSystemTrayIcon::Context};
        else return playError(rt, a.line, QStringLiteral("tray: expected click, dblclick or rclick"));
        // The word is checked before the tray, so a bad word is reported even with no tray icon.
        if (!ui.tray || !ui.tray->visible()) return playError(rt, a.line, QStringLiteral("tray: no tray icon is shown"));
        for (auto reason : reasons) ui.tray->activate(reason);
    } else if (verb == u"dump") {
        // The snapshot goes out through the same report channel as play errors.
        report(rt, WindowDump(rt));
    } else {
        playError(rt, a.line, QStringLiteral("unknown action ") + verb);
    }
}

}  // namespace brenko
