#include "values/Evaluator.h"

#include "values/NumberText.h"
#include "values/Val.h"

namespace brenko {

// Interim: plain numbers only, until the evaluator lands.
double ReadNumber(const QString& text) {
    double v = 0;
    return TextToNumber(text, v) ? v : Val(text);
}

double Rechne(Runtime& rt, const QString& text) { return ReadNumber(text); }

double CompareTexts(Runtime& rt, const QString& text) { return 0; }

double EvalCondition(Runtime& rt, const QString& text, double def) {
    if (text.trimmed().isEmpty()) return def;
    if (text.startsWith(u'"')) return CompareTexts(rt, text.mid(1));
    return Rechne(rt, text);
}

}  // namespace brenko
