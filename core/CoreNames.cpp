// The names of the interpreter core that scripts read and assign: the
// "FEHLER." group of the last run-time error, the program and its script
// ("SKRIPT.", CMDLINE, PFAD, APPVERSION ...), the run state (ANTWORT, the
// stacks), and the assignments that act in the core: FEHLER.BEHANDELN,
// EXTERNEMELDUNG, ANTWORT, PFAD, HILFEDATEINAME, SENDETASTEN and WINMESSAGE.
#include <QFileInfo>

#include "core/ErrorReport.h"
#include "core/Events.h"
#include "core/FileLookup.h"
#include "core/InstanceBus.h"
#include "core/Labels.h"
#include "core/Runtime.h"
#include "core/SendKeys.h"
#include "core/SpecialNames.h"
#include "core/Variables.h"
#include "platform/Format.h"
#include "platform/HostInfo.h"
#include "platform/LocalBus.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"
#include "values/Val.h"

namespace brenko {

namespace {

using R = Runtime;
using C = const PlaceholderCall;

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

void readScript(Runtime& rt, const PlaceholderCall& call, QString& value) {
    const ScriptHeader& h = rt.header;
    const QString property = call.name.mid(7);   // after "SKRIPT."
    if (property == u"VERSION") value = h.version;
    else if (property == u"KOMMENTAR") value = h.comment;
    else if (property == u"EXE") value = h.exeName;
    else if (property == u"TITEL") value = h.title.isEmpty() ? h.path : h.title;
    else if (property == u"BUILD") value = NumberToText(h.build);
    else if (property == u"ENDEGRUND") value = NumberToText(rt.run.endReason);
    // any other name keeps the name itself
}

// The answer codes as words.
QString answerText(int code) {
    static const char16_t* const kWords[] = {u"OK", u"Abbrechen", u"Beenden", u"Wiederholen", u"Ignorieren", u"Ja", u"Nein"};
    return code >= 1 && code <= 7 ? QString::fromUtf16(kWords[code - 1]) : QString();
}

// The runtime's version as major, minor and revision.
struct Version {
    int major = 0, minor = 0, revision = 0;
};
Version runtimeVersion() {
    const QStringList parts = QStringLiteral(BRENKO_VERSION).split(u'.');
    Version v;
    if (parts.size() > 0) v.major = parts[0].toInt();
    if (parts.size() > 1) v.minor = parts[1].toInt();
    if (parts.size() > 2) v.revision = parts[2].toInt();
    return v;
}

QString executableFile(Runtime& rt) {
    return rt.services.runtimeFile.isEmpty() ? ExecutablePath() : rt.services.runtimeFile;
}

// The n-th word of the parameters (from 1), words being separated by
// single blanks; empty for n 0 and past the last word.
QString parameterWord(const QString& line, double n) {
    if (!(n >= 1 && n <= 1e9)) return QString();
    const qsizetype index = qsizetype(RoundToInt32(n)) - 1;
    if (index < 0) return QString();
    const QStringList words = line.split(u' ');
    return index < words.size() ? words[index] : QString();
}

// The line (counted from 1) that made the n-th most recent open call;
// "1" with no call open.
QString callingLine(Runtime& rt, const QString& arg) {
    const int depth = rt.calls.depth();
    if (depth == 0) return QStringLiteral("1");
    int n = 1;
    if (!arg.isEmpty()) {
        const double v = Rechne(rt, arg);
        if (v >= 2 && v <= depth) n = RoundToInt32(v);
    }
    return QString::number(rt.calls.at(depth - n) + 1);
}

void readScriptFolder(Runtime& rt, const PlaceholderCall&, QString& v) {
    v = rt.header.path.contains(u'\\') ? SplitPath(rt.header.path).dir : rt.services.runtimeDir;
    AddBackslash(v);
}

void readCurrentFolder(Runtime& rt, const PlaceholderCall&, QString& v) {
    v = rt.paths().currentDir();
    AddBackslash(v);
}

void assignErrorHandling(Runtime& rt, const AssignCall&, const QString& value) {
    int16_t code = int16_t(RoundToInt32(ReadNumber(value)));
    const QString v = upper(value.trimmed());
    // The words are the answers of the report's buttons.
    if (v == u"ABBRECHEN") code = kAbort;
    else if (v == u"IGNORIEREN") code = kIgnore;
    else if (v == u"WIEDERHOLEN") code = kRetry;
    rt.errorSettings.last.answer = code;
}

void assignInstanceMessage(Runtime& rt, const AssignCall&, const QString& value) {
    SendInstanceMessage(rt, RoundToInt32(Rechne(rt, value)));
}

void assignAnswer(Runtime& rt, const AssignCall&, const QString& value) {
    const int32_t code = RoundToInt32(ReadNumber(value));
    rt.run.lastAnswer = int16_t(code < 0 || code > 6 ? 7 : code);
}

// Drive and folder change together; a folder that cannot be entered is
// the assignment's error.
void assignCurrentFolder(Runtime& rt, const AssignCall&, const QString& value) {
    if (!rt.paths().setCurrentDir(TrimBlanks(value))) SetError(rt, 76);
}

void assignKeyCode(Runtime& rt, const AssignCall&, const QString& value) {
    const double vk = Rechne(rt, value);
    if (!(vk >= 0 && vk <= 255)) {
        SetError(rt, 5);
        return;
    }
    // The window system sends whole key strokes: the release follows.
    KeyStroke key;
    key.vk = RoundToInt32(vk);
    rt.windowSystem().sendKeys({key}, false);
}

// "window,message,wParam,lParam": our own windows take the message; window
// 0 means every top-level window, the service form among them, which turns
// a message into the event "Message_Empfang_" + its number.
void assignWindowMessage(Runtime& rt, const AssignCall&, const QString& value) {
    QStringList parts = value.split(u',');
    while (parts.size() < 4) parts << QString();
    const double window = Rechne(rt, parts[0]);
    const int32_t message = RoundToInt32(Rechne(rt, parts[1]));
    const int32_t wParam = RoundToInt32(Rechne(rt, parts[2]));
    const QString last = TrimBlanks(parts[3]);
    // A quoted text travels by its address, which means nothing here.
    const bool quoted = last.size() >= 2 && last.startsWith(u'"') && last.endsWith(u'"');
    const int32_t lParam = quoted ? 0 : RoundToInt32(Rechne(rt, last));
    if (window == 0 && rt.run.runtimeActive && !rt.run.ended) {
        const QString event = QStringLiteral("Message_Empfang_") + QString::number(message);
        if (FindLabel(rt, upper(event)) != kNoLine) {
            SetVarRaw(rt, QStringLiteral("Message.Nummer"), QString::number(message));
            SetVarRaw(rt, QStringLiteral("Message.lParam"), QString::number(lParam));
            SetVarRaw(rt, QStringLiteral("Message.wParam"), QString::number(wParam));
            PostEvent(rt, event, 20);
        }
    }
    int64_t result = 0;
    if (window != 0 && rt.windowMessage) result = rt.windowMessage(rt, window, message, wParam, lParam);
    SetVarRaw(rt, QStringLiteral("WinMessageErgebnis"), QString::number(result));
}

}  // namespace

void registerCoreNames(NameTables& names) {
    names.addReader(QStringLiteral("FEHLER."), readError);
    names.addReader(QStringLiteral("SKRIPT."), readScript);

    // The program and its script.
    names.addReader(QStringLiteral("APPVERSION"), [](R&, C&, QString& v) {
        const Version ver = runtimeVersion();
        v = QStringLiteral("%1.%2.%3").arg(ver.major).arg(ver.minor).arg(ver.revision);
    });
    names.addReader(QStringLiteral("APPVERSIONL"), [](R&, C&, QString& v) {
        const Version ver = runtimeVersion();
        v = QString::number(ver.major * 100000 + ver.minor * 1000 + ver.revision);
    });
    names.addReader(QStringLiteral("APPPFAD"), [](R& rt, C&, QString& v) {
        v = rt.services.runtimeDir;
        AddBackslash(v);
    });
    names.addReader(QStringLiteral("EXEDATEINAME"),
                    [](R& rt, C&, QString& v) { v = QFileInfo(executableFile(rt)).completeBaseName(); });
    names.addReader(QStringLiteral("HILFEDATEINAME"), [](R& rt, C&, QString& v) { v = rt.helpFile; });
    names.addReader(QStringLiteral("SCHONDA"),
                    [](R&, C&, QString& v) { v = TruthToText(SameProgramRunning(LocalBus::defaultDirectory())); });
    names.addReader(QStringLiteral("IMEDITOR"), [](R&, C&, QString& v) { v = QStringLiteral("0"); });
    names.addReader(QStringLiteral("EDITOR."), [](R&, C&, QString&) {});
    names.addReader(QStringLiteral("CMDLINE"), [](R& rt, C&, QString& v) { v = rt.header.parameters; });
    names.addReader(QStringLiteral("CMDPARA"),
                    [](R& rt, C& c, QString& v) { v = parameterWord(rt.header.parameters, ReadNumber(c.arg)); });
    names.addReader(QStringLiteral("PFAD"), readScriptFolder);
    names.addReader(QStringLiteral("AKTPFAD"), readCurrentFolder);
    // "0" until the plugin layer (plugins/Plugins.cpp) puts its reader in this row.
    names.addReader(QStringLiteral("PLUGININSTALLIERT"), [](R&, C&, QString& v) { v = QStringLiteral("0"); });

    // The run state.
    names.addReader(QStringLiteral("ANTWORT"), [](R& rt, C&, QString& v) { v = QString::number(rt.run.lastAnswer); });
    names.addReader(QStringLiteral("ANTWORTTEXT"), [](R& rt, C&, QString& v) { v = answerText(rt.run.lastAnswer); });
    // The popup menus keep their last choice once they exist.
    names.addReader(QStringLiteral("POPUPMENÜ"), [](R&, C&, QString& v) { v = QStringLiteral("0"); });
    names.addReader(QStringLiteral("STAPELGRÖßE"), [](R& rt, C&, QString& v) { v = QString::number(rt.calls.depth() + 1); });
    names.addReader(QStringLiteral("AUFRUFZEILE"), [](R& rt, C& c, QString& v) { v = callingLine(rt, c.arg); });
    names.addReader(QStringLiteral("STAPELGRÖßEIR"),
                    [](R& rt, C&, QString& v) { v = QString::number(rt.events.pending.size() + 1); });

    names.addSetter(QStringLiteral("EXTERNEMELDUNG"), assignInstanceMessage);
    names.addSetter(QStringLiteral("HILFEDATEINAME"), [](R& rt, const AssignCall&, const QString& v) { rt.helpFile = v; });
    names.addSetter(QStringLiteral("PFAD"), assignCurrentFolder);
    names.addSetter(QStringLiteral("AKTPFAD"), assignCurrentFolder);
    names.addSetter(QStringLiteral("ANTWORT"), assignAnswer);
    names.addSetter(QStringLiteral("SENDETASTEN"),
                    [](R& rt, const AssignCall&, const QString& v) { SendKeyText(rt, v, false); });
    names.addSetter(QStringLiteral("SENDETASTENCODE"), assignKeyCode);
    names.addSetter(QStringLiteral("WINMESSAGE"), assignWindowMessage);
    names.addSetter(QStringLiteral("FEHLER.BEHANDELN"), assignErrorHandling);
}

}  // namespace brenko
