// Elements: the controls a script places on a view window. Every element
// widget is also an Element, which carries what the script knows of it (its
// family and index, its name, its geometry in the window's scale units) and
// the few behaviours that differ per kind.
#pragma once
#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

namespace brenko {

struct Runtime;
class ViewWindow;

// The families in the order assignments reach them.
enum class Family : uint8_t { Button, Option, Text, Label, Image, VScroll, HScroll, List, Combo };
inline constexpr int kFamilyCount = 9;

// "CommandButton", "TextBox", ...: the class names scripts read as TYP.
QString FamilyTypeName(Family f);

class Element {
public:
    Element(ViewWindow& view, Family family, int index) : view(view), family(family), index(index) {}
    virtual ~Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    virtual QWidget* widget() = 0;

    ViewWindow& view;
    const Family family;
    const int index;
    QString tag;           // the name, with a text field's "ÿ" flags
    QString key;           // what lookups compare: upper case, before the first "ÿ"
    QRectF units;          // left, top, width, height in the window's scale units
    uint64_t serial = 0;   // creation order on the window
    bool inUse = true;     // member 0 stays loaded when deleted, but is no element then
    bool afterDouble = false;   // the release that ends a double click is no click
    // VERSCHIEBEN: the element follows the mouse until the button goes up.
    bool dragging = false;
    QPoint dragOffset;

    // The element's value as scripts read and assign it (no property).
    virtual QString value() { return QString(); }
    virtual void assignValue(const QString&) {}
    // TEXT: the text of text fields, lists and combo boxes, else the caption.
    virtual QString text() { return QString(); }
    virtual void setText(const QString&) {}
    // The picture it shows, for the picture sources; none for most kinds.
    virtual QImage elementPicture() const { return QImage(); }
    // The name without flags: what events and KOLLISION report.
    QString plainName() const { return tag.section(QChar(0xFF), 0, 0); }
    // Whether an event of this kind exists for the family.
    bool hasMouseEvents() const;
    bool hasFocusEvents() const;
    bool hasDragDrop() const;
    // "Liste" for the list families' own events, "Element" otherwise.
    QString eventFamily() const;
};

// The members of one family on one window.
struct FamilyMembers {
    std::map<int, Element*> loaded;   // index -> element (children of the client area)
    int counter = -1;                 // the highest index in use; -1 none
    QMultiHash<QString, int> byKey;   // names in use -> indices
};

// The elements of one view window, per family, with a name index so that a
// window of thousands of elements is searched in constant time.
class ElementSet {
public:
    FamilyMembers& operator[](Family f) { return families_[int(f)]; }
    const FamilyMembers& operator[](Family f) const { return families_[int(f)]; }

    // The first element in use of the family with that key (upper case,
    // before "ÿ"), lowest index first; upToCounter limits to 0..counter.
    Element* find(Family f, const QString& key, bool upToCounter = false) const;
    // The element lookup of the window: every family, in creation order.
    Element* findAny(const QString& key) const;
    void setName(Element& e, const QString& tag);
    void add(Element& e);
    // Forgets an element (deleted or unloaded); the counter becomes the
    // highest index still in use, so the next member never takes a loaded
    // index.
    void retire(Element& e);
    // All elements in creation order.
    std::vector<Element*> all() const;
    // Controls loaded beyond the window's own templates: automatic names.
    int extraControls = 0;
    uint64_t nextSerial = 1;

private:
    FamilyMembers families_[kFamilyCount];
};

// While the element command runs, Qt's synchronous signals raise no events.
class ElementBusyGuard {
public:
    explicit ElementBusyGuard(Runtime& rt);
    ~ElementBusyGuard();
    ElementBusyGuard(const ElementBusyGuard&) = delete;
    ElementBusyGuard& operator=(const ElementBusyGuard&) = delete;

private:
    Runtime& rt_;
    bool before_;
};

// The options the element and list commands share: the window (7), the
// name (I; "??" the last event's element) and the place in the window's
// scale units (X Y W H, Z centred).
struct Placement {
    ViewWindow* window = nullptr;   // null: the current window
    QString name;
    bool nameGiven = false;
    double x = 0, y = 0, w = 0, h = 0;
    bool xGiven = false, yGiven = false, centre = false;

    // Reads the options from the current window on: the placement's here,
    // every other one by other. False when the command ends at once: the
    // program ended, or other said so.
    bool read(Runtime& rt, const QString& options, const std::function<bool(QChar, const QString&)>& other);
    // Takes an option of the placement's; false for any other letter.
    bool take(Runtime& rt, QChar letter, const QString& value);
    // The window, with a negative position counted from its inner area's
    // far edge and a negative size leaving that much room to it, from X (Y)
    // or, without one, from sizeOrigin; sizes under 3 become 2.
    ViewWindow& settle(Runtime& rt, double sizeOrigin);
    // Moves units to the position given, centred in the inner area for Z,
    // or keeps their own.
    void moveUnits(ViewWindow& w, QRectF& units);
};

// A member just made: registered with its window, hidden, at units, taking
// the mouse moves and drops its events need.
void AddMember(ViewWindow& w, Element& e, const QRectF& units);
// Option 6 and the list command's 1: the element is no element any more;
// member 0 stays hidden as its family's template, others go. keepCounter:
// the family's counter stays as it was.
void RemoveMember(ViewWindow& w, Element& e, bool keepCounter = false);
// An option's expression as a size or position: never NaN or infinite,
// and limited to what geometry can take.
double ElementNumber(Runtime& rt, const QString& expression);
// A number "read directly", not as an expression: the leading whole number
// of the text ("90", "-45 Grad"), 0 without one.
int LeadingWhole(const QString& text);
// 1 left, 2 right, 4 middle: the mouse button as scripts read it.
int MouseButtonBits(Qt::MouseButton b);

// The element a widget stands for: the widget itself or the viewport of a
// text field; null for anything else.
Element* ElementOf(QObject* o);

// Mouse, focus and drag-and-drop events of an element, seen by the window's
// event filter before the element handles them; true when consumed.
bool ElementEventFilter(ViewWindow& w, Element& e, QObject* watched, QEvent* event);
// The element under the mouse changed (empty: the background): the leave
// and enter events.
void TrackMouse(ViewWindow& w, const QString& name);
// A picture file the runtime can find and read; a null image otherwise.
QImage LoadPictureFile(Runtime& rt, const QString& source);

}  // namespace brenko
