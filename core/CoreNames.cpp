// The names of the interpreter core that scripts read and assign: the
// "FEHLER." group of the last run-time error, and the assignments to
// "FEHLER.BEHANDELN" and "EXTERNEMELDUNG".
#include "core/InstanceBus.h"
#include "core/Runtime.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"
#include "values/SpecialNames.h"
#include "values/Val.h"

namespace brenko {

namespace {

void readError(Runtime& rt, const PlaceholderCall& call, QString& value) {
    const LastError& e = rt.errorSettings.last;
    const QString property = call.name.mid(7);   // after "FEHLER."
    if (property == u"NUMMER") value = NumberToText(e.number);
    else if (property == u"FEHLERTEXT") value = e.description;
    else if (property == u"ZEILE") value = NumberToText(e.line);
    else if (property == u"BESCHREIBUNG") value = e.reportText;
    else if (property == u"ZEIT") value = e.time.isValid() ? FormatValue(e.time.time().toString(QStringLiteral("HH:mm:ss")), QStringLiteral("long time")) : QString();
    else if (property == u"BEFEHL") value = NumberToText(e.commandId);
    else if (property == u"BEHANDELN") value = NumberToText(e.answer);
    // any other name keeps the name itself
}

void assignErrorHandling(Runtime& rt, const AssignCall&, const QString& value) {
    int16_t code = int16_t(RoundToInt32(ReadNumber(value)));
    const QString v = upper(value.trimmed());
    if (v == u"ABBRECHEN") code = 2;
    else if (v == u"IGNORIEREN") code = 5;
    else if (v == u"WIEDERHOLEN") code = 4;
    rt.errorSettings.last.answer = code;
}

void assignInstanceMessage(Runtime& rt, const AssignCall&, const QString& value) {
    SendInstanceMessage(rt, RoundToInt32(Rechne(rt, value)));
}

}  // namespace

void registerCoreNames(NameTables& names) {
    names.addReader(QStringLiteral("FEHLER."), readError);
    names.addSetter(QStringLiteral("FEHLER.BEHANDELN"), assignErrorHandling);
    names.addSetter(QStringLiteral("EXTERNEMELDUNG"), assignInstanceMessage);
}

}  // namespace brenko
