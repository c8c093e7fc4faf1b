// The expression evaluator on the texts the executor hands it after
// substitution ("[X]+1" has become "41+1").
//   Rechne_*            goal: well under 1 us per call for short expressions
#include <benchmark/benchmark.h>

#include "startup/Startup.h"
#include "core/Runtime.h"
#include "platform/Format.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"

using namespace brenko;

namespace {

void RechneText(benchmark::State& state, const QString& text) {
    Runtime rt;
    InstallSubsystems(rt);
    rt.services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
    double sum = 0;
    for (auto _ : state) sum += Rechne(rt, text);
    benchmark::DoNotOptimize(sum);
}

void Rechne_Increment(benchmark::State& s) { RechneText(s, QStringLiteral("41+1")); }
void Rechne_Literal(benchmark::State& s) { RechneText(s, QStringLiteral("12345")); }
void Rechne_Parentheses(benchmark::State& s) { RechneText(s, QStringLiteral("(3*4+2)/7")); }
void Rechne_Sine(benchmark::State& s) { RechneText(s, QStringLiteral("SIN(30)")); }
void Rechne_Comparison(benchmark::State& s) { RechneText(s, QStringLiteral("1000000<1000000")); }
void Rechne_Mixed(benchmark::State& s) { RechneText(s, QStringLiteral("2*(10,5+3)-SQR(16)/4")); }
BENCHMARK(Rechne_Increment);
BENCHMARK(Rechne_Literal);
BENCHMARK(Rechne_Parentheses);
BENCHMARK(Rechne_Sine);
BENCHMARK(Rechne_Comparison);
BENCHMARK(Rechne_Mixed);

// Bad input: nesting far beyond the evaluator's depth bound must stay cheap.
void Rechne_DeepNesting(benchmark::State& s) {
    RechneText(s, QString(10000, u'(') + u'1' + QString(10000, u')'));
}
BENCHMARK(Rechne_DeepNesting)->Unit(benchmark::kMillisecond);

// The store writes every computed number as text.
void NumberToText_Whole(benchmark::State& state) {
    double v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(NumberToText(v += 1));
}
void NumberToText_Fraction(benchmark::State& state) {
    double v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(NumberToText(v += 0.37));
}
void FormatNumber_Picture(benchmark::State& state) {
    const QString picture = QStringLiteral("#,##0.00");
    for (auto _ : state) benchmark::DoNotOptimize(FormatNumber(1234567.891, picture));
}
BENCHMARK(NumberToText_Whole);
BENCHMARK(NumberToText_Fraction);
BENCHMARK(FormatNumber_Picture);

}  // namespace
