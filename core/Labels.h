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

// Lines appended for a while (a macro's copy): the index learns the label
// lines of the block instead of being rebuilt, and forgets them again when
// the block is taken out with LineTable::restore.
struct LabelUndo {
    bool applied = false;                          // the index was current and learnt the block
    size_t allSize = 0;
    std::vector<std::pair<QString, int>> replaced; // name, earlier line (-1: none), in order
};
// lines from..count-1 were appended since the table had version before.
void LabelsAppended(const Runtime& rt, int from, uint64_t before, LabelUndo& undo);
// The table is back at the version before the block (LineTable::restore);
// after is the version the table had with the block.
void LabelsRestored(const Runtime& rt, const LabelUndo& undo, uint64_t after);

}  // namespace brenko
