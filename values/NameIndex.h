// A hash index from upper-case names to rows or entries. Names are looked up
// on every placeholder, several times, so the hash reads four characters at
// a step instead of Qt's general-purpose string hash; lookups take a
// QStringView, so a caller need not build a QString for them.
#pragma once
#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace brenko {

inline size_t HashName(QStringView s) noexcept {
    const char16_t* p = s.utf16();
    size_t n = size_t(s.size());
    uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(n);
    while (n >= 4) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
        p += 4;
        n -= 4;
    }
    uint64_t w = 0;
    // An empty view may have no data at all; memcpy wants a valid pointer
    // even for no bytes.
    if (n > 0) std::memcpy(&w, p, n * 2);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return size_t(h ^ (h >> 29));
}

struct NameHash {
    using is_transparent = void;
    size_t operator()(QStringView s) const noexcept { return HashName(s); }
    size_t operator()(const QString& s) const noexcept { return HashName(s); }
};

struct NameEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};

using NameIndex = std::unordered_map<QString, int, NameHash, NameEqual>;

}  // namespace brenko
