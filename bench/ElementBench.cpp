// Elements.
//   Create1000Buttons        1,000 buttons placed by the element command on one
//                            shown window; goal: at least 2,000 per second
//                            (bench/element-start.sh sets this beside wish)
//   CreatePiledButtons/N     N (2,500 to 20,000) buttons made at one place, each
//                            over all before it, passing window messages on
//                            between elements as the executor does; goal: the
//                            time per button (us_per_button) flat, at 20,000
//                            at most twice that at 2,500
//   Assign10000ElementTexts  10,000 "Anzeige.Element.Text NAME=..." assignments;
//                            goal: at least 10,000 per second
//   Click1000Buttons         1,000 clicks of the scripted user, each running a
//                            label of the script; goal: at least 1,000 per second
#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>

#include "bench/ViewFixture.h"
#include "core/UserWait.h"
#include "platform/Clock.h"
#include "tools/Listing.h"
#include "ui/Player.h"
#include "ui/UiState.h"
#include "core/Variables.h"

using namespace brenko;

namespace {

int element(ViewFixture& f, const QString& arg) { return f.rt->commands.handler(38)(*f.rt, arg); }

void Create1000Buttons(benchmark::State& state) {
    ViewFixture f;
    QStringList args;
    for (int i = 0; i < 1000; ++i)
        args << QStringLiteral("Knopf %1|I'b%1'X'%2'Y'%3'W'20'H'6'").arg(i).arg(i % 10 * 22).arg(i / 10 % 30 * 7);
    for (auto _ : state) {
        f.view(QStringLiteral("Knöpfe|G'K'X'0'Y'0'W'250'H'220'"));
        for (const QString& a : args) element(f, a);
        state.PauseTiming();
        f.view(QStringLiteral("|G'K'U"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(Create1000Buttons)->Unit(benchmark::kMillisecond)->UseRealTime();

void CreatePiledButtons(benchmark::State& state) {
    const int count = int(state.range(0));
    ViewFixture f;
    QStringList args;
    for (int i = 0; i < count; ++i) args << QStringLiteral("Knopf %1|I'b%1'X'5'Y'5'W'20'H'7'").arg(i);
    EventPump& pump = EventPump::instance();
    double seconds = 0;
    for (auto _ : state) {
        // Clear of the mouse pointer (top left offscreen, the centre on
        // Xvfb): Qt looks for the widget under the pointer at every element
        // shown over it, a walk over all elements that is not measured here.
        f.view(QStringLiteral("Stapel|G'S'X'10'Y'20'W'120'H'80'"));
        const auto start = std::chrono::steady_clock::now();
        for (const QString& a : args) {
            element(f, a);
            pump.maybePump();
        }
        pump.pump();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        f.view(QStringLiteral("|G'S'U"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["us_per_button"] = seconds * 1e6 / double(state.iterations()) / count;
}
BENCHMARK(CreatePiledButtons)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void Assign10000ElementTexts(benchmark::State& state) {
    ViewFixture f;
    f.view(QStringLiteral("Texte|G'T'X'0'Y'0'W'200'H'100'"));
    for (int i = 0; i < 10; ++i) element(f, QStringLiteral("|TI't%1'X'0'Y'%2'W'80'").arg(i).arg(i * 8));
    QStringList names, values;
    for (int i = 0; i < 10000; ++i) {
        names << QStringLiteral("Anzeige.Element.Text t%1").arg(i % 10);
        values << QStringLiteral("Wert %1").arg(i);
    }
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) SetVar(*f.rt, names[i], values[i]);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(Assign10000ElementTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

void Click1000Buttons(benchmark::State& state) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("c.vkt"));
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write(BuildScript(QStringLiteral(".title C\nview Klicks|G'W'X'0'Y'0'W'100'H'50'\n"
                                          "element OK|I'ok'X'10'Y'10'\nset N=0\nwait E\n"
                                          "label Anzeige_Element_ok_Klick\nset N=[N]+1|C\nreturn\n"),
                           dir.path())
                   .bytes);
    file.close();
    QString actions;
    for (int i = 0; i < 1000; ++i) actions += QStringLiteral("click W.ok\n");
    double seconds = 0;
    QString clicks;
    for (auto _ : state) {
        Runtime rt;
        InstallSubsystems(rt);
        rt.services.paths = PathLayer(dir.filePath(QStringLiteral("prefix")));
        rt.services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
        rt.user = Player::fromText(actions);
        const auto start = std::chrono::steady_clock::now();
        StartRuntime(rt, StartInfo{script, QString()});
        // The script waits for its user: the clicks, then the close.
        if (!rt.run.ended) WaitForUser(rt, [] { return false; });
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        clicks = rt.vars.get(QStringLiteral("N"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (clicks != u"1000") state.SkipWithError(("not every click ran its label: " + clicks.toStdString()).c_str());
    state.counters["clicks_per_s"] = 1000 / seconds;
}
BENCHMARK(Click1000Buttons)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
