#include "core/TextCommand.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Runtime.h"
#include "core/Substitution.h"
#include "core/Variables.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/Limits.h"
#include "values/NumberText.h"
#include "values/Scrambler.h"
#include "values/Val.h"

namespace brenko {

namespace {

// Searches in SOURCE, exactly or ignoring case by the script's upper-case
// rules. Upper-casing keeps every character in place, so a position found
// in the upper-case copy holds for SOURCE; the copy is made once, when the
// first case-blind search needs it.
class SourceSearch {
public:
    explicit SourceSearch(const QString& source) : src_(source) {}
    void setCaseSensitive(bool on) { exact_ = on; }

    // First match at or after from (0-based), or -1.
    qsizetype first(const QString& needle, qsizetype from = 0) {
        if (needle.isEmpty() || from > src_.size()) return -1;
        return hay().indexOf(key(needle), from);
    }
    // Last match lying wholly within the first `end` characters, or -1.
    qsizetype last(const QString& needle, qsizetype end) {
        const qsizetype from = std::min(end, src_.size()) - needle.size();
        if (needle.isEmpty() || from < 0) return -1;
        return hay().lastIndexOf(key(needle), from);
    }
    qsizetype last(const QString& needle) { return last(needle, src_.size()); }
    // Non-overlapping matches.
    qsizetype count(const QString& needle) {
        if (needle.isEmpty()) return 0;
        const QString k = key(needle);
        const QString& h = hay();
        qsizetype n = 0;
        for (qsizetype at = h.indexOf(k); at >= 0; at = h.indexOf(k, at + k.size())) ++n;
        return n;
    }

private:
    const QString& hay() {
        if (exact_) return src_;
        if (upper_.isNull()) upper_ = upper(src_);
        return upper_;
    }
    QString key(const QString& needle) const { return exact_ ? needle : upper(needle); }

    const QString& src_;
    QString upper_;
    bool exact_ = false;
};

// A search text, replacement or delimiter counts as set when it is not
// empty: D'' and E'' switch them off again.
struct TextState {
    QString outcome;
    QString search;        // D
    QString replacement;   // E
    QString delimiter;     // T
    qsizetype position = 0;   // P, L, R: 1-based, 0 = none
    bool backwards = false;   // H
    bool exact = false;       // G
    bool tokens = false;      // U
    QString hexSeparator;     // I
    QString userKey;          // S
};

// An expression rounded half to even; 0 for a value no whole number holds.
qint64 wholeOf(Runtime& rt, const QString& expr) {
    const double v = Rechne(rt, expr);
    if (!std::isfinite(v)) return 0;
    const double r = std::nearbyint(v);
    return qint64(std::clamp(r, -9.0e15, 9.0e15));
}

// N'n': the n-th token of SOURCE between delimiters, counted from the start
// or, backwards, from the end. With a replacement the outcome is SOURCE with
// just that token replaced.
void tokenAccess(TextState& st, const QString& source, SourceSearch& find, qint64 n) {
    const QString& d = st.delimiter;
    const bool replace = !st.replacement.isEmpty();
    if (find.first(d) < 0) {
        st.outcome.clear();
        return;
    }
    if (n == 0) {
        st.outcome = source;
        return;
    }
    qsizetype begin = 0, end = source.size();
    bool exists = n > 0;
    if (exists && !st.backwards) {
        for (qint64 k = 1; k < n; ++k) {
            const qsizetype at = find.first(d, begin);
            if (at < 0) {
                exists = false;
                break;
            }
            begin = at + d.size();
        }
        if (exists) {
            const qsizetype at = find.first(d, begin);
            end = at < 0 ? source.size() : at;
        }
    } else if (exists) {
        for (qint64 k = 1; k < n; ++k) {
            const qsizetype at = find.last(d, end);
            if (at < 0) {
                exists = false;
                break;
            }
            end = at;
        }
        if (exists) {
            const qsizetype at = find.last(d, end);
            begin = at < 0 ? 0 : at + d.size();
        }
    }
    if (!exists) {
        st.outcome = replace ? source : QString();
        return;
    }
    if (replace) {
        RequireTextLength(int64_t(source.size()) - (end - begin) + st.replacement.size());
        st.outcome = source.left(begin) + st.replacement + source.mid(end);
    } else {
        st.outcome = source.mid(begin, end - begin);
    }
}

// L and R look for the delimiter from the current position: forwards from
// it, backwards so that the match ends at or before it; from the start or
// the end when the position is 0. Sets the position to the match (1-based)
// or 0.
qsizetype findDelimiter(TextState& st, const QString& source, SourceSearch& find) {
    qsizetype at;
    if (!st.backwards) at = find.first(st.delimiter, st.position > 0 ? st.position - 1 : 0);
    else at = find.last(st.delimiter, st.position > 0 ? st.position : source.size());
    st.position = at >= 0 ? at + 1 : 0;
    return at;
}

void leftPart(TextState& st, const QString& source, SourceSearch& find) {
    if (!st.delimiter.isEmpty()) {
        const qsizetype at = findDelimiter(st, source, find);
        st.outcome = at >= 0 ? source.left(at) : source;
    } else {
        st.outcome = source.left(st.position);
    }
    if (st.replacement.isEmpty()) return;
    if (st.position != 0) {
        RequireTextLength(int64_t(st.replacement.size()) + source.size() - (st.position - 1));
        st.outcome = st.replacement + source.mid(st.position - 1);
    } else {
        st.outcome = source;
    }
}

void rightPart(TextState& st, const QString& source, SourceSearch& find) {
    if (!st.delimiter.isEmpty()) {
        const qsizetype at = findDelimiter(st, source, find);
        if (at >= 0) {
            st.position = at + 1 + st.delimiter.size();
            st.outcome = source.mid(st.position - 1);
        } else {
            st.outcome = source;
        }
    } else {
        st.outcome = source.mid(std::max<qsizetype>(st.position, 1) - 1);
    }
    if (st.replacement.isEmpty()) return;
    if (st.position != 0) {
        RequireTextLength(int64_t(st.position - 1) + st.replacement.size());
        st.outcome = source.left(st.position - 1) + st.replacement;
    } else {
        st.outcome = source;
    }
}

QString toHexCodes(const QString& text, const QString& separator) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Each C doubles the outcome at least, and the separator multiplies it.
    if (!text.isEmpty()) RequireTextLength(int64_t(text.size()) * 2 + int64_t(text.size() - 1) * separator.size());
    QString out;
    out.reserve(text.size() * (2 + separator.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0) out += separator;
        const int code = ansiCode(text[i]);
        out += QLatin1Char(kDigits[code >> 4]);
        out += QLatin1Char(kDigits[code & 15]);
    }
    return out;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

// Two-digit codes at fixed steps; a pair is read like a hex literal, as far
// as its digits go (no digit at all gives code 0).
QString fromHexCodes(const QString& text, const QString& separator) {
    const qsizetype s = separator.size();
    const qsizetype count = (text.size() + s) / (s + 2);
    QString out;
    out.reserve(count);
    for (qsizetype i = 1; i <= count; ++i) {
        const qsizetype at = i * (s + 2) - s - 2;
        int code = 0;
        for (qsizetype j = at; j < at + 2 && j < text.size(); ++j) {
            const int d = hexDigit(text[j]);
            if (d < 0) break;
            code = code * 16 + d;
        }
        out += ansiChar(code);
    }
    return out;
}

// Exact order by character code (UTF-16 units), inline: short lines make
// the call into the library's general comparison the main cost of a sort.
bool lessByCode(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    for (qsizetype i = 0; i < n; ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i];
    return a.size() < b.size();
}

// F'S' and F'N'. The pieces are views into the outcome. The order is
// complete (ties broken by position), so the result does not depend on the
// sort's internals; std::sort keeps its depth logarithmic, whatever the
// number of lines.
void sortLines(TextState& st, bool numeric) {
    const QString delim = st.delimiter.isEmpty() ? QStringLiteral("\r\n") : st.delimiter;
    const QStringView all(st.outcome);
    std::vector<QStringView> pieces;
    for (qsizetype from = 0;;) {
        const qsizetype at = all.indexOf(delim, from);
        if (at < 0) {
            pieces.push_back(all.mid(from));
            break;
        }
        pieces.push_back(all.mid(from, at - from));
        from = at + delim.size();
    }
    if (!numeric) {
        // Pieces that compare equal are equal, so no order among them shows.
        std::sort(pieces.begin(), pieces.end(), lessByCode);
    } else {
        // The original index breaks ties: equal numbers keep their order.
        struct Keyed {
            double value;
            uint32_t index;
        };
        std::vector<Keyed> keys;
        keys.reserve(pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            const double v = ReadNumber(pieces[i]);
            keys.push_back({std::isnan(v) ? 0.0 : v, uint32_t(i)});
        }
        std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
            return a.value < b.value || (a.value == b.value && a.index < b.index);
        });
        std::vector<QStringView> sorted;
        sorted.reserve(pieces.size());
        for (const Keyed& k : keys) sorted.push_back(pieces[k.index]);
        pieces = std::move(sorted);
    }
    // Same pieces, same separators: the result has the outcome's length.
    QString out(st.outcome.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) d = std::copy(delim.cbegin(), delim.cend(), d);
        d = std::copy(pieces[i].begin(), pieces[i].end(), d);
    }
    st.outcome = std::move(out);
}

void trimQuotes(QString& text) {
    text = TrimBlanks(text);
    StripQuotes(text);
}

}  // namespace

QString RearrangeUserKey(const QString& text) {
    const qsizetype n = text.size();
    // Empty stays empty: the loop below would read before the first character.
    if (n <= 1) return text;
    // n/2 + 1, rounded half to even; never more than n for n >= 2.
    const qsizetype rounds = std::min<qsizetype>(qsizetype(std::nearbyint(double(n) / 2.0 + 1.0)), n);
    RequireTextLength(int64_t(rounds) * 2);
    QString key;
    key.reserve(rounds * 2);
    for (qsizetype i = 1; i <= rounds; ++i) {
        key += text[n - i];
        key += text[i - 1];
    }
    return key;
}

QString RunTextOptions(Runtime& rt, const QString& source, const QString& options) {
    TextState st;
    st.outcome = source;
    SourceSearch find(source);
    for (auto [letter, value] : Options(options)) {
        DoSubst(rt, value);
        switch (letter.unicode()) {
        case u'H': st.backwards = true; break;
        case u'G':
            st.exact = true;
            find.setCaseSensitive(true);
            break;
        case u'D': {
            st.search = value;
            const qsizetype at = st.backwards ? find.last(value) : find.first(value);
            st.outcome = NumberToText(double(at + 1));
            break;
        }
        case u'E':
            st.replacement = value;
            st.outcome = source;
            if (!st.search.isEmpty()) {
                // The replacement multiplies SOURCE by the number of matches.
                if (st.replacement.size() > st.search.size())
                    RequireTextLength(int64_t(source.size()) +
                                      int64_t(find.count(st.search)) * (st.replacement.size() - st.search.size()));
                ReplaceText(st.outcome, st.search, st.replacement, !st.exact);
            }
            break;
        case u'T': st.delimiter = value.isEmpty() ? QStringLiteral(" ") : value; break;
        case u'P': {
            const qint64 p = std::clamp<qint64>(wholeOf(rt, value), 0, qint64(source.size()) + 1);
            st.position = st.backwards ? qsizetype(source.size() - p + 1) : qsizetype(p);
            st.delimiter.clear();
            break;
        }
        case u'U': st.tokens = true; break;
        case u'N':
            if (st.tokens && !value.isEmpty() && !st.delimiter.isEmpty())
                tokenAccess(st, source, find, wholeOf(rt, value));
            break;
        case u'L':
            if (st.search.isEmpty()) leftPart(st, source, find);
            break;
        case u'R':
            if (st.search.isEmpty()) rightPart(st, source, find);
            break;
        case u'A': trimQuotes(st.outcome); break;
        case u'M': st.outcome = TrimBlanks(st.outcome); break;
        case u'I': st.hexSeparator = value; break;
        case u'C': st.outcome = toHexCodes(st.outcome, st.hexSeparator); break;
        case u'K': st.outcome = fromHexCodes(st.outcome, st.hexSeparator); break;
        case u'S': st.userKey = RearrangeUserKey(value); break;
        case u'Y':
        case u'Z': {
            const QString key = st.userKey + QString::fromUtf16(kCommandKeyText);
            ScrambleText(st.outcome, letter == u'Y' ? ScrambleDir::Scramble : ScrambleDir::Unscramble,
                         ScrambleVariant::A, key, true);
            break;
        }
        case u'X': {
            // A negative count is an error of the classic Left: the outcome stays.
            const qint64 n = wholeOf(rt, value);
            if (n >= 0) st.outcome.truncate(qsizetype(std::min<qint64>(n, st.outcome.size())));
            break;
        }
        case u'F': {
            const QChar mode = value.isEmpty() ? QChar() : upperAnsi(value[0]);
            if (mode == u'L') st.outcome = NumberToText(double(st.outcome.size()));
            else if (mode == u'C' && !st.search.isEmpty()) st.outcome = NumberToText(double(find.count(st.search)));
            else if (mode == u'S') sortLines(st, false);
            else if (mode == u'N') sortLines(st, true);
            break;
        }
        default: break;   // other letters, blanks included, do nothing
        }
    }
    return st.outcome;
}

int cmdTextOperation(Runtime& rt, const QString& arg) {
    const NameValue nv = SplitVarName(arg);
    QString result = nv.name;
    QString source = nv.value;
    const QString options = SplitLineO(source, true);
    DoSubst(rt, result);
    DoSubst(rt, source);
    SetVar(rt, result, RunTextOptions(rt, source, options));
    return 0;
}

}  // namespace brenko
