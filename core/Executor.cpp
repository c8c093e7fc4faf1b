/*
 * Runs the script's lines. RunLines walks the line table from a start line and, for each enabled
 * line, either hands a run of lines to the plans or dispatches the line as text. The argument is
 * prepared as the command table says, stale error state is cleared, then a built-in handler or the
 * plugin callback runs. After each step the message pump may run. Suspend returns at once, stop or
 * leave breaks, and running off the last line ends the program. A start run first resets the run
 * state and rescans the labels.
 */
#include "core/Executor.h"

#include <cstdio>

#include "core/Plans.h"
#include "core/ProgramEnd.h"
#include "core/Runtime.h"
#include "core/ServiceForm.h"
#include "core/Substitution.h"
#include "platform/Text.h"

namespace brenko {

namespace {

// Converts the pilcrow marks to CR LF only when the text holds one, so texts without them are not
// touched.
void replaceBreaks(QString& s) {
    if (s.contains(QChar(kPilcrow))) s.replace(QChar(kPilcrow), QStringLiteral("\r\n"));
}

}  // namespace

// Writes one tab-separated record per dispatched line to standard error, marking lines that no
// handler took.
void TraceLine(Runtime& rt, LineNo line, int id, const QString& arg, bool handled) {
    QByteArray out = QByteArray::number(line) + '\t' + QByteArray::number(id) + '\t' + arg.toUtf8();
    if (!handled) out += "\t(no handler)";
    out += '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
}

QString prepareArgument(Runtime& rt, int id, const QString& stored) {
    // Ids above the built-in range get SubstituteKeep and negative ids Raw; an id without its own
    // row keeps the constructor's Substitute.
    switch (rt.commands.prep(id)) {
    case ArgPrep::Raw: return stored;
    case ArgPrep::SubstituteKeep: {
        QString s = stored;
        DoSubst(rt, s);
        return s;
    }
    case ArgPrep::Substitute: break;
    }
    QString s = stored;
    DoSubst(rt, s);
    replaceBreaks(s);
    return s;
}

void ScanLabels(Runtime& rt) {
    // Both flags are reset first, so each scan reflects only the current table; only the part
    // before '|' counts as the name.
    rt.run.wildcardLabels = false;
    rt.run.objectProperties = false;
    for (int i = 0; i < rt.lines.count(); ++i) {
        const ScriptLine& l = rt.lines.at(i);
        if (l.id != CommandId::Label || l.disabled()) continue;
        qsizetype bar = l.arg.indexOf(u'|');
        QString name = bar < 0 ? l.arg : l.arg.left(bar);
        if (name.contains(u'*') || name.contains(u'?')) rt.run.wildcardLabels = true;
        if (upper(name).startsWith(u"OBJEKT(")) rt.run.objectProperties = true;
    }
}

void RunReset(Runtime& rt) {
    RunState& run = rt.run;
    run.runtimeActive = true;
    run.stop = false;
    run.noMessagePump = false;
    run.lastAnswer = 6;
    run.endReason = kEndNone;
    rt.calls.clear();
    rt.error.clear();
    rt.errorSettings = ErrorSettings();
    rt.run.rawSubstitution = false;
    rt.run.fileEnd = 0;
    rt.run.macros.clear();
    rt.events.guard.clear();
    rt.header.errorLabel = QStringLiteral("Laufzeitfehler");
    ServiceForm(rt);
    // The hooks run before the scan, so a hook's changes to the lines are seen by ScanLabels.
    for (auto& hook : rt.runResetHooks) hook(rt);
    ScanLabels(rt);
}

void RunLines(Runtime& rt, LineNo start, int16_t& mode) {
    RunState& run = rt.run;
    if (rt.lines.empty() || run.ended) return;

    Invocation inv;
    inv.mode = &mode;
    inv.outer = rt.frame;
    // Frames form a chain through outer; Restore puts back the outer frame on every exit,
    // including the early returns.
    rt.frame = &inv;
    struct Restore {
        Runtime& rt;
        Invocation* outer;
        ~Restore() { rt.frame = outer; }
    } restore{rt, inv.outer};

    if (mode == kModeStart) {
        RunReset(rt);
        run.inHandler = false;
        run.loopReentry = false;
    } else if (mode == kModeHandler) {
        run.inHandler = true;
    }
    run.current = start;
    run.endLine = LineNo(rt.lines.count() - 1);
    EventPump& pump = EventPump::instance();
    const bool plans = rt.options.plans;
    // After a plan declines, the same line runs once through the text path; the flag is cleared at
    // the next dispatch.
    bool asText = false;   // the current line's plan declined

    while (run.current <= run.endLine) {
        // An index outside the table stops the run instead of reading past it.
        if (!rt.lines.valid(run.current)) {
            run.stop = true;
            break;
        }
        const ScriptLine& line = rt.lines.at(run.current);
        const int id = line.id;
        if (id != CommandId::Nothing && id != CommandId::None && !line.disabled()) {
            if (plans && HasPlans(id) && !asText) {
                // Planned lines run one after the other without coming back
                // here; the first one without a plan runs as text below.
                switch (RunPlannedLines(rt, inv)) {
                case PlannedRun::Text: asText = true; continue;
                case PlannedRun::Advance: goto advance;
                case PlannedRun::Continue: continue;
                case PlannedRun::Suspend: return;
                case PlannedRun::Stop: goto stop;
                }
            }
            asText = false;
            // A text over the ceiling fails the whole command; the run goes on
            // as the user answers the report.
            GuardStep(rt, [&] {
                // The argument is prepared from the line before the handler
                // runs; a handler may append lines (macros) and so move the
                // table, but never the text it was handed.
                const QString arg = prepareArgument(rt, id, rt.lines.at(run.current).arg);
                // Even an error with only a description or source is cleared, so each handler
                // starts clean.
                if (rt.error.pending() || !rt.error.description.isEmpty() || !rt.error.source.isEmpty())
                    rt.error.clear();
                // Plugin ids trace as handled only when a plugin callback exists and, if asked,
                // says it provides the id.
                if (id > kLastBuiltinId) {
                    if (rt.options.trace)
                        TraceLine(rt, run.current, id, arg,
                                  rt.pluginCommand && (!rt.pluginProvides || rt.pluginProvides(rt, id)));
                    if (rt.pluginCommand) rt.pluginCommand(rt, id, arg);
                } else if (Handler h = rt.commands.handler(id)) {
                    if (rt.options.trace) TraceLine(rt, run.current, id, arg, true);
                    h(rt, arg);
                } else if (rt.options.trace) {
                    TraceLine(rt, run.current, id, arg, false);
                }
            });
            // RaiseEvent refuses events while this is set, so clearing it here reopens events
            // after every step.
            run.elementBusy = false;
            // Option X of command 25 turns the pump off.
            if (!run.noMessagePump && !run.ended) pump.maybePump();
            // A suspended run returns without the end handling below; its state is kept for
            // resumption.
            if (inv.suspend) return;
            if (run.stop || inv.leave) break;
        }
    advance:
        // Advance; running off the last line ends the program.
        if (run.current == rt.lines.count() - 1) {
            run.endReason = kEndRanOff;
            EndProgram(rt, 0);
            break;
        }
        ++run.current;
    }

stop:
    // Handlers and macros return to their caller without ending the program; only even modes clear
    // inHandler, e.g. -2 does, -3 does not.
    if (mode <= kModeHandler) {
        // Even modes below -1 are event handlers (with their calls), odd ones macros.
        if (mode % 2 == 0) run.inHandler = false;
        return;
    }
    if (run.ended) return;
    // Stepping past the last line counts as running off; any other stop keeps the reason already
    // set.
    if (run.current == rt.lines.count()) run.endReason = kEndRanOff;
    EndProgram(rt, 0);
}

}  // namespace brenko
