#include "platform/gui/DBusServices.h"

#include "platform/DdeBus.h"
#include "platform/SystemControl.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTimer>
#include <unistd.h>

namespace brenko {

namespace {

const QString kPath = QStringLiteral("/org/brenko/Dde");
const QString kInterface = QStringLiteral("org.brenko.Dde");

const char kIntrospection[] =
    "  <interface name=\"org.brenko.Dde\">\n"
    "    <method name=\"Execute\"><arg name=\"topic\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"command\" type=\"s\" direction=\"in\"/></method>\n"
    "    <method name=\"Poke\"><arg name=\"topic\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"item\" type=\"s\" direction=\"in\"/><arg name=\"text\" type=\"s\" direction=\"in\"/></method>\n"
    "    <method name=\"Request\"><arg name=\"topic\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"item\" type=\"s\" direction=\"in\"/><arg name=\"text\" type=\"s\" direction=\"out\"/></method>\n"
    "  </interface>\n";


// Argument bytes above which the connection is replaced after the call.
constexpr qsizetype kWedgingBytes = qsizetype(60) << 20;

class DdeObject : public QDBusVirtualObject {
public:
    DdeObject(DdeBus::Serve serve, std::function<void()> afterHuge) : serve_(std::move(serve)), afterHuge_(std::move(afterHuge)) {}

    QString introspect(const QString& path) const override {
        return path == kPath ? QString::fromLatin1(kIntrospection) : QString();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        if (!message.interface().isEmpty() && message.interface() != kInterface) return false;
        const QString member = message.member();
        struct Shape {
            const char* name;
            DdeKind kind;
            const char* signature;
        };
        static constexpr Shape kShapes[] = {
            {"Execute", DdeKind::Execute, "ss"}, {"Poke", DdeKind::Poke, "sss"}, {"Request", DdeKind::Request, "ss"}};
        const Shape* shape = nullptr;
        for (const Shape& s : kShapes)
            if (member == QLatin1String(s.name)) shape = &s;
        if (!shape) return false;
        QDBusConnection bus(connection);
        if (message.signature() != QLatin1String(shape->signature)) {
            bus.send(message.createErrorReply(QDBusError::InvalidArgs,
                                              QStringLiteral("%1 takes (%2)").arg(member, QLatin1String(shape->signature))));
            return true;
        }
        const QList<QVariant> args = message.arguments();
        DdeFrame request;
        request.kind = shape->kind;
        request.topic = args.value(0).toString();
        if (shape->kind == DdeKind::Execute) {
            request.text = args.value(1).toString();
        } else {
            request.item = args.value(1).toString();
            request.text = args.value(2).toString();
        }
        const qsizetype bytes = request.topic.size() + request.item.size() + request.text.size();
        if (bytes * 2 > kWedgingBytes) QTimer::singleShot(0, QCoreApplication::instance(), afterHuge_);
        // The same bound as between runtimes.
        if (EncodeDdeFrame(request).isEmpty()) {
            bus.send(message.createErrorReply(QStringLiteral("org.brenko.Dde.Error.Refused"), QStringLiteral("zu groß")));
            return true;
        }
        bool answered = false;
        const QDBusMessage call = message;
        serve_(request, [&answered, &bus, call, kind = shape->kind](const DdeFrame& answer) {
            if (answered) return;
            answered = true;
            if (answer.kind == DdeKind::Nak)
                bus.send(call.createErrorReply(QStringLiteral("org.brenko.Dde.Error.Refused"), answer.text));
            else if (kind == DdeKind::Request)
                bus.send(call.createReply(answer.text));
            else
                bus.send(call.createReply());
        });
        if (!answered)
            bus.send(message.createErrorReply(QStringLiteral("org.brenko.Dde.Error.Refused"), QStringLiteral("abgelehnt")));
        return true;
    }

private:
    DdeBus::Serve serve_;
    std::function<void()> afterHuge_;
};

// The server on the session bus, with a connection of its own.
class SessionDdeBus final : public DdeBus {
public:
    ~SessionDdeBus() override;
    QString serviceName() const override { return service_; }
    bool attach(bool replacing);
    void reattach();
    QString service_;
    QString connection_;   // our own connection to the session bus
    int reattached_ = 0;
    static constexpr int kMaxReattach = 16;
    std::unique_ptr<DdeObject> object_;
};

std::unique_ptr<DdeBus> startSessionDdeBus(const QString& application, DdeBus::Serve serve) {
    auto d = std::make_unique<SessionDdeBus>();
    d->service_ = QStringLiteral("org.brenko.Dde.%1_%2").arg(DdeBus::nameElement(application)).arg(::getpid());
    SessionDdeBus* self = d.get();
    d->object_ = std::make_unique<DdeObject>(std::move(serve), [self] { self->reattach(); });
    if (!d->attach(false)) return nullptr;
    return d;
}

bool SessionDdeBus::attach(bool replacing) {
    static int serial = 0;
    const QString name = QStringLiteral("brenko-dde-%1").arg(++serial);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (!bus.isConnected() || !bus.registerVirtualObject(kPath, object_.get())) {
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    // A replaced connection may still hold the name: it passes to the new one.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> r = bus.interface()->registerService(
        service_, replacing ? QDBusConnectionInterface::ReplaceExistingService : QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::AllowReplacement);
    if (!r.isValid() || r.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    connection_ = name;
    return true;
}

void SessionDdeBus::reattach() {
    // The old connection no longer reads and cannot be closed cleanly: it is
    // left alone and loses the name to the new one. A caller that keeps
    // sending such texts ends the D-Bus server instead of piling up
    // connections.
    if (++reattached_ > kMaxReattach) return;
    attach(true);
}

SessionDdeBus::~SessionDdeBus() {
    if (!object_) return;
    {
        QDBusConnection bus(connection_);
        bus.unregisterService(service_);
        bus.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(connection_);
}

// The login manager on the system bus.
SystemResult askLogind(SystemAction action) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return {false, bus.lastError().message()};
    QDBusMessage call;
    const QString service = QStringLiteral("org.freedesktop.login1");
    const QString path = QStringLiteral("/org/freedesktop/login1");
    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    if (action == SystemAction::Logoff) {
        // An empty id names the caller's own session.
        call = QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("TerminateSession"));
        call << qEnvironmentVariable("XDG_SESSION_ID");
    } else {
        const char* method = action == SystemAction::PowerOff ? "PowerOff"
                             : action == SystemAction::Reboot ? "Reboot"
                             : action == SystemAction::Suspend ? "Suspend"
                                                               : "Hibernate";
        call = QDBusMessage::createMethodCall(service, path, manager, QLatin1String(method));
        call << false;   // not interactive: no password prompt of the system's
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, 25000);
    if (reply.type() == QDBusMessage::ErrorMessage) return {false, reply.errorMessage()};
    return {true, QString()};
}

}  // namespace

void InstallDBusServices() {
    DdeBus::setStarter(startSessionDdeBus);
    SetLogind(askLogind);
}

}  // namespace brenko
