#include "core/Waits.h"

#include <QThread>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Events.h"
#include "core/Runtime.h"
#include "core/ServiceForm.h"
#include "core/Substitution.h"
#include "platform/DateTime.h"
#include "platform/Keys.h"
#include "platform/Text.h"
#include "platform/WindowSystem.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/Pattern.h"
#include "platform/Application.h"

namespace brenko {

namespace {

constexpr double kMaxPeriodSeconds = 65.0;
constexpr int kBlockingSleepMs = 10;


void fire(Runtime& rt, const std::shared_ptr<TimedWaits>& state);

// The form's waits, with Timer1 set to serve them.
TimedWaits& waitState(Runtime& rt) {
    F_WSSonst& form = ServiceForm(rt);
    if (!form.onTimer1) {
        form.onTimer1 = [state = form.waits](Runtime& r) {
            const std::shared_ptr<TimedWaits> keep = state;   // the form may be unloaded meanwhile
            fire(r, keep);
        };
    }
    return *form.waits;
}

const TimedWaits* existingState(const Runtime& rt) { return rt.service ? rt.service->waits.get() : nullptr; }

// A pause that comes back from parking keeps its end; a condition is
// checked again after a full period.
int firstIntervalMs(Runtime& rt, const PendingWait& w) {
    if (!w.pause) return w.periodMs;
    const int64_t left = w.dueMs - rt.services.clock->monotonicMs();
    return int(std::clamp<int64_t>(left, 0, w.periodMs));
}

void arm(Runtime& rt, TimedWaits& s, const PendingWait& w, int intervalMs) {
    s.active = w;
    ++s.serial;
    QTimer& timer = ServiceForm(rt).Timer1;
    EnsureApplication();
    timer.setInterval(intervalMs);
    timer.start();
}

void startTimedWait(Runtime& rt, const PendingWait& w) {
    TimedWaits& s = waitState(rt);
    if (w.inHandler) {
        // The main flow can only go on through its wait's continuation:
        // keep it aside instead of losing it.
        if (s.active && !s.active->inHandler) s.parked = s.active;
    } else {
        // The main flow is here, so any parked wait of it is stale.
        s.parked.reset();
    }
    arm(rt, s, w, w.periodMs);
}

// Queued events wait for the end of the outermost dispatch; a continuation
// from the message loop is such a dispatch.
void runPendingEvents(Runtime& rt) {
    if (rt.events.handlerRunning || rt.events.pending.empty() || rt.run.ended) return;
    const QString name = rt.events.pending.back();
    rt.events.pending.pop_back();
    RaiseEvent(rt, name, EventKind::Queued);
}

void continueAfter(Runtime& rt, const PendingWait& w) {
    RunState& run = rt.run;
    if (w.inHandler) {
        RunHandler(rt, LineNo(w.line + 1));
    } else {
        // The main flow may go on nested inside a handler's message
        // processing: it is no handler itself, and the handler must find
        // its line again afterwards.
        const LineNo savedLine = run.current;
        const bool savedInHandler = run.inHandler;
        run.inHandler = false;
        int16_t mode = kModeContinue;
        RunLines(rt, LineNo(w.line + 1), mode);
        if (run.ended) return;
        run.current = savedLine;
        run.inHandler = savedInHandler;
    }
    runPendingEvents(rt);
}

void fire(Runtime& rt, const std::shared_ptr<TimedWaits>& state) {
    TimedWaits& s = *state;
    if (!rt.service) return;
    QTimer& timer = rt.service->Timer1;
    if (!rt.run.runtimeActive || rt.run.ended || !s.active) {
        timer.stop();
        return;
    }
    const uint64_t serial = s.serial;
    const PendingWait w = *s.active;
    if (!w.pause) {
        const bool holds = WaitCondition(rt, w.condition);
        // The condition's substitution may run script code that ends the
        // program or starts another wait.
        if (rt.run.ended || s.serial != serial || !holds) return;
    }
    timer.stop();
    s.active.reset();
    ++s.serial;
    continueAfter(rt, w);
    if (rt.run.ended || !rt.service) return;
    if (!s.active && s.parked) {
        const PendingWait parked = *s.parked;
        s.parked.reset();
        arm(rt, s, parked, firstIntervalMs(rt, parked));
    }
}

int64_t toWhole(double v) {
    if (!std::isfinite(v)) return 0;
    return int64_t(std::clamp(v, -1e15, 1e15));
}

// The time of day has come; with a date in the text, that moment has come.
bool timeReached(Runtime& rt, const QString& value) {
    DateReading r;
    if (!ReadDateTime(TrimBlanks(value), r)) return false;
    const QDateTime now = rt.services.clock->now();
    if (r.hasDate) return SerialFromDateTime(now) >= r.serial;
    if (!r.hasTime) return false;
    return now.time() >= QTime(r.hour, r.minute, r.second);
}

bool titleMatches(Runtime& rt, const QString& pattern) {
    return MatchPattern(upper(rt.windowSystem().foregroundTitle().left(100)), upper(pattern));
}

bool windowFound(Runtime& rt, const QString& pattern) {
    if (rt.windowEnumerator) return !rt.windowEnumerator(rt, pattern, true).isEmpty();
    // Without the search of other programs' windows, our own are all we know.
    const QString p = upper(pattern);
    for (const QString& title : rt.windowSystem().ownWindowTitles())
        if (MatchPattern(upper(title), p)) return true;
    return false;
}

void endlessWait(Runtime& rt) {
    if (rt.run.macros.running > 0) {
        // The macro's lines go when it returns: nothing may continue there
        // later, so the wait ends the macro.
        DefaultPointer pointer(rt.windowSystem());
        rt.dialogs().message(MessageRequest{QStringLiteral("Endlos warten in externer Funktion ungültig!"),
                                            QStringLiteral("Fehler!"), Icon::Warning, Buttons::Ok});
        if (rt.frame) rt.frame->leave = true;
        return;
    }
    if (rt.run.inHandler) {
        DefaultPointer pointer(rt.windowSystem());
        rt.dialogs().message(MessageRequest{QStringLiteral("Endlos warten in Unterprogramm ungültig (\"Zurück\" verwenden!)!"),
                                            QStringLiteral("Fehler!"), Icon::Error, Buttons::Ok});
        rt.run.stop = true;
        return;
    }
    // The main flow is over; from now on only event handlers run.
    if (rt.frame) rt.frame->suspend = true;
}

void blockingWait(Runtime& rt, const QString& condition, bool pause, int periodMs) {
    RunState& run = rt.run;
    const Clock& clock = *rt.services.clock;
    EventPump& pump = EventPump::instance();
    int64_t noted = clock.monotonicMs();
    while (!run.stop && !run.ended) {
        if (clock.monotonicMs() - noted > periodMs) {
            if (pause || WaitCondition(rt, condition)) return;
            noted = clock.monotonicMs();
        }
        QThread::msleep(kBlockingSleepMs);
        if (!run.noMessagePump) pump.pump();
    }
}

}  // namespace

bool WaitCondition(Runtime& rt, const QString& text) {
    QString t = text;
    DoSubst(rt, t);
    KeyState& keys = rt.services.keys;
    int required = 0;      // modifier keys for K and Y
    bool absent = false;   // C tests for a window's absence
    for (const auto& [letter, value] : Options(t)) {
        bool holds = false;
        switch (letter.unicode()) {
        case 'A': holds = !TrimBlanks(value).isEmpty() && Rechne(rt, value) != 0; break;
        case 'T': holds = timeReached(rt, value); break;
        case 'Q': required = int(std::clamp<int64_t>(toWhole(Rechne(rt, value)), -1, 255)); break;
        case 'K': holds = keys.testPressed(int(toWhole(Rechne(rt, value)) & 0xFF), required); break;
        case 'Y': holds = keys.anyDown(required); break;
        case 'L': absent = true; break;
        case 'C': holds = absent ? !windowFound(rt, value) : titleMatches(rt, value); break;
        default: break;
        }
        if (holds) return true;
        if (rt.run.ended) return false;
    }
    return false;
}

std::optional<PendingWait> ActiveWait(Runtime& rt) {
    const TimedWaits* s = existingState(rt);
    return s ? s->active : std::nullopt;
}

std::optional<PendingWait> ParkedWait(Runtime& rt) {
    const TimedWaits* s = existingState(rt);
    return s ? s->parked : std::nullopt;
}

int cmdWait(Runtime& rt, const QString& arg) {
    RunState& run = rt.run;
    const LineNo waitLine = run.current;
    const QChar kind = arg.isEmpty() ? QChar() : upperAnsi(arg[0]);
    if (kind == u'E') {
        endlessWait(rt);
        return 0;
    }
    const QString stored = rt.lines.valid(waitLine) ? rt.lines.at(waitLine).arg : arg;
    QString condition;
    const bool pause = kind == u'P';
    double seconds = 0;
    if (pause) {
        qsizetype pos = 0;
        QChar letter;
        QString value;
        GetNextOption(arg, pos, letter, value);
        seconds = Rechne(rt, value);
    } else if (kind == u'Q') {
        condition = stored;
        WaitCondition(rt, condition);   // forgets the keys pressed before the wait
        seconds = 0.01;
    } else {
        condition = stored;
        seconds = 0.25;
    }
    if (run.ended || !(seconds > 0)) return 0;
    if (!pause && WaitCondition(rt, condition)) return 0;
    if (run.ended) return 0;
    seconds = std::min(seconds, kMaxPeriodSeconds);
    const int periodMs = int(std::lround(seconds * 1000));

    // Inside a macro the wait blocks in place: a continuation from the
    // message loop would find the macro's lines gone.
    if (OptionLetters(arg).contains(u'B') || run.macros.running > 0) {
        blockingWait(rt, condition, pause, periodMs);
        return 0;
    }
    PendingWait w;
    w.line = waitLine;
    w.pause = pause;
    w.condition = condition;
    w.inHandler = run.inHandler;
    w.periodMs = periodMs;
    w.dueMs = rt.services.clock->monotonicMs() + periodMs;
    startTimedWait(rt, w);
    // Leave the executor without its stop path; Timer1 continues the script.
    if (rt.frame) rt.frame->suspend = true;
    return 0;
}

void registerWaitCommands(CommandTable& table) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Wait, cmdWait, ArgPrep::Substitute},   // wait
    };
    table.add(kRows);
}

}  // namespace brenko
