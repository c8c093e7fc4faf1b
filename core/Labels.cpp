#include "core/Labels.h"

#include "core/Runtime.h"
#include "platform/Text.h"
#include "values/Pattern.h"

namespace brenko {

namespace {

const LabelIndex& labelIndex(const Runtime& rt) {
    LabelIndex& index = rt.labels;
    if (index.version == rt.lines.version()) return index;
    index.last.clear();
    index.all.clear();
    for (int i = 0; i < rt.lines.count(); ++i) {
        const ScriptLine& l = rt.lines.at(i);
        if (l.id != CommandId::Label || l.disabled()) continue;
        const qsizetype bar = l.arg.indexOf(u'|');
        QString label = upper(bar < 0 ? l.arg : l.arg.left(bar));
        index.last[label] = i;   // later lines overwrite: the last one wins
        index.all.emplace_back(std::move(label), LineNo(i));
    }
    index.version = rt.lines.version();
    return index;
}

}  // namespace

LineNo FindLabel(const Runtime& rt, const QString& name) {
    const QString wanted = upper(name);
    const LabelIndex& index = labelIndex(rt);
    auto it = index.last.find(QStringView(wanted));
    if (it != index.last.end()) return LineNo(it->second);
    if (!rt.run.wildcardLabels) return kNoLine;
    // No exact label: the first label in script order whose pattern matches.
    for (const auto& [label, line] : index.all)
        if (MatchPattern(wanted, label)) return line;
    return kNoLine;
}

}  // namespace brenko
