// Argument texts taken apart once, for line plans (core/Plans.h).
//
// A line's text is fixed once the script is loaded, so the work that only
// depends on it (finding placeholders, splitting an expression) is done the
// first time the line runs. What depends on values is checked on every run:
// when a precondition does not hold, the caller takes the text path
// (DoSubst, Rechne), which stays the reference for every rule.
#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace brenko {

struct Runtime;

// A variable named by a plan: its row in the store, found again only when
// the store was cleared or replaced, or while the name is still missing.
struct VarSlot {
    QString name;        // upper case
    int row = -1;
    uint64_t epoch = ~uint64_t(0);
    int rowsSeen = -1;   // the row count when the name was missing
    // The row, or -1 when the store has no such variable.
    int resolve(const Runtime& rt);
};

// A text whose placeholders all read plain script variables: literal pieces
// around them. Valid only while the name tables keep their generation.
struct TextTemplate {
    bool valid = false;
    uint64_t generation = 0;
    std::vector<QString> pieces;   // one more than vars
    std::vector<VarSlot> vars;

    // The text after the escapes; placeholders without "[" in their name and
    // literal pieces without "[" or "]" (so that no value can pair with them).
    static TextTemplate build(const Runtime& rt, const QString& stored);
    // The text DoSubst would give, without the work; false when a value
    // holds "[" or "]" (it would be scanned again), the name tables changed,
    // plugins or object properties may answer, or the text would pass the
    // ceiling. pilcrow: set when the result holds the line-break mark.
    bool expand(Runtime& rt, QString& out, bool* pilcrow = nullptr);
    bool usable(const Runtime& rt) const;
    bool constant() const { return vars.empty(); }
};

// An expression split once: a tree of the operators "+ - * / < > = <= >= <>"
// over number literals and placeholders, the same splitting as Rechne's.
// Placeholders must hold canonical whole numbers (VarMeta::integer), which
// cannot change how a text splits; any other value, and every division by
// zero (which Rechne reports), takes the text path.
class ExprTree {
public:
    // marker i (U+E000 + i) stands for placeholder i; false when the text
    // uses anything outside the compiled subset.
    bool compile(const QString& text);
    bool valid() const { return !nodes_.empty(); }
    // values[i] is placeholder i's number; nullopt: take the text path.
    // negative[i]: that value's text starts with "-".
    std::optional<double> eval(const double* values) const;
    // Placeholder i must not be negative (a blank stands before it, so its
    // "-" would be read as an operator).
    bool needsNonNegative(int i) const {
        return size_t(i) < nonNegative_.size() && nonNegative_[size_t(i)];
    }

    // The compiled form of a template: the literal pieces with markers.
    static QString markedText(const TextTemplate& t);

private:
    struct Node {
        enum Kind : uint8_t { Const, Var, NegVar, Zero, Binary } kind = Const;
        char16_t op = 0;   // '+', '-', '*', '/', '<', '>', '=', 'l' (<=), 'g' (>=), 'n' (<>)
        int16_t a = -1, b = -1;   // children; b = -1 for an empty right side
        int var = -1;
        double value = 0;
    };
    int level(QStringView text, int depth);
    double evalNode(int i, const double* values, bool& fail) const;

    std::vector<Node> nodes_;
    std::vector<bool> nonNegative_;
    bool ok_ = true;
};

// Evaluates a template as the calculation (Rechne) of its expanded text:
// the tree when it applies, else nullopt (take the text path).
std::optional<double> EvalCompiled(Runtime& rt, TextTemplate& t, const ExprTree& tree);

}  // namespace brenko
