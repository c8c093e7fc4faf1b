/*
 * Runs a piece of VBScript or JScript for the runtime and turns the engine's failure into a
 * warning. RunScriptCode picks the engine, wraps the runtime in a RuntimeHost, decides between a
 * module and a single statement, runs the code, and then rethrows whatever a call back had to hold
 * back. The host guards every call back that changes the run, so that an over-long text or
 * exhausted memory stops the engine instead of passing through it. InstallScript hands
 * RunScriptCode to the runtime as its hook.
 */
#include "script/ScriptRunner.h"

#include <QElapsedTimer>
#include <new>

#include "core/ErrorReport.h"
#include "core/Events.h"
#include "core/Labels.h"
#include "core/Runtime.h"
#include "core/Variables.h"
#include "platform/InputFile.h"
#include "platform/Text.h"
#include "script/JsModule.h"
#include "values/NumberText.h"
#include "script/ScriptHost.h"
#include "script/VbScript.h"

namespace brenko {

namespace {

using script::ScriptFailure;
using script::ScriptOutcome;

// A plain function is needed because the module's table takes a bare function pointer, which a
// capturing lambda cannot give.
bool stopRequested() { return StopRequested(); }

// The automation object over the running script. A text over the ceiling
// or exhausted memory inside a call back cannot travel through an engine:
// it is noted, the engine is interrupted, and it is raised again once the
// engine has returned.
class RuntimeHost final : public script::ScriptHost {
public:
    // The clock starts when the host is built, just before the engine runs, so a time-out counts
    // from the start of this run.
    RuntimeHost(Runtime& rt, int timeoutMs) : rt_(rt), timeoutMs_(timeoutMs) { clock_.start(); }

    void call(const QString& label) override {
        guarded([&] { RaiseEvent(rt_, label, EventKind::Immediate); });
    }
    bool goTo(const QString& label) override {
        bool posted = false;
        // The && stops PostEvent from being called for a label FindLabel does not know; posted
        // stays false there and when the guard skips the call.
        guarded([&] { posted = FindLabel(rt_, label) != kNoLine && PostEvent(rt_, label, 20); });
        return posted;
    }
    QString var(const QString& name) override { return GetVar(rt_, name); }
    void setVar(const QString& name, const QString& value) override {
        guarded([&] { SetVar(rt_, name, value); });
    }
    void raiseError(const QString& text, const QString& description, bool onlyIfError, bool handleError) override {
        guarded([&] { ReportError(rt_, text, description, onlyIfError, handleError); });
    }
    int messageBox(const QString& prompt, int style, const QString& title) override {
        MessageRequest req;
        req.text = prompt;
        // An empty title falls back to the script's own title.
        req.title = title.isEmpty() ? rt_.header.title : title;
        // The style packs buttons, icon and default button. For example 292 (4 + 32 + 256) gives
        // buttons 4, icon bits 32 (Question) and default button (292 >> 8) & 3 = 1. Button numbers
        // above 5 fall back to Ok.
        const int buttons = style & 0x0F;
        req.buttons = buttons <= 5 ? Buttons(buttons) : Buttons::Ok;
        switch (style & 0x70) {
        case 16: req.icon = Icon::Error; break;
        case 32: req.icon = Icon::Question; break;
        case 48: req.icon = Icon::Warning; break;
        case 64: req.icon = Icon::Information; break;
        default: break;
        }
        req.defaultButton = (style >> 8) & 0x03;
        // kOk is the answer when the guard skips the dialog because a failure was noted or the run
        // has ended.
        int answer = kOk;
        guarded([&] {
            // The pointer object is scoped to the lambda, so it lasts exactly as long as the
            // dialog.
            DefaultPointer arrow(rt_.windowSystem());
            answer = rt_.dialogs().message(req);
        });
        return answer;
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override {
        InputRequest req;
        req.title = title.isEmpty() ? rt_.header.title : title;
        req.prompt = prompt;
        req.defaultText = defaultText;
        TextAnswer answer;
        guarded([&] {
            DefaultPointer arrow(rt_.windowSystem());
            answer = rt_.dialogs().input(req);
        });
        // A cancelled dialog gives nullopt, as ScriptHost requires.
        if (!answer.confirmed) return std::nullopt;
        return answer.text;
    }
    QString numberText(double value) override { return NumberToText(value); }
    bool interrupted() override {
        // Unlike stopped(), this also counts the time-out, so the engine is told to stop when time
        // runs out or after a failure noted by guarded().
        return failure_ != Failure::None || rt_.run.ended || StopRequested() || timedOut();
    }
    QString interruptionText() override {
        // When time has run out, that reason is named in preference to the ending of the program.
        if (timedOut()) return QStringLiteral("Zeitüberschreitung nach %1 ms").arg(timeoutMs_);
        return QStringLiteral("Abgebrochen, das Programm wird beendet");
    }

    // After the engine: what a call back could not pass through it.
    void rethrow() const {
        // Must be called after the engine has returned, so that the exception travels through this
        // code and not through the engine.
        if (failure_ == Failure::TooLong) throw TextTooLong{};
        if (failure_ == Failure::NoMemory) throw std::bad_alloc();
    }
    bool stopped() const { return failure_ != Failure::None || rt_.run.ended || StopRequested(); }

private:
    // A negative time-out means there is none; the elapsed time is compared in milliseconds.
    bool timedOut() const { return timeoutMs_ >= 0 && clock_.elapsed() >= timeoutMs_; }

    template <class F>
    void guarded(F&& f) {
        // Once one call back has failed or the run has ended, later call backs do nothing, and
        // interrupted() makes the engine stop soon after.
        if (failure_ != Failure::None || rt_.run.ended) return;
        // Only these two exceptions are caught and noted; any other one leaves the call back
        // unchanged.
        try {
            f();
        } catch (const TextTooLong&) {
            failure_ = Failure::TooLong;
        } catch (const std::bad_alloc&) {
            failure_ = Failure::NoMemory;
        }
    }

    enum class Failure { None, TooLong, NoMemory };
    Runtime& rt_;
    int timeoutMs_;
    QElapsedTimer clock_;
    Failure failure_ = Failure::None;
};

// Any CR or LF makes the code a module, whatever the line-ending style.
bool hasLineBreak(const QString& code) { return code.contains(u'\r') || code.contains(u'\n'); }

// A case-insensitive text search, not a parse. For example "sub main(" matches for procedure Main,
// but "Sub Main ()" with a space before the parenthesis does not.
bool declaresProcedure(const QString& code, const QString& procedure) {
    return code.contains(QStringLiteral("Sub ") + procedure + u'(', Qt::CaseInsensitive);
}

}  // namespace

int RunScriptCode(Runtime& rt, QChar language, const QString& code, const QString& procedure, int timeoutMs) {
    // 'v' and 'V' both choose VBScript; every other letter chooses JScript.
    const bool vb = upperAnsi(language) == u'V';
    const script::JsModuleApi* js = nullptr;
    // Only JScript needs the module. When it cannot be loaded, its reason is shown as an error
    // dialog and nothing runs.
    if (!vb) {
        QString why;
        js = script::JsModule(&why);
        if (!js) {
            DefaultPointer arrow(rt.windowSystem());
            rt.dialogs().message(MessageRequest{why, QStringLiteral("Fehler"), Icon::Error, Buttons::Ok});
            return 0;
        }
    }
    RuntimeHost host(rt, timeoutMs);
    const bool module = hasLineBreak(code);
    // An empty procedure name defaults to Main.
    const QString proc = procedure.isEmpty() ? QStringLiteral("Main") : procedure;
    // called stays empty for a single statement and for a module that does not declare the
    // procedure.
    const QString called = module && declaresProcedure(code, proc) ? proc : QString();
    // A VBScript module without the procedure's "Sub" runs nothing at all; a
    // JScript one has its outer statements run (they declare its functions).
    if (vb && module && called.isEmpty()) return 0;
    ScriptOutcome outcome;
    // A VBScript statement is run without any procedure.
    if (vb) outcome = module ? script::RunVbModule(code, called, host) : script::RunVbStatement(code, host);
    else outcome = js->run(host, code, module ? called : QString(), module, timeoutMs, stopRequested);
    // Rethrowing comes before the outcome is read, so a failure noted in a call back wins over
    // whatever the engine reported.
    host.rethrow();
    // No warning is given when the run has ended, even if the engine failed.
    if (!outcome.failure || rt.run.ended) return 0;
    const ScriptFailure& f = *outcome.failure;
    // The engine's message is the report's description.
    rt.error.description = f.description;
    // The description is set only for this report and is cleared right after it, so it does not
    // carry over into later reports.
    ReportWarning(rt, QStringLiteral("Zeile %1, Spalte %2").arg(f.line).arg(f.column), QStringLiteral("MS-Script"),
                  false);
    rt.error.description.clear();
    // The failure's line is returned; when its line is unknown this is 0, the same value as a run
    // without error.
    return f.line;
}

// The hook keeps RunScriptCode's signature.
void InstallScript(Runtime& rt) { rt.scriptCode = RunScriptCode; }

}  // namespace brenko
