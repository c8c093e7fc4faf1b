// Loading and stepping through scripts.
//   Load32001Lines      goal: under 20 ms
//   ExecuteEmptyLines   goal: at least 5 million lines per second
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "startup/Startup.h"
#include "core/Runtime.h"
#include "startup/Loader.h"
#include "tools/Listing.h"

using namespace brenko;

namespace {

// Fixture builds one script in a temporary directory, with a title line, 32,000 numbered labels
// and a closing label; the directory lives as long as the fixture, so the file stays on disk for
// both benchmarks.
struct Fixture {
    QTemporaryDir dir;
    QString script;
    Fixture() {
        QString listing = QStringLiteral(".title Bench\n");
        // The label text has no placeholders, so running these lines measures stepping through
        // lines rather than substitution.
        for (int i = 0; i < 32000; ++i) listing += QStringLiteral("label L%1|some text without placeholders\n").arg(i);
        listing += QStringLiteral("label Ende\n");
        script = dir.filePath(QStringLiteral("bench.vkt"));
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(BuildScript(listing, dir.path()).bytes);
    }
    // Each call gives a new runtime with its subsystems installed, its paths under the directory's
    // prefix, and batch dialogs that have no answers.
    std::unique_ptr<Runtime> runtime() {
        auto rt = std::make_unique<Runtime>();
        InstallSubsystems(*rt);
        rt->services.paths = PathLayer(dir.filePath(QStringLiteral("prefix")));
        rt->services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
        return rt;
    }
};

// The function-local static is built on the first call and reused, so the 32,000-label file is
// written only once per process.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The same runtime loads the same file on every iteration, and the counter reports the line count
// left by the last load.
void Load32001Lines(benchmark::State& state) {
    auto rt = fixture().runtime();
    for (auto _ : state) {
        bool ok = LoadScript(*rt, LoadRequest{fixture().script});
        benchmark::DoNotOptimize(ok);
    }
    state.counters["lines"] = rt->lines.count();
}
BENCHMARK(Load32001Lines)->Unit(benchmark::kMillisecond);

void ExecuteEmptyLines(benchmark::State& state) {
    auto rt = fixture().runtime();
    LoadScript(*rt, LoadRequest{fixture().script});
    int64_t lines = 0;
    for (auto _ : state) {
        // The run state is reset so that each pass starts as a new run rather than from where the
        // previous pass stopped.
        rt->run = RunState();
        int16_t mode = kModeStart;
        RunLines(*rt, 0, mode);
        lines += rt->lines.count();
    }
    state.counters["lines_per_s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(ExecuteEmptyLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform is asked for (bench/menu-start.sh runs some on Xvfb).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication chooses its platform when it is constructed, so the environment variable has to
    // be set before this line.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
