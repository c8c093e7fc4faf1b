// "Anzeige.Element" names: element values and properties to read and
// assign, and the property setter the element command's "+" list uses.
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMetaMethod>
#include <QMetaProperty>
#include <cmath>

#include "core/Runtime.h"
#include "platform/Desktop.h"
#include "platform/Text.h"
#include "ui/ElementButton.h"
#include "ui/ElementProperties.h"
#include "ui/ElementText.h"
#include "ui/ElementViews.h"
#include "ui/ListElement.h"
#include "ui/EventRouter.h"
#include "ui/HostedControls.h"
#include "ui/UiState.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

// Flags read back as the German words that flagValue accepts.
QString flagText(bool b) { return b ? QStringLiteral("Wahr") : QStringLiteral("Falsch"); }

// Flags are written as numbers or as the words they read as.
bool flagValue(Runtime& rt, const QString& v) {
    // Words are matched after trimming and uppercasing, in German or English; anything else is
    // evaluated. " false " gives false, "3-3" gives false, "2" gives true.
    const QString u = upper(TrimBlanks(v));
    if (u == u"WAHR" || u == u"TRUE") return true;
    if (u == u"FALSCH" || u == u"FALSE") return false;
    return Rechne(rt, v) != 0;
}

// Rounds to two decimals: 12.345 becomes 1234.5, which rounds to 1235 and reads 12.35.
double roundUnits(double v) { return std::round(v * 100) / 100; }

// Derives the pixel geometry again from the units, so every unit setter must call this after
// changing e.units.
void place(Element& e) { e.widget()->setGeometry(e.view.toPx(e.units)); }

// NaN and infinities become 0, and everything else is held within ±1e7, so later int conversions
// stay in range.
double finite(double v) { return std::isfinite(v) ? std::clamp(v, -1e7, 1e7) : 0; }

// Returns null for other families, so the table's selection rows read empty and ignore assignments
// there.
TextElement* asText(Element& e) { return e.family == Family::Text ? static_cast<TextElement*>(&e) : nullptr; }

// A copy of the font is changed by the callback and then set back whole, so the other parts of the
// font are kept.
void setFontPart(Element& e, void (*apply)(QFont&, const QString&, Runtime&), const QString& v) {
    QFont f = e.widget()->font();
    apply(f, v, e.view.rt);
    e.widget()->setFont(f);
}


void setColour(Element& e, QPalette::ColorRole a, QPalette::ColorRole b, const QColor& c) {
    QWidget* w = e.widget();
    // A button's background goes to setBackground, because its cached face is painted from
    // background_ and not from the palette Window role.
    if (e.family == Family::Button && (a == QPalette::Window)) {
        static_cast<ButtonElement*>(&e)->setBackground(c);
        return;
    }
    QPalette p = w->palette();
    p.setColor(a, c);
    p.setColor(b, c);
    // A background also sets the Button role and turns on autoFillBackground so the widget paints
    // it. A text colour also sets ButtonText.
    if (a == QPalette::Window) {
        p.setColor(QPalette::Button, c);
        w->setAutoFillBackground(true);
    } else {
        p.setColor(QPalette::ButtonText, c);
    }
    w->setPalette(p);
}

void setTransparency(Runtime& rt, Element& e, const QString& v) {
    // The value is a transparency percentage and t is the opacity on a 0–255 scale. 0 gives 255
    // and removes any effect. 25 gives 191.25, which rounds to 191, an opacity of about 0.75. 100
    // makes the element invisible.
    const double p = std::clamp(finite(Rechne(rt, v)), 0.0, 100.0);
    const double t = std::nearbyint(255 - p / 100 * 255);
    if (t >= 255) {
        e.widget()->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(e.widget());
    effect->setOpacity(t / 255);
    // Installing the new effect replaces any earlier one on the widget.
    e.widget()->setGraphicsEffect(effect);
}

// METHODE.name: a method of the widget, found without regard to case, with
// one text argument or none.
void callMethod(Element& e, const QString& name, const QString& value) {
    QWidget* w = e.widget();
    const QMetaObject* mo = w->metaObject();
    const QByteArray want = upper(name).toUtf8();
    // The search runs from the highest index down, so a subclass's method is found before a base
    // class's method of the same name. Overloads of the wrong shape are passed over, and with no
    // match nothing happens.
    for (int i = mo->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Signal || m.access() == QMetaMethod::Private) continue;
        if (upper(QString::fromLatin1(m.name())).toUtf8() != want) continue;
        // An empty value calls a method without parameters; a non-empty value calls one taking a
        // single QString.
        if (value.isEmpty() && m.parameterCount() == 0) {
            m.invoke(w, Qt::DirectConnection);
            return;
        }
        if (!value.isEmpty() && m.parameterCount() == 1 && m.parameterType(0) == QMetaType::QString) {
            m.invoke(w, Qt::DirectConnection, Q_ARG(QString, value));
            return;
        }
    }
}

// The widget's own property of that name, found without regard to case.
QMetaProperty ownProperty(QWidget* w, const QString& name) {
    const QMetaObject* mo = w->metaObject();
    const QString want = upper(name);
    // The first property whose uppercased name matches wins. An invalid QMetaProperty means none
    // was found.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (upper(QString::fromLatin1(p.name())) == want) return p;
    }
    return QMetaProperty();
}

void setOwnProperty(Runtime& rt, Element& e, const QString& name, const QString& value) {
    const QMetaProperty p = ownProperty(e.widget(), name);
    // Unknown and read-only properties are left alone without any report.
    if (!p.isValid() || !p.isWritable()) return;
    switch (p.metaType().id()) {
    case QMetaType::Bool: p.write(e.widget(), flagValue(rt, value)); break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Double: {
        const double d = Rechne(rt, value);
        // The number is clamped to the int range before being converted to the property's type, so
        // 3e10 becomes 2147483647. If the conversion fails, nothing is written.
        QVariant v(std::isfinite(d) ? std::clamp(d, -2147483648.0, 2147483647.0) : 0.0);
        if (v.convert(p.metaType())) p.write(e.widget(), v);
        break;
    }
    case QMetaType::QString: p.write(e.widget(), value); break;
    default:
        // Enums are set by number. Other types, such as colours and fonts, are not written.
        if (p.isEnumType()) p.write(e.widget(), int(Rechne(rt, value)));
        break;
    }
}

QString readOwnProperty(Element& e, const QString& name) {
    const QMetaProperty p = ownProperty(e.widget(), name);
    if (!p.isValid()) return QString();
    const QVariant v = p.read(e.widget());
    // Bools read as Wahr/Falsch and doubles go through NumberToText. Everything else uses
    // QVariant::toString, which is empty for types it cannot convert.
    if (v.metaType().id() == QMetaType::Bool) return flagText(v.toBool());
    if (v.metaType().id() == QMetaType::Double) return NumberToText(v.toDouble());
    return v.toString();
}

// Overlapping with closed extents: touching edges count.
bool overlaps(double a0, double a1, double b0, double b1) {
    auto within = [](double x, double lo, double hi) { return x >= lo && x <= hi; };
    // The intervals [0,10] and [10,20] overlap because 10 lies within both. Each endpoint is
    // tested against the other interval, which also covers one interval containing the other.
    return within(b0, a0, a1) || within(b1, a0, a1) || within(a0, b0, b1) || within(a1, b0, b1);
}

QString collisions(Element& e) {
    QStringList names;
    const QRectF r = e.units;
    for (Element* o : e.view.elements.all()) {
        // The element itself and unnamed elements are skipped. Visibility is not checked.
        if (o == &e || o->plainName().isEmpty()) continue;
        const QRectF q = o->units;
        if (overlaps(r.left(), r.right(), q.left(), q.right()) && overlaps(r.top(), r.bottom(), q.top(), q.bottom()))
            names << o->plainName();
    }
    // The names are joined with commas; the result is empty when nothing overlaps.
    return names.join(u',');
}

QString pictureProperty(Runtime& rt, ImageElement& img, const QString& name) {
    const ScreenMetrics& s = rt.services.screen;
    const QSize px = img.picture.size();
    // Natural sizes: hundredths of a millimetre, read as millimetres.
    const double wMm = std::round(s.pxToMm(px.width()) * 100) / 100, hMm = std::round(s.pxToMm(px.height()) * 100) / 100;
    if (name == u"BILDBREITE") return NumberToText(wMm);
    if (name == u"BILDHÖHE") return NumberToText(hMm);
    // The pixel sizes are converted back from the rounded millimetres, so they can differ slightly
    // from the picture's own pixel size.
    if (name == u"BILDBREITEPIXEL") return QString::number(std::lround(s.mmToPx(wMm)));
    if (name == u"BILDHÖHEPIXEL") return QString::number(std::lround(s.mmToPx(hMm)));
    if (name == u"TYP") return QString::number(img.pictureType);
    // An empty result for any other name lets ReadElementProperty fall through to the table.
    return QString();
}

// The entry an expression numbers (from 1); false beyond the entries.
bool entryNumber(Runtime& rt, const ListLike& l, const QString& expr, int& i) {
    const double d = Rechne(rt, expr);
    // NaN fails both comparisons and is rejected. Fractions are truncated, so 2.7 selects index 1.
    if (!(d >= 1 && d <= l.count())) return false;
    i = int(d) - 1;
    return true;
}

// MARKIERTn, EXTRAn and TEXTn[$]: which of them a name is, and its n (an
// expression).
enum class IndexedName { None, Marked, Extra, Text };

IndexedName indexedName(const QString& name, QString& expr) {
    // MARKIERT3 gives the expression "3"; a bare MARKIERT matches nothing here.
    if (name.startsWith(u"MARKIERT") && name.size() > 8) return expr = name.mid(8), IndexedName::Marked;
    if (name.startsWith(u"EXTRA") && name.size() > 5) return expr = name.mid(5), IndexedName::Extra;
    // TEXT and TEXT$ are left to the table as the whole text. TEXT2$ gives the expression "2".
    if (name.startsWith(u"TEXT") && name != u"TEXT" && name != u"TEXT$") {
        expr = name.mid(4);
        if (expr.endsWith(u'$')) expr.chop(1);
        return IndexedName::Text;
    }
    return IndexedName::None;
}

// The list names: ANZAHL, LISTE, MARKIERTn, TEXTn, EXTRAn and a bare entry
// number. False when the name is none of them.
bool readList(Runtime& rt, ListLike& l, const QString& name, QString& v) {
    // "?" is a second name for the entry count.
    if (name == u"ANZAHL" || name == u"?") return v = QString::number(l.count()), true;
    if (name == u"LISTE" || name == u"LISTE$") return v = l.allEntries(), true;
    QString expr;
    int i = 0;
    switch (indexedName(name, expr)) {
    case IndexedName::Marked: v = entryNumber(rt, l, expr, i) ? TruthToText(l.isSelected(i)) : QString(); return true;
    case IndexedName::Extra: v = entryNumber(rt, l, expr, i) ? QString::number(l.extra(i)) : QString(); return true;
    case IndexedName::Text: v = entryNumber(rt, l, expr, i) ? l.entry(i) : QString(); return true;
    case IndexedName::None: break;
    }
    bool isNumber = false;
    // A bare number such as "3" reads whether the third entry is selected. Out of range it reads
    // empty but still counts as handled.
    const int n = name.toInt(&isNumber);
    if (isNumber) {
        v = n >= 1 && n <= l.count() ? TruthToText(l.isSelected(n - 1)) : QString();
        return true;
    }
    return false;
}

bool assignList(Runtime& rt, ListLike& l, const QString& name, const QString& value) {
    QString expr;
    int i = 0;
    // Indexed names return true even when the number is out of range, so they never reach the
    // table or the widget's properties. ANZAHL and LISTE are not assignable here and fall through.
    switch (indexedName(name, expr)) {
    case IndexedName::Marked:
        if (entryNumber(rt, l, expr, i)) l.setSelected(i, Rechne(rt, value) != 0);
        return true;
    case IndexedName::Extra: {
        const double d = Rechne(rt, value);
        // A non-finite value is skipped, and anything else is clamped into qint32.
        if (entryNumber(rt, l, expr, i) && std::isfinite(d)) l.setExtra(i, qint32(std::clamp(d, -2147483648.0, 2147483647.0)));
        return true;
    }
    case IndexedName::Text:
        if (entryNumber(rt, l, expr, i)) l.setEntry(i, value);
        return true;
    case IndexedName::None: break;
    }
    return false;
}

bool isList(const Element& e) { return e.family == Family::List || e.family == Family::Combo; }

using R = Runtime;
using E = Element;
using T = const QString;

// A null get makes a row write-only, so it reads empty. A null set makes it read-only, so
// assignments to it are dropped.
struct ElementRow {
    const char16_t* name;
    QString (*get)(R& rt, E& e);
    void (*set)(R& rt, E& e, T& value);
};

// Rows are found by exact match against the uppercased name, searched in order.
constexpr ElementRow kRows[] = {
    // text fields, lists and combo boxes: their text; the others: their caption
    {u"TEXT", [](R&, E& e) { return e.text(); }, [](R&, E& e, T& v) { e.setText(v); }},
    {u"TEXT$", [](R&, E& e) { return e.text(); }, [](R&, E& e, T& v) { e.setText(v); }},
    // the selection of a text field, counted in characters
    {u"MARKIERUNGSTART", [](R&, E& e) { return asText(e) ? QString::number(asText(e)->selectionStart()) : QString(); },
     [](R& rt, E& e, T& v) { if (asText(e)) asText(e)->setSelectionStart(int(finite(Rechne(rt, v)))); }},
    {u"MARKIERUNGLÄNGE", [](R&, E& e) { return asText(e) ? QString::number(asText(e)->selectionLength()) : QString(); },
     [](R& rt, E& e, T& v) { if (asText(e)) asText(e)->setSelectionLength(int(finite(Rechne(rt, v)))); }},
    {u"MARKIERUNG", [](R&, E& e) { return asText(e) ? asText(e)->selectedText() : QString(); },
     [](R&, E& e, T& v) { if (asText(e)) asText(e)->replaceSelection(v); }},
    // a scroll bar's large step
    {u"SCHRITTWEITE",
     [](R&, E& e) { return e.family == Family::VScroll || e.family == Family::HScroll ? QString::number(static_cast<ScrollElement&>(e).pageStep()) : QString(); },
     [](R& rt, E& e, T& v) {
         if (e.family == Family::VScroll || e.family == Family::HScroll)
             static_cast<ScrollElement&>(e).setPageStep(int(std::clamp(finite(Rechne(rt, v)), 0.0, 65535.0)));
     }},
    // left, top, width and height in the window's scale units
    {u"X", [](R&, E& e) { return NumberToText(roundUnits(e.units.x())); },
     [](R& rt, E& e, T& v) { e.units.moveLeft(finite(Rechne(rt, v))); place(e); }},
    {u"Y", [](R&, E& e) { return NumberToText(roundUnits(e.units.y())); },
     [](R& rt, E& e, T& v) { e.units.moveTop(finite(Rechne(rt, v))); place(e); }},
    {u"BREITE", [](R&, E& e) { return NumberToText(roundUnits(e.units.width())); },
     [](R& rt, E& e, T& v) { e.units.setWidth(std::max(0.0, finite(Rechne(rt, v)))); place(e); }},
    {u"HÖHE", [](R&, E& e) { return NumberToText(roundUnits(e.units.height())); },
     [](R& rt, E& e, T& v) { e.units.setHeight(std::max(0.0, finite(Rechne(rt, v)))); place(e); }},
    {u"AKTIV", [](R&, E& e) { return flagText(e.widget()->isEnabled()); },
     [](R& rt, E& e, T& v) { e.widget()->setEnabled(flagValue(rt, v)); }},
    {u"SICHTBAR", [](R&, E& e) { return flagText(!e.widget()->isHidden()); },
     [](R& rt, E& e, T& v) { e.widget()->setVisible(flagValue(rt, v)); }},
    // the caption; text fields have none
    {u"TITEL", [](R&, E& e) { return e.family == Family::Text ? QString() : e.text(); },
     [](R&, E& e, T& v) { if (e.family != Family::Text) e.setText(v); }},
    {u"SCHRIFTART", [](R&, E& e) { return e.widget()->font().family(); },
     [](R&, E& e, T& v) { setFontPart(e, [](QFont& f, T& x, R&) { f.setFamily(x); }, v); }},
    {u"SCHRIFTGRÖßE", [](R&, E& e) { return NumberToText(e.widget()->font().pointSizeF()); },
     [](R&, E& e, T& v) {
         // Only sizes strictly between 0 and 2048 are applied; any other value leaves the font
         // size unchanged.
         setFontPart(e, [](QFont& f, T& x, R& rt) {
             const double size = Rechne(rt, x);
             if (size > 0 && size < 2048) f.setPointSizeF(size);
         }, v);
     }},
    {u"SCHRIFTFETT", [](R&, E& e) { return flagText(e.widget()->font().bold()); },
     [](R&, E& e, T& v) { setFontPart(e, [](QFont& f, T& x, R& rt) { f.setBold(flagValue(rt, x)); }, v); }},
    {u"SCHRIFTUNTERSTRICHEN", [](R&, E& e) { return flagText(e.widget()->font().underline()); },
     [](R&, E& e, T& v) { setFontPart(e, [](QFont& f, T& x, R& rt) { f.setUnderline(flagValue(rt, x)); }, v); }},
    {u"SCHRIFTKURSIV", [](R&, E& e) { return flagText(e.widget()->font().italic()); },
     [](R&, E& e, T& v) { setFontPart(e, [](QFont& f, T& x, R& rt) { f.setItalic(flagValue(rt, x)); }, v); }},
    {u"SCHRIFTDURCHGESTRICHEN", [](R&, E& e) { return flagText(e.widget()->font().strikeOut()); },
     [](R&, E& e, T& v) { setFontPart(e, [](QFont& f, T& x, R& rt) { f.setStrikeOut(flagValue(rt, x)); }, v); }},
    // the pointer's shape over the element, by number
    {u"MAUSZEIGER", [](R&, E& e) { return e.widget()->property("brenkoPointer").toString(); },
     [](R& rt, E& e, T& v) {
         // The number is kept as a dynamic property so it reads back as given. 0 unsets the cursor
         // so the parent's cursor applies again.
         const int n = int(finite(Rechne(rt, v)));
         e.widget()->setProperty("brenkoPointer", QString::number(n));
         if (n == 0) e.widget()->unsetCursor();
         else e.widget()->setCursor(PointerShape(n));
     }},
    {u"NUMMER", [](R&, E& e) { return QString::number(qulonglong(e.widget()->winId())); }, nullptr},
    // the element's colours (colour texts)
    {u"SCHRIFTFARBE", nullptr,
     [](R& rt, E& e, T& v) { setColour(e, QPalette::WindowText, QPalette::Text, ColourFromText(rt, v)); }},
    {u"HINTERGRUNDFARBE", nullptr,
     [](R& rt, E& e, T& v) { setColour(e, QPalette::Window, QPalette::Base, ColourFromText(rt, v)); }},
    // 0 to the front, 1 to the back
    {u"ZPOSITION", nullptr,
     [](R& rt, E& e, T& v) {
         // 0 raises the element; any other value lowers it.
         if (Rechne(rt, v) == 0) e.widget()->raise();
         else e.widget()->lower();
     }},
    {u"AKTIVIEREN", nullptr, [](R&, E& e, T&) { e.widget()->setFocus(Qt::OtherFocusReason); }},
    // the user drags the element until the button goes up
    {u"VERSCHIEBEN", nullptr,
     [](R& rt, E& e, T&) {
         QWidget* w = e.widget();
         // A hidden element does not start a drag.
         if (!w->isVisible()) return;
         e.dragging = true;
         // Records where the pointer sits inside the widget, and takes the mouse so that moves and
         // the release reach this widget.
         e.dragOffset = w->mapFromGlobal(rt.services.desktop->pointer());
         w->grabMouse();
     }},
    {u"TRANSPARENZ", nullptr, [](R& rt, E& e, T& v) { setTransparency(rt, e, v); }},
    {u"EIGENSCHAFTEN", nullptr, [](R& rt, E& e, T& v) { SetElementProperties(rt, e, v); }},
    // a smooth move, handed to the animation
    {u"ANIMATION", nullptr,
     [](R& rt, E& e, T& v) {
         // Nothing happens unless an animation handler has been installed.
         if (Ui(rt).elementAnimation) Ui(rt).elementAnimation(e, v);
     }},
    // the number of characters of the text or caption
    {u"LÄNGE", [](R&, E& e) { return QString::number(e.text().size()); }, nullptr},
    {u"TYP", [](R&, E& e) { return FamilyTypeName(e.family); }, nullptr},
    // the named elements overlapping this one, hidden ones included
    {u"KOLLISION", [](R&, E& e) { return collisions(e); }, nullptr},
};

const ElementRow* row(QStringView name) {
    for (const ElementRow& r : kRows)
        if (name == QStringView(r.name)) return &r;
    return nullptr;
}

QString readValue(Runtime& rt, Element& e, const QString& prop) {
    // An empty property reads the element's value.
    if (prop.isEmpty()) return e.value();
    return ReadElementProperty(rt, e, prop);
}

// Assignment: every family's first match, in this order.
void assignElement(Runtime& rt, const AssignCall& c, const QString& value) {
    ViewWindow* w = Ui(rt).currentOrNull();
    if (!w || c.arg.isEmpty()) return;
    // Strips the ".ELEMENT" prefix: ".ELEMENT.X" leaves ".X" and the property "X". Anything not
    // starting with a dot is rejected.
    const QString prop = c.name.mid(int(std::size(u".ELEMENT")) - 1);
    if (!prop.isEmpty() && !prop.startsWith(u'.')) return;
    const QString property = prop.mid(1);
    // The targets are collected as QPointers first, because an assignment can run script events
    // that delete elements or the window.
    std::vector<QPointer<QWidget>> targets;
    for (Element* e : Ui(rt).resolveEach(*w, c.arg, ElementUse::Assign, !property.isEmpty()))
        targets.emplace_back(e->widget());
    QPointer<ViewWindow> guard(w);
    for (const QPointer<QWidget>& t : targets) {
        if (!t || !guard) return;
        // The element is fetched again from the live widget rather than trusting the earlier
        // pointer.
        Element* e = ElementOf(t);
        if (!e) continue;
        if (!property.isEmpty()) {
            SetElementProperty(rt, *e, property, value);
            continue;
        }
        e->assignValue(value);
        // Its change event may have taken the element or the window away.
        if (!t || !guard) return;
        // A button is pressed by the assignment: its click follows.
        if (e->family == Family::Button && (static_cast<ButtonElement*>(e)->isCheckBox() || Rechne(rt, value) != 0))
            EventRouter::fire(rt, w, e->tag, ElementEvent::Click);
    }
}

}  // namespace

Qt::CursorShape PointerShape(int n) {
    static constexpr Qt::CursorShape kShapes[] = {
        Qt::ArrowCursor,     Qt::ArrowCursor,     Qt::CrossCursor,  Qt::IBeamCursor,   Qt::ArrowCursor,
        Qt::SizeAllCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor,
        Qt::UpArrowCursor,   Qt::WaitCursor,      Qt::ForbiddenCursor, Qt::BusyCursor,  Qt::WhatsThisCursor,
        Qt::SizeAllCursor};
    // Numbers 0 to 15 index the table; any other number gives the arrow.
    return n >= 0 && n < int(std::size(kShapes)) ? kShapes[n] : Qt::ArrowCursor;
}

// Under the element command (its "+" list) the busy flag keeps every event
// back; through a name, what the setter changes raises its events.
void SetElementProperty(Runtime& rt, Element& e, const QString& name, const QString& value) {
    // The order is list names, then METHODE. calls, then the table, then the widget's own Qt
    // properties.
    if (isList(e) && assignList(rt, static_cast<ListLike&>(e), name, value)) return;
    if (name.startsWith(u"METHODE.")) {
        callMethod(e, name.mid(8), value);
        return;
    }
    if (const ElementRow* r = row(name)) {
        // A matched read-only row stops the search, so a Qt property of the same name is never
        // written.
        if (r->set) r->set(rt, e, value);
        return;
    }
    setOwnProperty(rt, e, name, value);
}

void SetElementProperties(Runtime& rt, Element& e, const QString& list) {
    QPointer<QWidget> alive(e.widget());
    // Given "A=1;B=2", items without '=' or with an empty name are skipped. Names are trimmed and
    // uppercased, while values are passed untrimmed. Splitting on ';' means a value cannot contain
    // one.
    for (const QString& item : list.split(u';')) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0) continue;
        const QString name = upper(TrimBlanks(item.left(eq)));
        if (name.isEmpty()) continue;
        // Stops once an earlier setter has destroyed the widget.
        if (!alive) return;
        SetElementProperty(rt, e, name, item.mid(eq + 1));
    }
}

QString ReadElementProperty(Runtime& rt, Element& e, const QString& name) {
    if (name.isEmpty()) return QString();
    // The order is list names, then picture sizes (used only when non-empty), then the table, then
    // the widget's own Qt properties.
    if (isList(e)) {
        QString v;
        if (readList(rt, static_cast<ListLike&>(e), name, v)) return v;
    }
    if (e.family == Family::Image) {
        const QString v = pictureProperty(rt, static_cast<ImageElement&>(e), name);
        if (!v.isEmpty()) return v;
    }
    // A matched write-only row reads empty rather than falling through to a Qt property.
    if (const ElementRow* r = row(name)) return r->get ? r->get(rt, e) : QString();
    return readOwnProperty(e, name);
}

bool ReadElementName(Runtime& rt, ViewWindow& w, const QString& prop, const QString& arg, QString& value) {
    // Accepts no property at all, or a property given as ".NAME".
    if (!prop.isEmpty() && !prop.startsWith(u'.')) return false;
    QString property = prop.mid(1);
    const QString name = TrimBlanks(arg);
    if (name.isEmpty()) {
        // "Anzeige.Element" alone: the last event element.
        if (property.isEmpty()) value = Ui(rt).lastEventElement;
        return true;
    }
    UiState& ui = Ui(rt);
    Element* e = ui.resolve(w, name, ElementUse::Read, !property.isEmpty());
    // A hosted control answers under its item ID.
    if (!e && ReadHostedControl(w, name, property, value)) return true;
    // The property may follow the element's name after a blank.
    if (!e && property.isEmpty()) {
        // "Knopf1 BREITE" reads BREITE of Knopf1. The last blank is the one used, so element names
        // may contain blanks. This is tried only when no property came with the name and the whole
        // name did not resolve.
        const qsizetype blank = name.lastIndexOf(u' ');
        if (blank > 0) {
            property = upper(TrimBlanks(name.mid(blank + 1)));
            e = ui.resolve(w, name.left(blank), ElementUse::Read, true);
            if (!e && ReadHostedControl(w, name.left(blank), property, value)) return true;
        }
    }
    // An element that does not resolve leaves the value unchanged, yet the name still counts as
    // read.
    if (e) value = readValue(rt, *e, property);
    return true;
}

void registerElementNames(Runtime& rt) {
    // Registers assignElement as the setter through which script assignments to element names
    // reach SetElementProperty or assignValue.
    rt.names.addSetter(QStringLiteral(".ELEMENT...ELEMENT.\u00ff"), assignElement);
}

}  // namespace brenko
