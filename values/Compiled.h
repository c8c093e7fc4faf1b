// Argument texts taken apart once, for line plans (core/Plans.h).
//
// A line's text is fixed once the script is loaded, so the work that only
// depends on it (finding placeholders, splitting an expression) is done the
// first time the line runs. What depends on values is checked on every run:
// when a precondition does not hold, the caller takes the text path
// (DoSubst, Rechne), which stays the reference for every rule.
//
// A script may hold tens of thousands of lines, each with its plan, so the
// pieces here are kept small: a template points into one text (usually
// the line's own, shared), names are read from that text, trees are one
// exact-size array.
#pragma once
#include <QString>
#include <QStringView>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "values/VariableStore.h"

namespace brenko {

class EvalHost;

// Where a plan finds a variable: its row in the store, looked up again
// only when the store was cleared or replaced, or while the name is still
// missing and rows were added.
struct VarSlot {
    int row = -1;
    int rowsSeen = -1;   // the row count when the name was missing
    uint64_t epoch = ~uint64_t(0);

    // The row, or -1 when the store has no such variable. Inlined: the
    // hot loops call it once or twice a line, and the large loop that runs
    // planned lines has no inlining budget left for it otherwise.
    [[gnu::always_inline]] int resolve(const VariableStore& store, QStringView upperName) {
        if (epoch == store.epoch()) {
            if (row >= 0) return row;
            if (rowsSeen == store.count()) return -1;
        }
        return lookUp(store, upperName);
    }
    [[gnu::noinline]] int lookUp(const VariableStore& store, QStringView upperName) {
        return remember(store, store.find(upperName));
    }
    int remember(const VariableStore& store, int found) {
        row = found;
        epoch = store.epoch();
        rowsSeen = store.count();
        return row;
    }
    bool current(const VariableStore& store) const {
        return epoch == store.epoch() && (row >= 0 || rowsSeen == store.count());
    }
};

// An upper-case name, kept as part of a text the plan holds anyway when it
// is written in upper case there, else as a copy of its own.
struct NameRef {
    QString text;
    uint32_t from = 0, size = 0;

    // Within text by construction: no bounds to check.
    QStringView view() const { return QStringView(text.constData() + from, size); }
    bool isEmpty() const { return size == 0; }
    static NameRef make(const QString& upperName, const QString& within);
};

// A text whose placeholders all read plain script variables: literal pieces
// around them. Valid only while the name tables keep their generation.
class TextTemplate {
public:
    bool valid = false;
    uint64_t generation = 0;

    // The text after the escapes; placeholders without "[" in their name and
    // literal pieces without "[" or "]" (so that no value can pair with
    // them). within: a text that holds stored, whose buffer is shared then.
    static TextTemplate build(const EvalHost& host, const QString& stored, const QString& within = QString());
    // The text DoSubst would give, without the work; false when a value
    // holds "[" or "]" (it would be scanned again), the name tables changed,
    // plugins or object properties may answer, or the text would pass the
    // ceiling. pilcrow: set when the result holds the line-break mark.
    // firstVar 1: only what follows the first placeholder.
    bool expand(EvalHost& host, QString& out, bool* pilcrow = nullptr, size_t firstVar = 0);
    bool usable(const EvalHost& host) const;
    bool constant() const { return count_ == 0; }

    size_t vars() const { return count_; }
    // Piece i stands before placeholder i; there is one more than vars().
    QStringView piece(size_t i) const;
    // Placeholder i's name as written (between the brackets).
    QStringView written(size_t i) const;
    QString upperName(size_t i) const;
    // The row of placeholder i's variable, or -1.
    int resolve(const EvalHost& host, size_t i);
    int resolveQuick(const VariableStore& vars, const EvalHost& host, size_t i) {
        const VarSlot& s = var(i).slot;
        return s.current(vars) ? s.row : resolve(host, i);
    }
    // resolveQuick for a template of one placeholder, inlined where a
    // plan evaluates one on every run.
    [[gnu::always_inline]] int onlyRowQuick(const VariableStore& vars, const EvalHost& host) {
        const VarSlot& s = one_.slot;
        return s.current(vars) ? s.row : resolve(host, 0);
    }
    // The literal length (all pieces).
    qsizetype literalSize() const { return literal_; }
    // What stands before the template's part of its text.
    QStringView head() const { return QStringView(text_).left(from_); }
    // Drops the first n characters, which must lie in the first piece.
    void dropPrefix(qsizetype n);
    // Whether a literal piece from piece(firstVar) on holds the line-break
    // mark (known from the build: the pieces never change).
    bool markInPieces(size_t firstVar = 0) const { return firstVar == 0 ? markAny_ : markTail_; }

private:
    struct Var {
        uint32_t open = 0, close = 0;   // the brackets in text_
        VarSlot slot;
    };
    void noteMarks();
    Var& var(size_t i) { return count_ == 1 ? one_ : many_[i]; }
    const Var& var(size_t i) const { return count_ == 1 ? one_ : many_[i]; }

    QString text_;
    uint32_t from_ = 0, to_ = 0;
    uint16_t count_ = 0;
    bool markAny_ = false;    // some piece holds the line-break mark
    bool markTail_ = false;   // some piece after the first does
    uint32_t literal_ = 0;
    Var one_;                          // the only placeholder
    std::unique_ptr<Var[]> many_;      // two or more
};

// An expression split once: a tree of the operators "+ - * / < > = <= >= <>"
// over number literals and placeholders, the same splitting as Rechne's.
// Placeholders must hold canonical whole numbers or plain decimals
// (VarMeta::number), which cannot change how a text splits; any other
// value, and every division by zero (which Rechne reports), takes the text
// path.
class ExprTree {
public:
    // marker i (U+E000 + i) stands for placeholder i; false when the text
    // uses anything outside the compiled subset.
    bool compile(const QString& text);
    bool valid() const { return count_ != 0; }
    // values[i] is placeholder i's number; nullopt: take the text path,
    // also when a placeholder that must not be negative is (a blank stands
    // before it, so its "-" would be read as an operator).
    std::optional<double> eval(const double* values) const {
        double v;
        return evalTo(values, v) ? std::optional<double>(v) : std::nullopt;
    }
    // The same; false for nullopt. Returns no optional, whose flag byte
    // written and read back as a word stalls the hot loops.
    // integers: every value is a whole number (VarMeta::integer); then so
    // is the result when wholeOnly() (no division, whole literals), and the
    // steps skip the evaluator's rounding of fractions.
    bool evalTo(const double* values, double& out, bool integers = false) const;
    bool wholeOnly() const { return whole_; }
    // One operator over a placeholder (marker 0) and a literal, both whole,
    // with x the placeholder's whole number: 1 and out, 0 (take the text
    // path), or -1 when the tree is not of that form.
    int evalWholeOne(double x, double& out) const;

    // The compiled form of a template: the literal pieces with markers.
    static QString markedText(const TextTemplate& t);

private:
    struct Node {
        enum Kind : uint8_t { Const, Var, NegVar, Zero, Binary } kind = Const;
        char op = 0;            // '+', '-', '*', '/', '<', '>', '=', 'l' (<=), 'g' (>=), 'n' (<>)
        uint8_t var = 0;
        bool nonNegative = false;
        int16_t a = -1, b = -1;   // children; a = -1 for an empty left side
        double value = 0;
    };
    static_assert(sizeof(Node) == 16);
    // A variable leaf's value with its sign; false where the leaf must not
    // be negative (a number after a blank) and is.
    static bool leafValue(const Node& n, const double* values, double& v) {
        v = values[n.var];
        if (n.nonNegative && v < 0) return false;
        if (n.kind == Node::NegVar) v = -v;
        return true;
    }
    // How eval runs the nodes: one operator over two leaves, a sequence
    // over a small value stack, or (deeper trees) recursion from the root.
    enum Shape : uint8_t { kPair, kFlat, kDeep };
    static constexpr int kFlatStack = 32;
    int level(std::vector<Node>& nodes, QStringView text, int& depth);
    double evalNode(int i, const double* values, bool& fail) const;
    template <bool Whole>
    double evalFlat(const double* values, bool& fail) const;
    template <bool Whole>
    double evalPair(const double* values, bool& fail) const;

    // In post-order: children before their parent, the root last.
    std::unique_ptr<Node[]> nodes_;
    uint16_t count_ = 0;
    uint16_t depth_ = 0;    // levels of evalNode the tree takes
    bool ok_ = true;
    Shape shape_ = kDeep;
    bool whole_ = false;   // whole literals and no division
    // evalWholeOne's form, known from the build: 0 not of it, 1 the
    // placeholder left of the operator, 2 right of it.
    uint8_t wholeOne_ = 0;
};

// Whether the stack holds need bytes and the reserve below this frame, as
// HasStackRoom answers (platform/StackRoom.h), asked of the thread only
// the first time at this depth or deeper: the stack's bounds do not move,
// and a plan evaluates at the same depth again and again.
namespace compiled_detail {
inline constexpr std::size_t kAssuredRoom = 16 * 1024;
// Every frame at or above this address has kAssuredRoom bytes and the reserve.
extern constinit thread_local std::uintptr_t roomAnchor;
bool roomForSlow(std::size_t need, std::uintptr_t here);
}  // namespace compiled_detail

[[gnu::always_inline]] inline bool StackRoomFor(std::size_t need) {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (need <= compiled_detail::kAssuredRoom && here >= compiled_detail::roomAnchor) return true;
    return compiled_detail::roomForSlow(need, here);
}

[[gnu::always_inline]] inline int ExprTree::evalWholeOne(double x, double& out) const {
    if (!wholeOne_) return -1;
    const bool left = wholeOne_ == 1;
    const Node& v = nodes_[left ? 0 : 1];
    const Node& c = nodes_[left ? 1 : 0];
    if (!StackRoomFor(std::size_t(depth_) * 128) || (v.nonNegative && x < 0)) return 0;
    // A whole number below 1e15 is its own rounding.
    const double l = left ? x : c.value;
    const double r = left ? c.value : x;
    double s;
    switch (nodes_[2].op) {
    case 'n': out = l != r ? -1.0 : 0.0; return 1;
    case 'l': out = l <= r ? -1.0 : 0.0; return 1;
    case 'g': out = l >= r ? -1.0 : 0.0; return 1;
    case '<': out = l < r ? -1.0 : 0.0; return 1;
    case '>': out = l > r ? -1.0 : 0.0; return 1;
    case '=': out = l == r ? -1.0 : 0.0; return 1;
    case '+': s = l + r; break;
    case '-': s = l + -r; break;
    case '*': s = l * r; break;
    default: return -1;
    }
    if (!(std::fabs(s) < 1e15)) return -1;   // the general steps round it
    out = s == 0 ? 0.0 : s;
    return 1;
}

// Evaluates a template as the calculation (Rechne) of its expanded text:
// the tree when it applies, else nullopt (take the text path).
// whole: set when the result is known to be a whole number.
bool EvalCompiled(EvalHost& host, TextTemplate& t, const ExprTree& tree, double& out, bool* whole = nullptr);
inline std::optional<double> EvalCompiled(EvalHost& host, TextTemplate& t, const ExprTree& tree) {
    double v;
    return EvalCompiled(host, t, tree, v) ? std::optional<double>(v) : std::nullopt;
}

// The same as EvalCompiled, inlined for a host of a final type, whose
// checks then need no virtual call.
template <class Host>
[[gnu::always_inline]] inline bool EvalCompiledIn(Host& host, TextTemplate& t, const ExprTree& tree, double& out, bool* whole = nullptr) {
    if (t.vars() != 1) return EvalCompiled(host, t, tree, out, whole);
    if (!tree.valid() || !t.valid || t.generation != host.namesGeneration() || !host.plainVariablesNow())
        return false;
    const VariableStore& vars = host.variables();
    const int row = t.onlyRowQuick(vars, host);
    if (row < 0) return false;
    const VarMeta& m = vars.metaAt(row);
    if (m.integer) {
        const int r = tree.evalWholeOne(m.num, out);
        if (r >= 0) {
            if (whole) *whole = true;
            return r > 0;
        }
    } else if (!m.number()) {
        return false;
    }
    if (whole) *whole = m.integer && tree.wholeOnly();
    return tree.evalTo(&m.num, out, m.integer);
}

}  // namespace brenko
