// Commands 6 (jump), 44 (call), 45 (return) and the periodic check.
#include "core/Events.h"
#include "core/FileLookup.h"
#include "core/Flow.h"
#include "core/Labels.h"
#include "core/Runtime.h"
#include "core/ServiceForm.h"
#include "core/Substitution.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "platform/Application.h"

namespace brenko {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The message box is shown while the DefaultPointer object is alive around it.
void errorBox(Runtime& rt, const QString& text, const QString& title) {
    DefaultPointer arrow(rt.windowSystem());
    rt.dialogs().message(MessageRequest{text, title, Icon::Error, Buttons::Ok});
}

struct Split {
    QString label, condition, flags;
};

// LABEL|CONDITION|FLAGS, as stored for a periodic check.
Split splitStored(const QString& text) {
    Split s;
    const qsizetype first = text.indexOf(u'|');
    s.label = first < 0 ? text : text.left(first);
    if (first < 0) return s;
    const QString rest = text.mid(first + 1);
    // The label ends at the first bar, and the flags begin after the last top-level bar of the
    // rest: "Tick|a|b|S" gives label "Tick", condition "a|b" and flags "S".
    const qsizetype last = LastTopLevelBar(rest);
    if (last < 0) {
        s.condition = rest;
    } else {
        s.condition = rest.left(last);
        s.flags = rest.mid(last + 1);
    }
    return s;
}

void periodicCheck(Runtime& rt) {
    // Runs as the Timer2 callback, so it returns quietly when no script is running or the script
    // has ended.
    if (!rt.run.runtimeActive || rt.run.ended) return;
    Split s = splitStored(rt.periodicCheck);
    DoSubst(rt, s.condition);
    // A false condition leaves the timer running, so the check repeats at the next tick.
    if (!PlainCondition(rt, s.condition)) return;
    F_WSSonst& form = ServiceForm(rt);
    // With no label, the check only waits for the condition: once it is true, the timer stops and
    // no event is raised.
    if (s.label.isEmpty()) {
        form.Timer2.stop();
        return;
    }
    // The S flag keeps the timer running, so the event is raised at every tick while the condition
    // holds; without S it is raised once.
    if (!upper(s.flags).contains(u'S')) form.Timer2.stop();
    RaiseEvent(rt, s.label, EventKind::Optional);
}

void installPeriodicCheck(Runtime& rt, bool checkNow) {
    // The whole argument is stored and split anew at every tick, so the condition is substituted
    // afresh each time.
    rt.periodicCheck = rt.lines.at(rt.run.current).arg;
    F_WSSonst& form = ServiceForm(rt);
    form.onTimer2 = periodicCheck;
    form.Timer2.setInterval(rt.periodicIntervalMs);
    EnsureApplication();
    form.Timer2.start();
    // A jump checks at once; a call waits for the first tick.
    if (checkNow) periodicCheck(rt);
}

// Shared by jump and call; returns the label line or -1 (and the caller stops).
int jumpOrCall(Runtime& rt, const QString& arg, bool call) {
    const qsizetype bar = arg.indexOf(u'|');
    const QString label = bar < 0 ? arg : arg.left(bar);
    // Everything after the first bar, flags included, is the condition text.
    const Condition c = TestCondition(rt, bar < 0 ? QString() : arg.mid(bar + 1));
    // TestCondition sets stop when a question is cancelled; the line then does nothing more.
    if (rt.run.stop) return 0;
    if (c == Condition::PeriodicCheck) {
        installPeriodicCheck(rt, !call);
        return 0;
    }
    if (c == Condition::False) return 0;
    const LineNo target = FindLabel(rt, label);
    if (target == kNoLine) {
        errorBox(rt, (call ? QStringLiteral("Unterprogramm") : QStringLiteral("Sprungmarke")) + kCrLf + label + kCrLf +
                         QStringLiteral("Marke nicht gefunden!"),
                 QStringLiteral("Ungültiges Sprungziel!"));
        rt.run.stop = true;
        return 0;
    }
    if (call) {
        // A full call stack stops the run and sets exhausted.
        if (rt.calls.full()) {
            errorBox(rt, QStringLiteral("Stapel-Überlauf!"), QStringLiteral("Fehler!"));
            rt.run.stop = true;
            rt.run.exhausted = true;
        } else {
            rt.calls.push(rt.run.current);
            int16_t* mode = rt.frame ? rt.frame->mode : nullptr;
            // Lowering the mode by 2 keeps cmdReturn from taking the matching return as the end of
            // the invocation; that return adds the 2 back.
            if (mode && *mode <= kModeHandler) *mode = int16_t(*mode - 2);
        }
    }
    rt.run.current = target;
    return 0;
}

int cmdJump(Runtime& rt, const QString& arg) { return jumpOrCall(rt, arg, false); }
int cmdCall(Runtime& rt, const QString& arg) { return jumpOrCall(rt, arg, true); }

int cmdReturn(Runtime& rt, const QString&) {
    int16_t* mode = rt.frame ? rt.frame->mode : nullptr;
    // At the invocation's own handler or macro mode, a return ends the invocation through leave
    // instead of popping the call stack.
    if (mode && (*mode == kModeHandler || *mode == kModeMacro)) {
        rt.frame->leave = true;
        return 0;
    }
    if (mode && *mode < kModeMacro) {
        *mode = int16_t(*mode + 2);
    }
    const LineNo back = rt.calls.pop();
    // An empty stack yields kNoLine, so a return without a call stops the run with an error box.
    if (back == kNoLine) {
        errorBox(rt, QStringLiteral("'Zurück' ohne Aufruf!"), QStringLiteral("Aufruf fehlt!"));
        rt.run.stop = true;
        return 0;
    }
    rt.run.current = back;
    return 0;
}

// All three take the substituted argument; registerJumpCommands adds these rows to the command
// table.
constexpr CommandRow kRows[] = {
    {CommandId::Jump, cmdJump, ArgPrep::Substitute},     // jump to a label
    {CommandId::Call, cmdCall, ArgPrep::Substitute},    // call a subroutine
    {CommandId::Return, cmdReturn, ArgPrep::Substitute},  // return from a subroutine
};

}  // namespace

// Any nonzero result of EvalCondition counts as true.
bool PlainCondition(Runtime& rt, const QString& text) { return EvalCondition(rt, text, -1) != 0; }

Condition TestCondition(Runtime& rt, const QString& text) {
    // Texts shorter than two characters, the empty text included, are true without evaluation.
    if (text.size() < 2) return Condition::True;
    const qsizetype bar = LastTopLevelBar(text);
    const QString condition = bar < 0 ? text : text.left(bar);
    // Flags are upper-cased, so "e" acts like "E". They are tested in the order E, J/N, T, I, and
    // only the first kind present counts; F combines with all of them except I.
    const QString flags = bar < 0 ? QString() : upper(text.mid(bar + 1));
    bool result;
    if (flags.contains(u'E')) {
        result = FileExists(rt, LocateFile(rt, condition), 22);
    } else if (flags.contains(u'J') || flags.contains(u'N')) {
        // An empty question text shows no box and reuses the previous answer kept in lastAnswer.
        if (!condition.isEmpty()) {
            MessageRequest req{condition, QStringLiteral("Frage"), Icon::Question, Buttons::YesNoCancel};
            DefaultPointer arrow(rt.windowSystem());
            rt.run.lastAnswer = int16_t(rt.dialogs().message(req));
            if (rt.run.lastAnswer == kCancel) {
                rt.run.stop = true;
                return Condition::False;
            }
        }
        // J is true on Yes and N is true on anything else, so with both flags present, J decides.
        result = flags.contains(u'J') ? rt.run.lastAnswer == kYes : rt.run.lastAnswer != kYes;
    } else if (flags.contains(u'T')) {
        result = condition.isEmpty();
    } else if (flags.contains(u'I')) {
        // One second is the default interval, kept when no V'...' option follows.
        rt.periodicIntervalMs = 1000;
        const qsizetype v = flags.indexOf(u"V'");
        if (v >= 0) {
            // The seconds are read from the flags as written, not upper-cased.
            const QString raw = text.mid(bar + 1);
            // The opening quote is the one at V', found case-insensitively; without a closing
            // quote, the rest of the flags is read as the seconds.
            const qsizetype open = raw.indexOf(u'\'', upper(raw).indexOf(u"V'"));
            const qsizetype close = raw.indexOf(u'\'', open + 1);
            double seconds = Rechne(rt, raw.mid(open + 1, close < 0 ? -1 : close - open - 1));
            // Seconds are limited to 0..65, so "IV'2.5'" gives 2500 ms and "IV'90'" gives 65000
            // ms.
            seconds = std::clamp(seconds, 0.0, 65.0);
            rt.periodicIntervalMs = int(seconds * 1000);
        }
        return Condition::PeriodicCheck;
    } else {
        result = PlainCondition(rt, condition);
    }
    // F inverts the result of whichever test ran, a question's answer included.
    if (flags.contains(u'F')) result = !result;
    return result ? Condition::True : Condition::False;
}

void registerJumpCommands(CommandTable& table) { table.add(kRows); }

}  // namespace brenko
