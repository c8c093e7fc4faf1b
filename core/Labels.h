// Label lines (command 19) and the label search every jump, call and event uses.
#pragma once
#include <QString>
#include <vector>

#include "core/LineTable.h"
#include "values/NameIndex.h"

namespace brenko {

struct Runtime;

// The label lines by name, built on first use and rebuilt when the line
// table changes: a jump then costs one hash lookup, not a scan of the script.
struct LabelIndex {
    uint64_t version = ~uint64_t(0);
    NameIndex last;                              // upper-cased name -> last label line
    std::vector<std::pair<QString, LineNo>> all; // every label in script order
};

// The last label line whose name equals the name (upper-cased, not trimmed);
// with wildcard labels on, else the first label in script order whose
// pattern the name matches; -1 when there is none.
LineNo FindLabel(const Runtime& rt, const QString& name);

}  // namespace brenko
