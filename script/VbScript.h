// The VBScript interpreter: a subset of the language (the README lists it)
// run over a ScriptHost. Code is parsed once per call into a tree that the
// run keeps; recursion and loops are bounded by a depth limit and by the
// host's interruption.
#pragma once
#include "script/ScriptHost.h"

namespace brenko::script {

// A code module: runs its statements outside procedures, then calls the
// procedure (no arguments) when it is not empty. A procedure the module
// does not declare is a failure; the caller checks for "Sub name(" first.
ScriptOutcome RunVbModule(const QString& code, const QString& procedure, ScriptHost& host);

// One statement (code without a line break): an assignment, a call, or an
// expression whose value is the outcome's value.
ScriptOutcome RunVbStatement(const QString& code, ScriptHost& host);

}  // namespace brenko::script
