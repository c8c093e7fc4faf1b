/*
 * Turns a script's arithmetic text into a number by recursion over text. Each level computes its
 * parenthesised groups first, including three-letter functions, and writes their values back as
 * text. It then splits at the last occurrence of the first operator in the table's order and
 * evaluates both sides the same way. Rechne runs one Evaluator inside the host's shielded call,
 * and nesting is counted in depth_. EvalCondition and CompareTexts compare quoted or plain texts.
 * ReadNumber reads literals written with thousands marks or a decimal comma.
 */
#include "values/Evaluator.h"

#include <chrono>
#include <cmath>
#include <random>

#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "platform/StackRoom.h"
#include "platform/Text.h"
#include "values/EvalHost.h"
#include "values/VariableStore.h"
#include "values/Limits.h"
#include "values/Pattern.h"
#include "values/Val.h"

namespace brenko {

// The index is also the split order: evalLevel splits at the smallest index present, so "_" binds
// loosest and "!" tightest. binary receives kOperators[k], so that table must list these
// characters in this same order. Any other character gives -1.
int EvaluatorOperator(QChar c) {
    switch (c.unicode()) {
    case u'_': return 0;
    case u'&': return 1;
    case u':': return 2;
    case u'<': return 3;
    case u'>': return 4;
    case u'=': return 5;
    case u'+': return 6;
    case u'-': return 7;
    case u'*': return 8;
    case u'\u00B0': return 9;
    case u'\\': return 10;
    case u'/': return 11;
    case u'^': return 12;
    case u'!': return 13;
    default: return -1;
    }
}

namespace {

constexpr const char16_t* kOperators = kEvaluatorOperators;
// One slot per case of EvaluatorOperator; it sizes the last[] array in evalLevel.
constexpr int kOperatorCount = 14;
int operatorIndex(QChar c) { return EvaluatorOperator(c); }


// Degrees to radians as the scripts have always computed it (not pi/180).
constexpr double kRadPerDegree = 0.017453292;

// A plain loop: the texts are short, and the library's search costs more
// in setting up than in searching.
bool hasChar(QStringView s, char16_t c) {
    for (QChar x : s)
        if (x == c) return true;
    return false;
}

// RND draws from one generator, seeded once per run; drawing in sequence
// gives a new number on every call, even within one clock tick.
double randomFraction() {
    // A function-local static, so the seed is taken on the first call only. When random_device
    // works, its 32 bits go into the upper half of the clock count.
    static std::mt19937_64 gen([] {
        uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            seed ^= uint64_t(std::random_device()()) << 32;
        } catch (...) {
            // No entropy source: the clock alone seeds.
        }
        return seed;
    }());
    // 53 random bits: never 1.0.
    return double(gen() >> 11) * 0x1.0p-53;
}

// A group's value as it is written back into the expression: at most 15
// decimals, no zero before the point, the point always written ("3," and
// ",5" under a German locale).
QString intermediateText(double v) {
    // A whole number below 1e15 is written as an integer followed by the locale's decimal mark, so
    // 42 gives "42." and -3 gives "-3.". Zero gives only the mark, which reads back as 0.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        QString s = v == 0 ? QString() : QString::number(qint64(v));
        return s + CurrentLocale().decimal;
    }
    return FormatDecimals(v, 15, false);
}

// takesText tests a range, so Len through Max must stay contiguous and come before the number
// functions.
enum class Fn {
    None,
    // The text between the parentheses as it is.
    Len, Asc, Uni, Dat, Tim, Sec, Rgb, Val, Bin, Min, Max,
    // The text evaluated first.
    Sin, Cos, Tan, Cot, Atn, Asn, Acs, Hsn, Hcs, Htn, Hct, Sqr, Sq3, Log, Lgd, Exp,
    Sgn, Dec, Int, Fix, Frc, Not, Rnd, Abs,
};

// Reads exactly three characters, upper-cased with upperAnsi, so the caller must pass at least
// three. Each row's fourth char16_t is the literal's terminator. No match gives None.
Fn functionOf(QStringView name) {
    struct Row {
        char16_t name[4];
        Fn fn;
    };
    static constexpr Row rows[] = {
        {u"LEN", Fn::Len}, {u"ASC", Fn::Asc}, {u"UNI", Fn::Uni}, {u"DAT", Fn::Dat}, {u"TIM", Fn::Tim},
        {u"SEC", Fn::Sec}, {u"RGB", Fn::Rgb}, {u"VAL", Fn::Val}, {u"BIN", Fn::Bin}, {u"MIN", Fn::Min},
        {u"MAX", Fn::Max}, {u"SIN", Fn::Sin}, {u"COS", Fn::Cos}, {u"TAN", Fn::Tan}, {u"COT", Fn::Cot},
        {u"ATN", Fn::Atn}, {u"ASN", Fn::Asn}, {u"ACS", Fn::Acs}, {u"HSN", Fn::Hsn}, {u"HCS", Fn::Hcs},
        {u"HTN", Fn::Htn}, {u"HCT", Fn::Hct}, {u"SQR", Fn::Sqr}, {u"SQ3", Fn::Sq3}, {u"LOG", Fn::Log},
        {u"LGD", Fn::Lgd}, {u"EXP", Fn::Exp}, {u"SGN", Fn::Sgn}, {u"DEC", Fn::Dec}, {u"INT", Fn::Int},
        {u"FIX", Fn::Fix}, {u"FRC", Fn::Frc}, {u"NOT", Fn::Not}, {u"RND", Fn::Rnd}, {u"ABS", Fn::Abs},
    };
    char16_t up[3];
    for (int i = 0; i < 3; ++i) up[i] = upperAnsi(name[i]).unicode();
    for (const Row& r : rows)
        if (r.name[0] == up[0] && r.name[1] == up[1] && r.name[2] == up[2]) return r.fn;
    return Fn::None;
}

bool takesText(Fn fn) { return fn >= Fn::Len && fn <= Fn::Max; }

// One instance per evaluation. depth_ counts the eval calls currently open across all recursion
// through groups, operators and functions.
class Evaluator {
public:
    explicit Evaluator(EvalHost& host) : host_(host) {}
    double eval(QStringView text);

private:
    double evalLevel(QStringView text);
    QString resolveGroups(QStringView text);
    double binary(QStringView text, qsizetype at, QChar op);
    double textFunction(Fn fn, QStringView t);
    double numberFunction(Fn fn, double x);
    double divisionByZero(QStringView levelText);

    EvalHost& host_;
    int depth_ = 0;
};

// Nesting deeper than the limit, or than the stack has room for, fails like
// any other failing level.
double Evaluator::eval(QStringView text) {
    const NestingLevel level(depth_, kMaxExpressionDepth);
    if (!level.ok()) return 0;
    return evalLevel(text);
}

double Evaluator::evalLevel(QStringView text) {
    // A blank text or level gives 0.
    if (IsBlankText(text)) return 0;
    bool pixel = false;
    // The last character is checked before the case-insensitive compare, so most texts skip it.
    // For example, "10 pixel" is computed as "10 " and then converted by the host.
    if (text.size() >= 5 && (text.back() == u'l' || text.back() == u'L') &&
        text.right(5).compare(u"pixel", Qt::CaseInsensitive) == 0) {
        pixel = true;
        text.chop(5);
    }
    QString resolved;
    // resolved owns the rewritten text for as long as the view text points into it.
    if (hasChar(text, u'(')) {
        resolved = resolveGroups(text);
        text = resolved;
    }
    text = TrimBlanksView(text);
    // The first "--" cancels. "-(0-3)" becomes "--3." after the group is written back, and is then
    // read as "3.".
    if (text.size() >= 2 && text[0] == u'-' && text[1] == u'-') text = text.mid(2);

    // The last occurrence of each operator that is one: "+" and "-" after
    // another operator or at the start are signs, "&H" starts a hex literal.
    qsizetype last[kOperatorCount];
    std::fill(std::begin(last), std::end(last), qsizetype(-1));
    // Scanning from the end keeps each operator's rightmost occurrence, so sides group to the
    // left. "8-3-2" splits at the second "-": "8-3" gives 5, then 5 + -2 gives 3.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const int k = operatorIndex(text[i]);
        if (k < 0 || last[k] >= 0) continue;
        // In "3*-2" the "-" follows "*", so it is a sign. The split happens at "*", and the right
        // side "-2" is read by the literal path.
        if ((k == 6 || k == 7) && (i == 0 || operatorIndex(text[i - 1]) >= 0)) continue;
        // "5&HFF" is not split at "&": the "&H" starts a hex literal that ReadNumber reads.
        if (k == 1 && i + 1 < text.size() && text[i + 1] == u'H') continue;
        last[k] = i;
    }
    double result = 0;
    int k = 0;
    while (k < kOperatorCount && last[k] < 0) ++k;
    if (k < kOperatorCount) {
        result = binary(text, last[k], QChar(kOperators[k]));
    } else {
        // No operator is left, so this is a number. A "(" remains only when resolveGroups found no
        // ")" for it.
        QStringView literal = text;
        if (literal.startsWith(u'(')) literal = literal.mid(1);
        result = literal.startsWith(u'-') ? -ReadNumber(literal.mid(1)) : ReadNumber(literal);
    }
    if (pixel) result = host_.pixelsToMillimetres(result);
    // Formatted with 15 decimals and read back; a value that cannot be
    // written is 0.
    if (!std::isfinite(result)) return 0;
    return RoundAsFormatted(result, 15);
}

// Computes every parenthesised group, innermost work done by recursion, and
// writes its value back into the text. The text is copied only after a group
// has been computed, so deep nesting holds no copy per level.
QString Evaluator::resolveGroups(QStringView text) {
    // work owns the text after the first replacement, while cur views either the input or work.
    // next is built before it replaces work because cur still points into work.
    QString work;
    QStringView cur = text;
    for (;;) {
        const qsizetype open = cur.indexOf(u'(');
        if (open < 0) break;
        qsizetype close;
        // With no further "(", the first ")" closes the group; otherwise the nesting is counted.
        if (cur.indexOf(u'(', open + 1) < 0) {
            close = cur.indexOf(u')', open + 1);
            if (close < 0) break;
        } else {
            // There is no ")" after this "(" at all. The loop stops and leaves the "(" for the
            // literal path.
            if (cur.indexOf(u')', open + 1) < 0) break;
            // The ")" met at level 0; without one the group runs to the end.
            close = cur.size();
            int level = 0;
            for (qsizetype i = open + 1; i < cur.size(); ++i) {
                if (cur[i] == u'(') {
                    ++level;
                } else if (cur[i] == u')') {
                    if (level == 0) {
                        close = i;
                        break;
                    }
                    --level;
                }
            }
        }
        const QStringView inner = cur.mid(open + 1, close - open - 1);
        // The three characters before "(" may name a function. For "2*SIN(30)", open is 5 and
        // cur.mid(2, 3) is "SIN".
        const Fn fn = open >= 3 ? functionOf(cur.mid(open - 3, 3)) : Fn::None;
        double value;
        if (takesText(fn)) {
            value = textFunction(fn, inner);
        } else {
            const double x = eval(inner);
            value = fn == Fn::None ? x : numberFunction(fn, x);
        }
        // The whole call, name included, is replaced. "2*(3+4)" becomes "2*7.".
        const qsizetype from = fn == Fn::None ? open : open - 3;
        const qsizetype to = close < cur.size() ? close + 1 : cur.size();
        QString next;
        next.reserve(cur.size());
        next.append(cur.left(from)).append(intermediateText(value)).append(cur.mid(to));
        work = std::move(next);
        cur = work;
    }
    return cur.toString();
}

double Evaluator::divisionByZero(QStringView levelText) {
    host_.divisionByZero(levelText);
    return 0;
}

double Evaluator::binary(QStringView text, qsizetype at, QChar op) {
    // The left side keeps its blanks; the right side loses the leading ones.
    const QStringView left = text.left(at);
    const QStringView right = DropLeadingBlanks(text.mid(at + 1));
    // An empty left side counts as 0, so "=0" compares 0 with 0.
    const double v = left.isEmpty() ? 0 : eval(left);
    const bool textMode = left.startsWith(u'"');
    auto truth = [](bool b) { return b ? -1.0 : 0.0; };

    // When blanks separate "&" and "H", the operator was recorded. The right side is then read as
    // the literal "&H..." and the left side's value is not used.
    if (op == u'&' && right.startsWith(u'H')) return ReadNumber(QStringLiteral("&") + right.toString());

    // Comparisons. "<>", "<=" and ">=" are split at their first character
    // and recognised by the right side's first one.
    if (op == u'<' || op == u'>' || op == u'=' || op == u'!') {
        // r0 is a null character when the right side is empty.
        const QChar r0 = right.isEmpty() ? QChar() : right[0];
        if (textMode) {
            // Text mode compares the raw sides, quotes included. The result is -1 for true and 0
            // for false, as everywhere else in the evaluator.
            const QStringView rest = right.mid(1);
            if (op == u'=') return truth(right == left);
            if (op == u'!') return truth(right != left);
            if (op == u'<') {
                if (r0 == u'=') return truth(left.compare(rest) <= 0);
                if (r0 == u'>') return truth(left != rest);
                return truth(left.compare(right) < 0);
            }
            if (r0 == u'=') return truth(left.compare(rest) >= 0);
            return truth(left.compare(right) > 0);
        }
        // The right side is computed once: "<>" and the like do not compute
        // the whole right text first (it would report a division twice).
        if (op == u'<' && r0 == u'>') return truth(v != eval(right.mid(1)));
        if (op == u'<' && r0 == u'=') return truth(v <= eval(right.mid(1)));
        if (op == u'>' && r0 == u'=') return truth(v >= eval(right.mid(1)));
        // A plain comparison. "!" means "not equal".
        const double u = eval(right);
        if (op == u'<') return truth(v < u);
        if (op == u'>') return truth(v > u);
        if (op == u'=') return truth(v == u);
        return truth(v != u);
    }

    // In text mode the right side is not computed, so arithmetic operators give the left value.
    double u = textMode ? 0 : eval(right);
    // Subtraction is addition of the negated right side: "8-3" becomes 8 + -3.
    if (op == u'-') u = -u;
    double r = 0;
    switch (op.unicode()) {
    case u'^': r = std::pow(v, u); break;
    case u'*': r = v * u; break;
    case u'+':
    case u'-': r = v + u; break;
    case u'/':
        // The whole level's text goes to the host's report, and the level gives 0.
        if (u == 0) return divisionByZero(text);
        r = v / u;
        break;
    default: {
        // The whole-number operators: both sides rounded to 32 bits.
        if ((op == u'\\' || op == u'\u00B0') && u == 0) return divisionByZero(text);
        int32_t a = 0, b = 0;
        // A side outside 32 bits gives 0.
        if (!ToInt32(v, a) || !ToInt32(u, b)) return 0;
        switch (op.unicode()) {
        case u'\\':
            // A divisor that is 0 only after rounding, and INT32_MIN divided by -1, which
            // overflows, give 0 without a report.
            if (b == 0 || (a == INT32_MIN && b == -1)) return 0;
            r = a / b;
            break;
        case u'\u00B0':
            if (b == 0) return 0;
            // Any number modulo -1 is 0, and this also keeps INT32_MIN % -1 from overflowing.
            r = b == -1 ? 0 : a % b;
            break;
        // For example, 6_3 gives 5 (XOR), 6&3 gives 2 (AND) and 6:3 gives 7 (OR).
        case u'_': r = a ^ b; break;
        case u'&': r = a & b; break;
        case u':': r = a | b; break;
        default: r = 0; break;
        }
    }
    }
    // An overflow such as a huge power gives 0.
    return std::isfinite(r) ? r : 0;
}

double Evaluator::textFunction(Fn fn, QStringView t) {
    switch (fn) {
    // Counts UTF-16 units of the raw text, blanks included.
    case Fn::Len: return double(t.size());
    case Fn::Asc: return t.isEmpty() ? 0 : ansiCode(t[0]);
    // The code unit is read as signed 16 bits, so U+FFFF gives -1.
    case Fn::Uni: return t.isEmpty() ? 0 : double(int16_t(t[0].unicode()));
    case Fn::Dat:
    case Fn::Tim:
    case Fn::Sec: {
        DateReading d;
        // Text that is not a date or time gives 0. SEC counts seconds since midnight: 1:02:03
        // gives 3723.
        if (!ReadDateTime(t.toString(), d)) return 0;
        if (fn == Fn::Dat) return d.hasDate ? SerialFromDate(d.date) : 0;
        if (fn == Fn::Tim) return d.hasTime ? SerialFromTime(d.hour, d.minute, d.second) : 0;
        return d.hour * 3600 + d.minute * 60 + d.second;
    }
    case Fn::Rgb: {
        // Each part is evaluated. A value above 255 is clamped, and a negative one or one outside
        // 16 bits makes the result 0. Missing parts count as 0. For example, "255,128,0" gives 255
        // + 128*256 = 33023.
        const auto parts = t.split(u',');
        double rgb = 0, factor = 1;
        for (int i = 0; i < 3; ++i, factor *= 256) {
            int16_t c = 0;
            if (i < parts.size() && !ToInt16(eval(parts[i]), c)) return 0;
            if (c < 0) return 0;
            rgb += std::min<int>(c, 255) * factor;
        }
        return rgb;
    }
    case Fn::Val: return Val(t);
    case Fn::Bin: {
        // Each "1" adds 2 to the power of its place from the right; other characters count as 0
        // but hold their place, so "101" and "1x1" both give 5. The exponent is capped at 2000,
        // and an infinite sum gives 0.
        const QStringView b = TrimBlanksView(t);
        double v = 0;
        for (qsizetype i = 0; i < b.size(); ++i)
            if (b[i] == u'1') v += std::ldexp(1.0, int(std::min<qsizetype>(b.size() - 1 - i, 2000)));
        return std::isfinite(v) ? v : 0;
    }
    case Fn::Min:
    case Fn::Max: {
        // split always yields at least one part. "MIN(3;1;2)" gives 1, and an empty text gives
        // eval("") = 0.
        const auto parts = t.split(u';');
        double best = eval(parts[0]);
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const double v = eval(parts[i]);
            if (fn == Fn::Min ? v < best : v > best) best = v;
        }
        return best;
    }
    default: return 0;
    }
}

// A function that fails (no result, or none that is finite) leaves x.
double Evaluator::numberFunction(Fn fn, double x) {
    double r;
    switch (fn) {
    // Angles are in degrees through kRadPerDegree, so results are near the exact values but may
    // differ slightly.
    case Fn::Sin: r = std::sin(x * kRadPerDegree); break;
    case Fn::Cos: r = std::cos(x * kRadPerDegree); break;
    case Fn::Tan: r = std::tan(x * kRadPerDegree); break;
    case Fn::Cot: {
        const double t = std::tan(x * kRadPerDegree);
        // COT(0) gives back 0, the x it received.
        if (t == 0) return x;
        r = 1 / t;
        break;
    }
    case Fn::Atn: r = std::atan(x) / kRadPerDegree; break;
    case Fn::Asn:
        // At exactly 1 and -1 the formula divides by zero; the answer there is
        // the right angle itself.
        if (std::fabs(x) > 1) return x;
        r = std::fabs(x) == 1 ? std::copysign(90.0, x)
                              : std::atan(x / std::sqrt(1 - x * x)) / kRadPerDegree;
        break;
    case Fn::Acs:
        if (std::fabs(x) > 1) return x;
        // The formula adds 2*atan(1), a right angle in radians.
        r = std::fabs(x) == 1 ? (x > 0 ? 0.0 : 180.0)
                              : (std::atan(-x / std::sqrt(1 - x * x)) + 2 * std::atan(1.0)) / kRadPerDegree;
        break;
    case Fn::Hsn: r = (std::exp(x) - std::exp(-x)) / 2; break;
    case Fn::Hcs: r = (std::exp(x) + std::exp(-x)) / 2; break;
    case Fn::Htn: r = (std::exp(x) - std::exp(-x)) / (std::exp(x) + std::exp(-x)); break;
    case Fn::Hct: {
        const double d = std::exp(x) - std::exp(-x);
        if (d == 0) return x;
        r = (std::exp(x) + std::exp(-x)) / d;
        break;
    }
    case Fn::Sqr:
        if (x < 0) return x;
        r = std::sqrt(x);
        break;
    // A negative x gives NaN from pow, so SQ3(-8) gives back -8.
    case Fn::Sq3: r = std::pow(x, 0.3333333333333333); break;
    case Fn::Log:
    case Fn::Lgd:
        if (x <= 0) return x;
        r = fn == Fn::Log ? std::log(x) : std::log(x) / std::log(10.0);
        break;
    case Fn::Exp: r = std::exp(x); break;
    case Fn::Sgn: r = x > 0 ? 1 : x < 0 ? -1 : 0; break;
    case Fn::Dec: {
        const double a = std::fabs(x);
        // The fractional part keeps x's sign: -2.75 gives -0.75.
        r = (a - std::floor(a)) * (x > 0 ? 1 : x < 0 ? -1 : 0);
        break;
    }
    case Fn::Int: {
        int32_t i = 0;
        if (!ToInt32(x, i)) return x;
        r = i;
        break;
    }
    // FIX truncates toward zero and FRC floors: -2.5 gives -2 and -3.
    case Fn::Fix: r = std::trunc(x); break;
    case Fn::Frc: r = std::floor(x); break;
    case Fn::Not: {
        int32_t i = 0;
        if (!ToInt32(x, i)) return x;
        // A bitwise complement, so NOT swaps the truth values: NOT(0) gives -1 and NOT(-1) gives
        // 0.
        r = ~i;
        break;
    }
    // A value from 0 up to, but never reaching, x.
    case Fn::Rnd: r = randomFraction() * x; break;
    case Fn::Abs: r = std::fabs(x); break;
    default: return x;
    }
    // For example, EXP(1000) overflows and gives back 1000.
    return std::isfinite(r) ? r : x;
}

// One pair of surrounding double quotes.
QStringView stripQuotes(QStringView s) {
    // Both ends must be quotes; '"a' is returned as it is.
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"')) return s.mid(1, s.size() - 2);
    return s;
}

}  // namespace

// The context struct carries host and text through a void pointer to a lambda without captures,
// which converts to the plain function pointer the host expects. Each call makes a new Evaluator,
// so depth starts at 0.
double Rechne(EvalHost& host, const QString& text) {
    // The evaluator's own errors are reported inside; the caller's pending
    // error survives.
    struct Call {
        EvalHost& host;
        const QString& text;
    } call{host, text};
    return host.evaluateShielded(
        [](void* context) {
            auto& c = *static_cast<Call*>(context);
            return Evaluator(c.host).eval(c.text);
        },
        &call);
}

double EvalCondition(EvalHost& host, const QString& text, double def) {
    // The opening quote is dropped before the text comparison.
    if (IsBlankText(text)) return def;
    if (text.startsWith(u'"')) return CompareTexts(host, text.mid(1));
    return Rechne(host, text);
}

double CompareTexts(EvalHost&, const QString& text) {
    // The first "=" decides. When "<" or ">" stands right before it, the operator is "<=" or ">=",
    // coded as 'l' or 'g'.
    qsizetype at = -1, len = 1;
    QChar op;
    if (const qsizetype eq = text.indexOf(u'='); eq >= 0) {
        if (eq > 0 && (text[eq - 1] == u'<' || text[eq - 1] == u'>')) {
            at = eq - 1;
            len = 2;
            op = text[eq - 1] == u'<' ? QChar(u'l') : QChar(u'g');   // "<=" / ">="
        } else {
            at = eq;
            op = u'=';
        }
    } else {
        // Without "=", the first "<" anywhere is taken, then ">", then "#".
        for (QChar c : {QChar(u'<'), QChar(u'>'), QChar(u'#')}) {
            at = text.indexOf(c);
            if (at >= 0) {
                op = c;
                break;
            }
        }
        // A text with no operator is false.
        if (at < 0) return 0;
    }
    // Operands are trimmed, lose one pair of quotes and are upper-cased, so "abc = ABC" holds.
    auto operand = [](QStringView s) { return upper(stripQuotes(TrimBlanksView(s)).toString()); };
    const QString left = operand(QStringView(text).left(at));
    const QString right = operand(QStringView(text).mid(at + len));
    bool holds = false;
    switch (op.unicode()) {
    case u'=': holds = left == right; break;
    case u'<':
        // "<>" is split at "<"; the ">" left on the right side marks "not equal", and the rest is
        // trimmed again.
        holds = right.startsWith(u'>') ? operand(QStringView(right).mid(1)) != left : left < right;
        break;
    case u'l': holds = left <= right; break;
    case u'>': holds = left > right; break;
    case u'g': holds = left >= right; break;
    case u'#': holds = MatchPattern(left, right); break;
    default: break;
    }
    // The same truth values as the evaluator: -1 and 0.
    return holds ? -1 : 0;
}

// Apostrophes are always dropped. When both "." and "," appear, every copy of whichever comes
// first is removed as a thousands mark, and a remaining "," becomes the point. So "1.234,5" and
// "1,234.5" both give 1234.5, and "3,5" gives 3.5.
double ReadNumber(QStringView text) {
    bool plain = true;
    for (QChar c : text)
        if (c == u'\'' || c == u',') plain = false;
    if (plain) return Val(text);
    QString t = text.toString();
    t.remove(u'\'');
    const qsizetype dot = t.indexOf(u'.'), com = t.indexOf(u',');
    // Of "." and ",", the one that comes first groups thousands.
    if (dot >= 0 && com >= 0) t.remove(dot < com ? u'.' : u',');
    t.replace(u',', u'.');
    return Val(t);
}

double ReadNumber(const QString& text) { return ReadNumber(QStringView(text)); }

// Stored variables read decimals with the same rules as literals.
double VariableStore::readDecimal(QStringView text) { return ReadNumber(text); }

}  // namespace brenko
