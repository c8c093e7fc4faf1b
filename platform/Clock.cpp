#include "platform/Clock.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <algorithm>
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
    const unsigned lines = ticks_;
    const int64_t start = monoNs();
    lastNs_ = start;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    else PollWithoutApplication();
    const int64_t now = monoNs();
    lastNs_ = now;
    // The next pass waits three times as long as this one took, so that the
    // windows take at most a quarter of a busy script's time. A pass that
    // ran script lines (an event handler) says nothing about what the
    // windows cost.
    constexpr int64_t kLongestPauseNs = 500'000'000;
    pauseNs_ = lines == ticks_ ? std::min((now - start) * 3, kLongestPauseNs) : 0;
}

void EventPump::pumpIfDue() {
    // clock_gettime is served by the vDSO: no system call.
    if (wanted_ || monoNs() - lastNs_ >= std::max(int64_t(intervalMs_) * 1000000, pauseNs_)) pump();
}

}  // namespace brenko
