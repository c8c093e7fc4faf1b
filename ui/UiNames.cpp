// The window-level names: "Anzeige." values to read and assign, and
// "AKTIVESFENSTER".
#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <optional>
#include <cmath>

#include "core/Runtime.h"
#include "platform/Text.h"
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
std::optional<QPoint> pointerInside(ViewWindow& w) {
    const QPoint p = w.client->mapFromGlobal(QCursor::pos());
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

// What a window name after "Anzeige." reads; false when it is not one.
bool readWindow(Runtime& rt, ViewWindow& w, const PlaceholderCall& c, const QString& prop, QString& v) {
    const ScreenMetrics& s = rt.services.screen;
    if (prop == u"MAUSX" || prop == u"MAUSY" || prop == u"MAUSXP" || prop == u"MAUSYP") {
        if (auto p = pointerInside(w)) {
            const int px = prop.startsWith(u"MAUSX") ? p->x() : p->y();
            v = prop.endsWith(u'P') ? QString::number(px) : NumberToText(s.pxToMm(px));
        }
        return true;
    }
    if (prop == u"FARBE") {
        UiState& ui = Ui(rt);
        double x = ui.lastMouseX, y = ui.lastMouseY;
        const QString a = c.argOrig;
        // "x;y"; "x,y" only where the comma is no decimal separator.
        qsizetype semi = a.indexOf(u';');
        if (semi < 0) semi = a.indexOf(u',');
        if (semi >= 0) {
            x = Rechne(rt, a.left(semi));
            y = Rechne(rt, a.mid(semi + 1));
        }
        v = colourAt(w, s.mmToPx(x), s.mmToPx(y));
        return true;
    }
    if (prop == u"TEXTBREITE" || prop == u"TEXTHÖHE") {
        const QSizeF e = textExtent(rt, w, c.argOrig);
        v = NumberToText(roundMm(prop == u"TEXTBREITE" ? e.width() : e.height()));
        return true;
    }
    UiState& ui = Ui(rt);
    const QRect outer = w.outerRect();
    if (prop == u"ID" || prop == u"TAG") v = w.name;
    else if (prop == u"TITEL") v = w.windowTitle();
    else if (prop == u"X") v = mmText(rt, outer.x());
    else if (prop == u"Y") v = mmText(rt, outer.y());
    else if (prop == u"BREITE" || prop == u"INNENBREITE") v = NumberToText(roundMm(w.innerScaleWidth()));
    else if (prop == u"HÖHE" || prop == u"INNENHÖHE") v = NumberToText(roundMm(w.innerScaleHeight()));
    else if (prop == u"AUßENBREITE") v = mmText(rt, outer.width());
    else if (prop == u"AUßENHÖHE") v = mmText(rt, outer.height());
    else if (prop == u"SICHTBAR") v = TruthToText(w.isVisible());
    else if (prop == u"AKTIV") v = TruthToText(w.isEnabled());
    else if (prop == u"STATUS") v = QString::number(w.isMinimized() ? 1 : w.isMaximized() ? 2 : 0);
    else if (prop == u"NUMMER") v = QString::number(qulonglong(w.winId()));
    else if (prop == u"SCHRIFTART") v = w.font().family();
    else if (prop == u"SCHRIFTGRÖßE") v = NumberToText(w.font().pointSizeF());
    else if (prop == u"MAUSKNOPF") v = QString::number(ui.mouseButton);
    else if (prop == u"ELEMENT" && c.arg.isEmpty()) v = ui.lastEventElement;
    else if (prop == u"TASTE") v = ui.keyText;
    else if (prop == u"TASTENCODE") v = QString::number(ui.keyCode);
    else if (prop == u"UMSCHALT" || prop == u"UMSCHALTTASTE") v = QString::number(ui.shiftState);
    else return false;
    return true;
}

void moveTo(ViewWindow& w, const QPoint& topLeft, const QSize& outer) {
    w.setOuterRect(QRect(topLeft, outer));
}

int mmToPx(Runtime& rt, const QString& value, int lo) {
    const double px = std::round(rt.services.screen.mmToPx(Rechne(rt, value)));
    if (std::isnan(px)) return lo;
    return int(std::clamp(px, double(lo), 32767.0));
}

// Assignment to a window property; the value is the substituted text.
// False for a name that is no window property.
bool assignWindow(Runtime& rt, ViewWindow& w, const QString& prop, const QString& value) {
    const QRect r = w.outerRect();
    if (prop == u"TITEL") w.setWindowTitle(value);
    else if (prop == u"TAG") w.rename(value);   // the name proper, as the toolkit property
    else if (prop == u"X") moveTo(w, QPoint(mmToPx(rt, value, -32767), r.y()), r.size());
    else if (prop == u"Y") moveTo(w, QPoint(r.x(), mmToPx(rt, value, -32767)), r.size());
    else if (prop == u"AUßENBREITE") moveTo(w, r.topLeft(), QSize(mmToPx(rt, value, 1), r.height()));
    else if (prop == u"AUßENHÖHE") moveTo(w, r.topLeft(), QSize(r.width(), mmToPx(rt, value, 1)));
    else if (prop == u"BREITE" || prop == u"INNENBREITE") w.scaleWidth = std::max(0.0, Rechne(rt, value));
    else if (prop == u"HÖHE" || prop == u"INNENHÖHE") w.scaleHeight = std::max(0.0, Rechne(rt, value));
    else if (prop == u"SICHTBAR") w.setVisible(Rechne(rt, value) != 0);
    else if (prop == u"AKTIV") w.setEnabled(Rechne(rt, value) != 0);
    else if (prop == u"STATUS") {
        const int s = int(Rechne(rt, value));
        w.setWindowState(s == 1 ? Qt::WindowMinimized : s == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
    } else if (prop == u"SCHRIFTART") {
        QFont f = w.font();
        f.setFamily(value);
        w.setFont(f);
    } else if (prop == u"SCHRIFTGRÖßE") {
        QFont f = w.font();
        const double size = Rechne(rt, value);
        if (size > 0 && size < 2048) f.setPointSizeF(size);
        w.setFont(f);
    } else {
        return false;
    }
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
    names.addSetter(QStringLiteral(".MINDESTBREITE"),
                    [](Runtime& r, const AssignCall&, const QString& v) {
                        ViewWindow& w = Ui(r).current();
                        w.minWidth = limitMm(r, v);
                        w.applyLimits();
                    });
    names.addSetter(QStringLiteral(".MAXIMALBREITE"),
                    [](Runtime& r, const AssignCall&, const QString& v) {
                        ViewWindow& w = Ui(r).current();
                        w.maxWidth = limitMm(r, v);
                        w.applyLimits();
                    });
    names.addSetter(QStringLiteral(".MINDESTHÖHE"),
                    [](Runtime& r, const AssignCall&, const QString& v) {
                        ViewWindow& w = Ui(r).current();
                        w.minHeight = limitMm(r, v);
                        w.applyLimits();
                    });
    names.addSetter(QStringLiteral(".MAXIMALHÖHE"),
                    [](Runtime& r, const AssignCall&, const QString& v) {
                        ViewWindow& w = Ui(r).current();
                        w.maxHeight = limitMm(r, v);
                        w.applyLimits();
                    });
    names.addSetter(QStringLiteral(".BLINKEN"), [](Runtime& r, const AssignCall&, const QString& v) {
        ViewWindow& w = Ui(r).current();
        w.winId();
        r.windowSystem().flash(w.windowHandle(), int(Rechne(r, v)));
    });
    names.addSetter(QStringLiteral(".ANIMIEREN"), [](Runtime& r, const AssignCall&, const QString& v) {
        // The animation flags' hide bit decides; the toolkit shows and hides
        // without the system's animation.
        constexpr int kHide = 0x10000;
        Ui(r).current().setVisible(!(int64_t(Rechne(r, v)) & kHide));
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
