// The media-control layer: devices that play one file each, addressed by
// an alias ("AVIFile" is the video, "mysound" the sound of the commands),
// and the command strings of the name MULTIMEDIA over the same devices.
//
// Commands 2 and 14 call the devices' operations directly with file names,
// so that no path ever stands inside a command text. The string parser
// honours double quotes and serves any alias.
//
// Without the media module, playing runs on the runtime's monotonic clock:
// position, mode and the end of a waited play behave the same with or
// without a sound device (a machine without one plays into nothing at
// real-time speed). A file the module decodes (video, compressed sound)
// takes them from its player.
#pragma once
#include <QRect>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "media/Midi.h"
#include "media/SoundWave.h"
#include "platform/MediaModule.h"

namespace brenko {

struct Runtime;
class Clock;

// Result codes of the devices and the parser; each has a text of its own
// (MediaErrorText), the success code too.
enum MediaError : int {
    kMediaOk = 0,
    kMediaNoCommand = 1,
    kMediaUnknownCommand = 2,
    kMediaUnclosedQuote = 3,
    kMediaNotOpen = 4,
    kMediaFileNotFound = 5,
    kMediaBadFile = 6,
    kMediaAliasInUse = 7,
    kMediaMissingParameter = 8,
    kMediaBadParameter = 9,
    kMediaOutOfRange = 10,
    kMediaBadTimeFormat = 11,
    kMediaUnknownItem = 12,
    kMediaUnknownType = 13,
    kMediaCannotPlay = 14,
    kMediaStopped = 15,      // a waited play broken off
};
QString MediaErrorText(int code);

enum class MediaType { Wave, Sequencer, MpegVideo, AviVideo, Other };
// The type of a file by its extension.
MediaType MediaTypeOf(const QString& fileName);
const char* MediaTypeName(MediaType t);

class MediaDevice {
public:
    // output: the sound output module, or null to play into nothing.
    explicit MediaDevice(const Clock& clock, const MediaModuleApi* output = nullptr)
        : clock_(clock), output_(output) {}
    ~MediaDevice();
    MediaDevice(const MediaDevice&) = delete;
    MediaDevice& operator=(const MediaDevice&) = delete;

    // Opens the native file; a wave is read (bounded) and its length known.
    // Other files are decoded by the module's player where it is there; an
    // AVI without it plays on the clock for the length its header gives,
    // other files cannot be played without it.
    int open(const QString& nativePath, MediaType type);
    MediaType type() const { return type_; }
    const QString& file() const { return file_; }
    bool canPlay() const {
        return wave_.has_value() || videoLength_ >= 0 || player_ || (midi_ && sequencer && sequencer->isOpen());
    }
    // Whether the module's player decodes the file.
    bool decoded() const { return player_ != nullptr; }
    // Where a decoded video's pictures go (null: nowhere).
    void setFrameSink(MediaFrameSink sink, void* context);
    // A play that has ended whose last samples are still on their way out.
    bool draining() const;

    // from/to in milliseconds; without from, from where it stands.
    int play(std::optional<int64_t> from, std::optional<int64_t> to, bool repeat);
    int pause();
    int resume();
    int stop();
    int seek(int64_t ms);   // stops there, as the classic devices do

    enum class Mode { Stopped, Playing, Paused };
    Mode mode() const;
    QString modeText() const;
    bool playing() const { return mode() == Mode::Playing; }
    int64_t position() const;
    int64_t length() const;

    int volume() const { return volume_; }
    void setVolume(int v);   // clamped to 0..1000
    bool audio() const { return audio_; }
    void setAudio(bool on);
    QRect window;           // "put ... window at"
    int breakKey = 27;
    QSize natural;          // pixels; 0 for sound
    // The length of a file that is no wave or MIDI file, from the decoder
    // or else an AVI file's header (-1: none).
    int64_t videoLength_ = -1;
    const std::optional<WaveData>& wave() const { return wave_; }
    // The synthesizer that plays a MIDI file (given before open; the file
    // cannot be played without it).
    std::unique_ptr<SynthMidiOut> sequencer;
    // What shows the device (a video's widget); dropped with the device.
    std::shared_ptr<void> view;

private:
    void settle() const;    // reaches the end of a play that ran out
    void startOutput();     // the sound from the position on, if there is an output
    void stopOutput();
    void closePlayer();
    const Clock& clock_;
    mutable void* player_ = nullptr;
    const MediaModuleApi* output_;
    mutable void* stream_ = nullptr;
    // A stream whose time is up but whose last samples may still be on
    // their way to the speaker: stopped with the next start, stop or close.
    mutable void* draining_ = nullptr;
    int volume_ = 1000;
    bool audio_ = true;
    QString file_;
    MediaType type_ = MediaType::Other;
    std::optional<WaveData> wave_;
    std::optional<MidiFileTiming> midi_;
    QByteArray midiBytes_;
    mutable Mode mode_ = Mode::Stopped;
    mutable int64_t pos_ = 0;        // where it stood at startedAt_
    mutable int64_t startedAt_ = 0;  // monotonic ms of the last start
    int64_t from_ = 0, to_ = 0;
    bool repeat_ = false;
};

// The open devices by upper-case alias, and what MULTIMEDIA last gave.
class MediaDevices {
public:
    explicit MediaDevices(Runtime& rt);
    ~MediaDevices();

    MediaDevice* find(const QString& alias) const;
    MediaDevice* video() const { return find(QStringLiteral("AVIFILE")); }
    MediaDevice* sound() const { return find(QStringLiteral("MYSOUND")); }
    // A device on the run's clock with the sound output, which is loaded
    // here on first use (a module that cannot be loaded: one box, then
    // sounds play into nothing).
    std::unique_ptr<MediaDevice> makeDevice();
    // Closes a device of that alias and opens the file under it.
    int open(const QString& alias, const QString& nativePath, MediaType type, MediaDevice** out = nullptr);
    void close(const QString& alias);
    void closeAll();

    // The wave played "directly" (not through an alias).
    std::unique_ptr<MediaDevice> direct;
    // A beep's sound file played through the module (a new beep ends the
    // last one); false where the module is missing or cannot play it. A
    // missing module shows no box here: the caller rings the bell instead.
    bool playBeep(const QString& nativePath);
    std::unique_ptr<MediaDevice> beep;

    // One command string: the result code, the reply in reply.
    int send(const QString& command, QString& reply);

    // Blocks (letting windows repaint) until the device's play ends, the
    // run stops or the break key goes down; false when it was broken off.
    bool waitForEnd(MediaDevice& device);

    bool used = false;       // MULTIMEDIA was assigned once
    QString lastReply;
    QString lastError;

private:
    int status(MediaDevice& d, const QString& item, QString& reply);
    Runtime& rt_;
    std::map<QString, std::unique_ptr<MediaDevice>> devices_;
    bool outputTried_ = false;
    const MediaModuleApi* output_ = nullptr;
};

MediaDevices& Devices(Runtime& rt);

// The device "status ALIAS ITEM" reply (empty when not open or unknown).
QString MediaStatus(Runtime& rt, const QString& alias, const QString& item);

// Stops wave playback, ends the MIDI output, closes the sound device.
void StopAllSound(Runtime& rt);
// Closes the video if it is open.
void CloseVideo(Runtime& rt);

// Commands 2 and 14 and the names SOUND., VIDEO., MULTIMEDIA,
// MULTIMEDIAFEHLER.
void registerSoundCommands(Runtime& rt);

}  // namespace brenko
