/*
 * Scrambles or restores a line in place, one character at a time, using two compile-time
 * permutations of the codes 32..255 and their inverses. Scrambling XORs each code with the low
 * five bits of the next key character, then applies the first permutation and, for variant B, the
 * second. Restoring applies the inverses in reverse order. The first character holds the variant
 * marker and is never changed.
 */
#include "values/Scrambler.h"

#include <array>

#include "platform/Text.h"

namespace brenko {

namespace {

using Table = std::array<uint8_t, 256>;

// Two fixed permutations of the codes 32..255, made once at compile time by
// a seeded shuffle; codes 0..31 map to themselves.
constexpr Table makePermutation(uint32_t seed) {
    Table t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
    uint32_t x = seed;
    // This is a Fisher-Yates shuffle from the top: j falls in 32..i (for example, i = 255 picks
    // from 32..255), so codes below 32 never move.
    for (int i = 255; i > 32; --i) {
        x = x * 1664525u + 1013904223u;
        int j = 32 + int((x >> 8) % uint32_t(i - 31));
        uint8_t tmp = t[size_t(i)];
        t[size_t(i)] = t[size_t(j)];
        t[size_t(j)] = tmp;
    }
    return t;
}

constexpr Table invert(const Table& t) {
    Table inv{};
    for (int i = 0; i < 256; ++i) inv[t[size_t(i)]] = uint8_t(i);
    return inv;
}

constexpr Table kS = makePermutation(0x51C3A7u);
constexpr Table kSInv = invert(kS);
constexpr Table kR = makePermutation(0x2B9E41u);
constexpr Table kRInv = invert(kR);
constexpr int kKeyMask = 0x1F;

}  // namespace

void ScrambleText(QString& text, ScrambleDir dir, ScrambleVariant variant, const QString& key, bool markerless) {
    const QString k = upper(key);
    if (markerless) {
        text.prepend(kMarkerA);
    } else if (dir == ScrambleDir::Unscramble) {
        // A text that is too short or has no marker is left untouched; the marker, not the
        // argument, decides the variant.
        if (text.size() < 4 || (text[0] != kMarkerA && text[0] != kMarkerB)) return;
        variant = text[0] == kMarkerB ? ScrambleVariant::B : ScrambleVariant::A;
    } else {
        text.prepend(variant == ScrambleVariant::B ? kMarkerB : kMarkerA);
    }
    const bool b = variant == ScrambleVariant::B;
    qsizetype keyPos = -1;
    // The key advances only for characters the loop changes, so skipped control codes keep
    // scrambling and restoring in step.
    auto keyStep = [&](int code) {
        if (k.isEmpty()) return code;
        keyPos = (keyPos + 1) % k.size();
        int r = code ^ (ansiCode(k[keyPos]) & kKeyMask);
        return r > 31 ? r : code;
    };
    QChar* d = text.data();
    for (qsizetype i = 1; i < text.size(); ++i) {
        int c = ansiCode(d[i]);
        if (c < 32) continue;
        if (dir == ScrambleDir::Scramble) {
            c = keyStep(c);
            c = kS[size_t(c)];
            if (b) c = kR[size_t(c)];
        } else {
            if (b) c = kRInv[size_t(c)];
            c = kSInv[size_t(c)];
            c = keyStep(c);
        }
        d[i] = ansiChar(c);
    }
    // In marker-less mode the marker only kept index 0 out of the loop, so it is removed again
    // here.
    if (dir == ScrambleDir::Unscramble || markerless) text.remove(0, 1);
}

}  // namespace brenko
