// Commands 3 (message box), 10 (input) and the row of 20 (send keystrokes,
// core/SendKeys.cpp): the ways a script talks to the user.
#include "core/Commands.h"
#include "core/ProgramEnd.h"
#include "core/Runtime.h"
#include "core/SendKeys.h"
#include "core/Substitution.h"
#include "core/Variables.h"
#include "platform/Text.h"
#include "values/Arguments.h"

namespace brenko {

namespace {

// Option bits of InputDialog.
enum InputBits : int16_t {
    kInputCancelMark = 1,    // not confirmed: the text becomes "~~"
    kInputEmptyAllowed = 2,  // a confirmed empty field is the result
    kInputMasked = 16,       // the field shows "*" for every character
};

// Shows F_Eingabe; text holds the default and receives the result. The
// answer says whether the user confirmed, so that a typed "~~" is a text
// like any other and never taken for a cancel.
bool InputDialog(Runtime& rt, QString& text, const QString& prompt, const QString& caption, int16_t bits) {
    InputRequest req;
    req.title = caption.isEmpty() ? QStringLiteral("Eingabe") : caption;
    req.prompt = prompt;
    req.defaultText = text;
    req.password = bits & kInputMasked;
    const TextAnswer answer = rt.dialogs().input(req);
    if (answer.confirmed) {
        if (!answer.text.isEmpty() || (bits & kInputEmptyAllowed)) text = answer.text;
    } else if (bits & kInputCancelMark) {
        text = QStringLiteral("~~");
    }
    return answer.confirmed;
}

struct BoxOptions {
    Icon icon = Icon::None;
    Buttons buttons = Buttons::OkCancel;
    QString title;
    bool cancelContinues = false;   // "-": Cancel does not end the program
    bool systemModal = false;
};

// The options after the box's last "|", read in order; T ends them.
BoxOptions readBoxOptions(const QString& options) {
    BoxOptions o;
    qsizetype pos = 0;
    QChar letter;
    QString value;
    while (true) {
        const qsizetype at = pos;
        if (!GetNextOption(options, pos, letter, value)) break;
        const char16_t c = letter.unicode();
        switch (c) {
        case 'F': o.icon = Icon::Question; o.title = QStringLiteral("Frage"); break;
        case 'A': o.icon = Icon::Warning; o.title = QStringLiteral("Achtung!"); break;
        case 'I': o.icon = Icon::Information; o.title = QStringLiteral("Info"); break;
        case 'S': o.icon = Icon::Error; o.title = QStringLiteral("Stopp!"); break;
        case 'N': o.buttons = Buttons::Ok; o.cancelContinues = false; break;
        case '-': o.cancelContinues = true; break;
        case 'M': o.systemModal = true; break;
        case 'T': {
            // The title: a quoted value up to its closing quote, else the
            // whole rest of the options.
            const qsizetype after = at + 1;
            if (after < options.size() && options[after] == u'\'') o.title = value;
            else o.title = options.mid(after);
            return o;
        }
        default:
            if (c >= '0' && c <= '5') {
                o.buttons = Buttons(c - '0');
                o.cancelContinues = false;
            }
            break;
        }
    }
    return o;
}

// 3: MESSAGE[|OPTIONS]; the argument comes unsubstituted.
int cmdMessage(Runtime& rt, const QString& arg) {
    const qsizetype bar = arg.lastIndexOf(u'|');
    QString text = bar < 0 ? arg : arg.left(bar);
    const BoxOptions o = readBoxOptions(bar < 0 ? QString() : arg.mid(bar + 1));
    DoSubst(rt, text);
    text.replace(QChar(kPilcrow), QStringLiteral("\r\n"));
    QString title = o.title;
    DoSubst(rt, title);
    if (rt.run.ended) return 0;

    MessageRequest req{text, title, o.icon, o.buttons};
    req.systemModal = o.systemModal;
    int answer;
    {
        DefaultPointer pointer(rt.windowSystem());
        answer = rt.dialogs().message(req);
    }
    if (answer == kCancel && !o.cancelContinues) {
        EndProgram(rt, 0);
        return answer;
    }
    rt.run.lastAnswer = int16_t(answer);
    return answer;
}

// 10: VARIABLE=PROMPT|DEFAULT|OPTIONS (P masked, U'caption', N: a cancel
// gives the empty text instead of ending the program).
int cmdInput(Runtime& rt, const QString& arg) {
    const NameValue nv = SplitVarName(arg);
    const qsizetype bar = nv.value.indexOf(u'|');
    const QString prompt = bar < 0 ? nv.value : nv.value.left(bar);
    QString text = bar < 0 ? QString() : nv.value.mid(bar + 1);
    const QString options = SplitLineO(text, true);
    const QString letters = OptionLetters(options);
    const QString caption = GetSingleOption(rt, options, u'U', true);

    int16_t bits = kInputCancelMark;
    if (letters.contains(u'P')) bits |= kInputMasked;
    // Handlers may run while the dialog is open and move the current line.
    const LineNo line = rt.run.current;
    bool confirmed;
    {
        DefaultPointer pointer(rt.windowSystem());
        confirmed = InputDialog(rt, text, prompt, caption, bits);
    }
    rt.run.current = line;
    if (rt.run.ended) return 0;
    if (!confirmed) {
        if (!letters.contains(u'N')) {
            EndProgram(rt, 0);
            return 0;
        }
        text.clear();
    }
    SetVar(rt, nv.name, text);
    return 0;
}

constexpr CommandRow kRows[] = {
    {CommandId::Message, cmdMessage, ArgPrep::Raw},           // message box
    {CommandId::Input, cmdInput, ArgPrep::Substitute},     // input dialog
    {CommandId::SendKeys, cmdSendKeys, ArgPrep::Substitute},  // send keystrokes
};

}  // namespace

void registerMessageCommands(CommandTable& table) { table.add(kRows); }

}  // namespace brenko
