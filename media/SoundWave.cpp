/*
 * Turns RIFF WAVE bytes into a WaveData. After the 12-byte header it walks the chunks until it has
 * both a format chunk and a data chunk. It then refuses any format other than integer PCM of 8 to
 * 32 bits or 32-bit float, or a channel count outside 1 to 8, and trims the samples to whole
 * frames. ReadWaveFile reads the file through the bounded input reader and passes the bytes to
 * ParseWave.
 */
#include "media/SoundWave.h"

#include "platform/InputFile.h"

namespace brenko {

namespace {

// The bytes go through unsigned char so that values above 127 are not sign-extended into the
// higher bits.
uint32_t le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}
uint16_t le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(u[0] | u[1] << 8);
}

}  // namespace

std::optional<WaveData> ParseWave(const QByteArray& bytes) {
    const int64_t size = bytes.size();
    if (size < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return std::nullopt;
    const char* d = bytes.constData();
    WaveData w;
    bool haveFormat = false, haveData = false;
    int64_t pos = 12;
    // Chunks in any order; a size that runs past the end is cut to what is
    // there for the data chunk (files written by a crashed recorder) and
    // ends the walk.
    while (pos + 8 <= size && !(haveFormat && haveData)) {
        const QByteArray tag = bytes.mid(pos, 4);
        const int64_t len = le32(d + pos + 4);
        const int64_t body = pos + 8;
        const int64_t avail = std::min<int64_t>(len, size - body);
        if (tag == "fmt ") {
            if (avail < 16) return std::nullopt;
            w.format = le16(d + body);
            w.channels = le16(d + body + 2);
            // The rate is capped at 1 << 20, so it always fits an int and durationMs cannot
            // overflow from it.
            w.sampleRate = int(std::min<uint32_t>(le32(d + body + 4), 1u << 20));
            w.bitsPerSample = le16(d + body + 14);
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format.
            if (w.format == 0xFFFE && avail >= 26) w.format = le16(d + body + 24);
            haveFormat = true;
        } else if (tag == "data") {
            w.samples = bytes.mid(body, avail);
            haveData = true;
        }
        if (len > size - body) break;
        // A chunk of odd length is followed by one pad byte. For example, a 3-byte chunk at 12 has
        // its body at 20, so the next chunk starts at 24.
        pos = body + len + (len & 1);
    }
    if (!haveFormat || !haveData) return std::nullopt;
    const bool pcm = w.format == 1 && (w.bitsPerSample == 8 || w.bitsPerSample == 16 || w.bitsPerSample == 24 ||
                                       w.bitsPerSample == 32);
    const bool flt = w.format == 3 && w.bitsPerSample == 32;
    if (!(pcm || flt) || w.channels < 1 || w.channels > 8 || w.sampleRate < 1) return std::nullopt;
    // For example, stereo 16-bit audio has 4 bytes per frame, so 10 data bytes keep 8 and drop the
    // partial frame.
    w.samples.truncate(w.frames() * w.bytesPerFrame());
    return w;
}

std::optional<WaveData> ReadWaveFile(const QString& nativePath) {
    InputData in = ReadInputFile(nativePath, InputOptions{kWaveBound, false});
    if (!in.ok()) return std::nullopt;
    return ParseWave(in.bytes);
}

}  // namespace brenko
