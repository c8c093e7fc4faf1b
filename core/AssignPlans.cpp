#include "core/AssignPlans.h"

#include "core/Executor.h"
#include "core/Plans.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/Compiled.h"
#include "values/Limits.h"

namespace brenko {

namespace {

bool isMarkerChar(QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xE0FF; }

// NAME=VALUE|LETTERS. With C the value is computed by the tree of its
// transformed text; without, it is expanded and transformed at run time.
struct OptionAssignPlan : LinePlan {
    NameRef name;
    VarSlot target;
    TextTemplate value;
    TextTemplate current;   // A: "[NAME]", as the command reads the variable
    ExprTree tree;
    QString flags;
    bool compute = false;
    bool appendOnly = false;   // A and no other letter that acts
};

// The letters whose meaning is known here; E does nothing for a name
// without "$", and those are the only names planned.
constexpr QStringView kKnownLetters = u"ULBRAPFXOTCE ";
// Letters that cannot change a number's text (digits, sign, separator).
constexpr QStringView kNumberSafe = u"ULOTCE ";

bool holdsOnly(QStringView text, QStringView allowed) {
    for (QChar c : text)
        if (!allowed.contains(c)) return false;
    return true;
}

// The expression the command evaluates, as a marked text: the transformed
// value, where the letters leave every placeholder's number as it is.
bool compileTransformed(OptionAssignPlan& p) {
    const QString marked = ExprTree::markedText(p.value);
    if (marked.isEmpty()) return false;
    // Literal pieces in ASCII: the case letters and the OEM reading then
    // work character by character, as they do on the numbers' digits.
    for (QChar c : marked)
        if (c.unicode() >= 0x80 && !isMarkerChar(c)) return false;
    QString transformed = marked;
    TransformAssigned(transformed, p.flags, nullptr);
    // The markers must come through untouched and in order.
    QString before, after;
    for (QChar c : marked)
        if (isMarkerChar(c)) before += c;
    for (QChar c : transformed)
        if (isMarkerChar(c)) after += c;
    if (before != after) return false;
    // Empty or a condition: the command's other ways of evaluating.
    if (TrimBlanks(transformed).isEmpty() || transformed.startsWith(u'"')) return false;
    return p.tree.compile(transformed);
}

bool runCompute(Runtime& rt, LineNo line, OptionAssignPlan& p) {
    const std::optional<double> r = EvalCompiled(rt, p.value, p.tree);
    if (!r) return false;
    clearPendingError(rt);
    if (rt.options.trace) TraceLine(rt, line, +CommandId::Assign, rt.lines.at(line).arg, true);
    storeNumber(rt, p.target, p.name, *r);
    return true;
}

bool runText(Runtime& rt, LineNo line, OptionAssignPlan& p) {
    QString value;
    bool pilcrow = false;
    if (!p.value.expand(rt, value, &pilcrow)) return false;
    if (pilcrow) value.replace(QChar(kPilcrow), QStringLiteral("\r\n"));
    QString current;
    const int row = p.target.resolve(rt.vars, p.name.view());
    if (!p.flags.contains(u'A')) {
        // Nothing of the transformations can fail (B adds one character).
    } else if (p.appendOnly && row >= 0) {
        // Read in place: the template would give the variable's text.
        if (!p.current.usable(rt) || rt.vars.metaAt(row).brackets) return false;
        if (int64_t(rt.vars.sizeAt(row)) + value.size() > int64_t(kMaxTextChars) / 2) return false;
        clearPendingError(rt);
        if (rt.options.trace) TraceLine(rt, line, +CommandId::Assign, rt.lines.at(line).arg, true);
        rt.vars.appendAt(row, value);
        return true;
    } else {
        if (!p.current.expand(rt, current)) return false;
        if (int64_t(current.size()) + value.size() > int64_t(kMaxTextChars) / 2) return false;
    }
    if (value.size() + 1 > kMaxTextChars) return false;
    TransformAssigned(value, p.flags, p.flags.contains(u'A') ? &current : nullptr);
    clearPendingError(rt);
    if (rt.options.trace) TraceLine(rt, line, +CommandId::Assign, rt.lines.at(line).arg, true);
    if (row >= 0) rt.vars.setAt(row, value);
    else rt.vars.set(p.name.view().toString(), value);
    return true;
}

}  // namespace

std::shared_ptr<LinePlan> BuildOptionAssign(const Runtime& rt, const QString& stored, uint8_t kind) {
    QString assignment = stored;
    const QString options = SplitLineO(assignment, true);
    // Letters and blanks only: no quoted value (M), nothing substituted.
    for (QChar c : options)
        if (c.unicode() >= 0x80 || !(c.isLetter() || c == u' ')) return nullptr;
    const QString letters = OptionLetters(options);
    if (!holdsOnly(letters, kKnownLetters)) return nullptr;
    const NameValue nv = SplitVarName(assignment);
    for (QChar c : nv.name)
        if (c == u'[' || c == u']' || c == u'^' || c == QChar(kPilcrow)) return nullptr;
    const QString key = TrimBlanks(nv.name);
    if (key.isEmpty() || key.endsWith(u'$')) return nullptr;

    auto p = std::make_shared<OptionAssignPlan>();
    p->kind = kind;
    const QString name = upper(key);
    p->name = NameRef::make(name, stored);
    p->flags = letters;
    p->value = TextTemplate::build(rt, nv.value, stored);
    if (!p->value.valid) return nullptr;
    p->compute = letters.contains(u'C');
    if (p->compute) {
        if (!holdsOnly(letters, kNumberSafe) || !compileTransformed(*p)) return nullptr;
        return p;
    }
    if (letters.contains(u'A')) {
        p->current = TextTemplate::build(rt, QStringLiteral("[") + key + QStringLiteral("]"));
        if (!p->current.valid || p->current.vars() != 1 || !p->current.piece(0).isEmpty() ||
            !p->current.piece(1).isEmpty() || p->current.upperName(0) != name)
            return nullptr;
        p->appendOnly = holdsOnly(letters, u"AE ");
    }
    return p;
}

bool RunOptionAssign(Runtime& rt, LineNo line, LinePlan& plan) {
    auto& p = static_cast<OptionAssignPlan&>(plan);
    if (!rt.names.storesPlainly(rt, p.name.view())) return false;
    return p.compute ? runCompute(rt, line, p) : runText(rt, line, p);
}

}  // namespace brenko
