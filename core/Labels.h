// Label lines (command 19) and the label search every jump, call and event uses.
#pragma once
#include <QString>

#include "core/LineTable.h"

namespace brenko {

struct Runtime;

// The last label line whose name equals the name (upper-cased, not trimmed);
// with wildcard labels on, else the first label in script order whose
// pattern the name matches; -1 when there is none.
LineNo FindLabel(const Runtime& rt, const QString& name);

}  // namespace brenko
