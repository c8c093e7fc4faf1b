// Commands of the values subsystem that work on the variable table itself:
// 22 assigns one variable (or several), 55 clears, saves, restores and swaps.
#include <optional>

#include "core/AssignPlans.h"
#include "core/Commands.h"
#include "core/Runtime.h"
#include "core/Substitution.h"
#include "core/Variables.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/Limits.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

// Bytes 128-255 of the OEM code page of a German system (850), as the
// characters of the ANSI code page they become; characters the ANSI page
// lacks (box drawing, shades) become the nearest plain character.
constexpr char16_t kOem850ToAnsi[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x0023, 0x0023, 0x0023, 0x00A6, 0x002B, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x002B, 0x00A6, 0x002B, 0x002B, 0x00A2, 0x00A5, 0x002B,
    0x002B, 0x002B, 0x002B, 0x002B, 0x002D, 0x002B, 0x00E3, 0x00C3,
    0x002B, 0x002B, 0x002B, 0x002B, 0x002B, 0x003D, 0x002B, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0069, 0x00CD, 0x00CE,
    0x00CF, 0x002B, 0x002B, 0x0023, 0x0023, 0x00A6, 0x00CC, 0x0023,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x005F, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x0023, 0x00A0,
};

// A text read from an OEM source holds its bytes as ANSI characters; each
// byte is read again as the OEM character it stands for.
QString oemToAnsi(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const int code = ansiCode(c);
        if (code >= 128) c = QChar(kOem850ToAnsi[code - 128]);
    }
    return out;
}

// The position after which the file name of a path begins: the last "\",
// else the last ":", else -1.
qsizetype pathCut(const QString& v) {
    const qsizetype slash = v.lastIndexOf(u'\\');
    return slash >= 0 ? slash : v.lastIndexOf(u':');
}

double evaluate(Runtime& rt, const QString& value) {
    if (TrimBlanks(value).isEmpty()) return 0;
    if (value.startsWith(u'"')) return EvalCondition(rt, value, 0) != 0 ? -1 : 0;
    return Rechne(rt, value);
}

}  // namespace

void TransformAssigned(QString& value, QStringView flags, const QString* current) {
    auto has = [flags](char16_t letter) { return flags.contains(QChar(letter)); };
    if (has(u'U')) value = upper(value);
    else if (has(u'L')) value = lower(value);
    if (has(u'B') && !value.isEmpty() && !value.endsWith(u'\\')) value += u'\\';
    if (has(u'R') && value.endsWith(u'\\')) value.chop(1);
    if (current) {
        RequireTextLength(int64_t(current->size()) + value.size());
        value.prepend(*current);
    }
    if (has(u'P')) {
        const qsizetype cut = pathCut(value);
        value = cut < 0 ? QString() : value.left(cut + 1);
    }
    if (has(u'F')) {
        const qsizetype cut = pathCut(value);
        if (cut >= 0) value = value.mid(cut + 1);
    }
    if (has(u'X')) {
        // Only a dot in the file name starts an extension; C:\A.B\DATEI has none.
        const qsizetype dot = value.lastIndexOf(u'.');
        if (dot >= 0 && dot > pathCut(value)) value.truncate(dot);
    }
    if (has(u'O')) value = oemToAnsi(value);
    if (has(u'T')) value = TrimBlanks(value);
}

namespace {

// 22: NAME=VALUE|OPTIONS. The name and the value are substituted here, one
// after the other, so that a name can itself be computed.
int cmdAssign(Runtime& rt, const QString& arg) {
    QString assignment = arg;
    const QString options = SplitLineO(assignment, true);
    const NameValue nv = SplitVarName(assignment);
    QString name = nv.name;
    DoSubst(rt, name);

    // M'A=1¶B=2': several assignments; nothing else of the line counts.
    const QString multi = GetSingleOption(rt, options, u'M');
    if (!multi.isEmpty()) {
        for (const QString& piece : multi.split(QChar(kPilcrow))) {
            if (piece.isEmpty() || !piece.contains(u'=')) continue;
            const NameValue p = SplitVarName(piece);
            SetVar(rt, p.name, p.value);
        }
        return 0;
    }

    // Flags are letters outside quoted values, so the letters of an M'...'
    // value that came out empty do not act as flags.
    const QString flags = OptionLetters(options);
    auto has = [&flags](char16_t letter) { return flags.contains(QChar(letter)); };

    const QString key = TrimBlanks(name);
    QString value = nv.value;
    if (!key.endsWith(u'$')) {
        DoSubst(rt, value);
        value.replace(QChar(kPilcrow), QStringLiteral("\r\n"));
    } else if (has(u'E')) {
        DoSubst(rt, value);
    }

    QString current;
    if (has(u'A')) {
        // Read as a placeholder would be, so X$ stays raw and special names
        // give their current value.
        current = QStringLiteral("[") + key + QStringLiteral("]");
        DoSubst(rt, current);
    }
    TransformAssigned(value, flags, has(u'A') ? &current : nullptr);

    if (has(u'C')) SetVar(rt, key, evaluate(rt, value));
    else SetVar(rt, key, value);
    return 0;
}

// 55: L, S or W, each optionally followed by A'keep,list'; T with Q'a' Z'b'.
int cmdVariableTable(Runtime& rt, const QString& arg) {
    std::optional<TableOp> pending;
    bool swap = false;
    QString first, second;
    for (const auto& [letter, value] : Options(arg)) {
        switch (letter.unicode()) {
        case u'L': pending = TableOp::Clear; break;
        case u'S': pending = TableOp::Save; break;
        case u'W': pending = TableOp::Restore; break;
        case u'A':
            if (pending) {
                ApplyTableOp(rt, *pending, value.split(u','));
                pending.reset();
            }
            break;
        case u'T': swap = true; break;
        case u'Q': first = TrimBlanks(value); break;
        case u'Z': second = TrimBlanks(value); break;
        default: break;
        }
    }
    if (pending) ApplyTableOp(rt, *pending, {});
    if (swap && !first.isEmpty() && !second.isEmpty()) {
        const QString a = GetVar(rt, first);
        const QString b = GetVar(rt, second);
        SetVar(rt, second, a);
        SetVar(rt, first, b);
    }
    return 0;
}

constexpr CommandRow kRows[] = {
    {CommandId::Assign, cmdAssign, ArgPrep::Raw},               // assign: substitutes name and value itself
    {CommandId::VariableTable, cmdVariableTable, ArgPrep::Substitute}, // clear, save, restore, swap variables
};

// Notes: command 22 applies its options in a fixed order, not in the order
// written (U before L, B, R, A, P, F, X, O, T, then C). Command 55 with W and
// nothing saved leaves the table alone and stores no keep-list.

}  // namespace

void registerValueCommands(CommandTable& table) { table.add(kRows); }

}  // namespace brenko
