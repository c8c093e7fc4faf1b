#include "system/Dde.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "core/ErrorReport.h"
#include "core/Events.h"
#include "core/Executor.h"
#include "core/ProgramEnd.h"
#include "core/Runtime.h"
#include "core/SpecialNames.h"
#include "core/Substitution.h"
#include "platform/DdeBus.h"
#include "platform/LocalBus.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "platform/Application.h"

namespace brenko {

DdeState::DdeState() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("BRENKO_DDE_TIMEOUT", &ok);
    if (ok && ms > 0) stepTimeoutMs = std::min(ms, 600000);
}

DdeState::~DdeState() = default;

DdeState& Dde(Runtime& rt) {
    if (!rt.dde) rt.dde.emplace();
    return *rt.dde;
}

namespace {

const QString kItem = QStringLiteral("L_DDE");

// The base name of a path in either form, without its extension.
QString baseName(const QString& path) {
    QString name = path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    return name;
}

// A change of the link item from outside. While the flag is set the item
// just takes the text; otherwise the text becomes the received text, the
// item is emptied and "DDE_Text" follows.
void itemChanged(Runtime& rt, const QString& text) {
    DdeState& d = Dde(rt);
    if (d.suppress) {
        d.item = text;
        return;
    }
    d.received = text;
    d.item.clear();
    RaiseEvent(rt, QStringLiteral("DDE_Text"), EventKind::Queued);
}

// Ends the program as the command word "BEENDEN" asks, once the answer is
// on its way; a D-Bus answer leaves through another thread and gets a moment.
void endOnRequest(Runtime& rt, bool overDBus) {
    auto end = [&rt] {
        if (rt.run.ended) return;
        rt.run.endReason = kEndDde;
        EndProgram(rt, 1);
    };
    if (overDBus) {
        QTimer::singleShot(100, QCoreApplication::instance(), [&rt, end] { GuardStep(rt, end); });
    } else {
        end();
    }
}

// A command string from a client.
void runCommand(Runtime& rt, const QString& command, const LocalBus::Reply& reply, bool overDBus) {
    DdeState& d = Dde(rt);
    d.received = command;
    const QString trimmed = TrimBlanks(command);
    const qsizetype blank = trimmed.indexOf(u' ');
    const QString word = upper(blank < 0 ? trimmed : trimmed.left(blank));
    const QString rest = blank < 0 ? QString() : TrimBlanks(trimmed.mid(blank + 1));
    DdeFrame ack;
    ack.kind = DdeKind::Ack;
    if (word == u"BEENDEN") {
        reply(ack);
        endOnRequest(rt, overDBus);
        return;
    }
    if (word == u"AUFRUF") {
        RaiseEvent(rt, rest, EventKind::Immediate);
    } else if (word == u"VARIABLE") {
        QString value = u'[' + rest + u']';
        DoSubst(rt, value, true);
        const bool was = d.suppress;
        d.suppress = true;
        d.item = value;
        d.suppress = was;
    } else {
        RaiseEvent(rt, QStringLiteral("DDE_Befehl"), EventKind::Immediate);
    }
    reply(ack);
}

bool serves(Runtime& rt, const QString& application, const QString& topic) {
    return equalsNoCase(application, DdeApplication(rt)) && equalsNoCase(topic, DdeTopic(rt));
}

// A request with a conversation (or a D-Bus call) already admitted.
void serveItem(Runtime& rt, const DdeFrame& request, const LocalBus::Reply& reply, bool overDBus) {
    auto answer = [&](DdeKind kind, const QString& text = QString()) { reply(DdeAnswer(request, kind, text)); };
    switch (request.kind) {
    case DdeKind::Execute: {
        // The answer keeps the request's numbers.
        runCommand(rt, request.text, [&](const DdeFrame& a) { reply(DdeAnswer(request, a.kind, a.text)); }, overDBus);
        return;
    }
    case DdeKind::Poke:
        if (!equalsNoCase(request.item, kItem)) return answer(DdeKind::Nak, QStringLiteral("unbekanntes Element"));
        answer(DdeKind::Ack);
        itemChanged(rt, request.text);
        return;
    case DdeKind::Request:
        if (!equalsNoCase(request.item, kItem)) return answer(DdeKind::Nak, QStringLiteral("unbekanntes Element"));
        answer(DdeKind::Data, Dde(rt).item);
        return;
    default:
        answer(DdeKind::Nak, QStringLiteral("keine Anfrage"));
    }
}

bool serving(Runtime& rt) { return rt.run.runtimeActive && !rt.run.ended; }

// The instance bus hands every frame of a conversation here.
void serveLink(Runtime& rt, uint64_t link, const DdeFrame* request, const LocalBus::Reply& reply) {
    GuardStep(rt, [&] {
        DdeState& d = Dde(rt);
        if (!request) {
            // The client went without closing: the conversation ended all the same.
            if (d.open.erase(link) && serving(rt)) RaiseEvent(rt, QStringLiteral("DDE_Ende"), EventKind::Queued);
            return;
        }
        auto answer = [&](DdeKind kind, const QString& text = QString()) { reply(DdeAnswer(*request, kind, text)); };
        if (!serving(rt)) return answer(DdeKind::Nak, QStringLiteral("beendet"));
        switch (request->kind) {
        case DdeKind::Hello:
            return answer(serves(rt, request->application, request->topic) ? DdeKind::Ack : DdeKind::Nak);
        case DdeKind::Connect:
            if (!serves(rt, request->application, request->topic)) return answer(DdeKind::Nak, QStringLiteral("unbekanntes Thema"));
            d.open.insert(link);
            return answer(DdeKind::Ack);
        case DdeKind::Close:
            answer(DdeKind::Ack);
            if (d.open.erase(link)) RaiseEvent(rt, QStringLiteral("DDE_Ende"), EventKind::Queued);
            return;
        default:
            if (!d.open.count(link)) return answer(DdeKind::Nak, QStringLiteral("kein Gespräch"));
            serveItem(rt, *request, reply, false);
        }
    });
}

// A D-Bus call: each names its topic, with no conversation around it.
void serveCall(Runtime& rt, const DdeFrame& request, const LocalBus::Reply& reply) {
    GuardStep(rt, [&] {
        if (!serving(rt)) return reply(DdeAnswer(request, DdeKind::Nak, QStringLiteral("beendet")));
        if (!equalsNoCase(request.topic, DdeTopic(rt)))
            return reply(DdeAnswer(request, DdeKind::Nak, QStringLiteral("unbekanntes Thema")));
        serveItem(rt, request, reply, true);
    });
}

// ---- client ----

// Lets the script's events run while a step waits, up to ms.
bool idle(Runtime& rt, int ms) {
    if (rt.run.ended) return false;
    EnsureApplication();
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(std::max(ms, 1));
    QEventLoop loop;
    // With the message pump switched off, the script's windows wait; the
    // conversation itself still needs the loop.
    loop.processEvents(rt.run.noMessagePump ? QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents
                                            : QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return !rt.run.ended;
}

struct StepError {
    int number;
    const char* text;
};

StepError stepError(DdeClient::Failure f) {
    switch (f) {
    case DdeClient::Failure::NoServer: return {282, "Keine fremde Anwendung hat auf die DDE-Verbindung geantwortet"};
    case DdeClient::Failure::Timeout: return {286, "Zeitüberschreitung beim Warten auf eine DDE-Antwort"};
    case DdeClient::Failure::Gone: return {291, "Fremde Anwendung wurde beendet"};
    case DdeClient::Failure::TooLarge:
    case DdeClient::Failure::Refused:
    default: return {285, "Fremde Anwendung führt die DDE-Methode oder -Operation nicht aus"};
    }
}

// 48: data|options, the options read from left to right.
int cmdDde(Runtime& rt, const QString& arg) {
    QString data = arg;
    const QString options = SplitLineO(data, true);
    DdeState& d = Dde(rt);
    d.suppress = true;
    d.item.clear();
    d.received.clear();
    QString topic, itemName;
    DdeClient client(LocalBus::defaultDirectory(), d.stepTimeoutMs, [&rt](int ms) { return idle(rt, ms); });
    // A failing step ends the command: the flag is cleared and the
    // conversation closed before the error goes on, so that the next poke of
    // a client raises "DDE_Text" again.
    auto fail = [&](int number, const QString& text) {
        Dde(rt).suppress = false;
        client.close();
        SetError(rt, number, text);
    };
    auto failed = [&](const DdeClient::Result& r) {
        if (r.ok()) return false;
        if (r.failure == DdeClient::Failure::Stopped) {
            Dde(rt).suppress = false;
            client.close();
            return true;
        }
        const StepError e = stepError(r.failure);
        QString text = QString::fromUtf8(e.text);
        if (r.failure == DdeClient::Failure::TooLarge) text += QStringLiteral(" (zu groß)");
        else if (!r.text.isEmpty()) text += QStringLiteral(" (%1)").arg(r.text);
        fail(e.number, text);
        return true;
    };
    auto needsLink = [&] {
        if (client.isOpen()) return true;
        fail(293, QStringLiteral("DDE-Methode ohne offenen Kanal aufgerufen"));
        return false;
    };
    bool stopped = false;
    for (const auto& [letter, value] : Options(TrimBlanks(options))) {
        if (rt.run.ended) break;
        switch (upperAnsi(letter).unicode()) {
        case 'K': data = u'[' + data + u']'; break;
        case 'X': topic = value; break;
        case 'T': stopped = failed(client.connect(d.nextConversation++, value, topic)); break;
        case 'I':
            itemName = value;
            idle(rt, 0);
            break;
        case 'E':
            stopped = !needsLink() || failed(client.execute(data));
            break;
        case 'R': {
            if (!needsLink()) {
                stopped = true;
                break;
            }
            const DdeClient::Result r = client.request(itemName);
            stopped = failed(r);
            // The fetched value arrives in the link item while the flag is
            // set; the script reads it as the received text.
            if (!stopped) {
                Dde(rt).item = r.text;
                Dde(rt).received = r.text;
            }
            break;
        }
        case 'P':
            if (!needsLink()) {
                stopped = true;
                break;
            }
            Dde(rt).item = data;
            stopped = failed(client.poke(itemName, data));
            break;
        default: break;
        }
        if (stopped) break;
    }
    if (rt.run.ended) return 0;
    if (!stopped) {
        Dde(rt).suppress = false;
        client.close();
    }
    ReportError(rt, QStringLiteral("DDE-Fehler"), QStringLiteral("Fehler"), true, true);
    return 0;
}

void startDBus(Runtime& rt) {
    DdeState& d = Dde(rt);
    if (d.dbusTried) return;
    d.dbusTried = true;
    d.dbus = DdeBus::start(DdeApplication(rt), [&rt](const DdeFrame& request, const LocalBus::Reply& reply) {
        serveCall(rt, request, reply);
    });
}

}  // namespace

QString DdeApplication(Runtime& rt) {
    const QString path = rt.header.path;
    if (!path.isEmpty() && path != u"NEU") return baseName(path);
    const QString exe = rt.services.runtimeFile.isEmpty() ? QCoreApplication::applicationFilePath() : rt.services.runtimeFile;
    return QFileInfo(exe).completeBaseName();
}

QString DdeTopic(Runtime& rt) {
    DdeState& d = Dde(rt);
    return d.topicSet ? d.topic : DdeApplication(rt);
}

void InstallDde(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Dde, cmdDde, ArgPrep::Substitute},   // DDE client
    };
    rt.commands.add(kRows);
    using R = Runtime;
    rt.names.addReader(QStringLiteral("DDE"), [](R& rt, const PlaceholderCall&, QString& v) { v = Dde(rt).received; });
    rt.names.addReader(QStringLiteral("DDENAME"), [](R& rt, const PlaceholderCall&, QString& v) { v = DdeTopic(rt); });
    // Assigning DDE offers a text to clients; it is the script's own change
    // and raises no "DDE_Text".
    rt.names.addSetter(QStringLiteral("DDE"), [](R& rt, const AssignCall&, const QString& v) { Dde(rt).item = v; });
    rt.names.addSetter(QStringLiteral("DDENAME"), [](R& rt, const AssignCall&, const QString& v) {
        DdeState& d = Dde(rt);
        d.topic = v;
        d.topicSet = true;
    });
    rt.ddeServer = [&rt](uint64_t link, const DdeFrame* request, const LocalBus::Reply& reply) {
        serveLink(rt, link, request, reply);
    };
    rt.runResetHooks.push_back([](Runtime& rt) {
        DdeState& d = Dde(rt);
        d.received.clear();
        d.suppress = false;
        if (rt.noMessageHook) return;
        // D-Bus delivers through the event loop: served from when there is one.
        if (HaveApplication()) startDBus(rt);
        else WhenApplicationMade([&rt] { startDBus(rt); });
    });
}

}  // namespace brenko
