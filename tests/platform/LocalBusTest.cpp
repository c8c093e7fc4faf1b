// The bus between instances refuses directories and peers that are not ours
// and clears away the sockets of instances that are gone.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/LocalBus.h"

namespace brenko {
namespace {

int modeOf(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A socket file whose listener is gone, as a killed instance leaves it.
void leaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

TEST(LocalBusTest, OnlyOurOwnClosedDirectoryIsUsed) {
    QTemporaryDir tmp;
    const QString fresh = tmp.filePath(QStringLiteral("neu"));
    EXPECT_TRUE(LocalBus::safeDirectory(fresh));
    EXPECT_EQ(modeOf(fresh), 0700);

    const QString open = tmp.filePath(QStringLiteral("offen"));
    ASSERT_TRUE(QDir().mkdir(open));
    auto openUp = [&open] { ::chmod(QFile::encodeName(open).constData(), 0777); };
    openUp();
    QString reason;
    EXPECT_FALSE(LocalBus::safeDirectory(open, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("open to other users"))) << reason.toStdString();
    EXPECT_EQ(modeOf(open), 0700);   // closed for the next time, trusted only then
    EXPECT_TRUE(LocalBus::safeDirectory(open));
    openUp();
    EXPECT_EQ(LocalBus::broadcast(open, 42, 100), 0);
    openUp();
    EXPECT_EQ(LocalBus::listen(open, {}, &reason), nullptr);

    const QString link = tmp.filePath(QStringLiteral("verweis"));
    ASSERT_TRUE(QFile::link(fresh, link));
    EXPECT_FALSE(LocalBus::safeDirectory(link));
    QFile file(tmp.filePath(QStringLiteral("datei")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(LocalBus::safeDirectory(file.fileName()));

    EXPECT_TRUE(LocalBus::peerAllowed(::getuid()));
    EXPECT_FALSE(LocalBus::peerAllowed(::getuid() + 1));
}

TEST(LocalBusTest, SocketsOfGoneInstancesAreRemovedAtStart) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("bus"));
    ASSERT_TRUE(LocalBus::safeDirectory(dir));
    const QString dead = dir + QStringLiteral("/999999.sock");
    leaveDeadSocket(dead);
    ASSERT_TRUE(QFile::exists(dead));
    int received = 0;
    auto other = LocalBus::listen(dir, [&received](int32_t n, uint32_t) { received = n; });
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(QFile::exists(dead));
    // A live listener stays; its own socket is never counted as stale.
    EXPECT_EQ(LocalBus::removeStale(dir), 0);
    EXPECT_TRUE(QFile::exists(other->socketPath()));
}

}  // namespace
}  // namespace brenko
