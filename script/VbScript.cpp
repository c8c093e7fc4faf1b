#include "script/VbScript.h"

namespace brenko::script {

ScriptOutcome RunVbModule(const QString&, const QString&, ScriptHost&)
{
    return {ScriptFailure{0, 0, QStringLiteral("VBScript ist in dieser Laufzeitumgebung nicht verfügbar")}, {}};
}

ScriptOutcome RunVbStatement(const QString& code, ScriptHost& host)
{
    return RunVbModule(code, {}, host);
}

}  // namespace brenko::script
