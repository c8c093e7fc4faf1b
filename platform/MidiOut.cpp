/*
 * Plays MIDI through a FluidSynth library loaded with dlopen, so a missing library only makes open
 * fail with NoLibrary. loadSynth resolves the functions into a Synth table cached per library
 * name. open builds settings, synthesizer and sound font inside an Impl and tries a PulseAudio,
 * then an ALSA driver; without one it starts a clock-driven render thread, or for a manual sink
 * leaves rendering to render(). send maps short messages onto the synthesizer, and playFile and
 * stopFile drive its optional file player.
 */
#include "platform/MidiOut.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/InputFile.h"

namespace brenko {

namespace {

// The few functions of FluidSynth 2's C interface used here, declared as the
// library exports them (no development headers needed).
struct fluid_settings_t;
struct fluid_synth_t;
struct fluid_audio_driver_t;
struct fluid_player_t;
using LogFunction = void (*)(int, const char*, void*);

// One function per used symbol, null where the library lacks it; ok means everything open and send
// need is present, files that the player functions and allNotesOff are too.
struct Synth {
    fluid_settings_t* (*newSettings)() = nullptr;
    void (*deleteSettings)(fluid_settings_t*) = nullptr;
    int (*setStr)(fluid_settings_t*, const char*, const char*) = nullptr;
    int (*setInt)(fluid_settings_t*, const char*, int) = nullptr;
    int (*setNum)(fluid_settings_t*, const char*, double) = nullptr;
    fluid_synth_t* (*newSynth)(fluid_settings_t*) = nullptr;
    void (*deleteSynth)(fluid_synth_t*) = nullptr;
    int (*sfload)(fluid_synth_t*, const char*, int) = nullptr;
    int (*noteOn)(fluid_synth_t*, int, int, int) = nullptr;
    int (*noteOff)(fluid_synth_t*, int, int) = nullptr;
    int (*cc)(fluid_synth_t*, int, int, int) = nullptr;
    int (*programChange)(fluid_synth_t*, int, int) = nullptr;
    int (*pitchBend)(fluid_synth_t*, int, int) = nullptr;
    int (*channelPressure)(fluid_synth_t*, int, int) = nullptr;
    int (*keyPressure)(fluid_synth_t*, int, int, int) = nullptr;
    int (*writeFloat)(fluid_synth_t*, int, void*, int, int, void*, int, int) = nullptr;
    fluid_audio_driver_t* (*newDriver)(fluid_settings_t*, fluid_synth_t*) = nullptr;
    void (*deleteDriver)(fluid_audio_driver_t*) = nullptr;
    LogFunction (*setLog)(int, LogFunction, void*) = nullptr;
    int (*allNotesOff)(fluid_synth_t*, int) = nullptr;
    // The file player (optional: single notes work without it).
    fluid_player_t* (*newPlayer)(fluid_synth_t*) = nullptr;
    void (*deletePlayer)(fluid_player_t*) = nullptr;
    int (*playerAddMem)(fluid_player_t*, const void*, size_t) = nullptr;
    int (*playerPlay)(fluid_player_t*) = nullptr;
    int (*playerStop)(fluid_player_t*) = nullptr;
    int (*playerSeek)(fluid_player_t*, int) = nullptr;
    int (*playerSetLoop)(fluid_player_t*, int) = nullptr;
    bool ok = false;
    bool files = false;
};

// Loaded once per library name and kept for the life of the process: the
// audio threads it starts must never outlive its code. A missing library is
// tried again next time (it may have been installed meanwhile).
const Synth* loadSynth(const char* library) {
    // The mutex serialises loading and lookup; std::map keeps each node in place on later inserts,
    // so handed-out pointers stay valid for the whole process.
    static std::mutex m;
    static std::map<std::string, Synth> loaded;   // nodes stay put: callers keep pointers
    std::lock_guard lock(m);
    const std::string key(library);
    if (auto it = loaded.find(key); it != loaded.end()) return &it->second;
    void* lib = ::dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return nullptr;
    Synth s;
    // Casts dlsym's result to the member's own pointer type, so each line below takes its
    // signature from the declarations in Synth.
    auto get = [lib](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name)); };
    get(s.newSettings, "new_fluid_settings");
    get(s.deleteSettings, "delete_fluid_settings");
    get(s.setStr, "fluid_settings_setstr");
    get(s.setInt, "fluid_settings_setint");
    get(s.setNum, "fluid_settings_setnum");
    get(s.newSynth, "new_fluid_synth");
    get(s.deleteSynth, "delete_fluid_synth");
    get(s.sfload, "fluid_synth_sfload");
    get(s.noteOn, "fluid_synth_noteon");
    get(s.noteOff, "fluid_synth_noteoff");
    get(s.cc, "fluid_synth_cc");
    get(s.programChange, "fluid_synth_program_change");
    get(s.pitchBend, "fluid_synth_pitch_bend");
    get(s.channelPressure, "fluid_synth_channel_pressure");
    get(s.keyPressure, "fluid_synth_key_pressure");
    get(s.writeFloat, "fluid_synth_write_float");
    get(s.newDriver, "new_fluid_audio_driver");
    get(s.deleteDriver, "delete_fluid_audio_driver");
    get(s.setLog, "fluid_set_log_function");
    get(s.allNotesOff, "fluid_synth_all_notes_off");
    get(s.newPlayer, "new_fluid_player");
    get(s.deletePlayer, "delete_fluid_player");
    get(s.playerAddMem, "fluid_player_add_mem");
    get(s.playerPlay, "fluid_player_play");
    get(s.playerStop, "fluid_player_stop");
    get(s.playerSeek, "fluid_player_seek");
    get(s.playerSetLoop, "fluid_player_set_loop");
    // allNotesOff belongs to files because stopFile uses it to silence notes the file left
    // sounding; ok does not need it.
    s.files = s.allNotesOff && s.newPlayer && s.deletePlayer && s.playerAddMem && s.playerPlay && s.playerStop &&
              s.playerSeek && s.playerSetLoop;
    s.ok = s.newSettings && s.deleteSettings && s.setStr && s.setInt && s.setNum && s.newSynth && s.deleteSynth &&
           s.sfload && s.noteOn && s.noteOff && s.cc && s.programChange && s.pitchBend && s.channelPressure &&
           s.keyPressure && s.writeFloat && s.newDriver && s.deleteDriver && s.setLog;
    // An incomplete library is closed and not cached, so the next call loads it again.
    if (!s.ok) {
        ::dlclose(lib);
        return nullptr;
    }
    // Its messages would land on the script's standard output's neighbour,
    // stderr, for every missing audio server: the caller reports failures.
    for (int level = 0; level <= 4; ++level) s.setLog(level, nullptr, nullptr);
    return &loaded.emplace(key, s).first->second;
}

// Decides whether the pulseaudio driver is worth trying: PULSE_SERVER set at all, even empty, or a
// native socket under XDG_RUNTIME_DIR.
bool pulseServerThere() {
    if (qEnvironmentVariableIsSet("PULSE_SERVER")) return true;
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !dir.isEmpty() && QFile::exists(dir + QStringLiteral("/pulse/native"));
}

// A playback PCM node such as pcmC0D0p means ALSA has an output; QDir::System is needed because
// device nodes are not regular files.
bool alsaPlaybackThere() {
    return !QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcmC*D*p")}, QDir::System | QDir::Files).isEmpty();
}

// 2 << 30 is 2147483648 bytes (2 GiB), the largest file IsSoundFontFile accepts.
constexpr qint64 kSoundFontBound = 2ll << 30;

}  // namespace

struct SynthMidiOut::Impl {
    const Synth* api = nullptr;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    fluid_player_t* player = nullptr;
    QString driverName;
    std::thread silent;
    std::atomic<bool> stop{false};

    // The render thread is stopped and joined first, so it never calls writeFloat on a deleted
    // synthesizer; the handles then go in reverse order of creation, nulls skipped, which also
    // tidies an Impl that open abandoned halfway.
    ~Impl() {
        stop.store(true, std::memory_order_release);
        if (silent.joinable()) silent.join();
        if (player) api->deletePlayer(player);
        if (driver) api->deleteDriver(driver);
        if (synth) api->deleteSynth(synth);
        if (settings) api->deleteSettings(settings);
    }

    // Renders block after block on the clock, as a sound card would take them.
    void runSilent(std::function<void(const float*, const float*, int)> tap) {
        using clock = std::chrono::steady_clock;
        std::vector<float> left(kSilentPeriod), right(kSilentPeriod);
        // Multiplying before dividing keeps the nanoseconds exact to one; for example, 256 frames
        // at 44100 Hz give 5804988 ns.
        const auto period = std::chrono::nanoseconds(1'000'000'000ll * kSilentPeriod / kSampleRate);
        auto next = clock::now();
        while (!stop.load(std::memory_order_acquire)) {
            api->writeFloat(synth, kSilentPeriod, left.data(), 0, 1, right.data(), 0, 1);
            if (tap) tap(left.data(), right.data(), kSilentPeriod);
            // The deadline advances by whole periods from the previous one, not from now, so time
            // spent rendering and in the tap does not add up as drift.
            next += period;
            const auto now = clock::now();
            // After a stall (a suspended machine) no burst to catch up.
            if (now - next > std::chrono::milliseconds(100)) next = now;
            std::this_thread::sleep_until(next);
        }
    }
};

SynthMidiOut::SynthMidiOut(SynthOptions options) : options_(std::move(options)) {}
SynthMidiOut::~SynthMidiOut() { close(); }

bool SynthMidiOut::isOpen() const { return impl_ != nullptr; }

// Calling it while open does nothing. On any failure error_ says why and the half-built Impl is
// freed by its destructor, so impl_ stays null.
bool SynthMidiOut::open() {
    if (impl_) return true;
    const Synth* api = loadSynth(options_.library);
    if (!api) {
        error_ = MidiOutError::NoLibrary;
        return false;
    }
    // Checked before anything is built, so a missing or foreign file reports NoSoundFont without
    // creating a synthesizer.
    if (!IsSoundFontFile(options_.soundFont)) {
        error_ = MidiOutError::NoSoundFont;
        return false;
    }
    auto impl = std::make_unique<Impl>();
    impl->api = api;
    impl->settings = api->newSettings();
    if (!impl->settings) {
        error_ = MidiOutError::Failed;
        return false;
    }
    api->setNum(impl->settings, "synth.sample-rate", kSampleRate);
    // Short device buffers, so that a note sounds within a few milliseconds:
    // PulseAudio is asked for one period (5.8 ms), ALSA gets two.
    api->setInt(impl->settings, "audio.period-size", 256);
    api->setInt(impl->settings, "audio.periods", 2);
    impl->synth = api->newSynth(impl->settings);
    if (!impl->synth) {
        error_ = MidiOutError::Failed;
        return false;
    }
    const QByteArray font = QFile::encodeName(options_.soundFont);
    if (api->sfload(impl->synth, font.constData(), 1) < 0) {
        error_ = MidiOutError::NoSoundFont;
        return false;
    }
    // PulseAudio is tried before ALSA; the first driver created wins and its name is kept for
    // driver(). With neither present the list is empty.
    if (options_.sink == SynthOptions::Sink::Device) {
        QList<const char*> drivers;
        if (pulseServerThere()) drivers << "pulseaudio";
        if (alsaPlaybackThere()) drivers << "alsa";
        for (const char* name : drivers) {
            api->setStr(impl->settings, "audio.driver", name);
            if ((impl->driver = api->newDriver(impl->settings, impl->synth))) {
                impl->driverName = QString::fromLatin1(name);
                break;
            }
        }
    }
    // A device sink without a working driver also falls back to the clock thread, so notes still
    // advance and reach the tap; only a manual sink leaves rendering to render().
    if (!impl->driver && options_.sink != SynthOptions::Sink::Manual) {
        // The thread reaches Impl through a raw pointer, and Impl's destructor joins it before any
        // member goes; the tap is copied into the thread.
        Impl* raw = impl.get();
        impl->silent = std::thread([raw, tap = options_.tap] { raw->runSilent(tap); });
    }
    // impl_ is set only here, so every early return above leaves the object closed.
    impl_ = std::move(impl);
    error_ = MidiOutError::None;
    return true;
}

// Status in the low byte, then two data bytes masked to 7 bits: 0x00403C90 is note on, channel 0,
// key 60, velocity 64. Does nothing while closed.
void SynthMidiOut::send(uint32_t message) {
    if (!impl_) return;
    const Synth& f = *impl_->api;
    fluid_synth_t* s = impl_->synth;
    const int status = int(message & 0xFF), d1 = int((message >> 8) & 0x7F), d2 = int((message >> 16) & 0x7F);
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80: f.noteOff(s, channel, d1); break;
    case 0x90: d2 ? f.noteOn(s, channel, d1, d2) : f.noteOff(s, channel, d1); break;
    case 0xA0: f.keyPressure(s, channel, d1, d2); break;
    case 0xB0: f.cc(s, channel, d1, d2); break;
    case 0xC0: f.programChange(s, channel, d1); break;
    case 0xD0: f.channelPressure(s, channel, d1); break;
    // Pitch bend joins the two 7-bit bytes low first: d1 0 and d2 64 give 8192, the centre.
    case 0xE0: f.pitchBend(s, channel, d1 | (d2 << 7)); break;
    default: break;   // no status byte, or a system message: nothing for a synthesizer
    }
}

void SynthMidiOut::close() { impl_.reset(); }

bool SynthMidiOut::render(float* left, float* right, int frames) {
    // Only a manual sink has neither driver nor clock thread, so only then may the caller pull
    // samples; true when writeFloat returns 0.
    if (!impl_ || impl_->driver || impl_->silent.joinable()) return false;
    return impl_->api->writeFloat(impl_->synth, frames, left, 0, 1, right, 0, 1) == 0;
}

bool SynthMidiOut::playFile(const QByteArray& smf, int fromTick, bool loop) {
    stopFile();
    if (!impl_ || !impl_->api->files) return false;
    const Synth& f = *impl_->api;
    fluid_player_t* p = f.newPlayer(impl_->synth);
    if (!p) return false;
    // The player keeps its own copy of the bytes.
    if (f.playerAddMem(p, smf.constData(), size_t(smf.size())) != 0) {
        f.deletePlayer(p);
        return false;
    }
    // -1 loops without end; 1 plays the file once.
    f.playerSetLoop(p, loop ? -1 : 1);
    if (f.playerPlay(p) != 0) {
        f.deletePlayer(p);
        return false;
    }
    // A position is taken only once the player plays (it knows its length then).
    if (fromTick > 0) f.playerSeek(p, fromTick);
    // The player is kept only once it plays, so stopFile never meets a half-set-up one.
    impl_->player = p;
    return true;
}

void SynthMidiOut::stopFile() {
    if (!impl_ || !impl_->player) return;
    const Synth& f = *impl_->api;
    f.playerStop(impl_->player);
    f.deletePlayer(impl_->player);
    impl_->player = nullptr;
    // Channel -1 silences every channel, so notes held by the stopped file don't keep sounding.
    f.allNotesOff(impl_->synth, -1);
}

bool SynthMidiOut::canPlayFiles() {
    const Synth* api = loadSynth(options_.library);
    return api && api->files;
}

QString SynthMidiOut::driver() const { return impl_ ? impl_->driverName : QString(); }

QStringList DefaultSoundFonts() {
    return {QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"), QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"),
            QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2")};
}

bool IsSoundFontFile(const QString& nativePath) {
    if (nativePath.isEmpty()) return false;
    InputFile in;
    // Rejects an empty path, anything that is not a regular file, files under 12 bytes and files
    // over kSoundFontBound.
    if (!in.open(nativePath) || !in.isRegular() || in.size() < 12 || in.size() > kSoundFontBound) return false;
    char head[12];
    if (::pread(in.fd(), head, sizeof head, 0) != ssize_t(sizeof head)) return false;
    // Example: "RIFF", four size bytes left unchecked, then "sfbk" at offset 8, as a SoundFont 2
    // file begins.
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "sfbk", 4) == 0;
}

}  // namespace brenko
