#include "platform/LocalBus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Application.h"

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

bool peerOk(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return LocalBus::peerAllowed(cred.uid);
}

QString ownSocketName() { return QStringLiteral("%1.sock").arg(::getpid()); }

// A socket file goes as QFile::remove would take it, without a file
// object: every start and end removes one.
bool removeSocket(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0; }

QStringList socketsIn(const QString& directory) {
    // What a listing of visible entries but folders with the name filter
    // "*.sock" gives, in its order, from a plain read of the folder: every
    // start looks here.
    QStringList names;
    const QByteArray folder = QFile::encodeName(directory);
    DIR* d = ::opendir(folder.constData());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const QString n = QFile::decodeName(e->d_name);
        if (n.startsWith(u'.') || !n.endsWith(QLatin1String(".sock"), Qt::CaseInsensitive)) continue;
        struct stat st;
        if (::stat((folder + '/' + e->d_name).constData(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        names << n;
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

// Plain sockets for what needs no event loop (connecting, the short
// exchange of a broadcast), so that a runtime without the application
// object still reaches the others.
int64_t nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool socketAddress(const QString& path, sockaddr_un& addr) {
    const QByteArray p = QFile::encodeName(path);
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    if (p.isEmpty() || size_t(p.size()) >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    return true;
}

// Closes the descriptor when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Waits until the descriptor is ready for events, at most ms; false on time-out.
bool waitFor(int fd, short events, int ms) {
    const int64_t end = nowMs() + std::max(ms, 0);
    for (;;) {
        pollfd p{fd, events, 0};
        const int left = int(std::max<int64_t>(end - nowMs(), 0));
        const int n = ::poll(&p, 1, left);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// A connected descriptor, or -1 with errno (ECONNREFUSED: nobody listens).
// A listener whose queue is full is tried again until the time is up.
int connectTo(const QString& path, int timeoutMs) {
    sockaddr_un addr;
    if (!socketAddress(path, addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int64_t end = nowMs() + std::max(timeoutMs, 0);
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
        const int err = errno;
        ::close(fd);
        if ((err != EAGAIN && err != EINTR) || nowMs() >= end) {
            errno = err == EAGAIN ? ETIMEDOUT : err;
            return -1;
        }
        ::usleep(1000);
    }
}

bool writeAll(int fd, const QByteArray& bytes, int timeoutMs) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, timeoutMs)) continue;
        return false;
    }
    return true;
}

// The buses listening before the application exists: their connections
// wait in the queue until it does.
std::set<LocalBus*>& waitingBuses() {
    static std::set<LocalBus*> buses;
    return buses;
}

// Reads what is there without waiting: appended to buffer. False when the
// peer closed or the connection broke.
bool readAvailable(int fd, QByteArray& buffer, qsizetype most = 1 << 20) {
    char chunk[16384];
    while (most > 0) {
        const ssize_t n = ::recv(fd, chunk, size_t(std::min<qsizetype>(qsizetype(sizeof chunk), most)), MSG_DONTWAIT);
        if (n > 0) {
            buffer.append(chunk, n);
            most -= n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

void sendFrame(int fd, const DdeFrame& f) {
    QByteArray bytes = EncodeDdeFrame(f);
    if (bytes.isEmpty()) bytes = EncodeDdeFrame(DdeAnswer(f, DdeKind::Nak, QStringLiteral("zu groß")));
    // A peer that takes nothing for this long is given up.
    writeAll(fd, bytes, 5000);
}

// A connection may go from inside its own notifier's signal: the notifier
// is deleted later, after it can no longer fire.
void close(int fd, std::unique_ptr<QSocketNotifier>& notifier) {
    if (notifier) {
        notifier->setEnabled(false);
        notifier.release()->deleteLater();
    }
    if (fd >= 0) ::close(fd);
}

}  // namespace

// A connection that has not yet said whether it brings a number or a conversation.
struct LocalBus::Peer {
    uint64_t id = 0;
    int fd = -1;
    QByteArray bytes;
    std::unique_ptr<QSocketNotifier> readable;
    QTimer silence;
    ~Peer() { close(fd, readable); }
};

struct LocalBus::Link {
    uint64_t id = 0;
    int fd = -1;
    std::unique_ptr<QSocketNotifier> readable;
    DdeFrameReader reader;
    QTimer idle;
    bool busy = false;      // a request is being answered (its handler may let events run)
    bool refused = false;   // sent something that is no frame: drained until it goes
    bool ended = false;     // the peer closed
    ~Link() { close(fd, readable); }
};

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
        Fd s(connectTo(path, 200));
        if (s.fd >= 0) continue;
        if (errno == ECONNREFUSED && removeSocket(path)) ++removed;
    }
    return removed;
}

std::unique_ptr<LocalBus> LocalBus::listen(const QString& directory, Receiver receiver, QString* reason) {
    if (!safeDirectory(directory, reason)) return nullptr;
    removeStale(directory);
    const QString path = directory + u'/' + ownSocketName();
    removeSocket(path);
    sockaddr_un addr;
    if (!socketAddress(path, addr)) {
        if (reason) *reason = QStringLiteral("%1: name too long").arg(path);
        return nullptr;
    }
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // Only our user may connect, whatever the directory allows.
    const bool bound = fd.fd >= 0 && ::bind(fd.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                       ::chmod(addr.sun_path, 0700) == 0 && ::listen(fd.fd, 50) == 0;
    if (!bound) {
        if (reason) *reason = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd.fd >= 0) removeSocket(path);
        return nullptr;
    }
    std::unique_ptr<LocalBus> bus(new LocalBus(path, std::move(receiver)));
    bus->listenFd_ = fd.fd;
    fd.fd = -1;
    if (HaveApplication()) {
        bus->serve();
    } else {
        // A peer that connects makes the application, which then serves it.
        static const bool polled = [] {
            AddPollWithoutApplication([] {
                for (LocalBus* b : waitingBuses()) {
                    pollfd p{b->listenFd_, POLLIN, 0};
                    if (::poll(&p, 1, 0) > 0) {
                        EnsureApplication();
                        return;
                    }
                }
            });
            WhenApplicationMade([] {
                const std::set<LocalBus*> buses = std::exchange(waitingBuses(), {});
                for (LocalBus* b : buses) b->serve();
            });
            return true;
        }();
        (void)polled;
        waitingBuses().insert(bus.get());
    }
    return bus;
}

void LocalBus::serve() {
    if (listenFd_ < 0) return;
    waitingBuses().erase(this);
    listening_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    // Connections queued meanwhile are taken by the loop's first pass.
    connect(listening_.get(), &QSocketNotifier::activated, this, [this] { accept(); });
}

LocalBus::LocalBus(QString path, Receiver receiver) : path_(std::move(path)), receiver_(std::move(receiver)) {}

LocalBus::~LocalBus() {
    *alive_ = false;
    waitingBuses().erase(this);
    listening_.reset();
    if (listenFd_ >= 0) ::close(listenFd_);
    peers_.clear();
    links_.clear();
    removeSocket(path_);
}

void LocalBus::accept() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (!peerOk(fd)) {
            ::close(fd);
            continue;
        }
        auto peer = std::make_shared<Peer>();
        peer->id = nextLink_++;
        peer->fd = fd;
        const uint64_t id = peer->id;
        // A peer that says nothing in time is dropped.
        peer->silence.setSingleShot(true);
        connect(&peer->silence, &QTimer::timeout, this, [this, id] { peers_.erase(id); });
        peer->silence.start(2000);
        peer->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(peer->readable.get(), &QSocketNotifier::activated, this, [this, id] { readPeer(id); });
        peers_.emplace(id, peer);
    }
}

void LocalBus::readPeer(uint64_t id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    std::shared_ptr<Peer> peer = it->second;
    const bool open = readAvailable(peer->fd, peer->bytes, kFrameSize);
    if (peer->bytes.size() >= 4 && peer->bytes.startsWith(QByteArray(kDdeMagic, 4))) {
        // A conversation frame: the connection becomes a link of its own.
        peers_.erase(it);
        takeLink(peer);
        return;
    }
    if (peer->bytes.size() < kFrameSize) {
        if (!open) peers_.erase(it);
        return;
    }
    const QByteArray f = peer->bytes.left(kFrameSize);
    if (!f.startsWith(QByteArray(kMagic, 4))) {
        peers_.erase(it);
        return;
    }
    const auto* u = reinterpret_cast<const unsigned char*>(f.constData());
    const uint32_t pid = uint32_t(u[4]) | uint32_t(u[5]) << 8 | uint32_t(u[6]) << 16 | uint32_t(u[7]) << 24;
    const int32_t number = int32_t(uint32_t(u[8]) | uint32_t(u[9]) << 8 | uint32_t(u[10]) << 16 | uint32_t(u[11]) << 24);
    writeAll(peer->fd, QByteArray("K", 1), 500);
    peers_.erase(it);
    if (pid != uint32_t(::getpid()) && receiver_) receiver_(number, pid);
}

void LocalBus::takeLink(std::shared_ptr<Peer> peer) {
    if (!conversations_ || int(links_.size()) >= kMaxLinks) {
        // Nobody here talks, or too many talk at once: refused with an answer.
        DdeFrame none;
        sendFrame(peer->fd, DdeAnswer(none, DdeKind::Nak,
                                      conversations_ ? QStringLiteral("zu viele Gespräche") : QStringLiteral("kein Server")));
        return;
    }
    auto link = std::make_shared<Link>();
    link->id = peer->id;
    link->fd = std::exchange(peer->fd, -1);
    link->reader.feed(peer->bytes);
    links_.emplace(link->id, link);
    link->idle.setSingleShot(true);
    link->idle.setInterval(kLinkIdleMs);
    const uint64_t id = link->id;
    connect(&link->idle, &QTimer::timeout, this, [this, id] { dropLink(id); });
    link->idle.start();
    link->readable = std::make_unique<QSocketNotifier>(link->fd, QSocketNotifier::Read);
    connect(link->readable.get(), &QSocketNotifier::activated, this, [this, id] {
        auto it = links_.find(id);
        if (it != links_.end()) readLink(it->second);
    });
    readLink(link);
}

void LocalBus::dropLink(uint64_t id) {
    auto it = links_.find(id);
    if (it == links_.end()) return;
    links_.erase(it);
    if (conversations_) conversations_(id, nullptr, [](const DdeFrame&) {});
}

void LocalBus::readLink(std::shared_ptr<Link> link) {
    // A request that lets events run may see the next bytes arrive; the
    // loop below takes them when the request has been answered.
    if (link->busy) return;
    if (link->refused) {
        // What a refused peer still sends is read and dropped, so that it can
        // read the refusal before the connection closes.
        QByteArray dropped;
        if (!readAvailable(link->fd, dropped)) dropLink(link->id);
        return;
    }
    link->busy = true;
    const std::shared_ptr<bool> alive = alive_;
    for (;;) {
        DdeFrame frame;
        const DdeFrameReader::Status st = link->reader.next(frame);
        if (st == DdeFrameReader::Status::Bad) {
            DdeFrame failed;
            failed.conversation = link->reader.failedConversation();
            failed.step = link->reader.failedStep();
            sendFrame(link->fd, DdeAnswer(failed, DdeKind::Nak, link->reader.error()));
            link->refused = true;
            QByteArray dropped;
            readAvailable(link->fd, dropped);
            // Closed soon: the peer has that long to read why.
            link->idle.start(500);
            break;
        }
        if (st == DdeFrameReader::Status::NeedMore) {
            if (link->ended) break;
            QByteArray bytes;
            if (!readAvailable(link->fd, bytes, link->reader.wanted())) link->ended = true;
            if (bytes.isEmpty()) break;
            link->reader.feed(bytes);
            continue;
        }
        link->idle.start();
        if (!IsDdeRequest(frame.kind)) {
            sendFrame(link->fd, DdeAnswer(frame, DdeKind::Nak, QStringLiteral("keine Anfrage")));
            continue;
        }
        bool answered = false;
        const std::weak_ptr<Link> target = link;
        const Reply reply = [&answered, target](const DdeFrame& answer) {
            if (answered) return;
            answered = true;
            if (auto l = target.lock(); l && !l->ended) sendFrame(l->fd, answer);
        };
        conversations_(link->id, &frame, reply);
        if (!*alive) return;   // the bus went while the request ran
        if (!answered && !link->ended) sendFrame(link->fd, DdeAnswer(frame, DdeKind::Nak, QStringLiteral("abgelehnt")));
    }
    link->busy = false;
    // The peer went: its link goes once what it sent before has been answered.
    if (link->ended && links_.count(link->id)) dropLink(link->id);
}

uint64_t LocalBus::processStart(uint32_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.read(4096);
    // The name in brackets may hold blanks and brackets: count after the last ")".
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Field 22 of the line is the 20th after the name.
    return fields.size() > 19 ? fields[19].toULongLong() : 0;
}

int LocalBus::broadcast(const QString& directory, int32_t number, int timeoutMs) {
    if (!safeDirectory(directory)) return 0;
    const QByteArray f = frame(number);
    const QString own = ownSocketName();
    int delivered = 0;
    for (const QString& n : socketsIn(directory)) {
        if (n == own) continue;
        const QString path = directory + u'/' + n;
        Fd s(connectTo(path, timeoutMs));
        if (s.fd < 0) {
            // Nobody listens there any more: the listener is gone.
            if (errno == ECONNREFUSED) removeSocket(path);
            continue;
        }
        // The receiver must be our user too: a socket someone else put there
        // gets nothing.
        if (!peerOk(s.fd)) continue;
        char answer = 0;
        if (writeAll(s.fd, f, timeoutMs) && waitFor(s.fd, POLLIN, timeoutMs) && ::recv(s.fd, &answer, 1, 0) == 1 &&
            answer == 'K')
            ++delivered;
    }
    return delivered;
}

DdeClient::DdeClient(QString directory, int timeoutMs, Idle idle)
    : directory_(std::move(directory)), timeoutMs_(std::max(timeoutMs, 1)), idle_(std::move(idle)) {}

DdeClient::~DdeClient() { close(); }

namespace {

// One runtime asked whether it serves the pair.
struct Probe {
    uint32_t pid = 0;
    uint64_t start = 0;
    int fd = -1;
    std::unique_ptr<QSocketNotifier> wake;   // lets the caller's event loop see the answer come
    DdeFrameReader reader;
    enum { Waiting, Yes, No } state = Waiting;
    bool earlier(const Probe& o) const { return start != o.start ? start < o.start : pid < o.pid; }
    ~Probe() { close(fd, wake); }
};

// The frames that came in on a connection; false when it broke off or sent garbage.
bool readFrames(int fd, DdeFrameReader& reader, const std::function<bool(const DdeFrame&)>& take) {
    for (;;) {
        DdeFrame f;
        const DdeFrameReader::Status st = reader.next(f);
        if (st == DdeFrameReader::Status::Bad) return false;
        if (st == DdeFrameReader::Status::Frame) {
            if (take(f)) return true;
            continue;
        }
        QByteArray bytes;
        const bool open = readAvailable(fd, bytes, reader.wanted());
        if (bytes.isEmpty()) return open;
        reader.feed(bytes);
    }
}

// A notifier that wakes the event loop when the connection has something to read.
std::unique_ptr<QSocketNotifier> waker(int fd) {
    return HaveApplication() ? std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read) : nullptr;
}

}  // namespace

DdeClient::Result DdeClient::connect(uint32_t conversation, const QString& application, const QString& topic) {
    close();
    // The caller's waits run the event loop, which must see the answers come.
    EnsureApplication();
    conversation_ = conversation;
    step_ = 0;
    if (!LocalBus::safeDirectory(directory_)) return {Failure::NoServer, {}};
    QElapsedTimer clock;
    clock.start();
    DdeFrame hello;
    hello.kind = DdeKind::Hello;
    hello.conversation = conversation;
    hello.application = application;
    hello.topic = topic;
    const QByteArray helloBytes = EncodeDdeFrame(hello);
    if (helloBytes.isEmpty()) return {Failure::TooLarge, {}};

    std::vector<std::unique_ptr<Probe>> probes;
    const QString own = ownSocketName();
    for (const QString& n : socketsIn(directory_)) {
        if (n == own) continue;
        bool numeric = false;
        const uint32_t pid = n.chopped(5).toUInt(&numeric);
        if (!numeric) continue;
        auto p = std::make_unique<Probe>();
        p->pid = pid;
        p->start = LocalBus::processStart(pid);
        p->fd = connectTo(directory_ + u'/' + n, 0);
        if (p->fd < 0 || !peerOk(p->fd)) continue;
        if (!writeAll(p->fd, helloBytes, timeoutMs_)) continue;
        p->wake = waker(p->fd);
        probes.push_back(std::move(p));
    }
    Probe* best = nullptr;
    for (;;) {
        bool waiting = false;
        best = nullptr;
        for (auto& p : probes) {
            if (p->state == Probe::Waiting) {
                const bool fine = readFrames(p->fd, p->reader, [&p, conversation](const DdeFrame& f) {
                    if (f.conversation != conversation || f.step != 0) return false;
                    p->state = f.kind == DdeKind::Ack ? Probe::Yes : Probe::No;
                    return true;
                });
                if (!fine && p->state == Probe::Waiting) p->state = Probe::No;
                // A decided probe wakes nobody any more.
                if (p->state != Probe::Waiting && p->wake) p->wake->setEnabled(false);
            }
            if (p->state == Probe::Yes && (!best || p->earlier(*best))) best = p.get();
        }
        // Decided when nobody started before the best one still owes an answer.
        for (auto& p : probes)
            if (p->state == Probe::Waiting && (!best || p->earlier(*best))) waiting = true;
        if (!waiting) break;
        const qint64 left = timeoutMs_ - clock.elapsed();
        if (left <= 0) break;
        if (!idle_(int(left))) return {Failure::Stopped, {}};
    }
    if (!best) return {Failure::NoServer, {}};
    for (auto& p : probes)
        if (p.get() == best) {
            socket_ = std::exchange(p->fd, -1);
            serverPid_ = p->pid;
        }
    probes.clear();
    reader_ = DdeFrameReader();
    DdeFrame open;
    open.kind = DdeKind::Connect;
    open.application = application;
    open.topic = topic;
    Result r = transact(open);
    if (!r.ok() && socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    return r;
}

DdeClient::Result DdeClient::execute(const QString& command) {
    DdeFrame f;
    f.kind = DdeKind::Execute;
    f.text = command;
    return transact(f);
}

DdeClient::Result DdeClient::poke(const QString& item, const QString& text) {
    DdeFrame f;
    f.kind = DdeKind::Poke;
    f.item = item;
    f.text = text;
    return transact(f);
}

DdeClient::Result DdeClient::request(const QString& item) {
    DdeFrame f;
    f.kind = DdeKind::Request;
    f.item = item;
    return transact(f);
}

void DdeClient::close() {
    if (socket_ < 0) return;
    DdeFrame f;
    f.kind = DdeKind::Close;
    f.conversation = conversation_;
    f.step = ++step_;
    writeAll(socket_, EncodeDdeFrame(f), 100);
    ::close(socket_);
    socket_ = -1;
}

DdeClient::Result DdeClient::transact(DdeFrame frame) {
    if (socket_ < 0) return {Failure::Gone, {}};
    frame.conversation = conversation_;
    frame.step = ++step_;
    const QByteArray bytes = EncodeDdeFrame(frame);
    if (bytes.isEmpty()) return {Failure::TooLarge, {}};
    QElapsedTimer clock;
    clock.start();
    if (!writeAll(socket_, bytes, timeoutMs_)) return {Failure::Gone, {}};
    std::unique_ptr<QSocketNotifier> wake = waker(socket_);
    std::optional<DdeFrame> answer;
    for (;;) {
        // Only the answer to this step counts; a late one to an earlier
        // step is read and dropped.
        const bool fine = readFrames(socket_, reader_, [&](const DdeFrame& f) {
            if (f.conversation != conversation_ || f.step != step_ || IsDdeRequest(f.kind)) return false;
            answer = f;
            return true;
        });
        if (answer) break;
        if (!fine) return {Failure::Gone, {}};
        const qint64 left = timeoutMs_ - clock.elapsed();
        if (left <= 0) return {Failure::Timeout, {}};
        if (!idle_(int(left))) return {Failure::Stopped, {}};
        if (socket_ < 0) return {Failure::Gone, {}};
    }
    if (answer->kind == DdeKind::Nak) return {Failure::Refused, answer->text};
    return {Failure::None, answer->text};
}

}  // namespace brenko
