/*
 * Keeps the process-wide starter that does the registering, and the checks around it. start hands
 * over only when a session bus exists and a starter is installed.
 */
#include "platform/DdeBus.h"

#include <QFile>

namespace brenko {

namespace {
DdeBus::Starter gStarter = nullptr;
}  // namespace

void DdeBus::setStarter(Starter starter) { gStarter = starter; }

std::unique_ptr<DdeBus> DdeBus::start(const QString& application, Serve serve) {
    if (!sessionBusAvailable() || !gStarter) return nullptr;
    return gStarter(application, std::move(serve));
}

QString DdeBus::nameElement(const QString& application) {
    QString out;
    // Only the first 180 characters are kept, and each one outside A-Z, a-z, 0-9 and '_' becomes
    // '_'; "3D Tool" ends as "_3D_Tool".
    for (QChar c : application.left(180)) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        out += plain ? c : QChar(u'_');
    }
    if (out.isEmpty() || out[0].isDigit()) out.prepend(u'_');
    return out;
}

bool DdeBus::sessionBusAvailable() {
    // Only a bus that is already there: asking libdbus without an address
    // could start one (autolaunch) or complain.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFile::exists(runtimeDir + QStringLiteral("/bus"));
}

}  // namespace brenko
