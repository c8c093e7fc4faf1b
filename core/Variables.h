// Script-level operations on the variable store (rt.vars).
//
// Names are upper-cased by the script's rules (ä becomes Ä, ß stays). Reading
// does not trim the name, storing does: " Summe " and "summe" store the same
// variable, but reading " summe" finds nothing. Values are texts; numbers are
// stored through NumberText (0,5 under a German locale; truth is -1 and 0).
//
// A value longer than the text ceiling (values/Limits.h) is not stored:
// SetVar and SetVarRaw throw TextTooLong and the variable keeps its value.
//
// SetVar may run script code (a special name's setter can call a script
// routine), so no caller may hold a row of the store across it.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "values/ClStack.h"
#include "values/VariableStore.h"

namespace brenko {

struct Runtime;

QString GetVar(const Runtime& rt, const QString& name);

// Offers the name and value to the special-assignment setter first; stores
// the value only when the setter does not handle the name.
void SetVar(Runtime& rt, const QString& name, const QString& value);
void SetVar(Runtime& rt, const QString& name, double value);
void SetVar(Runtime& rt, const QString& name, float value);
void SetVar(Runtime& rt, const QString& name, int value);
void SetVar(Runtime& rt, const QString& name, qint64 value);
// Always stores: for names the runtime itself maintains (event values,
// routine parameters, results) even when they look like special names.
void SetVarRaw(Runtime& rt, const QString& name, const QString& value);
void SetVarRaw(Runtime& rt, const QString& name, double value);

// Leaves only the blank first row.
void ClearVars(Runtime& rt);

// Adds delta to an existing variable read as a number; returns the new value
// in single precision. A missing variable gives 0 and is not created. A value
// that is not a number gives nullopt and changes nothing.
std::optional<float> AddToVar(Runtime& rt, const QString& name, double delta);

// Saves and empties every variable whose name matches the pattern (the name
// pattern language: * ? # [list]); PopVars gives the most recent set back.
// Variables created in between keep their values.
void PushVars(Runtime& rt, const QString& pattern);
void PopVars(Runtime& rt);

// The whole-table operations of command 55. The variables named in keep
// (any number of them) keep their current values across the operation.
enum class TableOp { Clear, Save, Restore };
void ApplyTableOp(Runtime& rt, TableOp op, const QStringList& keep);

}  // namespace brenko
