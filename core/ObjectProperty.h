// Properties that a script declares for its objects: a label
// "OBJEKT(Obj)_Prop_Lesen" computes what [Obj.Prop ARG] reads, a label
// "OBJEKT(Obj)_Prop_Schreiben" acts on an assignment to Obj.Prop. The
// routine runs as an event routine and sees
//   OBJ.PROP.PARAMETER          the argument as written
//   OBJ.PROP.PARAMETER1, 2 ...  its pieces between ";"
//   OBJ.PROP.PARAMETERANZAHL    how many pieces (0 for no argument)
//   OBJ.PROP.WERT               the value assigned; what a reading yields
// Every variable OBJ.PROP.* is saved and emptied before the routine and
// given back after it, so each run starts clean and leaves nothing behind
// (variables the routine makes anew keep their values).
#pragma once
#include <QString>

namespace brenko {

struct Runtime;
class NameTables;

// true when name (upper case, "OBJ.PROP") is an object property of the
// script and its routine ran: a reading's value is in *value. Nothing is
// done while the script holds no "OBJEKT(" label.
bool ReadObjectProperty(Runtime& rt, const QString& name, const QString& argOrig, QString& value);
bool WriteObjectProperty(Runtime& rt, const QString& name, const QString& value);

// Lets substitution and the special assignment reach the properties.
void registerObjectProperties(NameTables& names);

}  // namespace brenko
