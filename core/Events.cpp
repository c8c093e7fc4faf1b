#include "core/Events.h"

#include "core/Labels.h"
#include "core/Runtime.h"

namespace brenko {

bool RaiseEvent(Runtime& rt, const QString& name, EventKind kind) {
    if (!rt.run.runtimeActive || rt.run.ended) return false;
    LineNo label = FindLabel(rt, name);
    if (label == kNoLine) return false;
    if (rt.run.inHandler && kind != EventKind::Immediate) return true;
    // The handler shares the current line with the interrupted code.
    const LineNo saved = rt.run.current;
    const bool savedInHandler = rt.run.inHandler;
    int16_t mode = kModeHandler;
    RunLines(rt, LineNo(label + 1), mode);
    rt.run.current = saved;
    rt.run.inHandler = savedInHandler;
    return true;
}

}  // namespace brenko
