#include "core/Labels.h"

#include "core/Runtime.h"
#include "platform/Text.h"
#include "values/Pattern.h"

namespace brenko {

LineNo FindLabel(const Runtime& rt, const QString& name) {
    const QString wanted = upper(name);
    LineNo wildcard = kNoLine;
    for (int i = rt.lines.count() - 1; i >= 0; --i) {
        const ScriptLine& l = rt.lines.at(i);
        if (l.id != 19 || l.disabled()) continue;
        qsizetype bar = l.arg.indexOf(u'|');
        const QString label = upper(bar < 0 ? l.arg : l.arg.left(bar));
        if (label == wanted) return LineNo(i);
        if (rt.run.wildcardLabels && MatchPattern(wanted, label)) wildcard = LineNo(i);
    }
    return wildcard;
}

}  // namespace brenko
