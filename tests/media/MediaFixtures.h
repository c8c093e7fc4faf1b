// Small media files the sound and video tests write themselves.
#pragma once
#include <QByteArray>
#include <QtEndian>
#include <cmath>

namespace brenko::test {

inline void putLe(QByteArray& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// A mono 16-bit PCM wave of a 440 Hz tone, ms long.
inline QByteArray waveTone(int ms, int rate = 8000) {
    const int frames = int(int64_t(rate) * ms / 1000);
    QByteArray data;
    for (int i = 0; i < frames; ++i)
        putLe(data, uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440 * i / rate))), 2);
    QByteArray w("RIFF");
    putLe(w, uint32_t(36 + data.size()), 4);
    w += "WAVEfmt ";
    putLe(w, 16, 4);
    putLe(w, 1, 2);          // PCM
    putLe(w, 1, 2);          // mono
    putLe(w, uint32_t(rate), 4);
    putLe(w, uint32_t(rate * 2), 4);
    putLe(w, 2, 2);
    putLe(w, 16, 2);
    w += "data";
    putLe(w, uint32_t(data.size()), 4);
    return w + data;
}

}  // namespace brenko::test

namespace brenko::test {

// The head of an AVI file: the main header with the frame time, the frame
// count and the picture size; enough for the device's length and size.
inline QByteArray aviHead(int frames, int usPerFrame, int width, int height) {
    QByteArray avih;
    for (uint32_t v : {uint32_t(usPerFrame), 0u, 0u, 0u, uint32_t(frames), 0u, 1u, 0u, uint32_t(width),
                       uint32_t(height), 0u, 0u, 0u, 0u})
        putLe(avih, v, 4);
    QByteArray list("hdrlavih");
    putLe(list, uint32_t(avih.size()), 4);
    list += avih;
    QByteArray riff("AVI LIST");
    putLe(riff, uint32_t(list.size()), 4);
    riff += list;
    QByteArray out("RIFF");
    putLe(out, uint32_t(riff.size()), 4);
    return out + riff;
}

}  // namespace brenko::test
