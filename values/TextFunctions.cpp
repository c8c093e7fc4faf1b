/*
 * Answers the text functions of placeholders: CallTextFunction compares the name against each
 * function in turn and hands the argument, upper-cased or as written, to a helper. Numeric items
 * are evaluated through Rechne and rounded by RoundWhole, so a value outside the 32-bit range
 * counts as no number. Comma-separated items are taken off the front of the argument with
 * TakeItem. The encodings turn text into ANSI bytes with toAnsi and back with fromAnsi. The only
 * state is the two lookup tables, each built once.
 */
#include "values/TextFunctions.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/EvalHost.h"
#include "values/Evaluator.h"
#include "values/Limits.h"
#include "values/NumberText.h"

namespace brenko {

// ---- encodings ----

QString EncodeBase64(const QString& text) {
    // Four characters for each started group of three bytes, e.g. 4 characters give (4+2)/3*4 = 8,
    // checked against the ceiling before any bytes are made.
    RequireTextLength((int64_t(text.size()) + 2) / 3 * 4);
    return QString::fromLatin1(toAnsi(text).toBase64(QByteArray::Base64Encoding));
}

std::optional<QString> DecodeBase64(const QString& text) {
    // Values of the alphabet; 64 is the fill character, -1 anything else.
    static const std::array<int8_t, 128> kValue = [] {
        // Built once, on the first call; every code not in the alphabet keeps -1.
        std::array<int8_t, 128> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
        // 65 entries: the 64 digits get 0 to 63 and "=" gets 64.
        for (int i = 0; i < 65; ++i) t[size_t(uint8_t(alphabet[i]))] = int8_t(i);
        return t;
    }();
    const qsizetype n = text.size();
    std::vector<int> v(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // The range test comes first so that kValue is never indexed beyond its 128 entries.
        if (c >= 128 || kValue[c] < 0) return std::nullopt;
        v[size_t(i)] = kValue[c];
    }
    QByteArray bytes;
    bytes.reserve(n / 4 * 3);
    // Only full groups of four are decoded. Example "QUI=": 16, 20, 8, 64 give b0 = 65 and b1 =
    // 66, and the single fill stops before b2, so the bytes are "AB".
    for (qsizetype g = 0; g + 4 <= n; g += 4) {
        const int s0 = v[size_t(g)], s1 = v[size_t(g + 1)], s2 = v[size_t(g + 2)], s3 = v[size_t(g + 3)];
        const int b0 = (s0 << 2) | (s1 >> 4);
        const int b1 = ((s1 & 15) << 4) | (s2 >> 2);
        const int b2 = ((s2 & 3) << 6) | s3;
        // A fill character in first place makes a byte above 255: not Base64.
        if (b0 > 255 || b1 > 255 || b2 > 255) return std::nullopt;
        bytes += char(b0);
        // "==" leaves one byte of the group and "=" leaves two.
        if (s3 == 64 && s2 == 64) continue;
        bytes += char(b1);
        if (s3 == 64) continue;
        bytes += char(b2);
    }
    return fromAnsi(bytes);
}

namespace {

// The reflected polynomial of CRC-32 (ISO-HDLC), one table row per byte.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Eight shift-and-xor steps per table row, one for each bit of the byte.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}();

}  // namespace

int32_t Crc32OfText(const QString& text) {
    const QByteArray bytes = toAnsi(text);
    uint32_t c = 0xFFFFFFFFu;
    // One table lookup per byte; the low byte of the register xor the input byte picks the row.
    for (const char b : bytes) c = kCrcTable[(c ^ uint8_t(b)) & 0xFF] ^ (c >> 8);
    // The register is inverted at the end, then read as signed, so 0xCBF43926 becomes -873187034.
    return int32_t(c ^ 0xFFFFFFFFu);
}

QString AnsiFromUtf16Units(const QString& text) {
    // Each character becomes two, so the length doubles before anything is built.
    RequireTextLength(int64_t(text.size()) * 2);
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        // Low byte first: U+20AC gives the characters for 0xAC, then 0x20.
        out += ansiChar(c.unicode() & 0xFF);
        out += ansiChar(c.unicode() >> 8);
    }
    return out;
}

QString Utf16UnitsFromAnsi(const QString& text) {
    const QByteArray b = toAnsi(text);
    QString out;
    // Two bytes per character, rounded up: 5 bytes give 3 characters.
    out.reserve((b.size() + 1) / 2);
    for (qsizetype i = 0; i < b.size(); i += 2) {
        const uint8_t lo = uint8_t(b[i]);
        const uint8_t hi = i + 1 < b.size() ? uint8_t(b[i + 1]) : 0;
        out += QChar(char16_t(lo | (hi << 8)));
    }
    return out;
}

// ---- numbers ----

std::optional<int32_t> RoundWhole(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(v);   // the default rounding mode: half to even
    if (r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(r);
}

QString RadixText(std::optional<int32_t> value, int base, int width) {
    QString digits;
    // Through uint32_t, so -1 in base 16 gives "FFFFFFFF".
    if (value) digits = QString::number(uint32_t(*value), base).toUpper();
    if (width == 0) return digits;
    // 255 at width 4: "0000000FF" keeps "00FF"; longer digits are cut from the left, so 0x12345
    // gives "2345".
    return (QStringLiteral("0000000") + digits).right(width);
}

QString BinaryText(int32_t value, int width) {
    // Zero or a negative width means 16 bits.
    if (width <= 0) width = 16;
    QString out(width, u'0');
    for (int i = 0; i < width; ++i)
        if ((uint32_t(value) >> i) & 1u) out[width - 1 - i] = u'1';
    return out;
}

int WidthOfName(const QString& name) {
    if (name.isEmpty()) return 0;
    const QChar last = name.back();
    // "HEX4" gives 4; "HEX" and "HEX10" give 0.
    return (last >= u'0' && last <= u'9') ? last.unicode() - u'0' : 0;
}

QString RepeatText(const QString& text, int64_t count) {
    if (count <= 0 || text.isEmpty()) return QString();
    // Divided, not multiplied: the count is any script number.
    if (count > kMaxTextChars / text.size()) throw TextTooLong{};
    return text.repeated(qsizetype(count));
}

namespace {

// ---- the functions ----

// A whole number from an expression; nullopt outside the 32-bit range.
std::optional<int32_t> wholeOf(EvalHost& host, const QString& expr) { return RoundWhole(Rechne(host, expr)); }

// LINKS, RECHTS, MITTE and ZEICHENKETTE: the item before the first "," and
// the rest unchanged; without "," the item is empty (0) and all is text.
struct Split {
    QString item;
    QString text;
};
Split splitItem(const QString& argOrig) {
    // The text starts as the whole argument; TakeItem takes the item off its front.
    Split s{QString(), argOrig};
    s.item = TakeItem(s.text, QStringLiteral(","), true);
    return s;
}

QString links(EvalHost& host, const QString& argOrig) {
    const Split s = splitItem(argOrig);
    const auto n = wholeOf(host, s.item);
    // A count beyond the text's length gives the whole text.
    if (!n || *n < 0) return QString();
    return s.text.left(*n);
}

QString rechts(EvalHost& host, const QString& argOrig) {
    const Split s = splitItem(argOrig);
    const auto n = wholeOf(host, s.item);
    if (!n || *n < 0) return QString();
    return s.text.right(*n);
}

QString mitte(EvalHost& host, const QString& argOrig) {
    Split first = splitItem(argOrig);
    // MITTE takes two items: "2,3,abcdef" gives start 2, length 3 and "bcd".
    const Split second = splitItem(first.text);
    const auto start = wholeOf(host, first.item);
    const auto length = wholeOf(host, second.item);
    // The start is 1-based, so a start below 1 gives the empty text.
    if (!start || !length || *start < 1 || *length < 0) return QString();
    return second.text.mid(*start - 1, *length);
}

QString zeichenkette(EvalHost& host, const QString& argOrig) {
    const Split s = splitItem(argOrig);
    const auto n = wholeOf(host, s.item);
    // A count outside the 32-bit range gives the empty text; an over-long result throws inside
    // RepeatText.
    return n ? RepeatText(s.text, *n) : QString();
}

QString ascii(EvalHost& host, const QString& arg) {
    // Outside the 32-bit range the code is 0, like BIN.
    const int32_t n = wholeOf(host, arg).value_or(0);
    // Only the low byte counts: 321 gives code 65.
    return QString(ansiChar(int(uint32_t(n) & 0xFFu)));
}

// The general date form: the short date, and the long time when the value
// has a time of day.
QString generalDate(double serial) {
    SerialParts p;
    // A serial that cannot be split into parts gives the empty text.
    if (!SplitSerial(serial, p)) return QString();
    const QString value = NumberToText(serial);
    const QString dateText = FormatValue(value, QStringLiteral("Short Date"));
    // The time is added only when the hour, minute and second are not all zero.
    if (p.hour == 0 && p.minute == 0 && p.second == 0) return dateText;
    return dateText + u' ' + FormatValue(value, QStringLiteral("Long Time"));
}

// A date or time in the locale's form, else a number.
double dateOrNumber(const QString& text) {
    DateReading r;
    if (ReadDateTime(text, r)) return r.serial;
    return ReadNumber(text);
}

QString addiereDatum(const QString& argOrig) {
    QString first = argOrig;
    const QString second = SplitAtFirst(first, QStringLiteral("+"), true);
    return generalDate(dateOrNumber(first) + dateOrNumber(second));
}

}  // namespace

std::optional<QString> CallTextFunction(EvalHost& host, const QString& name, const QString& arg,
                                        const QString& argOrig) {
    if (name == u"GROSS") return upper(arg);
    if (name == u"KLEIN") return lower(arg);
    // LEN counts the characters of the argument as written.
    if (name == u"LEN") return NumberToText(double(argOrig.size()));
    if (name == u"LINKS") return links(host, argOrig);
    if (name == u"RECHTS") return rechts(host, argOrig);
    if (name == u"MITTE") return mitte(host, argOrig);
    if (name == u"ZEICHENKETTE") return zeichenkette(host, argOrig);
    if (name == u"ASCII") return ascii(host, arg);
    if (name == u"ASCII-UNICODE") return AnsiFromUtf16Units(argOrig);
    if (name == u"UNICODE-ASCII") return Utf16UnitsFromAnsi(argOrig);
    if (name == u"CRC") return NumberToText(double(Crc32OfText(argOrig)));
    if (name == u"BASE64") return EncodeBase64(argOrig);
    if (name == u"AUSBASE64") return DecodeBase64(argOrig).value_or(QString());
    if (name == u"RECHNE") return NumberToText(EvalCondition(host, argOrig, 0));
    if (name == u"ADDIEREDATUM") return addiereDatum(argOrig);
    // HEX, OCT and BIN with their widths: "HEX" and every name from "HEX1"
    // to "HEX8" in character-code order (so "HEX10" too, width 0).
    for (const auto& [prefix, base] : {std::pair{u"HEX", 16}, std::pair{u"OCT", 8}, std::pair{u"BIN", 2}}) {
        const QString p = QString::fromUtf16(prefix);
        const bool bare = name == p;
        // Character-code order: "HEX1" to "HEX8" and "HEX10" match, while "HEX9" and "HEXA" sort
        // above "HEX8".
        const bool ranged = QString::compare(name, p + u'1') >= 0 && QString::compare(name, p + u'8') <= 0;
        if (!bare && !ranged) continue;
        const int width = WidthOfName(name);
        const auto value = wholeOf(host, arg);
        // BIN reads a failed number as 0 and gives zeros; HEX and OCT get no digits, and only a
        // width adds zeros.
        if (base == 2) return BinaryText(value.value_or(0), width);
        return RadixText(value, base, width);
    }
    // Not a text function: the caller goes on to other names.
    return std::nullopt;
}

}  // namespace brenko
