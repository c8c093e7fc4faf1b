// The sound and video output module: PCM frames into Qt Multimedia's
// default audio output, and files the platform's media framework decodes
// (compressed sound, video) through QMediaPlayer with the pictures handed
// out as images. Loaded by platform/MediaModule.cpp on first use, so that
// only scripts that play media pay for Qt Multimedia.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QEventLoop>
#include <QIODevice>
#include <QImage>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

#include "platform/MediaModule.h"

namespace {

std::atomic<long long> g_firstWrite{0};

long long nowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000ll + ts.tv_nsec;
}

// Serves the frames once or round and round.
class PcmSource : public QIODevice {
public:
    PcmSource(QByteArray pcm, bool loop) : pcm_(std::move(pcm)), loop_(loop) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return loop_ ? (1 << 20) : pcm_.size() - pos_; }

protected:
    qint64 readData(char* data, qint64 max) override {
        qint64 done = 0;
        while (done < max && !pcm_.isEmpty()) {
            if (pos_ >= pcm_.size()) {
                if (!loop_) break;
                pos_ = 0;
            }
            const qint64 n = std::min<qint64>(max - done, pcm_.size() - pos_);
            std::memcpy(data + done, pcm_.constData() + pos_, size_t(n));
            pos_ += n;
            done += n;
        }
        if (done > 0) {
            long long expected = 0;
            g_firstWrite.compare_exchange_strong(expected, nowNs());
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray pcm_;
    bool loop_;
    qint64 pos_ = 0;
};

struct Stream {
    PcmSource* source;
    QAudioSink* sink;
    bool loop;
    qint64 mustProcessUs;   // the sound and one buffer behind it
};

void* start(const char* pcm, long long bytes, int format, int channels, int rate, int bits, int volume, int loop) {
    const QAudioDevice out = QMediaDevices::defaultAudioOutput();
    if (out.isNull()) return nullptr;
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    if (format == 3) f.setSampleFormat(QAudioFormat::Float);
    else if (bits == 8) f.setSampleFormat(QAudioFormat::UInt8);
    else if (bits == 16) f.setSampleFormat(QAudioFormat::Int16);
    else if (bits == 32) f.setSampleFormat(QAudioFormat::Int32);
    else return nullptr;   // 24-bit frames: played into nothing
    // A short buffer: the server starts playing only once its buffer is
    // full, so a sound shorter than a long buffer would never be heard.
    // A sound played once gets that much silence after it, so that its end
    // is pushed out too.
    const qsizetype buffer = std::max<qsizetype>(f.bytesForDuration(100000), 256);
    QByteArray frames(pcm, qsizetype(bytes));
    if (!loop) frames.append(2 * buffer, f.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0));
    g_firstWrite.store(0);
    auto* s = new Stream{new PcmSource(std::move(frames), loop != 0), nullptr, loop != 0,
                         f.durationForBytes(qint32(std::min<long long>(bytes, INT32_MAX))) +
                             f.durationForBytes(qint32(buffer))};
    s->sink = new QAudioSink(out, f);
    s->sink->setBufferSize(buffer);
    s->sink->setVolume(std::clamp(volume, 0, 1000) / 1000.0);
    s->sink->start(s->source);
    return s;
}

void pause(void* p) { static_cast<Stream*>(p)->sink->suspend(); }
void resume(void* p) { static_cast<Stream*>(p)->sink->resume(); }
void setVolume(void* p, int v) { static_cast<Stream*>(p)->sink->setVolume(std::clamp(v, 0, 1000) / 1000.0); }
void stop(void* p) {
    auto* s = static_cast<Stream*>(p);
    s->sink->stop();
    delete s->sink;
    delete s->source;
    delete s;
}
int drained(void* p) {
    auto* s = static_cast<Stream*>(p);
    if (s->loop) return 0;
    const QAudio::State st = s->sink->state();
    return st == QAudio::IdleState || st == QAudio::StoppedState || s->sink->processedUSecs() >= s->mustProcessUs;
}

// ---- decoded files ----------------------------------------------------

class Player : public QObject {
public:
    QMediaPlayer player;
    QAudioOutput* audio = nullptr;
    QVideoSink sink;
    QImage last;
    brenko::MediaFrameSink frameSink = nullptr;
    void* frameContext = nullptr;

    Player() {
        player.setVideoSink(&sink);
        // Pictures come on a decoder thread: converted and handed out on
        // this object's (the GUI) thread.
        connect(&sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (!frame.isValid()) return;
            QImage img = frame.toImage();
            if (img.isNull()) return;
            last = std::move(img);
            if (frameSink) frameSink(frameContext, last);
        }, Qt::QueuedConnection);
    }
};

// The multimedia library's own warnings (no sound server, a stream it
// cannot connect) would land on the script's standard error for every
// play on a machine without sound; the devices report what matters.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
void quietMultimedia(QLoggingCategory* category) {
    if (g_previousFilter) g_previousFilter(category);
    if (qstrncmp(category->categoryName(), "qt.multimedia", 13) == 0) category->setEnabled(QtWarningMsg, false);
}

void* openPlayer(const char* path, int timeoutMs, long long* length, int* width, int* height) {
    static const bool quiet = [] {
        g_previousFilter = QLoggingCategory::installFilter(quietMultimedia);
        return true;
    }();
    (void)quiet;
    auto* p = new Player;
    // Always an audio output: without a device the framework plays into
    // nothing at the media's own pace, while a player without any output
    // would run through a sound at once.
    p->audio = new QAudioOutput(p);
    p->player.setAudioOutput(p->audio);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&p->player, &QMediaPlayer::mediaStatusChanged, &loop, [&loop](QMediaPlayer::MediaStatus s) {
        if (s != QMediaPlayer::LoadingMedia && s != QMediaPlayer::NoMedia) loop.quit();
    });
    QObject::connect(&p->player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    p->player.setSource(QUrl::fromLocalFile(QString::fromUtf8(path)));
    const auto loaded = [p] {
        const auto s = p->player.mediaStatus();
        return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::BufferingMedia;
    };
    if (!loaded() && p->player.error() == QMediaPlayer::NoError && p->player.mediaStatus() != QMediaPlayer::InvalidMedia) {
        limit.start(std::max(timeoutMs, 1));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!loaded() || p->player.error() != QMediaPlayer::NoError) {
        delete p;
        return nullptr;
    }
    *length = std::max<qint64>(p->player.duration(), 0);
    QSize size = p->player.metaData().value(QMediaMetaData::Resolution).toSize();
    if (!p->player.hasVideo()) size = QSize();
    *width = std::max(size.width(), 0);
    *height = std::max(size.height(), 0);
    return p;
}

Player* P(void* p) { return static_cast<Player*>(p); }
void playerPlay(void* p) { P(p)->player.play(); }
void playerPause(void* p) { P(p)->player.pause(); }
void playerSeek(void* p, long long ms) { P(p)->player.setPosition(ms); }
long long playerPosition(void* p) { return P(p)->player.position(); }
int playerState(void* p) {
    switch (P(p)->player.playbackState()) {
    case QMediaPlayer::PlayingState: return P(p)->player.mediaStatus() == QMediaPlayer::EndOfMedia ? 0 : 1;
    case QMediaPlayer::PausedState: return 2;
    case QMediaPlayer::StoppedState: break;
    }
    return 0;
}
void playerSetVolume(void* p, int v) {
    P(p)->audio->setVolume(float(std::clamp(v, 0, 1000) / 1000.0));
}
void playerSetFrameSink(void* p, brenko::MediaFrameSink sink, void* context) {
    P(p)->frameSink = sink;
    P(p)->frameContext = context;
    if (sink && !P(p)->last.isNull()) sink(context, P(p)->last);
}
void playerClose(void* p) {
    P(p)->frameSink = nullptr;
    P(p)->player.stop();
    delete P(p);
}

long long firstWriteNs() { return g_firstWrite.load(); }

const brenko::MediaModuleApi kApi{brenko::kMediaModuleVersion,
                                  start,
                                  pause,
                                  resume,
                                  setVolume,
                                  stop,
                                  drained,
                                  openPlayer,
                                  playerPlay,
                                  playerPause,
                                  playerSeek,
                                  playerPosition,
                                  playerState,
                                  playerSetVolume,
                                  playerSetFrameSink,
                                  playerClose,
                                  firstWriteNs};

}  // namespace

extern "C" __attribute__((visibility("default"))) const brenko::MediaModuleApi* brenko_mediaplay_api() { return &kApi; }
