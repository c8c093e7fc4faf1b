/*
 * Plays sound and video files through textual device commands. MediaDevices keeps devices by
 * upper-cased alias and parses command strings (open, play, seek, status, set, put and others)
 * into calls on one MediaDevice, answering with status codes that MediaErrorText turns into German
 * messages. A device plays a wave file as a stream of the output module, a MIDI file through its
 * synthesizer's file player, and video or compressed audio through a decoder player. Except with a
 * player, the position is derived from the clock. settle, called lazily from mode() and
 * position(), wraps repeats, notices the end and hands a finished stream over to draining.
 * waitForEnd polls that state while pumping events, behind the media gate.
 */
#include "media/Multimedia.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <unistd.h>
#include <algorithm>
#include <cmath>

#include "core/Events.h"
#include "core/Runtime.h"
#include "media/Media.h"
#include "media/Midi.h"
#include "platform/Clock.h"
#include "platform/InputFile.h"
#include "platform/MediaModule.h"

namespace brenko {

// Any code outside the listed constants falls through to the generic "unknown error" text.
QString MediaErrorText(int code) {
    switch (code) {
    case kMediaOk: return QStringLiteral("Der Befehl wurde erfolgreich ausgeführt.");
    case kMediaNoCommand: return QStringLiteral("Es wurde kein Befehl angegeben.");
    case kMediaUnknownCommand: return QStringLiteral("Unbekannter Befehl.");
    case kMediaUnclosedQuote: return QStringLiteral("Ein Anführungszeichen wurde nicht geschlossen.");
    case kMediaNotOpen: return QStringLiteral("Das angegebene Gerät ist nicht geöffnet.");
    case kMediaFileNotFound: return QStringLiteral("Die angegebene Datei wurde nicht gefunden.");
    case kMediaBadFile: return QStringLiteral("Die Datei ist beschädigt oder hat ein unbekanntes Format.");
    case kMediaAliasInUse: return QStringLiteral("Der Aliasname wird bereits verwendet.");
    case kMediaMissingParameter: return QStringLiteral("Dem Befehl fehlt ein Parameter.");
    case kMediaBadParameter: return QStringLiteral("Unbekannter oder unzulässiger Parameter.");
    case kMediaOutOfRange: return QStringLiteral("Der Wert liegt außerhalb des zulässigen Bereichs.");
    case kMediaBadTimeFormat: return QStringLiteral("Unzulässiges Zeitformat.");
    case kMediaUnknownItem: return QStringLiteral("Unbekannter Statuswert.");
    case kMediaUnknownType: return QStringLiteral("Unbekannter Gerätetyp.");
    case kMediaCannotPlay: return QStringLiteral("Diese Datei kann nicht abgespielt werden.");
    case kMediaStopped: return QStringLiteral("Die Wiedergabe wurde abgebrochen.");
    }
    return QStringLiteral("Unbekannter Fehler.");
}

// The type is chosen by the file suffix alone, case-insensitively. Compressed audio such as mp3,
// ogg or flac is counted as MpegVideo, so it plays through the decoder player. Any other suffix
// gives Other, which the open command refuses as an unknown type.
MediaType MediaTypeOf(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == u"wav") return MediaType::Wave;
    if (ext == u"mid" || ext == u"midi" || ext == u"rmi") return MediaType::Sequencer;
    if (ext == u"avi") return MediaType::AviVideo;
    if (ext == u"mp3" || ext == u"mpg" || ext == u"mpeg" || ext == u"mp4" || ext == u"ogg" || ext == u"oga" ||
        ext == u"wma" || ext == u"wmv" || ext == u"mov" || ext == u"flac")
        return MediaType::MpegVideo;
    return MediaType::Other;
}

// These names are the ones typeByName accepts back; Other has the name "other", which typeByName
// does not accept.
const char* MediaTypeName(MediaType t) {
    switch (t) {
    case MediaType::Wave: return "waveaudio";
    case MediaType::Sequencer: return "sequencer";
    case MediaType::MpegVideo: return "mpegvideo";
    case MediaType::AviVideo: return "avivideo";
    case MediaType::Other: break;
    }
    return "other";
}

namespace {

// Case-insensitive. An unknown name, including "other", gives nothing, and the open command
// answers with an unknown type.
std::optional<MediaType> typeByName(const QString& name) {
    const QString n = name.toLower();
    if (n == u"waveaudio") return MediaType::Wave;
    if (n == u"sequencer") return MediaType::Sequencer;
    if (n == u"mpegvideo") return MediaType::MpegVideo;
    if (n == u"avivideo") return MediaType::AviVideo;
    return std::nullopt;
}

}  // namespace

// ---- one device -------------------------------------------------------

int MediaDevice::open(const QString& nativePath, MediaType type) {
    // The file and type are recorded before probing. On a failed open, the caller discards the
    // whole device.
    file_ = nativePath;
    type_ = type;
    InputFile probe;
    // A file that does not exist gives "file not found"; every other failure to open it gives "bad
    // file".
    if (!probe.open(nativePath)) return probe.error() == InputError::Missing ? kMediaFileNotFound : kMediaBadFile;
    if (type == MediaType::Wave) {
        wave_ = ReadWaveFile(nativePath);
        if (!wave_) return kMediaBadFile;
    }
    if (type == MediaType::Sequencer) {
        QByteArray bytes;
        // Only a regular file of at most kMidiFileBound bytes is read, so a device or pipe cannot
        // stall the open or fill memory.
        if (!probe.isRegular() || probe.size() > kMidiFileBound || !probe.readAll(bytes, kMidiFileBound))
            return kMediaBadFile;
        midi_ = ParseMidiFile(bytes);
        if (!midi_) return kMediaBadFile;
        midiBytes_ = bytes;
        // Without a synthesizer with a file player the file opens but
        // cannot be played.
        if (sequencer && (!sequencer->canPlayFiles() || !sequencer->open())) sequencer.reset();
    }
    if (type == MediaType::AviVideo) {
        // The main header (avih) lies in the first kilobytes; nothing more
        // is read, whatever the file's size.
        QByteArray head(64 * 1024, '\0');
        // A single read of up to 64 KiB from the probe's descriptor. A short read just shortens
        // the header searched; a non-regular file is refused.
        const ssize_t n = probe.isRegular() ? ::read(probe.fd(), head.data(), size_t(head.size())) : -1;
        if (n < 0) return kMediaBadFile;
        head.truncate(n);
        const qsizetype at = head.indexOf("avih");
        // The bytes must start with "RIFF", carry "AVI " at offset 8, and contain "avih" with its
        // 8-byte tag and size plus the 40 header bytes used below.
        if (!head.startsWith("RIFF") || head.mid(8, 4) != "AVI " || at < 0 || at + 8 + 40 > head.size())
            return kMediaBadFile;
        const auto u32 = [&](qsizetype off) {
            const auto* p = reinterpret_cast<const unsigned char*>(head.constData() + at + 8 + off);
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        };
        // The fields are little-endian, read at offsets 0, 16, 32 and 36 past the chunk's tag and
        // size. For example, 40000 µs a frame and 250 frames give 40000 × 250 / 1000 = 10000 ms.
        const uint32_t usPerFrame = u32(0), frames = u32(16), w = u32(32), h = u32(36);
        if (w > 16384 || h > 16384) return kMediaBadFile;
        natural = QSize(int(w), int(h));
        videoLength_ = int64_t(std::min<uint64_t>(uint64_t(usPerFrame) * frames / 1000, 24ull * 3600 * 1000));
    }
    // The decoder player is tried for AVI and MPEG types only when the output module loaded.
    // Without it, an AVI keeps the length and size read from its header.
    if ((type == MediaType::AviVideo || type == MediaType::MpegVideo) && output_ && probe.isRegular()) {
        // The decoder reads the file itself: only a regular file reaches it.
        long long len = 0;
        int w = 0, h = 0;
        player_ = output_->openPlayer(QFile::encodeName(nativePath).constData(), 10000, &len, &w, &h);
        if (player_) {
            // A decoder length overrides the header's, capped at 24 hours; when neither is known,
            // a negative length becomes 0.
            if (len > 0) videoLength_ = std::min<int64_t>(len, 24ll * 3600 * 1000);
            else if (videoLength_ < 0) videoLength_ = 0;
            if (w > 0 && h > 0) natural = QSize(std::min(w, 16384), std::min(h, 16384));
            // The player starts muted when audio is off, but volume_ keeps the chosen level.
            output_->playerSetVolume(player_, audio_ ? volume_ : 0);
        }
    }
    return kMediaOk;
}

// Streams are stopped before the player closes, so no output of this device outlives it.
MediaDevice::~MediaDevice() {
    stopOutput();
    closePlayer();
}

void MediaDevice::closePlayer() {
    if (player_) output_->playerClose(player_);
    player_ = nullptr;
}

void MediaDevice::setFrameSink(MediaFrameSink sink, void* context) {
    if (player_) output_->playerSetFrameSink(player_, sink, context);
}

// True while a stream handed over at its end still has samples queued. Without a `drained`
// callback in the module, the device never reports draining.
bool MediaDevice::draining() const {
    if (!draining_ || !output_->drained) return false;
    return !output_->drained(draining_);
}

// With audio off, the output gets volume 0 but volume_ keeps the level, so setAudio(true) restores
// it.
void MediaDevice::setVolume(int v) {
    volume_ = std::clamp(v, 0, 1000);
    if (stream_) output_->setVolume(stream_, audio_ ? volume_ : 0);
    if (player_) output_->playerSetVolume(player_, audio_ ? volume_ : 0);
}

void MediaDevice::setAudio(bool on) {
    audio_ = on;
    setVolume(volume_);
}

// Always stops any earlier output first, so each device has at most one stream or file playback at
// a time.
void MediaDevice::startOutput() {
    stopOutput();
    if (midi_ && sequencer && sequencer->isOpen()) {
        // The synthesizer's player loops only the whole file; a repeated
        // part starts over from the clock (settle).
        const bool whole = repeat_ && from_ == 0 && to_ >= length();
        sequencer->playFile(midiBytes_, int(std::min<int64_t>(midi_->tickAt(pos_), INT32_MAX)), whole);
        return;
    }
    if (!output_ || !wave_ || wave_->sampleRate <= 0) return;
    const int64_t frame = wave_->bytesPerFrame();
    // Milliseconds become a whole number of frames, then bytes, so offsets stay frame-aligned. For
    // example, 1500 ms at 44100 Hz with 4-byte frames gives 1500 × 44100 / 1000 = 66150 frames, or
    // 264600 bytes.
    const int64_t first = pos_ * wave_->sampleRate / 1000 * frame, last = to_ * wave_->sampleRate / 1000 * frame;
    const int64_t loopFirst = from_ * wave_->sampleRate / 1000 * frame;
    // A repeated range starts over at its beginning: the stream loops the
    // range, so a start inside it comes after a first part played once.
    const char* data = wave_->samples.constData();
    const int64_t size = wave_->samples.size();
    // Both ends are clamped to the sample data, and the end never falls before the start, so the
    // stream length is never negative.
    const int64_t a = std::clamp<int64_t>(repeat_ ? loopFirst : first, 0, size);
    const int64_t b = std::clamp<int64_t>(last, a, size);
    stream_ = output_->start(data + a, b - a, wave_->format, wave_->channels, wave_->sampleRate,
                             wave_->bitsPerSample, audio_ ? volume_ : 0, repeat_ ? 1 : 0);
}

// Also stops a stream that was still draining its last samples, so stop and seek silence
// everything at once.
void MediaDevice::stopOutput() {
    if (sequencer) sequencer->stopFile();
    if (stream_) output_->stop(stream_);
    stream_ = nullptr;
    if (draining_) output_->stop(draining_);
    draining_ = nullptr;
}

// The wave duration comes first, then the MIDI length, then the video length; a negative video
// length is reported as 0.
int64_t MediaDevice::length() const {
    if (wave_) return wave_->durationMs();
    if (midi_) return midi_->lengthMs;
    return std::max<int64_t>(videoLength_, 0);
}

// Brings the playing state up to date whenever it is queried, so no timer is needed; paused and
// stopped devices are left alone.
void MediaDevice::settle() const {
    if (mode_ != Mode::Playing) return;
    if (player_) {
        // A player counts as finished when its state is 0 or its position has reached the end of
        // the range.
        const bool ended = output_->playerState(player_) == 0;
        const int64_t at = output_->playerPosition(player_);
        if (!ended && at < to_) return;
        if (repeat_ && to_ > from_) {
            output_->playerSeek(player_, from_);
            // A player that reached the end of its media must be started again after the seek; one
            // stopped at the range end is still playing.
            if (ended) output_->playerPlay(player_);
            return;
        }
        if (!ended) output_->playerPause(player_);   // the last picture stays
        pos_ = to_;
        mode_ = Mode::Stopped;
        return;
    }
    const int64_t now = clock_.monotonicMs();
    const int64_t at = pos_ + (now - startedAt_);
    if (at < to_) return;
    if (repeat_ && to_ > from_) {
        const int64_t span = to_ - from_;
        // The overshoot wraps into the range. For example, with the range 1000..3000, pos_ 2500
        // and 1200 ms elapsed, at = 3700 and pos_ = 1000 + 2700 % 2000 = 1700.
        pos_ = from_ + (at - from_) % span;
        startedAt_ = now;
        // A partial MIDI range is restarted from the new position. A whole file loops in the
        // synthesizer, and a wave stream loops on its own.
        if (sequencer && !(from_ == 0 && to_ >= length())) const_cast<MediaDevice*>(this)->startOutput();
        return;
    }
    pos_ = to_;
    mode_ = Mode::Stopped;
    if (sequencer) sequencer->stopFile();
    // At the end, the stream is not stopped but moved to draining_, so its last samples still
    // play. A stream already draining is stopped first.
    if (stream_) {
        if (draining_) output_->stop(draining_);
        draining_ = stream_;
        stream_ = nullptr;
    }
}

MediaDevice::Mode MediaDevice::mode() const {
    settle();
    return mode_;
}

QString MediaDevice::modeText() const {
    switch (mode()) {
    case Mode::Playing: return QStringLiteral("playing");
    case Mode::Paused: return QStringLiteral("paused");
    case Mode::Stopped: break;
    }
    return QStringLiteral("stopped");
}

int64_t MediaDevice::position() const {
    settle();
    // A player's position is clamped to the range end, and a clock position is capped at it, so a
    // late query never reports past `to`.
    if (mode_ == Mode::Playing && player_) return std::clamp<int64_t>(output_->playerPosition(player_), 0, to_);
    if (mode_ == Mode::Playing) return std::min(to_, pos_ + (clock_.monotonicMs() - startedAt_));
    return pos_;
}

int MediaDevice::play(std::optional<int64_t> from, std::optional<int64_t> to, bool repeat) {
    if (!canPlay()) return kMediaCannotPlay;
    const int64_t len = length();
    // Without `from`, play continues from the current position; without `to`, it plays to the end.
    const int64_t start = from ? *from : position();
    const int64_t end = to ? *to : len;
    if (start < 0 || start > len || end < 0 || end > len) return kMediaOutOfRange;
    if (end < start) return kMediaOutOfRange;
    from_ = start;
    to_ = end;
    repeat_ = repeat;
    // A device stopped at its end starts over when played without `from`. For example, with pos_ =
    // length, "play" restarts at 0 and the repeat range then begins at 0 too.
    pos_ = start >= len && !from ? 0 : start;
    if (!from && pos_ == 0) from_ = 0;
    startedAt_ = clock_.monotonicMs();
    mode_ = Mode::Playing;
    if (player_) {
        // A player at the end of its media starts over on play: the
        // position is set again once it plays.
        output_->playerSeek(player_, pos_);
        // The position is sought before and again after playPlayer, because a player at the end of
        // its media resets to the start when it plays.
        output_->playerPlay(player_);
        if (pos_ > 0) output_->playerSeek(player_, pos_);
        return kMediaOk;
    }
    startOutput();
    return kMediaOk;
}

int MediaDevice::pause() {
    if (mode() == Mode::Playing) {
        // The position is taken while the mode is still Playing, so the elapsed clock time is kept
        // in pos_.
        pos_ = position();
        mode_ = Mode::Paused;
        if (stream_) output_->pause(stream_);
        if (player_) output_->playerPause(player_);
        // The synthesizer's file player cannot pause, so it is stopped, and resume restarts it at
        // pos_.
        if (sequencer) sequencer->stopFile();
    }
    return kMediaOk;
}

int MediaDevice::resume() {
    if (mode() == Mode::Paused) {
        // The clock restarts from now, while pos_ still holds the position where the pause
        // happened.
        startedAt_ = clock_.monotonicMs();
        mode_ = Mode::Playing;
        if (stream_) output_->resume(stream_);
        if (player_) output_->playerPlay(player_);
        if (midi_) startOutput();
    }
    return kMediaOk;
}

int MediaDevice::stop() {
    pos_ = position();
    mode_ = Mode::Stopped;
    stopOutput();
    // The player is paused rather than closed, so the device can play again.
    if (player_) output_->playerPause(player_);
    return kMediaOk;
}

int MediaDevice::seek(int64_t ms) {
    // The target must lie within 0..length; the device is stopped, not playing, afterwards.
    if (ms < 0 || ms > length()) return kMediaOutOfRange;
    mode_ = Mode::Stopped;
    stopOutput();
    if (player_) {
        output_->playerPause(player_);
        output_->playerSeek(player_, ms);
    }
    pos_ = ms;
    // A following resume plays from here to the end.
    from_ = ms;
    to_ = length();
    repeat_ = false;
    return kMediaOk;
}

// ---- the devices ------------------------------------------------------

MediaDevices::MediaDevices(Runtime& rt) : rt_(rt) {}
MediaDevices::~MediaDevices() = default;

// Aliases are stored and looked up upper-cased, so they match regardless of case.
MediaDevice* MediaDevices::find(const QString& alias) const {
    auto it = devices_.find(alias.toUpper());
    return it == devices_.end() ? nullptr : it->second.get();
}

std::unique_ptr<MediaDevice> MediaDevices::makeDevice() {
    // The output module is loaded once per MediaDevices. A failure shows one box, and every later
    // device gets a null output without another message.
    if (!outputTried_) {
        outputTried_ = true;
        QString error;
        output_ = MediaModule(&error);
        if (!output_ && !error.isEmpty())
            rt_.dialogs().message(MessageRequest{error, QStringLiteral("Tonausgabe"), Icon::Error, Buttons::Ok});
    }
    return std::make_unique<MediaDevice>(*rt_.services.clock, output_);
}

int MediaDevices::open(const QString& alias, const QString& nativePath, MediaType type, MediaDevice** out) {
    // Any device under the alias is closed first. A failed open then leaves the alias with no
    // device.
    close(alias);
    auto d = makeDevice();
    // The synthesizer must be set before open, because open decides whether it can play files and
    // drops it otherwise.
    if (type == MediaType::Sequencer) d->sequencer = MidiFileOut(rt_);
    // A decoder loads the file while events go through: no script event
    // runs meanwhile.
    ++rt_.run.mediaGate;
    const int code = d->open(nativePath, type);
    ReleaseMediaGate(rt_);
    if (code != kMediaOk) return code;
    if (out) *out = d.get();
    devices_[alias.toUpper()] = std::move(d);
    return kMediaOk;
}

// Uses the module directly rather than through makeDevice, and succeeds only for a file the
// decoder player opened and started. Any earlier beep is dropped first, so at most one plays.
bool MediaDevices::playBeep(const QString& nativePath) {
    beep.reset();
    const MediaModuleApi* api = MediaModule();
    if (!api) return false;
    auto d = std::make_unique<MediaDevice>(*rt_.services.clock, api);
    ++rt_.run.mediaGate;
    const int code = d->open(nativePath, MediaType::MpegVideo);
    ReleaseMediaGate(rt_);
    if (code != kMediaOk || !d->decoded() || d->play(std::nullopt, std::nullopt, false) != kMediaOk) return false;
    beep = std::move(d);
    return true;
}

void MediaDevices::close(const QString& alias) { devices_.erase(alias.toUpper()); }
void MediaDevices::closeAll() { devices_.clear(); }

bool MediaDevices::waitForEnd(MediaDevice& device) {
    RunState& run = rt_.run;
    EventPump& pump = EventPump::instance();
    ++run.mediaGate;
    // This first call clears a press made before the wait, so only a press during playback breaks
    // it.
    rt_.services.keys.testPressed(device.breakKey, -1);   // a key pressed before the play does not count
    bool broken = false;
    // The wait ends when the device stops playing, the run stops or ends, or a stop is requested.
    // It pumps events every 2 ms unless the run forbids it.
    while (device.playing() && !run.stop && !run.ended && !StopRequested()) {
        if (rt_.services.keys.testPressed(device.breakKey, -1)) {
            device.stop();
            broken = true;
            break;
        }
        QThread::msleep(2);
        if (!run.noMessagePump) pump.pump();
    }
    // The last samples of a sound played to its end leave the output
    // before the wait ends (bounded: an output that stalls keeps no one).
    const int64_t until = rt_.services.clock->monotonicMs() + 2000;
    while (!broken && device.draining() && rt_.services.clock->monotonicMs() < until && !run.stop && !StopRequested()) {
        QThread::msleep(2);
        if (!run.noMessagePump) pump.pump();
    }
    ReleaseMediaGate(rt_);
    // False only when the break key ended playback; an ended run or stop request still counts as a
    // normal end.
    return !broken;
}

// ---- command strings --------------------------------------------------

namespace {

// Words separated by blanks; a double-quoted word keeps its blanks.
bool splitWords(const QString& text, QStringList& words) {
    // The quote characters are dropped, and a quote inside a word joins the quoted part to it. For
    // example, `open "a b.wav" alias x` gives open, a b.wav, alias and x, and `""` gives one empty
    // word.
    QString cur;
    bool inWord = false, quoted = false;
    for (QChar c : text) {
        if (quoted) {
            if (c == u'"') quoted = false;
            else cur += c;
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord) words << cur;
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (quoted) return false;
    if (inWord) words << cur;
    return true;
}

bool whole(const QString& s, int64_t& out) {
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok);
    if (!ok) return false;
    out = v;
    return true;
}

// Compares the whole word, case-insensitively, against an ASCII keyword.
bool is(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

}  // namespace

int MediaDevices::status(MediaDevice& d, const QString& item, QString& reply) {
    // The caller joins a multi-word item with single blanks, so "time format" and "device type"
    // match as phrases.
    const QString it = item.trimmed().toLower();
    if (it == u"mode") reply = d.modeText();
    else if (it == u"ready") reply = QStringLiteral("true");
    else if (it == u"length") reply = QString::number(d.length());
    else if (it == u"position") reply = QString::number(d.position());
    else if (it == u"volume") reply = QString::number(d.volume());
    else if (it == u"audio") reply = d.audio() ? QStringLiteral("on") : QStringLiteral("off");
    else if (it == u"time format") reply = QStringLiteral("milliseconds");
    else if (it == u"media present") reply = QStringLiteral("true");
    else if (it == u"device type") reply = QString::fromLatin1(MediaTypeName(d.type()));
    else if (it == u"number of tracks") reply = QStringLiteral("1");
    else if (it == u"current track") reply = QStringLiteral("1");
    else return kMediaUnknownItem;
    return kMediaOk;
}

int MediaDevices::send(const QString& command, QString& reply) {
    reply.clear();
    QStringList w;
    if (!splitWords(command, w)) return kMediaUnclosedQuote;
    if (w.isEmpty()) return kMediaNoCommand;
    const QString verb = w[0].toLower();
    // A lone verb is a missing parameter for the four verbs that need a name. For anything else it
    // is an unknown command.
    if (w.size() < 2) return verb == u"open" || verb == u"close" || verb == u"play" || verb == u"status"
                                       ? kMediaMissingParameter
                                       : kMediaUnknownCommand;
    const QString name = w[1];
    if (verb == u"open") {
        QString alias = name;
        std::optional<MediaType> type;
        for (int i = 2; i < w.size(); ++i) {
            // Keywords that take a value consume the next word as well. Style and parent values
            // are skipped, and child, wait and shareable are accepted but ignored.
            if (is(w[i], "alias") && i + 1 < w.size()) alias = w[++i];
            else if (is(w[i], "type") && i + 1 < w.size()) {
                type = typeByName(w[++i]);
                if (!type) return kMediaUnknownType;
            } else if ((is(w[i], "style") || is(w[i], "parent")) && i + 1 < w.size()) ++i;
            else if (is(w[i], "child") || is(w[i], "wait") || is(w[i], "shareable")) continue;
            else return kMediaBadParameter;
        }
        if (find(alias)) return kMediaAliasInUse;
        const MediaType t = type ? *type : MediaTypeOf(name);
        if (t == MediaType::Other) return kMediaUnknownType;
        // Files are named as the script writes them; a Windows form maps to
        // the file system, a native one stays.
        const QString native = name.startsWith(u'/') ? name : rt_.paths().toNative(name);
        return open(alias, native, t);
    }
    if (verb == u"close" && is(name, "all")) {
        closeAll();
        return kMediaOk;
    }
    static const QStringList kVerbs{QStringLiteral("close"), QStringLiteral("play"), QStringLiteral("pause"),
                                    QStringLiteral("resume"), QStringLiteral("stop"), QStringLiteral("seek"),
                                    QStringLiteral("status"), QStringLiteral("set"), QStringLiteral("setaudio"),
                                    QStringLiteral("capability"), QStringLiteral("where"), QStringLiteral("put"),
                                    QStringLiteral("break")};
    // The verb is checked before the device lookup, so an unknown verb is reported as such even
    // for an alias that is not open.
    if (!kVerbs.contains(verb)) return kMediaUnknownCommand;
    MediaDevice* d = find(name);
    if (!d) return kMediaNotOpen;
    const QStringList rest = w.mid(2);
    if (verb == u"close") {
        close(name);
        return kMediaOk;
    }
    if (verb == u"play") {
        std::optional<int64_t> from, to;
        bool repeat = false, wait = false;
        for (int i = 0; i < rest.size(); ++i) {
            int64_t v = 0;
            // "from" and "to" each take a whole number of milliseconds; play checks the range
            // against the device's length.
            if ((is(rest[i], "from") || is(rest[i], "to")) ) {
                if (i + 1 >= rest.size()) return kMediaMissingParameter;
                if (!whole(rest[i + 1], v)) return kMediaBadParameter;
                (is(rest[i], "from") ? from : to) = v;
                ++i;
            } else if (is(rest[i], "repeat")) repeat = true;
            else if (is(rest[i], "wait")) wait = true;
            else if (is(rest[i], "fullscreen") || is(rest[i], "notify")) continue;
            else return kMediaBadParameter;
        }
        const int code = d->play(from, to, repeat);
        if (code != kMediaOk) return code;
        // "wait" is ignored together with "repeat", because a repeating play never ends on its
        // own.
        if (wait && !repeat && !waitForEnd(*d)) return kMediaStopped;
        return kMediaOk;
    }
    if (verb == u"pause") return d->pause();
    if (verb == u"resume") return d->resume();
    if (verb == u"stop") return d->stop();
    if (verb == u"seek") {
        // The form is "seek ALIAS to start|end|NUMBER"; "end" means the current length.
        if (rest.size() < 2 || !is(rest[0], "to")) return kMediaMissingParameter;
        int64_t v = 0;
        if (is(rest[1], "start")) v = 0;
        else if (is(rest[1], "end")) v = d->length();
        else if (!whole(rest[1], v)) return kMediaBadParameter;
        return d->seek(v);
    }
    if (verb == u"status") {
        if (rest.isEmpty()) return kMediaMissingParameter;
        return status(*d, rest.join(u' '), reply);
    }
    if (verb == u"set") {
        const QString what = rest.join(u' ').toLower();
        // Only milliseconds are supported as a time format, so any other format is refused. Door
        // commands are accepted and do nothing.
        if (what == u"time format milliseconds" || what == u"time format ms") return kMediaOk;
        if (what.startsWith(u"time format")) return kMediaBadTimeFormat;
        if (what == u"audio all on" || what == u"audio all off") {
            d->setAudio(what.endsWith(u"on"));
            return kMediaOk;
        }
        if (what == u"door open" || what == u"door closed") return kMediaOk;
        return kMediaBadParameter;
    }
    if (verb == u"setaudio") {
        if (rest.size() < 3 || !is(rest[0], "volume") || !is(rest[1], "to")) return kMediaBadParameter;
        int64_t v = 0;
        if (!whole(rest[2], v)) return kMediaBadParameter;
        // The volume is clamped to 0..1000 before it reaches the device.
        d->setVolume(int(std::clamp<int64_t>(v, 0, 1000)));
        return kMediaOk;
    }
    if (verb == u"capability") {
        const QString what = rest.join(u' ').toLower();
        // A device has video when it knows a non-empty natural size, from the AVI header or the
        // decoder.
        if (what == u"can play") reply = d->canPlay() ? QStringLiteral("true") : QStringLiteral("false");
        else if (what == u"has video") reply = d->natural.isEmpty() ? QStringLiteral("false") : QStringLiteral("true");
        else if (what == u"has audio") reply = QStringLiteral("true");
        else if (what == u"device type") reply = QString::fromLatin1(MediaTypeName(d->type()));
        else return kMediaUnknownItem;
        return kMediaOk;
    }
    if (verb == u"where") {
        if (rest.isEmpty()) return kMediaMissingParameter;
        if (is(rest[0], "source"))
            reply = QStringLiteral("0 0 %1 %2").arg(d->natural.width()).arg(d->natural.height());
        else if (is(rest[0], "destination") || is(rest[0], "window"))
            reply = QStringLiteral("%1 %2 %3 %4").arg(d->window.x()).arg(d->window.y()).arg(d->window.width()).arg(d->window.height());
        else return kMediaBadParameter;
        return kMediaOk;
    }
    if (verb == u"put") {
        // The form is "put ALIAS WORD at X Y W H". The word before "at" is not checked, and each
        // number must lie within ±1,000,000 so the rectangle fits in int.
        if (rest.size() != 6 || !is(rest[1], "at")) return kMediaBadParameter;
        int64_t v[4];
        for (int i = 0; i < 4; ++i)
            if (!whole(rest[2 + i], v[i]) || std::abs(v[i]) > 1'000'000) return kMediaBadParameter;
        d->window = QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
        return kMediaOk;
    }
    if (verb == u"break") {
        int64_t key = 0;
        // The key must be a code from 0 to 255; "off" sets -1, which waitForEnd passes to
        // testPressed as the break key.
        if (rest.size() == 2 && is(rest[0], "on") && whole(rest[1], key) && key >= 0 && key < 256) {
            d->breakKey = int(key);
            return kMediaOk;
        }
        if (rest.size() == 1 && is(rest[0], "off")) {
            d->breakKey = -1;
            return kMediaOk;
        }
        return kMediaBadParameter;
    }
    return kMediaUnknownCommand;
}

MediaDevices& Devices(Runtime& rt) {
    MediaState& m = Media(rt);
    // The device table is made on first use and lives in the runtime's media state.
    if (!m.devices) m.devices = std::make_unique<MediaDevices>(rt);
    return *m.devices;
}

QString MediaStatus(Runtime& rt, const QString& alias, const QString& item) {
    QString reply;
    // send clears the reply first, so an error such as an unknown alias or item gives an empty
    // string.
    Devices(rt).send(QStringLiteral("status ") + alias + u' ' + item, reply);
    return reply;
}

// Drops the `direct` member, closes the MIDI note output (the next note reopens it) and closes the
// device under the alias "mysound".
void StopAllSound(Runtime& rt) {
    MediaDevices& d = Devices(rt);
    d.direct.reset();
    Midi(rt).Terminate();
    d.close(QStringLiteral("mysound"));
}

void CloseVideo(Runtime& rt) {
    // rt.media is checked before Media(rt) is called, so closing a video never creates media state
    // or a device table.
    if (rt.media && Media(rt).devices) Devices(rt).close(QStringLiteral("AVIFile"));
}

}  // namespace brenko
