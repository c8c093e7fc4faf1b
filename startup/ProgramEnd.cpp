/*
 * Ends the running program: it sets the run flags, runs each registered clean-up, removes
 * extracted resources and passes the end reason to the terminate callback when one is set.
 */
#include "startup/ProgramEnd.h"

#include <QDir>
#include <QFile>

#include "core/Events.h"
#include "core/Runtime.h"
#include "startup/Resources.h"

namespace brenko {

void EndProgram(Runtime& rt, int form) {
    RunState& run = rt.run;
    // Later calls return at once, so the clean-ups run only once.
    if (run.ended) return;
    if (form == 1) RaiseEvent(rt, QStringLiteral("Programm_Abbruch"), EventKind::Queued);
    run.runtimeActive = false;
    run.stop = true;
    run.ended = true;
    // Clean-up steps in their order; a failing step is skipped.
    for (auto& [step, fn] : rt.cleanups) {
        try {
            fn();
        } catch (...) {
        }
    }
    RemoveExtractedResources(rt);
    if (rt.options.terminate) rt.options.terminate(run.endReason);
}

}  // namespace brenko
