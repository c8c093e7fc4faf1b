/*
 * Keeps an index of label lines keyed by upper-cased name and answers label searches from it.
 * labelIndex rebuilds the index whenever its stored version differs from the line table's.
 * LabelsAppended and LabelsRestored instead patch the index in step with a temporary block of
 * lines, recording each entry they overwrite so that the block can be taken out without a rebuild.
 * The index lives in rt.labels and is changed through a const Runtime.
 */
#include "core/Labels.h"

#include "core/Runtime.h"
#include "platform/Text.h"
#include "values/Pattern.h"

namespace brenko {

namespace {

const LabelIndex& labelIndex(const Runtime& rt) {
    LabelIndex& index = rt.labels;
    // The initial version ~0 differs from the versions the table gives out by counting up from 0,
    // so the first search builds the index.
    if (index.version == rt.lines.version()) return index;
    index.last.clear();
    index.all.clear();
    for (int i = 0; i < rt.lines.count(); ++i) {
        const ScriptLine& l = rt.lines.at(i);
        // Disabled labels are left out of both the exact and the wildcard lookups.
        if (l.id != CommandId::Label || l.disabled()) continue;
        const qsizetype bar = l.arg.indexOf(u'|');
        QString label = upper(bar < 0 ? l.arg : l.arg.left(bar));
        index.last[label] = i;   // later lines overwrite: the last one wins
        index.all.emplace_back(std::move(label), LineNo(i));
    }
    index.version = rt.lines.version();
    return index;
}

QString labelName(const ScriptLine& l) {
    const qsizetype bar = l.arg.indexOf(u'|');
    return upper(bar < 0 ? l.arg : l.arg.left(bar));
}

}  // namespace

void LabelsAppended(const Runtime& rt, int from, uint64_t before, LabelUndo& undo) {
    LabelIndex& index = rt.labels;
    undo = LabelUndo();
    // An index built for another version stays stale here; the next search rebuilds it in full,
    // block included.
    if (index.version != before) return;   // not built for the old table: it rebuilds when asked
    undo.applied = true;
    undo.allSize = index.all.size();
    for (int i = from; i < rt.lines.count(); ++i) {
        const ScriptLine& l = rt.lines.at(i);
        if (l.id != CommandId::Label || l.disabled()) continue;
        QString label = labelName(l);
        // For a name already indexed, the earlier line is recorded and then overwritten, so the
        // block's label wins, as in a rebuild; a new name records -1.
        auto [it, fresh] = index.last.try_emplace(label, i);
        undo.replaced.emplace_back(label, fresh ? -1 : it->second);
        it->second = i;
        index.all.emplace_back(std::move(label), LineNo(i));
    }
    index.version = rt.lines.version();
}

void LabelsRestored(const Runtime& rt, const LabelUndo& undo, uint64_t after) {
    LabelIndex& index = rt.labels;
    // Rebuilt or never taught the block: it rebuilds for the restored table.
    if (!undo.applied || index.version != after) return;
    // Undoing in reverse order means a name that appears twice in the block ends at the line it
    // had before the block.
    for (auto it = undo.replaced.rbegin(); it != undo.replaced.rend(); ++it) {
        if (it->second < 0) index.last.erase(it->first);
        else index.last[it->first] = it->second;
    }
    // Labels are only ever appended to all, so cutting it back to its old size drops exactly the
    // block's labels.
    index.all.resize(undo.allSize);
    index.version = rt.lines.version();
}

LineNo FindLabel(const Runtime& rt, const QString& name) {
    const QString wanted = upper(name);
    const LabelIndex& index = labelIndex(rt);
    // An exact name hit wins over any wildcard match.
    auto it = index.last.find(QStringView(wanted));
    if (it != index.last.end()) return LineNo(it->second);
    if (!rt.run.wildcardLabels) return kNoLine;
    // No exact label: the first label in script order whose pattern matches.
    for (const auto& [label, line] : index.all)
        if (MatchPattern(wanted, label)) return line;
    return kNoLine;
}

}  // namespace brenko
