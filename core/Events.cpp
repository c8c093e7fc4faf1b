#include "core/Events.h"

#include "core/Labels.h"
#include "core/Runtime.h"
#include "core/ServiceForm.h"
#include "platform/Text.h"

namespace brenko {

namespace {

bool pushPending(Runtime& rt, const QString& name) {
    auto& stack = rt.events.pending;
    if (int(stack.size()) >= kMaxPendingEvents) {
        rt.dialogs().message(
            MessageRequest{QStringLiteral("IR-Stapel-Überlauf!"), QStringLiteral("Fehler!"), Icon::Error, Buttons::Ok});
        rt.run.stop = true;
        rt.run.exhausted = true;
        return false;
    }
    stack.push_back(name);
    return true;
}

}  // namespace

void RunHandler(Runtime& rt, LineNo line) {
    RunState& run = rt.run;
    // A nested handler may change these; the interrupted code must find them
    // as it left them (an outer wait, a loop between its end and its start).
    const bool savedRunning = rt.events.handlerRunning;
    const bool savedInHandler = run.inHandler;
    const bool savedLoopReentry = run.loopReentry;
    const bool savedStop = run.stop;
    const bool savedExhausted = run.exhausted;
    rt.events.handlerRunning = true;

    const int depth = rt.calls.depth();
    const bool pushed = !rt.calls.full();
    if (pushed) rt.calls.push(run.current);
    int16_t mode = kModeHandler;
    RunLines(rt, line, mode);
    // A handler that left calls behind (a wait inside a subroutine) must not
    // leave entries that a later return would take.
    if (pushed) {
        rt.calls.cutTo(depth + 1);
        LineNo back = rt.calls.pop();
        if (back != kNoLine) run.current = back;
    } else {
        rt.calls.cutTo(depth);
    }

    rt.events.handlerRunning = savedRunning;
    run.inHandler = savedInHandler;
    run.loopReentry = savedLoopReentry;
    // A stop inside a handler ends that handler only; the end of the program
    // keeps it set.
    if (!run.ended) {
        run.stop = savedStop;
        run.exhausted = savedExhausted;
    }
}

EventResult RaiseEvent(Runtime& rt, const QString& nameIn, EventKind kind, bool noGuard) {
    RunState& run = rt.run;
    if (run.elementBusy || !run.runtimeActive || run.ended) return EventResult::None;
    if (run.mediaGate > 0) {
        if (kind == EventKind::Optional || FindLabel(rt, nameIn) == kNoLine) return EventResult::None;
        return pushPending(rt, nameIn) ? EventResult::Queued : EventResult::None;
    }
    if (rt.events.handlerRunning) {
        if (kind == EventKind::Optional) return EventResult::None;
        if (kind == EventKind::Queued) {
            if (FindLabel(rt, nameIn) == kNoLine) return EventResult::None;
            return pushPending(rt, nameIn) ? EventResult::Queued : EventResult::None;
        }
    }
    QString name = nameIn;
    EventResult result = EventResult::None;
    for (;;) {
        // After the first handler, the names come from the pending stack.
        const LineNo label = FindLabel(rt, name);
        if (label == kNoLine) return result;
        const bool guarded = kind == EventKind::Immediate && !noGuard;
        QString savedGuard = rt.events.guard;
        if (guarded) {
            if (upper(name) == rt.events.guard) return result;
            rt.events.guard = upper(name);
        }
        const QString savedRunning = rt.events.running;
        rt.events.running = name;
        RunHandler(rt, LineNo(label + 1));
        rt.events.running = savedRunning;
        result = EventResult::Ran;
        if (guarded) rt.events.guard = savedGuard;
        if (rt.events.handlerRunning || run.ended) return result;
        if (rt.events.pending.empty()) return result;
        name = rt.events.pending.back();
        rt.events.pending.pop_back();
    }
}

bool PostEvent(Runtime& rt, const QString& name, int delayMs) {
    if (FindLabel(rt, name) == kNoLine) return false;
    ServiceForm(rt).postDelayed(name, delayMs);
    return true;
}

void ReleaseMediaGate(Runtime& rt) {
    if (--rt.run.mediaGate > 0 || rt.events.handlerRunning || rt.events.pending.empty()) return;
    const QString name = rt.events.pending.back();
    rt.events.pending.pop_back();
    RaiseEvent(rt, name, EventKind::Immediate, true);
}

}  // namespace brenko
