/*
 * Compiles VBScript source into a vb::Program, then runs it with a vb::Interp over the caller's
 * ScriptHost. The ScriptOutcome carries either the syntax error's position and message or whatever
 * failure the run returns. An allocation failure during compiling or running becomes error 7
 * instead of escaping to the caller.
 */
#include "script/VbScript.h"

#include <new>

#include "script/VbInterp.h"
#include "values/Limits.h"

namespace brenko::script {

namespace {

ScriptFailure syntaxFailure(const vb::SyntaxError& e) { return ScriptFailure{e.line, e.column, e.message}; }

}  // namespace

ScriptOutcome RunVbModule(const QString& code, const QString& procedure, ScriptHost& host)
{
    ScriptOutcome outcome;
    try {
        vb::Program program;
        vb::SyntaxError error;
        if (!vb::Compile(code, program, error)) {
            outcome.failure = syntaxFailure(error);
            return outcome;
        }
        vb::Interp interp(program, host);
        // An empty procedure name runs only the module-level statements.
        outcome.failure = interp.run(procedure);
    } catch (const std::bad_alloc&) {
        outcome.failure = ScriptFailure{0, 0, vb::ErrorText(7)};
    }
    return outcome;
}

ScriptOutcome RunVbStatement(const QString& code, ScriptHost& host)
{
    ScriptOutcome outcome;
    try {
        vb::Program program;
        vb::SyntaxError error;
        if (!vb::CompileStatement(code, program, error)) {
            outcome.failure = syntaxFailure(error);
            return outcome;
        }
        vb::Interp interp(program, host);
        outcome.failure = interp.run({});
        // The value slot is set only when the statement was an expression; a failed run leaves
        // outcome.value empty.
        if (!outcome.failure && program.valueSlot >= 0) {
            const vb::Value& v = interp.global(program.valueSlot);
            try {
                // Arrays and objects have no text, so they give an empty value; a conversion error
                // is swallowed, so a successful run still counts as a success.
                outcome.value = v.type == vb::Type::Array || v.type == vb::Type::Object ? QString() : vb::ToTextOrEmpty(v);
            } catch (const vb::Error&) {
            }
        }
    } catch (const std::bad_alloc&) {
        outcome.failure = ScriptFailure{0, 0, vb::ErrorText(7)};
    }
    return outcome;
}

}  // namespace brenko::script
