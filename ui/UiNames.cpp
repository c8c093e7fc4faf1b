// The window-level names: "Anzeige." values to read and assign, and
// "AKTIVESFENSTER".
#include <QApplication>
#include <QFontMetricsF>
#include <optional>
#include <cmath>

#include "core/Runtime.h"
#include "platform/Desktop.h"
#include "platform/Text.h"
#include "ui/ElementProperties.h"
#include "ui/UiState.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

double roundMm(double mm) { return std::round(mm * 100) / 100; }

QString mmText(Runtime& rt, int px) { return NumberToText(roundMm(rt.services.screen.pxToMm(px))); }

ViewWindow* activeView(Runtime& rt) {
    QWidget* active = QApplication::activeWindow();
    for (const auto& w : Ui(rt).windows())
        if (w.get() == active && !w->isClosing) return w.get();
    return nullptr;
}

// The pointer over the client area in pixels; nothing when it is outside.
// The desktop knows where the last mouse event put it, so that the scripted
// user's clicks count as a hand's.
std::optional<QPoint> pointerInside(Runtime& rt, ViewWindow& w) {
    const QPoint p = w.client->mapFromGlobal(rt.services.desktop->pointer());
    if (!w.client->rect().contains(p)) return std::nullopt;
    return p;
}

// Colour number (red in the low byte) of the client area at x, y pixels.
QString colourAt(ViewWindow& w, double x, double y) {
    // Outside the client area there is no colour.
    if (!(x >= 0 && y >= 0 && x < w.client->width() && y < w.client->height())) return QString();
    const QPoint p(int(std::lround(x)), int(std::lround(y)));
    QColor c = w.client->background;
    if (!w.client->canvas.isNull() && w.client->canvas.rect().contains(p)) c = w.client->canvas.pixelColor(p);
    return QString::number(c.red() | c.green() << 8 | c.blue() << 16);
}

// Width and height in mm of a text in the window's font; "¶" breaks lines.
QSizeF textExtent(Runtime& rt, ViewWindow& w, QString text) {
    text.replace(QChar(kPilcrow), u'\n');
    const QSizeF px = QFontMetricsF(w.font()).boundingRect(QRectF(), Qt::TextExpandTabs, text).size();
    return QSizeF(rt.services.screen.pxToMm(px.width()), rt.services.screen.pxToMm(px.height()));
}

int mmToPx(Runtime& rt, const QString& value, int lo) {
    const double px = std::round(rt.services.screen.mmToPx(Rechne(rt, value)));
    if (std::isnan(px)) return lo;
    return int(std::clamp(px, double(lo), 32767.0));
}

QString mouseAt(Runtime& rt, ViewWindow& w, bool x, bool pixels) {
    const auto p = pointerInside(rt, w);
    if (!p) return QString();
    const int px = x ? p->x() : p->y();
    return pixels ? QString::number(px) : NumberToText(rt.services.screen.pxToMm(px));
}

QString colourArg(Runtime& rt, ViewWindow& w, const QString& arg) {
    UiState& ui = Ui(rt);
    double x = ui.lastMouseX, y = ui.lastMouseY;
    // "x;y"; "x,y" only where the comma is no decimal separator.
    qsizetype semi = arg.indexOf(u';');
    if (semi < 0) semi = arg.indexOf(u',');
    if (semi >= 0) {
        x = Rechne(rt, arg.left(semi));
        y = Rechne(rt, arg.mid(semi + 1));
    }
    return colourAt(w, rt.services.screen.mmToPx(x), rt.services.screen.mmToPx(y));
}

void setFontFamily(ViewWindow& w, const QString& family) {
    QFont f = w.font();
    f.setFamily(family);
    w.setFont(f);
}

void setFontSize(ViewWindow& w, double size) {
    if (!(size > 0 && size < 2048)) return;
    QFont f = w.font();
    f.setPointSizeF(size);
    w.setFont(f);
}

// One window property: how it reads (nullptr: not readable) and how an
// assignment acts (nullptr: not assignable here). Reads get the argument
// after the name as written; assignments the substituted value.
struct PropertyRow {
    const char16_t* name;
    QString (*get)(Runtime& rt, ViewWindow& w, const QString& arg);
    void (*set)(Runtime& rt, ViewWindow& w, const QString& value);
};

using R = Runtime;
using W = ViewWindow;
using T = const QString;

constexpr PropertyRow kWindowRows[] = {
    // the name; assigning ID selects a window (a setter row of its own)
    {u"ID", [](R&, W& w, T&) { return w.name; }, nullptr},
    // the toolkit's own name property: assigning renames
    {u"TAG", [](R&, W& w, T&) { return w.name; }, [](R&, W& w, T& v) { w.rename(v); }},
    {u"TITEL", [](R&, W& w, T&) { return w.windowTitle(); }, [](R&, W& w, T& v) { w.setWindowTitle(v); }},
    // the frame's left and top edge on the screen, mm
    {u"X", [](R& rt, W& w, T&) { return mmText(rt, w.outerRect().x()); },
     [](R& rt, W& w, T& v) {
         const QRect r = w.outerRect();
         w.setOuterRect(QRect(QPoint(mmToPx(rt, v, -32767), r.y()), r.size()));
     }},
    {u"Y", [](R& rt, W& w, T&) { return mmText(rt, w.outerRect().y()); },
     [](R& rt, W& w, T& v) {
         const QRect r = w.outerRect();
         w.setOuterRect(QRect(QPoint(r.x(), mmToPx(rt, v, -32767)), r.size()));
     }},
    // the inner scale: assigning changes the units across the client area, not its size
    {u"BREITE", [](R&, W& w, T&) { return NumberToText(roundMm(w.innerScaleWidth())); },
     [](R& rt, W& w, T& v) { w.scaleWidth = std::max(0.0, Rechne(rt, v)); }},
    {u"HÖHE", [](R&, W& w, T&) { return NumberToText(roundMm(w.innerScaleHeight())); },
     [](R& rt, W& w, T& v) { w.scaleHeight = std::max(0.0, Rechne(rt, v)); }},
    {u"INNENBREITE", [](R&, W& w, T&) { return NumberToText(roundMm(w.innerScaleWidth())); },
     [](R& rt, W& w, T& v) { w.scaleWidth = std::max(0.0, Rechne(rt, v)); }},
    {u"INNENHÖHE", [](R&, W& w, T&) { return NumberToText(roundMm(w.innerScaleHeight())); },
     [](R& rt, W& w, T& v) { w.scaleHeight = std::max(0.0, Rechne(rt, v)); }},
    // the frame's size, mm: assigning resizes the window
    {u"AUßENBREITE", [](R& rt, W& w, T&) { return mmText(rt, w.outerRect().width()); },
     [](R& rt, W& w, T& v) {
         const QRect r = w.outerRect();
         w.setOuterRect(QRect(r.topLeft(), QSize(mmToPx(rt, v, 1), r.height())));
     }},
    {u"AUßENHÖHE", [](R& rt, W& w, T&) { return mmText(rt, w.outerRect().height()); },
     [](R& rt, W& w, T& v) {
         const QRect r = w.outerRect();
         w.setOuterRect(QRect(r.topLeft(), QSize(r.width(), mmToPx(rt, v, 1))));
     }},
    {u"SICHTBAR", [](R&, W& w, T&) { return TruthToText(w.isVisible()); },
     [](R& rt, W& w, T& v) { w.setVisible(Rechne(rt, v) != 0); }},
    {u"AKTIV", [](R&, W& w, T&) { return TruthToText(w.isEnabled()); },
     [](R& rt, W& w, T& v) { w.setEnabled(Rechne(rt, v) != 0); }},
    // 0 normal, 1 minimised, 2 maximised
    {u"STATUS", [](R&, W& w, T&) { return QString::number(w.isMinimized() ? 1 : w.isMaximized() ? 2 : 0); },
     [](R& rt, W& w, T& v) {
         const int s = int(Rechne(rt, v));
         w.setWindowState(s == 1 ? Qt::WindowMinimized : s == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
     }},
    {u"NUMMER", [](R&, W& w, T&) { return QString::number(qulonglong(w.winId())); }, nullptr},
    {u"SCHRIFTART", [](R&, W& w, T&) { return w.font().family(); }, [](R&, W& w, T& v) { setFontFamily(w, v); }},
    {u"SCHRIFTGRÖßE", [](R&, W& w, T&) { return NumberToText(w.font().pointSizeF()); },
     [](R& rt, W& w, T& v) { setFontSize(w, Rechne(rt, v)); }},
    // the pointer over the client area, mm (not rounded) or pixels; nothing outside
    {u"MAUSX", [](R& rt, W& w, T&) { return mouseAt(rt, w, true, false); }, nullptr},
    {u"MAUSY", [](R& rt, W& w, T&) { return mouseAt(rt, w, false, false); }, nullptr},
    {u"MAUSXP", [](R& rt, W& w, T&) { return mouseAt(rt, w, true, true); }, nullptr},
    {u"MAUSYP", [](R& rt, W& w, T&) { return mouseAt(rt, w, false, true); }, nullptr},
    // colour number at "x;y" mm, else at the last mouse position
    {u"FARBE", [](R& rt, W& w, T& arg) { return colourArg(rt, w, arg); }, nullptr},
    // the extent of a text in the window's font, mm
    {u"TEXTBREITE", [](R& rt, W& w, T& arg) { return NumberToText(roundMm(textExtent(rt, w, arg).width())); }, nullptr},
    {u"TEXTHÖHE", [](R& rt, W& w, T& arg) { return NumberToText(roundMm(textExtent(rt, w, arg).height())); }, nullptr},
    // the highest index in use of each element family; -1 none
    {u"BUTTONNR", [](R&, W& w, T&) { return QString::number(w.elements[Family::Button].counter); }, nullptr},
    {u"OPTIONNR", [](R&, W& w, T&) { return QString::number(w.elements[Family::Option].counter); }, nullptr},
    {u"TEXTFELDNR", [](R&, W& w, T&) { return QString::number(w.elements[Family::Text].counter); }, nullptr},
    {u"LABELNR", [](R&, W& w, T&) { return QString::number(w.elements[Family::Label].counter); }, nullptr},
    {u"LISTENNR", [](R&, W& w, T&) { return QString::number(w.elements[Family::List].counter); }, nullptr},
    {u"HSCROLLNR", [](R&, W& w, T&) { return QString::number(w.elements[Family::HScroll].counter); }, nullptr},
    {u"VSCROLLNR", [](R&, W& w, T&) { return QString::number(w.elements[Family::VScroll].counter); }, nullptr},
    {u"COMBONR", [](R&, W& w, T&) { return QString::number(w.elements[Family::Combo].counter); }, nullptr},
    // the element with the keyboard focus, its name before "ÿ"
    {u"AKTIVESELEMENT", [](R&, W& w, T&) {
         Element* e = ElementOf(w.focusWidget());
         return e && e->inUse ? e->plainName() : QString();
     }, nullptr},
    // the values of the last events, shared by all windows
    {u"MAUSKNOPF", [](R& rt, W&, T&) { return QString::number(Ui(rt).mouseButton); }, nullptr},
    {u"TASTE", [](R& rt, W&, T&) { return Ui(rt).keyText; }, nullptr},
    {u"TASTENCODE", [](R& rt, W&, T&) { return QString::number(Ui(rt).keyCode); }, nullptr},
    {u"UMSCHALT", [](R& rt, W&, T&) { return QString::number(Ui(rt).shiftState); }, nullptr},
    {u"UMSCHALTTASTE", [](R& rt, W&, T&) { return QString::number(Ui(rt).shiftState); }, nullptr},
};

const PropertyRow* windowRow(QStringView prop) {
    for (const PropertyRow& row : kWindowRows)
        if (prop == QStringView(row.name)) return &row;
    return nullptr;
}

// What a window name after "Anzeige." reads; false when it is not one.
bool readWindow(Runtime& rt, ViewWindow& w, const PlaceholderCall& c, const QString& prop, QString& v) {
    if (prop.startsWith(u"ELEMENT") && ReadElementName(rt, w, prop.mid(7), c.argOrig, v)) return true;
    const PropertyRow* row = windowRow(prop);
    if (!row || !row->get) return false;
    v = row->get(rt, w, c.argOrig);
    return true;
}

// Assignment to a window property; false for a name that is no window
// property.
bool assignWindow(Runtime& rt, ViewWindow& w, const QString& prop, const QString& value) {
    const PropertyRow* row = windowRow(prop);
    if (!row || !row->set) return false;
    row->set(rt, w, value);
    return true;
}

double limitMm(Runtime& rt, const QString& value) {
    const double v = Rechne(rt, value);
    return std::isfinite(v) && v > 0 ? v : 0;
}

}  // namespace

void registerUiNames(Runtime& rt) {
    NameTables& names = rt.names;
    names.viewSelector = [](Runtime& r, const QString& window) -> std::function<void()> {
        UiState& ui = Ui(r);
        QPointer<ViewWindow> before = ui.currentOrNull();
        ui.lookup(window, false);
        return [&r, before] {
            if (r.ui) Ui(r).setCurrent(before);
        };
    };
    names.addReader(QStringLiteral("."), [](Runtime& r, const PlaceholderCall& c, QString& v) {
        if (c.name.size() < 2) return;
        readWindow(r, Ui(r).current(), c, c.name.mid(1), v);
    });
    names.addReader(QStringLiteral("AKTIVESFENSTER"), [](Runtime& r, const PlaceholderCall&, QString& v) {
        if (ViewWindow* w = activeView(r)) v = w->name;
    });
    auto select = [](Runtime& r, const AssignCall&, const QString& value) { Ui(r).lookup(value, false); };
    names.addSetter(QStringLiteral("AKTIVESFENSTER"), select);
    names.addSetter(QStringLiteral(".ID"), select);
    // The limits of the user's resizing, in mm.
    static constexpr std::pair<const char16_t*, double ViewWindow::*> kLimits[] = {
        {u".MINDESTBREITE", &ViewWindow::minWidth},
        {u".MAXIMALBREITE", &ViewWindow::maxWidth},
        {u".MINDESTHÖHE", &ViewWindow::minHeight},
        {u".MAXIMALHÖHE", &ViewWindow::maxHeight},
    };
    // By name, not a structured binding: clang 14 (the fuzz build's) cannot capture one.
    for (const auto& row : kLimits) {
        double ViewWindow::*member = row.second;
        names.addSetter(QString::fromUtf16(row.first), [member](Runtime& r, const AssignCall&, const QString& v) {
            ViewWindow& w = Ui(r).current();
            w.*member = limitMm(r, v);
            w.applyLimits();
        });
    }
    names.addSetter(QStringLiteral(".BLINKEN"), [](Runtime& r, const AssignCall&, const QString& v) {
        ViewWindow& w = Ui(r).current();
        w.winId();
        r.windowSystem().flash(w.windowHandle(), int(Rechne(r, v)));
    });
    names.addSetter(QStringLiteral(".ANIMIEREN"), [](Runtime& r, const AssignCall& c, const QString& v) {
        const double flags = Rechne(r, v);
        const double ms = c.arg.isEmpty() ? 200 : Rechne(r, c.arg);
        AnimateWindow(Ui(r).current(), std::isfinite(flags) ? int64_t(flags) : 0, std::isfinite(ms) ? int(std::clamp(ms, 0.0, 10000.0)) : 200);
    });
    names.addSetter(QStringLiteral(".INTASKLEISTE"), [](Runtime& r, const AssignCall&, const QString& v) {
        Ui(r).current().setTaskbarButton(Rechne(r, v) != 0);
    });
    auto property = [](Runtime& r, const AssignCall& c, const QString& v) {
        // Other "Anzeige." names (the selection values) are ordinary variables.
        if (!assignWindow(r, Ui(r).current(), c.name.mid(1), v)) r.vars.set(upper(c.full), v);
    };
    names.addSetter(QStringLiteral(".STATUS"), property);
    names.addSetter(QStringLiteral(".TITEL"), property);
    names.addSetter(QStringLiteral(".A...\u00ff"), property);
}

}  // namespace brenko
