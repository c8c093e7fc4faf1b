// Command 14 (sound, beeps, MIDI notes) and the names that read and steer
// the media devices: SOUND., VIDEO., MULTIMEDIA, MULTIMEDIAFEHLER.
#include <QFileInfo>
#include <cmath>

#include "core/Commands.h"
#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "core/SpecialNames.h"
#include "core/Variables.h"
#include "media/Media.h"
#include "media/Midi.h"
#include "media/Multimedia.h"
#include "platform/Dialogs.h"
#include "platform/WindowSystem.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

constexpr int kAsync = 1;
constexpr int kLoop = 8;
constexpr int kMci = 0x100;

// An expression as a whole number within int; what does not compute is 0.
int wholeValue(Runtime& rt, const QString& text) {
    const double v = std::nearbyint(Rechne(rt, text));
    if (!std::isfinite(v)) return 0;
    return int(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The sound of the freedesktop sound theme for a kind of beep, or nothing
// where the theme is not installed.
QString themeSound(const QString& kind) {
    QString name = QStringLiteral("bell");
    if (kind == u"information") name = QStringLiteral("dialog-information");
    else if (kind == u"warning") name = QStringLiteral("dialog-warning");
    else if (kind == u"error") name = QStringLiteral("dialog-error");
    else if (kind == u"question") name = QStringLiteral("window-question");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        const QString file = dir + QStringLiteral("/sounds/freedesktop/stereo/") + name + QStringLiteral(".oga");
        if (QFileInfo(file).isFile()) return file;
    }
    return QString();
}

// One beep: a line for unattended runs; the theme's sound through the media
// module where both are installed, the display's bell otherwise.
void beep(Runtime& rt, const QString& kind) {
    rt.dialogs().notify(QStringLiteral("beep"), kind);
    const QString sound = themeSound(kind);
    if (sound.isEmpty() || !Devices(rt).playBeep(sound)) rt.windowSystem().beep();
}

QString beepKind(const QString& value) {
    const QString v = TrimBlanks(value).toUpper();
    if (v == u"A") return QStringLiteral("information");
    if (v == u"E") return QStringLiteral("warning");
    if (v == u"H") return QStringLiteral("error");
    if (v == u"Q") return QStringLiteral("question");
    return QStringLiteral("default");
}

// A changing command that fails shows the device's text, as the classic
// error box of the media control does.
bool mediaOk(Runtime& rt, int code) {
    if (code == kMediaOk) return true;
    rt.dialogs().message(MessageRequest{MediaErrorText(code), QStringLiteral("Multimedia-Fehler"), Icon::Error,
                                        Buttons::Ok});
    return false;
}

void playSoundFile(Runtime& rt, QString file, int flags) {
    if (!file.contains(u'.')) file += QStringLiteral(".wav");
    // The short (8.3) name of a file has no counterpart here.
    const QString located = LocateFile(rt, file);
    const QString native = located.isEmpty() ? QString() : rt.paths().toNative(located);
    const QFileInfo info(native);
    if (native.isEmpty() || !info.exists() || info.isDir()) {
        beep(rt, QStringLiteral("simple"));
        return;
    }
    StopAllSound(rt);
    MediaDevices& devices = Devices(rt);
    const bool wave = located.endsWith(QStringLiteral(".WAV"), Qt::CaseInsensitive);
    if (!wave || (flags & kMci)) {
        MediaDevice* d = nullptr;
        const MediaType type = MediaTypeOf(native);
        if (!mediaOk(rt, devices.open(QStringLiteral("mysound"), native, type == MediaType::Other ? MediaType::MpegVideo : type, &d)))
            return;
        if (!d->canPlay()) return;
        rt.dialogs().notify(QStringLiteral("sound"), located);
        if (!mediaOk(rt, d->play(std::nullopt, std::nullopt, !(flags & kAsync) ? false : (flags & kLoop) != 0))) return;
        if (!(flags & kAsync)) devices.waitForEnd(*d);
        return;
    }
    // Played directly: a wave that does not read sounds as the plain beep.
    auto d = devices.makeDevice();
    if (d->open(native, MediaType::Wave) != kMediaOk) {
        beep(rt, QStringLiteral("simple"));
        return;
    }
    rt.dialogs().notify(QStringLiteral("sound"), located);
    d->play(std::nullopt, std::nullopt, (flags & kLoop) != 0);
    devices.direct = std::move(d);
    if (!(flags & kAsync)) devices.waitForEnd(*devices.direct);
}

// 14: FILE|options
int cmdSound(Runtime& rt, const QString& argIn) {
    QString file = argIn;
    const QString options = SplitLineO(file);
    file = TrimBlanks(file);
    int flags = kAsync;
    int loudness = 100;
    bool marked = false;
    for (const auto& [letter, value] : Options(options)) {
        switch (letter.toUpper().unicode()) {
        case 'B': beep(rt, beepKind(value)); return 0;
        case 'U':
        case 'C':
            if (MediaDevice* d = Devices(rt).sound()) letter.toUpper() == u'U' ? d->pause() : d->resume();
            return 0;
        case 'P': StopAllSound(rt); return 0;
        case 'F': marked = true; break;
        case 'W': flags = 0; break;
        case 'S': flags |= kLoop; marked = true; break;
        case 'M': flags |= kMci; break;
        case 'T': Midi(rt).SetType(wholeValue(rt, value)); break;
        case 'V': loudness = wholeValue(rt, value); break;
        case 'N': Midi(rt).PlayNote(wholeValue(rt, value), loudness); break;
        default: break;
        }
    }
    if (marked && !file.isEmpty()) playSoundFile(rt, file, flags);
    return 0;
}

// ---- names ------------------------------------------------------------

QString number(double v) { return NumberToText(v); }

// The leading number of a reply ("1500" -> 1500; "" -> 0).
double leading(const QString& reply) {
    bool ok = false;
    const double v = reply.section(u' ', 0, 0).toDouble(&ok);
    return ok ? v : 0;
}

void readDevice(Runtime& rt, const PlaceholderCall& c, QString& value, const QString& alias, int prefix) {
    const QString item = c.name.mid(prefix);
    if (item == u"BREITE" || item == u"HÖHE") {
        value = GetVar(rt, c.name);
        return;
    }
    if (item == u"STATUS") value = MediaStatus(rt, alias, QStringLiteral("mode"));
    else if (item == u"LÄUFT") value = MediaStatus(rt, alias, QStringLiteral("mode")).startsWith(u"playing") ? QStringLiteral("1") : QStringLiteral("0");
    else if (item == u"SPIELDAUER") value = number(leading(MediaStatus(rt, alias, QStringLiteral("length"))) / 1000);
    else if (item == u"POSITION") value = number(leading(MediaStatus(rt, alias, QStringLiteral("position"))) / 1000);
    else if (item == u"LAUTSTÄRKE") value = number(leading(MediaStatus(rt, alias, QStringLiteral("volume"))) / 10);
    else value = MediaStatus(rt, alias, c.full.mid(prefix).toLower());   // blanks and all
}

// Seconds as whole milliseconds, bounded so that no huge value overflows.
int64_t toMs(double seconds) {
    if (!std::isfinite(seconds)) return -1;
    return int64_t(std::nearbyint(std::clamp(seconds, -1e9, 1e9) * 1000));
}

void assignPosition(Runtime& rt, MediaDevice* d, const QString& value) {
    if (!d) return;
    const int64_t ms = toMs(Rechne(rt, value));
    if (mediaOk(rt, d->seek(std::clamp<int64_t>(ms, 0, d->length())))) {
        // Resume plays on from a seek, as from a pause.
        d->play(std::nullopt, std::nullopt, false);
    }
}

void assignVolume(Runtime& rt, MediaDevice* d, const QString& value, bool onlyWithAudio) {
    if (!d || (onlyWithAudio && !d->audio())) return;
    const double v = Rechne(rt, value);
    if (std::isfinite(v)) d->setVolume(int(std::nearbyint(std::clamp(v, 0.0, 100.0) * 10)));
}

}  // namespace

void registerSoundCommands(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Sound, cmdSound, ArgPrep::Substitute},
    };
    rt.commands.add(kRows);
    rt.names.addReader(QStringLiteral("SOUND."), [](Runtime& r, const PlaceholderCall& c, QString& v) {
        readDevice(r, c, v, QStringLiteral("mysound"), 6);
    });
    rt.names.addReader(QStringLiteral("VIDEO."), [](Runtime& r, const PlaceholderCall& c, QString& v) {
        readDevice(r, c, v, QStringLiteral("AVIFile"), 6);
    });
    rt.names.addReader(QStringLiteral("MULTIMEDIA"), [](Runtime& r, const PlaceholderCall&, QString& v) {
        v = r.media && Media(r).devices ? Devices(r).lastReply : QString();
    });
    rt.names.addReader(QStringLiteral("MULTIMEDIAFEHLER"), [](Runtime& r, const PlaceholderCall&, QString& v) {
        v = r.media && Media(r).devices && Devices(r).used ? Devices(r).lastError : QString();
    });
    rt.names.addSetter(QStringLiteral("MULTIMEDIA"), [](Runtime& r, const AssignCall&, const QString& value) {
        MediaDevices& d = Devices(r);
        QString reply;
        const int code = d.send(value, reply);
        d.used = true;
        d.lastReply = reply;
        d.lastError = MediaErrorText(code);
    });
    rt.names.addSetter(QStringLiteral("VIDEO.POSITION"), [](Runtime& r, const AssignCall&, const QString& value) {
        assignPosition(r, Devices(r).video(), value);
    });
    rt.names.addSetter(QStringLiteral("SOUND.POSITION"), [](Runtime& r, const AssignCall&, const QString& value) {
        assignPosition(r, Devices(r).sound(), value);
    });
    rt.names.addSetter(QStringLiteral("VIDEO.LAUTSTÄRKE"), [](Runtime& r, const AssignCall&, const QString& value) {
        assignVolume(r, Devices(r).video(), value, true);
    });
    rt.names.addSetter(QStringLiteral("SOUND.LAUTSTÄRKE"), [](Runtime& r, const AssignCall&, const QString& value) {
        assignVolume(r, Devices(r).sound(), value, false);
    });
    // Program end: the sound and MIDI output, then the video.
    rt.addCleanup(kCleanSound, [&rt] {
        if (rt.media) StopAllSound(rt);
    });
    rt.addCleanup(kCleanVideo, [&rt] {
        CloseVideo(rt);
        // Devices opened under other aliases and a beep still sounding go
        // too: no decoder or synthesizer thread may outlive the program's
        // teardown.
        if (rt.media && Media(rt).devices) {
            Devices(rt).closeAll();
            Devices(rt).beep.reset();
        }
    });
}

}  // namespace brenko
