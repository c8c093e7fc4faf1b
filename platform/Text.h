// Texts: scripts, INI and text files are Windows-1252 bytes on disk; inside,
// every text is a QString. These are the only conversions between the two.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace brenko {

// Byte -> character. Lossless: the five bytes Windows-1252 leaves undefined
// map to the C1 control characters of the same value, so every byte
// round-trips.
QString fromAnsi(const QByteArray& bytes);
QString fromAnsi(const char* data, qsizetype size);
// Character -> byte. Characters outside the code page become '?'.
QByteArray toAnsi(const QString& text);
// The ANSI code of one character (0..255), or '?' (63) when it has none.
int ansiCode(QChar c);
QChar ansiChar(int code);

// Upper-casing one character at a time by the code page's own rules:
// a-z, the accented letters, š œ ž; "ß" and "ÿ" have no upper case here.
QChar upperAnsi(QChar c);
QString upper(const QString& text);
QChar lowerAnsi(QChar c);
QString lower(const QString& text);
// Case-insensitive equality by the same rules.
bool equalsNoCase(const QString& a, const QString& b);

// The special characters of script texts.
inline constexpr char16_t kPilcrow = u'\u00B6';   // line-break mark in arguments
inline constexpr char16_t kSection = u'\u00A7';   // "§"
inline constexpr char16_t kDegree = u'\u00B0';    // "°"
inline constexpr char16_t kCubed = u'\u00B3';     // "³"

// Blanks in the classic sense: the space character only, never tabs.
inline bool IsBlankText(QStringView s) {
    for (QChar c : s)
        if (c != u' ') return false;
    return true;
}
inline QStringView DropLeadingBlanks(QStringView s) {
    qsizetype a = 0;
    while (a < s.size() && s[a] == u' ') ++a;
    return s.mid(a);
}
inline QStringView TrimBlanksView(QStringView s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == u' ') ++a;
    while (b > a && s[b - 1] == u' ') --b;
    return s.mid(a, b - a);
}

}  // namespace brenko
