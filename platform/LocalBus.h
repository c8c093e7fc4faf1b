// Numbers sent between processes of the same user over local sockets. Every
// listener has a socket in one directory ($XDG_RUNTIME_DIR/brenko/, else
// /tmp/runtime-UID/brenko/), which must belong to us and be closed to
// everybody else; a broadcast connects to each other socket in turn. Peers
// of another user are refused on both sides, and every send waits a bounded
// time for each receiver, so a hung process never blocks the sender long.
#pragma once
#include <QLocalServer>
#include <QString>
#include <functional>
#include <memory>
#include <sys/types.h>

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

private:
    LocalBus(QString path, Receiver receiver);
    void accept();
    QString path_;
    Receiver receiver_;
    QLocalServer server_;
};

}  // namespace brenko
