#include "ui/Animation.h"

#include <algorithm>
#include <cmath>

#include "core/Events.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "ui/Element.h"
#include "ui/ViewWindow.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"

namespace brenko {

namespace {

constexpr double kFar = 1e6;   // targets beyond this are taken as this

// The element behind a widget while it is still an element of an open window.
Element* liveElement(QWidget* w) {
    Element* e = ElementOf(w);
    if (!e || !e->inUse || e->view.isClosing) return nullptr;
    return e;
}

}  // namespace

void Animator::moveQuietly(QWidget* w, QPoint to, std::vector<Area>& areas) {
    QWidget* area = w->parentWidget();
    // Where repaints are held back anyway, for a window of its own and for
    // an element with a native window (its handle was asked for), Qt does
    // what it always does.
    if (!area || w->isWindow() || w->internalWinId() || !area->updatesEnabled() || !w->updatesEnabled() ||
        !w->isVisible()) {
        w->move(to);
        return;
    }
    const QRect from = w->geometry();
    // Only the attribute, not setUpdatesEnabled: that would repaint the
    // whole window and every element on it when switched back on.
    area->setAttribute(Qt::WA_UpdatesDisabled, true);
    w->setAttribute(Qt::WA_UpdatesDisabled, true);
    w->move(to);
    w->setAttribute(Qt::WA_UpdatesDisabled, false);
    area->setAttribute(Qt::WA_UpdatesDisabled, false);
    const QRect touched = from | w->geometry();
    for (auto& a : areas)
        if (a.widget == area) {
            a.dirty |= touched;
            return;
        }
    areas.push_back({area, touched});
}

Animator::Animator(Runtime& rt) : rt_(rt) {
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void Animator::start(Element& e, const QString& value) {
    // Any earlier movement of this element ends here.
    std::erase_if(entries_, [&](const Entry& x) { return x.widget == e.widget(); });
    const QChar sep = value.contains(u';') ? u';' : u',';
    const QStringList fields = value.split(sep);
    auto field = [&](int i) { return i < fields.size() ? TrimBlanks(fields[i]) : QString(); };
    const double x = field(0).isEmpty() ? e.units.x() : Rechne(rt_, field(0));
    const double y = field(1).isEmpty() ? e.units.y() : Rechne(rt_, field(1));
    double speed = field(2).isEmpty() ? 5 : Rechne(rt_, field(2));
    if (!std::isfinite(x) || !std::isfinite(y) || std::isnan(speed)) return;
    speed = std::clamp(speed, 1.0, 50.0);
    const double tx = std::clamp(x, -kFar, kFar), ty = std::clamp(y, -kFar, kFar);
    // One pixel, in mm.
    const double p = rt_.services.screen.twipsPerPixel() / kTwipsPerMm;
    double dx = tx - e.units.x(), dy = ty - e.units.y();
    if (std::abs(dx) < p) dx = 0;
    if (std::abs(dy) < p) dy = 0;
    // Within a pixel of the target: nothing moves, nothing is announced.
    if (dx == 0 && dy == 0) return;
    const double n = 20 * std::sqrt(dx * dx + dy * dy) / speed;
    double sx = dx / n, sy = dy / n;
    // At least a pixel a tick on each moving axis.
    if (sx != 0 && std::abs(sx) < p) sx = std::copysign(p, sx);
    if (sy != 0 && std::abs(sy) < p) sy = std::copysign(p, sy);
    if (std::abs(sx) < 0.1 && std::abs(sy) < 0.1) return;
    entries_.push_back(Entry{e.widget(), sx, sy, tx, ty});
    if (!timer_.isActive()) timer_.start();
}

void Animator::tick() {
    const double p = rt_.services.screen.twipsPerPixel() / kTwipsPerMm;
    std::vector<QPointer<QWidget>> arrived;
    // The moves of one tick reach the screen as one repaint per window of
    // the rectangle they touched, instead of a damaged region that grows
    // with every element (whose union costs more than the painting).
    std::vector<Area> areas;
    for (size_t i = 0; i < entries_.size();) {
        Entry& a = entries_[i];
        Element* e = liveElement(a.widget);
        // A deleted element, or one whose window closed, ends without event.
        if (!e) {
            entries_.erase(entries_.begin() + qsizetype(i));
            continue;
        }
        // Each axis stops at its target; the element arrives when both have.
        auto stepAxis = [p](double pos, double step, double target) {
            const double next = pos + step;
            if ((step > 0 && next >= target) || (step < 0 && next <= target) || std::abs(target - next) < p) return target;
            return next;
        };
        const double nx = a.stepX == 0 ? e->units.x() : stepAxis(e->units.x(), a.stepX, a.targetX);
        const double ny = a.stepY == 0 ? e->units.y() : stepAxis(e->units.y(), a.stepY, a.targetY);
        e->units.moveTo(nx, ny);
        moveQuietly(e->widget(), e->view.toPx(e->units).topLeft(), areas);
        const bool doneX = a.stepX == 0 || nx == a.targetX, doneY = a.stepY == 0 || ny == a.targetY;
        if (doneX && doneY) {
            arrived.push_back(a.widget);
            entries_.erase(entries_.begin() + qsizetype(i));
            continue;
        }
        ++i;
    }
    for (const Area& a : areas) a.widget->update(a.dirty);
    if (entries_.empty()) timer_.stop();
    for (const QPointer<QWidget>& w : arrived) {
        Element* e = liveElement(w);
        if (!e) continue;
        const QString name = e->plainName();
        rt_.vars.set(QStringLiteral("ANIMATIONSENDEID"), name);
        RaiseEvent(rt_, QStringLiteral("Anzeige_Element_") + name + QStringLiteral("_AnimationsEnde"), EventKind::Immediate);
    }
}

}  // namespace brenko
