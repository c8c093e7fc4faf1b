// INI files and the registry.
// Rates are per second of wall time: file and database work is not all CPU.
//   IniRead10000Keys        10,000 reads of different keys (command 27) from a
//                           1,000-line INI file; goal: at least 50,000 reads per second
//   RegistryWrite10000      10,000 writes of different values (command 26), each
//                           its own transaction; goal: at least 5,000 writes per second
//   RegistryRead10000       10,000 reads of those values (command 13);
//                           goal: at least 20,000 reads per second
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "startup/Startup.h"
#include "core/Runtime.h"
#include "system/IniFile.h"
#include "system/Registry.h"

using namespace brenko;

namespace {

constexpr int kOps = 10000;
constexpr int kSections = 20;
constexpr int kKeysPerSection = 49;   // 20 x (1 header + 49 keys) = 1,000 lines

struct SystemFixture {
    QTemporaryDir dir;
    std::unique_ptr<Runtime> rt;
    QStringList iniArgs;        // command 27 arguments, one per read
    QStringList regWriteArgs;   // command 26
    QStringList regReadArgs;    // command 13

    SystemFixture() {
        rt = std::make_unique<Runtime>();
        InstallSubsystems(*rt);
        rt->services.paths = PathLayer(dir.filePath(QStringLiteral("prefix")));
        rt->services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);

        QByteArray ini;
        for (int s = 0; s < kSections; ++s) {
            ini += "[Abschnitt" + QByteArray::number(s) + "]\r\n";
            for (int k = 0; k < kKeysPerSection; ++k)
                ini += "Schluessel" + QByteArray::number(k) + "=Wert " + QByteArray::number(s * 100 + k) + "\r\n";
        }
        const QString file = rt->paths().toNative(QStringLiteral("C:\\WINDOWS\\Bench.ini"));
        IniStorage::writeAtomic(file, ini);
        for (int i = 0; i < kOps; ++i) {
            const int s = i % kSections, k = (i / kSections) % kKeysPerSection;
            iniArgs << QStringLiteral("X=Bench.ini|Abschnitt%1|Schluessel%2|").arg(s).arg(k);
            regWriteArgs << QStringLiteral("HCU\\Software\\Bench\\K%1|Wert%2|Inhalt %2|U").arg(i % 50).arg(i);
            regReadArgs << QStringLiteral("X=HCU\\Software\\Bench\\K%1|Wert%2|U").arg(i % 50).arg(i);
        }
    }
    int run(int id, const QString& arg) { return rt->commands.handler(id)(*rt, arg); }
    bool filled = false;
    void fillRegistry() {
        if (filled) return;
        for (const QString& arg : regWriteArgs) run(26, arg);
        filled = true;
    }
};

SystemFixture& fixture() {
    static SystemFixture f;
    return f;
}

void IniRead10000Keys(benchmark::State& state) {
    SystemFixture& f = fixture();
    for (auto _ : state)
        for (const QString& arg : f.iniArgs) f.run(27, arg);
    if (f.rt->vars.get(QStringLiteral("X")).isEmpty()) state.SkipWithError("INI read returned nothing");
    state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(IniRead10000Keys)->Unit(benchmark::kMillisecond)->UseRealTime();

void RegistryWrite10000(benchmark::State& state) {
    SystemFixture& f = fixture();
    for (auto _ : state)
        for (const QString& arg : f.regWriteArgs) f.run(26, arg);
    f.filled = true;
    state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(RegistryWrite10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void RegistryRead10000(benchmark::State& state) {
    SystemFixture& f = fixture();
    f.fillRegistry();
    for (auto _ : state)
        for (const QString& arg : f.regReadArgs) f.run(13, arg);
    if (f.rt->vars.get(QStringLiteral("X")).isEmpty()) state.SkipWithError("registry read returned nothing");
    state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(RegistryRead10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
