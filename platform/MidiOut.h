// MIDI output of short messages (status + data1 * 256 + data2 * 65536).
// The synthesizer is FluidSynth in-process, its library loaded only when the
// first message is sent: scripts that play no notes never map it. Without
// the library or a SoundFont the output does not open; without an audio
// device it renders into nothing at real-time speed, so nothing waits or
// fails on a headless machine.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace brenko {

enum class MidiOutError {
    None,
    NoLibrary,     // libfluidsynth is not installed
    NoSoundFont,   // no readable SoundFont file
    Failed,        // the synthesizer refused to start
};

class MidiOut {
public:
    virtual ~MidiOut() = default;
    // True when the output is open afterwards (also when it already was).
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    // Ignored while closed.
    virtual void send(uint32_t message) = 0;
    virtual void close() = 0;
    // Why the last open failed.
    virtual MidiOutError error() const { return MidiOutError::None; }
};

// No device at all: never opens.
class NullMidiOut : public MidiOut {
public:
    bool open() override { return false; }
    bool isOpen() const override { return false; }
    void send(uint32_t) override {}
    void close() override {}
};

struct SynthOptions {
    QString soundFont;   // native path of the SoundFont (.sf2)
    enum class Sink {
        Device,   // PulseAudio or ALSA where there is one, else Silent
        Silent,   // a thread rendering at real-time speed into nothing
        Manual,   // no thread: the owner calls render()
    } sink = Sink::Device;
    // Each block the Silent sink renders, on its thread.
    std::function<void(const float* left, const float* right, int frames)> tap;
    const char* library = "libfluidsynth.so.3";
};

class SynthMidiOut : public MidiOut {
public:
    explicit SynthMidiOut(SynthOptions options);
    ~SynthMidiOut() override;
    bool open() override;
    bool isOpen() const override;
    void send(uint32_t message) override;
    void close() override;
    MidiOutError error() const override { return error_; }

    // A standard MIDI file (read bounded by the caller) through the
    // synthesizer's own file player, from a tick on, once or round and
    // round; false when the output is closed or the library has no player.
    // A file playing before is stopped.
    bool playFile(const QByteArray& smf, int fromTick, bool loop);
    // Ends the file and every note it left sounding.
    void stopFile();
    // Whether the library has the file player (loads it, opens nothing).
    bool canPlayFiles();

    // Manual sink: the next frames of both channels; false when closed.
    bool render(float* left, float* right, int frames);
    // The audio driver in use ("pulseaudio", "alsa"), empty for the silent
    // and manual sinks.
    QString driver() const;
    static constexpr int kSampleRate = 44100;
    static constexpr int kSilentPeriod = 64;   // frames per block of the silent sink

private:
    struct Impl;
    SynthOptions options_;
    std::unique_ptr<Impl> impl_;
    MidiOutError error_ = MidiOutError::None;
};

// The SoundFonts tried when the settings name none, best first.
QStringList DefaultSoundFonts();
// Whether the file can be handed to the synthesizer: a regular file of a
// bounded size that starts as a SoundFont does (a FIFO or a device would
// hang the loader).
bool IsSoundFontFile(const QString& nativePath);

}  // namespace brenko
