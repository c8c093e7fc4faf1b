// libFuzzer target: any text as an expression, a condition, a text
// comparison and a number literal.
#include "tools/fuzz/FuzzSupport.h"
#include "values/Evaluator.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto rt = fuzz::MakeRuntime();
    rt->run.runtimeActive = true;   // a division by zero is reported
    const QString text = fuzz::TextOf(data, size);
    Rechne(*rt, text);
    EvalCondition(*rt, text, 0);
    CompareTexts(*rt, text);
    ReadNumber(text);
    return 0;
}
