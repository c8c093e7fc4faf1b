#include "values/Val.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace brenko {

namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// "&H" and "&O": up to four hex digits (octal up to &O177777) are a signed
// 16-bit number, more a signed 32-bit one; beyond 32 bits the text is no
// number.
double radix(const std::string& s, int base) {
    uint64_t v = 0;
    size_t i = 2;
    for (; i < s.size(); ++i) {
        const int d = digitValue(s[i]);
        if (d >= base) break;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > 0xFFFFFFFFull) return 0.0;
    }
    const bool short16 = base == 16 ? (i - 2) <= 4 : v <= 0xFFFF;
    return short16 ? double(int16_t(uint16_t(v))) : double(int32_t(uint32_t(v)));
}

}  // namespace

double Val(QStringView text) {
    // Whole numbers of up to 15 digits, the common case, are exact without
    // the general reading.
    if (!text.isEmpty() && text.size() <= 16) {
        qsizetype i = text[0] == u'-' ? 1 : 0;
        int64_t v = 0;
        if (i < text.size()) {
            for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) v = v * 10 + (text[i].unicode() - '0');
            if (i == text.size()) return text[0] == u'-' ? -double(v) : double(v);
        }
    }
    // Only the characters a number can hold are collected; the reading stops
    // at the first other one (the C library is not asked: it would read the
    // process locale's separator).
    std::string s;
    s.reserve(size_t(std::min<qsizetype>(text.size(), 64)));
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n') continue;
        if (c.unicode() > 127) break;
        s += char(c.unicode());
    }
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return radix(s, 16);
        if (s[1] == 'O' || s[1] == 'o') return radix(s, 8);
        return 0.0;
    }
    size_t i = 0;
    std::string n;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') n += '-';
        ++i;
    }
    bool digits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, digits = true) n += s[i];
    if (i < s.size() && s[i] == '.') {
        n += '.';
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, digits = true) n += s[i];
    }
    if (!digits) return 0.0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        size_t j = i + 1;
        std::string e = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) e += s[j++];
        const size_t start = j;
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j) e += s[j];
        if (j > start) n += e;
    }
    double v = 0;
    const auto r = std::from_chars(n.data(), n.data() + n.size(), v);
    // Too large for a double: no number (the classic reading overflows).
    if (r.ec != std::errc() || !std::isfinite(v)) return 0.0;
    return v;
}

bool ToInt32(double v, int32_t& out) {
    if (!std::isfinite(v)) return false;
    const double r = std::nearbyint(v);   // default rounding mode: half to even
    if (r > double(std::numeric_limits<int32_t>::max()) || r < double(std::numeric_limits<int32_t>::min()))
        return false;
    out = int32_t(r);
    return true;
}

bool ToInt16(double v, int16_t& out) {
    int32_t i = 0;
    if (!ToInt32(v, i) || i < -32768 || i > 32767) return false;
    out = int16_t(i);
    return true;
}

int32_t RoundToInt32(double v) {
    if (std::isnan(v)) return 0;
    int32_t out = 0;
    if (ToInt32(v, out)) return out;
    return v > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

}  // namespace brenko
