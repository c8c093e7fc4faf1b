// Wave files read for playing: the RIFF header checked and the sample data
// located, every length bounded by the file's real size. Reading goes
// through the bounded reader of platform/ (no FIFOs or devices, a size
// limit, SIGTERM honoured), so a bogus or huge file gives a refusal, never
// a hang or unbounded memory.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace brenko {

struct WaveData {
    int format = 0;          // 1 integer PCM, 3 IEEE float
    int channels = 0;
    int sampleRate = 0;      // frames per second
    int bitsPerSample = 0;
    QByteArray samples;      // the data chunk, whole frames only
    int bytesPerFrame() const { return channels * (bitsPerSample / 8); }
    int64_t frames() const { return bytesPerFrame() > 0 ? samples.size() / bytesPerFrame() : 0; }
    // The playing time in milliseconds.
    int64_t durationMs() const { return sampleRate > 0 ? frames() * 1000 / sampleRate : 0; }
};

// Wave files above this are refused whole (about 6 minutes of CD audio
// fit in 64 MB; longer sounds are for the media-control device).
inline constexpr int64_t kWaveBound = 64ll << 20;

// The wave inside bytes, or nothing when they are no playable wave (wrong
// tags, a format other than PCM or float, zero channels or rate, chunk
// sizes beyond the data).
std::optional<WaveData> ParseWave(const QByteArray& bytes);
// The file at a native path, read bounded; nothing when it is missing,
// special, too large or no wave.
std::optional<WaveData> ReadWaveFile(const QString& nativePath);

}  // namespace brenko
