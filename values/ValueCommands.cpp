// Commands of the values subsystem.
#include "core/Commands.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "values/Substitution.h"

namespace brenko {

namespace {

// 22: NAME=VALUE (plain form: the value substituted and stored).
int cmdAssign(Runtime& rt, const QString& arg) {
    const qsizetype eq = arg.indexOf(u'=');
    if (eq < 0) return 0;
    const QString name = upper(arg.left(eq).trimmed());
    QString value = arg.mid(eq + 1);
    DoSubst(rt, value);
    value.replace(QChar(kPilcrow), QStringLiteral("\r\n"));
    rt.vars.set(name, value);
    return 0;
}

constexpr CommandRow kRows[] = {
    {22, cmdAssign, ArgPrep::Raw},   // assign a variable
};

}  // namespace

void registerValueCommands(CommandTable& table) { table.add(kRows); }

}  // namespace brenko
