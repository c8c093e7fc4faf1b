// Plugins.
//   PluginCommandLines     lines of the example plugin's command 57 through the
//                          executor; goal: at least 1,000,000 lines per second
//   PluginNameSubst        [BEISPIEL.ANZAHL] substituted, the name the example
//                          plugin answers; goal: at least 1,000,000 per second
//   StartupTenPlugins      the runtime started as a process on a one-line script,
//                          with none and with 10 plugins registered, in turn;
//                          goal: under 5 ms more with the plugins (extra_ms)
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/Runtime.h"
#include "core/Substitution.h"
#include "plugins/PluginManager.h"
#include "startup/Loader.h"
#include "startup/Startup.h"
#include "system/RegistryStore.h"
#include "tools/Listing.h"

using namespace brenko;

namespace {

// Every pass of PluginCommandLines executes this many command 57 lines, so the count sets the
// length of one timed iteration.
constexpr int kLines = 20000;

// Writes three registry entries for slot n: the key qVPI<n>.qVPICtrl, its ClsID subkey naming the
// class id {BENCH-<n>}, and that class id's InprocServer32 value holding the plugin file; for n =
// 57 that gives qVPI57.qVPICtrl and {BENCH-57}.
void registerSlot(RegistryStore& s, int n, const QString& file) {
    const QString clsId = QStringLiteral("{BENCH-%1}").arg(n);
    s.write(RegRoot::ClassesRoot, QStringLiteral("qVPI%1.qVPICtrl").arg(n), QString(), RegValue::string(QStringLiteral("B")));
    s.write(RegRoot::ClassesRoot, QStringLiteral("qVPI%1.qVPICtrl\\ClsID").arg(n), QString(), RegValue::string(clsId));
    s.write(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Classes\\CLSID\\%1\\InprocServer32").arg(clsId), QString(),
            RegValue::string(file));
}

// Built once through fixture(); the constructor writes the script and the prefix registry, and
// runtime() gives each benchmark its own runtime over that shared prefix.
struct PluginFixture {
    QTemporaryDir dir;
    QString script;
    PluginFixture() {
        QString listing = QStringLiteral(".title Bench\n");
        for (int i = 0; i < kLines; ++i) listing += QStringLiteral("57 Hallo\n");
        script = dir.filePath(QStringLiteral("bench.vkt"));
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(BuildScript(listing, dir.path()).bytes);
        RegistryStore s(QDir(prefix()).filePath(QStringLiteral("registry.sqlite")));
        QDir().mkpath(prefix());
        // Slot 57 matches the command number the script's lines use.
        registerSlot(s, 57, QStringLiteral(BRENKO_EXAMPLE_PLUGIN));
    }
    QString prefix() const { return dir.filePath(QStringLiteral("prefix")); }
    // StartPlugins comes last, after the paths point at the prefix whose registry.sqlite holds
    // slot 57.
    std::unique_ptr<Runtime> runtime() {
        auto rt = std::make_unique<Runtime>();
        InstallSubsystems(*rt);
        rt->services.paths = PathLayer(prefix());
        rt->services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
        rt->options.batch = true;
        StartPlugins(*rt);
        return rt;
    }
};

PluginFixture& fixture() {
    static PluginFixture f;
    return f;
}

void PluginCommandLines(benchmark::State& state) {
    auto rt = fixture().runtime();
    LoadScript(*rt, LoadRequest{fixture().script});
    int64_t lines = 0;
    for (auto _ : state) {
        rt->run = RunState();
        int16_t mode = kModeStart;
        RunLines(*rt, 0, mode);
        // kIsRate divides the summed line counts by the elapsed time; goal_ratio is the same rate
        // over 1e6, so 2,500,000 lines per second reads as 2.5 and 1.0 meets the goal.
        lines += rt->lines.count();
    }
    state.counters["lines_per_s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    state.counters["goal_ratio"] = benchmark::Counter(double(lines) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(PluginCommandLines)->Unit(benchmark::kMillisecond);

void PluginNameSubst(benchmark::State& state) {
    auto rt = fixture().runtime();
    int64_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // DoSubst rewrites the string in place, so each call needs a fresh copy of the
            // placeholder.
            QString text = QStringLiteral("[BEISPIEL.ANZAHL]");
            DoSubst(*rt, text);
            benchmark::DoNotOptimize(text);
        }
        n += 1000;
    }
    state.counters["per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
    state.counters["goal_ratio"] = benchmark::Counter(double(n) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(PluginNameSubst)->Unit(benchmark::kMillisecond);

// Wall time of one process run in ms.
double startOnce(const QString& prefix, const QString& script) {
    // The child gets BRENKO_PREFIX to pick its prefix and the offscreen platform so it needs no
    // display; the wait is capped at 30 s.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRENKO_PREFIX"), prefix);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(BRENKO_BIN), {QStringLiteral("--batch"), script});
    p.waitForFinished(30000);
    return double(t.nsecsElapsed()) / 1e6;
}

// Two prefixes are compared: none has no registry at all, ten holds ten separate copies of the
// example plugin in slots 60 to 69.
void StartupTenPlugins(benchmark::State& state) {
    QTemporaryDir dir;
    const QString none = dir.filePath(QStringLiteral("none")), ten = dir.filePath(QStringLiteral("ten"));
    QDir().mkpath(none);
    QDir().mkpath(ten);
    {
        // The inner scope closes the store before any child process opens the same
        // registry.sqlite.
        RegistryStore s(QDir(ten).filePath(QStringLiteral("registry.sqlite")));
        for (int i = 0; i < 10; ++i) {
            const QString copy = dir.filePath(QStringLiteral("plugin%1.so").arg(i));
            QFile::copy(QStringLiteral(BRENKO_EXAMPLE_PLUGIN), copy);
            registerSlot(s, 60 + i, copy);
        }
    }
    const QString script = dir.filePath(QStringLiteral("s.vkt"));
    {
        // Closing the file at the end of this scope puts the script on disk before the first
        // process reads it.
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(BuildScript(QStringLiteral(".title S\nset A=1\n"), dir.path()).bytes);
    }
    // Each side once before timing: the page cache and the linker's caches warm.
    startOnce(none, script);
    startOnce(ten, script);
    double sumNone = 0, sumTen = 0;
    int runs = 0;
    // Each iteration times both sides back to back, so drift in the machine's load falls on both
    // sums alike.
    for (auto _ : state) {
        sumNone += startOnce(none, script);
        sumTen += startOnce(ten, script);
        ++runs;
    }
    state.counters["none_ms"] = sumNone / runs;
    state.counters["ten_ms"] = sumTen / runs;
    state.counters["extra_ms"] = (sumTen - sumNone) / runs;
    // The 0.001 floor keeps a zero or negative difference from dividing by zero or giving a
    // negative ratio; an extra 2 ms gives 5 / 2 = 2.5, and anything at or below 0.001 ms gives
    // 5000.
    state.counters["goal_ratio"] = 5.0 / std::max(0.001, (sumTen - sumNone) / runs);
}
// The fixed 20 iterations keep runs above zero for the averages.
BENCHMARK(StartupTenPlugins)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
