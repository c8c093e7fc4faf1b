// The built-in functions of VBScript that the subset offers, the members of
// the objects Brenko and Err, and the named constants. Texts follow the
// runtime's locale profile; MsgBox, InputBox and the Brenko members go
// through the ScriptHost.
#include "script/VbBuiltins.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <climits>
#include <cmath>

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "script/VbInterp.h"

namespace brenko::script::vb {

namespace {

using Args = Value*;

// VBScript's Null, which most text and number functions pass straight through.
bool isNull(const Value& v) { return v.type == Type::Null; }
// An argument not given, or left out between commas.
bool missing(const Value* a, int n, int k) { return n <= k || a[k].type == Type::Missing; }
// Converts any value to text through ToText.
QString text(const Value& v) { return ToText(v); }
// A length or count argument; a negative one raises error 5.
int64_t count(const Value& v) {
    const int64_t n = ToLong(v);
    if (n < 0) Raise(5);
    return n;
}
// Only the value 1 at argument k selects a case-insensitive comparison; a missing argument, 0 or
// any other value compares exactly.
Qt::CaseSensitivity compareMode(const Value* a, int n, int k) {
    return !missing(a, n, k) && ToLong(a[k]) == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
}
// Builds a one-dimensional array with a lower bound of 0 and an upper bound of size - 1, so an
// empty list gives -1. depth is the largest DepthHolding of the items, and it is taken before the
// items are moved in.
Value arrayOf(std::vector<Value> items) {
    Value r;
    r.type = Type::Array;
    r.arr = std::make_shared<Array>();
    for (const Value& v : items) r.arr->depth = std::max(r.arr->depth, DepthHolding(v));
    r.arr->upper = {int(items.size()) - 1};
    r.arr->items = std::move(items);
    return r;
}

// --- text
Value fLen(Interp&, Args a, int) {
    // The length counts UTF-16 units.
    if (isNull(a[0])) return a[0];
    return Value::longInt(text(a[0]).size());
}
Value fLeft(Interp&, Args a, int) {
    if (isNull(a[0])) return a[0];
    // A count past the end returns the whole text; a negative one raises error 5 through count().
    return Value::text(text(a[0]).left(count(a[1])));
}
Value fRight(Interp&, Args a, int) {
    if (isNull(a[0])) return a[0];
    return Value::text(text(a[0]).right(count(a[1])));
}
// start counts from 1. For "abc", Mid(s, 2) gives "bc", Mid(s, 2, 5) gives "bc", and Mid(s, 4)
// gives "" because start lies past the end.
Value fMid(Interp&, Args a, int n) {
    if (isNull(a[0])) return a[0];
    const int64_t start = ToLong(a[1]);
    if (start < 1) Raise(5);
    const QString s = text(a[0]);
    if (start > s.size()) return Value::text({});
    return Value::text(missing(a, n, 2) ? s.mid(start - 1) : s.mid(start - 1, count(a[2])));
}
// With three or more arguments the first is the start position and the texts move up by one. The
// compare mode is read from argument 3, so it only counts in the four-argument form. InStr(2,
// "abcb", "b") searches from index 1 and gives 2.
Value fInStr(Interp&, Args a, int n) {
    int64_t start = 1;
    int k = 0;
    if (n >= 3) {
        if (isNull(a[0])) Raise(94);
        start = ToLong(a[0]);
        if (start < 1) Raise(5);
        k = 1;
    }
    if (isNull(a[k]) || isNull(a[k + 1])) return Value::null();
    const QString s = text(a[k]), find = text(a[k + 1]);
    // The bound is checked before the empty search text, so InStr(5, "abc", "") gives 0 while
    // InStr(2, "abc", "") gives 2.
    if (start > s.size()) return Value::longInt(0);
    if (find.isEmpty()) return Value::longInt(start);
    return Value::longInt(s.indexOf(find, start - 1, compareMode(a, n, 3)) + 1);
}
// start is a 1-based position where the match must end; -1 or a missing argument means the whole
// text. InStrRev("abcabc", "bc", 4) searches back from index 2 and gives 2.
Value fInStrRev(Interp&, Args a, int n) {
    if (isNull(a[0]) || isNull(a[1])) return Value::null();
    const QString s = text(a[0]), find = text(a[1]);
    int64_t start = missing(a, n, 2) ? -1 : ToLong(a[2]);
    if (start == 0 || start < -1) Raise(5);
    if (start == -1) start = s.size();
    if (start > s.size()) return Value::longInt(0);
    if (find.isEmpty()) return Value::longInt(start);
    // A search text longer than start cannot fit; this also keeps lastIndexOf from getting a
    // negative index.
    if (find.size() > start) return Value::longInt(0);
    return Value::longInt(s.lastIndexOf(find, start - find.size(), compareMode(a, n, 3)) + 1);
}
// Arguments are text, find, with, start, count and compare. count -1 replaces every match and 0
// replaces none. Replace("aXbXc", "X", "-", 3) gives "b-c", because the result starts at position
// 3.
Value fReplace(Interp&, Args a, int n) {
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2])) return Value::null();
    const QString s = text(a[0]), find = text(a[1]), with = text(a[2]);
    const int64_t start = missing(a, n, 3) ? 1 : ToLong(a[3]);
    int64_t limit = missing(a, n, 4) ? -1 : ToLong(a[4]);
    if (start < 1 || limit < -1) Raise(5);
    const Qt::CaseSensitivity cs = compareMode(a, n, 5);
    // The result starts at start, as VBScript returns it.
    const QString from = start > s.size() ? QString() : s.mid(start - 1);
    if (find.isEmpty() || limit == 0) return Value::text(from);
    QString out;
    qsizetype at = 0;
    for (;;) {
        // When the count limit reaches 0, the loop ends and the rest of the text is appended
        // unchanged.
        const qsizetype hit = limit == 0 ? -1 : from.indexOf(find, at, cs);
        if (hit < 0) break;
        // The grown length is checked against the text ceiling before each append, so an oversized
        // result fails before it is built.
        CheckTextLength(int64_t(out.size()) + (hit - at) + with.size());
        out += QStringView(from).mid(at, hit - at);
        out += with;
        // Searching goes on after the whole match, so matches never overlap: Replace("aaa", "aa",
        // "b") gives "ba".
        at = hit + find.size();
        if (limit > 0) --limit;
    }
    CheckTextLength(int64_t(out.size()) + from.size() - at);
    out += QStringView(from).mid(at);
    return Value::text(out);
}
Value fUCase(Interp&, Args a, int) { return isNull(a[0]) ? a[0] : Value::text(upper(text(a[0]))); }
Value fLCase(Interp&, Args a, int) { return isNull(a[0]) ? a[0] : Value::text(lower(text(a[0]))); }
// Only the space character is trimmed; tabs and line breaks stay.
QString trimLeft(const QString& s) {
    qsizetype k = 0;
    while (k < s.size() && s[k] == u' ') ++k;
    return s.mid(k);
}
QString trimRight(const QString& s) {
    qsizetype k = s.size();
    while (k > 0 && s[k - 1] == u' ') --k;
    return s.left(k);
}
Value fTrim(Interp&, Args a, int) { return isNull(a[0]) ? a[0] : Value::text(trimRight(trimLeft(text(a[0])))); }
Value fLTrim(Interp&, Args a, int) { return isNull(a[0]) ? a[0] : Value::text(trimLeft(text(a[0]))); }
Value fRTrim(Interp&, Args a, int) { return isNull(a[0]) ? a[0] : Value::text(trimRight(text(a[0]))); }
// Space(n) checks n against the text ceiling before allocating.
Value fSpace(Interp&, Args a, int) {
    const int64_t n = count(a[0]);
    CheckTextLength(n);
    return Value::text(QString(qsizetype(n), u' '));
}
// A text argument supplies its first character and an empty one raises error 5. A number keeps
// only its low 8 bits, so 321 gives ansiChar(65). Null in either argument gives Null, before the
// count is checked.
Value fString(Interp&, Args a, int) {
    if (isNull(a[0]) || isNull(a[1])) return Value::null();
    const int64_t n = count(a[0]);
    QChar c;
    if (a[1].type == Type::String) {
        if (a[1].s.isEmpty()) Raise(5);
        c = a[1].s[0];
    } else {
        c = ansiChar(int(ToLong(a[1]) & 0xFF));
    }
    CheckTextLength(n);
    return Value::text(QString(qsizetype(n), c));
}
// Unlike Len or UCase, a Null argument raises error 94 here instead of passing through.
Value fStrReverse(Interp&, Args a, int) {
    if (isNull(a[0])) Raise(94);
    QString s = text(a[0]);
    std::reverse(s.begin(), s.end());
    return Value::text(s);
}
Value fStrComp(Interp&, Args a, int n) {
    if (isNull(a[0]) || isNull(a[1])) return Value::null();
    // QString::compare may return any sign-carrying number; the result is cut down to -1, 0 or 1.
    const int c = QString::compare(text(a[0]), text(a[1]), compareMode(a, n, 2));
    return Value::integer(c < 0 ? -1 : (c > 0 ? 1 : 0));
}
// The default delimiter is a single space. A positive limit stops splitting once limit - 1 parts
// are taken, and the rest goes whole into the last part: Split("a,b,c", ",", 2) gives "a" and
// "b,c". A limit of 0 or -1 does not limit at all.
Value fSplit(Interp&, Args a, int n) {
    if (isNull(a[0])) Raise(94);
    const QString s = text(a[0]);
    const QString delimiter = missing(a, n, 1) ? QStringLiteral(" ") : text(a[1]);
    int64_t limit = missing(a, n, 2) ? -1 : ToLong(a[2]);
    const Qt::CaseSensitivity cs = compareMode(a, n, 3);
    std::vector<Value> parts;
    // An empty text gives an empty array (UBound -1), before the delimiter is looked at.
    if (s.isEmpty()) return arrayOf({});
    if (delimiter.isEmpty()) return arrayOf({Value::text(s)});
    qsizetype at = 0;
    for (;;) {
        if (limit > 0 && int64_t(parts.size()) == limit - 1) break;
        const qsizetype hit = s.indexOf(delimiter, at, cs);
        if (hit < 0) break;
        parts.push_back(Value::text(s.mid(at, hit - at)));
        at = hit + delimiter.size();
        // kMaxArrayItems caps the number of parts; one more raises error 7.
        if (int64_t(parts.size()) >= kMaxArrayItems) Raise(7);
    }
    parts.push_back(Value::text(s.mid(at)));
    return arrayOf(std::move(parts));
}
Value fJoin(Interp&, Args a, int n) {
    // Only one-dimensional arrays are accepted; anything else raises error 13.
    if (a[0].type != Type::Array || a[0].arr->upper.size() != 1) Raise(13);
    const QString delimiter = missing(a, n, 1) ? QStringLiteral(" ") : text(a[1]);
    QString out;
    int64_t total = 0;
    bool first = true;
    for (const Value& v : a[0].arr->items) {
        const QString t = ToTextOrEmpty(v);
        // The running total, counting each delimiter, is checked against the text ceiling before
        // the item is appended.
        total += t.size() + (first ? 0 : delimiter.size());
        CheckTextLength(total);
        if (!first) out += delimiter;
        out += t;
        first = false;
    }
    return Value::text(out);
}
Value fChr(Interp&, Args a, int) {
    const int64_t c = ToLong(a[0]);
    if (c < 0 || c > 255) Raise(5);
    return Value::text(QString(ansiChar(int(c))));
}
// Negative codes wrap into 16 bits, so ChrW(-1) gives U+FFFF.
Value fChrW(Interp&, Args a, int) {
    const int64_t c = ToLong(a[0]);
    if (c < -32768 || c > 65535) Raise(5);
    return Value::text(QString(QChar(char16_t(c & 0xFFFF))));
}
Value fAsc(Interp&, Args a, int) {
    const QString s = text(a[0]);
    if (s.isEmpty()) Raise(5);
    return Value::integer(ansiCode(s[0]));
}
// The code is read as signed 16 bits, so characters from U+8000 upward give negative numbers
// (U+FFFF gives -1).
Value fAscW(Interp&, Args a, int) {
    const QString s = text(a[0]);
    if (s.isEmpty()) Raise(5);
    return Value::integer(int16_t(s[0].unicode()));
}
Value fFilter(Interp&, Args a, int n) {
    if (a[0].type != Type::Array || a[0].arr->upper.size() != 1) Raise(13);
    const QString value = text(a[1]);
    // With include true or missing, the items that contain the value are kept; with false, those
    // that do not. Every kept item becomes text, whatever its type was.
    const bool include = missing(a, n, 2) || ToBool(a[2]);
    const Qt::CaseSensitivity cs = compareMode(a, n, 3);
    std::vector<Value> kept;
    for (const Value& v : a[0].arr->items) {
        const QString t = ToTextOrEmpty(v);
        if (t.contains(value, cs) == include) kept.push_back(Value::text(t));
    }
    return arrayOf(std::move(kept));
}

// --- conversion
Value fCInt(Interp&, Args a, int) { return Value::integer(ToInteger(a[0])); }
Value fCLng(Interp&, Args a, int) { return Value::longInt(ToLong(a[0])); }
Value fCDbl(Interp&, Args a, int) { return Value::number(ToDouble(a[0])); }
// Magnitudes beyond the largest float raise error 6; the value is stored in a double after being
// rounded to float precision.
Value fCSng(Interp&, Args a, int) {
    const double d = ToDouble(a[0]);
    if (std::fabs(d) > 3.402823466e38) Raise(6);
    Value r;
    r.type = Type::Single;
    r.d = double(float(d));
    return r;
}
Value fCStr(Interp&, Args a, int) { return Value::text(ToText(a[0])); }
Value fCBool(Interp&, Args a, int) { return Value::boolean(ToBool(a[0])); }
Value fCByte(Interp&, Args a, int) {
    const int64_t n = ToLong(a[0]);
    // Only 0 to 255 fit a Byte; anything else raises error 6.
    if (n < 0 || n > 255) Raise(6);
    Value r;
    r.type = Type::Byte;
    r.i = n;
    return r;
}
Value fCCur(Interp&, Args a, int) {
    const double d = ToDouble(a[0]);
    // Values beyond this bound raise error 6; the value is then rounded to four decimals through
    // RoundEven on d * 10000.
    if (std::fabs(d) > 922337203685477.0) Raise(6);
    Value r;
    r.type = Type::Currency;
    r.d = RoundEven(d * 10000) / 10000;
    return r;
}
Value fCDate(Interp&, Args a, int) {
    // Null raises error 94 here, unlike DateValue, which passes it through.
    if (isNull(a[0])) Raise(94);
    return Value::date(ToDate(a[0]));
}
// Int and Fix keep the type of their argument; a text becomes a Double.
Value rounded(const Value& v, double (*how)(double)) {
    if (isNull(v)) return v;
    // Integral types come back unchanged, except that a Boolean becomes an Integer with the same
    // number (True gives -1). Empty gives 0.
    if (v.isIntegral()) return v.type == Type::Boolean ? Value::integer(v.i) : v;
    if (v.type == Type::Empty) return Value::integer(0);
    // Single, Double, Currency and Date keep their type and only the fraction is cut: Int(-2.5)
    // gives -3 and Fix(-2.5) gives -2.
    Value r = v.type == Type::String ? Value::number(ToDouble(v)) : v;
    r.d = how(r.d);
    return r;
}
Value fInt(Interp&, Args a, int) { return rounded(a[0], [](double d) { return std::floor(d); }); }
Value fFix(Interp&, Args a, int) { return rounded(a[0], [](double d) { return std::trunc(d); }); }
Value fRound(Interp&, Args a, int n) {
    if (isNull(a[0])) return a[0];
    const int64_t digits = missing(a, n, 1) ? 0 : ToLong(a[1]);
    // A negative number of digits raises error 5; integral values come back as they are.
    if (digits < 0) Raise(5);
    if (a[0].isIntegral()) return a[0].type == Type::Boolean ? Value::integer(a[0].i) : a[0];
    Value r = a[0].type == Type::String || a[0].type == Type::Empty ? Value::number(ToDouble(a[0])) : a[0];
    // More than 15 digits cannot change a double's decimal value, so the number is returned after
    // conversion only.
    if (digits > 15) return r;
    const double scale = std::pow(10.0, double(digits));
    // Round half to even on the decimal digits as written, not on the
    // binary fraction: 2.675 has 2.67499… in binary but rounds as 2.68.
    const double scaled = r.d * scale;
    const double near = std::round(scaled);
    double result;
    // The tolerance grows with the size of the scaled value (1e-9 times at least 1). Inside it,
    // the value counts as exactly half and goes to the even neighbour: Round(2.5) gives 2 and
    // Round(3.5) gives 4.
    if (std::fabs(std::fabs(scaled - std::trunc(scaled)) - 0.5) < 1e-9 * std::max(1.0, std::fabs(scaled)))
        result = RoundEven(std::trunc(scaled) + (scaled < 0 ? -0.5 : 0.5)) / scale;
    else result = near / scale;
    r.d = result;
    return r;
}
Value fAbs(Interp&, Args a, int) {
    if (isNull(a[0])) return a[0];
    // Integral types, Boolean among them, go through Value::whole of their absolute value.
    if (a[0].isIntegral()) return Value::whole(std::llabs(a[0].i));
    Value r = a[0].type == Type::String || a[0].type == Type::Empty ? Value::number(ToDouble(a[0])) : a[0];
    r.d = std::fabs(r.d);
    // Abs of a Date gives a Double, not a Date.
    if (r.type == Type::Date) r.type = Type::Double;
    return r;
}
Value fSgn(Interp&, Args a, int) {
    if (isNull(a[0])) return a[0];
    const double d = ToDouble(a[0]);
    return Value::integer(d > 0 ? 1 : (d < 0 ? -1 : 0));
}
// Integer, Byte and Boolean values within 16 bits are shown as 16-bit patterns, everything else as
// 32 bits. Hex(-1) on an Integer gives "FFFF"; on a Long it gives "FFFFFFFF". Longer values keep
// only their low 32 bits.
Value radix(const Value& v, int base) {
    if (isNull(v)) return v;
    const int64_t n = ToLong(v);
    const bool small = v.type == Type::Integer || v.type == Type::Byte || v.type == Type::Boolean;
    const quint64 bits = small && n >= -32768 && n <= 32767 ? quint64(uint16_t(int16_t(n))) : quint64(uint32_t(int32_t(n)));
    return Value::text(QString::number(bits, base).toUpper());
}
Value fHex(Interp&, Args a, int) { return radix(a[0], 16); }
Value fOct(Interp&, Args a, int) { return radix(a[0], 8); }
Value fIsNumeric(Interp&, Args a, int) {
    const Value& v = a[0];
    // A text counts as numeric when TextToNumber reads it; a Date never counts, although it is a
    // numeric type.
    if (v.type == Type::String) {
        double d;
        return Value::boolean(TextToNumber(v.s, d));
    }
    return Value::boolean(v.isNumeric() && v.type != Type::Date);
}
Value fIsEmpty(Interp&, Args a, int) { return Value::boolean(a[0].type == Type::Empty); }
Value fIsNull(Interp&, Args a, int) { return Value::boolean(a[0].type == Type::Null); }
Value fIsArray(Interp&, Args a, int) { return Value::boolean(a[0].type == Type::Array); }
Value fIsObject(Interp&, Args a, int) { return Value::boolean(a[0].type == Type::Object); }
// Only a Date or a text that TextToDate reads counts as a date; a plain number does not.
Value fIsDate(Interp&, Args a, int) {
    if (a[0].type == Type::Date) return Value::boolean(true);
    double d;
    return Value::boolean(a[0].type == Type::String && TextToDate(a[0].s, d));
}
Value fTypeName(Interp&, Args a, int) { return Value::text(TypeName(a[0])); }
Value fVarType(Interp&, Args a, int) { return Value::integer(VarType(a[0])); }

// --- math
Value real(double d) {
    if (!std::isfinite(d)) Raise(6);
    return Value::number(d);
}
Value fSqr(Interp&, Args a, int) {
    const double d = ToDouble(a[0]);
    // Negative arguments raise error 5; Log does the same for zero and below.
    if (d < 0) Raise(5);
    return Value::number(std::sqrt(d));
}
Value fSin(Interp&, Args a, int) { return real(std::sin(ToDouble(a[0]))); }
Value fCos(Interp&, Args a, int) { return real(std::cos(ToDouble(a[0]))); }
Value fTan(Interp&, Args a, int) { return real(std::tan(ToDouble(a[0]))); }
Value fAtn(Interp&, Args a, int) { return real(std::atan(ToDouble(a[0]))); }
Value fExp(Interp&, Args a, int) { return real(std::exp(ToDouble(a[0]))); }
Value fLog(Interp&, Args a, int) {
    const double d = ToDouble(a[0]);
    if (d <= 0) Raise(5);
    return Value::number(std::log(d));
}
// The classic generator: a 24-bit linear congruence.
Value fRnd(Interp& in, Args a, int n) {
    // A missing argument acts like 1 and gives the next number. A negative one first reseeds from
    // the bit pattern of its float, so Rnd(-1) gives the same value every time. Zero repeats the
    // last value without advancing.
    const double x = missing(a, n, 0) ? 1 : ToDouble(a[0]);
    if (x < 0) {
        const float f = float(x);
        uint32_t bits;
        memcpy(&bits, &f, 4);
        in.rndSeed = (bits + (bits >> 24)) & 0xFFFFFF;
    }
    if (x != 0) {
        // The seed stays within 24 bits, and the result is seed / 2^24, in [0, 1).
        in.rndSeed = (in.rndSeed * 1140671485u + 12820163u) & 0xFFFFFFu;
        in.lastRnd = float(in.rndSeed) / 16777216.0f;
    }
    Value r;
    r.type = Type::Single;
    r.d = in.lastRnd;
    return r;
}
Value fRandomize(Interp& in, Args a, int n) {
    // Without an argument the seed comes from the seconds since midnight.
    const double seed = missing(a, n, 0) ? Clock().secondsSinceMidnight() : ToDouble(a[0]);
    uint64_t bits;
    memcpy(&bits, &seed, 8);
    const uint32_t hi = uint32_t(bits >> 32);
    // Only the upper 16 bits of the 24-bit seed are replaced, from the top 32 bits of the double's
    // pattern. The low 8 bits come from the previous state, so Randomize with the same number can
    // still lead to different sequences.
    in.rndSeed = (in.rndSeed & 0xFF) | (((hi & 0xFFFF) ^ (hi >> 16)) << 8);
    in.rndSeed &= 0xFFFFFF;
    return {};
}

// --- dates
bool parts(const Value& v, SerialParts& out) {
    // Any value that ToDate gives but SplitSerial cannot split raises error 5; otherwise the
    // result is always true.
    if (!SplitSerial(ToDate(v), out)) Raise(5);
    return true;
}
Value fNow(Interp&, Args, int) { return Value::date(SerialFromDateTime(Clock().now())); }
Value fDate(Interp&, Args, int) { return Value::date(SerialFromDate(Clock().now().date())); }
Value fTime(Interp&, Args, int) {
    const QTime t = Clock().now().time();
    return Value::date(SerialFromTime(t.hour(), t.minute(), t.second()));
}
Value fTimer(Interp&, Args, int) {
    Value r;
    r.type = Type::Single;
    // The time is cut down to whole hundredths of a second before it becomes a Single.
    r.d = double(float(std::floor(Clock().secondsSinceMidnight() * 100) / 100));
    return r;
}
// which picks year, month, day, hour, minute or second, from 0 to 5; Null passes through.
Value datePart(const Value& v, int which) {
    if (isNull(v)) return v;
    SerialParts p;
    parts(v, p);
    switch (which) {
    case 0: return Value::integer(p.date.year());
    case 1: return Value::integer(p.date.month());
    case 2: return Value::integer(p.date.day());
    case 3: return Value::integer(p.hour);
    case 4: return Value::integer(p.minute);
    default: return Value::integer(p.second);
    }
}
Value fYear(Interp&, Args a, int) { return datePart(a[0], 0); }
Value fMonth(Interp&, Args a, int) { return datePart(a[0], 1); }
Value fDay(Interp&, Args a, int) { return datePart(a[0], 2); }
Value fHour(Interp&, Args a, int) { return datePart(a[0], 3); }
Value fMinute(Interp&, Args a, int) { return datePart(a[0], 4); }
Value fSecond(Interp&, Args a, int) { return datePart(a[0], 5); }
int firstDay(const Value* a, int n, int k) {
    // A missing first-day argument means 1; values outside 0 to 7 raise error 5.
    const int64_t f = missing(a, n, k) ? 1 : ToLong(a[k]);
    if (f < 0 || f > 7) Raise(5);
    return f == 0 ? 2 : int(f);   // the system's first day: Monday here
}
// 1 = the first day of the week.
int weekday(const SerialParts& p, int first) { return (p.dayOfWeek() - first + 7) % 7 + 1; }
Value fWeekday(Interp&, Args a, int n) {
    if (isNull(a[0])) return a[0];
    SerialParts p;
    parts(a[0], p);
    return Value::integer(weekday(p, firstDay(a, n, 1)));
}
Value fWeekdayName(Interp&, Args a, int n) {
    const int64_t d = ToLong(a[0]);
    if (d < 1 || d > 7) Raise(5);
    const bool shortName = !missing(a, n, 1) && ToBool(a[1]);
    const int first = firstDay(a, n, 2);
    // The index is shifted by the first day: WeekdayName(1, , 2) picks index 1 of the locale's
    // list.
    const int index = int((d - 1 + first - 1) % 7);   // 0 = Sunday
    const LocaleProfile& loc = CurrentLocale();
    return Value::text(shortName ? loc.daysShort[size_t(index)] : loc.days[size_t(index)]);
}
Value fMonthName(Interp&, Args a, int n) {
    const int64_t m = ToLong(a[0]);
    if (m < 1 || m > 12) Raise(5);
    const LocaleProfile& loc = CurrentLocale();
    // Month names come from the locale profile; a true second argument picks the short form.
    return Value::text(!missing(a, n, 1) && ToBool(a[1]) ? loc.monthsShort[size_t(m - 1)] : loc.months[size_t(m - 1)]);
}
double serialOf(const QDate& date, const SerialParts& p) {
    const double d = SerialFromDate(date);
    const double t = SerialFromTime(p.hour, p.minute, p.second);
    // Before day 0 the time fraction is subtracted, so it still counts forward from midnight: day
    // -1 with a time fraction of 0.25 gives -1.25.
    return d >= 0 ? d + t : d - t;
}
Value dateResult(double serial) {
    SerialParts check;
    // Raises error 5 when the serial lies outside the range SplitSerial accepts.
    if (!SplitSerial(serial, check)) Raise(5);
    return Value::date(serial);
}
enum class Unit { Year, Quarter, Month, Day, Week, Hour, Minute, Second, DayOfYear, Weekday };
// Interval codes compare without regard to case. Note that "y" is the day of the year, "w" the
// weekday, "ww" the week and "n" the minute. Any other code raises error 5.
Unit unitOf(const Value& v) {
    const QString u = text(v).toLower();
    if (u == u"yyyy") return Unit::Year;
    if (u == u"q") return Unit::Quarter;
    if (u == u"m") return Unit::Month;
    if (u == u"d") return Unit::Day;
    if (u == u"y") return Unit::DayOfYear;
    if (u == u"w") return Unit::Weekday;
    if (u == u"ww") return Unit::Week;
    if (u == u"h") return Unit::Hour;
    if (u == u"n") return Unit::Minute;
    if (u == u"s") return Unit::Second;
    Raise(5);
}
Value fDateAdd(Interp&, Args a, int) {
    const Unit unit = unitOf(a[0]);
    const double amount = ToDouble(a[1]);
    // The amount must stay below 1e9 in size, and a NaN fails this test too; it is then cut toward
    // zero.
    if (!(std::fabs(amount) < 1e9)) Raise(5);
    const int64_t k = int64_t(std::trunc(amount));
    SerialParts p;
    parts(a[2], p);
    switch (unit) {
    // QDate's adding of years and months keeps the day within the target month, so 31 January plus
    // one month lands on the last day of February.
    case Unit::Year: return dateResult(serialOf(p.date.addYears(int(k)), p));
    case Unit::Quarter: return dateResult(serialOf(p.date.addMonths(int(k * 3)), p));
    case Unit::Month: return dateResult(serialOf(p.date.addMonths(int(k)), p));
    // Day of year and weekday add whole days, exactly like "d".
    case Unit::Day: case Unit::DayOfYear: case Unit::Weekday: return dateResult(serialOf(p.date.addDays(k), p));
    case Unit::Week: return dateResult(serialOf(p.date.addDays(k * 7), p));
    default: break;
    }
    // Hours, minutes and seconds: on the whole seconds of the day.
    const int64_t seconds = unit == Unit::Hour ? k * 3600 : (unit == Unit::Minute ? k * 60 : k);
    int64_t total = int64_t(p.hour) * 3600 + p.minute * 60 + p.second + seconds;
    // Floor division carries whole days. For 23:30 plus 90 minutes the total is 90000 s, giving 1
    // day and 3600 s, so 01:00 on the next day. A total of -60 gives -1 day and 86340 s, so 23:59
    // on the day before.
    int64_t days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    total -= days * 86400;
    const QDate date = p.date.addDays(days);
    SerialParts q;
    q.hour = int(total / 3600);
    q.minute = int(total / 60 % 60);
    q.second = int(total % 60);
    return dateResult(serialOf(date, q));
}
Value fDateDiff(Interp&, Args a, int n) {
    // The interval is read before the Null test, so a bad code raises error 5 even when a date is
    // Null.
    const Unit unit = unitOf(a[0]);
    if (isNull(a[1]) || isNull(a[2])) return Value::null();
    SerialParts p, q;
    parts(a[1], p);
    parts(a[2], q);
    const int64_t days = q.date.toJulianDay() - p.date.toJulianDay();
    const int64_t secondsP = p.date.toJulianDay() * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
    const int64_t secondsQ = q.date.toJulianDay() * 86400 + q.hour * 3600 + q.minute * 60 + q.second;
    // Rounds toward minus infinity: floorDiv(-1, 3600) gives -1, so hour boundaries are counted
    // correctly before the epoch.
    auto floorDiv = [](int64_t x, int64_t y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    switch (unit) {
    // Years, quarters and months count calendar boundaries and ignore the day: 31 December to 1
    // January is 1 year.
    case Unit::Year: return Value::longInt(q.date.year() - p.date.year());
    case Unit::Quarter:
        return Value::longInt((q.date.year() * 4 + (q.date.month() - 1) / 3) - (p.date.year() * 4 + (p.date.month() - 1) / 3));
    case Unit::Month: return Value::longInt((q.date.year() * 12 + q.date.month()) - (p.date.year() * 12 + p.date.month()));
    case Unit::Day: case Unit::DayOfYear: return Value::longInt(days);
    // "w" gives whole weeks of days, cut toward zero, not weekday boundaries.
    case Unit::Weekday: return Value::longInt(days / 7);
    case Unit::Week: {
        const int first = firstDay(a, n, 3);
        // "ww" counts the week starts (for the chosen first day) that lie between the two dates.
        const int64_t startP = p.date.toJulianDay() - (weekday(p, first) - 1);
        const int64_t startQ = q.date.toJulianDay() - (weekday(q, first) - 1);
        return Value::longInt((startQ - startP) / 7);
    }
    case Unit::Hour: return Value::longInt(floorDiv(secondsQ, 3600) - floorDiv(secondsP, 3600));
    case Unit::Minute: return Value::longInt(floorDiv(secondsQ, 60) - floorDiv(secondsP, 60));
    // Seconds are the full difference of absolute seconds, through Value::whole.
    case Unit::Second: return Value::whole(secondsQ - secondsP);
    }
    return {};
}
Value fDatePart(Interp&, Args a, int n) {
    const Unit unit = unitOf(a[0]);
    if (isNull(a[1])) return a[1];
    SerialParts p;
    parts(a[1], p);
    const int first = firstDay(a, n, 2);
    switch (unit) {
    case Unit::Year: return Value::integer(p.date.year());
    case Unit::Quarter: return Value::integer((p.date.month() - 1) / 3 + 1);
    case Unit::Month: return Value::integer(p.date.month());
    case Unit::Day: return Value::integer(p.date.day());
    case Unit::DayOfYear: return Value::integer(p.date.dayOfYear());
    case Unit::Weekday: return Value::integer(weekday(p, first));
    case Unit::Week: {
        // Week 1 holds 1 January.
        const QDate jan1(p.date.year(), 1, 1);
        SerialParts j;
        j.date = jan1;
        // startJan is the first day of the week that holds 1 January, so the week number counts
        // whole weeks from there.
        const int64_t startJan = jan1.toJulianDay() - (weekday(j, first) - 1);
        return Value::integer(int((p.date.toJulianDay() - startJan) / 7 + 1));
    }
    case Unit::Hour: return Value::integer(p.hour);
    case Unit::Minute: return Value::integer(p.minute);
    case Unit::Second: return Value::integer(p.second);
    }
    return {};
}
Value fDateSerial(Interp&, Args a, int) {
    int64_t y = ToLong(a[0]);
    const int64_t m = ToLong(a[1]), d = ToLong(a[2]);
    // Two-digit years are expanded: 0 to 29 go into the 2000s and 30 to 99 into the 1900s, so 5
    // gives 2005 and 75 gives 1975.
    if (y >= 0 && y < 30) y += 2000;
    else if (y >= 30 && y < 100) y += 1900;
    // The limits keep the int casts below in range; years outside 100 to 9999 raise error 5.
    if (y < 100 || y > 9999 || std::llabs(m) > 120000 || std::llabs(d) > 4000000) Raise(5);
    // Months and days may overflow or be 0 or negative, because they are added from 1 January:
    // DateSerial(2020, 14, 0) gives 2021-02-01 minus one day, so 31 January 2021.
    const QDate date = QDate(int(y), 1, 1).addMonths(int(m - 1)).addDays(d - 1);
    return dateResult(SerialFromDate(date));
}
Value fTimeSerial(Interp&, Args a, int) {
    const int64_t h = ToLong(a[0]), m = ToLong(a[1]), s = ToLong(a[2]);
    // Parts may exceed their ranges, because the total in seconds is what counts: TimeSerial(25,
    // 0, 0) gives day 1 plus 1/24.
    const int64_t total = h * 3600 + m * 60 + s;
    if (std::llabs(total) > int64_t(86400) * 3000000) Raise(5);
    // Before day 0 the fraction still counts forward from midnight.
    const int64_t days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    const double t = double(total - days * 86400) / 86400.0;
    // TimeSerial(-1, 0, 0): total -3600 gives day -1 with 82800 s left, so the serial is -1 -
    // 0.9583.
    return dateResult(days >= 0 ? double(days) + t : double(days) - t);
}
Value fDateValue(Interp&, Args a, int) {
    if (isNull(a[0])) return a[0];
    SerialParts p;
    parts(a[0], p);
    // The time of day is dropped; TimeValue below drops the date instead.
    return Value::date(SerialFromDate(p.date));
}
Value fTimeValue(Interp&, Args a, int) {
    if (isNull(a[0])) return a[0];
    SerialParts p;
    parts(a[0], p);
    return Value::date(SerialFromTime(p.hour, p.minute, p.second));
}

// --- formatting
QString numberPicture(int digits, bool leading, bool group) {
    QString p = group ? QStringLiteral("#,##") : QStringLiteral("#");
    p += leading ? u'0' : u'#';
    if (digits > 0) p += u'.' + QString(digits, u'0');
    return p;
}
// Arguments 1 to 4 are digits, leading zero, parentheses and grouping. Digits -1 or missing take
// the default, and values outside 0 to 255 raise error 5. Leading zero and grouping are on unless
// given as 0; parentheses are used only for -1.
QString formatted(const Value* a, int n, double value, int defaultDigits) {
    int64_t digits = missing(a, n, 1) ? -1 : ToLong(a[1]);
    if (digits == -1) digits = defaultDigits;
    if (digits < 0 || digits > 255) Raise(5);
    const bool leading = missing(a, n, 2) || ToLong(a[2]) != 0;
    const bool parens = !missing(a, n, 3) && ToLong(a[3]) == -1;
    const bool group = missing(a, n, 4) || ToLong(a[4]) != 0;
    QString t = FormatNumber(std::fabs(value), numberPicture(int(digits), leading, group));
    // The absolute value is formatted, and the sign comes back only when a nonzero digit shows, so
    // -0.001 with 2 digits gives "0.00", not "-0.00".
    const bool negative = value < 0 && t.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (negative) t = parens ? u'(' + t + u')' : u'-' + t;
    return t;
}
Value fFormatNumber(Interp&, Args a, int n) {
    if (isNull(a[0])) return a[0];
    return Value::text(formatted(a, n, ToDouble(a[0]), 2));
}
Value fFormatCurrency(Interp&, Args a, int n) {
    if (isNull(a[0])) return a[0];
    const LocaleProfile& loc = CurrentLocale();
    const double v = ToDouble(a[0]);
    // The absolute value is formatted, so formatted() never adds a sign here; the sign or
    // parentheses go outside the currency symbol.
    QString t = formatted(a, n, std::fabs(v), 2);
    // The locale decides whether the symbol comes first or follows after a space.
    t = loc.currencyFirst ? loc.currency + t : t + u' ' + loc.currency;
    if (v < 0 && t.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        t = !missing(a, n, 3) && ToLong(a[3]) == -1 ? u'(' + t + u')' : u'-' + t;
    return Value::text(t);
}
Value fFormatPercent(Interp&, Args a, int n) {
    if (isNull(a[0])) return a[0];
    // The percent sign follows any sign or parentheses: -0.5 gives "-50.00%".
    return Value::text(formatted(a, n, ToDouble(a[0]) * 100, 2) + u'%');
}
Value fFormatDateTime(Interp&, Args a, int n) {
    if (isNull(a[0])) return a[0];
    const int64_t style = missing(a, n, 1) ? 0 : ToLong(a[1]);
    static const char* const names[] = {"General Date", "Long Date", "Short Date", "Long Time", "Short Time"};
    if (style < 0 || style > 4) Raise(5);
    // Styles 0 to 4 pick a named format, which is applied to the date's serial through
    // FormatNumber.
    return Value::text(FormatNumber(ToDate(a[0]), QLatin1String(names[style])));
}

// --- arrays
Value fArray(Interp&, Args a, int n) { return arrayOf(std::vector<Value>(a, a + n)); }
// The lower bound is always 0. The dimension defaults to 1, and one outside the array's count
// raises error 9; a non-array raises error 13.
Value bound(const Value* a, int n, bool upper) {
    if (a[0].type != Type::Array) Raise(13);
    const int64_t dim = missing(a, n, 1) ? 1 : ToLong(a[1]);
    const Array& arr = *a[0].arr;
    if (dim < 1 || dim > int64_t(arr.upper.size())) Raise(9);
    return Value::longInt(upper ? arr.upper[size_t(dim - 1)] : 0);
}
Value fUBound(Interp&, Args a, int n) { return bound(a, n, true); }
Value fLBound(Interp&, Args a, int n) { return bound(a, n, false); }

// --- dialogs and the Brenko members
Value fMsgBox(Interp& in, Args a, int n) {
    const QString prompt = ToTextOrEmpty(a[0]);
    // The style number goes to the host unchanged; the host splits it into buttons, icon and
    // default button.
    const int64_t buttons = missing(a, n, 1) ? 0 : ToLong(a[1]);
    const QString title = missing(a, n, 2) ? QString() : ToTextOrEmpty(a[2]);
    return Value::integer(in.host.messageBox(prompt, int(buttons), title));
}
Value fInputBox(Interp& in, Args a, int n) {
    const QString prompt = ToTextOrEmpty(a[0]);
    const QString title = missing(a, n, 1) ? QString() : ToTextOrEmpty(a[1]);
    const QString preset = missing(a, n, 2) ? QString() : ToTextOrEmpty(a[2]);
    const std::optional<QString> answer = in.host.inputBox(prompt, title, preset);
    // A cancelled box gives an empty text, the same as an empty answer.
    return Value::text(answer.value_or(QString()));
}
Value fAufruf(Interp& in, Args a, int) {
    // Returns Empty only after the label's handler has returned.
    in.host.call(ToTextOrEmpty(a[0]));
    return {};
}
Value fGeheZu(Interp& in, Args a, int) { return Value::boolean(in.host.goTo(ToTextOrEmpty(a[0]))); }
// A truth reaches a script variable as the script's own truth (-1 / 0),
// as from JScript, so that its conditions can test it.
QString VarText(const Value& v) {
    if (v.type == Type::Boolean) return v.i ? QStringLiteral("-1") : QStringLiteral("0");
    return ToTextOrEmpty(v);
}
// With two arguments the variable is assigned and Empty returned; with one it is read, and a
// missing variable reads as empty text.
Value fVar(Interp& in, Args a, int n) {
    if (n == 2) {
        in.host.setVar(ToTextOrEmpty(a[0]), VarText(a[1]));
        return {};
    }
    return Value::text(in.host.var(ToTextOrEmpty(a[0])));
}
// Used for the assignment form Var(name) = value, which must name exactly one variable; any other
// count raises error 450.
void setVar(Interp& in, Args a, int n, const Value& v) {
    if (n != 1) Raise(450);
    in.host.setVar(ToTextOrEmpty(a[0]), VarText(v));
}
Value fRaiseError(Interp& in, Args a, int n) {
    in.host.raiseError(ToTextOrEmpty(a[0]), missing(a, n, 1) ? QString() : ToTextOrEmpty(a[1]),
                       !missing(a, n, 2) && ToBool(a[2]), !missing(a, n, 3) && ToBool(a[3]));
    return {};
}
Value fVersion(Interp&, Args, int) { return Value::text({}); }

// --- Err
Value fErrNumber(Interp& in, Args, int) { return Value::longInt(in.err.number); }
// An existing description is kept; only an empty one is filled with the standard text for the new
// number.
void setErrNumber(Interp& in, Args, int, const Value& v) {
    in.err.number = int(ToLong(v));
    if (in.err.description.isEmpty()) in.err.description = ErrorText(in.err.number);
}
Value fErrDescription(Interp& in, Args, int) { return Value::text(in.err.description); }
void setErrDescription(Interp& in, Args, int, const Value& v) { in.err.description = ToTextOrEmpty(v); }
Value fErrSource(Interp& in, Args, int) { return Value::text(in.err.source); }
void setErrSource(Interp& in, Args, int, const Value& v) { in.err.source = ToTextOrEmpty(v); }
Value fErrClear(Interp& in, Args, int) {
    // Clearing resets the number, description and source together.
    in.err = {};
    return {};
}
Value fErrRaise(Interp&, Args a, int n) {
    const int64_t number = ToLong(a[0]);
    // Err.Raise 0 raises error 5 instead.
    if (number == 0) Raise(5);
    Error e;
    e.number = int(number);
    e.source = missing(a, n, 1) ? QString() : ToTextOrEmpty(a[1]);
    // A missing or Empty description takes the standard text for the number.
    e.description = missing(a, n, 2) || a[2].type == Type::Empty ? ErrorText(e.number) : ToTextOrEmpty(a[2]);
    // The Error value itself is thrown, carrying number, source and description.
    throw e;
}

// Stands for an unlimited argument count; only Array uses it.
constexpr int kAny = INT_MAX;

// Each entry gives the lowercase name, the smallest and largest argument count, the function and,
// for assignable members, a setter. Names with "err." are kept out of FindBuiltin by its test for
// a dot and are reached only through FindMember.
const Builtin kBuiltins[] = {
    {"len", 1, 1, fLen}, {"left", 2, 2, fLeft}, {"right", 2, 2, fRight}, {"mid", 2, 3, fMid},
    {"instr", 2, 4, fInStr}, {"instrrev", 2, 4, fInStrRev}, {"replace", 3, 6, fReplace},
    {"ucase", 1, 1, fUCase}, {"lcase", 1, 1, fLCase}, {"trim", 1, 1, fTrim}, {"ltrim", 1, 1, fLTrim},
    {"rtrim", 1, 1, fRTrim}, {"space", 1, 1, fSpace}, {"string", 2, 2, fString},
    {"strreverse", 1, 1, fStrReverse}, {"strcomp", 2, 3, fStrComp}, {"split", 1, 4, fSplit},
    {"join", 1, 2, fJoin}, {"chr", 1, 1, fChr}, {"chrw", 1, 1, fChrW}, {"asc", 1, 1, fAsc},
    {"ascw", 1, 1, fAscW}, {"filter", 2, 4, fFilter},
    {"cint", 1, 1, fCInt}, {"clng", 1, 1, fCLng}, {"cdbl", 1, 1, fCDbl}, {"csng", 1, 1, fCSng},
    {"cstr", 1, 1, fCStr}, {"cbool", 1, 1, fCBool}, {"cbyte", 1, 1, fCByte}, {"ccur", 1, 1, fCCur},
    {"cdate", 1, 1, fCDate}, {"int", 1, 1, fInt}, {"fix", 1, 1, fFix}, {"round", 1, 2, fRound},
    {"abs", 1, 1, fAbs}, {"sgn", 1, 1, fSgn}, {"hex", 1, 1, fHex}, {"oct", 1, 1, fOct},
    {"isnumeric", 1, 1, fIsNumeric}, {"isempty", 1, 1, fIsEmpty}, {"isnull", 1, 1, fIsNull},
    {"isarray", 1, 1, fIsArray}, {"isdate", 1, 1, fIsDate}, {"isobject", 1, 1, fIsObject},
    {"typename", 1, 1, fTypeName}, {"vartype", 1, 1, fVarType},
    {"sqr", 1, 1, fSqr}, {"sin", 1, 1, fSin}, {"cos", 1, 1, fCos}, {"tan", 1, 1, fTan},
    {"atn", 1, 1, fAtn}, {"exp", 1, 1, fExp}, {"log", 1, 1, fLog}, {"rnd", 0, 1, fRnd},
    {"randomize", 0, 1, fRandomize},
    {"now", 0, 0, fNow}, {"date", 0, 0, fDate}, {"time", 0, 0, fTime}, {"timer", 0, 0, fTimer},
    {"year", 1, 1, fYear}, {"month", 1, 1, fMonth}, {"day", 1, 1, fDay}, {"hour", 1, 1, fHour},
    {"minute", 1, 1, fMinute}, {"second", 1, 1, fSecond}, {"weekday", 1, 2, fWeekday},
    {"weekdayname", 1, 3, fWeekdayName}, {"monthname", 1, 2, fMonthName}, {"dateadd", 3, 3, fDateAdd},
    {"datediff", 3, 5, fDateDiff}, {"datepart", 2, 4, fDatePart}, {"dateserial", 3, 3, fDateSerial},
    {"timeserial", 3, 3, fTimeSerial}, {"datevalue", 1, 1, fDateValue}, {"timevalue", 1, 1, fTimeValue},
    {"formatnumber", 1, 5, fFormatNumber}, {"formatcurrency", 1, 5, fFormatCurrency},
    {"formatpercent", 1, 5, fFormatPercent}, {"formatdatetime", 1, 2, fFormatDateTime},
    {"array", 0, kAny, fArray}, {"ubound", 1, 2, fUBound}, {"lbound", 1, 2, fLBound},
    {"msgbox", 1, 5, fMsgBox}, {"inputbox", 1, 7, fInputBox},
    // The members of Brenko, also callable without the object's name.
    {"aufruf", 1, 1, fAufruf}, {"gehezu", 1, 1, fGeheZu}, {"var", 1, 2, fVar, setVar},
    {"raiseerror", 1, 4, fRaiseError}, {"version", 0, 0, fVersion},
    // Err's members, only through the object.
    {"err.number", 0, 0, fErrNumber, setErrNumber}, {"err.description", 0, 0, fErrDescription, setErrDescription},
    {"err.source", 0, 0, fErrSource, setErrSource}, {"err.clear", 0, 0, fErrClear},
    {"err.raise", 1, 5, fErrRaise},
};

const QHash<QString, int>& index() {
    static const QHash<QString, int> map = [] {
        QHash<QString, int> m;
        // The key is an entry's position in kBuiltins, which BuiltinAt uses as an id.
        for (int k = 0; k < int(std::size(kBuiltins)); ++k) m.insert(QLatin1String(kBuiltins[k].name), k);
        return m;
    }();
    return map;
}

}  // namespace

// The hash compares exactly and all keys are lowercase, so a name must be lowercased before it
// arrives here; an unknown name gives -1.
int FindBuiltin(const QString& name) {
    if (name.contains(u'.')) return -1;
    return index().value(name, -1);
}

// id must come from FindBuiltin or FindMember; it is not range-checked.
const Builtin& BuiltinAt(int id) { return kBuiltins[id]; }

// Members of Err are looked up with the "err." prefix. Brenko allows only its five names, so a
// call like Brenko.len is refused, while those five are also found as plain builtins. Any other
// object gives -1.
int FindMember(ObjectId object, const QString& member) {
    if (object == ObjectId::Err) return index().value(QStringLiteral("err.") + member, -1);
    if (object != ObjectId::Host) return -1;
    static const char* const members[] = {"aufruf", "gehezu", "var", "raiseerror", "version"};
    for (const char* m : members)
        if (member == QLatin1String(m)) return index().value(member, -1);
    return -1;
}

bool FindBuiltinConstant(const QString& name, Value& out) {
    // Built once on the first lookup; the keys are lowercase and compare exactly, like the
    // builtins.
    static const QHash<QString, Value> constants = [] {
        QHash<QString, Value> c;
        auto n = [&](const char* key, int64_t v) { c.insert(QLatin1String(key), Value::whole(v)); };
        c.insert(QStringLiteral("vbcrlf"), Value::text(QStringLiteral("\r\n")));
        c.insert(QStringLiteral("vbnewline"), Value::text(QStringLiteral("\r\n")));
        c.insert(QStringLiteral("vbcr"), Value::text(QStringLiteral("\r")));
        c.insert(QStringLiteral("vblf"), Value::text(QStringLiteral("\n")));
        c.insert(QStringLiteral("vbtab"), Value::text(QStringLiteral("\t")));
        c.insert(QStringLiteral("vbformfeed"), Value::text(QStringLiteral("\f")));
        c.insert(QStringLiteral("vbverticaltab"), Value::text(QStringLiteral("\v")));
        c.insert(QStringLiteral("vbnullchar"), Value::text(QString(QChar(0))));
        c.insert(QStringLiteral("vbnullstring"), Value::text(QString()));
        // vbTrue and vbFalse are Integers (-1 and 0), not Booleans.
        c.insert(QStringLiteral("vbtrue"), Value::integer(-1));
        c.insert(QStringLiteral("vbfalse"), Value::integer(0));
        n("vbusedefault", -2);
        n("vbokonly", 0); n("vbokcancel", 1); n("vbabortretryignore", 2); n("vbyesnocancel", 3);
        n("vbyesno", 4); n("vbretrycancel", 5); n("vbcritical", 16); n("vbquestion", 32);
        n("vbexclamation", 48); n("vbinformation", 64); n("vbdefaultbutton1", 0); n("vbdefaultbutton2", 256);
        n("vbdefaultbutton3", 512); n("vbdefaultbutton4", 768); n("vbapplicationmodal", 0); n("vbsystemmodal", 4096);
        n("vbok", 1); n("vbcancel", 2); n("vbabort", 3); n("vbretry", 4); n("vbignore", 5); n("vbyes", 6); n("vbno", 7);
        n("vbempty", 0); n("vbnull", 1); n("vbinteger", 2); n("vblong", 3); n("vbsingle", 4); n("vbdouble", 5);
        n("vbcurrency", 6); n("vbdate", 7); n("vbstring", 8); n("vbobject", 9); n("vberror", 10); n("vbboolean", 11);
        n("vbvariant", 12); n("vbdataobject", 13); n("vbdecimal", 14); n("vbbyte", 17); n("vbarray", 8192);
        n("vbbinarycompare", 0); n("vbtextcompare", 1);
        n("vbusesystemdayofweek", 0); n("vbsunday", 1); n("vbmonday", 2); n("vbtuesday", 3); n("vbwednesday", 4);
        n("vbthursday", 5); n("vbfriday", 6); n("vbsaturday", 7);
        n("vbusesystem", 0); n("vbfirstjan1", 1); n("vbfirstfourdays", 2); n("vbfirstfullweek", 3);
        n("vbgeneraldate", 0); n("vblongdate", 1); n("vbshortdate", 2); n("vblongtime", 3); n("vbshorttime", 4);
        n("vbobjecterror", -2147221504);
        n("vbblack", 0); n("vbred", 255); n("vbgreen", 65280); n("vbyellow", 65535); n("vbblue", 16711680);
        n("vbmagenta", 16711935); n("vbcyan", 16776960); n("vbwhite", 16777215);
        return c;
    }();
    const auto it = constants.constFind(name);
    if (it == constants.constEnd()) return false;
    // The constant is copied into out; out is left unchanged when the name is unknown.
    out = *it;
    return true;
}

}  // namespace brenko::script::vb
