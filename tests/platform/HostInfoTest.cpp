// Which process runs our executable, and the words of a desktop entry's
// command line.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/HostInfo.h"
#include "platform/MimeApps.h"

namespace brenko {
namespace {

void socketFile(const QTemporaryDir& dir, pid_t pid) {
    QFile f(dir.filePath(QString::number(pid) + QStringLiteral(".sock")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(HostInfoTest, PeerOfTheSameExecutableOnTheBus) {
    QTemporaryDir bus;
    // Our own socket and one of a process that is gone count for nothing.
    socketFile(bus, ::getpid());
    socketFile(bus, 999999999);
    EXPECT_FALSE(SameProgramRunning(bus.path()));
    // Another program.
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::execl("/bin/sleep", "sleep", "30", nullptr);
        ::_exit(1);
    }
    // Ourselves once more: a copy of this process.
    const pid_t same = ::fork();
    ASSERT_GE(same, 0);
    if (same == 0) {
        ::pause();
        ::_exit(0);
    }
    // Wait until the first child has become sleep.
    for (int i = 0; i < 500 && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(other)) ==
                                   QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
         ++i)
        ::usleep(2000);
    socketFile(bus, other);
    EXPECT_FALSE(SameProgramRunning(bus.path()));
    socketFile(bus, same);
    EXPECT_TRUE(SameProgramRunning(bus.path()));
    for (pid_t p : {other, same}) {
        ::kill(p, SIGKILL);
        ::waitpid(p, nullptr, 0);
    }
}

TEST(HostInfoTest, ExecLineWords) {
    EXPECT_EQ(SplitExecLine(QStringLiteral("prog %u")), (QStringList{QStringLiteral("prog"), QStringLiteral("%u")}));
    EXPECT_EQ(SplitExecLine(QStringLiteral("\"/opt/Mein Programm/bin\" --a=\"x \\\"y\\\"\"  %F")),
              (QStringList{QStringLiteral("/opt/Mein Programm/bin"), QStringLiteral("--a=x \"y\""), QStringLiteral("%F")}));
    EXPECT_EQ(SplitExecLine(QStringLiteral("prog \"\"")), (QStringList{QStringLiteral("prog"), QString()}));
}

}  // namespace
}  // namespace brenko
