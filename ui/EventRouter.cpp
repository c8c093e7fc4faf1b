#include "ui/EventRouter.h"

#include <QPointer>

#include "core/Labels.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "ui/UiState.h"
#include "ui/ViewWindow.h"

namespace brenko {

namespace {

// element: the element's upper-case name for element events, noted with
// each label that exists, so that a change handler knows itself.
EventResult fireNamed(Runtime& rt, ViewWindow* window, const EventRow& row, const QString& e,
                      const QString& element = QString()) {
    QString names[2];
    int n = 0;
    if (window && !window->name.isEmpty()) names[n++] = QStringLiteral("Anzeige(") + window->name + QStringLiteral(")_") + e;
    names[n++] = QStringLiteral("Anzeige_") + e;
    for (int i = 0; i < n; ++i) {
        if (window && !element.isEmpty() && FindLabel(rt, names[i]) != kNoLine)
            window->labelElements.insert(upper(names[i]), element);
        if (row.delayed) {
            if (PostEvent(rt, names[i], kDelayedEventMs)) return EventResult::Queued;
            continue;
        }
        const EventResult r = RaiseEvent(rt, names[i], row.kind);
        if (r != EventResult::None) return r;
    }
    return EventResult::None;
}

}  // namespace

EventResult EventRouter::fire(Runtime& rt, ViewWindow* window, const EventRow& row, const QString& extra) {
    // A window that is going raises nothing more (its close event is raised
    // before it counts as closing).
    if (window && window->isClosing) return EventResult::None;
    return fireNamed(rt, window, row, QString::fromUtf16(row.suffix) + extra);
}

EventResult EventRouter::fire(Runtime& rt, ViewWindow* window, const QString& element, const EventRow& row,
                              const QString& family) {
    // While the element and list commands run, Qt's signals raise nothing.
    if ((window && window->isClosing) || rt.run.elementBusy) return EventResult::None;
    const QString name = element.section(QChar(0xFF), 0, 0);
    const QString key = upper(name);
    // The focus-loss guard's kind for changes: a change made while the
    // element's own change handler runs is not dispatched again.
    if (row.change && window && !rt.events.running.isEmpty() &&
        window->labelElements.value(upper(rt.events.running)) == key)
        return EventResult::None;
    UiState& ui = Ui(rt);
    ui.lastEventElement = name;
    QPointer<ViewWindow> guard(window);
    const QString suffix = QString::fromUtf16(row.suffix);
    for (const QString& e : {suffix, QString()}) {
        if (e.isEmpty() && !row.fallback) break;
        for (const QString& base : {family + u'_' + name + e, family + e}) {
            if (window && !guard) return EventResult::None;
            const EventResult r = fireNamed(rt, guard, row, base, key);
            if (r != EventResult::None) return r;
        }
    }
    return EventResult::None;
}

}  // namespace brenko
