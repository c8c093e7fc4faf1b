// libFuzzer target: any text substituted as an argument text is, with the
// placeholders of the text functions, variables that hold placeholders
// themselves and the format step. A text over the ceiling must be refused
// (TextTooLong), never built.
#include "tools/fuzz/FuzzSupport.h"
#include "values/Limits.h"
#include "core/Substitution.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto rt = fuzz::MakeRuntime();
    rt->run.runtimeActive = true;   // reports of the evaluator take part
    rt->vars.set(QStringLiteral("A"), QStringLiteral("[B]x"));
    rt->vars.set(QStringLiteral("B"), QStringLiteral("b"));
    rt->vars.set(QStringLiteral("R$"), QStringLiteral("[A]["));
    rt->vars.set(QStringLiteral("S"), QStringLiteral("[S][S]"));   // rescans itself
    rt->vars.set(QStringLiteral("Z"), QStringLiteral("1,5"));
    QString text = fuzz::TextOf(data, size);
    try {
        DoSubst(*rt, text);
    } catch (const TextTooLong&) {
        return 0;
    }
    if (text.size() > kMaxTextChars) __builtin_trap();
    return 0;
}
