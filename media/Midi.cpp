#include "media/Midi.h"

#include <algorithm>
#include <cmath>

#include "core/Runtime.h"
#include "media/Media.h"
#include "platform/MidiOut.h"
#include "system/IniFile.h"

namespace brenko {

namespace {

constexpr int kProgramChange = 205;   // channel 14
constexpr int kNoteOn = 157;
constexpr int kControlChange = 189;
constexpr int kPanController = 10;
constexpr int kLastTypeKey = 200;

int dataByte(int v) { return std::clamp(v, 0, 127); }

QString settingOf(Runtime& rt, const QString& section, const QString& key) {
    return SettingValue(rt, section, key).value_or(QString());
}

}  // namespace

std::unique_ptr<MidiOut> DefaultMidiOut(Runtime& rt) {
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
    return std::make_unique<SynthMidiOut>(std::move(options));
}

clMIDI::~clMIDI() { Terminate(); }

void clMIDI::Init() {
    if (Ready()) return;
    if (!out_) out_ = factory_ ? factory_(rt_) : DefaultMidiOut(rt_);
    if (!out_ || out_->open()) return;
    // One box per run, naming what to install; the notes then go nowhere
    // and the script goes on.
    const MidiOutError why = out_->error();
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
        const int velocity = int(std::nearbyint(std::min(loudness, 100) * 1.8));
        send(kNoteOn, note, velocity);
        lastNote_ = note;
    } else if (lastNote_ > 0) {
        send(kNoteOn, lastNote_, 0);
    }
}

void clMIDI::SetPan(int percent) {
    send(kControlChange, kPanController, int(std::nearbyint(std::clamp(percent, -1000, 1000) * 1.28)));
}

QStringList clMIDI::GetTypeNames() {
    QStringList names;
    const QString file = rt_.paths().toNative(rt_.services.runtimeDir + QStringLiteral("MidiTypen.INI"));
    if (file.isEmpty()) return names;
    const auto ini = IniStorage::load(file);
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
    return uint32_t(status & 0xFF) + uint32_t(dataByte(data1)) * 256u + uint32_t(dataByte(data2)) * 65536u;
}

void clMIDI::send(int status, int data1, int data2) {
    const uint32_t message = Pack(status, data1, data2);
    if (rt_.options.batch)
        rt_.dialogs().report(QStringLiteral("{\"kind\":\"midi\",\"text\":\"%1\"}").arg(message));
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
