// Command 53's script languages: VBScript (our own interpreter,
// script/VbScript.h) and JScript (the module of script/JsModule.h), both
// calling back into the run through the automation object.
#pragma once
#include <QChar>
#include <QString>

namespace brenko {

struct Runtime;

// Runs code: 'V' (any case) as VBScript, anything else as JScript. Code
// with a line break (CR LF, CR or LF) is a module: its outer statements
// run, then the procedure ("Main" when empty) when the code holds
// "Sub " + procedure + "(" in any case. Code without one is one statement.
// timeoutMs -1: none. An error is reported as a warning "Zeile n, Spalte m"
// (title "Fehler MS-Script"); returns its line, 0 when none.
int RunScriptCode(Runtime& rt, QChar language, const QString& code, const QString& procedure, int timeoutMs);

// Installs RunScriptCode as the runtime's script-language hook.
void InstallScript(Runtime& rt);

}  // namespace brenko
