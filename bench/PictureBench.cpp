// Reading pictures that ask for much more work than their size suggests.
//   RepeatedFullFrameMetafile  a placeable metafile of 4000 x 4000 pixels
//                              repeating one full-frame ellipse 100,000 times
//                              (1.4 MB); goal: under one second, whatever
//                              the number of records
//   IconWith65535Entries       an icon file whose directory lists 65,535
//                              entries of one 256 x 256 image; goal: under
//                              50 ms, as for an icon of a few entries
#include <QByteArray>
#include <benchmark/benchmark.h>

#include "media/Picture.h"

using namespace brenko;

namespace {

void put16(QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void put32(QByteArray& b, quint32 v) { put16(b, int(v & 0xFFFF)), put16(b, int(v >> 16)); }

QByteArray RepeatedEllipses(int side, int count) {
    QByteArray f;
    put32(f, 0x9AC6CDD7u), put16(f, 0), put16(f, 0), put16(f, 0), put16(f, side), put16(f, side), put16(f, 96);
    put32(f, 0), put16(f, 0);
    put16(f, 1), put16(f, 9), put16(f, 0x0300), put32(f, 0), put16(f, 8), put32(f, 0), put16(f, 0);
    put32(f, 7), put16(f, 0x02FC), put16(f, 0), put32(f, 0x0000FF), put16(f, 0);   // a red brush
    put32(f, 4), put16(f, 0x012D), put16(f, 0);
    for (int i = 0; i < count; ++i) put32(f, 7), put16(f, 0x0418), put16(f, side), put16(f, side), put16(f, 0), put16(f, 0);
    put32(f, 3), put16(f, 0);
    return f;
}

QByteArray IconDirectory(int entries) {
    constexpr int kSide = 256;
    QByteArray dib;
    put32(dib, 40), put32(dib, kSide), put32(dib, 2 * kSide), put16(dib, 1), put16(dib, 32);
    for (int i = 0; i < 6; ++i) put32(dib, 0);
    dib.append(QByteArray(kSide * kSide * 4, '\x7F')).append(QByteArray(kSide / 8 * kSide, '\0'));
    QByteArray f;
    put16(f, 0), put16(f, 1), put16(f, entries);
    for (int i = 0; i < entries; ++i)
        f.append(4, '\0'), put16(f, 1), put16(f, 32), put32(f, quint32(dib.size())), put32(f, quint32(6 + 16 * entries));
    return f + dib;
}

void RepeatedFullFrameMetafile(benchmark::State& state) {
    const QByteArray bytes = RepeatedEllipses(4000, 100000);
    for (auto _ : state) benchmark::DoNotOptimize(ReadPicture(bytes));
}
BENCHMARK(RepeatedFullFrameMetafile)->Unit(benchmark::kMillisecond)->UseRealTime();

void IconWith65535Entries(benchmark::State& state) {
    const QByteArray bytes = IconDirectory(65535);
    for (auto _ : state) benchmark::DoNotOptimize(ReadPicture(bytes));
}
BENCHMARK(IconWith65535Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
