#include "core/Plans.h"

#include <cmath>

#include "core/AssignPlans.h"
#include "core/CallStack.h"
#include "core/ErrorReport.h"
#include "core/Executor.h"
#include "core/ProgramEnd.h"
#include "platform/Clock.h"
#include "core/Flow.h"
#include "core/Labels.h"
#include "core/Runtime.h"
#include "core/Substitution.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/Compiled.h"
#include "values/Limits.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

// Whole numbers below this are written as plain digits (NumberToText).
constexpr double kPlainLimit = 1e15;

bool plainInteger(double v) { return v == std::trunc(v) && std::fabs(v) < kPlainLimit; }

enum PlanKind : uint8_t { kNone, kAssign, kLoop, kLoopEnd, kIf, kMove, kJump, kExit, kAssignOptions };

// The executor's own text: unchanged by substitution and "¶" conversion.
bool unchangedByPreparation(const QString& text) {
    return !text.contains(u']') && !text.contains(u'^') && !text.contains(QChar(kPilcrow));
}

// What the executor clears before every command; most lines find nothing
// to clear.
[[gnu::always_inline]] inline void clearError(Runtime& rt) {
    ErrorRecord& e = rt.error;
    // One test of the three: most lines find nothing.
    if ((e.number != 0) | (e.description.size() != 0) | (e.source.size() != 0)) e.clear();
}

// NameTables::storesPlainlyAnyName and Runtime::plainVariablesNow, spelled
// out: the loop that runs planned lines is too large for the compiler to
// inline them, and they are asked on almost every line.
[[gnu::always_inline]] inline bool storesAnyNamePlainly(const Runtime& rt) {
    return !rt.names.pluginAssign && !(rt.names.objectPropertyWriter && rt.run.objectProperties);
}
[[gnu::always_inline]] inline bool readsVariablesPlainly(const Runtime& rt) {
    return !rt.names.pluginValues && !(rt.names.objectPropertyReader && rt.run.objectProperties);
}

// Stores a number as SetVar would, for a name that stores plainly.
// whole: v is known to be a whole number.
[[gnu::always_inline]] inline void storeCounted(Runtime& rt, VarSlot& slot, const NameRef& name, double v, bool whole = false) {
    const int row = slot.resolve(rt.vars, name.view());
    if (row >= 0 && (whole ? std::fabs(v) < kPlainLimit : plainInteger(v))) rt.vars.setIntegerAt(row, v);
    else if (row >= 0) rt.vars.setNumberTextAt(row, NumberToText(v));
    else rt.vars.set(name.view().toString(), NumberToText(v));
}

// A condition as PlainCondition gives it, or nothing (take the text path).
struct CompiledCondition {
    TextTemplate text;
    ExprTree tree;
    bool blankConstant = false;

    bool build(TextTemplate t) {
        text = std::move(t);
        if (text.constant()) {
            QStringView s = text.piece(0);
            blankConstant = true;
            for (QChar c : s)
                if (c != u' ') blankConstant = false;
            if (blankConstant) return true;
        }
        return tree.compile(ExprTree::markedText(text));
    }
    // The length of the text the executor would hand over, for the "shorter
    // than 2 is true" rule of TestCondition; -1 when unknown.
    // -1 when a value holds "[" or "]" and would be scanned again.
    qsizetype length(Runtime& rt) {
        qsizetype n = text.literalSize();
        for (size_t i = 0; i < text.vars(); ++i) {
            const int row = text.resolve(rt, i);
            if (row < 0) continue;
            const VarMeta& m = rt.vars.metaAt(row);
            // Scanned again, or longer once its marks become line breaks.
            if (m.brackets || m.pilcrow) return -1;
            n += rt.vars.sizeAt(row);
        }
        return n;
    }
    // false: take the text path; else holds is the outcome.
    [[gnu::always_inline]] bool plain(Runtime& rt, bool& holds) {
        if (blankConstant) return holds = true;
        double r;
        if (!EvalCompiledIn(rt, text, tree, r)) return false;
        holds = r != 0;
        return true;
    }
    // TestCondition without flags.
    [[gnu::always_inline]] bool test(Runtime& rt, bool& holds) {
        // Long enough by its own letters: the values only have to be
        // numbers, which hold no bracket or mark (the tree's own check).
        if (text.literalSize() >= 2 && !blankConstant) return plain(rt, holds);
        if (!text.usable(rt)) return false;
        const qsizetype n = length(rt);
        if (n < 0) return false;
        if (n < 2) return holds = true;
        return plain(rt, holds);
    }
};

// The text the executor hands over, for --trace; head: what stands before
// the template in the line.
QString preparedText(Runtime& rt, TextTemplate& t, bool head = false) {
    QString s;
    t.expand(rt, s);
    if (head) s.prepend(t.head());
    if (s.contains(QChar(kPilcrow))) s.replace(QChar(kPilcrow), QStringLiteral("\r\n"));
    return s;
}

void traceLine(Runtime& rt, LineNo line, int id, const QString& arg) {
    if (rt.options.trace) TraceLine(rt, line, id, arg, true);
}
// The same with the line's own text, looked up only when tracing.
[[gnu::always_inline]] inline void traceStored(Runtime& rt, LineNo line, int id) {
    if (rt.options.trace) TraceLine(rt, line, id, rt.lines.at(line).arg, true);
}

// 22: NAME=VALUE with no option or only C.
struct AssignPlan : LinePlan {
    AssignPlan() { kind = kAssign; }
    NameRef name;
    VarSlot target;
    TextTemplate value;
    ExprTree tree;
    bool compute = false;
    bool append = false;   // S=[S]text: what follows [S] is appended
    bool nameMaySet = true;   // a setter row may take the name (by name alone)
    VarMeta tailMeta;         // of the fixed tail of an append
    QStringView tail;         // that tail, within value's text
    bool tailMark = false;    // the tail holds the line-break mark
};

// 33: a counting loop with constant options and an optional condition.
struct LoopPlan : LinePlan {
    LoopPlan() { kind = kLoop; }
    NameRef name;
    VarSlot counter;
    bool haveStart = false;
    double start = 0, end = 0, step = 0;
    bool counting = false;   // step is not 0
    bool up = false;         // step is above 0
    LineNo exit = kNoLine;   // the matching loop end
    std::unique_ptr<CompiledCondition> condition;   // before the "|"
    qsizetype optionsAt = 0;                         // the "|" in the line
};

// 34, 17 and 18; the text, when it has placeholders, for --trace and for
// the checks of its substitution (34: the loop end's condition).
struct MovePlan : LinePlan {
    MovePlan() { kind = kMove; }
    LineNo target = kNoLine;
    std::unique_ptr<CompiledCondition> text;
};

// An else line with its own condition, as the if line tests it.
struct ElseLink {
    CompiledCondition condition;
    LineNo blockEnd = kNoLine;   // the next else or the end, from this else
};

// 29 without flags.
struct IfPlan : LinePlan {
    IfPlan() { kind = kIf; }
    CompiledCondition condition;
    LineNo blockEnd = kNoLine;
    // The else lines with a condition that follow in turn; the chain ends
    // at an end line, an else without text, or (chainOpen) at an else
    // whose condition the plan cannot test.
    std::vector<ElseLink> elses;
    bool chainOpen = false;
};

// 6 and 44: LABEL|CONDITION without flags, or LABEL alone. The condition's
// template starts after the "|"; the label stands before.
struct JumpPlan : LinePlan {
    JumpPlan() { kind = kJump; }
    CompiledCondition condition;
    bool bar = true;
    LineNo target = kNoLine;
    bool targetKnown = false;
};

// A constant option value computed as Rechne would, when that is pure.
std::optional<double> constantValue(const QString& text) {
    // The tree reads U+E000 and on as placeholders; a plain text has none.
    for (QChar c : text)
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xE0FF) return std::nullopt;
    ExprTree tree;
    if (!tree.compile(text.isNull() ? QStringLiteral("") : text)) return std::nullopt;
    return tree.eval(nullptr);
}

std::shared_ptr<LinePlan> buildAssign(const Runtime& rt, const QString& stored) {
    QString assignment = stored;
    const QString options = SplitLineO(assignment, true);
    const QString letters = OptionLetters(options);
    if (options.contains(u'\'')) return nullptr;
    if (!(letters.isEmpty() || letters == u"C")) return BuildOptionAssign(rt, stored, kAssignOptions);
    const NameValue nv = SplitVarName(assignment);
    if (!unchangedByPreparation(nv.name) || nv.name.contains(u'[')) return nullptr;
    const QString key = TrimBlanks(nv.name);
    if (key.isEmpty() || key.endsWith(u'$')) return nullptr;
    auto p = std::make_shared<AssignPlan>();
    const QString name = upper(key);
    p->name = NameRef::make(name, stored);
    p->nameMaySet = rt.names.mayTakeName(p->name.view());
    p->value = TextTemplate::build(rt, nv.value, stored);
    if (!p->value.valid) return nullptr;
    p->compute = !letters.isEmpty();
    if (p->compute) {
        if (!p->tree.compile(ExprTree::markedText(p->value))) return nullptr;
    } else if (p->value.vars() > 0 && p->value.piece(0).isEmpty() && p->value.upperName(0) == name) {
        p->append = true;
        p->tail = p->value.piece(1);
        p->tailMeta = VariableStore::describe(p->tail);
        p->tailMark = p->value.markInPieces(1);
    }
    return p;
}

bool assignBuilt(Runtime& rt, LineNo line, AssignPlan& p);

// S=[S]tail where the tail has placeholders of its own: expanded first.
[[gnu::noinline]] bool appendExpanded(Runtime& rt, LineNo line, AssignPlan& p, int row) {
    QString built;
    bool pilcrow = false;
    if (!p.value.expand(rt, built, &pilcrow, 1) || pilcrow) return false;
    if (int64_t(rt.vars.sizeAt(row)) + built.size() + p.name.size + 2 > int64_t(kMaxTextChars) / 2) return false;
    clearError(rt);
    traceLine(rt, line, +CommandId::Assign, rt.lines.at(line).arg);
    rt.vars.appendAt(row, built);
    return true;
}

[[gnu::always_inline]] inline bool runAssign(Runtime& rt, LineNo line, AssignPlan& p) {
    if (p.nameMaySet ? !rt.names.storesPlainly(rt, p.name.view()) : !storesAnyNamePlainly(rt)) return false;
    if (p.compute) {
        double r;
        bool whole = false;
        if (!EvalCompiledIn(rt, p.value, p.tree, r, &whole)) return false;
        clearError(rt);
        traceStored(rt, line, +CommandId::Assign);
        storeCounted(rt, p.target, p.name, r, whole);
        return true;
    }
    if (p.append) {
        const int row = p.target.resolve(rt.vars, p.name.view());
        if (row < 0) return false;
        const VarMeta& m = rt.vars.metaAt(row);
        if (m.brackets || m.pilcrow) return false;
        if (p.value.vars() != 1) return appendExpanded(rt, line, p, row);
        // A fixed tail is appended from the line's own text. What usable()
        // asks, with the runtime's own answer inlined.
        if (!p.value.valid || p.value.generation != rt.namesGeneration() || !readsVariablesPlainly(rt) || p.tailMark)
            return false;
        if (int64_t(rt.vars.sizeAt(row)) + p.tail.size() + p.name.size + 2 > int64_t(kMaxTextChars) / 2)
            return false;
        clearError(rt);
        traceStored(rt, line, +CommandId::Assign);
        rt.vars.appendAt(row, p.tail, p.tailMeta);
        return true;
    }
    const int target = p.target.resolve(rt.vars, p.name.view());
    bool selfRead = false;
    for (size_t i = 0; i < p.value.vars() && target >= 0; ++i)
        if (p.value.resolveQuick(rt.vars, rt, i) == target) selfRead = true;
    if (target >= 0 && !selfRead && p.value.vars() > 0) {
        // Written straight into the variable's own buffer: an expansion
        // that declines leaves it untouched, and once it has succeeded
        // nothing can fail (it stays below half the ceiling, line breaks at
        // most double it); no one reads the variable in between.
        QString& text = rt.vars.textForWrite(target);
        bool pilcrow = false;
        if (!p.value.expand(rt, text, &pilcrow)) return false;
        rt.vars.written(target);
        if (pilcrow) text.replace(QChar(kPilcrow), QStringLiteral("\r\n"));
        clearError(rt);
        traceStored(rt, line, +CommandId::Assign);
        return true;
    }
    return assignBuilt(rt, line, p);
}

// NAME=TEXT where the text reads the variable itself or the variable is
// new: the value is made first, then stored.
[[gnu::noinline]] bool assignBuilt(Runtime& rt, LineNo line, AssignPlan& p) {
    QString value;
    bool pilcrow = false;
    if (!p.value.expand(rt, value, &pilcrow)) return false;
    if (pilcrow) value.replace(QChar(kPilcrow), QStringLiteral("\r\n"));
    if (value.size() > kMaxTextChars) return false;
    clearError(rt);
    traceStored(rt, line, +CommandId::Assign);
    const int row = p.target.resolve(rt.vars, p.name.view());
    if (row >= 0) rt.vars.setAt(row, value);
    else rt.vars.set(p.name.view().toString(), value);
    return true;
}

// A condition of its own line: pieces without "|" or the line-break mark.
std::unique_ptr<CompiledCondition> buildCondition(const Runtime& rt, const QString& text, const QString& within) {
    TextTemplate t = TextTemplate::build(rt, text, within);
    if (!t.valid) return nullptr;
    for (size_t i = 0; i <= t.vars(); ++i)
        if (t.piece(i).contains(u'|') || t.piece(i).contains(QChar(kPilcrow))) return nullptr;
    auto c = std::make_unique<CompiledCondition>();
    if (!c->build(std::move(t))) return nullptr;
    return c;
}

std::shared_ptr<LinePlan> buildLoop(const Runtime& rt, LineNo line, const QString& arg) {
    const qsizetype bar = LastTopLevelBar(arg);
    if (bar < 0) return nullptr;
    const QString options = arg.mid(bar + 1);
    if (!unchangedByPreparation(options)) return nullptr;
    auto p = std::make_shared<LoopPlan>();
    if (bar > 0) {
        // The condition is tested after the counter has moved; its values
        // are numbers, so the line splits at the same "|" once substituted.
        p->condition = buildCondition(rt, arg.left(bar), arg);
        if (!p->condition || p->condition->blankConstant || !p->condition->text.vars()) return nullptr;
        p->optionsAt = bar;
    }
    bool first = true;
    bool seen[4] = {};
    for (const auto& [letter, value] : Options(options)) {
        switch (letter.unicode()) {
        case 'Z': {
            if (!first) return nullptr;
            QString counter = value.trimmed();
            if (counter.startsWith(u'[') && counter.endsWith(u']')) counter = counter.mid(1, counter.size() - 2);
            if (counter.isEmpty() || counter != TrimBlanks(counter)) return nullptr;
            p->name = NameRef::make(upper(counter), arg);
            p->step = 1;
            break;
        }
        case 'S':
        case 'E':
        case 'W': {
            const int k = letter == u'S' ? 1 : letter == u'E' ? 2 : 3;
            if (first || seen[k]) return nullptr;
            seen[k] = true;
            const std::optional<double> v = constantValue(value);
            if (!v) return nullptr;
            if (k == 1) {
                p->haveStart = true;
                p->start = *v;
            } else if (k == 2) {
                p->end = *v;
            } else {
                p->step = *v;
            }
            break;
        }
        default: return nullptr;
        }
        first = false;
    }
    if (p->name.isEmpty() || p->step != std::trunc(p->step)) return nullptr;
    p->counting = p->step != 0;
    p->up = p->step > 0;
    p->exit = LoopEndAfter(rt, line);   // SkipToLoopEnd's scan, done once
    return p;
}

[[gnu::always_inline]] inline bool runLoop(Runtime& rt, LineNo line, LoopPlan& p) {
    const bool reentry = rt.run.loopReentry;
    const bool counting = p.counting;
    double value = 0;
    int row = -1;
    if (!reentry) {
        if (p.haveStart && !rt.names.storesPlainly(rt, p.name.view())) return false;
        value = p.haveStart ? p.start : 0;
    } else if (counting) {
        row = p.counter.resolve(rt.vars, p.name.view());
        if (row < 0) return false;
        const VarMeta& m = rt.vars.metaAt(row);
        if (!m.integer) return false;
        // Both whole (the step is checked when the plan is built).
        value = m.num + p.step;
        if (!(std::fabs(value) < kPlainLimit)) return false;
    }
    bool ends = counting && (p.up ? value > p.end : p.end > value);
    if (p.condition) {
        // The text path substitutes the line before the counter moves, so
        // the condition reads the values as they are now.
        double r;
        if (!EvalCompiledIn(rt, p.condition->text, p.condition->tree, r)) return false;
        if (!ends && r == 0) ends = true;
    }
    clearError(rt);
    if (rt.options.trace) {
        const QString& stored = rt.lines.at(line).arg;
        traceLine(rt, line, +CommandId::Loop,
                  p.condition ? preparedText(rt, p.condition->text) + stored.mid(p.optionsAt) : stored);
    }
    if (!reentry && p.haveStart) storeCounted(rt, p.counter, p.name, p.start);
    if (reentry && counting) rt.vars.setIntegerAt(row, value);
    if (ends && p.exit != kNoLine) rt.run.current = p.exit;
    rt.run.loopReentry = false;
    return true;
}

std::shared_ptr<LinePlan> buildLoopEnd(const Runtime& rt, LineNo line, const QString& arg) {
    auto p = std::make_shared<MovePlan>();
    p->kind = kLoopEnd;
    if (!arg.isEmpty()) {
        p->text = buildCondition(rt, arg, arg);
        if (!p->text) return nullptr;
    }
    p->target = LoopStartBefore(rt, line);
    return p;
}

[[gnu::always_inline]] inline bool runLoopEnd(Runtime& rt, LineNo line, MovePlan& p) {
    bool leave = false;
    if (p.text) {
        if (p.text->blankConstant) {
            leave = true;
        } else {
            double r;
            if (!EvalCompiledIn(rt, p.text->text, p.text->tree, r)) return false;
            leave = r != 0;
        }
    }
    clearError(rt);
    if (rt.options.trace)
        traceLine(rt, line, +CommandId::LoopEnd, p.text ? preparedText(rt, p.text->text) : QString());
    if (!leave && p.target != kNoLine) {
        rt.run.loopReentry = true;
        rt.run.current = LineNo(p.target - 1);
    }
    return true;
}

std::shared_ptr<LinePlan> buildIf(const Runtime& rt, LineNo line, const QString& arg) {
    auto p = std::make_shared<IfPlan>();
    std::unique_ptr<CompiledCondition> c = buildCondition(rt, arg, arg);
    if (!c) return nullptr;
    p->condition = std::move(*c);
    p->blockEnd = SkipToBlockEnd(rt, line, true);
    // The else lines with a condition of their own, each tested in turn as
    // the if line's own test goes on.
    LineNo at = line, end = p->blockEnd;
    while (end != at && rt.lines.at(end).id == CommandId::Else && !rt.lines.at(end).arg.isEmpty()) {
        const QString& text = rt.lines.at(end).arg;
        std::unique_ptr<CompiledCondition> e = buildCondition(rt, text, text);
        if (!e) {
            p->chainOpen = true;
            break;
        }
        ElseLink link;
        link.condition = std::move(*e);
        link.blockEnd = SkipToBlockEnd(rt, end, true);
        p->elses.push_back(std::move(link));
        at = end;
        end = p->elses.back().blockEnd;
    }
    return p;
}

[[gnu::always_inline]] inline bool runIf(Runtime& rt, LineNo line, IfPlan& p) {
    if (rt.run.stop) return false;
    bool holds;
    if (!p.condition.test(rt, holds)) return false;
    LineNo target = kNoLine;   // where the run goes on; none: the then-part
    if (!holds) {
        LineNo at = line, end = p.blockEnd;
        for (size_t i = 0;; ++i) {
            // No else and no end: nothing can follow the block, so the run ends.
            if (end == at) {
                target = LineNo(rt.lines.count() - 1);
                break;
            }
            const ScriptLine& l = rt.lines.at(end);
            if (l.id == CommandId::EndIf || l.arg.isEmpty()) {
                target = end;
                break;
            }
            if (i >= p.elses.size()) return false;
            ElseLink& e = p.elses[i];
            bool r;
            if (!e.condition.test(rt, r)) return false;
            if (r) {
                target = end;
                break;
            }
            at = end;
            end = e.blockEnd;
        }
    }
    clearError(rt);
    if (rt.options.trace) traceLine(rt, line, +CommandId::If, preparedText(rt, p.condition.text));
    if (target != kNoLine) rt.run.current = target;
    return true;
}

std::shared_ptr<LinePlan> buildMove(const Runtime& rt, LineNo line, int id, const QString& arg) {
    auto p = std::make_shared<MovePlan>();
    if (!unchangedByPreparation(arg)) {
        // An else line's own condition is not tested here; its text is
        // still substituted as the executor would.
        TextTemplate t = TextTemplate::build(rt, arg, arg);
        if (!t.valid) return nullptr;
        p->text = std::make_unique<CompiledCondition>();
        p->text->text = std::move(t);
    }
    p->target = id == CommandId::Else ? SkipToBlockEnd(rt, line, false) : line;
    return p;
}

[[gnu::always_inline]] inline bool runMove(Runtime& rt, LineNo line, int id, MovePlan& p) {
    if (p.text) {
        QString prepared;
        bool pilcrow = false;
        if (!p.text->text.expand(rt, prepared, &pilcrow)) return false;
        if (pilcrow) prepared.replace(QChar(kPilcrow), QStringLiteral("\r\n"));
        if (prepared.size() > kMaxTextChars) return false;
        clearError(rt);
        traceLine(rt, line, id, prepared);
    } else {
        clearError(rt);
        traceLine(rt, line, id, rt.lines.at(line).arg);
    }
    if (id == CommandId::Else) rt.run.current = p.target;
    return true;
}

std::shared_ptr<LinePlan> buildJump(const Runtime& rt, const QString& arg) {
    TextTemplate t = TextTemplate::build(rt, arg, arg);
    if (!t.valid) return nullptr;
    const qsizetype bar = t.piece(0).indexOf(u'|');
    // Without "|" the whole text is the label and the jump always happens.
    if (bar < 0 && !t.constant()) return nullptr;
    const qsizetype labelSize = bar < 0 ? t.piece(0).size() : bar;
    // The executor hands the label over with its line-break marks turned
    // into line breaks; label lines keep theirs as written.
    if (t.piece(0).left(labelSize).contains(QChar(kPilcrow))) return nullptr;
    t.dropPrefix(bar < 0 ? labelSize : bar + 1);
    for (size_t i = 0; i <= t.vars(); ++i)
        if (t.piece(i).contains(u'|') || t.piece(i).contains(QChar(kPilcrow))) return nullptr;
    auto p = std::make_shared<JumpPlan>();
    p->bar = bar >= 0;
    if (!p->condition.build(std::move(t))) return nullptr;
    return p;
}

[[gnu::always_inline]] inline bool runJump(Runtime& rt, LineNo line, int id, JumpPlan& p) {
    if (rt.run.stop) return false;
    bool holds;
    if (!p.condition.test(rt, holds)) return false;
    if (holds) {
        if (!p.targetKnown) {
            const QStringView head = p.condition.text.head();
            p.target = FindLabel(rt, head.left(head.size() - (p.bar ? 1 : 0)).toString());
            p.targetKnown = true;
        }
        // A missing label and a full call stack are reported by the text path.
        if (p.target == kNoLine) return false;
        if (id == CommandId::Call && rt.calls.full()) return false;
    }
    clearError(rt);
    if (rt.options.trace) traceLine(rt, line, id, preparedText(rt, p.condition.text, true));
    if (!holds) return true;
    if (id == CommandId::Call) {
        rt.calls.push(rt.run.current);
        int16_t* mode = rt.frame ? rt.frame->mode : nullptr;
        if (mode && *mode <= kModeHandler) *mode = int16_t(*mode - 2);
    }
    rt.run.current = p.target;
    return true;
}

// 5: B'CONDITION' and then S (leave the loop) or L (leave the block), no
// other option that acts; placeholders only inside the condition.
struct ExitPlan : LinePlan {
    ExitPlan() { kind = kExit; }
    TextTemplate text;   // the whole line
    ExprTree tree;       // the condition
    bool emptyCondition = false;
    LineNo target = kNoLine;   // where the run goes on when it holds
};

std::shared_ptr<LinePlan> buildExit(const Runtime& rt, LineNo line, const QString& arg) {
    TextTemplate t = TextTemplate::build(rt, arg, arg);
    if (!t.valid) return nullptr;
    // Values are whole numbers when the plan runs: they hold no quote, so
    // the options split as they do here, with a marker for each value.
    const QString marked = ExprTree::markedText(t);
    if (marked.size() < 2 || upperAnsi(marked[0]) != u'B' || marked[1] != u'\'' || marked.contains(QChar(kPilcrow)))
        return nullptr;
    const qsizetype close = marked.indexOf(u'\'', 2);
    if (close < 0) return nullptr;
    const QString condition = marked.mid(2, close - 2);
    const QString rest = marked.mid(close + 1);
    for (QChar c : rest)
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xE0FF) return nullptr;
    const QString letters = OptionLetters(rest);
    if (letters.contains(u'T')) return nullptr;
    QChar action;
    for (QChar l : letters) {
        if (l == u'S' || l == u'L' || l == u'C' || l == u'M' || l == u'B') {
            action = l;
            break;
        }
    }
    if (action != u'S' && action != u'L') return nullptr;
    auto p = std::make_shared<ExitPlan>();
    p->emptyCondition = condition.isEmpty();
    if (!p->emptyCondition && !p->tree.compile(condition)) return nullptr;
    p->text = std::move(t);
    if (action == u'L') {
        p->target = SkipToBlockEnd(rt, line, false);
    } else {
        p->target = LoopEndAfter(rt, line);   // SkipToLoopEnd's scan, done once
    }
    return p;
}

[[gnu::always_inline]] inline bool runExit(Runtime& rt, LineNo line, ExitPlan& p) {
    bool holds = false;
    if (!p.emptyCondition) {
        double r;
        if (!EvalCompiledIn(rt, p.text, p.tree, r)) return false;
        holds = r != 0;
    } else if (!p.text.usable(rt)) {
        return false;
    }
    clearError(rt);
    if (rt.options.trace) traceLine(rt, line, +CommandId::Exit, preparedText(rt, p.text));
    if (holds && p.target != kNoLine) rt.run.current = p.target;
    return true;
}

std::shared_ptr<LinePlan> build(const Runtime& rt, LineNo line, int id) {
    const QString& arg = rt.lines.at(line).arg;
    switch (CommandId(id)) {
    case CommandId::Assign: return buildAssign(rt, arg);
    case CommandId::Loop: return buildLoop(rt, line, arg);
    case CommandId::LoopEnd: return buildLoopEnd(rt, line, arg);
    case CommandId::If: return buildIf(rt, line, arg);
    case CommandId::Else:
    case CommandId::EndIf: return buildMove(rt, line, id, arg);
    case CommandId::Jump:
    case CommandId::Call: return buildJump(rt, arg);
    case CommandId::Exit: return buildExit(rt, line, arg);
    default: return nullptr;
    }
}

[[gnu::noinline]] std::shared_ptr<LinePlan>& rebuild(Runtime& rt, LineNo line, int id) {
    const ScriptLine& l = rt.lines.at(line);
    std::shared_ptr<LinePlan>& slot = l.plan;
    const uint64_t version = rt.lines.version();
    const uint64_t generation = rt.names.generation();
    // A line that runs once gains nothing from a plan, and most lines of a
    // long script run once: the plan is built when it runs again. A line
    // whose command has no handler never gets one.
    if (!slot && !l.ranOnce && !rt.options.eagerPlans) {
        l.ranOnce = true;
        return slot;
    }
    slot = rt.commands.handler(id) ? build(rt, line, id) : nullptr;
    if (slot) {
        slot->tableVersion = version;
        slot->generation = generation;
        slot->id = uint8_t(id);
    } else {
        // All lines without a plan share one marker of the same age.
        std::shared_ptr<LinePlan>& none = rt.lines.noPlan;
        if (!none || none->tableVersion != version || none->generation != generation) {
            none = std::make_shared<LinePlan>();
            none->tableVersion = version;
            none->generation = generation;
        }
        slot = none;
    }
    return slot;
}

}  // namespace

namespace {

// Whether the plan is the one built for the line table and name tables as
// they are now.
[[gnu::always_inline]] inline bool current(const Runtime& rt, const LinePlan* p) {
    return p && ((p->tableVersion ^ rt.lines.version()) | (p->generation ^ rt.names.generation())) == 0;
}

// The plan may run script code no more than the text path would; the line
// keeps it alive while it runs (a macro's lines are dropped only after the
// line that ran them).
[[gnu::always_inline]] inline bool dispatch(Runtime& rt, LineNo line, LinePlan* p) {
    const int id = p->id;
    switch (p->kind) {
    case kAssign: return runAssign(rt, line, *static_cast<AssignPlan*>(p));
    case kLoop: return runLoop(rt, line, *static_cast<LoopPlan*>(p));
    case kLoopEnd: return runLoopEnd(rt, line, *static_cast<MovePlan*>(p));
    case kIf: return runIf(rt, line, *static_cast<IfPlan*>(p));
    case kMove: return runMove(rt, line, id, *static_cast<MovePlan*>(p));
    case kJump: return runJump(rt, line, id, *static_cast<JumpPlan*>(p));
    case kExit: return runExit(rt, line, *static_cast<ExitPlan*>(p));
    case kAssignOptions: return RunOptionAssign(rt, line, *p);
    default: return false;
    }
}

}  // namespace

bool RunPlanned(Runtime& rt, LineNo line, int id) {
    LinePlan* p = rt.lines.at(line).plan.get();
    if (!current(rt, p)) {
        p = rebuild(rt, line, id).get();
        if (!p) return false;
    }
    return dispatch(rt, line, p);
}

void clearPendingError(Runtime& rt) { clearError(rt); }
void storeNumber(Runtime& rt, VarSlot& slot, const NameRef& name, double v) { storeCounted(rt, slot, name, v); }

PlannedRun RunPlannedLines(Runtime& rt, Invocation& inv) {
    RunState& run = rt.run;
    EventPump& pump = EventPump::instance();
    // The current line's plan, once known to be current (the next line's
    // is looked at when the run steps to it).
    LinePlan* p = nullptr;
    for (;;) {
        const LineNo line = run.current;
        if (!p) {
            const ScriptLine& l = rt.lines.at(line);
            p = l.plan.get();
            if (!current(rt, p)) {
                p = rebuild(rt, line, l.id).get();
                if (!p) return PlannedRun::Text;
            }
        }
        // As GuardStep: a text over the ceiling fails the line, exhausted
        // memory ends the program; reported once nothing is held.
        enum { kDone, kTooLong, kNoMemory } outcome = kDone;
        try {
            if (!dispatch(rt, line, p)) return PlannedRun::Text;
        } catch (const TextTooLong&) {
            outcome = kTooLong;
        } catch (const std::bad_alloc&) {
            outcome = kNoMemory;
        }
        if (outcome == kTooLong) ReportTextTooLong(rt);
        else if (outcome == kNoMemory) EndOutOfMemory(rt);
        // What the executor does after every line.
        run.elementBusy = false;
        if (!run.noMessagePump && !run.ended) pump.maybePump();
        if (inv.suspend) return PlannedRun::Suspend;
        if (run.stop || inv.leave) return PlannedRun::Stop;
        const LineNo count = rt.lines.count();
        if (run.current == count - 1) return PlannedRun::Advance;
        const LineNo next = ++run.current;
        if (next > run.endLine || unsigned(next) >= unsigned(count)) return PlannedRun::Continue;
        // A current plan of its own says the next line runs through plans
        // (only lines that do get one); else ask as the executor does.
        const ScriptLine& l = rt.lines.at(next);
        p = l.plan.get();
        if (current(rt, p) && p->kind != kNone) continue;
        p = nullptr;
        if (l.disabled() || !HasPlans(l.id)) return PlannedRun::Continue;
    }
}

}  // namespace brenko
