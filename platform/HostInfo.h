// Facts about this process, its user and its machine that the system names
// publish.
#pragma once
#include <QString>

namespace brenko {

// The native path of the running executable (/proc/self/exe).
QString ExecutablePath();
// True for the superuser: the one who may do what an administrator may.
bool IsAdministrator();
QString UserName();
QString HostName();

// True when another process listening in the instance-bus directory (whose
// sockets are named after their process ids) runs the same executable file
// as this one.
bool SameProgramRunning(const QString& busDirectory);

}  // namespace brenko
