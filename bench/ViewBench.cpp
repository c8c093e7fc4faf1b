// View windows.
//   OpenClose1000Windows     1,000 view windows opened (command 39 with G, shown)
//                            and closed by the script (U); goal: at least 2,000
//                            windows per second
//   Assign10000Properties    10,000 assignments of window properties (Titel,
//                            X, Außenbreite) through the assignment table;
//                            goal: at least 100,000 assignments per second
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/ViewFixture.h"
#include "ui/UiState.h"
#include "core/Variables.h"

using namespace brenko;

namespace {


void OpenClose1000Windows(benchmark::State& state) {
    ViewFixture f;
    QStringList open, close;
    for (int i = 0; i < 1000; ++i) {
        open << QStringLiteral("Fenster %1|G'W%1'X'%2'Y'10'W'40'H'30'").arg(i).arg(i % 200);
        close << QStringLiteral("|G'W%1'U").arg(i);
    }
    for (auto _ : state) {
        for (const QString& a : open) f.view(a);
        for (const QString& a : close) f.view(a);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (Ui(*f.rt).find(QStringLiteral("W999"))) state.SkipWithError("windows left open");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(OpenClose1000Windows)->Unit(benchmark::kMillisecond)->UseRealTime();

void Assign10000Properties(benchmark::State& state) {
    ViewFixture f;
    f.view(QStringLiteral("Start|G'Main'X'10'Y'10'W'60'H'40'"));
    QStringList names, values;
    const QString props[] = {QStringLiteral("Anzeige.Titel"), QStringLiteral("Anzeige.X"),
                             QStringLiteral("Anzeige(Main).Außenbreite")};
    for (int i = 0; i < 10000; ++i) {
        names << props[i % 3];
        values << QString::number(20 + i % 50);
    }
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) SetVar(*f.rt, names[i], values[i]);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(Assign10000Properties)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
