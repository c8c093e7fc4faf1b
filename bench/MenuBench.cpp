// Menus and popup menus.
//   Create1000MenuItems      1,000 items by the menu command on one shown window,
//                            10 menus of 100 items, each ID new, and the window's
//                            events processed; goal: under 0.5 s
//                            (bench/menu-start.sh sets this beside wish)
//   Create1000SubmenuItems   the same in 100 submenus of 10 items whose IDs repeat
//                            ("1" to "10" in each); goal: under 0.5 s
//   Change1000MenuItems      1,000 changes of existing items found by their ID
//   Popup1000Entries         the popup menu command with 1,000 entries, answered
//                            unattended; goal: under 100 ms
//   Show1000EntryPopup       a Qt popup menu of 1,000 entries built, shown and
//                            closed; goal: under 100 ms
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "bench/ViewFixture.h"
#include "ui/QtDialogs.h"
#include "ui/UiState.h"

using namespace brenko;

namespace {

int menu(ViewFixture& f, const QString& arg) { return f.rt->commands.handler(50)(*f.rt, arg); }

void runMenuItems(benchmark::State& state, const QStringList& args) {
    ViewFixture f;
    for (auto _ : state) {
        f.view(QStringLiteral("Menüs|G'M'X'0'Y'0'W'200'H'150'"));
        for (const QString& a : args) menu(f, a);
        // The bar laid out and drawn, as a user sees it.
        QCoreApplication::processEvents();
        state.PauseTiming();
        f.view(QStringLiteral("|G'M'U"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * args.size());
}

void Create1000MenuItems(benchmark::State& state) {
    QStringList args;
    for (int i = 0; i < 1000; ++i) args << QStringLiteral("Menü %1|Eintrag %2|i%2|").arg(i / 100).arg(i);
    runMenuItems(state, args);
}
BENCHMARK(Create1000MenuItems)->Unit(benchmark::kMillisecond)->UseRealTime();

void Create1000SubmenuItems(benchmark::State& state) {
    QStringList args;
    for (int s = 0; s < 100; ++s) {
        args << QStringLiteral("Menü %1|Untermenü %2|u%2|S").arg(s / 10).arg(s);
        for (int i = 1; i <= 10; ++i) args << QStringLiteral("u%1|Eintrag %2|%2|").arg(s).arg(i);
    }
    runMenuItems(state, args);
}
BENCHMARK(Create1000SubmenuItems)->Unit(benchmark::kMillisecond)->UseRealTime();

void Change1000MenuItems(benchmark::State& state) {
    ViewFixture f;
    f.view(QStringLiteral("Menüs|G'M'X'0'Y'0'W'200'H'150'"));
    QStringList changes;
    for (int i = 0; i < 1000; ++i) {
        menu(f, QStringLiteral("Menü %1|Eintrag %2|i%2|").arg(i / 100).arg(i));
        changes << QStringLiteral("|Geändert %1|i%1|C'1'").arg(i);
    }
    for (auto _ : state)
        for (const QString& a : changes) menu(f, a);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(Change1000MenuItems)->Unit(benchmark::kMillisecond)->UseRealTime();

QString thousandLines() {
    QStringList lines;
    for (int i = 0; i < 1000; ++i) lines << (i % 50 == 49 ? QString() : QStringLiteral(">Eintrag %1").arg(i));
    return lines.join(QStringLiteral("\r\n"));
}

void Popup1000Entries(benchmark::State& state) {
    ViewFixture f;
    f.rt->services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
    const QString arg = thousandLines() + QStringLiteral("|I'Liste'");
    for (auto _ : state) f.rt->commands.handler(54)(*f.rt, arg);
}
BENCHMARK(Popup1000Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

void Show1000EntryPopup(benchmark::State& state) {
    auto dialogs = makeQtDialogs();
    PopupRequest req;
    for (int i = 0; i < 1000; ++i) req.items << PopupEntry{QStringLiteral("Eintrag %1").arg(i), i % 3 == 0};
    bool shown = true;
    for (auto _ : state) {
        // Closed as soon as the menu is up and its first paint is queued.
        QTimer::singleShot(0, [&shown] {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup) shown = false;
            else popup->close();
        });
        dialogs->popup(req);
    }
    if (!shown) state.SkipWithError("the popup menu was not shown");
}
BENCHMARK(Show1000EntryPopup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
