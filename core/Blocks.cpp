// Condition blocks (29 if, 17 else, 18 end), loops (33 start, 34 end) and the
// conditional exit (5). They scan the flat line table for their partners;
// nesting is counted by command id and disabled lines are ignored.
#include "core/Events.h"
#include "core/Flow.h"
#include "core/ProgramEnd.h"
#include "core/Runtime.h"
#include "core/Substitution.h"
#include "core/Variables.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

bool isLine(const Runtime& rt, int i, CommandId id) {
    const ScriptLine& l = rt.lines.at(i);
    return l.id == id && !l.disabled();
}

void endScript(Runtime& rt) {
    rt.run.endReason = kEndScript;
    EndProgram(rt, 0);
}

// 29: if, with its else-ifs.
int cmdIf(Runtime& rt, const QString& arg) {
    QString condition = arg;
    for (;;) {
        const Condition c = TestCondition(rt, condition);
        if (rt.run.stop) {
            endScript(rt);
            return 0;
        }
        if (c != Condition::False) return 0;   // the then-part (or the else part) runs
        const LineNo end = SkipToBlockEnd(rt, rt.run.current, true);
        if (end == rt.run.current) {
            // No else and no end: nothing can follow the block, so the run ends.
            rt.run.current = LineNo(rt.lines.count() - 1);
            return 0;
        }
        rt.run.current = end;
        if (rt.lines.at(end).id == CommandId::EndIf) return 0;
        // The else line's own condition, prepared as the executor prepares arguments.
        condition = prepareArgument(rt, +CommandId::Else, rt.lines.at(end).arg);
    }
}

// 17: else reached by running through the then-part.
int cmdElse(Runtime& rt, const QString&) {
    rt.run.current = SkipToBlockEnd(rt, rt.run.current, false);
    return 0;
}

int cmdEndIf(Runtime&, const QString&) { return 0; }

// The next item of an enumerating loop. A file loop keeps its own listing
// (per loop line and invocation): looking a file up in the body, which
// starts the runtime's running listing anew, must neither restart the loop
// nor end it early.
QString nextItem(Runtime& rt, int mode, const QString& source, bool first) {
    switch (mode) {
    case 1:
    case 2:
    case 3: {
        DirListing& listing = rt.frame ? rt.frame->fileLoops[rt.run.current] : rt.services.listing;
        if (first && !listing.start(rt.paths(), source, mode == 1 ? 6 : 22)) {
            listing.clear();
            return QString();
        }
        DirEntry e;
        return listing.next(e) ? e.name : QString();
    }
    case 4:
    case 5:
        if (rt.registryEnumerator) return rt.registryEnumerator(rt, mode, source, first);
        return QString();
    case 6:
        if (rt.windowEnumerator) return rt.windowEnumerator(rt, source, first);
        return QString();
    default:
        return QString();
    }
}

// 33: loop start.
int cmdLoop(Runtime& rt, const QString& arg) {
    const qsizetype bar = LastTopLevelBar(arg);
    const QString condition = bar < 0 ? arg : arg.left(bar);
    const QString options = bar < 0 ? QString() : arg.mid(bar + 1);
    const bool reentry = rt.run.loopReentry;
    QString counter;
    double start = 0, end = 0, step = 0;
    bool haveStart = false;
    int mode = 0;
    QString source;
    for (const auto& [letter, value] : Options(options)) {
        switch (letter.unicode()) {
        case 'Z':
            counter = value.trimmed();
            if (counter.startsWith(u'[') && counter.endsWith(u']')) counter = counter.mid(1, counter.size() - 2);
            step = 1;
            break;
        case 'S':
            if (!reentry) {
                start = Rechne(rt, value);
                haveStart = true;
                if (!counter.isEmpty()) SetVar(rt, counter, start);
            }
            break;
        case 'E': end = Rechne(rt, value); break;
        case 'W': step = Rechne(rt, value); break;
        case 'X': mode = int(Rechne(rt, value)); break;
        case 'P':
            source = value;
            DoSubst(rt, source);
            break;
        default: break;
        }
    }
    bool ends = false;
    if (!counter.isEmpty() && mode != 0) {
        const QString item = nextItem(rt, mode, source, !reentry);
        if (item.isEmpty()) ends = true;
        else SetVar(rt, counter, item);
    }
    const bool counting = !counter.isEmpty() && step != 0;
    if (!ends && counting) {
        double value = start;
        if (reentry) {
            // An enumerated item that is no number counts as its leading number.
            if (AddToVar(rt, counter, step)) {
                if (!TextToNumber(GetVar(rt, counter), value)) value = 0;
            } else {
                value = ReadNumber(GetVar(rt, counter)) + step;
                SetVar(rt, counter, value);
            }
        } else if (!haveStart) {
            value = 0;
        }
        if (step > 0 ? value > end : end > value) ends = true;
    }
    // Without a counter variable the loop never ends at its start: only an
    // enumeration running dry, its loop end, command 5 or a jump end it.
    if (!ends && !counter.isEmpty() && !condition.isEmpty() && !PlainCondition(rt, condition)) ends = true;
    if (ends) {
        SkipToLoopEnd(rt);
        return 0;
    }
    rt.run.loopReentry = false;
    return 0;
}

// 34: loop end.
int cmdLoopEnd(Runtime& rt, const QString& arg) {
    if (!arg.isEmpty() && PlainCondition(rt, arg)) return 0;
    const LineNo start = LoopStartBefore(rt, rt.run.current);
    if (start != kNoLine) {
        rt.run.loopReentry = true;
        rt.run.current = LineNo(start - 1);
    }
    return 0;
}

// 5: conditional exit.
int cmdExit(Runtime& rt, const QString& arg) {
    bool outcome = true;
    const bool textCompare = OptionLetters(arg).contains(u'T');
    for (const auto& [letter, value] : Options(arg)) {
        switch (letter.unicode()) {
        case 'B':
            if (value.isEmpty()) outcome = false;
            else outcome = (textCompare ? CompareTexts(rt, value) : Rechne(rt, value)) != 0;
            if (!outcome) return 0;
            break;
        case 'M': {
            DefaultPointer arrow(rt.windowSystem());
            rt.dialogs().message(MessageRequest{value, QStringLiteral("Abbruch"), Icon::Warning, Buttons::Ok});
            break;
        }
        case 'S':
            if (outcome) SkipToLoopEnd(rt);
            return 0;
        case 'L':
            if (outcome) rt.run.current = SkipToBlockEnd(rt, rt.run.current, false);
            return 0;
        case 'C':
            if (outcome) endScript(rt);
            return 0;
        default: break;
        }
    }
    return 0;
}

constexpr CommandRow kRows[] = {
    {CommandId::Exit, cmdExit, ArgPrep::Substitute},     // conditional exit
    {CommandId::Else, cmdElse, ArgPrep::Substitute},    // else
    {CommandId::EndIf, cmdEndIf, ArgPrep::Substitute},   // end of a condition block
    {CommandId::If, cmdIf, ArgPrep::Substitute},      // if
    {CommandId::Loop, cmdLoop, ArgPrep::Substitute},    // loop start
    {CommandId::LoopEnd, cmdLoopEnd, ArgPrep::Substitute}, // loop end
};

}  // namespace

LineNo SkipToBlockEnd(const Runtime& rt, LineNo line, bool elsesCount) {
    int depth = 1;
    for (int i = line + 1; i < rt.lines.count(); ++i) {
        if (isLine(rt, i, CommandId::If)) ++depth;
        else if (isLine(rt, i, CommandId::EndIf)) {
            if (--depth == 0) return LineNo(i);
        } else if (elsesCount && depth == 1 && isLine(rt, i, CommandId::Else)) {
            return LineNo(i);
        }
    }
    return line;
}

LineNo LoopEndAfter(const Runtime& rt, LineNo line) {
    int depth = 0;
    for (int i = line + 1; i < rt.lines.count(); ++i) {
        if (isLine(rt, i, CommandId::Loop)) ++depth;
        else if (isLine(rt, i, CommandId::LoopEnd) && --depth < 0) return LineNo(i);
    }
    return kNoLine;
}

LineNo LoopStartBefore(const Runtime& rt, LineNo line) {
    int depth = 0;
    for (int i = line - 1; i >= 0; --i) {
        if (isLine(rt, i, CommandId::LoopEnd)) ++depth;
        else if (isLine(rt, i, CommandId::Loop) && --depth < 0) return LineNo(i);
    }
    return kNoLine;
}

void SkipToLoopEnd(Runtime& rt) {
    if (const LineNo end = LoopEndAfter(rt, rt.run.current); end != kNoLine) rt.run.current = end;
    rt.run.loopReentry = false;
}

void registerBlockCommands(CommandTable& table) { table.add(kRows); }

}  // namespace brenko
