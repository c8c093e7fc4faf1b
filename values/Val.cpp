#include "values/Val.h"

#include <cmath>
#include <limits>
#include <string>

namespace brenko {

double Val(const QString& text) {
    std::string s;
    s.reserve(size_t(text.size()));
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') continue;
        if (c.unicode() > 127) break;
        s += char(c.unicode());
    }
    size_t i = 0;
    if (s.size() >= 2 && s[0] == '&') {
        int base = (s[1] == 'H' || s[1] == 'h') ? 16 : (s[1] == 'O' || s[1] == 'o') ? 8 : 0;
        if (base) {
            uint64_t v = 0;
            size_t digits = 0;
            for (i = 2; i < s.size(); ++i) {
                int d = std::isxdigit(static_cast<unsigned char>(s[i]))
                            ? (std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0' : (std::tolower(s[i]) - 'a' + 10))
                            : 99;
                if (d >= base) break;
                v = v * uint64_t(base) + uint64_t(d);
                if (++digits > 16) break;
            }
            // Hex texts of up to 4 or 8 digits are signed 16- or 32-bit values.
            if (digits <= 4 && v >= 0x8000) return double(int16_t(uint16_t(v)));
            if (digits <= 8 && v >= 0x80000000ull) return double(int32_t(uint32_t(v)));
            return double(v);
        }
    }
    size_t start = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; digits = true; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; digits = true; }
    }
    if (!digits) return 0.0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t k = j;
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
        if (k > j) {
            s[i] = 'e';
            i = k;
        }
    }
    double v = std::strtod(s.substr(start, i - start).c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

int32_t RoundToInt32(double v) {
    if (!std::isfinite(v)) return 0;
    double r = std::nearbyint(v);   // default rounding mode: half to even
    if (r > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r < double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

}  // namespace brenko
