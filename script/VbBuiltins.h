// The functions, constants and object members that VBScript code can call
// without declaring them. One table; the resolver finds names in it once,
// when the code is compiled.
#pragma once
#include <QString>

#include "script/VbValue.h"

namespace brenko::script::vb {

class Interp;

inline constexpr int kMaxBuiltinArgs = 8;

struct Builtin {
    const char* name;   // lower case; members as "err.number", "brenko.var"
    int minArgs, maxArgs;
    Value (*call)(Interp& in, Value* args, int count);
    // For names that can be assigned to: Var("X") = v, Err.Number = n.
    void (*assign)(Interp& in, Value* args, int count, const Value& value) = nullptr;
};

// -1 when there is none. name is lower case.
int FindBuiltin(const QString& name);
const Builtin& BuiltinAt(int id);
// vbCrLf, vbYesNo, vbString …
bool FindBuiltinConstant(const QString& name, Value& out);
// A member of one of the built-in objects: -1 when the object has none.
int FindMember(ObjectId object, const QString& member);

}  // namespace brenko::script::vb
