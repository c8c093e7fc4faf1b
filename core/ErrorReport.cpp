/*
 * Records and reports run-time errors. SetError leaves a pending error in rt.error. ReportError
 * copies it into the last-error record that "FEHLER." reads, runs the script's error label as an
 * immediate event, then asks Abort/Retry/Ignore unless messages are off or a silent abort was
 * chosen. ReportWarning asks the same question without the record or the label. Command 25 sets
 * the options that both reports consult.
 */
#include "core/ErrorReport.h"

#include "core/Events.h"
#include "core/Labels.h"
#include "core/Runtime.h"
#include "platform/ErrorText.h"
#include "core/ProgramEnd.h"
#include "values/Arguments.h"
#include "values/Limits.h"

namespace brenko {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

int currentCommandId(const Runtime& rt) {
    return rt.lines.valid(rt.run.current) ? rt.lines.at(rt.run.current).id : 0;
}

// Retry: the executor advances after the command, so step back one line.
void retryLine(Runtime& rt) { rt.run.current = LineNo(rt.run.current - 1); }

}  // namespace

// An empty description takes the classic text for the number, so SetError(rt, 76) alone yields a
// complete error.
void SetError(Runtime& rt, int number, const QString& description) {
    rt.error.number = number;
    rt.error.description = description.isEmpty() ? classicErrorText(number) : description;
}

void SetErrorFromErrno(Runtime& rt, int err) {
    ClassicError e = classicErrorFromErrno(err);
    SetError(rt, e.number, e.description);
}

int16_t ReportError(Runtime& rt, const QString& text, const QString& title, bool onlyIfPending, bool acting) {
    // A report is silent, returning 0, when nothing is pending (if required) or while the runtime
    // is inactive, suppressed or ended.
    if (onlyIfPending && !rt.error.pending()) return 0;
    if (!rt.run.runtimeActive || rt.run.reportingSuppressed || rt.run.ended) return 0;
    LastError& last = rt.errorSettings.last;
    last.reportText = text;
    last.commandId = currentCommandId(rt);
    last.number = rt.error.number;
    last.description = rt.error.description;
    last.time = rt.services.clock->now();
    last.line = rt.run.current;
    // The handler may read the record and decide through "FEHLER.BEHANDELN".
    const ErrorRecord pending = rt.error;
    // The error handler runs commands, and the executor clears rt.error before each one, so the
    // pending error is saved above and put back below.
    if (FindLabel(rt, rt.header.errorLabel) != kNoLine)
        RaiseEvent(rt, rt.header.errorLabel, EventKind::Immediate);
    rt.error = pending;
    // The handler ended the program, which counts as abort.
    if (rt.run.ended) return 3;
    if (rt.error.pending()) {
        if (last.answer == -1) return 3;   // silent abort: the pending error stays
        // Any answer the handler set, other than -1, is discarded; the dialog or the messages-off
        // default decides.
        last.answer = 0;
        if (rt.errorSettings.messages) {
            MessageRequest req{text + kCrLf + rt.error.description, title, Icon::Error, Buttons::AbortRetryIgnore};
            last.answer = int16_t(rt.dialogs().message(req));
            // Only an acting report carries out Abort, ending with code 1 and the user-abort
            // reason.
            if (acting && last.answer == kAbort) {
                rt.error.clear();
                rt.run.endReason = kEndUserAbort;
                EndProgram(rt, 1);
                return kAbort;
            }
            if (acting && last.answer == kRetry) retryLine(rt);
        } else {
            // With messages off, every error is ignored without asking.
            last.answer = kIgnore;
        }
    }
    // Reached on Ignore, Retry, or when nothing was pending; the error never outlives the report.
    rt.error.clear();
    return last.answer;
}

void ReportTextTooLong(Runtime& rt) {
    SetError(rt, 7);
    ReportError(rt, TextTooLongMessage(), QStringLiteral("Fehler"));
}

bool ReportWarning(Runtime& rt, const QString& text, const QString& titlePart, bool onlyIfPending) {
    if (onlyIfPending && !rt.error.pending()) return false;
    if (!rt.errorSettings.messages || rt.run.ended) return false;
    MessageRequest req{text + kCrLf + rt.error.description, QStringLiteral("Fehler ") + titlePart, Icon::Warning,
                       Buttons::AbortRetryIgnore};
    const int answer = rt.dialogs().message(req);
    if (answer == kAbort) {
        rt.run.endReason = kEndUserAbort;
        // Unlike ReportError, it ends with code 0 and leaves the pending error in place.
        EndProgram(rt, 0);
        return true;
    }
    if (answer == kRetry) retryLine(rt);
    return false;
}

namespace {

// 25: error and run settings.
int cmdErrorSettings(Runtime& rt, const QString& arg) {
    // Every run of the command resets these to their defaults before reading options; only the
    // messages switch keeps its earlier value unless J or N is given.
    rt.errorSettings.last.answer = 0;
    rt.run.noMessagePump = false;
    rt.run.rawSubstitution = false;
    rt.header.errorLabel = QStringLiteral("Laufzeitfehler");
    for (const auto& [letter, value] : Options(arg)) {
        switch (letter.unicode()) {
        case 'J': rt.errorSettings.messages = true; break;
        case 'N': rt.errorSettings.messages = false; break;
        case 'S': rt.errorSettings.last.answer = -1; break;
        // The option's value becomes the label name; "L" with no value leaves an empty name.
        case 'L': rt.header.errorLabel = value; break;
        case 'X': rt.run.noMessagePump = true; break;
        case 'R': rt.run.rawSubstitution = true; break;
        default: break;
        }
    }
    return 0;
}

constexpr CommandRow kRows[] = {
    {CommandId::ErrorSettings, cmdErrorSettings, ArgPrep::Substitute},   // error and run settings
};

}  // namespace

void registerErrorCommands(CommandTable& table) { table.add(kRows); }

}  // namespace brenko
