/*
 * Keeps the script-side record of a view window's elements and turns Qt events on them into script
 * events. ElementSet holds, per family, the loaded members by index, the highest index in use and
 * a name index, and gives each member a creation serial that orders lookups across families.
 * AddMember registers a new member, setName puts it into the name index, and RemoveMember takes it
 * out through retire, which also recomputes the counter. Placement reads the position options the
 * element commands share. ElementEventFilter raises mouse, focus and drag-and-drop events through
 * EventRouter, and re-checks after each handler whether the window and element still exist.
 */
#include "ui/Element.h"

#include "media/Picture.h"

#include <QAbstractScrollArea>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QUrl>
#include <algorithm>

#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "ui/EventRouter.h"
#include "ui/UiState.h"
#include "ui/ViewWindow.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/Pattern.h"

namespace brenko {

QString FamilyTypeName(Family f) {
    // The array is indexed by the Family value, so its order must follow the enum and its size
    // kFamilyCount.
    static const char16_t* const kNames[kFamilyCount] = {u"CommandButton", u"OptionButton", u"TextBox",
                                                        u"Label",         u"Image",        u"VScrollBar",
                                                        u"HScrollBar",    u"ListBox",      u"ComboBox"};
    return QString::fromUtf16(kNames[int(f)]);
}

bool Element::hasMouseEvents() const {
    switch (family) {
    // Scroll bars and combo boxes raise no mouse events of their own.
    case Family::Button: case Family::Option: case Family::Label: case Family::Text: case Family::Image: case Family::List:
        return true;
    default: return false;
    }
}

bool Element::hasFocusEvents() const {
    switch (family) {
    // Labels and images never raise focus events.
    case Family::Button: case Family::Option: case Family::Text: case Family::VScroll: case Family::HScroll:
    case Family::List: case Family::Combo:
        return true;
    default: return false;
    }
}

bool Element::hasDragDrop() const { return family != Family::VScroll && family != Family::HScroll; }

QString Element::eventFamily() const {
    return family == Family::List || family == Family::Combo ? QStringLiteral("Liste") : QStringLiteral("Element");
}

// All indices stored under the key are walked, and the lowest one wins, limited to 0..counter when
// asked. Example: "OK" under indices 3 and 1 with counter 2 gives 1, and under only 3 gives null.
// An index that is no longer in loaded also gives null.
Element* ElementSet::find(Family f, const QString& key, bool upToCounter) const {
    const FamilyMembers& m = families_[int(f)];
    int best = -1;
    for (auto it = m.byKey.constFind(key); it != m.byKey.cend() && it.key() == key; ++it)
        if ((best < 0 || it.value() < best) && (!upToCounter || it.value() <= m.counter)) best = it.value();
    if (best < 0) return nullptr;
    const auto found = m.loaded.find(best);
    return found == m.loaded.end() ? nullptr : found->second;
}

Element* ElementSet::findAny(const QString& key) const {
    // Across families, the lowest serial is the earliest created, so an older label beats a newer
    // button of the same name.
    Element* best = nullptr;
    for (int f = 0; f < kFamilyCount; ++f) {
        Element* e = find(Family(f), key);
        if (e && (!best || e->serial < best->serial)) best = e;
    }
    return best;
}

void ElementSet::setName(Element& e, const QString& tag) {
    FamilyMembers& m = families_[int(e.family)];
    // The old name leaves the index before the tag changes; otherwise the index would keep a stale
    // name.
    if (!e.key.isEmpty()) m.byKey.remove(e.key, e.index);
    e.tag = tag;
    e.key = upper(e.plainName());
    // Elements not in use, or with an empty key, stay out of the index, so find never returns
    // them.
    if (!e.key.isEmpty() && e.inUse) m.byKey.insert(e.key, e.index);
}

// The name index is not touched here; the member becomes findable by name only through setName.
void ElementSet::add(Element& e) {
    FamilyMembers& m = families_[int(e.family)];
    m.loaded[e.index] = &e;
    e.serial = nextSerial++;
    // Member 0 is one of the window's templates; pictures never use it.
    if (e.index > 0) ++extraControls;
}

void ElementSet::retire(Element& e) {
    FamilyMembers& m = families_[int(e.family)];
    if (!e.key.isEmpty()) m.byKey.remove(e.key, e.index);
    e.key.clear();
    e.tag.clear();
    e.inUse = false;
    // Member 0 stays in loaded as the family's template, only marked unused, so extraControls
    // counts just the others.
    if (e.index > 0) {
        m.loaded.erase(e.index);
        --extraControls;
    }
    m.counter = -1;
    // The counter is the highest loaded index still in use, or -1. Example: with 0 retired and 1
    // and 4 in use, retiring 4 leaves counter 1.
    for (auto it = m.loaded.rbegin(); it != m.loaded.rend(); ++it) {
        if (it->second->inUse) {
            m.counter = it->first;
            break;
        }
    }
}

std::vector<Element*> ElementSet::all() const {
    std::vector<Element*> out;
    for (const FamilyMembers& m : families_)
        for (const auto& [index, e] : m.loaded)
            if (e->inUse) out.push_back(e);
    // Loaded members come out per family by index; sorting by serial restores the creation order
    // across families.
    std::sort(out.begin(), out.end(), [](Element* a, Element* b) { return a->serial < b->serial; });
    return out;
}

// The previous flag is kept and restored, so a nested guard leaves an outer guard's setting in
// force.
ElementBusyGuard::ElementBusyGuard(Runtime& rt) : rt_(rt), before_(rt.run.elementBusy) { rt.run.elementBusy = true; }
ElementBusyGuard::~ElementBusyGuard() { rt_.run.elementBusy = before_; }

Element* ElementOf(QObject* o) {
    if (!o) return nullptr;
    if (auto* e = dynamic_cast<Element*>(o)) return e;
    // A text field's mouse and drops arrive at its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(o->parent()); area && area->viewport() == o)
        return dynamic_cast<Element*>(area);
    return nullptr;
}

bool Placement::read(Runtime& rt, const QString& options, const std::function<bool(QChar, const QString&)>& other) {
    window = Ui(rt).currentOrNull();
    for (const auto& [letter, value] : Options(options)) {
        // Each option goes first to the placement and then to other. The first letter neither
        // accepts ends the reading with false, so later options are never read.
        if (!take(rt, letter, value) && !other(letter, value)) return false;
        if (rt.run.ended) return false;
    }
    return true;
}

bool Placement::take(Runtime& rt, QChar letter, const QString& value) {
    switch (letter.unicode()) {
    case '7': window = Ui(rt).lookup(value, false); break;
    case 'I':
        name = TrimBlanks(value) == u"??" ? Ui(rt).lastEventElement : value;
        nameGiven = true;
        break;
    // X and Y record that they were given, so an explicit 0 differs from none. W and H have no
    // such flag: 0 stays 0 and a negative value is relative.
    case 'X': x = ElementNumber(rt, value), xGiven = true; break;
    case 'Y': y = ElementNumber(rt, value), yGiven = true; break;
    case 'W': w = ElementNumber(rt, value); break;
    case 'H': h = ElementNumber(rt, value); break;
    case 'Z': centre = true; break;
    default: return false;
    }
    return true;
}

ViewWindow& Placement::settle(Runtime& rt, double sizeOrigin) {
    ViewWindow& win = window ? *window : Ui(rt).current();
    const double innerW = win.innerScaleWidth(), innerH = win.innerScaleHeight();
    // Example: inner width 100, X -20 gives 80; then W -10 gives 100 - 10 - 80 = 10.
    if (xGiven && x < 0) x += innerW;
    if (yGiven && y < 0) y += innerH;
    if (w < 0) w = innerW + w - (xGiven ? x : sizeOrigin);
    if (h < 0) h = innerH + h - (yGiven ? y : sizeOrigin);
    // A positive size below 3 becomes 2; a size of 0 is kept.
    if (w > 0 && w < 3) w = 2;
    if (h > 0 && h < 3) h = 2;
    return win;
}

void Placement::moveUnits(ViewWindow& win, QRectF& units) {
    if (centre) {
        // Centring fills only the axes without a given position. Example: inner width 100 and
        // units width 30 give x 35.
        if (!xGiven) x = (win.innerScaleWidth() - units.width()) / 2, xGiven = true;
        if (!yGiven) y = (win.innerScaleHeight() - units.height()) / 2, yGiven = true;
    }
    units.moveTo(xGiven ? x : units.x(), yGiven ? y : units.y());
}

double ElementNumber(Runtime& rt, const QString& expression) {
    // NaN and infinities become 0; everything else is clamped to ±1e6, so geometry never sees a
    // huge value.
    const double d = Rechne(rt, expression);
    return std::isfinite(d) ? std::clamp(d, -1e6, 1e6) : 0;
}

int LeadingWhole(const QString& text) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    // An optional sign and then digits are taken, at most ten characters in all. Example: "-45
    // Grad" gives -45. A bare sign, no digits, or a prefix beyond int range makes toInt fail and
    // gives 0.
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+')) ++end;
    while (end < t.size() && t[end].isDigit() && end < 10) ++end;
    bool ok = false;
    const int v = t.left(end).toInt(&ok);
    return ok ? v : 0;
}

int MouseButtonBits(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

void AddMember(ViewWindow& w, Element& e, const QRectF& units) {
    w.elements.add(e);
    e.units = units;
    QWidget* widget = e.widget();
    widget->hide();
    // The pixel geometry is derived from the units through the window's scale; the widget stays
    // hidden until a command shows it.
    widget->setGeometry(w.toPx(units));
    widget->setMouseTracking(true);
    widget->setAcceptDrops(e.hasDragDrop());
    // Leaving an element for the background is a move the window hears of.
    w.client->setMouseTracking(true);
}

void RemoveMember(ViewWindow& w, Element& e, bool keepCounter) {
    QWidget* widget = e.widget();
    // Pointers and names that refer to the element are cleared before it goes, so nothing keeps
    // pointing to a deleted widget.
    if (w.defaultButton == widget) w.defaultButton = nullptr;
    if (w.cancelButton == widget) w.cancelButton = nullptr;
    if (upper(w.elementUnderMouse) == e.key) w.elementUnderMouse.clear();
    FamilyMembers& m = w.elements[e.family];
    // The counter is read before retire recomputes it, so keepCounter can put it back.
    const int counter = m.counter;
    w.elements.retire(e);
    if (keepCounter) m.counter = counter;
    widget->hide();
    if (e.index > 0) {
        // Detaching hides it from the client area at once; deleteLater defers the deletion to the
        // event loop, so the widget stays valid for the rest of the current call chain.
        widget->setParent(nullptr);
        widget->deleteLater();
    }
}

namespace {

// For these families the filter raises Click itself, on a left-button release inside the element.
bool clicksOnRelease(Family f) { return f == Family::Label || f == Family::Text || f == Family::Image; }

bool hasDoubleClick(Family f) { return clicksOnRelease(f) || f == Family::List || f == Family::Combo; }

bool isMouseEvent(QEvent::Type t) {
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick ||
           t == QEvent::MouseMove;
}

// A mouse event that a text field's or list's viewport left unaccepted (a
// right click into a text field) comes up to the element itself: its events
// were raised at the viewport already.
bool seenAtViewport(Element& e, QObject* watched, QEvent* event) {
    // This happens only for events at the element itself that fall inside its scroll area's
    // viewport; a drag in progress is still handled here.
    if (watched != e.widget() || e.dragging || !isMouseEvent(event->type())) return false;
    auto* area = qobject_cast<QAbstractScrollArea*>(e.widget());
    return area && area->viewport()->geometry().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
}

// The mouse event's point in the element's own coordinates. The event may
// come from a part inside the element (a text field's or list's viewport),
// which is no ancestor of the element: mapFrom would walk off the parent
// chain, so the way goes down from the element or through the screen.
QPoint inElement(Element& e, QObject* watched, QMouseEvent* m) {
    QWidget* self = e.widget();
    const QPoint at = m->position().toPoint();
    if (watched == self) return at;
    auto* part = qobject_cast<QWidget*>(watched);
    if (part && self->isAncestorOf(part)) return part->mapTo(self, at);
    return self->mapFromGlobal(m->globalPosition().toPoint());
}

// The dropped files in Windows form, or nothing when the data is no file list.
QStringList droppedFiles(Runtime& rt, const QMimeData* data) {
    QStringList files;
    // Only local files count, made absolute and converted; a list of remote URLs gives an empty
    // list.
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << rt.paths().toWindows(QFileInfo(url.toLocalFile()).absoluteFilePath());
    return files;
}

// Whether "DropDateiMaske" accepts the first file; an empty mask accepts nothing.
bool maskAccepts(Runtime& rt, const QString& file) {
    // File and patterns are both upper-cased, so matching ignores case. Blank pieces are skipped.
    // Example: "*.TXT; *.bmp" accepts "C:\a.txt".
    const QString name = upper(file);
    for (const QString& pattern : rt.vars.get(QStringLiteral("DROPDATEIMASKE")).split(u';')) {
        const QString p = upper(TrimBlanks(pattern));
        if (!p.isEmpty() && MatchPattern(name, p)) return true;
    }
    return false;
}

void setFileVariables(Runtime& rt, const QString& prefix, const QStringList& files) {
    // The first file goes into the prefix itself and further ones into prefix2, prefix3 and so on.
    // A single file clears prefix2, so an older second name does not remain. Example: three drops
    // set DROPDATEINAME..3 and the count 3.
    rt.vars.set(prefix, files.value(0));
    if (files.size() == 1) rt.vars.set(prefix + u'2', QString());
    for (qsizetype i = 1; i < files.size(); ++i) rt.vars.set(prefix + QString::number(i + 1), files[i]);
    rt.vars.set(QStringLiteral("DRAGDATEIANZAHL"), QString::number(files.size()));
}

bool dragDrop(ViewWindow& w, Element& e, QEvent* event) {
    auto* d = static_cast<QDropEvent*>(event);
    Runtime& rt = w.rt;
    const QStringList files = droppedFiles(rt, d->mimeData());
    // Anything but files is the element's own business (text into a field).
    if (files.isEmpty()) return false;
    // A refused drag is ignored but consumed, so the element never handles it itself.
    if (!e.hasDragDrop() || !maskAccepts(rt, files.first())) {
        d->ignore();
        return true;
    }
    d->setDropAction(Qt::CopyAction);
    d->accept();
    // DragMove only keeps the acceptance; DragEnter raises Drag and Drop raises Drop, each after
    // the file variables are set.
    if (event->type() == QEvent::DragMove) return true;
    const bool drop = event->type() == QEvent::Drop;
    setFileVariables(rt, drop ? QStringLiteral("DROPDATEINAME") : QStringLiteral("DRAGDATEINAME"), files);
    EventRouter::fire(rt, &w, e.tag, drop ? ElementEvent::Drop : ElementEvent::Drag);
    return true;
}

}  // namespace

void TrackMouse(ViewWindow& w, const QString& name) {
    // Only a change of the element under the mouse touches the last event
    // element: a handler's "??" must not follow the pointer.
    if (name == w.elementUnderMouse) return;
    Runtime& rt = w.rt;
    UiState& ui = Ui(rt);
    const QString old = w.elementUnderMouse;
    w.elementUnderMouse = name;
    ui.lastEventElement = name;
    // A leave handler can close the window; nothing else is fired once it is gone.
    QPointer<ViewWindow> guard(&w);
    if (!old.isEmpty()) {
        EventRouter::fire(rt, &w, old, ElementEvent::MouseLeave);
        if (!guard) return;
        // The leave handler may change the last event element, so it is set again before the enter
        // event.
        Ui(rt).lastEventElement = name;
    }
    if (!name.isEmpty()) EventRouter::fire(rt, &w, name, ElementEvent::MouseEnter);
}

bool ElementEventFilter(ViewWindow& w, Element& e, QObject* watched, QEvent* event) {
    Runtime& rt = w.rt;
    QPointer<QObject> alive(watched);
    QPointer<QWidget> widget(e.widget());
    // Tag and family are copied first, because a handler may delete the element. alive and widget
    // tell afterwards whether it still exists, and a destroyed object's event is reported as
    // consumed.
    const QString tag = e.tag;
    const QString family = e.eventFamily();
    if (seenAtViewport(e, watched, event)) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        Ui(rt).mouseButton = MouseButtonBits(m->button());
        // While dragging, presses neither raise events nor reach the widget.
        if (e.dragging) return true;
        if (e.hasMouseEvents()) EventRouter::fire(rt, &w, tag, ElementEvent::MouseDown, family);
        return !alive;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (e.dragging) {
            e.dragging = false;
            // The grab ends and the new pixel place goes back into units, so later geometry
            // follows the drag.
            e.widget()->releaseMouse();
            const QRect px = e.widget()->geometry();
            e.units = w.toUnits(px);
            return true;
        }
        const bool click = clicksOnRelease(e.family) && m->button() == Qt::LeftButton && !e.afterDouble &&
                           e.widget()->rect().contains(inElement(e, watched, m));
        e.afterDouble = false;
        if (e.hasMouseEvents()) EventRouter::fire(rt, &w, tag, ElementEvent::MouseUp, family);
        // The MouseUp handler may have removed the element; then no Click follows.
        if (!alive || !widget) return true;
        if (click) EventRouter::fire(rt, &w, tag, ElementEvent::Click, family);
        return !alive;
    }
    case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(event);
        Ui(rt).mouseButton = MouseButtonBits(m->button());
        if (!hasDoubleClick(e.family)) {
            // Buttons know no double click: the second press is a press.
            if (e.hasMouseEvents()) EventRouter::fire(rt, &w, tag, ElementEvent::MouseDown, family);
            return !alive;
        }
        // The release that follows this double click then raises no Click.
        e.afterDouble = true;
        EventRouter::fire(rt, &w, tag, ElementEvent::DoubleClick, family);
        return !alive;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (e.dragging) {
            QWidget* self = e.widget();
            // The pointer's place in the parent, minus the offset at the start of the drag, keeps
            // the grabbed point under the mouse.
            const QPoint at = self->parentWidget()->mapFromGlobal(m->globalPosition().toPoint()) - e.dragOffset;
            self->move(at);
            return true;
        }
        // Unnamed elements and families without mouse events leave the element under the mouse
        // unchanged.
        if (e.hasMouseEvents() && !e.plainName().isEmpty()) TrackMouse(w, e.plainName());
        return !alive;
    }
    case QEvent::FocusIn:
        if (watched != e.widget() || !e.hasFocusEvents()) return false;
        // N: the whole text is selected before the script hears of the focus.
        if (e.family == Family::Text && e.tag.contains(QStringLiteral("\u00ffN"))) {
            if (auto* edit = dynamic_cast<QPlainTextEdit*>(e.widget())) edit->selectAll();
        }
        EventRouter::fire(rt, &w, tag, ElementEvent::FocusIn, family);
        return !alive;
    case QEvent::FocusOut:
        // While a FocusOut handler runs, further focus losses on this window pass unreported; this
        // stops handlers that move the focus from nesting.
        if (watched != e.widget() || !e.hasFocusEvents() || w.focusLossGuard) return false;
        {
            QPointer<ViewWindow> guard(&w);
            w.focusLossGuard = true;
            EventRouter::fire(rt, &w, tag, ElementEvent::FocusOut, family);
            // The handler may close the window, so the flag is cleared only if the window still
            // exists.
            if (guard) w.focusLossGuard = false;
        }
        return !alive;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return dragDrop(w, e, event);
    default:
        return false;
    }
}

QImage LoadPictureFile(Runtime& rt, const QString& source) {
    // A blank name, a file that cannot be located, or a path that is no regular file all give a
    // null image before any reading.
    const QString name = TrimBlanks(source);
    if (name.isEmpty()) return QImage();
    const QString found = LocateFile(rt, name);
    const QString native = found.isEmpty() ? QString() : rt.paths().toNative(found);
    if (native.isEmpty() || !QFileInfo(native).isFile()) return QImage();
    return ReadPictureFile(native).image;
}

}  // namespace brenko
