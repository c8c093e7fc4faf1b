// The text tool on big texts, through its handler (substitution of SOURCE
// from a variable and storing the outcome included).
//   TokenLastOf100000      1 MB, 100,000 tokens, the last one:   goal under 100 ms
//   TokenReplaceOf100000   the same, one token in the middle replaced
//   SortLines100000Text    100,000 lines sorted as text:        goal under 100 ms
//   SortLines100000Number  100,000 lines sorted as numbers:     goal under 100 ms
#include <QString>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

#include "startup/Startup.h"
#include "core/Runtime.h"
#include "core/TextCommand.h"

using namespace brenko;

namespace {

std::unique_ptr<Runtime> textRuntime() {
    auto rt = std::make_unique<Runtime>();
    InstallSubsystems(*rt);
    rt->services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
    return rt;
}

// 100,000 tokens of nine characters and a comma: 1,000,000 characters.
QString tokenText() {
    QString s;
    s.reserve(1000000);
    for (int i = 0; i < 100000; ++i) {
        if (i) s += u',';
        s += QStringLiteral("T%1").arg(i, 8, 10, QChar(u'0'));
    }
    s += u'x';
    return s;
}

// 100,000 lines of random numbers with decimals, as a script writes them.
QString lineText() {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> d(0, 99999999);
    QString s;
    s.reserve(1300000);
    for (int i = 0; i < 100000; ++i) {
        if (i) s += QStringLiteral("\r\n");
        const int v = d(gen);
        s += QString::number(v / 100) + u',' + QString::number(v % 100);
    }
    return s;
}

void runText(benchmark::State& state, const QString& source, const QString& options, qsizetype expectSize) {
    auto rt = textRuntime();
    rt->vars.set(QStringLiteral("BIG"), source);
    const QString arg = QStringLiteral("R=[BIG]|") + options;
    for (auto _ : state) {
        cmdTextOperation(*rt, arg);
        benchmark::DoNotOptimize(rt->vars.get(QStringLiteral("R")).size());
    }
    const QString out = rt->vars.get(QStringLiteral("R"));
    if (expectSize >= 0 && out.size() != expectSize) state.SkipWithError("unexpected outcome");
    state.counters["chars_in"] = double(source.size());
}

void TokenLastOf100000(benchmark::State& state) {
    runText(state, tokenText(), QStringLiteral("T','UN'100000'"), 10);
}
BENCHMARK(TokenLastOf100000)->Unit(benchmark::kMillisecond);

void TokenReplaceOf100000(benchmark::State& state) {
    const QString src = tokenText();
    runText(state, src, QStringLiteral("T','UE'neu'N'50000'"), src.size() - 9 + 3);
}
BENCHMARK(TokenReplaceOf100000)->Unit(benchmark::kMillisecond);

void SortLines100000Text(benchmark::State& state) {
    const QString src = lineText();
    runText(state, src, QStringLiteral("F'S'"), src.size());
}
BENCHMARK(SortLines100000Text)->Unit(benchmark::kMillisecond);

void SortLines100000Number(benchmark::State& state) {
    const QString src = lineText();
    runText(state, src, QStringLiteral("F'N'"), src.size());
}
BENCHMARK(SortLines100000Number)->Unit(benchmark::kMillisecond);

}  // namespace
