// The JScript module (libbrenko_jscript.so): runs code in a QJSEngine of
// its own per call, with the automation object "Brenko" installed and its
// members also callable without the name. Loaded by script/JsModule.cpp.
#include <QJSEngine>
#include <QRegularExpression>
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "script/JsModule.h"

using brenko::script::JsModuleApi;
using brenko::script::ScriptFailure;
using brenko::script::ScriptHost;
using brenko::script::ScriptOutcome;

namespace {

const QString kFile = QStringLiteral("code");

// A value as the runtime keeps it: numbers in its own form, truth as -1
// and 0.
QString toText(ScriptHost& host, const QJSValue& v) {
    // Example: true becomes "-1" and false "0". Numbers go through the host so they are formatted
    // the runtime's way; undefined and null become empty text.
    if (v.isBool()) return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    if (v.isNumber()) return host.numberText(v.toNumber());
    if (v.isUndefined() || v.isNull()) return QString();
    return v.toString();
}

// Exposed to the engine as the global "Brenko". Each call back that can change the host's run
// checks for an interruption afterwards.
class Brenko : public QObject {
    Q_OBJECT
public:
    Brenko(ScriptHost& host, QJSEngine& engine) : host_(host), engine_(engine) {}

    Q_INVOKABLE void Aufruf(const QString& label) {
        host_.call(label);
        checkHost();
    }
    Q_INVOKABLE bool GeheZu(const QString& label) {
        const bool posted = host_.goTo(label);
        checkHost();
        return posted;
    }
    // Two overloads share one name. The global Var wrapper picks the reader or the writer by its
    // argument count.
    Q_INVOKABLE QString Var(const QString& name) { return host_.var(name); }
    Q_INVOKABLE void Var(const QString& name, const QJSValue& value) {
        // The value is converted by toText, so a script's true is stored as "-1".
        host_.setVar(name, toText(host_, value));
        checkHost();
    }
    Q_INVOKABLE void RaiseError(const QString& text, const QString& description, bool onlyIfError, bool handleError) {
        host_.raiseError(text, description, onlyIfError, handleError);
        checkHost();
    }
    Q_INVOKABLE QString Version() { return QString(); }

private:
    // A call back may end the program (or hit the time-out): the engine
    // stops at its next step.
    void checkHost() {
        // Once interrupted, the engine throws at its next step, and run() then reports the failure
        // with the host's interruption text.
        if (host_.interrupted()) engine_.setInterrupted(true);
    }
    ScriptHost& host_;
    QJSEngine& engine_;
};

// Interrupts the engine from its own thread once the time-out has passed
// or a stop is requested (SIGTERM), even while the engine loops.
class Watchdog {
public:
    // The thread starts in the body, after every member, the mutex and flag included, has been
    // initialised.
    Watchdog(QJSEngine& engine, int timeoutMs, bool (*stopRequested)())
        : engine_(engine), timeoutMs_(timeoutMs), stopRequested_(stopRequested) {
        thread_ = std::thread([this] { watch(); });
    }
    // Setting done_ under the lock and notifying ends the wait early. The join means the thread
    // has finished before the engine it points at is destroyed, because run() declares the
    // watchdog after the engine.
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void watch() {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock lock(mutex_);
        while (!done_) {
            // A negative timeoutMs means no time limit. Example: with 1000 the engine is
            // interrupted within about 5 ms of one second passing.
            const bool late = timeoutMs_ >= 0 && std::chrono::steady_clock::now() - start >=
                                                     std::chrono::milliseconds(timeoutMs_);
            if (late || (stopRequested_ && stopRequested_())) {
                engine_.setInterrupted(true);
                return;
            }
            // Polls every 5 ms so the stop callback is seen promptly even without a notify.
            wake_.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    QJSEngine& engine_;
    int timeoutMs_;
    bool (*stopRequested_)();
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// "function:line:column:file", innermost first; the column is -1 where the
// engine does not know it.
void placeFromTrace(const QStringList& trace, ScriptFailure& f) {
    static const QRegularExpression place(QStringLiteral(":(-?\\d+):(-?\\d+):(?:file:)?code$"));
    for (const QString& entry : trace) {
        const QRegularExpressionMatch m = place.match(entry);
        if (!m.hasMatch()) continue;
        f.line = std::max(0, m.captured(1).toInt());
        f.column = std::max(0, m.captured(2).toInt());
        return;
    }
}

ScriptFailure failureOf(const QJSValue& error, const QStringList& trace, ScriptHost& host, bool interrupted) {
    ScriptFailure f;
    placeFromTrace(trace, f);
    // Fallback when no frame of the trace pointed into the user's code.
    if (f.line == 0 && error.property(QStringLiteral("fileName")).toString().endsWith(kFile))
        f.line = std::max(0, error.property(QStringLiteral("lineNumber")).toInt());
    f.description = interrupted ? host.interruptionText() : error.toString();
    return f;
}

// Lets scripts call the members without "Brenko.". The !! turns missing or non-boolean flags into
// true booleans for the bool parameters.
const char* kGlobals =
    "function Aufruf(label) { Brenko.Aufruf(label); }\n"
    "function GeheZu(label) { return Brenko.GeheZu(label); }\n"
    "function Var(name, value) { if (arguments.length > 1) Brenko.Var(name, value); else return Brenko.Var(name); }\n"
    "function RaiseError(text, descr, onlyIfError, handleError) {\n"
    "  Brenko.RaiseError(text, descr, !!onlyIfError, !!handleError); }\n"
    "function Version() { return Brenko.Version(); }\n";

// Order matters: the object is installed and the wrappers evaluated before the watchdog starts, so
// the time-out covers only the user's code and the procedure call.
ScriptOutcome run(ScriptHost& host, const QString& code, const QString& procedure, bool module, int timeoutMs,
                  bool (*stopRequested)()) {
    ScriptOutcome out;
    QJSEngine engine;
    Brenko brenko(host, engine);
    engine.globalObject().setProperty(QStringLiteral("Brenko"), engine.newQObject(&brenko));
    engine.evaluate(QString::fromLatin1(kGlobals), QStringLiteral("globals"));
    // The object belongs to this call, not to the engine's collector.
    QJSEngine::setObjectOwnership(&brenko, QJSEngine::CppOwnership);

    Watchdog watchdog(engine, timeoutMs, stopRequested);
    QStringList trace;
    QJSValue result = engine.evaluate(code, kFile, 1, &trace);
    // An error result, an exception trace or an interruption each counts as a failure.
    if (result.isError() || !trace.isEmpty() || engine.isInterrupted()) {
        out.failure = failureOf(result, trace, host, engine.isInterrupted() || host.interrupted());
        return out;
    }
    // Plain code yields the value of its last expression as text.
    if (!module) {
        out.value = toText(host, result);
        return out;
    }
    // A module without a procedure name only runs its top-level code and yields no value.
    if (procedure.isEmpty()) return out;
    trace.clear();
    // The procedure is called by name with no arguments.
    result = engine.evaluate(procedure + QStringLiteral("()"), QStringLiteral("call"), 1, &trace);
    if (result.isError() || !trace.isEmpty() || engine.isInterrupted())
        out.failure = failureOf(result, trace, host, engine.isInterrupted() || host.interrupted());
    return out;
}

// Pairs the interface version with run() for the loader to check.
constexpr JsModuleApi kApi{brenko::script::kJsModuleVersion, run};

}  // namespace

// An unmangled name with default visibility, so the loader can look it up by name. It returns a
// static object that lives as long as the library stays loaded.
extern "C" __attribute__((visibility("default"))) const JsModuleApi* brenko_jscript_api() { return &kApi; }

#include "JScript.moc"
