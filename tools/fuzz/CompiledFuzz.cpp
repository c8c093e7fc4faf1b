// libFuzzer target: the compiled expression tree of line plans against the
// evaluator. The first line of the input is an expression that may name the
// variables A to D in placeholders; the next lines are their values. When
// the tree gives a result, Rechne on the substituted text must give the same
// number and report nothing; when it declines, the text path decides.
#include <cstdlib>
#include <cstring>

#include "tools/fuzz/FuzzSupport.h"
#include "values/Compiled.h"
#include "values/Evaluator.h"
#include "values/Substitution.h"
#include "values/Variables.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto rt = fuzz::MakeRuntime();
    rt->run.runtimeActive = true;   // a division by zero is reported
    const QStringList lines = fuzz::TextOf(data, size).split(u'\n');
    const char16_t* names[] = {u"A", u"B", u"C", u"D"};
    for (qsizetype i = 1; i < lines.size() && i <= 4; ++i)
        SetVar(*rt, QString::fromUtf16(names[i - 1]), lines[i]);
    TextTemplate t = TextTemplate::build(*rt, lines[0]);
    if (!t.valid) return 0;
    ExprTree tree;
    if (!tree.compile(ExprTree::markedText(t))) return 0;
    const std::optional<double> compiled = EvalCompiled(*rt, t, tree);
    if (!compiled) return 0;
    QString text = lines[0];
    DoSubst(*rt, text);
    const int reportsBefore = rt->error.number;
    const double reference = Rechne(*rt, text);
    if (std::memcmp(&reference, &*compiled, sizeof(double)) != 0 || rt->error.number != reportsBefore) std::abort();
    return 0;
}
