// libFuzzer target: any text as the argument of the text command
// (RESULT=SOURCE|OPTIONS), run as the executor runs a command, so that a
// text over the ceiling is reported as error 7 instead of being built.
#include "core/Executor.h"
#include "tools/fuzz/FuzzSupport.h"
#include "values/Limits.h"
#include "core/TextCommand.h"

using namespace brenko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto rt = fuzz::MakeRuntime();
    rt->run.runtimeActive = true;
    rt->errorSettings.messages = false;   // reports answer Ignore at once
    rt->vars.set(QStringLiteral("X"), QStringLiteral("b\r\na\r\nC"));
    const QString arg = fuzz::TextOf(data, size);
    GuardStep(*rt, [&] { cmdTextOperation(*rt, arg); });
    for (const VarRow& row : rt->vars.rows())
        if (row.value.size() > kMaxTextChars) __builtin_trap();
    return 0;
}
