// The file commands beside the system's own tools, measured in the same run
// on the same trees (wall time: this is file-system work):
//   CopyTree10000   10,000 files of 1-4 KB in 100 directories, command 12
//                   with R, beside "cp -r"; goal: at least 1/3 of cp's rate
//   CopyBigFile     one file of 100 MB, command 12 with U, beside "cp";
//                   goal: at least 80 % of cp's throughput
//   Search100000    command 35 through 100,000 files in 1,000 directories
//                   (no match, so every name is seen), warm cache, beside
//                   "find -iname"; goal: under 1 s
//   Delete10000     command 16 deleting 10,000 files by pattern, beside "rm"
// ratio_vs_cp, ratio_vs_find and ratio_vs_rm are the tool's time divided by
// ours (>1: faster than the tool).
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>

#include "core/Runtime.h"
#include "startup/Startup.h"
#include "tools/Listing.h"

using namespace brenko;

namespace {

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seconds a shell command takes; 0 when it fails.
double toolSeconds(const QString& command) {
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(QFile::encodeName(command).constData());
    const double s = since(start);
    return rc == 0 ? s : 0;
}

QString quoted(const QString& path) { return u'\'' + path + u'\''; }

void writeFile(const QString& path, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    QByteArray chunk(qsizetype(std::min<qint64>(size, 1 << 20)), '\0');
    auto* words = reinterpret_cast<quint32*>(chunk.data());
    QRandomGenerator::global()->fillRange(words, chunk.size() / 4);
    for (qint64 left = size; left > 0; left -= chunk.size()) f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
}

// One runtime on a drive C: inside dir; runs the listing and returns its seconds.
double runtimeSeconds(const QTemporaryDir& dir, const QString& listing) {
    const QString script = dir.filePath(QStringLiteral("b.vkt"));
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(BuildScript(listing, dir.path()).bytes);
    f.close();
    Runtime rt;
    InstallSubsystems(rt);
    rt.services.paths = PathLayer(dir.filePath(QStringLiteral("prefix")));
    rt.services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
    rt.options.batch = true;
    const auto start = std::chrono::steady_clock::now();
    StartRuntime(rt, StartInfo{script, QString()});
    return since(start);
}

QString driveC(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("prefix/drive_c")); }

void makeTree(const QString& root, int dirs, int filesPerDir, int minSize, int maxSize) {
    for (int d = 0; d < dirs; ++d) {
        const QString sub = root + QStringLiteral("/d%1").arg(d);
        QDir().mkpath(sub);
        for (int i = 0; i < filesPerDir; ++i)
            writeFile(sub + QStringLiteral("/datei%1.dat").arg(i),
                      minSize + QRandomGenerator::global()->bounded(maxSize - minSize + 1));
    }
}

void CopyTree10000(benchmark::State& state) {
    QTemporaryDir dir;
    const QString c = driveC(dir);
    makeTree(c + QStringLiteral("/quelle"), 100, 100, 1024, 4096);
    double ours = 0, cp = 0;
    int round = 0;
    for (auto _ : state) {
        const QString ziel = QStringLiteral("ziel%1").arg(round);
        ours = runtimeSeconds(dir, QStringLiteral(".title B\ncopy C:\\quelle\\*.*|C:\\%1|R\n").arg(ziel));
        cp = toolSeconds(QStringLiteral("cp -r %1 %2").arg(quoted(c + QStringLiteral("/quelle")),
                                                           quoted(c + QStringLiteral("/cp%1").arg(round))));
        ++round;
    }
    state.counters["files_per_s"] = 10000 / ours;
    state.counters["cp_files_per_s"] = cp > 0 ? 10000 / cp : 0;
    state.counters["ratio_vs_cp"] = cp / ours;
}
BENCHMARK(CopyTree10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void CopyBigFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString c = driveC(dir);
    QDir().mkpath(c);
    const qint64 size = 100 << 20;
    writeFile(c + QStringLiteral("/gross.bin"), size);
    double ours = 0, cp = 0;
    int round = 0;
    for (auto _ : state) {
        ours = runtimeSeconds(dir, QStringLiteral(".title B\ncopy C:\\gross.bin|C:\\ziel%1|U\n").arg(round));
        QDir().mkpath(c + QStringLiteral("/cp%1").arg(round));
        cp = toolSeconds(QStringLiteral("cp %1 %2").arg(quoted(c + QStringLiteral("/gross.bin")),
                                                        quoted(c + QStringLiteral("/cp%1/").arg(round))));
        ++round;
    }
    state.counters["MB_per_s"] = 100 / ours;
    state.counters["cp_MB_per_s"] = cp > 0 ? 100 / cp : 0;
    state.counters["ratio_vs_cp"] = cp / ours;
}
BENCHMARK(CopyBigFile)->Iterations(1)->Unit(benchmark::kMillisecond);

void Search100000(benchmark::State& state) {
    QTemporaryDir dir;
    const QString c = driveC(dir);
    makeTree(c + QStringLiteral("/baum"), 1000, 100, 0, 0);
    const QString listing = QStringLiteral(".title B\nfind F=C:\\baum\\nirgends.xyz|\n");
    const QString findCommand =
        QStringLiteral("find %1 -iname nirgends.xyz >/dev/null").arg(quoted(c + QStringLiteral("/baum")));
    runtimeSeconds(dir, listing);   // a warm cache for both
    toolSeconds(findCommand);
    double ours = 0, find = 0;
    for (auto _ : state) {
        ours = runtimeSeconds(dir, listing);
        find = toolSeconds(findCommand);
    }
    state.counters["search_s"] = ours;
    state.counters["find_s"] = find;
    state.counters["ratio_vs_find"] = find / ours;
}
BENCHMARK(Search100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void Delete10000(benchmark::State& state) {
    QTemporaryDir dir;
    const QString c = driveC(dir);
    double ours = 0, rm = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* name : {"weg", "rm"}) {
            const QString sub = c + u'/' + QLatin1String(name);
            QDir().mkpath(sub);
            for (int i = 0; i < 10000; ++i) writeFile(sub + QStringLiteral("/datei%1.tmp").arg(i), 100);
        }
        state.ResumeTiming();
        ours = runtimeSeconds(dir, QStringLiteral(".title B\n16 C:\\weg\\*.tmp|L\n"));
        rm = toolSeconds(QStringLiteral("cd %1 && rm -f -- *.tmp").arg(quoted(c + QStringLiteral("/rm"))));
    }
    state.counters["files_per_s"] = 10000 / ours;
    state.counters["rm_files_per_s"] = rm > 0 ? 10000 / rm : 0;
    state.counters["ratio_vs_rm"] = rm / ours;
}
BENCHMARK(Delete10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
