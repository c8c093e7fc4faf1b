// Drawing on a view window.
//   Draw10000Boxes     10,000 lines of the drawing command, each a filled box
//                      on a 200 x 150 mm window; goal: at least 20,000 lines
//                      per second (bench/draw-start.sh sets this beside wish)
//   FloodFillWindow    one flood fill of the whole window; goal: under 10 ms
#include <benchmark/benchmark.h>

#include "bench/ViewFixture.h"

using namespace brenko;

namespace {

int draw(ViewFixture& f, const QString& arg) { return f.rt->commands.handler(15)(*f.rt, arg); }

void Draw10000Boxes(benchmark::State& state) {
    ViewFixture f;
    f.view(QStringLiteral("Bild|G'B'X'0'Y'0'W'200'H'150'"));
    QStringList args;
    for (int i = 0; i < 10000; ++i)
        args << QStringLiteral("X'%1'Y'%2'W'8'H'6'C'$%3'FR").arg(i % 24 * 8).arg(i / 24 % 24 * 6).arg(i * 2654435761u % 16777216);
    for (auto _ : state)
        for (const QString& a : args) draw(f, a);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(Draw10000Boxes)->Unit(benchmark::kMillisecond)->UseRealTime();

void FloodFillWindow(benchmark::State& state) {
    ViewFixture f;
    f.view(QStringLiteral("Bild|G'B'X'0'Y'0'W'200'H'150'"));
    int i = 0;
    for (auto _ : state) draw(f, QStringLiteral("X'1'Y'1'C'%1'6").arg(i++ % 2 ? 12 : 9));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FloodFillWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
