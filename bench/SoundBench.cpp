// A wave file played by the sound command, from the command to the first
// samples the sound output takes (the media module's own record of its
// first read), on a real output device: run by bench/sound.sh against a
// private PulseAudio daemon (skipped without the module or a device).
//   ToneToFirstSample   goal: under 50 ms (max reported too)
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>

#include "core/Runtime.h"
#include "media/Multimedia.h"
#include "platform/MediaModule.h"
#include "startup/Startup.h"

using namespace brenko;

namespace {

long long nowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000ll + ts.tv_nsec;
}

// 300 ms of a 440 Hz tone, 44.1 kHz stereo 16 bit.
QByteArray tone() {
    const int rate = 44100, frames = rate * 3 / 10;
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const auto v = int16_t(8000 * std::sin(2 * M_PI * 440 * i / rate));
        for (int c = 0; c < 2; ++c) data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    auto le = [](QByteArray& b, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b += char((v >> (8 * i)) & 0xFF);
    };
    QByteArray w("RIFF");
    le(w, uint32_t(36 + data.size()), 4);
    w += "WAVEfmt ";
    for (auto [v, n] : {std::pair{16u, 4}, {1u, 2}, {2u, 2}, {uint32_t(rate), 4}, {uint32_t(rate * 4), 4}, {4u, 2}, {16u, 2}})
        le(w, v, n);
    w += "data";
    le(w, uint32_t(data.size()), 4);
    return w + data;
}

void ToneToFirstSample(benchmark::State& state) {
    const MediaModuleApi* api = MediaModule();
    if (!api) {
        state.SkipWithError("the media module is not loaded (BRENKO_MEDIA_MODULE)");
        return;
    }
    QTemporaryDir dir;
    Runtime rt;
    InstallSubsystems(rt);
    rt.services.paths = PathLayer(dir.filePath(QStringLiteral("prefix")));
    rt.services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
    {
        QFile f(rt.paths().toNative(QStringLiteral("C:\\ton.wav")));
        if (!f.open(QIODevice::WriteOnly) || f.write(tone()) <= 0) {
            state.SkipWithError("cannot write the tone");
            return;
        }
    }
    const auto sound = rt.commands.handler(14);
    double worst = 0;
    for (auto _ : state) {
        sound(rt, QStringLiteral("|P"));
        const long long start = nowNs();
        sound(rt, QStringLiteral("C:\\ton.wav|F"));
        long long first = 0;
        while ((first = api->firstWriteNs()) < start && nowNs() - start < 2'000'000'000ll)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (first < start) {
            state.SkipWithError("no output device took the samples");
            return;
        }
        const double s = double(first - start) / 1e9;
        worst = std::max(worst, s);
        state.SetIterationTime(s);
    }
    state.counters["max_ms"] = worst * 1000;
    sound(rt, QStringLiteral("|P"));
}
BENCHMARK(ToneToFirstSample)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
