#include "platform/Clock.h"

#include <QCoreApplication>
#include <cerrno>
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

int64_t Clock::bootMs() const {
    timespec ts;
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return monotonicMs();
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int Clock::setWallClock(const QDateTime& to) {
    const qint64 ms = to.toMSecsSinceEpoch();
    timespec ts;
    ts.tv_sec = time_t(ms / 1000);
    ts.tv_nsec = long(ms % 1000) * 1000000;
    return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : errno;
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
