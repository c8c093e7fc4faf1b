// Commands 30 (windows of any program: find, place, centre, close, show
// states, title, transparency) and 37 (the mouse pointer's shape, moving it
// and clicking), and the hooks that make the window search the window
// loop's and the wait's.
#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <cmath>
#include <vector>

#include "core/Runtime.h"
#include "platform/InputFile.h"
#include "ui/ElementProperties.h"
#include "ui/TargetWindow.h"
#include "ui/UiState.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"

namespace brenko {

void registerForeignWindowNames(Runtime& rt);

namespace {

int toPx(double px) { return std::isfinite(px) ? int(std::lround(std::clamp(px, -1e6, 1e6))) : 0; }

// 30: window control. The options act from left to right on the foreground
// window until a T option names another; placing happens at the end.
int cmdWindow(Runtime& rt, const QString& arg) {
    ForeignWindows& ws = Windows(rt);
    const ScreenMetrics& m = rt.services.screen;
    WindowHandle w = ws.foreground();
    std::optional<int> left, top, width, height;
    bool toFront = false, centre = false;
    for (const auto& [letter, value] : Options(arg)) {
        switch (letter.unicode()) {
        case u'T':
            FindTargetWindow(rt, value, false);
            w = Target(rt).handle;
            if (!w) return 0;
            break;
        case u'X':
        case u'Y': {
            // A negative edge counts from the right or bottom of the screen.
            const double mm = Rechne(rt, value);
            const int px = toPx(m.mmToPx(mm));
            if (letter == u'X') left = mm < 0 ? m.widthPx + px : px;
            else top = mm < 0 ? m.heightPx + px : px;
            break;
        }
        case u'W': width = toPx(m.mmToPx(Rechne(rt, value))); break;
        case u'H': height = toPx(m.mmToPx(Rechne(rt, value))); break;
        case u'A': toFront = true; break;
        case u'Z': centre = true; break;
        case u'C': ws.close(w); return 0;
        case u'I': ws.show(w, ForeignWindows::Show::Minimise); return 0;
        case u'M': ws.show(w, ForeignWindows::Show::Maximise); return 0;
        case u'R': ws.show(w, ForeignWindows::Show::Restore); return 0;
        case u'N': ws.setTitle(w, value); return 0;
        case u'P': {
            const double alpha = 255.0 - Rechne(rt, value) / 100.0 * 255.0;
            const int a = std::isfinite(alpha) ? int(std::lround(std::clamp(alpha, 0.0, 255.0))) : 255;
            ws.setOpacity(w, a > 254 ? 255 : a);
            break;
        }
        default: break;   // other letters are ignored
        }
    }
    if (!w) return 0;
    const std::optional<QRect> now = ws.frame(w);
    if (!now) return 0;
    const bool move = !toFront && (left || top);
    const bool resize = !toFront && (width || height);
    QRect r = *now;
    if (move) r.moveTopLeft(QPoint(left.value_or(now->left()), top.value_or(now->top())));
    if (resize) r.setSize(QSize(std::max(1, width.value_or(now->width())), std::max(1, height.value_or(now->height()))));
    if (move || resize) ws.place(w, r, move, resize);
    if (centre) {
        // What was just asked for: a window manager may not have done it yet.
        const QRect c = move || resize ? r : ws.frame(w).value_or(r);
        r = QRect(QPoint((m.widthPx - c.width()) / 2, (m.heightPx - c.height()) / 2), c.size());
        ws.place(w, r, true, false);
    }
    if (!move && !resize) ws.activate(w);
    return 0;
}

// The pointer of the shape number (0 the standard one), hidden, or from a
// pointer or icon file.
std::optional<QCursor> pointerFor(Runtime& rt, int shape, bool hide, const QString& file) {
    if (hide) return QCursor(Qt::BlankCursor);
    if (!file.isEmpty()) {
        const InputData d = ReadInputFile(rt.paths().toNative(file), InputOptions{InputBound::kPicture});
        QPixmap p;
        if (d.ok() && p.loadFromData(d.bytes)) return QCursor(p);
    }
    if (shape == 0) return std::nullopt;
    return QCursor(PointerShape(shape));
}

// 37: mouse pointer and mouse. The first letter chooses the shape; S as
// the second option starts a pointer action of the options after it.
int cmdMouse(Runtime& rt, const QString& arg) {
    std::vector<Option> opts;
    for (const Option& o : Options(arg)) opts.push_back(o);
    if (opts.empty()) return 0;
    const char16_t first = opts[0].letter.unicode();
    int shape = -1;
    const bool hide = first == u'N';
    if (first >= u'A' && first <= u'Q' && !hide) shape = first - u'A' - (first > u'N' ? 1 : 0);
    const bool action = opts.size() > 1 && opts[1].letter == u'S';
    QString file;
    bool toView = false, selection = false;
    for (size_t i = 1; i < (action ? 1 : opts.size()); ++i) {
        switch (opts[i].letter.unicode()) {
        case u'Z': file = opts[i].value; break;
        case u'Q': toView = true; break;
        case u'W': selection = true; break;
        default: break;
        }
    }
    ViewWindow& view = Ui(rt).current();
    view.enableSelection = selection;
    if (shape >= 0 || hide) {
        const std::optional<QCursor> pointer = pointerFor(rt, shape, hide, file);
        if (toView) {
            if (pointer) view.setCursor(*pointer);
            else view.unsetCursor();
        } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            // The whole screen: every window of ours, over whatever they set.
            TargetWindow& t = Target(rt);
            if (t.screenPointer) QGuiApplication::restoreOverrideCursor();
            t.screenPointer = bool(pointer);
            if (pointer) QGuiApplication::setOverrideCursor(*pointer);
        }
    }
    if (!action) return 0;
    const ScreenMetrics& m = rt.services.screen;
    QPoint p = rt.services.desktop->pointer();
    bool moved = false;
    int click = 0, keys = 0;
    // At most 99 options after S.
    for (size_t i = 2; i < opts.size() && i < 2 + 99; ++i) {
        const Option& o = opts[i];
        switch (o.letter.unicode()) {
        case u'X':
        case u'Y': {
            // At least 1: millimetres; less: a share of the screen.
            const bool x = o.letter == u'X';
            const double v = Rechne(rt, o.value);
            const int px = toPx(v >= 1 ? m.mmToPx(v) : v * (x ? m.widthPx : m.heightPx));
            (x ? p.rx() : p.ry()) = px;
            moved = true;
            break;
        }
        case u'T': {
            const double n = Rechne(rt, o.value);
            click = std::isfinite(n) ? int(std::clamp(n, -1.0, 5.0)) : 0;
            break;
        }
        case u'U': keys = 1; break;   // Shift, in place of a Control before
        case u'V': keys |= 2; break;
        default: break;
        }
    }
    if (moved) MovePointerTo(rt, p);
    if (click) ClickAtPointer(rt, click, keys);
    return 0;
}

}  // namespace

void registerForeignWindows(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::ForeignWindow, cmdWindow, ArgPrep::Substitute},   // 30: windows of any program
        {CommandId::Mouse, cmdMouse, ArgPrep::Substitute},            // 37: pointer shape, moves, clicks
    };
    rt.commands.add(kRows);
    // The window loop walks the matching windows; the first pass searches
    // afresh, later passes go on after the target window.
    rt.windowEnumerator = [](Runtime& r, const QString& pattern, bool first) {
        return FindTargetWindow(r, pattern, !first);
    };
    rt.services.showProgramWindow = [&rt](qint64 pid, int mode) { ShowProgramWindow(rt, pid, mode); };
    rt.runResetHooks.push_back([](Runtime& r) {
        if (!r.ui || !Ui(r).target) return;
        TargetWindow& t = Target(r);
        t.handle = 0;
        t.depth = 0;
        t.lastPattern.clear();
    });
    // The pointer over all our windows goes with the program.
    rt.addCleanup(kCleanWindows, [&rt] {
        if (rt.ui && Ui(rt).target && Target(rt).screenPointer) {
            Target(rt).screenPointer = false;
            QGuiApplication::restoreOverrideCursor();
        }
    });
    registerForeignWindowNames(rt);
}

}  // namespace brenko
