// Lists and animation.
//   Fill100000Entries      command 52 with 100,000 lines appended; goal at
//                          least 200,000 entries per second
//   Sorted100000Words      the same with S on random words; goal under 1 s
//   ReadListOf100000       LISTE$ of 100,000 entries; goal under 50 ms
//   Animate200Buttons      one tick of 200 moving buttons; goal under 5 ms
#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include "bench/ViewFixture.h"
#include "ui/UiState.h"
#include "core/Substitution.h"
#include "core/Variables.h"

using namespace brenko;

namespace {

// Builds n entries joined by CRLF: lines(2, false) gives "Eintrag 0\r\nEintrag 1", while random
// entries are eight lowercase letters each. The fixed seed 42 gives every run the same words to
// sort.
QString lines(int n, bool random) {
    QStringList out;
    QRandomGenerator gen(42);
    for (int i = 0; i < n; ++i) {
        if (!random) {
            out << QStringLiteral("Eintrag %1").arg(i);
            continue;
        }
        QString w;
        for (int k = 0; k < 8; ++k) w += QChar(u'a' + int(gen.bounded(26)));
        out << w;
    }
    return out.join(QStringLiteral("\r\n"));
}

// The 100,000-entry text is built once, outside the timed loop; each pass hands the list command
// the text, a bar and the options, for example "...|I'l'L".
void fill(benchmark::State& state, const QString& options, bool random) {
    ViewFixture f;
    f.view(QStringLiteral("Listen|G'L'X'0'Y'0'W'200'H'150'"));
    const QString text = lines(100000, random);
    for (auto _ : state) f.rt->commands.handler(52)(*f.rt, text + u'|' + options);
    state.SetItemsProcessed(state.iterations() * 100000);
}

void Fill100000Entries(benchmark::State& state) { fill(state, QStringLiteral("I'l'L"), false); }
BENCHMARK(Fill100000Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

// This differs from Fill100000Entries only by S and by random words, so the gap between the two is
// the cost of sorting.
void Sorted100000Words(benchmark::State& state) { fill(state, QStringLiteral("I'l'LS"), true); }
BENCHMARK(Sorted100000Words)->Unit(benchmark::kMillisecond)->UseRealTime();

// The list is filled once, outside timing, with only I'l', so each pass measures only the read
// through the placeholder.
void ReadListOf100000(benchmark::State& state) {
    ViewFixture f;
    f.view(QStringLiteral("Listen|G'L'X'0'Y'0'W'200'H'150'"));
    f.rt->commands.handler(52)(*f.rt, lines(100000, false) + QStringLiteral("|I'l'"));
    for (auto _ : state) {
        // The text is rebuilt on each pass because DoSubst rewrites it in place; keeping it would
        // make later passes work on already expanded text.
        QString t = QStringLiteral("[Anzeige.Element.Liste$ l]");
        DoSubst(*f.rt, t);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(ReadListOf100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// There are 200 buttons in 20 columns spaced 11 apart and 10 rows spaced 15 apart, and each is
// sent toward (240 - x, 190 - y). For example, i = 21 sits at (11, 15) and moves toward (229,
// 175).
void Animate200Buttons(benchmark::State& state) {
    ViewFixture f;
    f.view(QStringLiteral("Bewegt|G'A'X'0'Y'0'W'250'H'200'"));
    for (int i = 0; i < 200; ++i) {
        f.rt->commands.handler(38)(*f.rt, QStringLiteral("K|I'b%1'X'%2'Y'%3'W'10'H'5'").arg(i).arg(i % 20 * 11).arg(i / 20 * 15));
        SetVar(*f.rt, QStringLiteral("Anzeige.Element.Animation b%1").arg(i), QStringLiteral("%1,%2,1").arg(240 - i % 20 * 11).arg(190 - i / 20 * 15));
    }
    Animator& a = Ui(*f.rt).animator();
    // Each of the fixed 200 iterations is one tick; the error flags a run in which every animation
    // has already finished, and "moving" reports how many are still running after the last tick.
    for (auto _ : state) {
        if (a.running() == 0) state.SkipWithError("the animations ended early");
        a.tick();
    }
    state.counters["moving"] = double(a.running());
}
BENCHMARK(Animate200Buttons)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
