#include "core/ObjectProperty.h"

#include "core/Events.h"
#include "core/Labels.h"
#include "core/Macros.h"
#include "core/Runtime.h"
#include "core/Variables.h"

namespace brenko {

namespace {

// PopVars also when the routine leaves by a text over the ceiling.
struct SavedVars {
    Runtime& rt;
    explicit SavedVars(Runtime& r, const QString& base) : rt(r) { PushVars(rt, base + QStringLiteral(".*")); }
    ~SavedVars() { PopVars(rt); }
};

// The label of the routine, or empty when the name is no property the
// script declares. A routine of an external-function file has its macro
// entry in *macro (else 0).
QString routineOf(Runtime& rt, const QString& name, const char16_t* suffix, QString& base, int* macro) {
    *macro = 0;
    if (!rt.run.objectProperties) return QString();
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0) return QString();
    const QString object = name.left(dot);
    const QString property = name.mid(dot + 1);
    if (property.contains(u'.')) return QString();
    QString label = QStringLiteral("OBJEKT(") + object + QStringLiteral(")_") + property + QString::fromUtf16(suffix);
    // The script's own routine first, then one of a loaded
    // external-function file.
    if (FindLabel(rt, label) == kNoLine) {
        const int entry = FindMacroLabel(rt, label);
        if (entry < 0) return QString();
        *macro = entry;
    }
    base = name;
    return label;
}

// Runs the routine nested, as an event routine that interrupts whatever runs.
void runRoutine(Runtime& rt, const QString& label, int macro) {
    if (rt.calls.full()) {
        // A property whose routine reads itself through another property
        // nests without end; it stops where a call would.
        rt.dialogs().message(
            MessageRequest{QStringLiteral("Stapel-Überlauf!"), QStringLiteral("Fehler!"), Icon::Error, Buttons::Ok});
        rt.run.stop = true;
        rt.run.exhausted = true;
        return;
    }
    if (macro > 0) RunMacro(rt, label, macro, 0);
    else RaiseEvent(rt, label, EventKind::Immediate);
}

}  // namespace

bool ReadObjectProperty(Runtime& rt, const QString& name, const QString& argOrig, QString& value) {
    QString base;
    int macro = 0;
    const QString label = routineOf(rt, name, u"_LESEN", base, &macro);
    if (label.isEmpty()) return false;
    SavedVars saved(rt, base);
    SetVarRaw(rt, base + QStringLiteral(".PARAMETER"), argOrig);
    const QStringList pieces = argOrig.isEmpty() ? QStringList() : argOrig.split(u';');
    for (qsizetype i = 0; i < pieces.size(); ++i)
        SetVarRaw(rt, base + QStringLiteral(".PARAMETER") + QString::number(i + 1), pieces[i]);
    SetVarRaw(rt, base + QStringLiteral(".PARAMETERANZAHL"), QString::number(pieces.size()));
    runRoutine(rt, label, macro);
    value = GetVar(rt, base + QStringLiteral(".WERT"));
    return true;
}

bool WriteObjectProperty(Runtime& rt, const QString& name, const QString& value) {
    QString base;
    int macro = 0;
    const QString label = routineOf(rt, name, u"_SCHREIBEN", base, &macro);
    if (label.isEmpty()) return false;
    SavedVars saved(rt, base);
    SetVarRaw(rt, base + QStringLiteral(".WERT"), value);
    runRoutine(rt, label, macro);
    return true;
}

void registerObjectProperties(NameTables& names) {
    names.objectPropertyReader = ReadObjectProperty;
    names.objectPropertyWriter = WriteObjectProperty;
}

}  // namespace brenko
