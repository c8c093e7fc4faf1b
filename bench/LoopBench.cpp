// Script loops against the same loops in tclsh, measured in one run:
//   JumpLoop     1,000,000 x (X=[X]+1 computed; conditional jump)
//   CountLoop    1,000,000 x through loop start/end with an assignment in the body
//   Calls          100,000 subroutine calls
// Each reports lines per second and the ratio to tclsh (>1: faster than tclsh).
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

#include "core/Runtime.h"
#include "startup/Startup.h"
#include "tools/Listing.h"

using namespace brenko;

namespace {

// The body is wrapped in a proc, which Tcl byte-compiles. The time covers the whole tclsh process,
// including its start-up; stderr is discarded, and the result is 0 if the file cannot be written
// or tclsh fails.
double tclSeconds(const char* body) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("loop.tcl"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(QByteArray("proc run {} {\n") + body + "\n}\nrun\n");
    f.close();
    const auto start = std::chrono::steady_clock::now();
    const QByteArray cmd = "tclsh " + QFile::encodeName(file) + " 2>/dev/null";
    const int rc = std::system(cmd.constData());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc == 0 ? s : 0;
}

// Runs the listing once; returns executed lines per second.
void runScript(benchmark::State& state, const QString& listing, double lines, const char* tclBody) {
    // The script is written once. Each iteration starts a new runtime and times StartRuntime
    // running the script to its end, so seconds holds the last run; tclsh runs once, after the
    // loop.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("b.vkt"));
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(BuildScript(listing, dir.path()).bytes);
    f.close();
    double seconds = 0;
    for (auto _ : state) {
        Runtime rt;
        InstallSubsystems(rt);
        rt.services.paths = PathLayer(dir.filePath(QStringLiteral("prefix")));
        rt.services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
        const auto start = std::chrono::steady_clock::now();
        StartRuntime(rt, StartInfo{script, QString()});
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double tcl = tclSeconds(tclBody);
    // lines is the caller's count of executed lines: 2e6 lines in 0.5 s reports 4,000,000 lines
    // per second.
    state.counters["lines_per_s"] = lines / seconds;
    state.counters["tclsh_s"] = tcl;
    // A failed tclsh gives 0 seconds, and the ratio is then reported as 0 rather than divided by.
    state.counters["ratio_vs_tclsh"] = tcl > 0 ? tcl / seconds : 0;
}

// 2e6 counts two executed lines per pass, the assignment and the conditional jump, over 1,000,000
// passes.
void JumpLoop(benchmark::State& state) {
    runScript(state, QStringLiteral(".title B\nset X=0\nlabel L\nset X=[X]+1|C\njump L|[X]<1000000\n"), 2e6,
              "set x 0\nwhile 1 { set x [expr {$x+1}]; if {!($x < 1000000)} break }");
}
BENCHMARK(JumpLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

// 3e6 counts three lines per pass, the loop head, the assignment and endloop, over 1,000,000
// passes.
void CountLoop(benchmark::State& state) {
    runScript(state, QStringLiteral(".title B\nset X=0\nloop |Z'I'S'1'E'1000000'\nset X=[X]+1|C\nendloop\n"), 3e6,
              "set x 0\nfor {set i 1} {$i <= 1000000} {incr i} { set x [expr {$x+1}] }");
}
BENCHMARK(CountLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

// 4e5 counts loop, call, return and endloop on each of the 100,000 passes. exit C ends the run
// before execution can fall through into label S.
void Calls(benchmark::State& state) {
    runScript(state, QStringLiteral(".title B\nloop |Z'I'S'1'E'100000'\ncall S\nendloop\nexit C\nlabel S\nreturn\n"), 4e5,
              "proc s {} { return }\nfor {set i 1} {$i <= 100000} {incr i} { s }");
}
BENCHMARK(Calls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
