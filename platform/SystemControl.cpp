#include "platform/SystemControl.h"
#include "platform/Application.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

namespace brenko {

QString SystemActionName(SystemAction action) {
    switch (action) {
    case SystemAction::Logoff: return QStringLiteral("logoff");
    case SystemAction::PowerOff: return QStringLiteral("poweroff");
    case SystemAction::Reboot: return QStringLiteral("reboot");
    case SystemAction::Suspend: return QStringLiteral("suspend");
    case SystemAction::Hibernate: return QStringLiteral("hibernate");
    }
    return QString();
}

SystemResult SystemControl::perform(SystemAction) {
    return {false, QStringLiteral("Keine Systemsteuerung verfügbar")};
}

namespace {

class LogindControl final : public SystemControl {
public:
    SystemResult perform(SystemAction action) override {
        EnsureApplication();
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
};

}  // namespace

std::unique_ptr<SystemControl> makeLogindControl() { return std::make_unique<LogindControl>(); }

}  // namespace brenko
