#include "ui/EventRouter.h"

#include "ui/ViewWindow.h"

namespace brenko {

EventResult EventRouter::fire(Runtime& rt, ViewWindow* window, const EventRow& row, const QString& extra) {
    // A window that is going raises nothing more (its close event is raised
    // before it counts as closing).
    if (window && window->isClosing) return EventResult::None;
    const QString e = QString::fromUtf16(row.suffix) + extra;
    QString names[2];
    int n = 0;
    if (window && !window->name.isEmpty()) names[n++] = QStringLiteral("Anzeige(") + window->name + QStringLiteral(")_") + e;
    names[n++] = QStringLiteral("Anzeige_") + e;
    for (int i = 0; i < n; ++i) {
        if (row.delayed) {
            if (PostEvent(rt, names[i], kDelayedEventMs)) return EventResult::Queued;
            continue;
        }
        const EventResult r = RaiseEvent(rt, names[i], row.kind);
        if (r != EventResult::None) return r;
    }
    return EventResult::None;
}

}  // namespace brenko
