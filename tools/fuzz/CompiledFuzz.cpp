// libFuzzer target: the templates and compiled expression trees of line
// plans against substitution and the evaluator. The first line of the input
// is a text that may name the variables A to D in placeholders; the next
// lines are their values. When the template expands, it must give what
// DoSubst gives (also for the part after its first placeholder, as an
// append uses it); when the tree gives a result, Rechne on the substituted
// text must give the same number and report nothing; when either declines,
// the text path decides.
#include <cstdlib>
#include <cstring>

#include "tools/fuzz/FuzzSupport.h"
#include "values/Compiled.h"
#include "values/Evaluator.h"
#include "core/Substitution.h"
#include "core/Variables.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto rt = fuzz::MakeRuntime();
    rt->run.runtimeActive = true;   // a division by zero is reported
    const QStringList lines = fuzz::TextOf(data, size).split(u'\n');
    const char16_t* names[] = {u"A", u"B", u"C", u"D"};
    for (qsizetype i = 1; i < lines.size() && i <= 4; ++i)
        SetVar(*rt, QString::fromUtf16(names[i - 1]), lines[i]);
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
    if (!compiled) return 0;
    QString text = lines[0];
    DoSubst(*rt, text);
    const int reportsBefore = rt->error.number;
    const double reference = Rechne(*rt, text);
    if (std::memcmp(&reference, &*compiled, sizeof(double)) != 0 || rt->error.number != reportsBefore) std::abort();
    return 0;
}
