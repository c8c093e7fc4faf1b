#include "platform/Clock.h"

#include <QCoreApplication>
#include <time.h>

namespace brenko {

namespace {
int64_t monoNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

int64_t Clock::monotonicMs() const { return monoNs() / 1000000; }

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }

double Clock::secondsSinceMidnight() const {
    QTime t = now().time();
    return t.msecsSinceStartOfDay() / 1000.0;
}

EventPump& EventPump::instance() {
    static EventPump p;
    return p;
}

void EventPump::pump() {
    wanted_ = false;
    lastNs_ = monoNs();
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void EventPump::pumpIfDue() {
    // clock_gettime is served by the vDSO: no system call.
    if (wanted_ || monoNs() - lastNs_ >= int64_t(intervalMs_) * 1000000) pump();
}

}  // namespace brenko
