// JScript runs in a module of our own (libbrenko_jscript.so) that links the
// Qt QML engine: loaded when a script first runs JScript, so that scripts
// without it never load that engine. The module lies beside the runtime, or
// in ../lib/brenko from it when installed; BRENKO_JSCRIPT_MODULE names
// another file (tests; an empty value: none).
#pragma once
#include <QString>

#include "script/ScriptHost.h"

namespace brenko::script {

// The table the module hands out (C entry point "brenko_jscript_api"); a
// version change is refused.
struct JsModuleApi {
    int version;
    // Runs code over the host. module: evaluate it, then call procedure
    // (no arguments) unless it is empty; otherwise code is one statement
    // whose value is the outcome's value. timeoutMs -1: none.
    // stopRequested is asked from a watchdog thread and must be safe there.
    ScriptOutcome (*run)(ScriptHost& host, const QString& code, const QString& procedure, bool module,
                         int timeoutMs, bool (*stopRequested)());
};
inline constexpr int kJsModuleVersion = 1;

// The module's table, loaded on the first call; null when it cannot be
// loaded (why in error, German, naming the Debian package to install).
const JsModuleApi* JsModule(QString* error = nullptr);

}  // namespace brenko::script
