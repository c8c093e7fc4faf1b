#include "values/Substitution.h"

#include "core/Runtime.h"
#include "platform/Text.h"

namespace brenko {

void DoSubst(Runtime& rt, QString& text, bool noUI) {
    // Texts without a bracket hold no placeholder: the common case stays cheap.
    if (text.isEmpty() || !text.contains(u'[')) return;
    // Innermost first: every "]" closes the nearest "[" before it.
    int budget = 4096;
    qsizetype close = text.indexOf(u']');
    while (close >= 0 && budget-- > 0) {
        qsizetype open = text.lastIndexOf(u'[', close);
        if (open < 0) {
            close = text.indexOf(u']', close + 1);
            continue;
        }
        const QString name = upper(text.mid(open + 1, close - open - 1));
        const int row = rt.vars.find(name);
        if (row < 0) {
            close = text.indexOf(u']', close + 1);
            continue;
        }
        const QString value = rt.vars.rows()[size_t(row)].value;
        text.replace(open, close - open + 1, value);
        close = text.indexOf(u']', open + value.size());
    }
}

}  // namespace brenko
