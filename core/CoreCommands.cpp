// Commands of the interpreter core.
#include "core/Commands.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "startup/ProgramEnd.h"
#include "values/Substitution.h"

namespace brenko {

namespace {

int cmdLabel(Runtime&, const QString&) { return 0; }

// 3: message box, plain form: MESSAGE|T'TITLE'. Cancel ends the program.
int cmdMessage(Runtime& rt, const QString& arg) {
    const qsizetype bar = arg.lastIndexOf(u'|');
    QString text = bar < 0 ? arg : arg.left(bar);
    QString options = bar < 0 ? QString() : arg.mid(bar + 1);
    DoSubst(rt, text);
    text.replace(QChar(kPilcrow), QStringLiteral("\r\n"));
    MessageRequest req{text, QString(), Icon::None, Buttons::OkCancel};
    const qsizetype t = upper(options).indexOf(u"T'");
    if (t >= 0) {
        const qsizetype endQuote = options.indexOf(u'\'', t + 2);
        req.title = options.mid(t + 2, endQuote < 0 ? -1 : endQuote - t - 2);
        DoSubst(rt, req.title);
    }
    const int answer = rt.dialogs().message(req);
    rt.run.lastAnswer = int16_t(answer);
    if (answer == kCancel) EndProgram(rt, 0);
    return answer;
}

constexpr CommandRow kRows[] = {
    {3, cmdMessage, ArgPrep::Raw},        // message box
    {19, cmdLabel, ArgPrep::Substitute},  // label: does nothing when run
};

}  // namespace

void registerCoreCommands(CommandTable& table) { table.add(kRows); }

}  // namespace brenko
