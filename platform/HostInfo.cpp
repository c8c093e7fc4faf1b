#include "platform/HostInfo.h"

#include <QDir>
#include <QFile>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenko {

QString ExecutablePath() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buf, int(n))) : QString();
}

bool IsAdministrator() { return ::geteuid() == 0; }

QString UserName() {
    if (const passwd* pw = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString HostName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return QString();
    return QString::fromLocal8Bit(buf);
}

bool SameProgramRunning(const QString& busDirectory) {
    struct stat self;
    if (::stat("/proc/self/exe", &self) != 0) return false;
    const QString own = QString::number(::getpid());
    for (const QString& n : QDir(busDirectory).entryList({QStringLiteral("*.sock")}, QDir::System | QDir::Files)) {
        const QString pid = n.chopped(5);
        bool ok = false;
        if (pid.toUInt(&ok) == 0 || !ok || pid == own) continue;
        struct stat other;
        const QByteArray exe = "/proc/" + pid.toLatin1() + "/exe";
        // A socket left behind by a process that is gone has no /proc entry.
        if (::stat(exe.constData(), &other) != 0) continue;
        if (other.st_dev == self.st_dev && other.st_ino == self.st_ino) return true;
    }
    return false;
}

}  // namespace brenko
