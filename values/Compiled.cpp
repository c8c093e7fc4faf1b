#include "values/Compiled.h"

#include <cmath>

#include "core/Runtime.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "values/Evaluator.h"
#include "values/Limits.h"
#include "values/Substitution.h"

namespace brenko {

namespace {

constexpr char16_t kMarker = 0xE000;
constexpr int kMaxMarkers = 255;
// Characters moved by replacements before DoSubst gives up (its kMaxWork).
constexpr qint64 kMaxWork = qint64(1) << 30;
// Longer expressions take the text path; this also keeps the tree far
// below the evaluator's nesting limit.
constexpr qsizetype kMaxExpression = 1000;

bool isMarker(QChar c) { return c.unicode() >= kMarker && c.unicode() <= kMarker + kMaxMarkers; }

// The evaluator's operators, weakest first (values/Evaluator.cpp).
int operatorIndex(QChar c) {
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
constexpr char16_t kOperators[] = u"_&:<>=+-*\u00B0\\/^!";

bool isBlankText(QStringView s) {
    for (QChar c : s)
        if (c != u' ') return false;
    return true;
}

QStringView trimBlanks(QStringView s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == u' ') ++a;
    while (b > a && s[b - 1] == u' ') --b;
    return s.mid(a, b - a);
}

QStringView dropLeadingBlanks(QStringView s) {
    qsizetype a = 0;
    while (a < s.size() && s[a] == u' ') ++a;
    return s.mid(a);
}

// What every level of the evaluator does with its result.
double finish(double v) {
    if (!std::isfinite(v)) return 0;
    return RoundAsFormatted(v, 15);
}

}  // namespace

int VarSlot::resolve(const Runtime& rt) {
    const VariableStore& store = rt.vars;
    if (epoch == store.epoch()) {
        if (row >= 0) return row;
        if (rowsSeen == store.count()) return -1;
    }
    row = store.find(name);
    epoch = store.epoch();
    rowsSeen = store.count();
    return row;
}

TextTemplate TextTemplate::build(const Runtime& rt, const QString& stored) {
    TextTemplate t;
    t.generation = rt.names.generation();
    QString text = stored;
    ReplaceEscapes(text);
    if (!text.contains(u']')) {
        // DoSubst leaves a text without "]" as it is.
        t.pieces.push_back(text);
        t.valid = true;
        return t;
    }
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u']') return TextTemplate();
        if (c != u'[') {
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(u']', i + 1);
        if (close < 0) return TextTemplate();
        const QString content = text.mid(i + 1, close - i - 1);
        if (content.contains(u'[')) return TextTemplate();
        VarSlot slot;
        if (!IsPlainVariable(rt, content, slot.name)) return TextTemplate();
        if (t.vars.size() >= size_t(kMaxMarkers)) return TextTemplate();
        t.pieces.push_back(text.mid(from, i - from));
        t.vars.push_back(std::move(slot));
        i = close + 1;
        from = i;
    }
    t.pieces.push_back(text.mid(from));
    t.valid = true;
    return t;
}

bool TextTemplate::usable(const Runtime& rt) const {
    return valid && generation == rt.names.generation() && (vars.empty() || PlainVariablesNow(rt));
}

bool TextTemplate::expand(Runtime& rt, QString& out, bool* pilcrow) {
    if (!usable(rt)) return false;
    bool mark = false;
    // DoSubst checks the ceiling before every replacement, with the
    // placeholders still to come in the text as written.
    int64_t length = 0;
    for (const QString& p : pieces) {
        length += p.size();
        if (pilcrow && p.contains(QChar(kPilcrow))) mark = true;
    }
    for (const VarSlot& v : vars) length += v.name.size() + 2;
    int64_t work = 0;
    const QString* values[kMaxMarkers];
    static const QString kEmpty;
    for (size_t i = 0; i < vars.size(); ++i) {
        const int row = vars[i].resolve(rt);
        const QString* value = &kEmpty;
        if (row >= 0) {
            const VarMeta& m = rt.vars.metaAt(row);
            if (m.brackets) return false;
            mark = mark || m.pilcrow;
            value = &rt.vars.valueAt(row);
        }
        if (work > kMaxWork) return false;
        length += value->size() - (vars[i].name.size() + 2);
        if (length > int64_t(kMaxTextChars)) return false;
        work += length;
        values[i] = value;
    }
    // An upper-cased name may be longer or shorter than written; the
    // lengths above use the upper-cased one, so stay clear of the edge.
    if (length > int64_t(kMaxTextChars) / 2) return false;
    out.clear();
    out.reserve(qsizetype(length));
    out += pieces[0];
    for (size_t i = 0; i < vars.size(); ++i) {
        out += *values[i];
        out += pieces[i + 1];
    }
    if (pilcrow) *pilcrow = mark;
    return true;
}

QString ExprTree::markedText(const TextTemplate& t) {
    QString out;
    for (size_t i = 0; i < t.pieces.size(); ++i) {
        for (QChar c : t.pieces[i])
            if (isMarker(c)) return QString();
        out += t.pieces[i];
        if (i < t.vars.size()) out += QChar(char16_t(kMarker + i));
    }
    if (out.isNull()) out = QStringLiteral("");
    return out;
}

bool ExprTree::compile(const QString& text) {
    nodes_.clear();
    nonNegative_.clear();
    ok_ = true;
    if (text.isNull() || text.size() > kMaxExpression) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'0' && u <= u'9') || u == u'.' || u == u',' || u == u' ' || u == u'+' ||
                             u == u'-' || u == u'*' || u == u'/' || u == u'<' || u == u'>' || u == u'=' ||
                             isMarker(c);
        if (!allowed) return false;
        if (isMarker(c)) {
            const int m = u - kMarker;
            if (size_t(m) >= nonNegative_.size()) nonNegative_.resize(size_t(m) + 1);
            // "5 -3": a "-" after a blank is an operator, not a sign.
            if (i > 0 && text[i - 1] == u' ') nonNegative_[size_t(m)] = true;
        }
    }
    // The root is the first node made.
    level(text, 0);
    if (!ok_) nodes_.clear();
    nodes_.shrink_to_fit();
    return ok_;
}

// The same steps as Evaluator::evalLevel and Evaluator::binary, on the text
// with markers; returns the node index.
int ExprTree::level(QStringView text, int depth) {
    const int self = int(nodes_.size());
    nodes_.emplace_back();
    if (!ok_ || depth > 1400) {
        ok_ = false;
        return self;
    }
    if (isBlankText(text)) {
        nodes_[size_t(self)].kind = Node::Zero;
        return self;
    }
    text = trimBlanks(text);
    if (text.size() >= 2 && text[0] == u'-' && text[1] == u'-') text = text.mid(2);

    qsizetype last[14];
    std::fill(std::begin(last), std::end(last), qsizetype(-1));
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const int k = operatorIndex(text[i]);
        if (k < 0 || last[k] >= 0) continue;
        if ((k == 6 || k == 7) && (i == 0 || operatorIndex(text[i - 1]) >= 0)) continue;
        last[k] = i;
    }
    int k = 0;
    while (k < 14 && last[k] < 0) ++k;
    if (k == 14) {
        // A literal: a number, or a placeholder with or without a sign.
        QStringView literal = text;
        if (literal.size() == 1 && isMarker(literal[0])) {
            nodes_[size_t(self)].kind = Node::Var;
            nodes_[size_t(self)].var = literal[0].unicode() - kMarker;
            return self;
        }
        if (literal.size() == 2 && literal[0] == u'-' && isMarker(literal[1])) {
            nodes_[size_t(self)].kind = Node::NegVar;
            nodes_[size_t(self)].var = literal[1].unicode() - kMarker;
            return self;
        }
        for (QChar c : literal)
            if (isMarker(c)) {
                ok_ = false;
                return self;
            }
        const double v = literal.startsWith(u'-') ? -ReadNumber(literal.mid(1)) : ReadNumber(literal);
        nodes_[size_t(self)].kind = Node::Const;
        nodes_[size_t(self)].value = finish(v);
        return self;
    }
    const qsizetype at = last[k];
    const QChar op = QChar(kOperators[k]);
    const QStringView left = text.left(at);
    const QStringView right = dropLeadingBlanks(text.mid(at + 1));
    Node n;
    n.kind = Node::Binary;
    n.op = op.unicode();
    n.a = left.isEmpty() ? int16_t(-1) : int16_t(level(left, depth + 1));
    if (op == u'<' || op == u'>' || op == u'=') {
        const QChar r0 = right.isEmpty() ? QChar() : right[0];
        if (op == u'<' && r0 == u'>') {
            n.op = u'n';
            n.b = int16_t(level(right.mid(1), depth + 1));
        } else if (op == u'<' && r0 == u'=') {
            n.op = u'l';
            n.b = int16_t(level(right.mid(1), depth + 1));
        } else if (op == u'>' && r0 == u'=') {
            n.op = u'g';
            n.b = int16_t(level(right.mid(1), depth + 1));
        } else {
            n.b = int16_t(level(right, depth + 1));
        }
    } else {
        n.b = int16_t(level(right, depth + 1));
    }
    if (nodes_.size() > 30000) ok_ = false;
    nodes_[size_t(self)] = n;
    return self;
}

double ExprTree::evalNode(int i, const double* values, bool& fail) const {
    const Node& n = nodes_[size_t(i)];
    switch (n.kind) {
    case Node::Zero: return 0;
    case Node::Const: return n.value;
    case Node::Var: return finish(values[n.var]);
    case Node::NegVar: return finish(-values[n.var]);
    case Node::Binary: break;
    }
    const double v = n.a < 0 ? 0 : evalNode(n.a, values, fail);
    if (fail) return 0;
    double u = evalNode(n.b, values, fail);
    if (fail) return 0;
    auto truth = [](bool b) { return b ? -1.0 : 0.0; };
    double r = 0;
    switch (n.op) {
    case u'n': return finish(truth(v != u));
    case u'l': return finish(truth(v <= u));
    case u'g': return finish(truth(v >= u));
    case u'<': return finish(truth(v < u));
    case u'>': return finish(truth(v > u));
    case u'=': return finish(truth(v == u));
    case u'*': r = v * u; break;
    case u'+': r = v + u; break;
    case u'-': r = v + -u; break;
    case u'/':
        // Reported by the evaluator: the text path does it.
        if (u == 0) {
            fail = true;
            return 0;
        }
        r = v / u;
        break;
    default: fail = true; return 0;
    }
    return finish(std::isfinite(r) ? r : 0);
}

std::optional<double> ExprTree::eval(const double* values) const {
    if (nodes_.empty()) return std::nullopt;
    bool fail = false;
    const double v = evalNode(0, values, fail);
    if (fail) return std::nullopt;
    return v;
}

std::optional<double> EvalCompiled(Runtime& rt, TextTemplate& t, const ExprTree& tree) {
    if (!tree.valid() || !t.usable(rt)) return std::nullopt;
    double values[kMaxMarkers];
    for (size_t i = 0; i < t.vars.size(); ++i) {
        const int row = t.vars[i].resolve(rt);
        if (row < 0) return std::nullopt;
        const VarMeta& m = rt.vars.metaAt(row);
        if (!m.integer) return std::nullopt;
        if (m.num < 0 && tree.needsNonNegative(int(i))) return std::nullopt;
        values[i] = m.num;
    }
    return tree.eval(values);
}

}  // namespace brenko
