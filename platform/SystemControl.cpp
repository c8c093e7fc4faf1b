/*
 * Maps each action to its log name and provides the logind SystemControl. That control forwards
 * each request to the function SetLogind installed, and falls back to the base class's refusal
 * while none is installed.
 */
#include "platform/SystemControl.h"
#include "platform/Application.h"


namespace brenko {

QString SystemActionName(SystemAction action) {
    switch (action) {
    case SystemAction::Logoff: return QStringLiteral("logoff");
    case SystemAction::PowerOff: return QStringLiteral("poweroff");
    case SystemAction::Reboot: return QStringLiteral("reboot");
    case SystemAction::Suspend: return QStringLiteral("suspend");
    case SystemAction::Hibernate: return QStringLiteral("hibernate");
    }
    // Only a value outside the five enumerators reaches this.
    return QString();
}

SystemResult SystemControl::perform(SystemAction) {
    return {false, QStringLiteral("Keine Systemsteuerung verfügbar")};
}

namespace {

// Null until SetLogind is called; it is read on every perform, so installing it later still takes
// effect.
SystemResult (*gLogind)(SystemAction) = nullptr;

class LogindControl final : public SystemControl {
public:
    SystemResult perform(SystemAction action) override {
        // The system bus's connection is served by the event loop.
        EnsureApplication();
        return gLogind ? gLogind(action) : SystemControl::perform(action);
    }
};

}  // namespace

std::unique_ptr<SystemControl> makeLogindControl() { return std::make_unique<LogindControl>(); }

void SetLogind(SystemResult (*ask)(SystemAction action)) { gLogind = ask; }

}  // namespace brenko
