// brenkoc check in-process (bench/packaged.sh times the whole program).
//   Check32001Lines   goal: under 50 ms
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "tools/Checker.h"
#include "tools/Listing.h"

using namespace brenko;

namespace {

// 3,534 blocks of 9 lines (label, if, call, else, loop, set, endloop, endif,
// conditional jump), an exit and 97 two-line subroutines: 32,001 lines.
void Check32001Lines(benchmark::State& state) {
    QTemporaryDir dir;
    QString listing = QStringLiteral(".title Prüfung\n");
    for (int i = 0; i < 3534; ++i)
        listing += QStringLiteral("label Teil%1|\nif [A]=%1\ncall Unter%2\nelse\nloop |Z'I'S'1'E'%3'\nset B=[B]%1\n"
                                  "endloop\nendif\njump Teil%4|[A]>%1|\n")
                       .arg(i)
                       .arg(i % 97)
                       .arg(i % 5)
                       .arg((i * 7) % 3534);
    listing += QStringLiteral("exit C\n");
    for (int k = 0; k < 97; ++k) listing += QStringLiteral("label Unter%1|\nreturn\n").arg(k);
    const QString script = dir.filePath(QStringLiteral("check.vkt"));
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(BuildScript(listing, dir.path()).bytes);
    f.close();
    size_t findings = 0;
    for (auto _ : state) {
        CheckReport r = CheckFile(script, dir.filePath(QStringLiteral("prefix")));
        findings = r.findings.size() + size_t(!r.unreadable.isEmpty());
    }
    state.counters["findings"] = double(findings);   // 0: the script is clean
}
BENCHMARK(Check32001Lines)->Unit(benchmark::kMillisecond);

}  // namespace
