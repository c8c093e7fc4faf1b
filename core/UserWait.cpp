#include "core/UserWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include "core/Runtime.h"
#include "core/ProgramEnd.h"
#include "core/ServiceForm.h"
#include "platform/Application.h"

namespace brenko {

namespace {

// A delayed event (Timer3, 20 ms) or a pause on Timer1 that ends within this
// time still belongs to the action that caused it.
constexpr int kSettleLimitMs = 2000;

bool delayedPending(Runtime& rt) {
    if (!rt.service || rt.run.ended) return false;
    if (rt.service->Timer3.isActive()) return true;
    const auto& w = rt.service->waits->active;
    return w && w->pause && rt.service->Timer1.isActive() &&
           w->dueMs - rt.services.clock->monotonicMs() <= kSettleLimitMs;
}

void pumpFor(int ms) {
    QEventLoop loop;
    loop.processEvents(QEventLoop::AllEvents, ms);
    if (ms > 0) QThread::msleep(1);
}

}  // namespace

void SettleEvents(Runtime& rt, int atLeastMs) {
    EnsureApplication();
    QElapsedTimer t;
    t.start();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pumpFor(0);
    while (!rt.run.ended && (t.elapsed() < atLeastMs || (delayedPending(rt) && t.elapsed() < atLeastMs + kSettleLimitMs)))
        pumpFor(5);
    if (!rt.run.ended) {
        QCoreApplication::sendPostedEvents();
        pumpFor(0);
    }
}

void WaitForUser(Runtime& rt, const std::function<bool()>& done) {
    if (!rt.run.ended && !done()) EnsureApplication();
    while (!rt.run.ended && !done()) {
        if (rt.user) {
            SettleEvents(rt);
            if (rt.run.ended || done()) break;
            if (!rt.user->next(rt)) {
                // Nothing the user can do any more: the program ends as if
                // its last window had been closed.
                rt.run.endReason = kEndUserAbort;
                EndProgram(rt, 1);
                break;
            }
            SettleEvents(rt);
        } else {
            QEventLoop loop;
            loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            // Outside exec() Qt leaves deleteLater() to us.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

}  // namespace brenko
