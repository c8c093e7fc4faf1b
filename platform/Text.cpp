#include "platform/Text.h"

#include <array>

namespace brenko {
namespace {

// 0x80..0x9F of Windows-1252; undefined slots keep their C1 value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int reverseHigh(char16_t u) {
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u) return 0x80 + i;
    return -1;
}

}  // namespace

QChar ansiChar(int code) {
    code &= 0xFF;
    if (code >= 0x80 && code < 0xA0) return QChar(kHigh[code - 0x80]);
    return QChar(char16_t(code));
}

int ansiCode(QChar c) {
    char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    int r = reverseHigh(u);
    return r < 0 ? '?' : r;
}

QString fromAnsi(const char* data, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QString fromAnsi(const QByteArray& bytes) { return fromAnsi(bytes.constData(), bytes.size()); }

QByteArray toAnsi(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    const QChar* s = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) d[i] = static_cast<char>(ansiCode(s[i]));
    return out;
}

QChar upperAnsi(QChar c) {
    char16_t u = c.unicode();
    if (u < 0x80) return (u >= 'a' && u <= 'z') ? QChar(char16_t(u - 32)) : c;
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return QChar(char16_t(u - 32));
    switch (u) {
    case 0x0161: return QChar(char16_t(0x0160));  // š
    case 0x0153: return QChar(char16_t(0x0152));  // œ
    case 0x017E: return QChar(char16_t(0x017D));  // ž
    default: return c;                            // ß, ÿ and the rest stay
    }
}

QChar lowerAnsi(QChar c) {
    char16_t u = c.unicode();
    if (u < 0x80) return (u >= 'A' && u <= 'Z') ? QChar(char16_t(u + 32)) : c;
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return QChar(char16_t(u + 32));
    switch (u) {
    case 0x0160: return QChar(char16_t(0x0161));
    case 0x0152: return QChar(char16_t(0x0153));
    case 0x017D: return QChar(char16_t(0x017E));
    case 0x0178: return QChar(char16_t(0x00FF));
    default: return c;
    }
}

QString upper(const QString& text) {
    // Most texts are already upper case; avoid the copy then.
    const QChar* s = text.constData();
    qsizetype n = text.size(), i = 0;
    while (i < n && upperAnsi(s[i]) == s[i]) ++i;
    if (i == n) return text;
    QString out = text;
    QChar* d = out.data();
    for (; i < n; ++i) d[i] = upperAnsi(d[i]);
    return out;
}

QString lower(const QString& text) {
    QString out = text;
    QChar* d = out.data();
    for (qsizetype i = 0; i < out.size(); ++i) d[i] = lowerAnsi(d[i]);
    return out;
}

bool equalsNoCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (upperAnsi(a[i]) != upperAnsi(b[i])) return false;
    return true;
}

}  // namespace brenko
