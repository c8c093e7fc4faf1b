/*
 * Records what a person does in the program's windows as script lines in a file. An event filter
 * on the application sees every object's mouse, key, close, move, resize, show and focus-out
 * events; spontaneous ones become RecordedAction values, FormatAction turns these into lines, and
 * put writes them at the file's end. The last lines written form a tail, with its kind, target and
 * offset, which a later event may rewrite in place: a click becomes a double click, a text field's
 * line follows its text, and a dragged frame's lines follow the frame. Typing into a text field is
 * gathered in an edit session that any other recorded action closes first. A failed write closes
 * the file, and from then on nothing is recorded.
 */
#include "ui/Recorder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Runtime.h"
#include "platform/Dialogs.h"
#include "platform/FileWrite.h"
#include "platform/InputFile.h"
#include "platform/Text.h"
#include "ui/ElementText.h"
#include "ui/ListElement.h"
#include "ui/Menus.h"
#include "ui/StatusWindow.h"
#include "ui/UiState.h"

namespace brenko {

namespace {

// A window the script itself moved, resized or showed reports the change
// again when the window system has carried it out; what arrives within this
// time is the script's, not the user's.
constexpr qint64 kScriptSettleMs = 500;
// Menus hold submenus; a menu that holds itself is not followed for ever.
constexpr int kMaxMenuDepth = 32;

// Gives the verb that starts each script line and that names the action in a "not recorded" note;
// the empty string is only reached by a value outside the enumeration.
QString verbOf(RecordedAction::Kind k) {
    using K = RecordedAction::Kind;
    switch (k) {
    case K::Click: return QStringLiteral("click");
    case K::DoubleClick: return QStringLiteral("dblclick");
    case K::RightClick: return QStringLiteral("rclick");
    case K::Type: return QStringLiteral("type");
    case K::Keys: return QStringLiteral("keys");
    case K::Select: return QStringLiteral("select");
    case K::Menu: return QStringLiteral("menu");
    case K::Mouse: return QStringLiteral("mouse");
    case K::Move: return QStringLiteral("move");
    case K::Size: return QStringLiteral("size");
    case K::Close: return QStringLiteral("close");
    }
    return QString();
}

// Any whitespace counts, tabs and line breaks included, since the words of a script line are
// separated by blanks.
bool hasBlank(const QString& s) {
    for (QChar c : s)
        if (c.isSpace()) return true;
    return false;
}

// The notation's own characters, typed as themselves.
bool isNotationChar(QChar c) { return QStringView(u"+^%~(){}").contains(c); }

// Wraps a character so the key notation types it as itself, e.g. '+' gives "{+}".
QString braced(QChar c) { return u'{' + QString(c) + u'}'; }

// A Qt key code and the name written between braces for it.
struct NamedKey {
    int key;
    const char* name;
};

// Searched in order, so the first entry for a key wins. Return and Enter both give ENTER, and Tab
// and Backtab both give TAB; KeyNotation adds the Shift of Backtab itself.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Return, "ENTER"},  {Qt::Key_Enter, "ENTER"},     {Qt::Key_Escape, "ESC"},   {Qt::Key_Tab, "TAB"},
    {Qt::Key_Backtab, "TAB"},   {Qt::Key_Backspace, "BACKSPACE"}, {Qt::Key_Delete, "DELETE"}, {Qt::Key_Insert, "INSERT"},
    {Qt::Key_Home, "HOME"},     {Qt::Key_End, "END"},         {Qt::Key_Left, "LEFT"},    {Qt::Key_Right, "RIGHT"},
    {Qt::Key_Up, "UP"},         {Qt::Key_Down, "DOWN"},       {Qt::Key_PageUp, "PGUP"},  {Qt::Key_PageDown, "PGDN"},
    {Qt::Key_Help, "HELP"},     {Qt::Key_Print, "PRTSC"},
};

// Keys that only change or lock other keys; pressed alone they give no notation and no line.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// Only an item a click would carry out counts: present, enabled, visible, no separator, and no
// item that opens a submenu, whose own items are recorded instead.
bool triggerable(const QAction* a) { return a && a->isEnabled() && a->isVisible() && !a->isSeparator() && !a->menu(); }

// The view window a widget belongs to (an embedded one included); null for
// dialogs, popups and other windows.
ViewWindow* viewWindowOf(QWidget* w) {
    // The first view window up the parent chain wins, so an embedded one is found before the
    // window holding it; any other top-level widget reached first ends the search with null.
    for (; w; w = w->parentWidget()) {
        if (auto* v = dynamic_cast<ViewWindow*>(w)) return v;
        if (w->isWindow()) return nullptr;
    }
    return nullptr;
}

// The element a widget is part of, stopping at the client area.
Element* elementOf(QWidget* w, ViewWindow& view) {
    // Widgets above the client area, such as the menu bar, belong to no element.
    for (; w && w != view.client; w = w->parentWidget())
        if (Element* e = ElementOf(w)) return e;
    return nullptr;
}

// The combo box whose drop-down list the widget is part of.
ComboElement* comboOfPopup(QWidget* w) {
    // A drop-down list is a window of its own whose parent chain still leads to its combo box. The
    // combo box counts only once a window boundary was crossed, so a click on the combo box itself
    // gives null here.
    bool crossedWindow = false;
    for (; w; w = w->parentWidget()) {
        if (auto* c = dynamic_cast<ComboElement*>(w)) return crossedWindow ? c : nullptr;
        if (w->isWindow()) crossedWindow = true;
    }
    return nullptr;
}

}  // namespace

// A window name is the first word of a line and stands before the dot of "window.element", so it
// may be neither empty nor hold a blank or a dot.
bool UsableWindowName(const QString& name) { return !name.isEmpty() && !hasBlank(name) && !name.contains(u'.'); }

// An element name comes after the first dot, so it may hold dots itself.
bool UsableElementName(const QString& name) { return !name.isEmpty() && !hasBlank(name); }

// Turns plain text into key notation. For "a+b \r\n" the '+' becomes "{+}", the inner blank stays,
// '\r' is dropped and '\n' becomes "{ENTER}": "a{+}b {ENTER}". For "x " the last blank gives "x{
// }".
QString KeysForText(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Dropping '\r' lets a "\r\n" line end give one ENTER.
        if (c == u'\r') continue;
        if (c == u'\n') out += QStringLiteral("{ENTER}");
        else if (isNotationChar(c)) out += braced(c);
        // A blank at the end of a line would be lost to any editor.
        else if (c == u' ' && i + 1 == text.size()) out += QStringLiteral("{ }");
        else out += c;
    }
    return out;
}

// Writes "+" for Shift, "^" for Control and "%" for Alt before the key, e.g. Control+Shift+F5
// gives "+^{F5}". A modifier pressed alone, or a key with neither a name nor printable text, gives
// the empty string, which the callers do not record.
QString KeyNotation(int key, Qt::KeyboardModifiers mods, const QString& text) {
    if (isModifierKey(key)) return QString();
    const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
    // Backtab is Shift+Tab, so it is always written "+{TAB}".
    const bool shift = (mods & Qt::ShiftModifier) || key == Qt::Key_Backtab;
    QString held;
    if (ctrl) held += u'^';
    if (alt) held += u'%';
    // Named keys come first, so Shift+Home gives "+{HOME}" although Home types nothing.
    for (const NamedKey& k : kNamedKeys)
        if (k.key == key) return (shift ? QStringLiteral("+") : QString()) + held + u'{' + QLatin1String(k.name) + u'}';
    // The function keys have consecutive codes, so key - Key_F1 + 1 is the number: F12 gives
    // "{F12}".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return (shift ? QStringLiteral("+") : QString()) + held + QStringLiteral("{F%1}").arg(key - Qt::Key_F1 + 1);
    // What was typed: the character carries Shift in its case.
    if (!ctrl && !alt && text.size() == 1 && text[0].isPrint())
        return text[0] == u' ' ? QStringLiteral("{ }") : KeysForText(text);
    // Control and Alt type nothing: the key names the character.
    if ((ctrl || alt) && key >= 0x20 && key <= 0xFF) {
        // Qt codes the letters as their upper case characters, e.g. Key_A is 0x41, so lowering
        // gives the letter written: Control+Shift+A gives "+^a".
        const QChar c = QChar(key).toLower();
        // A blank and the notation's own characters are braced here as in KeysForText.
        const QString ch = c == u' ' ? QStringLiteral("{ }") : isNotationChar(c) ? braced(c) : QString(c);
        return (shift ? QStringLiteral("+") : QString()) + held + ch;
    }
    // Any other key is left unrecorded, e.g. Control with a key code above 0xFF.
    return QString();
}

// Decides whether a key changes the text of a field or moves within it; such keys are not written
// as keys, and the field's resulting text is recorded as a "type" line instead.
bool IsEditingKey(int key, Qt::KeyboardModifiers mods, const QString& text, bool multiLine) {
    // With Alt held, a key is never taken as editing, so it becomes a "keys" line.
    if (mods & Qt::AltModifier) return false;
    const bool ctrl = mods & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Insert:   // Shift+Insert pastes, Control+Insert copies
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In a single-line field, or with Control held, Return is kept as a "keys" line.
        return multiLine && !ctrl;
    default:
        break;
    }
    // With Control held, only the letters A, C, V, X, Z and Y count as editing.
    if (ctrl)
        return key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X || key == Qt::Key_Z ||
               key == Qt::Key_Y;
    // Otherwise a key edits when its text begins with a printable character.
    return text.size() >= 1 && text[0].isPrint();
}

// Turns one action into script lines. An action that cannot be replayed becomes one comment line
// "# not recorded: <verb>: <reason>", so the gap shows in the file; an unusable window name gives
// such a line whatever the kind.
QStringList FormatAction(const RecordedAction& a) {
    using K = RecordedAction::Kind;
    auto skipped = [&](const QString& why) { return QStringList{QStringLiteral("# not recorded: ") + verbOf(a.kind) + QStringLiteral(": ") + why}; };
    if (!UsableWindowName(a.window)) return skipped(QStringLiteral("a window without a name of its own"));
    const QString& w = a.window;
    const QString target = w + u'.' + a.element;
    const bool named = UsableElementName(a.element);
    // Writes "mouse <window> <x> <y>" with the point in client-area coordinates as Recorder::mouse
    // sets it, and adds " right" or " double" to it; a left button adds nothing.
    auto mouse = [&](RecordedAction::Button b) {
        QString line = QStringLiteral("mouse %1 %2 %3").arg(w).arg(a.point.x()).arg(a.point.y());
        if (b == RecordedAction::Button::Right) line += QStringLiteral(" right");
        else if (b == RecordedAction::Button::Double) line += QStringLiteral(" double");
        return QStringList{line};
    };
    switch (a.kind) {
    case K::Click:
    case K::DoubleClick:
    case K::RightClick:
        if (named) return {verbOf(a.kind) + u' ' + target};
        // An element the resolver cannot name is clicked where it lies.
        if (a.hasPoint)
            return mouse(a.kind == K::RightClick    ? RecordedAction::Button::Right
                         : a.kind == K::DoubleClick ? RecordedAction::Button::Double
                                                    : RecordedAction::Button::Left);
        // An element with no usable name and no point falls through to the "element without a
        // name" note.
        break;
    case K::Type: {
        if (!named) break;
        // "type" takes one line; further lines are typed after an Enter, to
        // the field that has the focus by then.
        const QStringList lines = a.text.split(u'\n');
        // The first line of the text is written as it is, the others in key notation; for "ab\ncd"
        // on F1.Name this gives "type F1.Name ab" and then "keys F1 {ENTER}cd".
        QStringList out{QStringLiteral("type ") + target + u' ' + lines.first()};
        for (qsizetype i = 1; i < lines.size(); ++i)
            out << QStringLiteral("keys ") + w + QStringLiteral(" {ENTER}") + KeysForText(lines[i]);
        return out;
    }
    case K::Keys:
        if (a.text.isEmpty()) break;
        // Without a usable element name, the keys go to the window.
        return {QStringLiteral("keys ") + (named ? target : w) + u' ' + a.text};
    case K::Select:
        // n is a row counted from 1; a value below 1 is noted as not recorded.
        if (!named || a.n < 1) break;
        return {QStringLiteral("select %1 %2").arg(target).arg(a.n)};
    case K::Menu:
        if (a.text.isEmpty()) break;
        return {QStringLiteral("menu ") + w + u' ' + a.text};
    case K::Mouse:
        return mouse(a.button);
    case K::Move:
        return {QStringLiteral("move %1 %2 %3").arg(w).arg(a.point.x()).arg(a.point.y())};
    case K::Size:
        return {QStringLiteral("size %1 %2 %3").arg(w).arg(a.size.width()).arg(a.size.height())};
    case K::Close:
        return {QStringLiteral("close ") + w};
    }
    // Only menu actions have a reason of their own; every other kind that breaks out is blamed on
    // an element without a name.
    return skipped(a.kind == K::Menu ? QStringLiteral("an item outside the window's menus")
                                     : QStringLiteral("an element without a name of its own on ") + w);
}

// Searches the bar's items depth first and joins the captions, each passed through
// CaptionWithoutMarks, with "/" (item B in submenu A gives "A/B"). The first match in order wins;
// a null item, or one not found, gives the empty string.
QString MenuItemPath(const QMenuBar& bar, const QAction* item) {
    // Held in a std::function so that the lambda can call itself for submenus.
    std::function<QString(const QList<QAction*>&, const QString&, int)> find =
        [&](const QList<QAction*>& actions, const QString& prefix, int depth) -> QString {
        for (QAction* a : actions) {
            const QString caption = prefix + CaptionWithoutMarks(a->text());
            if (a == item) return caption;
            if (a->menu() && depth < kMaxMenuDepth)
                if (QString hit = find(a->menu()->actions(), caption + u'/', depth + 1); !hit.isEmpty()) return hit;
        }
        return QString();
    };
    return item ? find(bar.actions(), QString(), 0) : QString();
}

// ---- The recorder ----------------------------------------------------------

std::unique_ptr<Recorder> Recorder::create(Runtime& rt, const QString& path, QString* error) {
    // Turns an errno value into the caller's message, if one was asked for, and gives no recorder.
    auto failed = [&](int err) -> std::unique_ptr<Recorder> {
        if (error) *error = qt_error_string(err);
        return nullptr;
    };
    QByteArray native = QFile::encodeName(path);
    // A path with no encoding counts as not found.
    if (native.isEmpty()) return failed(ENOENT);
    // Never a folder, a FIFO or a device; a link: the file it points to.
    int err = 0;
    if (!IsReplaceableTarget(native, err)) return failed(err);
    struct stat st;
    char resolved[PATH_MAX];
    // A symbolic link is replaced by the path it resolves to, so the link stays and its target is
    // written anew; if realpath fails, the name is used as it was given.
    if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(native.constData(), resolved))
        native = resolved;
    // A new file: an old recording goes; nothing else that appeared under
    // the name in between is written into.
    if (::unlink(native.constData()) != 0 && errno != ENOENT) return failed(errno);
    // O_EXCL makes the open fail if anything appeared under the name after the unlink, and
    // O_NOFOLLOW refuses a link there; the 0666 mode is still narrowed by the umask.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return failed(errno);
    // From here on the recorder owns the descriptor and closes it in its destructor.
    std::unique_ptr<Recorder> r(new Recorder(rt, fd, path));
    r->put({QStringLiteral("# What a user did, recorded by brenko --record; brenko --play replays it.")}, Tail::None,
           nullptr, false);
    // A failed header write has already closed the file through fail(), which reset errno's use,
    // so EIO is reported.
    if (r->fd_ < 0) return failed(EIO);
    // The filter is installed only after the header is written, so no event comes before it.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(r.get());
    return r;
}

// The zero-interval single-shot timer fires once control is back in the event loop, after the key
// or paste has changed the field, so syncEdit reads the new text.
Recorder::Recorder(Runtime& rt, int fd, QString path) : rt_(rt), fd_(fd), path_(std::move(path)) {
    clock_.start();
    editTimer_.setSingleShot(true);
    editTimer_.setInterval(0);
    connect(&editTimer_, &QTimer::timeout, this, [this] { syncEdit(); });
}

Recorder::~Recorder() {
    // The filter goes first so that no event arrives while the recorder is torn down; endEdit then
    // writes any pending text before the file is closed.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    endEdit();
    if (fd_ >= 0) ::close(fd_);
}

bool Recorder::writeAt(qint64 at, const QByteArray& bytes) {
    // Writes at an absolute offset rather than at the file position, which lets put write over the
    // tail.
    return PwriteAll(fd_, bytes.constData(), bytes.size(), off_t(at));
}

void Recorder::fail() {
    // errno is saved first, because the printing may change it.
    const int err = errno;
    std::fprintf(stderr, "brenko: --record %s: %s; recording stops\n", path_.toLocal8Bit().constData(),
                 qt_error_string(err).toLocal8Bit().constData());
    ::close(fd_);
    // With fd_ at -1, put and eventFilter return at once, so recording stops for good.
    fd_ = -1;
}

// Appends at end_, or with replace writes from tailStart_ over the last lines; the lines written
// become the new tail. Shorter new lines leave the rest cut off: a tail "type F1.N ab\n" of 13
// bytes at offset 100 (end 113) replaced by "type F1.N a\n" of 12 bytes gives a new end of 112,
// and the file is truncated there.
void Recorder::put(const QStringList& lines, Tail kind, QObject* target, bool replace) {
    if (fd_ < 0) return;
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toUtf8() + '\n';
    const qint64 at = replace ? tailStart_ : end_;
    if (!writeAt(at, bytes)) return fail();
    const qint64 newEnd = at + bytes.size();
    if (newEnd < end_ && ::ftruncate(fd_, off_t(newEnd)) != 0) return fail();
    end_ = newEnd;
    tailStart_ = at;
    tail_ = kind;
    tailTarget_ = target;
}

void Recorder::record(const RecordedAction& a, Tail kind, QObject* target) {
    // Closing the edit session first writes the field's line before this action and makes any
    // later typing start a new line; the action itself is always appended, never written over the
    // tail.
    endEdit();
    put(FormatAction(a), kind, target, false);
}

bool Recorder::tailIs(Tail kind, QObject* target) const {
    // A null target never matches, so a tail whose target is gone cannot be rewritten.
    return tail_ == kind && tailTarget_ && tailTarget_ == target;
}

QString Recorder::windowName(ViewWindow& w) const {
    // A name counts only when looking it up finds this very window; otherwise the empty name makes
    // FormatAction note the action as not recorded.
    return Ui(rt_).find(w.name) == &w ? w.name : QString();
}

QString Recorder::elementName(Element& e) const {
    // A name that is empty, or that leads to another element, gives the empty string.
    const QString name = e.plainName();
    // Only a name the scripted user finds this element by again.
    return !name.isEmpty() && Ui(rt_).resolve(e.view, name, ElementUse::ScriptedUser) == &e ? name : QString();
}

RecordedAction Recorder::on(ViewWindow& w, RecordedAction::Kind kind) const {
    // Only the kind and the window name are set; the caller fills in the element, the point, the
    // text or the row.
    RecordedAction a;
    a.kind = kind;
    a.window = windowName(w);
    return a;
}

// ---- Typing ----------------------------------------------------------------

void Recorder::beginEdit(TextElement& field) {
    // A session already on this field keeps its starting text; one on another field is ended
    // first. editBefore_ lets a session that changes nothing write nothing.
    if (editField_ == &field) return;
    endEdit();
    editField_ = &field;
    editBefore_ = field.toPlainText();
}

// The field's text as the last line; a new line once another action came
// between.
void Recorder::syncEdit() {
    if (!editField_) return;
    const QString text = editField_->toPlainText();
    const bool same = tailIs(Tail::Edit, editField_);
    // If the last line is not this field's, an unchanged text writes nothing; if it is, the line
    // is rewritten even when the text has not changed.
    if (!same && text == editBefore_) return;
    Element& e = *editField_;
    RecordedAction a = on(e.view, RecordedAction::Kind::Type);
    a.element = elementName(e);
    a.text = text;
    // Typing "a" and then "b" writes "type W.F a" and then rewrites that same line as "type W.F
    // ab".
    put(FormatAction(a), Tail::Edit, editField_, same);
}

void Recorder::endEdit() {
    // The timer is stopped and the text synchronised at once, so a pending change is written
    // before the action that ends the session.
    editTimer_.stop();
    syncEdit();
    editField_ = nullptr;
}

// ---- Events ----------------------------------------------------------------

bool Recorder::eventFilter(QObject* watched, QEvent* event) {
    // The filter only watches: each path returns false, so every event goes on to its receiver
    // unchanged.
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Close:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::FocusOut:
        break;
    default:
        return false;
    }
    // A closed file means recording has stopped.
    if (!watched->isWidgetType() || fd_ < 0) return false;
    auto* widget = static_cast<QWidget*>(watched);

    // Frame changes are looked at before the spontaneous test, since the script's own changes must
    // also be seen in order to set the settle time; a Show always counts as the script's.
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) {
        if (widget->isWindow())
            if (auto* w = dynamic_cast<ViewWindow*>(widget)) geometry(*w, event->spontaneous() && type != QEvent::Show);
        return false;
    }
    if (type == QEvent::FocusOut) {
        // Leaving the edited field ends its session.
        if (widget == editField_.data()) endEdit();
        return false;
    }
    // From here on only what a person did; the scripted user's events, the
    // keys a script sends and everything a script changes are not.
    if (!event->spontaneous()) return false;

    if (type == QEvent::Close) {
        // A window already closing is being closed by the program, not by the user.
        if (auto* w = dynamic_cast<ViewWindow*>(widget); w && !w->isClosing) record(on(*w, RecordedAction::Kind::Close));
        return false;
    }
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (alreadySeen(type, k->timestamp(), k->key(), QPointF())) return false;
        // Keys in a drop-down list are taken from ShortcutOverride; key() returns for a drop-down
        // list, so the KeyPress of the same key records nothing there.
        if (type == QEvent::ShortcutOverride) {
            if (ComboElement* combo = comboOfPopup(widget)) comboPopupKey(*combo, k);
            return false;
        }
        key(widget, k);
        return false;
    }
    auto* m = static_cast<QMouseEvent*>(event);
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        menuMouse(menu, m);
        return false;
    }
    if (ComboElement* combo = comboOfPopup(widget)) {
        comboPopupMouse(*combo, widget, m);
        return false;
    }
    // Moves and releases matter only for menus and drop-down lists, handled above.
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) return false;
    if (alreadySeen(type, m->timestamp(), int(m->button()), m->globalPosition())) return false;
    mouse(widget, m);
    return false;
}

// Qt hands an event that a widget leaves alone to its parent, as the same
// event or a copy: one press is one action.
bool Recorder::alreadySeen(int type, quint64 timestamp, int detail, QPointF global) {
    // Only the last event is kept, and all four fields must match for an event to count as seen.
    const Seen now{type, timestamp, detail, global};
    if (now.type == seen_.type && now.timestamp == seen_.timestamp && now.detail == seen_.detail &&
        now.global == seen_.global)
        return true;
    seen_ = now;
    return false;
}

void Recorder::mouse(QWidget* receiver, QMouseEvent* m) {
    using K = RecordedAction::Kind;
    ViewWindow* w = viewWindowOf(receiver);
    if (!w) return statusMouse(receiver, m);
    // Presses on the window outside its client area, such as on the menu bar, are left out; menu
    // choices are recorded from the menus themselves.
    if (receiver != w->client && !w->client->isAncestorOf(receiver)) return;   // the menu bar
    Element* e = elementOf(receiver, *w);
    const bool dbl = m->type() == QEvent::MouseButtonDblClick;
    const Qt::MouseButton button = m->button();
    // A middle click can paste into a text field, so it opens an edit session and the timer picks
    // up the text afterwards.
    if (button == Qt::MiddleButton) {
        // Pasting the selection into a text field: it ends up in its text.
        if (e && e->family == Family::Text) {
            beginEdit(*static_cast<TextElement*>(e));
            editTimer_.start();
        }
        return;
    }
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    const bool right = button == Qt::RightButton;

    RecordedAction a = on(*w, K::Click);
    // The point is kept in client-area coordinates for the "mouse" line.
    a.point = receiver->mapTo(w->client, m->position().toPoint());
    a.hasPoint = true;
    // Where on the element a click falls matters for scroll bars and for
    // the parts of lists and text fields that are no entry: the position.
    auto positional = [&] {
        a.kind = K::Mouse;
        a.button = dbl ? RecordedAction::Button::Double : right ? RecordedAction::Button::Right : RecordedAction::Button::Left;
        // A double click after a single positional click or a list selection on the same widget
        // rewrites that line as one "mouse ... double" line instead of adding a second one.
        const bool upgrade = dbl && !right && (tailIs(Tail::Click, receiver) || tailIs(Tail::ListClick, receiver));
        if (upgrade) {
            put(FormatAction(a), Tail::None, nullptr, true);
            return;
        }
        // After a double click the tail is None, so a third click starts a new line.
        record(a, dbl ? Tail::None : Tail::Click, receiver);
    };
    if (!e) return positional();
    // direct holds when the widget clicked is the element's own widget and not a part inside it,
    // such as a list's viewport; a click on such a part is recorded by position.
    const bool direct = ElementOf(receiver) == e;
    a.element = elementName(*e);
    switch (e->family) {
    case Family::VScroll:
    case Family::HScroll:
        return positional();
    case Family::Combo:
        // The list drops down; what is chosen in it is the action.
        if (!right) {
            if (!dbl) {
                // A left press notes which combo box opened and when, for the block in
                // comboPopupMouse.
                comboOpened_ = static_cast<ComboElement*>(e);
                comboOpenedAt_.start();
                comboPopupMoved_ = false;
            }
            return;
        }
        // A right click on a combo box is recorded as "rclick".
        break;
    case Family::List: {
        if (!direct) return positional();
        auto* list = static_cast<ListElement*>(e);
        QListWidgetItem* item = list->itemAt(m->position().toPoint());
        // A click beside the entries, a right or double click, or a list without a usable name is
        // recorded by position.
        if (!item || right || dbl || a.element.isEmpty()) return positional();
        a.kind = K::Select;
        // Rows count from 1 in the script.
        a.n = list->row(item) + 1;
        record(a, Tail::ListClick, receiver);
        return;
    }
    default:
        if (!direct) return positional();
        break;
    }
    // A double click after a click on the same element rewrites the "click" line as "dblclick".
    if (dbl && !right && tailIs(Tail::Click, e->widget())) {
        a.kind = K::DoubleClick;
        put(FormatAction(a), Tail::None, nullptr, true);
        return;
    }
    a.kind = right ? K::RightClick : dbl ? K::DoubleClick : K::Click;
    // Only a plain click is left as a tail that a double click may rewrite.
    record(a, right || dbl ? Tail::None : Tail::Click, e->widget());
}

// The status window takes part as the window "F_Status" with its controls.
void Recorder::statusMouse(QWidget* receiver, QMouseEvent* m) {
    // Looks each named control up; a click inside one is recorded on F_Status.<name>, and a click
    // anywhere else in the status window is not recorded.
    if (m->button() != Qt::LeftButton && m->button() != Qt::RightButton) return;
    for (const char* name : {"Abbrechen", "Meldung", "Status", "Fortschritt"}) {
        QWidget* control = StatusFormControl(rt_, QLatin1String(name));
        if (!control || (control != receiver && !control->isAncestorOf(receiver))) continue;
        RecordedAction a;
        a.window = QStringLiteral("F_Status");
        a.element = QLatin1String(name);
        const bool dbl = m->type() == QEvent::MouseButtonDblClick;
        a.kind = m->button() == Qt::RightButton ? RecordedAction::Kind::RightClick
                 : dbl                          ? RecordedAction::Kind::DoubleClick
                                                : RecordedAction::Kind::Click;
        if (dbl && a.kind == RecordedAction::Kind::DoubleClick && tailIs(Tail::Click, control))
            return put(FormatAction(a), Tail::None, nullptr, true);
        return record(a, a.kind == RecordedAction::Kind::Click ? Tail::Click : Tail::None, control);
    }
}

void Recorder::key(QWidget* receiver, QKeyEvent* k) {
    if (auto* menu = qobject_cast<QMenu*>(receiver)) return menuKey(menu, k);
    if (comboOfPopup(receiver)) return;   // choosing in the list is recorded as the choice
    ViewWindow* w = viewWindowOf(receiver);
    if (!w || qobject_cast<QMenuBar*>(receiver)) return;
    const QString notation = KeyNotation(k->key(), k->modifiers(), k->text());
    if (notation.isEmpty()) return;
    Element* e = elementOf(receiver, *w);
    if (e && e->family == Family::Text) {
        auto* field = static_cast<TextElement*>(e);
        // Keys that edit the field are not written as keys; the session writes the field's text
        // once the key has changed it.
        if (IsEditingKey(k->key(), k->modifiers(), k->text(), field->multiLine())) {
            beginEdit(*field);
            editTimer_.start();   // the line follows the text once the key is in
            return;
        }
    }
    if (e && e->family == Family::Combo) {
        // These drop the list down; what is chosen in it is the action.
        const int key = k->key();
        const bool alt = k->modifiers() & Qt::AltModifier;
        if (key == Qt::Key_F4 || key == Qt::Key_Space || (alt && (key == Qt::Key_Down || key == Qt::Key_Up))) return;
    }
    // Any other key becomes a "keys" line, on the element when it has a usable name.
    RecordedAction a = on(*w, RecordedAction::Kind::Keys);
    a.element = e ? elementName(*e) : QString();
    a.text = notation;
    record(a);
}

// ---- Menus and drop-down lists ---------------------------------------------

void Recorder::menuChoice(QAction* item) {
    // Windows are searched in order, and the first whose menu bar holds the item records it.
    for (const auto& w : Ui(rt_).windows()) {
        if (!w->menuBar || w->isClosing) continue;
        const QString path = MenuItemPath(*w->menuBar, item);
        if (path.isEmpty()) continue;
        RecordedAction a = on(*w, RecordedAction::Kind::Menu);
        a.text = path;
        record(a);
        return;
    }
    // A popup menu of the script's own: its choice is a dialog's answer.
}

// A menu triggers the item under the pointer when the button went down in
// that menu (or was dragged into it) and comes up over an item.
void Recorder::menuMouse(QMenu* menu, QMouseEvent* m) {
    // menuPressed_ tracks the menu in which the press began.
    const QPoint at = m->position().toPoint();
    switch (m->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press outside the menu's rectangle clears it, so the release records nothing.
        menuPressed_ = menu->rect().contains(at) ? menu : nullptr;
        break;
    case QEvent::MouseMove:
        // Dragging over an item with a button held counts as pressing in this menu.
        if (m->buttons() && menu->actionAt(at) && !menu->actionAt(at)->isSeparator()) menuPressed_ = menu;
        break;
    case QEvent::MouseButtonRelease: {
        const bool pressedHere = menuPressed_ == menu;
        menuPressed_ = nullptr;
        if (QAction* a = menu->actionAt(at); pressedHere && triggerable(a)) menuChoice(a);
        break;
    }
    default:
        break;
    }
}

// Records an item chosen from a menu by key: Return, Enter, or Space where the style lets it carry
// out the active item, chooses that item.
void Recorder::menuKey(QMenu* menu, QKeyEvent* k) {
    const int key = k->key();
    QAction* chosen = nullptr;
    if (key == Qt::Key_Return || key == Qt::Key_Enter ||
        (key == Qt::Key_Space && menu->style()->styleHint(QStyle::SH_Menu_SpaceActivatesItem, nullptr, menu))) {
        chosen = menu->activeAction();
    } else {
        // A letter marked with "&" chooses its item when no other has it.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        // Letters choose by their "&" mark only when the style does not search menus by typing.
        if ((mods == Qt::NoModifier || mods == Qt::AltModifier || mods == Qt::ShiftModifier) && k->text().size() == 1 &&
            !menu->style()->styleHint(QStyle::SH_Menu_KeyboardSearch, nullptr, menu)) {
            const int letter = k->text().at(0).toUpper().unicode();
            int matches = 0;
            for (QAction* a : menu->actions()) {
                if (!a->isVisible()) continue;
                const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
                // The low 16 bits of the combined key are the key code without modifiers, compared
                // with the upper case letter typed.
                if (!mnemonic.isEmpty() && (mnemonic[0].toCombined() & 0xffff) == letter) {
                    ++matches;
                    chosen = a;
                }
            }
            // With no match or several, no choice is recorded.
            if (matches != 1) chosen = nullptr;
        }
    }
    if (triggerable(chosen)) menuChoice(chosen);
}

// The drop-down list takes a click on an entry as the choice, except for a
// moment after the press that opened it, while the pointer stays put.
void Recorder::comboPopupMouse(ComboElement& combo, QWidget* receiver, QMouseEvent* m) {
    // Records the choice made by clicking an entry of a drop-down list.
    QAbstractItemView* view = static_cast<QComboBox&>(combo).view();
    if (m->type() == QEvent::MouseMove) {
        if (comboOpened_ == &combo) comboPopupMoved_ = true;
        return;
    }
    // Only a release on the list's viewport can choose an entry.
    if (m->type() != QEvent::MouseButtonRelease || receiver != view->viewport()) return;
    // A release within the double-click interval of the press that opened the list, with no move
    // of the pointer in between, ends that press and chooses nothing.
    const bool blocked = comboOpened_ == &combo && !comboPopupMoved_ &&
                         comboOpenedAt_.elapsed() < QApplication::doubleClickInterval();
    comboOpened_ = nullptr;
    const QModelIndex index = view->currentIndex();
    // A release outside the viewport, or on no entry or an entry that is disabled or cannot be
    // selected, records nothing.
    if (blocked || !view->isVisible() || !receiver->rect().contains(m->position().toPoint()) || !index.isValid() ||
        !(index.flags() & Qt::ItemIsEnabled) || !(index.flags() & Qt::ItemIsSelectable))
        return;
    comboChoice(combo, index.row());
}

// Return, Enter, F4 and Alt+Down take the current entry as the choice.
void Recorder::comboPopupKey(ComboElement& combo, QKeyEvent* k) {
    const int key = k->key();
    const bool commits = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4 ||
                         (key == Qt::Key_Down && (k->modifiers() & Qt::AltModifier));
    const QModelIndex index = static_cast<QComboBox&>(combo).view()->currentIndex();
    if (commits && index.isValid() && (index.flags() & Qt::ItemIsEnabled)) comboChoice(combo, index.row());
}

void Recorder::comboChoice(ComboElement& combo, int row) {
    Element& e = combo;
    RecordedAction a = on(e.view, RecordedAction::Kind::Select);
    a.element = elementName(e);
    // The row counts from 0 in the view and from 1 in the script.
    a.n = row + 1;
    record(a);
}

// ---- Window frames ---------------------------------------------------------

void Recorder::geometry(ViewWindow& w, bool spontaneous) {
    // Each window's last known frame is kept, and its entry is dropped when the window is
    // destroyed.
    auto it = frames_.find(&w);
    if (it == frames_.end()) {
        it = frames_.insert(&w, Frame{});
        connect(&w, &QObject::destroyed, this, [this, key = static_cast<QObject*>(&w)] { frames_.remove(key); });
    }
    Frame& f = *it;
    const QPoint pos = w.pos();
    const QSize size = w.size();
    const qint64 now = clock_.elapsed();
    // The first event for a window only learns its frame and records nothing.
    const bool moved = f.known && pos != f.pos, sized = f.known && size != f.size;
    f.pos = pos;
    f.size = size;
    f.known = true;
    // A change by the script, or a window that is hidden, starts a settle time: a script move at
    // 1000 ms sets scriptUntil to 1500, so a report at 1200 ms is ignored and a real drag at 1600
    // ms is recorded.
    if (!spontaneous || !w.isVisible()) {
        f.scriptUntil = now + kScriptSettleMs;
        return;
    }
    if ((!moved && !sized) || now < f.scriptUntil || w.isClosing) return;
    // A frame being dragged: one line for each, rewritten while it goes on.
    const bool going = tailIs(Tail::Geometry, &w);
    if (!going) endEdit();
    // While the same drag goes on, the flags only add up, so a drag that moved and then resized
    // keeps both lines.
    geometryMoved_ = (going && geometryMoved_) || moved;
    geometrySized_ = (going && geometrySized_) || sized;
    QStringList lines;
    RecordedAction a = on(w, RecordedAction::Kind::Move);
    a.point = pos;
    if (geometryMoved_) lines << FormatAction(a);
    a.kind = RecordedAction::Kind::Size;
    a.size = size;
    if (geometrySized_) lines << FormatAction(a);
    // The lines are written over the tail while the drag goes on, so each drag ends as at most one
    // "move" and one "size" line.
    put(lines, Tail::Geometry, &w, going);
}

}  // namespace brenko
