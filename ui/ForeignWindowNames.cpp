// The names of windows of any program: "FENSTER.property query", read and
// assigned, "FENSTERDA query" and "FENSTERTITEL query", and the click of
// BILDSCHIRM.MAUSKNOPF. A query after the blank searches afresh
// (ui/TargetWindow.h); without one the name acts on the target window.
#include <cmath>

#include "core/Runtime.h"
#include "ui/TargetWindow.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

using R = Runtime;
using C = PlaceholderCall;

// Windows messages and system commands that mean something to any window.
constexpr int kMessageClose = 0x10;
constexpr int kMessageSysCommand = 0x112;
constexpr int kSysMinimize = 0xF020;
constexpr int kSysMaximize = 0xF030;
constexpr int kSysClose = 0xF060;
constexpr int kSysRestore = 0xF120;

WindowHandle targetFor(Runtime& rt, const QString& query) {
    if (!TrimBlanks(query).isEmpty()) FindTargetWindow(rt, query, false);
    return Target(rt).handle;
}

QString mmText(Runtime& rt, int px) {
    return NumberToText(std::round(rt.services.screen.pxToMm(px) * 100.0) / 100.0);
}

QString daText(ForeignWindows& ws, WindowHandle w) {
    if (!w) return QStringLiteral("0");
    return ws.visible(w) ? QStringLiteral("1") : QStringLiteral("-1");
}

// One property of the window the query finds.
QString readProperty(Runtime& rt, const QString& property, const QString& query) {
    ForeignWindows& ws = Windows(rt);
    if (property == u"NACHFOLGER") {
        targetFor(rt, query);
        return FindTargetWindow(rt, Target(rt).lastPattern, true);
    }
    const WindowHandle w = targetFor(rt, query);
    if (property == u"DA") return daText(ws, w);
    if (property == u"TIEFE") return QString::number(Target(rt).depth);
    if (!w) return QString();
    if (property == u"TITEL") return ws.title(w);
    if (property == u"SICHTBAR") return ws.visible(w) ? QStringLiteral("1") : QStringLiteral("0");
    if (property == u"FLAGS") return QString::number(ws.style(w));
    if (property == u"NUMMER") return QString::number(w);
    if (property == u"TASKID") return QString::number(ws.processId(w));
    const std::optional<QRect> r = ws.frame(w);
    if (!r) return QString();
    if (property == u"X") return mmText(rt, r->x());
    if (property == u"Y") return mmText(rt, r->y());
    if (property == u"BREITE") return mmText(rt, r->width());
    if (property == u"HÖHE") return mmText(rt, r->height());
    return QString();
}

void systemCommand(ForeignWindows& ws, WindowHandle w, int command) {
    switch (command & 0xFFF0) {
    case kSysClose: ws.close(w); break;
    case kSysMinimize: ws.show(w, ForeignWindows::Show::Minimise); break;
    case kSysMaximize: ws.show(w, ForeignWindows::Show::Maximise); break;
    case kSysRestore: ws.show(w, ForeignWindows::Show::Restore); break;
    default: break;   // the others have no counterpart here
    }
}

int whole(double v) { return std::isfinite(v) ? int(std::clamp(v, -2147483648.0, 2147483647.0)) : 0; }

void assignProperty(Runtime& rt, const QString& property, const QString& query, const QString& value) {
    ForeignWindows& ws = Windows(rt);
    const WindowHandle w = targetFor(rt, query);
    if (!w) return;
    if (property == u"TITEL") {
        ws.setTitle(w, value);
    } else if (property == u"FLAGS") {
        const double n = Rechne(rt, value);
        if (!std::isfinite(n) || n == 0) return;
        const uint32_t bits = uint32_t(int64_t(std::min(std::fabs(n), 4294967295.0)));
        if (n > 0) ws.changeStyle(w, bits, 0);
        else ws.changeStyle(w, 0, bits);
    } else if (property == u"MESSAGE") {
        // Missing parts count as 0.
        const QStringList parts = value.split(u',');
        const int message = whole(Rechne(rt, parts.value(0)));
        const int first = whole(Rechne(rt, parts.value(1)));
        SendWindowMessage(rt, w, message, first);
    } else if (property == u"SYSTEMBEFEHL") {
        systemCommand(ws, w, whole(Rechne(rt, value)));
    } else if (property == u"BLINKEN") {
        ws.flash(w, whole(Rechne(rt, value)));
    } else if (property == u"TRANSPARENZ") {
        const double alpha = 255.0 - Rechne(rt, value) / 100.0 * 255.0;
        const int a = std::isfinite(alpha) ? int(std::lround(std::clamp(alpha, 0.0, 255.0))) : 255;
        ws.setOpacity(w, a > 254 ? 255 : a);
    } else if (property == u"SCHLIEßEN") {
        ws.close(w);
    } else if (property == u"X" || property == u"Y" || property == u"BREITE" || property == u"HÖHE") {
        const std::optional<QRect> now = ws.frame(w);
        if (!now) return;
        const double px = rt.services.screen.mmToPx(Rechne(rt, value));
        if (!(std::fabs(px) < 1e6)) return;
        const int v = int(std::lround(px));
        QRect r = *now;
        if (property == u"X") r.moveLeft(v);
        else if (property == u"Y") r.moveTop(v);
        else if (property == u"BREITE") r.setWidth(std::max(1, v));
        else r.setHeight(std::max(1, v));
        const bool move = property == u"X" || property == u"Y";
        ws.place(w, r, move, !move);
    }
}

}  // namespace

void SendWindowMessage(Runtime& rt, WindowHandle w, int message, int wParam) {
    ForeignWindows& ws = Windows(rt);
    if (message == kMessageClose) ws.close(w);
    else if (message == kMessageSysCommand) systemCommand(ws, w, wParam);
}

void registerForeignWindowNames(Runtime& rt) {
    NameTables& names = rt.names;
    names.addReader(QStringLiteral("FENSTER."), [](R& r, const C& c, QString& v) {
        v = readProperty(r, c.name.mid(8), c.argOrig);
    });
    names.addReader(QStringLiteral("FENSTERDA"), [](R& r, const C& c, QString& v) {
        v = readProperty(r, QStringLiteral("DA"), c.argOrig);
    });
    names.addReader(QStringLiteral("FENSTERTITEL"), [](R& r, const C& c, QString& v) {
        v = readProperty(r, QStringLiteral("TITEL"), c.argOrig);
    });
    names.addSetter(QStringLiteral("FENSTER."), [](R& r, const AssignCall& c, const QString& v) {
        assignProperty(r, c.name.mid(8), c.arg, v);
    });
    // WINMESSAGE to a window of its own; window 0 stays the kernel's.
    rt.windowMessage = [](R& r, double window, int32_t message, int32_t wParam, int32_t) -> int64_t {
        if (!(window > 0 && window <= 4294967295.0)) return 0;
        const WindowHandle w = WindowHandle(window);
        if (Windows(r).exists(w)) SendWindowMessage(r, w, message, wParam);
        return 0;
    };
    // A click as the mouse command clicks without keys.
    names.addSetter(QStringLiteral("BILDSCHIRM.MAUSKNOPF"), [](R& r, const AssignCall&, const QString& v) {
        ClickAtPointer(r, whole(Rechne(r, v)), 0);
    });
}

}  // namespace brenko
