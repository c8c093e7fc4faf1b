#include "values/Compiled.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Format.h"
#include "platform/StackRoom.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/EvalHost.h"
#include "values/Evaluator.h"
#include "values/Limits.h"

namespace brenko {

namespace {

constexpr char16_t kMarker = 0xE000;
constexpr int kMaxMarkers = 255;
// Characters moved by replacements before DoSubst gives up (its kMaxWork).
constexpr qint64 kMaxWork = qint64(1) << 30;
// Longer expressions take the text path.
constexpr qsizetype kMaxExpression = 1000;
// Stack one level of evalNode takes, rounded up (an optimised build needs
// about 50 bytes).
constexpr std::size_t kBytesPerNodeLevel = 128;

bool isMarker(QChar c) { return c.unicode() >= kMarker && c.unicode() <= kMarker + kMaxMarkers; }

// The evaluator's operators, weakest first.
int operatorIndex(QChar c) { return EvaluatorOperator(c); }
constexpr const char16_t* kOperators = kEvaluatorOperators;

// What every level of the evaluator does with its result.
// Whole numbers, the common case, come back unchanged (RoundAsFormatted's
// own first step, without the call).
inline double finish(double v) {
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return v == 0 ? 0.0 : v;
    if (!std::isfinite(v)) return 0;
    return RoundAsFormatted(v, 15);
}

inline bool roomFor(std::size_t need) { return StackRoomFor(need); }

}  // namespace

namespace compiled_detail {

constinit thread_local std::uintptr_t roomAnchor = UINTPTR_MAX;

bool roomForSlow(std::size_t need, std::uintptr_t here) {
    if (!HasStackRoom(need)) return false;
    // here is the caller's frame, above the one HasStackRoom measured from.
    if (need <= kAssuredRoom && here < roomAnchor && HasStackRoom(kAssuredRoom)) roomAnchor = here;
    return true;
}

}  // namespace compiled_detail

NameRef NameRef::make(const QString& upperName, const QString& within) {
    NameRef r;
    const qsizetype at = upperName.isEmpty() ? -1 : within.indexOf(upperName);
    if (at >= 0) {
        r.text = within;
        r.from = uint32_t(at);
    } else {
        r.text = upperName;
    }
    r.size = uint32_t(upperName.size());
    return r;
}

TextTemplate TextTemplate::build(const EvalHost& host, const QString& stored, const QString& within) {
    TextTemplate t;
    t.generation = host.namesGeneration();
    QString text = stored;
    ReplaceEscapes(text);
    // Unchanged by the escapes: share the buffer of the text that holds it.
    qsizetype base = 0;
    if (text.constData() == stored.constData() && !within.isNull() && !text.isEmpty()) {
        const qsizetype at = within.indexOf(text);
        if (at >= 0) {
            base = at;
            t.text_ = within;
        }
    }
    if (t.text_.isNull()) t.text_ = text.isNull() ? QStringLiteral("") : text;
    t.from_ = uint32_t(base);
    t.to_ = uint32_t(base + text.size());
    t.literal_ = uint32_t(text.size());
    if (!text.contains(u']')) {
        // DoSubst leaves a text without "]" as it is.
        t.valid = true;
        t.noteMarks();
        return t;
    }
    std::vector<Var> vars;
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
        QString name;
        if (!host.isPlainVariable(content, name)) return TextTemplate();
        if (vars.size() >= size_t(kMaxMarkers)) return TextTemplate();
        Var v;
        v.open = uint32_t(base + i);
        v.close = uint32_t(base + close);
        vars.push_back(v);
        t.literal_ -= uint32_t(close - i + 1);
        i = close + 1;
    }
    t.count_ = uint16_t(vars.size());
    if (t.count_ == 1) {
        t.one_ = vars[0];
    } else if (t.count_ > 1) {
        t.many_ = std::make_unique<Var[]>(vars.size());
        std::copy(vars.begin(), vars.end(), t.many_.get());
    }
    t.valid = true;
    t.noteMarks();
    return t;
}

void TextTemplate::noteMarks() {
    markAny_ = markTail_ = false;
    for (size_t i = 0; i <= count_; ++i) {
        if (!piece(i).contains(QChar(kPilcrow))) continue;
        markAny_ = true;
        if (i > 0) markTail_ = true;
    }
}

QStringView TextTemplate::piece(size_t i) const {
    const uint32_t a = i == 0 ? from_ : var(i - 1).close + 1;
    const uint32_t b = i == count_ ? to_ : var(i).open;
    return QStringView(text_).mid(a, b - a);
}

QStringView TextTemplate::written(size_t i) const {
    const Var& v = var(i);
    return QStringView(text_).mid(v.open + 1, v.close - v.open - 1);
}

QString TextTemplate::upperName(size_t i) const { return upper(written(i).toString()); }

int TextTemplate::resolve(const EvalHost& host, size_t i) {
    VarSlot& s = var(i).slot;
    const VariableStore& vars = host.variables();
    if (s.current(vars)) return s.row;
    return s.remember(vars, vars.find(upperName(i)));
}

void TextTemplate::dropPrefix(qsizetype n) {
    from_ += uint32_t(n);
    literal_ -= uint32_t(n);
    noteMarks();
}

bool TextTemplate::usable(const EvalHost& host) const {
    return valid && generation == host.namesGeneration() && (count_ == 0 || host.plainVariablesNow());
}

namespace {

// Short pieces and numbers: a plain loop beats a call to memcpy.
[[gnu::always_inline]] inline QChar* putText(QChar* at, const QChar* from, qsizetype n) {
    if (n > 16) return std::copy_n(from, n, at);
    for (qsizetype k = 0; k < n; ++k) at[k] = from[k];
    return at + n;
}

}  // namespace

bool TextTemplate::expand(EvalHost& host, QString& out, bool* pilcrow, size_t firstVar) {
    if (!valid || generation != host.namesGeneration() || (count_ != 0 && !host.plainVariablesNow())) return false;
    if (firstVar > count_) return false;
    const VariableStore& vars = host.variables();
    const Var* v = count_ == 1 ? &one_ : many_.get();
    bool mark = false;
    // DoSubst checks the ceiling before every replacement, with the
    // placeholders still to come in the text as written.
    int64_t length = 0;
    if (firstVar == 0) {
        length = to_ - from_;   // the pieces and the placeholders as written
    } else {
        // From the first placeholder's closing bracket on.
        length = to_ - v[firstVar - 1].close - 1;
    }
    if (pilcrow) mark = markInPieces(firstVar);
    int64_t work = 0;
    int rows[kMaxMarkers];
    for (size_t i = firstVar; i < count_; ++i) {
        const int row = resolveQuick(vars, host, i);
        qsizetype size = 0;
        if (row >= 0) {
            const VarMeta& m = vars.metaAt(row);
            if (m.brackets) return false;
            mark = mark || m.pilcrow;
            size = vars.sizeAt(row);
        }
        if (work > kMaxWork) return false;
        length += size - int64_t(v[i].close - v[i].open + 1);   // the placeholder as written, brackets and all
        if (length > int64_t(kMaxTextChars)) return false;
        work += length;
        rows[i] = row;
    }
    // Stay clear of the edge.
    if (length > int64_t(kMaxTextChars) / 2) return false;
    if (length == 0) {
        // An empty result is made as it always was.
        out.clear();
        out.reserve(0);
        if (pilcrow) *pilcrow = mark;
        return true;
    }
    // A buffer of the caller's own that is large enough is written over
    // (a variable assigned in a loop): its size set in place, with room
    // for the terminating null.
    using Data = QTypedArrayData<char16_t>;
    QString::DataPointer& d = out.data_ptr();
    Data* h = d.d_ptr();
    if (h && !h->isShared() && h->alloc - (d.data() - Data::dataStart(h, alignof(Data::AlignmentDummy))) > length) {
        d.size = qsizetype(length);
        d.data()[length] = 0;
    } else {
        out.clear();
        out.reserve(qsizetype(length));
        out.resize(qsizetype(length));
    }
    QChar* at = out.data();
    const QChar* text = text_.constData();
    uint32_t pieceFrom = firstVar == 0 ? from_ : v[firstVar - 1].close + 1;
    for (size_t i = firstVar; i < count_; ++i) {
        at = putText(at, text + pieceFrom, v[i].open - pieceFrom);
        // A number whose digits are not written yet is written here only.
        if (rows[i] >= 0) at += vars.copyText(rows[i], at);
        pieceFrom = v[i].close + 1;
    }
    putText(at, text + pieceFrom, to_ - pieceFrom);
    if (pilcrow) *pilcrow = mark;
    return true;
}

QString ExprTree::markedText(const TextTemplate& t) {
    QString out;
    for (size_t i = 0; i <= t.vars(); ++i) {
        const QStringView p = t.piece(i);
        for (QChar c : p)
            if (isMarker(c)) return QString();
        out += p;
        if (i < t.vars()) out += QChar(char16_t(kMarker + i));
    }
    if (out.isNull()) out = QStringLiteral("");
    return out;
}

bool ExprTree::compile(const QString& text) {
    nodes_.reset();
    count_ = 0;
    ok_ = true;
    if (text.isNull() || text.size() > kMaxExpression) return false;
    bool nonNegative[kMaxMarkers + 1] = {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'0' && u <= u'9') || u == u'.' || u == u',' || u == u' ' || u == u'+' ||
                             u == u'-' || u == u'*' || u == u'/' || u == u'<' || u == u'>' || u == u'=' ||
                             isMarker(c);
        if (!allowed) return false;
        // "5 -3": a "-" after a blank is an operator, not a sign.
        if (isMarker(c) && i > 0 && text[i - 1] == u' ') nonNegative[u - kMarker] = true;
    }
    // The root is the first node made.
    std::vector<Node> nodes;
    int depth = 0;
    level(nodes, text, depth);
    if (!ok_) return false;
    count_ = uint16_t(nodes.size());
    // Children come after their parent.
    std::vector<uint16_t> levels(nodes.size(), 1);
    depth_ = 1;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.kind != Node::Binary) continue;
        for (int16_t c : {n.a, n.b})
            if (c >= 0) {
                levels[size_t(c)] = uint16_t(levels[i] + 1);
                depth_ = std::max(depth_, levels[size_t(c)]);
            }
    }
    // Post-order, so that a run from the first node to the last computes
    // every operand before its operator; the children keep their links for
    // the recursive run of deep trees.
    std::vector<int16_t> order;
    order.reserve(nodes.size());
    std::vector<int16_t> newIndex(nodes.size(), -1);
    {
        std::vector<std::pair<int16_t, bool>> todo{{int16_t(0), false}};
        while (!todo.empty()) {
            auto [i, expanded] = todo.back();
            todo.pop_back();
            const Node& n = nodes[size_t(i)];
            if (expanded || n.kind != Node::Binary) {
                newIndex[size_t(i)] = int16_t(order.size());
                order.push_back(i);
                continue;
            }
            todo.push_back({i, true});
            todo.push_back({n.b, false});
            if (n.a >= 0) todo.push_back({n.a, false});
        }
    }
    nodes_ = std::make_unique<Node[]>(nodes.size());
    int height = 0, most = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        Node n = nodes[size_t(order[k])];
        if (n.kind == Node::Var || n.kind == Node::NegVar) n.nonNegative = nonNegative[n.var];
        if (n.kind == Node::Binary) {
            height -= n.a >= 0 ? 1 : 0;
            if (n.a >= 0) n.a = newIndex[size_t(n.a)];
            n.b = newIndex[size_t(n.b)];
        } else {
            most = std::max(most, ++height);
        }
        nodes_[k] = n;
    }
    const auto leaf = [](const Node& n) { return n.kind == Node::Const || n.kind == Node::Var; };
    whole_ = true;
    for (size_t k = 0; k < order.size(); ++k) {
        const Node& n = nodes_[k];
        if ((n.kind == Node::Const && n.value != std::trunc(n.value)) || (n.kind == Node::Binary && n.op == '/'))
            whole_ = false;
    }
    if (count_ == 3 && nodes_[2].kind == Node::Binary && nodes_[2].a == 0 && leaf(nodes_[0]) && leaf(nodes_[1]))
        shape_ = kPair;
    else
        shape_ = most <= kFlatStack ? kFlat : kDeep;
    wholeOne_ = 0;
    if (shape_ == kPair && whole_) {
        const bool left = nodes_[0].kind == Node::Var;
        const Node& v = nodes_[left ? 0 : 1];
        const Node& c = nodes_[left ? 1 : 0];
        const bool known = QStringView(u"nlg<>=+-*").contains(QChar(char16_t(nodes_[2].op)));
        if (v.kind == Node::Var && c.kind == Node::Const && v.var == 0 && known) wholeOne_ = left ? 1 : 2;
    }
    return true;
}

// The same steps as Evaluator::evalLevel and Evaluator::binary, on the text
// with markers; returns the node index. Deeper than the evaluator goes, the
// text path gives the answer (its cut), and so it does where the stack is
// short while the line is compiled.
int ExprTree::level(std::vector<Node>& nodes, QStringView text, int& depth) {
    const int self = int(nodes.size());
    nodes.emplace_back();
    const NestingLevel nesting(depth, kMaxExpressionDepth);
    if (!ok_ || !nesting.ok()) {
        ok_ = false;
        return self;
    }
    if (IsBlankText(text)) {
        nodes[size_t(self)].kind = Node::Zero;
        return self;
    }
    text = TrimBlanksView(text);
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
            nodes[size_t(self)].kind = Node::Var;
            nodes[size_t(self)].var = uint8_t(literal[0].unicode() - kMarker);
            return self;
        }
        if (literal.size() == 2 && literal[0] == u'-' && isMarker(literal[1])) {
            nodes[size_t(self)].kind = Node::NegVar;
            nodes[size_t(self)].var = uint8_t(literal[1].unicode() - kMarker);
            return self;
        }
        for (QChar c : literal)
            if (isMarker(c)) {
                ok_ = false;
                return self;
            }
        const double v = literal.startsWith(u'-') ? -ReadNumber(literal.mid(1)) : ReadNumber(literal);
        nodes[size_t(self)].kind = Node::Const;
        nodes[size_t(self)].value = finish(v);
        return self;
    }
    const qsizetype at = last[k];
    const QChar op = QChar(kOperators[k]);
    const QStringView left = text.left(at);
    const QStringView right = DropLeadingBlanks(text.mid(at + 1));
    Node n;
    n.kind = Node::Binary;
    n.op = char(op.unicode() < 128 ? op.unicode() : 0);
    n.a = left.isEmpty() ? int16_t(-1) : int16_t(level(nodes, left, depth));
    if (op == u'<' || op == u'>' || op == u'=') {
        const QChar r0 = right.isEmpty() ? QChar() : right[0];
        if (op == u'<' && r0 == u'>') {
            n.op = 'n';
            n.b = int16_t(level(nodes, right.mid(1), depth));
        } else if (op == u'<' && r0 == u'=') {
            n.op = 'l';
            n.b = int16_t(level(nodes, right.mid(1), depth));
        } else if (op == u'>' && r0 == u'=') {
            n.op = 'g';
            n.b = int16_t(level(nodes, right.mid(1), depth));
        } else {
            n.b = int16_t(level(nodes, right, depth));
        }
    } else {
        n.b = int16_t(level(nodes, right, depth));
    }
    if (nodes.size() > 30000) ok_ = false;
    nodes[size_t(self)] = n;
    return self;
}

namespace {

// finish() of a whole number: only its size decides.
template <bool Whole>
inline double finishStep(double v) {
    if constexpr (Whole) {
        if (std::fabs(v) < 1e15) return v == 0 ? 0.0 : v;
    }
    return finish(v);
}

// One operator of the evaluator on its two operands.
template <bool Whole = false>
inline double apply(char op, double v, double u, bool& fail) {
    double r = 0;
    switch (op) {
    case 'n': return v != u ? -1.0 : 0.0;
    case 'l': return v <= u ? -1.0 : 0.0;
    case 'g': return v >= u ? -1.0 : 0.0;
    case '<': return v < u ? -1.0 : 0.0;
    case '>': return v > u ? -1.0 : 0.0;
    case '=': return v == u ? -1.0 : 0.0;
    case '*': r = v * u; break;
    case '+': r = v + u; break;
    case '-': r = v + -u; break;
    case '/':
        // Reported by the evaluator: the text path does it.
        if (u == 0) {
            fail = true;
            return 0;
        }
        r = v / u;
        break;
    default: fail = true; return 0;
    }
    if constexpr (Whole) return finishStep<true>(r);   // whole operands: finite
    return finish(std::isfinite(r) ? r : 0);
}

}  // namespace

double ExprTree::evalNode(int i, const double* values, bool& fail) const {
    const Node& n = nodes_[size_t(i)];
    switch (n.kind) {
    case Node::Zero: return 0;
    case Node::Const: return n.value;
    case Node::Var:
    case Node::NegVar: {
        double v;
        if (!leafValue(n, values, v)) {
            fail = true;
            return 0;
        }
        return finish(v);
    }
    case Node::Binary: break;
    }
    // Leaves are read here, without a call of their own.
    auto operand = [&](int16_t c) -> double {
        if (c < 0) return 0;
        const Node& x = nodes_[size_t(c)];
        if (x.kind == Node::Const) return x.value;
        if (x.kind == Node::Var && !x.nonNegative) return finish(values[x.var]);
        return evalNode(c, values, fail);
    };
    const double v = operand(n.a);
    if (fail) return 0;
    double u = operand(n.b);
    if (fail) return 0;
    return apply(n.op, v, u, fail);
}

// The nodes in order over a value stack; the same operations as evalNode.
template <bool Whole>
double ExprTree::evalFlat(const double* values, bool& fail) const {
    double stack[kFlatStack];
    int top = 0;
    for (uint16_t i = 0; i < count_; ++i) {
        const Node& n = nodes_[i];
        switch (n.kind) {
        case Node::Zero: stack[top++] = 0; break;
        case Node::Const: stack[top++] = n.value; break;
        case Node::Var:
        case Node::NegVar: {
            double v;
            if (!leafValue(n, values, v)) {
                fail = true;
                return 0;
            }
            stack[top++] = finishStep<Whole>(v);
            break;
        }
        case Node::Binary: {
            const double u = stack[--top];
            const double v = n.a < 0 ? 0.0 : stack[--top];
            stack[top++] = apply<Whole>(n.op, v, u, fail);
            if (fail) return 0;
            break;
        }
        }
    }
    return stack[0];
}

// One operator over two leaves, the most common line: no stack.
template <bool Whole>
double ExprTree::evalPair(const double* values, bool& fail) const {
    const Node& x = nodes_[0];
    const Node& y = nodes_[1];
    double a = x.value, b = y.value;
    if (x.kind == Node::Var) {
        a = values[x.var];
        if (x.nonNegative && a < 0) fail = true;
        a = finishStep<Whole>(a);
    }
    if (y.kind == Node::Var) {
        b = values[y.var];
        if (y.nonNegative && b < 0) fail = true;
        b = finishStep<Whole>(b);
    }
    if (fail) return 0;
    return apply<Whole>(nodes_[2].op, a, b, fail);
}

bool ExprTree::evalTo(const double* values, double& out, bool integers) const {
    if (count_ == 0) return false;
    // Short of stack (deep in nested handlers): the text path cuts the
    // nesting where the evaluator does.
    if (!roomFor(std::size_t(depth_) * kBytesPerNodeLevel)) return false;
    bool fail = false;
    const bool whole = integers && whole_;
    if (shape_ == kPair) out = whole ? evalPair<true>(values, fail) : evalPair<false>(values, fail);
    else if (shape_ == kFlat) out = whole ? evalFlat<true>(values, fail) : evalFlat<false>(values, fail);
    else out = evalNode(count_ - 1, values, fail);
    return !fail;
}

bool EvalCompiled(EvalHost& host, TextTemplate& t, const ExprTree& tree, double& out, bool* whole) {
    if (!tree.valid() || !t.usable(host)) return false;
    const VariableStore& vars = host.variables();
    double values[kMaxMarkers];
    bool integers = true;
    for (size_t i = 0; i < t.vars(); ++i) {
        const int row = t.resolve(host, i);
        if (row < 0) return false;
        const VarMeta& m = vars.metaAt(row);
        if (!m.number()) return false;
        integers = integers && m.integer;
        values[i] = m.num;
    }
    if (whole) *whole = integers && tree.wholeOnly();
    return tree.evalTo(values, out, integers);
}

}  // namespace brenko
