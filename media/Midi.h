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

// FluidSynth with the SoundFont of "[Sound] SoundFont=" in the settings file,
// else the first installed General MIDI SoundFont.
std::unique_ptr<MidiOut> DefaultMidiOut(Runtime& rt);

// The runtime's one instance (made on first use).
clMIDI& Midi(Runtime& rt);

}  // namespace brenko
