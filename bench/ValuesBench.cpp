// Variables and substitution.
//   SubstituteFivePlaceholders   goal: under 2 µs for a 200-character argument
//   SubstituteNoPlaceholder      the executor's common case; must stay cheap
//   GetVarAmongThousands         lookups stay flat as the table grows
#include <benchmark/benchmark.h>

#include "startup/Startup.h"
#include "core/Runtime.h"
#include "core/Substitution.h"
#include "core/Variables.h"

using namespace brenko;

namespace {

// Builds a runtime with every subsystem installed, then sets count filler variables before the
// five names the test argument refers to, so those five sit behind a table of the requested size.
std::unique_ptr<Runtime> runtimeWithVariables(int count) {
    auto rt = std::make_unique<Runtime>();
    InstallSubsystems(*rt);
    for (int i = 0; i < count; ++i)
        SetVar(*rt, QStringLiteral("VARIABLE.NUMMER%1").arg(i), QStringLiteral("Wert %1").arg(i));
    SetVar(*rt, QStringLiteral("KUNDE"), QStringLiteral("Erika Mustermann"));
    SetVar(*rt, QStringLiteral("ORT"), QStringLiteral("Köln"));
    SetVar(*rt, QStringLiteral("BETRAG"), QStringLiteral("12,50"));
    SetVar(*rt, QStringLiteral("DATEINAME"), QStringLiteral("C:\\Daten\\Rechnung.txt"));
    SetVar(*rt, QStringLiteral("ZÄHLER"), QStringLiteral("17"));
    return rt;
}

const QString& argument200() {
    // Built once on first use and padded with dots to at least 200 characters; a text already that
    // long is left as it is.
    static const QString text = [] {
        QString t = QStringLiteral(
            "Sehr geehrte Frau [KUNDE], Ihre Bestellung aus [ORT] über [BETRAG] EUR wurde unter "
            "[DATEINAME] gespeichert; dies ist Vorgang Nummer [ZÄHLER] in diesem Monat. Vielen Dank!");
        while (t.size() < 200) t += u'.';
        return t;
    }();
    return text;
}

void SubstituteFivePlaceholders(benchmark::State& state) {
    auto rt = runtimeWithVariables(int(state.range(0)));
    const QString& arg = argument200();
    for (auto _ : state) {
        // DoSubst rewrites its text in place, so each iteration copies the original to substitute
        // fresh placeholders again.
        QString t = arg;
        DoSubst(*rt, t);
        benchmark::DoNotOptimize(t);
    }
    state.counters["chars"] = double(arg.size());
}
// Arguments 300 and 5000 set the number of filler variables, showing whether substitution cost
// grows with the table.
BENCHMARK(SubstituteFivePlaceholders)->Arg(300)->Arg(5000)->Unit(benchmark::kNanosecond);

void SubstituteNoPlaceholder(benchmark::State& state) {
    auto rt = runtimeWithVariables(300);
    QString arg = argument200();
    // Turning brackets into parentheses removes every placeholder while keeping the text and its
    // length, so only the scan is timed.
    arg.replace(u'[', u'(').replace(u']', u')');
    for (auto _ : state) {
        QString t = arg;
        DoSubst(*rt, t);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(SubstituteNoPlaceholder)->Unit(benchmark::kNanosecond);

void GetVarAmongThousands(benchmark::State& state) {
    auto rt = runtimeWithVariables(int(state.range(0)));
    // Looks up the middle entry (50 of 100, 5000 of 10000), spelled in lower case although it was
    // set in upper case.
    const QString name = QStringLiteral("variable.nummer%1").arg(state.range(0) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(GetVar(*rt, name));
}
BENCHMARK(GetVarAmongThousands)->Arg(100)->Arg(10000)->Unit(benchmark::kNanosecond);

void SetVarExisting(benchmark::State& state) {
    auto rt = runtimeWithVariables(1000);
    // Spelled differently from the KUNDE set in runtimeWithVariables; every iteration writes the
    // same value to it.
    const QString name = QStringLiteral("Kunde");
    const QString value = QStringLiteral("Max Mustermann");
    for (auto _ : state) SetVar(*rt, name, value);
}
BENCHMARK(SetVarExisting)->Unit(benchmark::kNanosecond);

}  // namespace
