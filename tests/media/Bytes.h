// Little-endian byte builders for the picture fixtures the tests make.
#pragma once
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <cstdint>

namespace brenko::test {

struct LeBytes {
    QByteArray b;
    LeBytes& u8(int v) { b.append(char(v & 0xFF)); return *this; }
    LeBytes& u16(int v) { return u8(v).u8(v >> 8); }
    LeBytes& u32(int64_t v) { return u16(int(v & 0xFFFF)).u16(int((v >> 16) & 0xFFFF)); }
    LeBytes& bytes(const QByteArray& more) { b.append(more); return *this; }
    LeBytes& zeros(int n) { b.append(QByteArray(n, '\0')); return *this; }
    void put32(qsizetype at, int64_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
    }
};

inline uint32_t ColourRef(QColor c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

// A 32-bit top-down-less (bottom-up) DIB of one colour: info header and bits.
// With mask, the icon form: double height and an AND mask after the bits.
inline QByteArray SolidDib(int w, int h, QColor c, bool iconForm = false) {
    LeBytes d;
    d.u32(40).u32(w).u32(iconForm ? 2 * h : h).u16(1).u16(32).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    for (int i = 0; i < w * h; ++i) d.u8(c.blue()).u8(c.green()).u8(c.red()).u8(255);
    if (iconForm) d.zeros(((w + 31) / 32) * 4 * h);
    return d.b;
}

// An icon (type 1) or cursor (type 2) file with one solid image per entry.
inline QByteArray IconFile(const std::vector<std::pair<int, QColor>>& images, int type = 1) {
    LeBytes f;
    f.u16(0).u16(type).u16(int(images.size()));
    qsizetype offset = 6 + 16 * qsizetype(images.size());
    QByteArray data;
    for (const auto& [size, colour] : images) {
        const QByteArray dib = SolidDib(size, size, colour, true);
        f.u8(size).u8(size).u8(0).u8(0).u16(1).u16(32).u32(dib.size()).u32(offset + data.size());
        data += dib;
    }
    return f.b + data;
}

}  // namespace brenko::test
