/*
 * Implements the Variant's behaviour: raising errors, building and indexing arrays, converting
 * between subtypes, and the operators. Binary is the entry point for every two-operand operator.
 * It handles Null and the text shortcuts, passes arithmetic to arith and bit operations to
 * logical, and both pick the result subtype by ranking the operand types. Texts and booleans are
 * read and written through CurrentLocale, so results depend on the locale profile at call time.
 * Errors travel as thrown Error values carrying VBScript's numbers.
 */
#include "script/VbValue.h"

#include <cmath>
#include <limits>

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "values/Limits.h"

namespace brenko::script::vb {

// Maps the numbers this interpreter raises to German descriptions; any number not listed gets the
// generic application-defined text.
QString ErrorText(int number) {
    switch (number) {
    case 5: return QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument");
    case 6: return QStringLiteral("Überlauf");
    case 7: return QStringLiteral("Nicht genügend Speicher");
    case 9: return QStringLiteral("Index außerhalb des gültigen Bereichs");
    case 10: return QStringLiteral("Dieses Datenfeld ist fixiert oder vorübergehend gesperrt");
    case 11: return QStringLiteral("Division durch Null");
    case 13: return QStringLiteral("Typen unverträglich");
    case 28: return QStringLiteral("Zu viele verschachtelte Aufrufe");
    case 35: return QStringLiteral("Sub oder Function nicht definiert");
    case 91: return QStringLiteral("Objektvariable nicht festgelegt");
    case 94: return QStringLiteral("Unzulässige Verwendung von Null");
    case 424: return QStringLiteral("Objekt erforderlich");
    case 451: return QStringLiteral("Objekt ist keine Auflistung");
    case 438: return QStringLiteral("Objekt unterstützt diese Eigenschaft oder Methode nicht");
    case 450: return QStringLiteral("Falsche Anzahl an Argumenten oder ungültige Eigenschaftszuweisung");
    case 500: return QStringLiteral("Variable ist nicht definiert");
    case 501: return QStringLiteral("Zuweisung nicht zulässig");
    default: return QStringLiteral("Anwendungs- oder objektdefinierter Fehler");
    }
}

// Both overloads throw an Error with an empty source; the first takes its description from
// ErrorText.
void Raise(int number) { throw Error{number, ErrorText(number), {}}; }
void Raise(int number, const QString& description) { throw Error{number, description, {}}; }

// Called before a text is built, so an oversized concatenation fails with error 7 before
// allocating anything.
void CheckTextLength(int64_t chars) {
    if (chars > int64_t(kMaxTextChars)) Raise(7);
}

// Picks the narrowest subtype: 40000 is past 32767 and becomes Long, while 3000000000 is past the
// 32-bit range and becomes Double.
Value Value::whole(int64_t v) {
    if (v >= -32768 && v <= 32767) return integer(v);
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) return longInt(v);
    return number(double(v));
}

// Each upper bound u gives u+1 items, so the count is the product: upper {2, 3} gives 3 × 4 = 12
// items. An upper bound of -1 gives an empty dimension and anything lower is error 9. The product
// is checked after each factor, so it reaches error 7 before it can grow far.
std::shared_ptr<Array> MakeArray(const std::vector<int>& upper) {
    int64_t count = 1;
    for (int u : upper) {
        if (u < -1) Raise(9);
        count *= int64_t(u) + 1;
        if (count > kMaxArrayItems) Raise(7);
    }
    auto a = std::make_shared<Array>();
    a->upper = upper;
    // Dim a() has no dimensions and no items until ReDim.
    a->items.resize(upper.empty() ? 0 : size_t(count));
    return a;
}

// Column-major, so the first index varies fastest: for upper {2, 3}, indices (1, 2) give offset 1
// + 2 × 3 = 7. Indices are rounded with ToLong and must lie in 0..upper, and a wrong number of
// indices is also error 9.
Value& ArrayItem(Array& a, const Value* indices, int count) {
    if (count != int(a.upper.size())) Raise(9);
    int64_t offset = 0;
    int64_t stride = 1;
    for (int k = 0; k < count; ++k) {
        const int64_t ix = ToLong(indices[k]);
        if (ix < 0 || ix > a.upper[size_t(k)]) Raise(9);
        offset += ix * stride;
        stride *= int64_t(a.upper[size_t(k)]) + 1;
    }
    return a.items[size_t(offset)];
}

// An array value adds one level to its own depth; any other value counts as 1.
int DepthHolding(const Value& v) {
    const int d = v.type == Type::Array ? v.arr->depth + 1 : 1;
    if (d > kMaxArrayNesting) Raise(28, QStringLiteral("Datenfelder zu tief verschachtelt"));
    return d;
}

// Copy on write: a shared array is copied before the caller writes it. The copy's items still
// share any arrays they hold.
Array& OwnArray(Value& v) {
    if (v.arr.use_count() > 1) v.arr = std::make_shared<Array>(*v.arr);
    return *v.arr;
}

double RoundEven(double d) { return std::nearbyint(d); }   // the default mode rounds half to even

bool TextToNumber(const QString& text, double& out) { return ReadLocaleNumber(text, out); }

bool TextToDate(const QString& text, double& out) {
    DateReading r;
    if (!ReadDateTime(text, r)) return false;
    out = r.serial;
    return true;
}

QString NumberText(double d, int significant) { return GeneralNumberText(d, significant); }

QString DateText(double serial) { return FormatNumber(serial, QStringLiteral("General Date")); }

// Accepts the English words and the locale's words for true and false, ignoring case and
// surrounding spaces.
static bool boolWord(const QString& t, bool& out) {
    const QString w = t.trimmed();
    const LocaleProfile& loc = CurrentLocale();
    if (w.compare(u"true", Qt::CaseInsensitive) == 0 || w.compare(loc.trueWord, Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (w.compare(u"false", Qt::CaseInsensitive) == 0 || w.compare(loc.falseWord, Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    return false;
}

// A text is read as a locale number first, then as a boolean word, so True gives -1; any other
// text, and any object or array, is error 13.
double ToDouble(const Value& v) {
    switch (v.type) {
    case Type::Empty: return 0;
    case Type::Null: Raise(94);
    case Type::Integer: case Type::Long: case Type::Byte: case Type::Boolean: return double(v.i);
    case Type::Single: case Type::Double: case Type::Currency: case Type::Date: return v.d;
    case Type::String: {
        double d;
        if (TextToNumber(v.s, d)) return d;
        bool b;
        if (boolWord(v.s, b)) return b ? -1 : 0;
        Raise(13);
    }
    default: Raise(13);
    }
}

// Whole subtypes return their value unchanged. Everything else goes through Double and is rounded
// half to even (2.5 gives 2, 3.5 gives 4), and a result outside the 32-bit range is error 6.
int64_t ToLong(const Value& v) {
    if (v.type == Type::Integer || v.type == Type::Long || v.type == Type::Byte || v.type == Type::Boolean) return v.i;
    const double d = RoundEven(ToDouble(v));
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) Raise(6);
    return int64_t(d);
}

// Like ToLong but limited to the 16-bit range: 40000 is error 6.
int64_t ToInteger(const Value& v) {
    const int64_t n = ToLong(v);
    if (n < -32768 || n > 32767) Raise(6);
    return n;
}

bool ToBool(const Value& v) {
    switch (v.type) {
    case Type::Empty: return false;
    case Type::String: {
        bool b;
        if (boolWord(v.s, b)) return b;
        double d;
        if (TextToNumber(v.s, d)) return d != 0;
        Raise(13);
    }
    default: return ToDouble(v) != 0;
    }
}

// Single keeps 7 significant digits, and Double and Currency keep 15; booleans use the locale's
// words.
QString ToText(const Value& v) {
    switch (v.type) {
    case Type::Empty: return {};
    case Type::Null: Raise(94);
    case Type::Boolean: return v.i ? CurrentLocale().trueWord : CurrentLocale().falseWord;
    case Type::Integer: case Type::Long: case Type::Byte: return QString::number(v.i);
    case Type::Single: return NumberText(v.d, 7);
    case Type::Double: case Type::Currency: return NumberText(v.d, 15);
    case Type::Date: return DateText(v.d);
    case Type::String: return v.s;
    default: Raise(13);
    }
}

// Null gives an empty text instead of error 94; Concat relies on this.
QString ToTextOrEmpty(const Value& v) { return v.type == Type::Null ? QString() : ToText(v); }

// A text is tried as a date before it is tried as a number, so a text that reads as both is taken
// as a date.
double ToDate(const Value& v) {
    if (v.type == Type::String) {
        double d;
        if (TextToDate(v.s, d)) return d;
        if (TextToNumber(v.s, d)) return d;
        Raise(13);
    }
    return ToDouble(v);
}

// Objects split three ways by identity: Nothing, the Err object, and any other object.
QString TypeName(const Value& v) {
    switch (v.type) {
    case Type::Empty: return QStringLiteral("Empty");
    case Type::Null: return QStringLiteral("Null");
    case Type::Integer: return QStringLiteral("Integer");
    case Type::Long: return QStringLiteral("Long");
    case Type::Single: return QStringLiteral("Single");
    case Type::Double: return QStringLiteral("Double");
    case Type::Currency: return QStringLiteral("Currency");
    case Type::Date: return QStringLiteral("Date");
    case Type::String: return QStringLiteral("String");
    case Type::Boolean: return QStringLiteral("Boolean");
    case Type::Byte: return QStringLiteral("Byte");
    case Type::Array: return QStringLiteral("Variant()");
    case Type::Missing: return QStringLiteral("Error");
    case Type::Object:
        if (v.obj == ObjectId::Nothing) return QStringLiteral("Nothing");
        return v.obj == ObjectId::Err ? QStringLiteral("ErrObject") : QStringLiteral("Object");
    }
    return {};
}

// Arrays report a fixed code instead of their enum value.
int VarType(const Value& v) { return v.type == Type::Array ? 8204 : int(v.type); }

namespace {

// The rank of a numeric type in the arithmetic: the result takes the higher.
int rank(Type t) {
    switch (t) {
    case Type::Empty: case Type::Byte: return 0;
    case Type::Boolean: case Type::Integer: return 1;
    case Type::Long: return 2;
    case Type::Single: return 3;
    case Type::Double: return 4;
    case Type::Currency: return 5;
    // Date ranks highest, so a Date plus a number stays a Date.
    case Type::Date: return 6;
    default: return 4;   // texts count as Double
    }
}

// A whole result in the type of its operands, widened on overflow.
Value wholeResult(int64_t r, Type ta, Type tb) {
    // The result stays Byte only when both operands are Byte and it fits 0..255, so Byte with
    // Empty falls through to Integer. After that it is Integer when both operands rank at most
    // Integer and it fits 16 bits, then Long, then Double: Integer 30000 + 30000 gives Long 60000.
    const int k = std::max(rank(ta), rank(tb));
    if (k == 0 && ta == Type::Byte && tb == Type::Byte && r >= 0 && r <= 255) {
        Value v;
        v.type = Type::Byte;
        v.i = r;
        return v;
    }
    if (k <= 1 && r >= -32768 && r <= 32767) return Value::integer(r);
    if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())
        return Value::longInt(r);
    return Value::number(double(r));
}

// Rank 6 gives a Date only when dateAllowed is set (Add and Sub). Currency is rounded to four
// decimals, and Single is narrowed through float. Any other result is Double, and an infinite or
// NaN result is error 6.
Value realResult(double r, Type ta, Type tb, bool dateAllowed) {
    Value v;
    const int k = std::max(rank(ta), rank(tb));
    v.d = r;
    if (k == 6 && dateAllowed) v.type = Type::Date;
    else if (k == 5) {
        v.type = Type::Currency;
        v.d = std::round(r * 10000) / 10000;
    } else if (k == 3 && (ta == Type::Single || tb == Type::Single) && rank(ta) <= 3 && rank(tb) <= 3) {
        v.type = Type::Single;
        v.d = double(float(r));
    } else v.type = Type::Double;
    if (!std::isfinite(v.d)) Raise(6);
    return v;
}

bool wholeOperand(const Value& v) {
    return v.type == Type::Integer || v.type == Type::Long || v.type == Type::Byte ||
           v.type == Type::Boolean || v.type == Type::Empty;
}

// The operand as a number for arithmetic: a text becomes a Double.
Value numeric(const Value& v) {
    if (v.type == Type::String) return Value::number(ToDouble(v));
    if (v.type == Type::Object || v.type == Type::Array) Raise(13);
    return v;
}

Value arith(Op op, const Value& a0, const Value& b0) {
    const Value a = numeric(a0);
    const Value b = numeric(b0);
    // Add, Sub and Mul on whole operands stay whole; Mul checks for overflow and falls back to a
    // Double product.
    if (wholeOperand(a) && wholeOperand(b)) {
        const int64_t x = a.i, y = b.i;   // Empty holds 0
        switch (op) {
        case Op::Add: return wholeResult(x + y, a.type, b.type);
        case Op::Sub: return wholeResult(x - y, a.type, b.type);
        case Op::Mul: {
            int64_t r;
            if (__builtin_mul_overflow(x, y, &r)) return Value::number(double(x) * double(y));
            return wholeResult(r, a.type, b.type);
        }
        default: break;
        }
    }
    const double x = ToDouble(a), y = ToDouble(b);
    switch (op) {
    case Op::Add: return realResult(x + y, a.type, b.type, true);
    case Op::Sub:
        // Date minus Date is a plain Double count of days, while Date minus a number stays a Date.
        if (a.type == Type::Date && b.type == Type::Date) return Value::number(x - y);
        return realResult(x - y, a.type, b.type, true);
    case Op::Mul: return realResult(x * y, a.type, b.type, false);
    case Op::Div:
        // 0/0 is error 6 and any other division by zero is error 11. Each operand counts as Single
        // or Double here, so the quotient is Single only when both operands are Single and is
        // never a whole subtype.
        if (y == 0) Raise(x == 0 ? 6 : 11);
        return realResult(x / y, a.type == Type::Single ? Type::Single : Type::Double,
                          b.type == Type::Single ? Type::Single : Type::Double, false);
    case Op::Pow: {
        const double r = std::pow(x, y);
        // A negative base with a fractional exponent gives NaN, reported as error 5; an infinite
        // result is error 6.
        if (std::isnan(r)) Raise(5);
        if (!std::isfinite(r)) Raise(6);
        return Value::number(r);
    }
    default: break;
    }
    // Integer division and Mod round their operands first.
    const int64_t p = ToLong(a), q = ToLong(b);
    if (q == 0) Raise(11);
    const bool small = rank(a.type) <= 1 && rank(b.type) <= 1;
    // Mod keeps the dividend's sign, as C++ % does: -7 Mod 3 is -1. The result is Integer only
    // when both operands rank at most Integer and it fits 16 bits.
    const int64_t r = op == Op::IntDiv ? p / q : p % q;
    return small && r >= -32768 && r <= 32767 ? Value::integer(r) : Value::longInt(r);
}

// With Null: False And Null is False, True Or Null is True, and Imp is True when its left side is
// False or its right side is True. Any other mix with Null is Null, with False meaning 0 and True
// meaning -1 as ToLong reads them.
Value logical(Op op, const Value& a, const Value& b) {
    if (a.type == Type::Null || b.type == Type::Null) {
        const Value& other = a.type == Type::Null ? b : a;
        const bool otherNull = other.type == Type::Null;
        if (op == Op::And && !otherNull && ToLong(other) == 0) return Value::boolean(false);
        if (op == Op::Or && !otherNull && ToLong(other) == -1) return Value::boolean(true);
        if (op == Op::Imp && ((a.type != Type::Null && ToLong(a) == 0) || (b.type != Type::Null && ToLong(b) == -1)))
            return Value::boolean(true);
        return Value::null();
    }
    const bool both = a.type == Type::Boolean && b.type == Type::Boolean;
    // Texts go through ToBool, so the boolean words count as -1 or 0; other operands are rounded
    // to whole numbers and combined bit by bit.
    const int64_t x = a.type == Type::String ? (ToBool(a) ? -1 : 0) : ToLong(a);
    const int64_t y = b.type == Type::String ? (ToBool(b) ? -1 : 0) : ToLong(b);
    int64_t r = 0;
    switch (op) {
    case Op::And: r = x & y; break;
    case Op::Or: r = x | y; break;
    case Op::Xor: r = x ^ y; break;
    case Op::Eqv: r = ~(x ^ y); break;
    case Op::Imp: r = ~x | y; break;
    default: break;
    }
    // Two Booleans give a Boolean. Otherwise the bits are cut to 16 bits when both operands are
    // small whole types and to 32 bits when they are not: 12 And 10 is Integer 8, and 0 Eqv 0 is
    // -1.
    if (both) return Value::boolean(r != 0);
    const bool small = rank(a.type) <= 1 && rank(b.type) <= 1 && a.type != Type::String && b.type != Type::String;
    return small ? Value::integer(int16_t(r)) : Value::longInt(int32_t(r));
}

int sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

}  // namespace

// Two texts compare by code unit, ignoring case only when textCompare is set. A text beside Empty
// compares with the empty text. A text beside a Date is read as a date first. A text that does not
// read as a number is always the greater, even against a literal: "abc" compared with 5 gives 1.
int Compare(const Value& a, const Value& b, bool literalA, bool literalB, bool textCompare) {
    if (a.type == Type::Null || b.type == Type::Null) return 2;
    if (a.type == Type::Object || b.type == Type::Object || a.type == Type::Array || b.type == Type::Array) Raise(13);
    const bool sa = a.type == Type::String, sb = b.type == Type::String;
    if (sa && sb) {
        const int c = QString::compare(a.s, b.s, textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (sa || sb) {
        const Value& other = sa ? b : a;
        if (other.type == Type::Empty) {
            const int c = QString::compare(sa ? a.s : QString(), sb ? b.s : QString());
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        // A number beside a text: with a literal on either side both are
        // numbers; two variables put every number below every text.
        double x = 0;
        const QString& t = sa ? a.s : b.s;
        const bool read = other.type == Type::Date ? TextToDate(t, x) || TextToNumber(t, x) : TextToNumber(t, x);
        if ((!literalA && !literalB) || !read) return sa ? 1 : -1;
        const double y = ToDouble(other);
        return sa ? sign(x - y) : sign(y - x);
    }
    // Whole operands compare exactly as integers; everything else compares through Double, so a
    // Date compares by its serial number.
    if (wholeOperand(a) && wholeOperand(b)) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const double x = ToDouble(a), y = ToDouble(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Concat gives Null only when both sides are Null; a single Null counts as empty text.
Value Binary(Op op, const Value& a, const Value& b, bool literalA, bool literalB) {
    switch (op) {
    case Op::Concat: {
        if (a.type == Type::Null && b.type == Type::Null) return Value::null();
        if (a.type == Type::String && b.type == Type::String) {
            CheckTextLength(int64_t(a.s.size()) + b.s.size());
            return Value::text(a.s + b.s);
        }
        QString x = ToTextOrEmpty(a), y = ToTextOrEmpty(b);
        CheckTextLength(int64_t(x.size()) + y.size());
        return Value::text(x + y);
    }
    case Op::Add:
        if (a.type == Type::Null || b.type == Type::Null) return Value::null();
        // Add joins texts only when both sides are texts or Empty and at least one is a text, so
        // "1" + "2" is "12" while "1" + 2 goes to arith and gives Double 3.
        if ((a.type == Type::String || a.type == Type::Empty) && (b.type == Type::String || b.type == Type::Empty) &&
            (a.type == Type::String || b.type == Type::String)) {
            CheckTextLength(int64_t(a.s.size()) + b.s.size());
            return Value::text(a.s + b.s);
        }
        // Sums of two Integers or two Longs go straight to wholeResult, skipping arith's
        // conversions.
        if (a.type == Type::Integer && b.type == Type::Integer) return wholeResult(a.i + b.i, a.type, b.type);
        if (a.type == Type::Long && b.type == Type::Long) return wholeResult(a.i + b.i, a.type, b.type);
        return arith(op, a, b);
    case Op::Sub: case Op::Mul: case Op::Div: case Op::IntDiv: case Op::Mod: case Op::Pow:
        if (a.type == Type::Null || b.type == Type::Null) return Value::null();
        return arith(op, a, b);
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge: {
        // No textCompare is passed, so these comparisons are case-sensitive for texts.
        const int c = Compare(a, b, literalA, literalB);
        if (c == 2) return Value::null();
        switch (op) {
        case Op::Eq: return Value::boolean(c == 0);
        case Op::Ne: return Value::boolean(c != 0);
        case Op::Lt: return Value::boolean(c < 0);
        case Op::Gt: return Value::boolean(c > 0);
        case Op::Le: return Value::boolean(c <= 0);
        default: return Value::boolean(c >= 0);
        }
    }
    case Op::Is:
        // Is needs an object on both sides (error 424) and compares the objects' identities.
        if (a.type != Type::Object || b.type != Type::Object) Raise(424);
        return Value::boolean(a.obj == b.obj);
    // The remaining operators are And, Or, Xor, Eqv and Imp.
    default: return logical(op, a, b);
    }
}

// Integer, Boolean and Byte go through whole, so -(-32768) widens to Long 32768 and True negates
// to Integer 1. The most negative Long becomes a Double, a text becomes a negated Double, and real
// subtypes keep their subtype.
Value Negate(const Value& a) {
    switch (a.type) {
    case Type::Null: return a;
    case Type::Empty: return Value::integer(0);
    case Type::Integer: case Type::Boolean: case Type::Byte: return Value::whole(-a.i);
    case Type::Long: return a.i == std::numeric_limits<int32_t>::min() ? Value::number(-double(a.i)) : Value::longInt(-a.i);
    case Type::String: return Value::number(-ToDouble(a));
    case Type::Single: case Type::Double: case Type::Currency: case Type::Date: {
        Value r = a;
        r.d = -a.d;
        return r;
    }
    default: Raise(13);
    }
}

// Bitwise complement: Not 0 is -1 and Not 5 is -6. Empty gives -1, Integer and Byte give Integer,
// Booleans stay Boolean, and everything else goes through ToLong and gives a Long.
Value Not(const Value& a) {
    switch (a.type) {
    case Type::Null: return a;
    case Type::Boolean: return Value::boolean(a.i == 0);
    case Type::Empty: return Value::integer(-1);
    case Type::Integer: case Type::Byte: return Value::integer(~a.i);
    default: {
        const int64_t n = ToLong(a);
        return Value::longInt(int32_t(~n));
    }
    }
}

}  // namespace brenko::script::vb
