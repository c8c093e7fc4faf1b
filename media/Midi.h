// Single MIDI notes of the sound command: one output per runtime, opened on
// the first message, every message on channel 14 (program change 205,
// note-on 157, control change 189), a short message packed as
// status + data1 * 256 + data2 * 65536. Without an output device the
// messages go nowhere and nothing is reported.
#pragma once
#include <QStringList>
#include <cstdint>

namespace brenko {

struct Runtime;

class clMIDI {
public:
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
    // "Typen", keys "0".."200" up to the first missing one.
    QStringList GetTypeNames();
    // Closes the output.
    void Terminate();

private:
    void send(int status, int data1, int data2);
    Runtime& rt_;
    bool open_ = false;
    int lastNote_ = 0;
};

// The runtime's one instance (made on first use).
clMIDI& Midi(Runtime& rt);

}  // namespace brenko
