// Texts under clipboard formats named by the script.
//   NamedFormatStoreRead1MB      a text of 1,048,576 characters stored under a
//                                named format and read back through the desktop
//                                (Qt's clipboard); goal: under 50 ms the pair
//   NamedFormatScript1MB         the same through the script's names: the
//                                assignment "CLIPBOARD NAME" and the placeholder
//                                [CLIPBOARD$ NAME]; goal: under 50 ms the pair
// The offscreen platform unless QT_QPA_PLATFORM names another (xcb on Xvfb:
// the runtime owns the selection, so the read stays in the process).
#include <benchmark/benchmark.h>

#include "bench/ViewFixture.h"
#include "core/Substitution.h"
#include "core/Variables.h"
#include "platform/Desktop.h"

using namespace brenko;

namespace {

const QString kText = QString(1 << 20, u'ä');

void NamedFormatStoreRead1MB(benchmark::State& state) {
    ViewFixture f;
    Desktop& d = *f.rt->services.desktop;
    d.setClipboardText(QStringLiteral("Klartext"));
    for (auto _ : state) {
        d.StoreNamedFormat(QStringLiteral("BENCH FORMAT"), kText);
        const std::optional<QString> back = d.ReadNamedFormat(QStringLiteral("BENCH FORMAT"));
        if (!back || back->size() != kText.size()) state.SkipWithError("the text did not come back");
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(NamedFormatStoreRead1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void NamedFormatScript1MB(benchmark::State& state) {
    ViewFixture f;
    Runtime& rt = *f.rt;
    for (auto _ : state) {
        SetVar(rt, QStringLiteral("CLIPBOARD BENCH FORMAT"), kText);
        QString read = QStringLiteral("[CLIPBOARD$ BENCH FORMAT]");
        DoSubst(rt, read);
        if (read.size() != kText.size()) state.SkipWithError("the text did not come back");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(NamedFormatScript1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
