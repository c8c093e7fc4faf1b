// System names: reading them through substitution, and the cost the
// special-assignment table adds to ordinary assignments.
//   Read/<NAME>          one placeholder substituted; goal: at least
//                        1,000,000 per second for TICKS, PI, ANTWORT, WINDIR,
//                        SKRIPT.TITEL, FEHLER.NUMMER, BILDSCHIRM.BREITE;
//                        200,000 for DATUM
//   FileExists           200,000 x [DATEI.EXISTIERT path] beside python3's
//                        os.path.exists on the same file, timed in the same
//                        run; goal: at least 100,000 per second
//   ListTenThousand      [DATEIEN pattern] and then [DATEIEN] until the
//                        listing ends, over a folder of 10,000 files; goal:
//                        all of it in under one second
//   AssignOrdinary       SetVar of names that are no system names (most of
//                        them share a first letter with one); goal: at most
//                        5 % slower than before the table held its rows
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

#include "core/Runtime.h"
#include "startup/Startup.h"
#include "core/Substitution.h"
#include "core/Variables.h"

using namespace brenko;

namespace {

struct NamesFixture {
    QTemporaryDir dir;
    std::unique_ptr<Runtime> rt;
    NamesFixture() {
        rt = std::make_unique<Runtime>();
        InstallSubsystems(*rt);
        rt->services.paths = PathLayer(dir.filePath(QStringLiteral("prefix")));
        rt->services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
        rt->header.title = QStringLiteral("Benchmark");
    }
};

NamesFixture& fixture() {
    static NamesFixture f;
    return f;
}

void substitute(benchmark::State& state, const QString& text) {
    Runtime& rt = *fixture().rt;
    QString probe = text;
    DoSubst(rt, probe);
    if (probe == text) state.SkipWithError("the placeholder was not replaced");
    for (auto _ : state) {
        QString t = text;
        DoSubst(rt, t);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
}

void Read(benchmark::State& state, const char* name) { substitute(state, u'[' + QString::fromUtf8(name) + u']'); }
BENCHMARK_CAPTURE(Read, TICKS, "TICKS");
BENCHMARK_CAPTURE(Read, PI, "PI");
BENCHMARK_CAPTURE(Read, ANTWORT, "ANTWORT");
BENCHMARK_CAPTURE(Read, WINDIR, "WINDIR");
BENCHMARK_CAPTURE(Read, SKRIPT_TITEL, "SKRIPT.TITEL");
BENCHMARK_CAPTURE(Read, FEHLER_NUMMER, "FEHLER.NUMMER");
BENCHMARK_CAPTURE(Read, BILDSCHIRM_BREITE, "BILDSCHIRM.BREITE");
BENCHMARK_CAPTURE(Read, DATUM, "DATUM");

// Calls of os.path.exists per second in python3, or 0 when it cannot run.
double pythonExistsPerSecond(const QString& native) {
    const QByteArray cmd =
        "python3 -c 'import os, sys, timeit; p = sys.argv[1]; n = 200000; "
        "print(n / timeit.timeit(lambda: os.path.exists(p), number=n))' '" +
        QFile::encodeName(native) + "' 2>/dev/null";
    FILE* p = ::popen(cmd.constData(), "r");
    if (!p) return 0;
    char buf[64] = {};
    const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
    ::pclose(p);
    return got ? std::atof(buf) : 0;
}

void FileExists(benchmark::State& state) {
    NamesFixture& f = fixture();
    const QString native = f.rt->paths().toNative(QStringLiteral("C:\\WINDOWS\\Bench.txt"));
    QFile file(native);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    file.close();
    const QString text = QStringLiteral("[DATEI.EXISTIERT C:\\WINDOWS\\Bench.txt]");
    QString probe = text;
    DoSubst(*f.rt, probe);
    if (probe != u"-1") state.SkipWithError("the file was not found");
    constexpr int kReads = 200000;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kReads; ++i) {
            QString t = text;
            DoSubst(*f.rt, t);
            benchmark::DoNotOptimize(t);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double ours = kReads / seconds;
    const double python = pythonExistsPerSecond(native);
    state.counters["per_s"] = ours;
    state.counters["python3_per_s"] = python;
    state.counters["ratio_vs_python3"] = python > 0 ? ours / python : 0;
}
BENCHMARK(FileExists)->Iterations(1)->Unit(benchmark::kMillisecond);

void ListTenThousand(benchmark::State& state) {
    NamesFixture& f = fixture();
    const QString folder = f.rt->paths().toNative(QStringLiteral("C:\\")) + QStringLiteral("/Viele");
    QDir().mkpath(folder);
    for (int i = 0; i < 10000; ++i) {
        QFile file(folder + QStringLiteral("/Datei%1.txt").arg(i, 5, 10, QChar(u'0')));
        file.open(QIODevice::WriteOnly);
    }
    int listed = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QString t = QStringLiteral("[DATEIEN C:\\Viele\\*.txt]");
        DoSubst(*f.rt, t);
        listed = t.isEmpty() ? 0 : 1;
        for (;;) {
            QString next = QStringLiteral("[DATEIEN]");
            DoSubst(*f.rt, next);
            if (next.isEmpty()) break;
            ++listed;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (listed != 10000) state.SkipWithError("the listing did not yield every file");
    state.counters["files"] = listed;
    state.counters["seconds"] = seconds;
}
BENCHMARK(ListTenThousand)->Iterations(1)->Unit(benchmark::kMillisecond);

void AssignOrdinary(benchmark::State& state) {
    Runtime& rt = *fixture().rt;
    // Names as scripts use them; most begin with a letter some system name
    // begins with.
    const QStringList names = {QStringLiteral("Summe"),  QStringLiteral("Datei"),   QStringLiteral("Zeile"),
                               QStringLiteral("Anzahl"), QStringLiteral("Text"),    QStringLiteral("Name"),
                               QStringLiteral("Wert"),   QStringLiteral("Pfad2"),   QStringLiteral("Kunde"),
                               QStringLiteral("Ergebnis"), QStringLiteral("Breite"), QStringLiteral("Farbe")};
    const QString value = QStringLiteral("Max Mustermann");
    for (const QString& n : names) SetVar(rt, n, value);
    for (auto _ : state)
        for (const QString& n : names) SetVar(rt, n, value);
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(AssignOrdinary);

}  // namespace
