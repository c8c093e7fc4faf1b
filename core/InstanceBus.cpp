#include "core/InstanceBus.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Events.h"
#include "core/Runtime.h"
#include "values/NumberText.h"
#include "values/Variables.h"

namespace brenko {

namespace {

// A frame: magic, sender's process id, the number.
constexpr char kMagic[4] = {'B', 'R', 'K', 'M'};
constexpr int kFrameSize = 12;

QByteArray frame(int32_t number) {
    QByteArray f(kMagic, 4);
    const uint32_t pid = uint32_t(::getpid());
    for (int i = 0; i < 4; ++i) f += char((pid >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) f += char((uint32_t(number) >> (8 * i)) & 0xFF);
    return f;
}

bool peerIsUs(QLocalSocket* s) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

}  // namespace

QString InstanceBus::directory() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty()) base = QStringLiteral("/tmp/runtime-%1").arg(::getuid());
    return base + QStringLiteral("/brenko");
}

std::unique_ptr<InstanceBus> InstanceBus::start(Runtime& rt) {
    const QString dir = directory();
    const QByteArray d = QFile::encodeName(dir);
    ::mkdir(d.constData(), 0700);
    struct stat st;
    // Only a directory of our own that nobody else can enter will do.
    if (::lstat(d.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return nullptr;
    if ((st.st_mode & 077) != 0 && ::chmod(d.constData(), 0700) != 0) return nullptr;
    const QString path = dir + QStringLiteral("/%1.sock").arg(::getpid());
    QFile::remove(path);
    std::unique_ptr<InstanceBus> bus(new InstanceBus(rt, path));
    bus->server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!bus->server_.listen(path)) return nullptr;
    QObject::connect(&bus->server_, &QLocalServer::newConnection, bus.get(), [b = bus.get()] { b->accept(); });
    return bus;
}

InstanceBus::InstanceBus(Runtime& rt, QString path) : rt_(rt), path_(std::move(path)) {}

InstanceBus::~InstanceBus() {
    server_.close();
    QFile::remove(path_);
}

void InstanceBus::accept() {
    while (QLocalSocket* s = server_.nextPendingConnection()) {
        if (!peerIsUs(s)) {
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
            if (pid != uint32_t(::getpid())) DeliverInstanceMessage(rt_, number);
        });
    }
}

int InstanceBus::broadcast(const QString& directory, int32_t number, int timeoutMs) {
    const QByteArray f = frame(number);
    const QString own = QStringLiteral("%1.sock").arg(::getpid());
    int delivered = 0;
    const QStringList names = QDir(directory).entryList({QStringLiteral("*.sock")}, QDir::System | QDir::Files);
    for (const QString& n : names) {
        if (n == own) continue;
        const QString path = directory + u'/' + n;
        QLocalSocket s;
        s.connectToServer(path);
        if (!s.waitForConnected(timeoutMs)) {
            // Nobody listens there any more: the instance is gone.
            if (s.error() == QLocalSocket::ConnectionRefusedError) QFile::remove(path);
            continue;
        }
        s.write(f);
        if (s.waitForBytesWritten(timeoutMs) && s.waitForReadyRead(timeoutMs) && s.read(1) == "K") ++delivered;
        s.abort();
    }
    return delivered;
}

void DeliverInstanceMessage(Runtime& rt, int32_t number) {
    if (!rt.run.runtimeActive || rt.run.ended) return;
    SetVarRaw(rt, QStringLiteral("ExterneMeldung"), NumberToText(number));
    PostEvent(rt, QStringLiteral("ExterneMeldungEmpfangen"), 20);
}

int SendInstanceMessage(Runtime& rt, int32_t number) { return InstanceBus::broadcast(InstanceBus::directory(), number); }

}  // namespace brenko
