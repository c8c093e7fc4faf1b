// Single MIDI notes of the sound command: one output per runtime, opened on
// the first message, every message on channel 14 (program change 205,
// note-on 157, control change 189), a short message packed as
// status + data1 * 256 + data2 * 65536, every data byte within 0..127 (a
// larger one would be read as a status byte). The output is FluidSynth with
// the General MIDI SoundFont; without them (one box names the package) the
// messages go nowhere. Unattended,
// every message is also one line {"kind":"midi","text":"NUMBER"}.
#pragma once
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/MidiOut.h"

namespace brenko {

struct Runtime;

class clMIDI {
public:
    // Makes the output when the first message needs one (tests give a fake).
    using OutputFactory = std::function<std::unique_ptr<MidiOut>(Runtime&)>;

    explicit clMIDI(Runtime& rt) : rt_(rt) {}
    ~clMIDI();
    clMIDI(const clMIDI&) = delete;
    clMIDI& operator=(const clMIDI&) = delete;

    // Opens the output if none is open.
    void Init();
    // True while the output is open.
    bool Ready() const;
    // Program change: the instrument.
    void SetType(int program);
    // Note-on with a velocity from the loudness (0..100); note 0 ends the
    // last note played.
    void PlayNote(int note, int loudness);
    // Pan controller (10) in percent.
    void SetPan(int percent);
    // The instrument names of "MidiTypen.INI" beside the runtime, section
    // "Typen", keys "0".."200" up to the first missing or empty one.
    QStringList GetTypeNames();
    // Closes the output.
    void Terminate();

    void setOutputFactory(OutputFactory factory) { factory_ = std::move(factory); }
    // The packed message (each data byte clamped to 0..127).
    static uint32_t Pack(int status, int data1, int data2);

private:
    void send(int status, int data1, int data2);
    Runtime& rt_;
    OutputFactory factory_;
    std::unique_ptr<MidiOut> out_;
    bool reported_ = false;   // the missing synthesizer was reported once
    int lastNote_ = 0;
};

// A standard MIDI file's timing, read from its tempo map: its length and
// which tick a moment falls on.
struct MidiFileTiming {
    int64_t lengthMs = 0;
    int64_t ticks = 0;   // the last event's tick
    // Tempo segments from their tick on: where they start in milliseconds
    // and how many milliseconds a tick lasts.
    struct Segment {
        int64_t tick;
        double ms;
        double msPerTick;
    };
    std::vector<Segment> segments;
    int64_t tickAt(int64_t ms) const;
};
// Files above this are refused (MIDI files are small; a larger one is no
// music but a mistake).
inline constexpr int64_t kMidiFileBound = 4ll << 20;
// The timing of the bytes of a standard MIDI file, or nothing when they are
// none (wrong tags, no tracks, a zero division, a track cut short).
std::optional<MidiFileTiming> ParseMidiFile(const QByteArray& bytes);

// The synthesizer for MIDI files, with the SoundFont of the single notes.
std::unique_ptr<SynthMidiOut> MidiFileOut(Runtime& rt);

// FluidSynth with the SoundFont of "[Sound] SoundFont=" in the settings file,
// else the first installed General MIDI SoundFont.
std::unique_ptr<MidiOut> DefaultMidiOut(Runtime& rt);

// The runtime's one instance (made on first use).
clMIDI& Midi(Runtime& rt);

}  // namespace brenko
