// The text functions that placeholders offer: [GROSS text], [LINKS 3,text],
// [HEX4 255], [BASE64 text], [CRC text] and the rest, and the two encodings
// behind them.
//
// A function receives the argument either upper-cased (A) or as written
// (Aorig), as substitution hands them over. Functions never report errors:
// one that fails yields the empty text (HEX and OCT still fill their width
// with zeros). A result over the text ceiling is no failure of the function
// but of the command that asked for it: it throws TextTooLong. Texts become
// bytes through the ANSI code page (platform/Text.h), one byte per character.
#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace brenko {

class EvalHost;

// The value of the function NAME for the argument in both forms. Returns
// nullopt when NAME is no text function.
std::optional<QString> CallTextFunction(EvalHost& host, const QString& name, const QString& arg,
                                        const QString& argOrig);

// The keys under which the functions are listed with the system names
// (core/SpecialNames.h): exact names and ranges.
inline constexpr const char16_t* kTextFunctionKeys[] = {
    u"GROSS", u"KLEIN", u"CRC", u"BASE64", u"AUSBASE64", u"LEN", u"HEX", u"HEX1..HEX8", u"OCT",
    u"OCT1..OCT8", u"BIN", u"BIN1..BIN8", u"LINKS", u"RECHTS", u"MITTE", u"ASCII", u"ASCII-UNICODE",
    u"UNICODE-ASCII", u"ZEICHENKETTE", u"RECHNE", u"ADDIEREDATUM",
};

// ---- the pieces, free of any runtime state ----

// Standard Base64 (RFC 4648 alphabet, "=" fill, no line breaks) of the
// text's ANSI bytes.
QString EncodeBase64(const QString& text);
// The decoded bytes as a text; nullopt for a character outside the alphabet
// and "=" (blanks and line breaks included). Characters after the last full
// group of four are ignored.
std::optional<QString> DecodeBase64(const QString& text);

// CRC-32 (ISO-HDLC, as zip and zlib compute it) of the text's ANSI bytes,
// read as a signed 32-bit number.
int32_t Crc32OfText(const QString& text);

// ASCII-UNICODE: each 16-bit character becomes two ANSI characters, low byte
// first. UNICODE-ASCII: the reverse on the text's ANSI bytes; an odd last
// byte becomes a character of its own (high byte 0).
QString AnsiFromUtf16Units(const QString& text);
QString Utf16UnitsFromAnsi(const QString& text);

// Rounds half to even; nullopt outside the signed 32-bit range (or NaN).
std::optional<int32_t> RoundWhole(double v);

// Digits of a 32-bit number (negative ones as their two's complement) in
// base 16 or 8; nullopt gives no digits. A width of 1 to 9 puts seven zeros
// in front and keeps the last width characters.
QString RadixText(std::optional<int32_t> value, int base, int width);
// The low width bits (16 when width is 0), most significant first.
QString BinaryText(int32_t value, int width);
// The width a HEX1..HEX8 style name asks for: its last character as a digit,
// 0 when that is no digit.
int WidthOfName(const QString& name);

// The text repeated count times; empty for count <= 0. A result longer
// than the text ceiling (values/Limits.h) throws TextTooLong before anything
// is allocated: the count is a script number, [ZEICHENKETTE 2000000000,x]
// must not exhaust memory.
QString RepeatText(const QString& text, int64_t count);

}  // namespace brenko
