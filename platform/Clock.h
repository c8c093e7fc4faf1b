// Time for the runtime: a monotonic clock for waits and timers (never fooled
// by midnight or a changed system clock) and the wall clock for dates.
#pragma once
#include <QDateTime>
#include <cstdint>

namespace brenko {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t monotonicMs() const;
    virtual QDateTime now() const;
    // Seconds since midnight, as the classic Timer function counts them.
    double secondsSinceMidnight() const;
    // Milliseconds since the system started, time in suspend included.
    virtual int64_t bootMs() const;
    // Sets the system's wall clock; 0, or the errno of the refusal (EPERM
    // without the right to). Tests put a clock in whose setter records.
    virtual int setWallClock(const QDateTime& to);
};

// Lets window messages be processed between script lines without paying for
// a pass through the event loop on every line: a pass happens when someone
// asked for one, or when a short interval has passed since the last. A pass
// that costs more (painting a window of thousands of elements) waits longer
// for the next, so that painting takes a bounded share of a busy script's
// time however many elements the windows hold.
class EventPump {
public:
    // One per process, not per runtime: it paces the process's one Qt event
    // loop, which every runtime in the process shares.
    static EventPump& instance();
    // Cheap; call after every script line.
    void maybePump() {
        if ((++ticks_ & 63u) == 0 || wanted_) pumpIfDue();
    }
    // Process pending messages now.
    void pump();
    // Ask for a pass at the next line (posting an event, changing a window).
    void want() { wanted_ = true; }
    void setIntervalMs(int ms) { intervalMs_ = ms; }

private:
    void pumpIfDue();
    bool wanted_ = false;
    unsigned ticks_ = 0;    // script lines run
    int64_t lastNs_ = 0;
    int64_t pauseNs_ = 0;   // after the last pass, by its cost
    int intervalMs_ = 2;
};

}  // namespace brenko
