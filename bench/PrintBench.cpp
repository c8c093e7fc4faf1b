// Printing to the built-in PDF printer, measured beside a peer in the same
// run (wall time, the file is written to disk):
//   Print100Pages  command 36 with a text line, command 51 with a playing
//                  card and L on each of 100 pages, then E: one finished
//                  PDF file; goal: under 2 s. Beside
//                  python3 writing the same 100 lines to a text file, the
//                  floor of any output (start-up included on both sides).
// pages_per_s is ours; ratio_vs_python3 is python3's time divided by ours.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>

#include "core/Runtime.h"
#include "startup/Startup.h"
#include "tools/Listing.h"

using namespace brenko;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Print100Pages(benchmark::State& state) {
    QTemporaryDir dir;
    const QString pdfDir = dir.filePath(QStringLiteral("pdf"));
    QDir().mkpath(dir.filePath(QStringLiteral("prefix/drive_c/WINDOWS")));
    QFile ini(dir.filePath(QStringLiteral("prefix/drive_c/WINDOWS/Brenko.INI")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[Printer]\r\nDefault=PDF\r\nPdfDir=%1\r\n").arg(pdfDir).toUtf8());
    ini.close();
    const QString listing = QStringLiteral(
        ".format 1.3\n.title Seiten\nloop |Z'I'S'1'E'100'\nprint Zeile auf Seite [I]|X'20'Y'20'\n"
        "picture %KARTE[I]/2+1%|X'20'Y'40'W'30'A\nprint |L\nendloop\nprint |E\n");
    const QString script = dir.filePath(QStringLiteral("b.vkt"));
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(BuildScript(listing, dir.path()).bytes);
    f.close();
    double ours = 0;
    for (auto _ : state) {
        QDir(pdfDir).removeRecursively();
        Runtime rt;
        InstallSubsystems(rt);
        rt.services.paths = PathLayer(dir.filePath(QStringLiteral("prefix")));
        rt.services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
        rt.options.batch = true;
        const auto start = std::chrono::steady_clock::now();
        StartRuntime(rt, StartInfo{script, QString()});
        ours = secondsSince(start);
        state.SetIterationTime(ours);
    }
    const QString peer = dir.filePath(QStringLiteral("peer.txt"));
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(QFile::encodeName(QStringLiteral(
        "python3 -c \"f=open('%1','w')\nfor n in range(1,101): f.write('Zeile auf Seite %d\\\\f' % n)\"").arg(peer)).constData());
    const double python = rc == 0 ? secondsSince(start) : 0;
    state.counters["seconds"] = ours;
    state.counters["pages_per_s"] = ours > 0 ? 100 / ours : 0;
    state.counters["python3_s"] = python;
    state.counters["ratio_vs_python3"] = ours > 0 ? python / ours : 0;
    state.counters["pdf_written"] = QFile::exists(QDir(pdfDir).filePath(QStringLiteral("Seiten.pdf")));
}
BENCHMARK(Print100Pages)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
