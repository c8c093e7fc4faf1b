// Commands 13 (read a registry value) and 26 (write a registry value,
// delete a value, delete a key with its subtree).
#include "core/ErrorReport.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "system/CommandParts.h"
#include "system/Registry.h"
#include "values/Arguments.h"
#include "core/Substitution.h"
#include "core/Variables.h"

namespace brenko {

namespace {

const QString kRegistryTitle = QStringLiteral("Registrierung");

// A failure of the database (damaged, locked, disk full) is reported; a
// missing key or value is none.
void reportRegistryFailure(Runtime& rt, const QString& text) { ReportError(rt, text, kRegistryTitle); }

// 13: VAR=key path|value name|root code
int cmdRegistryRead(Runtime& rt, const QString& arg) {
    const NameValue nv = SplitVarName(arg);
    const QStringList p = SplitCommandParts(nv.value, 3, false);
    QString keyPath = p[0];
    const RegRoot root = ResolveRegistryRoot(p[2], keyPath);
    const QString value = ReadRegistryValue(rt, root, keyPath, p[1]);
    reportRegistryFailure(rt, QStringLiteral("Der Registrierungswert kann nicht gelesen werden: ") + p[0]);
    SetVar(rt, nv.name, value);
    return 0;
}

// 26: key path|value name|data|options. The options' first character is
// the root code; then L deletes, W writes a 32-bit number, B binary data,
// anything else text. Split before substitution: see SplitCommandParts.
int cmdRegistryWrite(Runtime& rt, const QString& arg) {
    QStringList p = SplitCommandParts(arg, 4, true);
    for (QString& part : p) {
        DoSubst(rt, part);
        part.replace(QChar(kPilcrow), QStringLiteral("\r\n"));
    }
    rt.error.clear();   // as after the executor's own substitution
    QString keyPath = p[0];
    const QString& valueName = p[1];
    const QString& data = p[2];
    const QString& options = p[3];
    const RegRoot root = ResolveRegistryRoot(options.left(1), keyPath);
    const QString flags = options.mid(1);

    if (flags.contains(u'L')) {
        if (keyPath.isEmpty()) {
            // Pending, so that the report shows its message and not only
            // runs the error label: deleting "nothing" must not pass unseen.
            SetError(rt, 5);
            ReportError(rt, QStringLiteral("Es wurde kein Schlüssel zum Löschen angegeben!"),
                        QStringLiteral("Ungültiger Löschbefehl"), false, true);
            return 0;
        }
        DeleteRegistryEntry(rt, root, keyPath, valueName);
        reportRegistryFailure(rt, QStringLiteral("Der Registrierungseintrag kann nicht gelöscht werden: ") + p[0]);
        return 0;
    }
    const int type = flags.contains(u'W') ? kRegDword : flags.contains(u'B') ? kRegBinary : kRegSz;
    WriteRegistryValue(rt, root, keyPath, valueName, data, type);
    reportRegistryFailure(rt, QStringLiteral("Der Registrierungswert kann nicht geschrieben werden: ") + p[0]);
    return 0;
}

}  // namespace

void registerRegistryCommands(CommandTable& table) {
    static constexpr CommandRow kRows[] = {
        {CommandId::RegistryRead, cmdRegistryRead, ArgPrep::Substitute},   // read a registry value
        {CommandId::RegistryWrite, cmdRegistryWrite, ArgPrep::Raw},         // write / delete a registry value or key
    };
    table.add(kRows);
}

}  // namespace brenko
