#include "core/Variables.h"

#include "core/Runtime.h"
#include "core/SpecialNames.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/Limits.h"
#include "values/NumberText.h"
#include "values/Pattern.h"

namespace brenko {

QString GetVar(const Runtime& rt, const QString& name) { return rt.vars.get(upper(name)); }

void SetVar(Runtime& rt, const QString& name, const QString& value) {
    // The builders check the ceiling before they allocate; this catches a
    // value that came in whole (a file line, a dialog) and keeps the old one.
    RequireTextLength(value.size());
    const QString key = upper(TrimBlanks(name));
    // The setter may run a script routine that stores variables itself;
    // the store is touched only after it has returned.
    if (rt.names.assign(rt, key, value)) return;
    rt.vars.set(key, value);
}

void SetVar(Runtime& rt, const QString& name, double value) { SetVar(rt, name, NumberToText(value)); }
void SetVar(Runtime& rt, const QString& name, float value) { SetVar(rt, name, SingleToText(value)); }
void SetVar(Runtime& rt, const QString& name, int value) { SetVar(rt, name, QString::number(value)); }
void SetVar(Runtime& rt, const QString& name, qint64 value) { SetVar(rt, name, QString::number(value)); }

void SetVarRaw(Runtime& rt, const QString& name, const QString& value) {
    RequireTextLength(value.size());
    rt.vars.set(upper(TrimBlanks(name)), value);
}

void SetVarRaw(Runtime& rt, const QString& name, double value) { SetVarRaw(rt, name, NumberToText(value)); }

void ClearVars(Runtime& rt) { rt.vars.clear(); }

std::optional<float> AddToVar(Runtime& rt, const QString& name, double delta) {
    const int row = rt.vars.find(upper(name));
    if (row < 0) return 0.0f;
    double current = 0;
    if (!TextToNumber(rt.vars.rows()[size_t(row)].value, current)) return std::nullopt;
    const double sum = current + delta;
    rt.vars.setAt(row, NumberToText(sum));
    return float(sum);
}

void PushVars(Runtime& rt, const QString& pattern) {
    const QString p = upper(pattern);
    VarRows set;
    const VarRows& rows = rt.vars.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!MatchPattern(rows[i].name, p)) continue;
        set.push_back(rows[i]);
        rt.vars.setAt(int(i), QString());
    }
    rt.vars.saveStack.Push(std::move(set));
}

void PopVars(Runtime& rt) {
    const VarRows set = rt.vars.saveStack.Pop();
    for (const VarRow& r : set) SetVarRaw(rt, r.name, r.value);
}

void ApplyTableOp(Runtime& rt, TableOp op, const QStringList& keep) {
    // Remembered before the table changes; the list has no length limit, so
    // no named variable is lost because the list is long.
    VarRows kept;
    kept.reserve(size_t(keep.size()));
    for (const QString& n : keep) {
        const QString name = TrimBlanks(n);
        if (!name.isEmpty()) kept.push_back(VarRow{name, GetVar(rt, name)});
    }
    VariableStore& store = rt.vars;
    switch (op) {
    case TableOp::Clear:
        store.clear();
        break;
    case TableOp::Save:
        store.saved = store.rows();
        store.clear();
        break;
    case TableOp::Restore:
        if (store.saved.empty()) return;
        store.assign(std::move(store.saved));
        store.saved.clear();
        break;
    }
    for (const VarRow& r : kept) SetVar(rt, r.name, r.value);
}

}  // namespace brenko
