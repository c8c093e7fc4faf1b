// Support for tests of scripts that wait: start a script that may leave the
// executor, then run the message loop until it ends.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <span>

#include "core/Events.h"
#include "tests/support/Harness.h"

namespace brenko::test {

// Runs the message loop until pred holds or timeoutMs has passed; the
// result is pred's last value.
inline bool pumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
    return true;
}

inline void pumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
}

inline QStringList dialogLog(const ScriptResult& r) { return static_cast<BatchDialogs&>(r.rt->dialogs()).log(); }

// Test command 9: posts the event named by its argument (20 ms).
inline int postCommand(Runtime& rt, const QString& arg) {
    PostEvent(rt, arg, 20);
    return 0;
}

class WaitingScriptTest : public ScriptTest {
protected:
    // Starts the script; status is -1 while it waits.
    ScriptResult start(const QString& listing, std::unique_ptr<Clock> clock = nullptr,
                       const QString& answers = QString()) {
        const QString file = build(listing);
        ScriptResult r;
        r.rt = makeRuntime(answers);
        if (clock) r.rt->services.clock = std::move(clock);
        const CommandRow row{CommandId::Unassigned, postCommand, ArgPrep::Substitute};
        r.rt->commands.add(std::span(&row, 1));
        r.status = StartRuntime(*r.rt, StartInfo{file, QString()});
        r.dialogs = dialogLog(r);
        return r;
    }
    // Runs the message loop until the program has ended.
    static void finish(ScriptResult& r, int timeoutMs = 5000) {
        EXPECT_TRUE(pumpUntil([&] { return r.rt->run.ended; }, timeoutMs)) << "the script did not end";
        r.dialogs = dialogLog(r);
        if (r.rt->run.ended) r.status = r.rt->run.endReason;
    }
};

}  // namespace brenko::test
