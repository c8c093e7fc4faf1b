#include "ui/TargetWindow.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>

#include "core/Runtime.h"
#include "ui/Player.h"
#include "ui/UiState.h"
#include "ui/WindowSearch.h"
#include "values/Evaluator.h"

namespace brenko {

namespace {

// The view windows of this runtime that are there to be found.
std::vector<QWidget*> viewWindows(Runtime& rt) {
    std::vector<QWidget*> out;
    if (!rt.ui) return out;
    for (const auto& w : Ui(rt).windows())
        if (!w->isClosing) out.push_back(w.get());
    return out;
}

// The widget of ours under a screen pixel, or null.
QWidget* ownWidgetAt(Runtime& rt, QPoint px) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    QWidget* at = QApplication::widgetAt(px);
    if (!at) return nullptr;
    for (QWidget* w : viewWindows(rt))
        if (at->window() == w) return at;
    return nullptr;
}

}  // namespace

TargetWindow& Target(Runtime& rt) {
    UiState& ui = Ui(rt);
    if (!ui.target) ui.target = std::make_shared<TargetWindow>();
    return *ui.target;
}

ForeignWindows& Windows(Runtime& rt) {
    TargetWindow& t = Target(rt);
    if (!t.windows) {
        OwnWindowList own;
        own.list = [&rt] { return viewWindows(rt); };
        own.outer = [](QWidget* w) { return static_cast<ViewWindow*>(w)->outerRect(); };
        own.setOuter = [](QWidget* w, const QRect& r) { static_cast<ViewWindow*>(w)->setOuterRect(r); };
        t.windows = MakeForeignWindows(std::move(own));
    }
    if (!t.noticeGiven && !t.windows->seesOtherPrograms()) {
        t.noticeGiven = true;
        if (rt.options.trace) {
            const QByteArray platform = QGuiApplication::platformName().toUtf8();
            std::fprintf(stderr, "brenko: other programs' windows are unavailable on this display (%s): only the "
                                 "runtime's own windows are found\n",
                         platform.isEmpty() ? "none" : platform.constData());
        }
    }
    return *t.windows;
}

void ShowProgramWindow(Runtime& rt, int64_t pid, int showMode) {
    if (pid <= 0 || (showMode != 1 && showMode != 2 && showMode != 3 && showMode != 6)) return;
    if (!Windows(rt).seesOtherPrograms()) return;
    TargetWindow& t = Target(rt);
    if (!t.programWatch) t.programWatch = std::make_unique<QObject>();
    // Polled from the message loop, so that the script goes on meanwhile.
    auto* timer = new QTimer(t.programWatch.get());
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, [&rt, timer, pid, showMode, tries = 0]() mutable {
        ForeignWindows& ws = Windows(rt);
        for (const WindowNode& n : ws.windows()) {
            if (ws.processId(n.handle) != pid) continue;
            if (showMode == 2 || showMode == 6) {
                ws.show(n.handle, ForeignWindows::Show::Minimise);
            } else {
                if (showMode == 3) ws.show(n.handle, ForeignWindows::Show::Maximise);
                ws.activate(n.handle);
            }
            timer->deleteLater();
            return;
        }
        if (++tries >= 50) timer->deleteLater();
    });
    timer->start();
}

QString FindTargetWindow(Runtime& rt, const QString& text, bool continuing) {
    TargetWindow& t = Target(rt);
    ForeignWindows& ws = Windows(rt);
    const WindowQuery query = ParseWindowQuery(text);
    // A handle or a point names one window: going on from it finds no
    // other (and a window loop over it ends after one pass).
    if (continuing && query.kind != WindowQuery::Kind::Pattern) {
        t.handle = 0;
        return QString();
    }
    switch (query.kind) {
    case WindowQuery::Kind::Handle: {
        const double n = Rechne(rt, query.first);
        t.handle = 0;
        if (n > 0 && n <= 4294967295.0 && ws.exists(WindowHandle(n))) t.handle = WindowHandle(n);
        return t.handle ? ws.title(t.handle) : QString();
    }
    case WindowQuery::Kind::Position: {
        const ScreenMetrics& m = rt.services.screen;
        const double x = m.mmToPx(Rechne(rt, query.first)), y = m.mmToPx(Rechne(rt, query.second));
        t.handle = 0;
        if (std::fabs(x) < 1e6 && std::fabs(y) < 1e6)
            t.handle = ws.windowAt(QPoint(int(std::lround(x)), int(std::lround(y))));
        return t.handle ? ws.title(t.handle) : QString();
    }
    case WindowQuery::Kind::Pattern:
        break;
    }
    const WindowHandle after = continuing ? t.handle : 0;
    if (!continuing) t.handle = 0;
    t.depth = 0;
    t.lastPattern = text;
    if (continuing && !after) return QString();   // nothing to go on from
    const SearchHit hit =
        FindWindowByPattern(ws.windows(), text, after, [&ws](WindowHandle w) { return ws.className(w); });
    t.handle = hit.handle;
    t.depth = hit.depth;
    return hit.title;
}

// Over our own windows the hand moves as the scripted user's does: a Qt
// event, which the desktop's pointer follows, and no warp of the system's
// pointer (that would raise the move a second time). Elsewhere the system's
// pointer moves.
void MovePointerTo(Runtime& rt, QPoint px) {
    if (QWidget* w = ownWidgetAt(rt, px)) SendMouseMove(w, w->mapFromGlobal(px));
    else rt.services.desktop->setPointer(px);
}

void ClickAtPointer(Runtime& rt, int kind, int keys) {
    if (kind < 1 || kind > 4) return;
    const QPoint px = rt.services.desktop->pointer();
    const int button = kind == 4 ? 1 : kind;
    if (QWidget* w = ownWidgetAt(rt, px)) {
        Qt::KeyboardModifiers mods;
        if (keys & 1) mods |= Qt::ShiftModifier;
        if (keys & 2) mods |= Qt::ControlModifier;
        const Qt::MouseButton b = button == 2 ? Qt::RightButton : button == 3 ? Qt::MiddleButton : Qt::LeftButton;
        SendMouseClick(w, w->mapFromGlobal(px), b, kind == 4, mods);
        return;
    }
    ForeignWindows& ws = Windows(rt);
    const WindowHandle under = ws.windowAt(px);
    if (!under) {
        rt.windowSystem().beep();
        return;
    }
    if (keys) {
        const QRect frame = ws.frame(under).value_or(QRect());
        ws.postClick(under, px - frame.topLeft(), button, kind == 4, keys);
    } else if (!ws.clickAtPointer(button, kind == 4) && !Target(rt).clickWarned) {
        Target(rt).clickWarned = true;
        std::fprintf(stderr, "brenko: a click on another program's window was not sent: the display takes no "
                             "synthesised input (XTest, libxcb-xtest.so.0)\n");
    }
}

}  // namespace brenko
