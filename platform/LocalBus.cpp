#include "platform/LocalBus.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenko {

namespace {

// A frame: magic, sender's process id, the number (little-endian).
constexpr char kMagic[4] = {'B', 'R', 'K', 'M'};
constexpr int kFrameSize = 12;

QByteArray frame(int32_t number) {
    QByteArray f(kMagic, 4);
    const uint32_t pid = uint32_t(::getpid());
    for (int i = 0; i < 4; ++i) f += char((pid >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) f += char((uint32_t(number) >> (8 * i)) & 0xFF);
    return f;
}

bool peerOk(qintptr fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return LocalBus::peerAllowed(cred.uid);
}

QString ownSocketName() { return QStringLiteral("%1.sock").arg(::getpid()); }

QStringList socketsIn(const QString& directory) {
    return QDir(directory).entryList({QStringLiteral("*.sock")}, QDir::System | QDir::Files);
}

}  // namespace

QString LocalBus::defaultDirectory() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty()) base = QStringLiteral("/tmp/runtime-%1").arg(::getuid());
    return base + QStringLiteral("/brenko");
}

bool LocalBus::safeDirectory(const QString& directory, QString* reason) {
    const QByteArray d = QFile::encodeName(directory);
    if (::mkdir(d.constData(), 0700) != 0 && errno != EEXIST) {
        if (reason) *reason = QStringLiteral("cannot create %1: %2").arg(directory, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st;
    if (::lstat(d.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (reason) *reason = QStringLiteral("%1 is not a directory").arg(directory);
        return false;
    }
    if (st.st_uid != ::getuid()) {
        if (reason) *reason = QStringLiteral("%1 belongs to another user").arg(directory);
        return false;
    }
    // Only our own directory is tightened; one that others could enter may
    // already hold their sockets, so nothing in it is trusted this time.
    if ((st.st_mode & 077) != 0) {
        ::chmod(d.constData(), 0700);
        if (reason) *reason = QStringLiteral("%1 was open to other users").arg(directory);
        return false;
    }
    return true;
}

int LocalBus::removeStale(const QString& directory) {
    int removed = 0;
    const QString own = ownSocketName();
    for (const QString& n : socketsIn(directory)) {
        if (n == own) continue;
        const QString path = directory + u'/' + n;
        QLocalSocket s;
        s.connectToServer(path);
        if (s.waitForConnected(200)) {
            s.abort();
            continue;
        }
        if (s.error() == QLocalSocket::ConnectionRefusedError && QFile::remove(path)) ++removed;
    }
    return removed;
}

std::unique_ptr<LocalBus> LocalBus::listen(const QString& directory, Receiver receiver, QString* reason) {
    if (!safeDirectory(directory, reason)) return nullptr;
    removeStale(directory);
    const QString path = directory + u'/' + ownSocketName();
    QFile::remove(path);
    std::unique_ptr<LocalBus> bus(new LocalBus(path, std::move(receiver)));
    bus->server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!bus->server_.listen(path)) {
        if (reason) *reason = bus->server_.errorString();
        return nullptr;
    }
    QObject::connect(&bus->server_, &QLocalServer::newConnection, bus.get(), [b = bus.get()] { b->accept(); });
    return bus;
}

LocalBus::LocalBus(QString path, Receiver receiver) : path_(std::move(path)), receiver_(std::move(receiver)) {}

LocalBus::~LocalBus() {
    server_.close();
    QFile::remove(path_);
}

void LocalBus::accept() {
    while (QLocalSocket* s = server_.nextPendingConnection()) {
        if (!peerOk(s->socketDescriptor())) {
            s->abort();
            s->deleteLater();
            continue;
        }
        QPointer<QLocalSocket> sock(s);
        // A peer that says nothing in time is dropped.
        QTimer::singleShot(2000, s, [sock] {
            if (sock) sock->abort();
        });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, sock] {
            if (!sock || sock->bytesAvailable() < kFrameSize) return;
            const QByteArray f = sock->read(kFrameSize);
            if (!f.startsWith(QByteArray(kMagic, 4))) {
                sock->abort();
                return;
            }
            const auto* u = reinterpret_cast<const unsigned char*>(f.constData());
            const uint32_t pid = uint32_t(u[4]) | uint32_t(u[5]) << 8 | uint32_t(u[6]) << 16 | uint32_t(u[7]) << 24;
            const int32_t number =
                int32_t(uint32_t(u[8]) | uint32_t(u[9]) << 8 | uint32_t(u[10]) << 16 | uint32_t(u[11]) << 24);
            sock->write("K", 1);
            sock->flush();
            sock->disconnectFromServer();
            if (pid != uint32_t(::getpid()) && receiver_) receiver_(number, pid);
        });
    }
}

int LocalBus::broadcast(const QString& directory, int32_t number, int timeoutMs) {
    if (!safeDirectory(directory)) return 0;
    const QByteArray f = frame(number);
    const QString own = ownSocketName();
    int delivered = 0;
    for (const QString& n : socketsIn(directory)) {
        if (n == own) continue;
        const QString path = directory + u'/' + n;
        QLocalSocket s;
        s.connectToServer(path);
        if (!s.waitForConnected(timeoutMs)) {
            // Nobody listens there any more: the listener is gone.
            if (s.error() == QLocalSocket::ConnectionRefusedError) QFile::remove(path);
            continue;
        }
        // The receiver must be our user too: a socket someone else put there
        // gets nothing.
        if (!peerOk(s.socketDescriptor())) {
            s.abort();
            continue;
        }
        s.write(f);
        if (s.waitForBytesWritten(timeoutMs) && s.waitForReadyRead(timeoutMs) && s.read(1) == "K") ++delivered;
        s.abort();
    }
    return delivered;
}

}  // namespace brenko
