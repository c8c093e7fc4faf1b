/*
 * Keeps the status window's view and paces its painting: UpdateStatus ignores an unchanged view,
 * tells the dialog service of changes when unattended or without a painter, and paints at most
 * once per kStatusPaintMs. FlushStatus paints a change held back.
 */
#include "core/StatusView.h"

#include "core/Runtime.h"

namespace brenko {

void UpdateStatus(Runtime& rt, const StatusView& view) {
    StatusWindow& s = rt.statusWindow;
    if (view == s.view) return;
    s.view = view;
    // Unattended, every change is a line: tests and logs see each step.
    if (rt.options.batch || !s.present) rt.dialogs().status(view);
    if (!s.present) return;
    const int64_t now = rt.services.clock->monotonicMs();
    // Changes at 0, 40 and 90 ms paint once, at 0; the view from 90 stays held for FlushStatus.
    if (rt.options.batch || s.lastPresentMs < 0 || now - s.lastPresentMs >= kStatusPaintMs) {
        s.lastPresentMs = now;
        s.held = false;
        s.present(rt, s.view);
    } else {
        s.held = true;
    }
}

void FlushStatus(Runtime& rt) {
    StatusWindow& s = rt.statusWindow;
    if (!s.held || !s.present) return;
    s.held = false;
    s.lastPresentMs = rt.services.clock->monotonicMs();
    s.present(rt, s.view);
}

}  // namespace brenko
