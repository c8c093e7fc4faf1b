// Command 38, the element command: creates, changes, focuses or deletes an
// element of the current view window.
#include <QAbstractButton>
#include <cmath>

#include "core/Runtime.h"
#include "platform/Text.h"
#include "ui/ElementButton.h"
#include "ui/ElementProperties.h"
#include "ui/ElementText.h"
#include "ui/ElementViews.h"
#include "ui/Pictures.h"
#include "ui/UiState.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"

namespace brenko {

namespace {

// What a family's template looks like before a script changes it (mm).
QSizeF defaultSize(Family f) {
    switch (f) {
    case Family::Button: return {25, 8};
    case Family::Option: case Family::Label: return {30, 5};
    case Family::Text: return {40, 6};
    case Family::Image: return {20, 20};
    case Family::VScroll: return {4.5, 30};
    case Family::HScroll: return {30, 4.5};
    default: return {30, 20};
    }
}

Element* makeWidget(ViewWindow& w, Family f, int index) {
    switch (f) {
    case Family::Button: return new ButtonElement(w, index);
    case Family::Option: return new OptionElement(w, index);
    case Family::Text: return new TextElement(w, index);
    case Family::Label: return new LabelElement(w, index);
    case Family::Image: return new ImageElement(w, index);
    case Family::VScroll: case Family::HScroll: return new ScrollElement(w, f, index);
    default: return nullptr;   // lists and combo boxes come with their command
    }
}

// Member 0: made on first use, hidden and off the window.
Element* templateOf(ViewWindow& w, Family f) {
    FamilyMembers& m = w.elements[f];
    if (auto it = m.loaded.find(0); it != m.loaded.end()) return it->second;
    Element* e = makeWidget(w, f, 0);
    if (!e) return nullptr;
    e->inUse = false;
    const QSizeF size = defaultSize(f);
    const double unitsPerMm = w.rt.services.screen.mmToPx(1) / w.pxPerUnitX();
    AddMember(w, *e, QRectF(0, -100 * unitsPerMm, size.width() * unitsPerMm, size.height() * unitsPerMm));
    return e;
}

// Qt paints elements that lie on top of each other one call deeper each:
// some 29,000 of them at one place overflow the stack. A window holds at
// most this many; further members cannot be loaded, as when the window
// system runs out of handles.
constexpr int kMostElements = 25000;

// A further member: a copy of member 0's appearance, hidden.
Element* load(ViewWindow& w, Family f, int index) {
    Element* tmpl = templateOf(w, f);
    if (!tmpl) return nullptr;
    if (index == 0) return tmpl;
    if (w.elements.extraControls >= kMostElements) return nullptr;
    Element* e = makeWidget(w, f, index);
    AddMember(w, *e, tmpl->units);
    e->widget()->setFont(tmpl->widget()->font());
    return e;
}

int highestLoaded(const FamilyMembers& m) { return m.loaded.empty() ? 0 : m.loaded.rbegin()->first; }


Qt::Alignment alignment(int q) {
    switch (q) {
    case 1: return Qt::AlignRight | Qt::AlignTop;
    case 2: return Qt::AlignHCenter | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

struct Request : Placement {
    QString kinds;   // the kind letters given
    bool checkBox = false;
    bool hidden = false, disabled = false;
    QString colour;
    bool colourGiven = false;
    QString tip;
    bool defaultButton = false, cancel = false, checked = false;
    QString picture;
    bool pictureGiven = false;
    bool border = false;
    int align = 0, maxLength = 0;
    bool digits = false, multi = false, scroll = false, selectAll = false;
    double minimum = 0, maximum = 100, largeStep = 1;
    bool remove = false;
    QString plus;
    bool plusGiven = false;

    Family family() const {
        for (QChar k : {u'L', u'T', u'B', u'P', u'1', u'2'}) {
            if (!kinds.contains(k)) continue;
            switch (k.unicode()) {
            case 'L': return Family::Label;
            case 'T': return Family::Text;
            case 'B': return Family::Image;
            case 'P': return Family::Option;
            case '1': return Family::VScroll;
            default: return Family::HScroll;
            }
        }
        return Family::Button;
    }
};

// Shown the usual way, a widget is repainted on its own, weighed against
// each sibling above it, which makes every new element slower the more the
// window holds. Shown as "not on the screen", it only adds its area to what
// the window paints next, with everything in it in stacking order; then it
// is an ordinary widget again.
void showNew(QWidget& widget) {
    QList<QWidget*> shown = widget.findChildren<QWidget*>();
    shown.removeIf([](QWidget* w) { return w->isWindow(); });
    shown << &widget;
    for (QWidget* w : shown) w->setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    for (QWidget* w : shown) w->setAttribute(Qt::WA_DontShowOnScreen, false);
}

void applyKind(Runtime& rt, ViewWindow& w, Element& e, const Request& r, const QString& text) {
    switch (e.family) {
    case Family::Label: {
        auto& l = static_cast<LabelElement&>(e);
        l.setText(text);
        l.setFrameStyle(r.border ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
        l.setLineWidth(1);
        l.autoSize = !r.border;
        l.setWordWrap(!l.autoSize);
        l.setAlignment(alignment(r.align));
        break;
    }
    case Family::Text: {
        auto& t = static_cast<TextElement&>(e);
        t.setAlignment(alignment(r.align));
        t.maxLength = std::max(0, r.maxLength);
        t.setText(text);
        t.setScrollBar(r.multi && r.scroll);
        t.setMultiLineLayout(r.multi);
        t.setReadOnly(r.cancel);
        break;
    }
    case Family::Image: {
        auto& img = static_cast<ImageElement&>(e);
        img.hide();
        const QString source = TrimBlanks(text);
        const bool icon = upper(source).endsWith(u".ICO") || upper(source).endsWith(u".CUR");
        img.load(LoadPictureSource(rt, source, QColor()), icon ? 3 : 1);
        break;
    }
    case Family::Option: {
        auto& o = static_cast<OptionElement&>(e);
        o.setText(text);
        if (r.checked) o.setChecked(true);
        QPalette p = o.palette();
        p.setColor(QPalette::Window, w.client->background);
        o.setPalette(p);
        break;
    }
    case Family::VScroll:
    case Family::HScroll: {
        auto& s = static_cast<ScrollElement&>(e);
        const int lo = r.minimum >= -32768 ? int(r.minimum) : s.minimum();
        const int hi = r.maximum < 32768 ? int(r.maximum) : s.maximum();
        s.setRange(std::max(lo, -32768), std::max(hi, std::max(lo, -32768)));
        s.setPageStep(int(std::clamp(r.largeStep, 0.0, 65535.0)));
        s.assignValue(text);
        break;
    }
    case Family::Button: {
        auto& b = static_cast<ButtonElement&>(e);
        b.setText(text);
        if (r.defaultButton) w.defaultButton = &b;
        if (r.cancel) w.cancelButton = &b;
        b.setCheckBox(r.checkBox);
        if (r.checkBox) b.setChecked(r.checked);
        b.setBackground(r.colourGiven ? ColourFromText(rt, r.colour) : QColor());
        b.setPicture(r.pictureGiven ? LoadPictureSource(rt, r.picture, QColor()) : QImage());
        break;
    }
    default: break;
    }
}

// 38: TEXT|OPTIONS
int cmdElement(Runtime& rt, const QString& arg) {
    UiState& ui = Ui(rt);
    // Qt's signals while the element is made raise no script events; every
    // exit clears it.
    ElementBusyGuard busy(rt);
    QString text = arg;
    const QString options = SplitLineO(text, true);

    Request r;
    auto other = [&](QChar letter, const QString& value) {
        switch (letter.unicode()) {
        case 'G': {
            // The focus to a named element of a visible window ends the command.
            ViewWindow& target = r.window ? *r.window : ui.current();
            if (!r.nameGiven) break;
            Element* e = ui.resolve(target, r.name, ElementUse::Command);
            if (e && target.isVisible()) {
                e->widget()->setFocus(Qt::OtherFocusReason);
                return false;
            }
            break;
        }
        case 'K': r.checkBox = true; break;
        case 'L': case 'T': case 'B': case 'P': case '1': case '2': r.kinds += letter; break;
        case 'U': r.hidden = true; break;
        case 'A': r.disabled = true; break;
        case 'F': r.colour = value, r.colourGiven = true; break;
        case '?': r.tip = value; break;
        case 'D': r.defaultButton = true; break;
        case 'C': case 'O': r.cancel = true; break;
        case 'V': r.checked = true; break;
        case '5': r.picture = value, r.pictureGiven = true; break;
        case 'J': r.border = true; break;
        case 'Q': r.align = value.trimmed().toInt(); break;
        case 'E': r.maxLength = int(std::clamp(ElementNumber(rt, value), 0.0, 1e6)); break;
        case 'R': r.digits = true; break;
        case 'M': r.multi = true; break;
        case 'S': r.scroll = true; break;
        case 'N': r.selectAll = true; break;
        case '3': r.minimum = ElementNumber(rt, value); break;
        case '4': r.maximum = ElementNumber(rt, value); break;
        case '8': r.largeStep = ElementNumber(rt, value); break;
        case '6': r.remove = true; break;
        case '+': r.plus = value, r.plusGiven = true; break;
        default: break;
        }
        return true;
    };
    if (!r.read(rt, options, other)) return 0;
    ViewWindow& win = r.settle(rt, 0);
    QPointer<ViewWindow> guard(&win);

    const Family family = r.family();
    FamilyMembers& members = win.elements[family];
    const QString key = r.nameGiven ? upper(r.name.section(QChar(0xFF), 0, 0)) : QString();
    Element* e = r.nameGiven && !key.isEmpty() ? win.elements.find(family, key) : nullptr;
    if (r.remove) {
        // Deleting a name that is not there changes nothing.
        if (e) RemoveMember(win, *e);
        return 0;
    }
    const bool isNew = !e;
    if (isNew) {
        const int index = family == Family::Image ? highestLoaded(members) + 1 : members.counter + 1;
        e = load(win, family, index);
        if (!e) return 0;
        e->inUse = true;
        if (family != Family::Image) members.counter = std::max(members.counter, index);
        if (family == Family::Text && index > 0) {
            // A new field lines up with the one before it.
            Element* before = nullptr;
            for (auto it = members.loaded.rbegin(); it != members.loaded.rend(); ++it)
                if (it->first < index && it->second->inUse) {
                    before = it->second;
                    break;
                }
            if (before) {
                if (!r.xGiven) r.x = before->units.x(), r.xGiven = true;
                if (!r.yGiven) r.y = before->units.y(), r.yGiven = true;
                if (r.w == 0) r.w = before->units.width();
            }
        }
    }
    QPointer<QWidget> alive(e->widget());
    applyKind(rt, win, *e, r, text);
    if (!alive || !guard) return 0;

    QString tag = r.nameGiven ? r.name : QString::number(win.elements.extraControls);
    if (family == Family::Text && r.kinds == u"T") {
        if (r.digits) tag += QStringLiteral("\u00ffZ");
        if (r.multi) tag += QStringLiteral("\u00ffM");
        if (r.selectAll) tag += QStringLiteral("\u00ffN");
    }
    win.elements.setName(*e, tag);

    if (family == Family::Image) {
        // Unstretched, a picture takes its natural size; one given side
        // keeps its proportions.
        auto& img = static_cast<ImageElement&>(*e);
        const QSizeF natural = img.picture.isNull() ? QSizeF() : win.toUnits(QRect(QPoint(), img.picture.size())).size();
        if (natural.width() > 0 && natural.height() > 0) {
            if (r.w == 0 && r.h == 0) {
                r.w = natural.width();
                r.h = natural.height();
            } else if (r.w == 0) {
                r.w = natural.width() * r.h / natural.height();
            } else if (r.h == 0) {
                r.h = natural.height() * r.w / natural.width();
            }
        }
    }
    if (r.w != 0) e->units.setWidth(std::max(0.0, r.w));
    if (r.h != 0) e->units.setHeight(std::max(0.0, r.h));
    if (family == Family::Label && static_cast<LabelElement*>(e)->autoSize && r.w == 0 && r.h == 0) {
        // A caption sizes a label only when no size was given.
        const QSize hint = static_cast<LabelElement*>(e)->sizeHint();
        e->units.setSize(win.toUnits(QRect(QPoint(), hint)).size());
    }
    r.moveUnits(win, e->units);
    QWidget* widget = e->widget();
    widget->setGeometry(win.toPx(e->units));
    widget->setEnabled(!r.disabled);

    // Colour: the background of buttons and option buttons when not black,
    // the text of labels and text fields (black without F).
    if (family == Family::Button || family == Family::Option) {
        const QColor c = r.colourGiven ? ColourFromText(rt, r.colour) : QColor(Qt::black);
        if (c != QColor(Qt::black)) SetElementProperty(rt, *e, QStringLiteral("HINTERGRUNDFARBE"), r.colour);
    } else if (family == Family::Label || family == Family::Text) {
        QPalette p = widget->palette();
        const QColor c = r.colourGiven ? ColourFromText(rt, r.colour) : QColor(Qt::black);
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        widget->setPalette(p);
    }
    widget->setToolTip(r.tip);
    if (isNew) {
        // Made while hidden, on top of the others (already, when it is the
        // last child), shown last.
        if (widget->parentWidget() && widget->parentWidget()->children().constLast() != widget) widget->raise();
        if (!r.hidden) showNew(*widget);
    } else {
        widget->setVisible(!r.hidden);
    }
    if (r.plusGiven && alive) SetElementProperties(rt, *e, r.plus);
    return 0;
}

}  // namespace

void registerElementCommands(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Element, cmdElement, ArgPrep::Substitute},
    };
    rt.commands.add(kRows);
}

}  // namespace brenko
