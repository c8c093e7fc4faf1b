// Ending the session or the machine: log off, power off, restart, suspend,
// hibernate. The real one asks the login manager (logind over the system
// bus, never interactively); tests put one of their own in its place, so
// that no test can shut the machine down.
#pragma once
#include <QString>
#include <memory>

namespace brenko {

enum class SystemAction { Logoff, PowerOff, Reboot, Suspend, Hibernate };

// The word the unattended line and the logs use: logoff, poweroff, reboot,
// suspend, hibernate.
QString SystemActionName(SystemAction action);

struct SystemResult {
    bool ok = false;
    QString message;   // why it was refused, as the system says it
};

class SystemControl {
public:
    virtual ~SystemControl() = default;
    // The base class has no way to act: every request is refused.
    virtual SystemResult perform(SystemAction action);
};

// The login manager on the system bus, asked through what SetLogind
// installs (platform/gui/DBusServices.h, with Qt D-Bus).
std::unique_ptr<SystemControl> makeLogindControl();
void SetLogind(SystemResult (*ask)(SystemAction action));

}  // namespace brenko
