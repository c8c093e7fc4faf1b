/*
 * Drives the single MIDI notes of the sound command and reads the timing of MIDI files. clMIDI
 * packs each short message, reports it as one line when the run is unattended, opens its output
 * lazily through Init on every send, and sends the message only while that output is open.
 * Terminate closes the output but keeps the object, so the next message opens it again.
 * synthOptions picks the SoundFont for both the note output and the file synthesizer.
 * ParseMidiFile walks the chunks and events of a standard MIDI file to collect tempo changes and
 * the last tick, and builds millisecond segments that MidiFileTiming::tickAt searches to turn a
 * time back into a tick.
 */
#include "media/Midi.h"

#include <algorithm>
#include <cmath>

#include "core/Runtime.h"
#include "media/Media.h"
#include "platform/MidiOut.h"
#include "system/IniFile.h"

namespace brenko {

namespace {

// These are the status bytes 0xCD, 0x9D and 0xBD. The MIDI command (program change, note-on,
// control change) sits in the high nibble and channel index 13 in the low one.
constexpr int kProgramChange = 205;   // channel 14
constexpr int kNoteOn = 157;
constexpr int kControlChange = 189;
constexpr int kPanController = 10;
constexpr int kLastTypeKey = 200;

// A data byte must keep its top bit clear, so every data value is clamped to 0..127 before
// packing.
int dataByte(int v) { return std::clamp(v, 0, 127); }

QString settingOf(Runtime& rt, const QString& section, const QString& key) {
    return SettingValue(rt, section, key).value_or(QString());
}

}  // namespace

namespace {

// An explicit "[Sound] SoundFont=" path wins and is mapped to a native path. Otherwise the first
// default file that passes IsSoundFontFile is used. When none does, soundFont stays empty and the
// output reports the missing SoundFont when it opens.
SynthOptions synthOptions(Runtime& rt) {
    SynthOptions options;
    const QString chosen = settingOf(rt, QStringLiteral("Sound"), QStringLiteral("SoundFont"));
    if (!chosen.isEmpty()) {
        options.soundFont = rt.paths().toNative(chosen);
    } else {
        for (const QString& f : DefaultSoundFonts())
            if (IsSoundFontFile(f)) {
                options.soundFont = f;
                break;
            }
    }
    return options;
}

// Reads `bytes` big-endian bytes from `at`; callers check the bounds first. For example, the bytes
// 00 00 00 06 give 6.
uint32_t be(const QByteArray& b, qsizetype at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | uint8_t(b[at + i]);
    return v;
}

}  // namespace

std::unique_ptr<MidiOut> DefaultMidiOut(Runtime& rt) { return std::make_unique<SynthMidiOut>(synthOptions(rt)); }
std::unique_ptr<SynthMidiOut> MidiFileOut(Runtime& rt) { return std::make_unique<SynthMidiOut>(synthOptions(rt)); }

std::optional<MidiFileTiming> ParseMidiFile(const QByteArray& b) {
    if (b.size() < 14 || !b.startsWith("MThd")) return std::nullopt;
    const uint32_t headLen = be(b, 4, 4);
    // headLen of at least 6 guarantees that the format, track count and division fields at offsets
    // 8..13 lie inside the header. The upper bound keeps the whole header within the bytes.
    if (headLen < 6 || headLen > uint32_t(b.size()) - 8) return std::nullopt;
    const uint32_t tracks = be(b, 10, 2), division = be(b, 12, 2);
    if (tracks == 0 || division == 0) return std::nullopt;
    // A tick is a share of a quarter note (tempo-dependent) or, with a
    // negative top byte, of a SMPTE frame (fixed).
    const bool smpte = division & 0x8000;
    // The top byte is the negative frame rate in two's complement, and the low byte is ticks per
    // frame. For example, 0xE728 gives 256 - 0xE7 = 25 frames and 0x28 = 40 ticks, so 1000 ticks a
    // second and 1 ms a tick.
    const double smpteMsPerTick = smpte ? 1000.0 / (double(256 - (division >> 8)) * double(division & 0xFF)) : 0;
    if (smpte && (division & 0xFF) == 0) return std::nullopt;
    std::vector<std::pair<int64_t, uint32_t>> tempos;   // tick, microseconds per quarter
    int64_t lastTick = 0;
    qsizetype at = 8 + qsizetype(headLen);
    uint32_t found = 0;
    // Stops after the declared number of track chunks, or when no chunk header of 8 bytes fits any
    // more.
    while (found < tracks && at + 8 <= b.size()) {
        const uint32_t len = be(b, at + 4, 4);
        if (len > uint32_t(b.size() - at - 8)) return std::nullopt;
        const bool track = b.mid(at, 4) == "MTrk";
        qsizetype p = at + 8;
        const qsizetype end = p + qsizetype(len);
        // `at` moves past the chunk before the kind is checked, so a skipped chunk and a track
        // both leave it at the next chunk.
        at = end;
        if (!track) continue;   // chunks of other kinds are skipped
        ++found;
        int64_t tick = 0;
        int running = 0;
        // Reads a variable-length quantity of at most four bytes (28 bits). It fails when the
        // track ends mid-number or a fourth byte still has its continuation bit set.
        auto varlen = [&](uint32_t& v) {
            v = 0;
            for (int i = 0; i < 4; ++i) {
                if (p >= end) return false;
                const uint8_t c = uint8_t(b[p++]);
                v = v << 7 | (c & 0x7F);
                if (!(c & 0x80)) return true;
            }
            return false;
        };
        while (p < end) {
            uint32_t delta = 0;
            if (!varlen(delta)) return std::nullopt;
            tick += delta;
            if (p >= end) return std::nullopt;
            int status = uint8_t(b[p]);
            // A byte with the top bit clear is data under running status: the previous channel
            // status is reused and the byte is not consumed here. Without an earlier status, the
            // file is refused.
            if (status & 0x80) ++p;
            else if (running) status = running;
            else return std::nullopt;
            if (status == 0xFF) {
                if (p >= end) return std::nullopt;
                const int type = uint8_t(b[p++]);
                uint32_t n = 0;
                if (!varlen(n) || n > uint32_t(end - p)) return std::nullopt;
                if (type == 0x51 && n == 3) tempos.emplace_back(tick, be(b, p, 3));
                p += n;
                if (type == 0x2F) break;   // end of track
            } else if (status == 0xF0 || status == 0xF7) {
                uint32_t n = 0;
                if (!varlen(n) || n > uint32_t(end - p)) return std::nullopt;
                p += n;
                // A SysEx message cancels running status, so a following data byte without a
                // status is refused. A meta event leaves running status as it is.
                running = 0;
            } else if (status >= 0x80 && status < 0xF0) {
                running = status;
                // Program change (0xC0) and channel pressure (0xD0) carry one data byte; every
                // other channel message carries two.
                const int data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                if (end - p < data) return std::nullopt;
                p += data;
            } else {
                return std::nullopt;   // a system common message has no place in a file
            }
        }
        // Tracks play side by side, so the file's length is the latest end tick over all tracks,
        // not their sum.
        lastTick = std::max(lastTick, tick);
    }
    if (found == 0) return std::nullopt;
    MidiFileTiming t;
    t.ticks = lastTick;
    if (smpte) {
        t.segments.push_back({0, 0, smpteMsPerTick});
    } else {
        // The stable sort keeps file order among tempo changes on the same tick, so the later one
        // overwrites the earlier one below.
        std::stable_sort(tempos.begin(), tempos.end(), [](auto& x, auto& y) { return x.first < y.first; });
        // 500 ms a quarter divided by the ticks per quarter. At a division of 480, that is about
        // 1.0417 ms a tick.
        double msPerTick = 500.0 / division;   // 120 beats a minute until a tempo is set
        t.segments.push_back({0, 0, msPerTick});
        for (const auto& [tick, us] : tempos) {
            if (us == 0) continue;
            const auto& last = t.segments.back();
            const double ms = last.ms + double(tick - last.tick) * last.msPerTick;
            const double per = us / 1000.0 / division;
            // With division 480, a 600000 µs tempo at tick 960 starts at 0 + 960 × 1.0417 = 1000
            // ms and lasts 600000 / 1000 / 480 = 1.25 ms a tick. On the same tick as the last
            // segment, it only replaces that segment's rate.
            if (tick == last.tick) t.segments.back().msPerTick = per;
            else t.segments.push_back({tick, ms, per});
        }
    }
    const auto& last = t.segments.back();
    const double ms = last.ms + double(lastTick - last.tick) * last.msPerTick;
    // The length is capped at 24 hours, so extreme tick counts or tempos cannot overflow the
    // conversion to int64_t.
    t.lengthMs = int64_t(std::min(ms, 24.0 * 3600 * 1000));
    return t;
}

int64_t MidiFileTiming::tickAt(int64_t ms) const {
    if (segments.empty() || ms <= 0) return 0;
    // upper_bound finds the first segment starting after `ms`, and the one before it contains
    // `ms`. The first segment starts at 0 ms and `ms` is positive here, so std::prev is always
    // valid.
    auto it = std::upper_bound(segments.begin(), segments.end(), double(ms),
                               [](double v, const Segment& s) { return v < s.ms; });
    const Segment& s = *std::prev(it);
    if (s.msPerTick <= 0) return s.tick;
    // Within the segment, the elapsed milliseconds divided by its rate give the ticks; the result
    // never exceeds the last event's tick. With the segment {960, 1000 ms, 1.25}, 1500 ms gives
    // 960 + 400 = 1360.
    return std::min<int64_t>(ticks, s.tick + int64_t((double(ms) - s.ms) / s.msPerTick));
}

clMIDI::~clMIDI() { Terminate(); }

void clMIDI::Init() {
    if (Ready()) return;
    // A test factory, when set, replaces the FluidSynth output. The output object is made once and
    // kept, even when opening it fails.
    if (!out_) out_ = factory_ ? factory_(rt_) : DefaultMidiOut(rt_);
    // A failed open is retried on each later message, because Ready stays false.
    if (!out_ || out_->open()) return;
    // One box per run, naming what to install; the notes then go nowhere
    // and the script goes on.
    const MidiOutError why = out_->error();
    // reported_ limits the box to one per clMIDI, however often opening fails.
    if (reported_ || why == MidiOutError::None) return;
    reported_ = true;
    QString text;
    if (why == MidiOutError::NoLibrary)
        text = QStringLiteral("MIDI-Ausgabe nicht möglich: FluidSynth ist nicht installiert (Debian-Paket libfluidsynth3).");
    else if (why == MidiOutError::NoSoundFont)
        text = QStringLiteral("MIDI-Ausgabe nicht möglich: keine SoundFont-Datei gefunden (Debian-Paket "
                              "timgm6mb-soundfont, oder SoundFont= im Abschnitt [Sound] der Brenko.INI).");
    else
        text = QStringLiteral("MIDI-Ausgabe nicht möglich: der Synthesizer ließ sich nicht starten.");
    rt_.dialogs().message(MessageRequest{text, QStringLiteral("MIDI"), Icon::Warning, Buttons::Ok});
}

bool clMIDI::Ready() const { return out_ && out_->isOpen(); }

void clMIDI::SetType(int program) { send(kProgramChange, program, 0); }

void clMIDI::PlayNote(int note, int loudness) {
    note = dataByte(note);
    loudness = std::max(loudness, 0);
    if (note > 0) {
        // Loudness is capped at 100 and scaled by 1.8, and Pack then clamps the result to 127.
        // Loudness 50 gives velocity 90; loudness 71 and above all give 127.
        const int velocity = int(std::nearbyint(std::min(loudness, 100) * 1.8));
        send(kNoteOn, note, velocity);
        lastNote_ = note;
    } else if (lastNote_ > 0) {
        send(kNoteOn, lastNote_, 0);
    }
}

void clMIDI::SetPan(int percent) {
    // The percentage is clamped to ±1000 and scaled by 1.28, and Pack then clamps it to 0..127.
    // For example, 50 gives 64 and 100 gives 128, which is sent as 127.
    send(kControlChange, kPanController, int(std::nearbyint(std::clamp(percent, -1000, 1000) * 1.28)));
}

QStringList clMIDI::GetTypeNames() {
    QStringList names;
    const QString file = rt_.paths().toNative(rt_.services.runtimeDir + QStringLiteral("MidiTypen.INI"));
    if (file.isEmpty()) return names;
    const auto ini = IniStorage::load(file);
    // Keys are read from "0" upward and stop at the first empty value, so a gap hides every later
    // name.
    for (int key = 0; key <= kLastTypeKey; ++key) {
        // An empty name ends the list as a missing key does: the profile
        // reader the list was written for cannot tell them apart.
        const QString name = ini->value(QStringLiteral("Typen"), QString::number(key)).value_or(QString());
        if (name.isEmpty()) break;
        names << name;
    }
    return names;
}

void clMIDI::Terminate() {
    if (out_) out_->close();
}

uint32_t clMIDI::Pack(int status, int data1, int data2) {
    // For example, Pack(157, 60, 90) gives 157 + 60 × 256 + 90 × 65536 = 5913757, the number the
    // unattended report carries.
    return uint32_t(status & 0xFF) + uint32_t(dataByte(data1)) * 256u + uint32_t(dataByte(data2)) * 65536u;
}

void clMIDI::send(int status, int data1, int data2) {
    const uint32_t message = Pack(status, data1, data2);
    // In an unattended run, the report goes out before the output is tried, so every message is
    // recorded even when no synthesizer opens.
    if (rt_.options.batch)
        rt_.dialogs().report(QStringLiteral("{\"kind\":\"midi\",\"text\":\"%1\"}").arg(message));
    // Init on every send opens the output on the first message and reopens it after Terminate.
    Init();
    if (Ready()) out_->send(message);
}

clMIDI& Midi(Runtime& rt) {
    MediaState& m = Media(rt);
    if (!m.midi) {
        m.midi = std::make_unique<clMIDI>(rt);
        // Program end closes the output before the process goes, so that no
        // audio thread runs into the library's teardown.
        rt.addCleanup(kCleanSound, [&rt] {
            if (rt.media && rt.media->midi) rt.media->midi->Terminate();
        });
    }
    return *m.midi;
}

}  // namespace brenko
