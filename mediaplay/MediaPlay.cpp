// The sound output module: PCM frames into Qt Multimedia's default audio
// output. Loaded by platform/MediaModule.cpp on first use, so that only
// scripts that play sound pay for Qt Multimedia.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>

#include "platform/MediaModule.h"

namespace {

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
    auto* s = new Stream{new PcmSource(std::move(frames), loop != 0), nullptr};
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

const brenko::MediaModuleApi kApi{brenko::kMediaModuleVersion, start, pause, resume, setVolume, stop};

}  // namespace

extern "C" __attribute__((visibility("default"))) const brenko::MediaModuleApi* brenko_mediaplay_api() { return &kApi; }
