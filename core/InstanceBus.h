// Messages between runtime instances of the same user. Every instance
// listens on a local socket in $XDG_RUNTIME_DIR/brenko/ (mode 0700); sending
// connects to each other instance's socket in turn. A peer of another user is
// refused, and every send waits a bounded time for each receiver, so a hung
// instance never blocks the sender for long.
#pragma once
#include <QLocalServer>
#include <QString>
#include <memory>

namespace brenko {

struct Runtime;

class InstanceBus : public QObject {
public:
    // Starts listening; nothing (a null bus) when no socket can be made.
    static std::unique_ptr<InstanceBus> start(Runtime& rt);
    ~InstanceBus() override;

    // Sends the number to every other instance; returns how many took it.
    static int broadcast(const QString& directory, int32_t number, int timeoutMs = 500);
    static QString directory();
    QString socketPath() const { return path_; }

private:
    InstanceBus(Runtime& rt, QString path);
    void accept();
    Runtime& rt_;
    QString path_;
    QLocalServer server_;
};

// The number arrived: "ExterneMeldung" holds it and "ExterneMeldungEmpfangen"
// is raised shortly after from the message loop.
void DeliverInstanceMessage(Runtime& rt, int32_t number);

// Sends from this instance (the assignment to "ExterneMeldung").
int SendInstanceMessage(Runtime& rt, int32_t number);

}  // namespace brenko
