// What of the runtime goes over D-Bus, with Qt D-Bus: the DDE server on the
// session bus (platform/DdeBus.h) and the login manager on the system bus
// (platform/SystemControl.h). Installed with the window layers, which link
// Qt D-Bus anyway (Qt GUI does): a script that shows nothing does not load it.
#pragma once

namespace brenko {

void InstallDBusServices();

}  // namespace brenko
