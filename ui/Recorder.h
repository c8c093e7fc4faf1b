// Recording the user (--record FILE, BRENKO_RECORD): what a person does in
// the runtime's windows, written as the scripted user's actions, so that
// --play does it again. One application-wide event filter watches real
// (spontaneous) input only: the scripted user's own events, the keys a
// script sends and a script's assignments never reach the file.
//
// Each action is decided when the input arrives, before the window handles
// it, so that a handler that ends the program or waits for more input
// cannot reorder or lose lines. Every line is written at once; a line that
// a later event completes (a click that becomes a double click, the text of
// a field being typed, a window being dragged) is the file's last and is
// rewritten in place.
#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QMouseEvent;
class QWidget;

namespace brenko {

struct Runtime;
class ComboElement;
class Element;
class TextElement;
class ViewWindow;

// One thing the user did, as the play file names it. window and element are
// the names the script uses; an empty one could not be named.
struct RecordedAction {
    enum class Kind { Click, DoubleClick, RightClick, Type, Keys, Select, Menu, Mouse, Move, Size, Close };
    enum class Button { Left, Right, Double };
    Kind kind = Kind::Click;
    QString window;
    QString element;
    QString text;           // Type: the field's text (lines by "\n"); Keys: the notation; Menu: the path
    int n = 0;              // Select: the entry, from 1
    QPoint point;           // Mouse, and where a click on an unnamed element fell: client pixels;
                            // Move: the frame's position
    QSize size;             // Size
    Button button = Button::Left;   // Mouse
    bool hasPoint = false;  // a click that can fall back to the position
};

// The play file's lines for an action: one, several for a text of many
// lines, or a "#" comment telling why it cannot be replayed.
QStringList FormatAction(const RecordedAction& a);

// A name the play file can carry: not empty, no blanks; a window's also
// without ".", which separates it from the element.
bool UsableWindowName(const QString& name);
bool UsableElementName(const QString& name);

// One key press in the send-keys notation ("a", "A", "^c", "{F5}",
// "+{TAB}", "{+}"); empty for a key that alone does nothing (Shift, ...).
// text is what the key typed.
QString KeyNotation(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);
// Typed text in the send-keys notation: the notation's own characters in
// braces, line breaks as {ENTER}.
QString KeysForText(const QString& text);
// Whether a key press only edits a text field's contents (characters,
// deleting, moving the cursor, the clipboard): such keys end up in the
// field's text; every other key is recorded itself.
bool IsEditingKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text, bool multiLine);

// The path "menu W PATH" finds the item by (captions without "&" joined
// by "/"); empty when the item is not on that menu bar.
QString MenuItemPath(const QMenuBar& bar, const QAction* item);

class Recorder : public QObject {
public:
    // Starts recording into a new file at path (a native path); nothing, and
    // why, when the target is no regular file or cannot be made.
    static std::unique_ptr<Recorder> create(Runtime& rt, const QString& path, QString* error);
    ~Recorder() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Recorder(Runtime& rt, int fd, QString path);

    // What the last lines of the file are, when a later event may complete them.
    enum class Tail { None, Click, ListClick, Edit, Geometry };

    bool alreadySeen(int type, quint64 timestamp, int detail, QPointF global);
    void mouse(QWidget* receiver, QMouseEvent* m);
    void statusMouse(QWidget* receiver, QMouseEvent* m);
    void key(QWidget* receiver, QKeyEvent* k);
    void menuMouse(QMenu* menu, QMouseEvent* m);
    void menuKey(QMenu* menu, QKeyEvent* k);
    void menuChoice(QAction* item);
    void comboPopupMouse(ComboElement& combo, QWidget* receiver, QMouseEvent* m);
    void comboPopupKey(ComboElement& combo, QKeyEvent* k);
    void comboChoice(ComboElement& combo, int row);
    void geometry(ViewWindow& w, bool spontaneous);

    // The names an action is written with; empty where the resolver would
    // not find exactly this window or element.
    QString windowName(ViewWindow& w) const;
    QString elementName(Element& e) const;
    RecordedAction on(ViewWindow& w, RecordedAction::Kind kind) const;

    // A new action: the text being typed goes first.
    void record(const RecordedAction& a, Tail tail = Tail::None, QObject* tailTarget = nullptr);
    // Writes lines at the end, or over the last ones (replace).
    void put(const QStringList& lines, Tail kind, QObject* target, bool replace);
    bool tailIs(Tail kind, QObject* target) const;
    void beginEdit(TextElement& field);
    void syncEdit();
    void endEdit();

    bool writeAt(qint64 at, const QByteArray& bytes);
    void fail();

    Runtime& rt_;
    int fd_ = -1;
    QString path_;
    qint64 end_ = 0;
    qint64 tailStart_ = 0;
    Tail tail_ = Tail::None;
    QPointer<QObject> tailTarget_;
    struct Seen {
        int type = 0;
        quint64 timestamp = 0;
        int detail = 0;
        QPointF global;
    } seen_;

    // The text field being typed into, and its text before.
    QPointer<TextElement> editField_;
    QString editBefore_;
    QTimer editTimer_;

    // A press in a menu, and the press that dropped a combo box's list down.
    QPointer<QMenu> menuPressed_;
    QPointer<ComboElement> comboOpened_;
    QElapsedTimer comboOpenedAt_;
    bool comboPopupMoved_ = false;

    // Per window: the geometry last seen, and until when a change comes
    // from the script (its own moves, reported by the window system later).
    struct Frame {
        QPoint pos;
        QSize size;
        qint64 scriptUntil = 0;
        bool known = false;
    };
    QHash<QObject*, Frame> frames_;
    QElapsedTimer clock_;
    bool geometryMoved_ = false, geometrySized_ = false;
};

}  // namespace brenko
