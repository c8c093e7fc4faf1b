// libFuzzer target: the templates and compiled expression trees of line
// plans against substitution and the evaluator. The first line of the input
// is a text that may name the variables A to D in placeholders; the next
// lines are their values. A value written "#TEXT" is stored as a line plan
// stores the number TEXT reads as (a whole number with its digits written
// on first read, a decimal as its text under the locale, "," when the
// sixth line is empty, "." otherwise). When the template expands, it must give what
// DoSubst gives (also for the part after its first placeholder, as an
// append uses it); when the tree gives a result, Rechne on the substituted
// text must give the same number and report nothing; when either declines,
// the text path decides. The inlined evaluation of the plans must give
// the same answer as EvalCompiled.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tools/fuzz/FuzzSupport.h"
#include "values/Compiled.h"
#include "values/Evaluator.h"
#include "core/Substitution.h"
#include "core/Variables.h"
#include "platform/Locale.h"
#include "values/NumberText.h"
#include "values/Val.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto rt = fuzz::MakeRuntime();
    rt->run.runtimeActive = true;   // a division by zero is reported
    const QStringList lines = fuzz::TextOf(data, size).split(u'\n');
    const char16_t* names[] = {u"A", u"B", u"C", u"D"};
    SetCurrentLocale(LocaleForName(lines.size() > 5 && !lines[5].isEmpty() ? QStringLiteral("en_US")
                                                                             : QStringLiteral("de_DE")));
    for (qsizetype i = 1; i < lines.size() && i <= 4; ++i) {
        const QString name = QString::fromUtf16(names[i - 1]);
        if (!lines[i].startsWith(u'#')) {
            SetVar(*rt, name, lines[i]);
            continue;
        }
        double v = Val(QStringView(lines[i]).mid(1));
        if (v == 0) v = 0;
        SetVar(*rt, name, QString());
        const int row = rt->vars.find(name);
        if (v == std::trunc(v) && std::fabs(v) < 1e15) {
            rt->vars.setIntegerAt(row, v);
            // The digits come out as the text of the number would be.
            if (rt->vars.sizeAt(row) != NumberToText(v).size()) std::abort();
        } else {
            rt->vars.setNumberTextAt(row, NumberToText(v));
        }
    }
    // Built within a longer text, as a line's value is within its line.
    const QString line = QStringLiteral("X=") + lines[0] + QStringLiteral("|C");
    TextTemplate t = TextTemplate::build(*rt, lines[0], line);
    if (!t.valid) return 0;
    qsizetype literal = 0;
    for (size_t i = 0; i <= t.vars(); ++i) literal += t.piece(i).size();
    if (literal != t.literalSize()) std::abort();
    QString substituted = lines[0];
    DoSubst(*rt, substituted);
    QString expanded;
    if (t.expand(*rt, expanded) && expanded != substituted) std::abort();
    if (t.vars() > 0 && t.piece(0).isEmpty() && t.expand(*rt, expanded, nullptr, 1)) {
        QString first = u'[' + t.written(0).toString() + u']';
        DoSubst(*rt, first);
        // An append checks that the variable holds no bracket first.
        if (!first.contains(u'[') && !first.contains(u']') && first + expanded != substituted) std::abort();
    }
    ExprTree tree;
    if (!tree.compile(ExprTree::markedText(t))) return 0;
    const std::optional<double> compiled = EvalCompiled(*rt, t, tree);
    // The inlined form the plans use answers alike, and calls only whole
    // numbers whole.
    double inlined = 0;
    bool whole = false;
    if (EvalCompiledIn(*rt, t, tree, inlined, &whole) != compiled.has_value()) std::abort();
    if (!compiled) return 0;
    if (std::memcmp(&inlined, &*compiled, sizeof(double)) != 0 || (whole && inlined != std::trunc(inlined)))
        std::abort();
    QString text = lines[0];
    DoSubst(*rt, text);
    const int reportsBefore = rt->error.number;
    const double reference = Rechne(*rt, text);
    if (std::memcmp(&reference, &*compiled, sizeof(double)) != 0 || rt->error.number != reportsBefore) std::abort();
    return 0;
}
