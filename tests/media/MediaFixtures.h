// Small media files the sound and video tests write themselves.
#pragma once
#include <QByteArray>
#include <QColor>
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

namespace brenko::test {

// A whole uncompressed AVI: one video stream of raw 24-bit frames
// (BI_RGB, bottom-up rows) each of one colour, with its index; the second
// half of the frames in the second colour where one is given.
inline QByteArray aviVideo(int frames, int usPerFrame, int width, int height, QColor first, QColor second = QColor()) {
    const int row = (width * 3 + 3) & ~3;
    const uint32_t frameBytes = uint32_t(row * height);
    auto chunk = [](const char* id, const QByteArray& body) {
        QByteArray c(id, 4);
        putLe(c, uint32_t(body.size()), 4);
        c += body;
        if (body.size() % 2) c += '\0';
        return c;
    };
    auto list = [&](const char* type, const QByteArray& body) { return chunk("LIST", QByteArray(type, 4) + body); };
    QByteArray avih;
    for (uint32_t v : {uint32_t(usPerFrame), frameBytes * 1000000u / uint32_t(usPerFrame), 0u, 0x10u, uint32_t(frames),
                       0u, 1u, frameBytes, uint32_t(width), uint32_t(height), 0u, 0u, 0u, 0u})
        putLe(avih, v, 4);
    QByteArray strh("vidsDIB ");
    for (uint32_t v : {0u, 0u, 0u, uint32_t(usPerFrame), 1000000u, 0u, uint32_t(frames), frameBytes, 0xFFFFFFFFu, 0u})
        putLe(strh, v, 4);
    putLe(strh, 0, 2);
    putLe(strh, 0, 2);
    putLe(strh, uint32_t(width), 2);
    putLe(strh, uint32_t(height), 2);
    QByteArray strf;
    for (uint32_t v : {40u, uint32_t(width), uint32_t(height)}) putLe(strf, v, 4);
    putLe(strf, 1, 2);
    putLe(strf, 24, 2);
    for (uint32_t v : {0u, frameBytes, 0u, 0u, 0u, 0u}) putLe(strf, v, 4);
    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    auto picture = [&](const QColor& c) {
        QByteArray pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) pixels.append(char(c.blue())).append(char(c.green())).append(char(c.red()));
            pixels += QByteArray(row - width * 3, '\0');
        }
        return pixels;
    };
    const QByteArray one = picture(first), two = second.isValid() ? picture(second) : one;
    QByteArray movi, idx;
    for (int i = 0; i < frames; ++i) {
        const QByteArray& pixels = i < frames / 2 ? one : two;
        idx += "00db";
        putLe(idx, 0x10, 4);
        putLe(idx, uint32_t(4 + movi.size()), 4);   // from the "movi" tag
        putLe(idx, frameBytes, 4);
        movi += chunk("00db", pixels);
    }
    const QByteArray body = QByteArray("AVI ") + hdrl + list("movi", movi) + chunk("idx1", idx);
    return chunk("RIFF", body);
}

}  // namespace brenko::test

namespace brenko::test {

inline void putBe(QByteArray& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
}

// A standard MIDI file of one track: a piano's note 60 held for ms
// milliseconds at 120 beats a minute (96 ticks a quarter, 500 ms).
inline QByteArray midiNote(int ms, int note = 60) {
    const uint32_t ticks = uint32_t(ms) * 96 / 500;
    QByteArray track;
    track += QByteArray("\x00\xFF\x51\x03\x07\xA1\x20", 7);   // tempo 500000 us a quarter
    track += QByteArray("\x00\xC0\x00", 3);                   // piano
    track += QByteArray("\x00\x90", 2);
    track += char(note);
    track += char(100);
    // The delta as a variable-length number.
    QByteArray delta;
    uint32_t v = ticks;
    delta.prepend(char(v & 0x7F));
    while (v >>= 7) delta.prepend(char(0x80 | (v & 0x7F)));
    track += delta;
    track += char(note);   // running status: note-on with velocity 0 ends it
    track += char(0);
    track += QByteArray("\x00\xFF\x2F\x00", 4);
    QByteArray out("MThd");
    putBe(out, 6, 4);
    putBe(out, 0, 2);
    putBe(out, 1, 2);
    putBe(out, 96, 2);
    out += "MTrk";
    putBe(out, uint32_t(track.size()), 4);
    return out + track;
}

}  // namespace brenko::test
