// Numbers in the format service: decimal digits of a double, the general
// form, the locale's number reading, and number pictures.
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/Format.h"
#include "platform/FormatParts.h"
#include "platform/Locale.h"

namespace brenko {

namespace format {

// Prints up to `significant` digits with to_chars in scientific form and keeps them as 0.d1d2… ×
// 10^exp: 1234.5 prints "1.23450000000000e+03", giving digits "12345" and exp 4 after the trailing
// zeros go. Zero and non-finite values give a default Decimal.
Decimal toDecimal(double v, int significant) {
    Decimal d;
    if (!std::isfinite(v) || v == 0) return d;
    d.negative = v < 0;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, significant - 1);
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') d.digits += *p;
    int e = 0;
    // from_chars accepts no leading "+", so it is skipped; a minus is read with the digits.
    if (p < r.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, e);
    d.exp = e + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

namespace {

// Keeps the first keep digits and rounds half up on the magnitude, since the sign is stored apart.
// A carry through nines collapses to "1" one place higher: 99.9 kept to 2 digits becomes 100. A
// negative keep leaves the first digit more than a place beyond the last kept one, so the value
// becomes zero.
void roundKeep(Decimal& d, int keep) {
    if (keep >= int(d.digits.size())) return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        while (!d.digits.empty() && d.digits.back() == '9') d.digits.pop_back();
        if (d.digits.empty()) {
            d.digits = "1";
            d.exp += 1;
        } else {
            d.digits.back() = char(d.digits.back() + 1);
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

}  // namespace

// 0.012345 (digits "12345", exp -1) to 2 decimals keeps 1 digit and gives 0.01.
void roundToDecimals(Decimal& d, int decimals) { roundKeep(d, d.exp + decimals); }
void roundToSignificant(Decimal& d, int count) { roundKeep(d, count); }

double toDouble(const Decimal& d) {
    if (d.zero()) return 0.0;
    // Digits "12345" with exp 4 become "12345e-1", which is 1234.5.
    std::string s = d.digits + 'e' + std::to_string(d.exp - int(d.digits.size()));
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return d.negative ? -v : v;
}

namespace {

// A number section taken apart.
struct Token {
    enum Kind { Zero, Hash, Point, Comma, Exp, Literal } kind;
    QString text{};         // Literal
    bool expPlus = false;   // Exp: "E+" writes "+" for positive exponents
    int expZeros = 0;       // Exp: digits the exponent has at least
};

struct NumberPicture {
    std::vector<Token> toks;
    int intPlaces = 0;      // digit placeholders before the point
    int intMin = 0;         // integer digits always written (from the first 0 on)
    int fracPlaces = 0;
    int fracMin = 0;        // decimals always written (up to the last 0)
    bool point = false;
    bool grouping = false;
    int scale = 0;          // divisions by 1000
    int percents = 0;
    bool scientific = false;
};

// Only the first point counts, and commas count only before it and outside the exponent; later
// ones are literal. E or e is an exponent only when a sign follows. Placeholders after the
// exponent marker write nothing, but each 0 among them widens the exponent.
NumberPicture parseNumber(QStringView s) {
    NumberPicture p;
    bool inExp = false, afterPoint = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? s.size() : end;
            p.toks.push_back({Token::Literal, s.mid(i + 1, stop - i - 1).toString()});
            i = stop;
        } else if (c == u'\\') {
            if (i + 1 < s.size()) p.toks.push_back({Token::Literal, QString(s[++i])});
        } else if (c == u'0' || c == u'#') {
            if (inExp) {
                if (c == u'0') ++p.toks.back().expZeros;
                continue;
            }
            p.toks.push_back({c == u'0' ? Token::Zero : Token::Hash});
            if (afterPoint) {
                ++p.fracPlaces;
                if (c == u'0') p.fracMin = p.fracPlaces;
            } else {
                ++p.intPlaces;
            }
        } else if (c == u'.' && !p.point && !inExp) {
            p.point = afterPoint = true;
            p.toks.push_back({Token::Point});
        } else if (c == u',' && !afterPoint && !inExp) {
            p.toks.push_back({Token::Comma});
        } else if (c == u'%') {
            ++p.percents;
            p.toks.push_back({Token::Literal, QStringLiteral("%")});
        } else if ((c == u'E' || c == u'e') && !inExp && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            Token t{Token::Exp, QString(c)};
            t.expPlus = s[i + 1] == u'+';
            p.toks.push_back(t);
            p.scientific = inExp = true;
            ++i;
        } else {
            p.toks.push_back({Token::Literal, QString(c)});
        }
    }
    // The integer digits shown at least: from the first 0 placeholder on.
    int seen = 0;
    // Hashes before the first 0 are optional: in "#,##0.00" three precede it, so intMin is 4 - 3 =
    // 1.
    for (const Token& t : p.toks) {
        if (t.kind == Token::Point || t.kind == Token::Exp) break;
        if (t.kind == Token::Zero) {
            p.intMin = p.intPlaces - seen;
            break;
        }
        if (t.kind == Token::Hash) ++seen;
    }
    // Commas: between digit placeholders they group, after the last one
    // (directly before the point) each one scales by 1000.
    int before = 0;
    // In "#,##0" the comma follows 1 of 4 placeholders and groups; in "0,," both commas follow all
    // placeholders and divide by a million; a comma before any placeholder does nothing.
    for (Token& t : p.toks) {
        if (t.kind == Token::Point || t.kind == Token::Exp) break;
        if (t.kind == Token::Zero || t.kind == Token::Hash) ++before;
        if (t.kind != Token::Comma || before == 0) continue;
        if (before < p.intPlaces) p.grouping = true;
        else ++p.scale;
    }
    return p;
}

// Positions outside the stored digits read as 0: digits "12", from 0, count 4 give "1200".
QString digitsOf(const Decimal& d, int from, int count) {
    QString s;
    s.reserve(count);
    for (int i = from; i < from + count; ++i)
        s += (i >= 0 && i < int(d.digits.size())) ? QChar(d.digits[size_t(i)]) : QChar(u'0');
    return s;
}

}  // namespace

QString formatNumberSection(double v, QStringView section, bool withMinus) {
    const LocaleProfile& loc = CurrentLocale();
    const NumberPicture p = parseNumber(section);
    // The sign is left out here and added at the end only under withMinus; FormatNumber passes a
    // negative-number section the negated value with withMinus false.
    double x = std::fabs(v);
    for (int i = 0; i < p.percents; ++i) x *= 100;
    for (int i = 0; i < p.scale; ++i) x /= 1000;
    if (!std::isfinite(x)) return GeneralNumberText(v, 15);   // "%" beyond the largest double

    Decimal d = toDecimal(x, 15);
    QString intDigits, fracDigits, expText;
    if (p.scientific) {
        // ".00E+0" has no integer digits: the digits all follow the point.
        const int k = p.intPlaces == 0 && p.fracPlaces > 0 ? 0 : std::max(1, p.intPlaces);
        int e = 0;
        if (!d.zero()) {
            // 12345 under "0.00E+00" keeps "123" with exp 5, so e = 4 and the text is 1.23E+04.
            roundToSignificant(d, k + p.fracPlaces);
            e = d.exp - k;
        }
        intDigits = d.zero() ? QString() : digitsOf(d, 0, k);
        fracDigits = digitsOf(d, k, p.fracPlaces);
        expText = (e < 0 ? QStringLiteral("-") : QString()) + QString::number(std::abs(e));
    } else {
        // 1234.567 under "#,##0.00" rounds to digits "123457" with exp 4, giving integer "1234"
        // and fraction "57"; a value below 1 gets no integer digits here.
        roundToDecimals(d, p.fracPlaces);
        if (d.exp > 0) intDigits = digitsOf(d, 0, d.exp);
        fracDigits = digitsOf(d, d.exp, p.fracPlaces);
    }
    // Decimals beyond the last 0 placeholder are dropped when they are zero.
    while (fracDigits.size() > p.fracMin && fracDigits.endsWith(u'0')) fracDigits.chop(1);
    while (intDigits.size() < p.intMin) intDigits.prepend(u'0');

    // Integer digits go into the placeholders from the right; the leftmost
    // placeholder takes all digits that do not fit.
    std::vector<QString> intChunks(size_t(std::max(p.intPlaces, 1)));
    const int nd = int(intDigits.size());
    // fromRight counts from the units digit, and a separator follows every third one: 1234567
    // becomes 1,234,567.
    auto digitWithGroup = [&](int fromRight) {
        QString s(intDigits[nd - 1 - fromRight]);
        if (p.grouping && fromRight > 0 && fromRight % 3 == 0) s += loc.thousands;
        return s;
    };
    if (p.intPlaces > 0) {
        // With "#,##0" and 1234567, the last three placeholders take 5, 6 and 7, and the first
        // takes "4," with the overflow "1,23" in front; placeholders left without a digit write
        // nothing.
        for (int r = 0; r < p.intPlaces && r < nd; ++r) intChunks[size_t(p.intPlaces - 1 - r)] = digitWithGroup(r);
        QString overflow;
        for (int r = nd - 1; r >= p.intPlaces; --r) overflow += digitWithGroup(r);
        intChunks[0].prepend(overflow);
    } else {
        for (int r = nd - 1; r >= 0; --r) intChunks[0] += digitWithGroup(r);
    }

    QString out;
    // No minus when everything shown is zero: -0.004 under "0.00" shows the zeros without a sign.
    const bool shownZero = d.zero() || (intDigits.count(u'0') == nd && fracDigits.count(u'0') == fracDigits.size());
    if (withMinus && v < 0 && !shownZero) out += u'-';
    int intIndex = 0, fracIndex = 0;
    bool intDone = p.intPlaces == 0 && !p.point;   // no place for digits at all
    for (const Token& t : p.toks) {
        switch (t.kind) {
        case Token::Zero:
        case Token::Hash:
            // Integer placeholders fill in order; each later one, and every one after the point,
            // takes the next decimal and writes nothing once the trimmed decimals run out.
            if (intIndex < p.intPlaces && fracIndex == 0 && !intDone) {
                out += intChunks[size_t(intIndex++)];
                if (intIndex == p.intPlaces) intDone = true;
            } else {
                if (fracIndex < fracDigits.size()) out += fracDigits[fracIndex];
                ++fracIndex;
            }
            break;
        case Token::Point:
            if (!intDone) {   // ".##": the integer digits stand before the point
                out += intChunks[0];
                intDone = true;
            }
            out += loc.decimal;
            break;
        case Token::Exp: {
            QString e = expText;
            const bool neg = e.startsWith(u'-');
            if (neg) e.remove(0, 1);
            while (e.size() < t.expZeros) e.prepend(u'0');
            out += t.text;
            // A negative exponent always shows its minus; a positive one shows "+" only under E+.
            out += neg ? QStringLiteral("-") : (t.expPlus ? QStringLiteral("+") : QString());
            out += e;
            break;
        }
        case Token::Comma:
            break;
        case Token::Literal:
            out += t.text;
            break;
        }
    }
    return out;
}

// Names match in any case; any other name gives false so the caller can try the date names.
bool formatNamedNumber(double v, const QString& name, QString& out) {
    const LocaleProfile& loc = CurrentLocale();
    const QString n = name.toLower();
    if (n == u"general number") out = GeneralNumberText(v, 15);
    else if (n == u"fixed") out = formatNumberSection(v, u"0.00", true);
    else if (n == u"standard") out = formatNumberSection(v, u"#,##0.00", true);
    else if (n == u"percent") out = formatNumberSection(v, u"0.00%", true);
    else if (n == u"scientific") out = formatNumberSection(v, u"0.00E+00", true);
    else if (n == u"yes/no") out = v != 0 ? loc.yes : loc.no;
    else if (n == u"true/false") out = v != 0 ? loc.trueWord : loc.falseWord;
    else if (n == u"on/off") out = v != 0 ? loc.on : loc.off;
    else if (n == u"currency") {
        // The minus of the formatted amount is moved ahead of the currency sign when the sign
        // comes first; otherwise the amount keeps it and the sign follows after a blank.
        const QString amount = formatNumberSection(v, u"#,##0.00", true);
        const bool neg = amount.startsWith(u'-');
        const QString plain = neg ? amount.mid(1) : amount;
        out = (neg ? QStringLiteral("-") : QString()) +
              (loc.currencyFirst ? loc.currency + plain : plain + u' ' + loc.currency);
    } else {
        return false;
    }
    return true;
}

}  // namespace format

using format::Decimal;

QString GeneralNumberText(double v, int significant) {
    const LocaleProfile& loc = CurrentLocale();
    if (!std::isfinite(v) || v == 0) return QStringLiteral("0");
    const double limit = significant >= 15 ? 1e15 : std::pow(10.0, significant);
    // Whole numbers under the limit go straight through qint64: 42.0 gives "42".
    if (v == std::trunc(v) && std::fabs(v) < limit) return QString::number(qint64(v));
    Decimal d = format::toDecimal(v, significant);
    if (d.zero()) return QStringLiteral("0");
    // x is the exponent of the first digit: 1.5E-07 has digits "15", exp -6, x -7; the exponent is
    // written with at least two digits.
    const int x = d.exp - 1;
    const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
    QString out;
    if (d.negative) out += u'-';
    if (x < -4 || x >= significant) {
        out += digits[0];
        if (digits.size() > 1) out += loc.decimal + digits.mid(1);
        QString e = QString::number(std::abs(x));
        if (e.size() < 2) e.prepend(u'0');
        out += (x < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) + e;
    } else if (d.exp <= 0) {
        // 0.00012 (digits "12", exp -3) writes the point, three zeros and "12".
        out += u'0';
        out += loc.decimal;
        out += QString(-d.exp, u'0');
        out += digits;
    } else if (digits.size() <= d.exp) {
        // The digits end before the point when a fraction rounds to a whole number at this
        // precision: digits "1" with exp 6 give 100000.
        out += digits;
        out += QString(d.exp - digits.size(), u'0');
    } else {
        out += digits.left(d.exp);
        out += loc.decimal;
        out += digits.mid(d.exp);
    }
    return out;
}

namespace {

// "&H" and "&O" literals with their classic widths: up to four hex digits
// (octal up to &O177777) are a signed 16-bit number, more a signed 32-bit.
bool readRadix(QStringView s, double& out) {
    // A character that is no digit of the base maps to 99 and fails, as do values above 32 bits
    // and a prefix without digits.
    const int base = (s[1] == u'H' || s[1] == u'h') ? 16 : 8;
    uint64_t v = 0;
    qsizetype i = 2;
    for (; i < s.size(); ++i) {
        const int d = QChar(s[i]).isDigit() ? s[i].unicode() - '0'
                      : (s[i] >= u'a' && s[i] <= u'f') ? s[i].unicode() - 'a' + 10
                      : (s[i] >= u'A' && s[i] <= u'F') ? s[i].unicode() - 'A' + 10
                                                       : 99;
        if (d >= base) return false;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > 0xFFFFFFFFull) return false;
    }
    if (i == 2) return false;
    // Hex is 16-bit by digit count, octal by value: "&HFFFF" gives -1, "&H0000FFFF" gives 65535,
    // "&O177777" gives -1.
    const bool short16 = base == 16 ? (i - 2) <= 4 : v <= 0xFFFF;
    out = short16 ? double(int16_t(uint16_t(v))) : double(int32_t(uint32_t(v)));
    return true;
}

}  // namespace

bool ReadLocaleNumber(QStringView text, double& out, bool anyGrouping) {
    const LocaleProfile& loc = CurrentLocale();
    // The sign is read before a radix literal too, so "-&HFFFF" gives 1.
    QStringView s = text.trimmed();
    if (s.isEmpty()) return false;
    qsizetype i = 0;
    bool neg = false;
    if (s[0] == u'+' || s[0] == u'-') {
        neg = s[0] == u'-';
        ++i;
    }
    if (s.size() - i >= 2 && s[i] == u'&' && (s[i + 1].toUpper() == u'H' || s[i + 1].toUpper() == u'O')) {
        if (!readRadix(s.mid(i), out)) return false;
        if (neg) out = -out;
        return true;
    }
    // The text is rebuilt in ASCII for from_chars: digits without separators, "." for the locale's
    // decimal, and "e" for E or D.
    std::string n;
    n.reserve(size_t(s.size()));
    if (neg) n += '-';
    // Integer digits, grouped by threes when the separator is used at all.
    int group = 0, digits = 0;
    bool grouped = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') {
            n += char(c.unicode());
            ++group;
            ++digits;
        } else if (c == loc.thousands && c != loc.decimal) {
            // A leading separator or two in a row fail; strictly, the first group has one to three
            // digits and each later one exactly three, so "1,234,567" reads and "12,34" does not.
            if (group == 0) return false;
            if (!anyGrouping && ((grouped && group != 3) || (!grouped && group > 3))) return false;
            grouped = true;
            group = 0;
        } else {
            break;
        }
    }
    if (grouped && group != 3 && !anyGrouping) return false;
    if (i < s.size() && s[i] == loc.decimal) {
        n += '.';
        for (++i; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i, ++digits) n += char(s[i].unicode());
    }
    // Digits on either side of the point count: ".5" reads, a bare point does not.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e' || s[i] == u'D' || s[i] == u'd')) {
        n += 'e';
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) n += char(s[i++].unicode());
        qsizetype start = i;
        for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) n += char(s[i].unicode());
        if (i == start) return false;
    }
    // Anything left over, such as a second point, rejects the whole text.
    if (i != s.size()) return false;
    double v = 0;
    const auto r = std::from_chars(n.data(), n.data() + n.size(), v);
    // A value beyond the double range, such as "1E400", fails instead of becoming infinite.
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Always writes the point: 0.5 at 2 decimals gives ".5", or "0.5" with leadingZero, and 3 gives
// "3.".
QString FormatDecimals(double v, int decimals, bool leadingZero) {
    const QChar point = CurrentLocale().decimal;
    Decimal d = format::toDecimal(v, 15);
    format::roundToDecimals(d, decimals);
    QString out;
    out.reserve(24);
    if (d.negative && !d.zero()) out += u'-';
    if (d.exp > 0) {
        for (int i = 0; i < d.exp; ++i) out += i < int(d.digits.size()) ? QChar(d.digits[size_t(i)]) : QChar(u'0');
    } else if (leadingZero) {
        out += u'0';
    }
    out += point;
    // Zeros between the point and the first digit: 0.005 (digits "5", exp -2) gives ".005".
    if (d.exp < 0 && !d.zero()) out += QString(-d.exp, u'0');
    for (int i = std::max(d.exp, 0); i < int(d.digits.size()); ++i) out += QChar(d.digits[size_t(i)]);
    return out;
}

double RoundAsFormatted(double v, int decimals) {
    if (!std::isfinite(v)) return v;
    // Whole numbers under 1e15 come back unchanged, and negative zero comes back as 0.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return v == 0 ? 0.0 : v;
    Decimal d = format::toDecimal(v, 15);
    // Rounding works on the 15-digit decimal, not the binary value: 2.675, stored just below,
    // reads as "2675" and rounds to 2.68.
    format::roundToDecimals(d, decimals);
    return format::toDouble(d);
}

}  // namespace brenko
