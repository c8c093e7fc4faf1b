// Numbers sent between processes of the same user over local sockets. Every
// listener has a socket in one directory ($XDG_RUNTIME_DIR/brenko/, else
// /tmp/runtime-UID/brenko/), which must belong to us and be closed to
// everybody else; a broadcast connects to each other socket in turn. Peers
// of another user are refused on both sides, and every send waits a bounded
// time for each receiver, so a hung process never blocks the sender long.
//
// The same sockets carry DDE conversations (platform/DdeFrames.h): a
// connection whose first bytes are a DDE frame stays open for the
// conversation; its frames are read with a bound and handed to the
// conversation handler one by one.
#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sys/types.h>
#include <vector>

#include "platform/DdeFrames.h"

class QSocketNotifier;

namespace brenko {

class LocalBus : public QObject {
public:
    // number, and the sender's process id
    using Receiver = std::function<void(int32_t number, uint32_t senderPid)>;

    // Starts listening in the directory (created if missing); nothing when
    // the directory is unsafe or no socket can be made (why in *reason).
    static std::unique_ptr<LocalBus> listen(const QString& directory, Receiver receiver, QString* reason = nullptr);
    ~LocalBus() override;

    // Sends the number to every other listener; returns how many took it.
    // Nothing is sent through an unsafe directory.
    static int broadcast(const QString& directory, int32_t number, int timeoutMs = 500);
    static QString defaultDirectory();

    // The directory is ours and nobody else may enter it: owned by our user,
    // a real directory (no link), no rights for group or others. Creates it
    // (mode 0700) when missing. False with the reason otherwise.
    static bool safeDirectory(const QString& directory, QString* reason = nullptr);
    // A peer may talk to us only when it runs as our user.
    static bool peerAllowed(uid_t peerUid) { return peerUid == ::getuid(); }
    // Removes the sockets of listeners that are gone (nobody accepts a
    // connection any more); returns how many.
    static int removeStale(const QString& directory);

    QString socketPath() const { return path_; }

    // A request of a conversation (request null: the peer left). The handler
    // answers through reply, at most once; a request it leaves unanswered is
    // refused. link tells the connections apart.
    using Reply = std::function<void(const DdeFrame& answer)>;
    using Conversations = std::function<void(uint64_t link, const DdeFrame* request, const Reply& reply)>;
    void serveConversations(Conversations handler) { conversations_ = std::move(handler); }
    // Connections with conversations at once; one more is refused.
    static constexpr int kMaxLinks = 64;
    // A conversation silent this long is dropped.
    static constexpr int kLinkIdleMs = 60000;
    int openLinks() const { return int(links_.size()); }

    // The start of a process in clock ticks since boot (0 when unknown): the
    // runtime started first is the one that answers.
    static uint64_t processStart(uint32_t pid);

private:
    struct Link;
    struct Peer;
    LocalBus(QString path, Receiver receiver);
    // Hands the listening socket to the event loop.
    void serve();
    void accept();
    void readPeer(uint64_t id);
    void takeLink(std::shared_ptr<Peer> peer);
    void readLink(std::shared_ptr<Link> link);
    void dropLink(uint64_t id);
    QString path_;
    Receiver receiver_;
    Conversations conversations_;
    std::map<uint64_t, std::shared_ptr<Peer>> peers_;   // connected, not yet said what they want
    std::map<uint64_t, std::shared_ptr<Link>> links_;
    uint64_t nextLink_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int listenFd_ = -1;
    std::unique_ptr<QSocketNotifier> listening_;   // once the event loop serves the socket
};

// The client side of a DDE conversation with another runtime. Every wait is
// bounded by the time-out and lets the caller's events run through idle.
class DdeClient {
public:
    enum class Failure {
        None,
        NoServer,   // no runtime serves the application and topic
        Timeout,    // no answer in time
        Refused,    // the server refused (text: why)
        Gone,       // the server's connection broke off
        TooLarge,   // the frame would exceed kDdeMaxPayload
        Stopped,    // idle said stop (the program ends)
    };
    struct Result {
        Failure failure = Failure::None;
        QString text;
        bool ok() const { return failure == Failure::None; }
    };
    // Lets events run for at most ms milliseconds; false: stop waiting.
    using Idle = std::function<bool(int ms)>;

    DdeClient(QString directory, int timeoutMs, Idle idle);
    ~DdeClient();
    DdeClient(const DdeClient&) = delete;
    DdeClient& operator=(const DdeClient&) = delete;

    // Asks every other runtime in the directory at once; the earliest started
    // that serves application and topic gets the conversation.
    Result connect(uint32_t conversation, const QString& application, const QString& topic);
    Result execute(const QString& command);
    Result poke(const QString& item, const QString& text);
    Result request(const QString& item);
    // Ends the conversation (the server hears of it); waits for nothing.
    void close();
    bool isOpen() const { return socket_ >= 0; }
    uint32_t serverPid() const { return serverPid_; }

private:
    Result transact(DdeFrame frame);
    QString directory_;
    int timeoutMs_;
    Idle idle_;
    int socket_ = -1;   // the conversation's connection
    DdeFrameReader reader_;
    uint32_t conversation_ = 0;
    uint32_t step_ = 0;
    uint32_t serverPid_ = 0;
};

}  // namespace brenko
