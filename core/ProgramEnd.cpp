#include "core/ProgramEnd.h"

#include <QDir>
#include <QFile>
#include <cstdio>

#include "core/Events.h"
#include "core/Runtime.h"
#include "core/ServiceForm.h"
#include "core/Resources.h"

namespace brenko {

void EndProgram(Runtime& rt, int form) {
    RunState& run = rt.run;
    if (run.ended) return;
    if (form == 1) RaiseEvent(rt, QStringLiteral("Programm_Abbruch"), EventKind::Queued);
    auto runSteps = [&](int from, int to) {
        for (auto it = rt.cleanups.lower_bound(from); it != rt.cleanups.end() && it->first <= to; ++it) {
            try {
                it->second();
            } catch (...) {
                // a failing step is skipped; the process ends in any case
            }
        }
    };
    runSteps(kCleanTray, kCleanTray);
    run.runtimeActive = false;
    run.stop = true;
    run.ended = true;
    UnloadServiceForm(rt);
    runSteps(kCleanSerial, kCleanVideo);
    RemoveExtractedResources(rt);
    runSteps(kCleanResources, kCleanFlush);
    if (rt.options.terminate) rt.options.terminate(ExitStatus(rt));
}

int ExitStatus(const Runtime& rt) { return rt.run.exhausted ? kExitExhausted : rt.run.endReason; }

void EndOutOfMemory(Runtime& rt) {
    rt.run.exhausted = true;
    if (rt.run.ended) return;
    // The failed request was large as a rule, so there is room for the box
    // again; if not, standard error has to do.
    try {
        rt.dialogs().message(MessageRequest{QStringLiteral("Nicht genügend Speicher!\r\nDas Programm wird beendet."),
                                            QStringLiteral("Fehler"), Icon::Error, Buttons::Ok});
    } catch (...) {
        std::fputs("brenko: Nicht genügend Speicher, das Programm wird beendet.\n", stderr);
    }
    EndProgram(rt, 0);
}

}  // namespace brenko
