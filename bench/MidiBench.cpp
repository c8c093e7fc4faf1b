// Single MIDI notes through FluidSynth (skipped where it or the SoundFont is
// not installed). The output renders into the silent real-time sink, as on
// a machine without a sound card, so the figures leave out the card's own
// buffer (256 frames, 5.8 ms at 44.1 kHz, two of them with ALSA).
//   MidiNoteOnToOutput   from PlayNote to the end of the first rendered block
//                        that sounds; goal: under 10 ms (max reported too)
//   MidiOpenOutput       the first message of a run: loading the library and
//                        the SoundFont, starting the synthesizer
#include <QString>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/Runtime.h"
#include "media/Midi.h"
#include "platform/MidiOut.h"

using namespace brenko;

namespace {

using Clock = std::chrono::steady_clock;

struct Probe {
    std::atomic<bool> armed{false};
    std::atomic<bool> silent{false};
    std::atomic<Clock::rep> soundedAt{0};
    void onBlock(const float* l, const float* r, int n) {
        float peak = 0;
        for (int i = 0; i < n; ++i) peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
        if (peak < 1e-4f) silent = true;
        if (armed && peak > 1e-3f) {
            armed = false;
            soundedAt = Clock::now().time_since_epoch().count();
        }
    }
};

SynthOptions silentSink(Probe* probe) {
    SynthOptions o;
    o.soundFont = DefaultSoundFonts().value(0);
    o.sink = SynthOptions::Sink::Silent;
    if (probe) o.tap = [probe](const float* l, const float* r, int n) { probe->onBlock(l, r, n); };
    return o;
}

void waitFor(const std::atomic<bool>& flag, bool value) {
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (flag.load() != value && Clock::now() < end) std::this_thread::yield();
}

void MidiNoteOnToOutput(benchmark::State& state) {
    Probe probe;   // outlives the runtime, whose output's thread calls it
    Runtime rt;
    SynthMidiOut* out = nullptr;
    clMIDI& midi = Midi(rt);
    midi.setOutputFactory([&](Runtime&) {
        auto o = std::make_unique<SynthMidiOut>(silentSink(&probe));
        out = o.get();
        return o;
    });
    midi.Init();
    if (!midi.Ready()) {
        state.SkipWithError("FluidSynth or its SoundFont is not installed");
        return;
    }
    double worst = 0;
    int note = 0;
    for (auto _ : state) {
        out->send(clMIDI::Pack(189, 120, 0));   // all sound off
        probe.silent = false;
        waitFor(probe.silent, true);
        probe.armed = true;
        const auto start = Clock::now();
        midi.PlayNote(48 + note++ % 24, 100);
        waitFor(probe.armed, false);
        const double s = std::chrono::duration<double>(Clock::duration(probe.soundedAt.load()) -
                                                       start.time_since_epoch()).count();
        worst = std::max(worst, s);
        state.SetIterationTime(s);
    }
    state.counters["max_ms"] = worst * 1000;
    midi.Terminate();
}
BENCHMARK(MidiNoteOnToOutput)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void MidiOpenOutput(benchmark::State& state) {
    for (auto _ : state) {
        SynthMidiOut out(silentSink(nullptr));
        if (!out.open()) {
            state.SkipWithError("FluidSynth or its SoundFont is not installed");
            return;
        }
        out.close();
    }
}
BENCHMARK(MidiOpenOutput)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
