// Command 31 end to end: pauses, condition and key waits, blocking waits,
// the endless wait and the Timer1 continuation in the main flow and in
// handlers.
#include <QTime>
#include <QTimer>

#include "core/ServiceForm.h"
#include "core/Waits.h"
#include "platform/Keys.h"
#include "tests/core/WaitTestSupport.h"

namespace brenko::test {
namespace {

// Monotonic time runs a second per reading: a blocking wait of 65 seconds
// takes a blink.
class LeapingClock : public Clock {
public:
    int64_t monotonicMs() const override { return last += 1000; }
    mutable int64_t last = 0;
};

// The wall clock starts at the given time on the last day of February and
// runs ten times as fast as real time; monotonic time is real.
class FastWallClock : public Clock {
public:
    explicit FastWallClock(QTime start) : start_(QDate(2024, 2, 29), start) { real_.start(); }
    QDateTime now() const override { return start_.addMSecs(real_.elapsed() * 10); }

private:
    QDateTime start_;
    QElapsedTimer real_;
};

// The wall clock stands still until the test moves it.
class ManualClock : public Clock {
public:
    explicit ManualClock(QTime start) : now_(QDate(2024, 2, 29), start) {}
    QDateTime now() const override { return now_; }
    void set(QTime t) { now_.setTime(t); }

private:
    QDateTime now_;
};

using WaitTest = WaitingScriptTest;

TEST_F(WaitTest, PauseLengths) {
    // P'0' does not wait at all.
    auto none = start(QStringLiteral(".title T\nwait P'0'\nmsg danach\n"));
    EXPECT_EQ(none.status, 7);
    EXPECT_EQ(none.messages(), QStringList{"danach"});

    // P'100' waits the longest period, 65 seconds, on Timer1...
    auto timed = start(QStringLiteral(".title T\nwait P'100'\nmsg danach\n"));
    EXPECT_EQ(timed.status, -1);
    ASSERT_TRUE(ActiveWait(*timed.rt));
    EXPECT_EQ(ActiveWait(*timed.rt)->periodMs, 65000);
    EXPECT_EQ(ServiceForm(*timed.rt).Timer1.interval(), 65000);
    EXPECT_TRUE(ServiceForm(*timed.rt).Timer1.isActive());

    // ...and blocking, measured on the monotonic clock.
    auto clock = std::make_unique<LeapingClock>();
    LeapingClock* c = clock.get();
    auto blocking = start(QStringLiteral(".title T\nwait P'100'B\nmsg danach\n"), std::move(clock));
    EXPECT_EQ(blocking.status, 7);
    EXPECT_GT(c->last, 65000);
    EXPECT_LE(c->last, 68000);
}

TEST_F(WaitTest, TimedPauseContinuesTheMainFlow) {
    auto r = start(QStringLiteral(".title T\nset L=a\nwait P'0,05'\nset L=[L]b\nmsg [L]\n"));
    ASSERT_EQ(r.status, -1);
    EXPECT_TRUE(r.messages().isEmpty());
    finish(r);
    EXPECT_EQ(r.messages(), QStringList{"ab"});
    EXPECT_EQ(r.status, 7);
    EXPECT_FALSE(ActiveWait(*r.rt));

    // A wait inside a subroutine of the main flow keeps its call: the return
    // after the continuation goes back to the caller.
    auto sub = start(QStringLiteral(".title T\nset L=a\ncall Sub\nset L=[L]c\nmsg [L]\nexit C\n"
                                    "label Sub\nwait P'0,05'\nset L=[L]b\nreturn\n"));
    ASSERT_EQ(sub.status, -1);
    finish(sub);
    EXPECT_EQ(sub.messages(), QStringList{"abc"});
    EXPECT_EQ(sub.status, 2);
}

TEST_F(WaitTest, ConditionWaitEndsAfterAPostedEventSetsTheVariable) {
    auto r = start(QStringLiteral(".title T\nset Fertig=0\nwait A'[Fertig]'\nmsg weiter [Fertig]\nexit C\n"
                                  "label Setze\nset Fertig=1\nreturn\n"));
    ASSERT_EQ(r.status, -1);
    ASSERT_TRUE(ActiveWait(*r.rt));
    EXPECT_EQ(ActiveWait(*r.rt)->periodMs, 250);
    EXPECT_EQ(ActiveWait(*r.rt)->condition, QStringLiteral("A'[Fertig]'"));   // stored, unsubstituted
    pumpFor(300);
    EXPECT_FALSE(r.rt->run.ended);   // the condition is checked again and again
    ASSERT_TRUE(PostEvent(*r.rt, QStringLiteral("Setze"), 20));
    finish(r);
    EXPECT_EQ(r.messages(), QStringList{"weiter 1"});
    EXPECT_EQ(r.status, 2);
}

TEST_F(WaitTest, BlockingWaitLetsEventsRunUnlessMessagesAreSwitchedOff) {
    struct Case {
        const char* listing;
        int status;        // what StartRuntime returns
        const char* seen;  // L when the main flow shows it
    };
    const Case cases[] = {
        // B: the handler runs inside the wait; the main flow never left the executor.
        {"set L=-\n9 H\nwait P'0,3'B\nmsg [L]\n", 2, "h"},
        // Without B the executor returns; the handler runs from the message loop.
        {"set L=-\n9 H\nwait P'0,3'\nmsg [L]\n", -1, "h"},
        // No message processing: the event waits until the executor returns.
        {"errors X\nset L=-\n9 H\nwait P'0,3'B\nmsg [L]\n", 2, "-"},
    };
    for (const Case& c : cases) {
        auto r = start(QStringLiteral(".title T\n") + QString::fromUtf8(c.listing) +
                       QStringLiteral("exit C\nlabel H\nset L=h\nreturn\n"));
        EXPECT_EQ(r.status, c.status) << c.listing;
        if (r.status == -1) finish(r);
        EXPECT_EQ(r.messages(), QStringList{QString::fromUtf8(c.seen)}) << c.listing;
    }
}

TEST_F(WaitTest, WaitInAHandlerContinuesAsAHandler) {
    // The handler waits inside a subroutine; its continuation runs as a
    // handler, so the subroutine's return ends it.
    auto r = start(QStringLiteral(".title T\nset L=\nwait E\n"
                                  "label H\nset L=[L]h\ncall Sub\nset L=[L]x\nreturn\n"
                                  "label Sub\nwait P'0,05'\nset L=[L]w\nreturn\n"
                                  "label Ende\nmsg [L]\nexit C\n"));
    ASSERT_EQ(r.status, -1);
    ASSERT_TRUE(PostEvent(*r.rt, QStringLiteral("H"), 1));
    ASSERT_TRUE(pumpUntil([&] { return r.rt->vars.get(QStringLiteral("L")) == u"hw"; }));
    EXPECT_EQ(r.rt->calls.depth(), 0);
    EXPECT_FALSE(r.rt->events.handlerRunning);
    ASSERT_TRUE(PostEvent(*r.rt, QStringLiteral("Ende"), 1));
    finish(r);
    EXPECT_EQ(r.messages(), QStringList{"hw"});
}

TEST_F(WaitTest, AHandlersWaitParksTheMainFlowsWait) {
    // A handler's wait replaces the main flow's wait on Timer1; the main flow
    // must go on once the handler's wait has continued, not be lost.
    auto r = start(QStringLiteral(".title T\nset L=\nset Fertig=0\nwait A'[Fertig]'\nmsg [L]\nexit C\n"
                                  "label H\nset L=[L]h\nwait P'0,1'\nset L=[L]w\nset Fertig=1\nreturn\n"));
    ASSERT_EQ(r.status, -1);
    ASSERT_TRUE(PostEvent(*r.rt, QStringLiteral("H"), 1));
    ASSERT_TRUE(pumpUntil([&] { return r.rt->vars.get(QStringLiteral("L")) == u"h"; }));
    ASSERT_TRUE(ActiveWait(*r.rt));
    EXPECT_TRUE(ActiveWait(*r.rt)->inHandler);
    ASSERT_TRUE(ParkedWait(*r.rt));
    EXPECT_EQ(ParkedWait(*r.rt)->line, 2);   // the wait line of the main flow
    finish(r);
    EXPECT_EQ(r.messages(), QStringList{"hw"});
    EXPECT_EQ(r.status, 2);
}

TEST_F(WaitTest, MainFlowContinuesNestedInAHandlerAndGivesItsLineBack) {
    // Timer1 fires while a handler blocks; the main flow goes on inside and
    // waits again; the handler must then go on at its own next line.
    auto r = start(QStringLiteral(".title T\nset L=\nwait P'0,05'\nset L=[L]m\nwait E\nmsg nie\nexit C\n"
                                  "label H\nwait P'0,3'B\nset L=[L]h\nmsg [L]\nexit C\n"));
    ASSERT_EQ(r.status, -1);
    ASSERT_TRUE(PostEvent(*r.rt, QStringLiteral("H"), 1));
    finish(r);
    EXPECT_EQ(r.messages(), QStringList{"mh"});
}

TEST_F(WaitTest, ALaterHandlerWaitReplacesAnEarlierOne) {
    // Between handlers the rule stays: the newer wait wins, the older
    // handler's rest is dropped.
    auto r = start(QStringLiteral(".title T\nset L=\nwait E\n"
                                  "label A\nwait P'0,2'\nset L=[L]a\nreturn\n"
                                  "label B\nwait P'0,05'\nset L=[L]b\nreturn\n"));
    ASSERT_EQ(r.status, -1);
    ASSERT_TRUE(PostEvent(*r.rt, QStringLiteral("A"), 1));
    ASSERT_TRUE(pumpUntil([&] { return ActiveWait(*r.rt).has_value(); }));
    ASSERT_TRUE(PostEvent(*r.rt, QStringLiteral("B"), 1));
    pumpFor(500);
    EXPECT_EQ(r.rt->vars.get(QStringLiteral("L")), QStringLiteral("b"));
    EXPECT_FALSE(ActiveWait(*r.rt));
    EXPECT_FALSE(ParkedWait(*r.rt));
}

TEST_F(WaitTest, EndlessWait) {
    // In the main flow: the executor returns, handlers run from the message loop.
    auto r = start(QStringLiteral(".title T\nwait E\nmsg nie\nlabel H\nwait E\nmsg nach\nreturn\n"
                                  "label Ende\nmsg ende\nexit C\n"));
    ASSERT_EQ(r.status, -1);
    EXPECT_FALSE(ActiveWait(*r.rt));
    // In a handler: refused, and the handler stops there.
    ASSERT_TRUE(PostEvent(*r.rt, QStringLiteral("H"), 1));
    ASSERT_TRUE(pumpUntil([&] { return !dialogLog(r).isEmpty(); }));
    pumpFor(50);
    EXPECT_FALSE(r.rt->run.ended);
    ASSERT_TRUE(PostEvent(*r.rt, QStringLiteral("Ende"), 1));
    finish(r);
    ASSERT_EQ(r.dialogs.size(), 2);
    EXPECT_EQ(r.dialogs[0],
              QStringLiteral("{\"kind\":\"message\",\"title\":\"Fehler!\",\"text\":\"Endlos warten in Unterprogramm "
                             "ungültig (\\\"Zurück\\\" verwenden!)!\",\"icon\":\"error\",\"buttons\":\"ok\",\"answer\":1}"));
    EXPECT_EQ(r.messages().last(), QStringLiteral("ende"));
    EXPECT_EQ(r.status, 2);
}

TEST_F(WaitTest, BlockingWaitAcrossMidnightEndsOnTime) {
    // The pause counts on the monotonic clock while the time of day wraps.
    const QString file = build(QStringLiteral(".title T\nwait P'0,3'B\nmsg danach\n"));
    auto rt = makeRuntime();
    auto clock = std::make_unique<FastWallClock>(QTime(23, 59, 59, 500));
    const FastWallClock* c = clock.get();
    rt->services.clock = std::move(clock);
    // A wait that hangs is stopped here, so that the test fails instead.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { rt->run.stop = true; });
    watchdog.start(5000);
    QElapsedTimer real;
    real.start();
    const int status = StartRuntime(*rt, StartInfo{file, QString()});
    EXPECT_LT(real.elapsed(), 5000);
    EXPECT_GE(real.elapsed(), 300);
    EXPECT_EQ(status, 7);
    EXPECT_LT(c->now().time(), QTime(0, 1));   // midnight has passed meanwhile
}

TEST_F(WaitTest, TimeOfDayWait) {
    // Timer1's job is run by hand, so no tick depends on real time.
    auto clock = std::make_unique<ManualClock>(QTime(12, 0, 0));
    ManualClock* c = clock.get();
    auto r = start(QStringLiteral(".title T\nwait T'12:00:01'\nmsg danach\n"), std::move(clock));
    ASSERT_EQ(r.status, -1);
    F_WSSonst& form = ServiceForm(*r.rt);
    ASSERT_TRUE(form.onTimer1);
    EXPECT_TRUE(form.Timer1.isActive());
    form.onTimer1(*r.rt);
    EXPECT_FALSE(r.rt->run.ended);   // 12:00:00 is not yet the time
    c->set(QTime(12, 0, 1));
    form.onTimer1(*r.rt);
    ASSERT_TRUE(r.rt->run.ended);
    EXPECT_EQ(r.rt->run.endReason, kEndRanOff);
    r.dialogs = dialogLog(r);
    EXPECT_EQ(r.messages(), QStringList{"danach"});
}

TEST_F(WaitTest, KeyWaitWithModifierRequirement) {
    // Keys go down in our own windows; the record sees them through the
    // application's event filter, here fed directly.
    // before the wait: forgotten by the first test
    prepare = [](Runtime& rt) { rt.services.keys.keyDown(kVkReturn, 0); };
    auto r = start(QStringLiteral(".title T\nwait Q'0'K'13'\nmsg Enter\n"));
    KeyState& keys = r.rt->services.keys;
    ASSERT_EQ(r.status, -1);
    EXPECT_EQ(ActiveWait(*r.rt)->periodMs, 10);
    keys.keyDown(kVkShift, kModShift);
    keys.keyDown(kVkReturn, kModShift);
    keys.keyUp(kVkReturn);
    keys.keyUp(kVkShift);
    pumpFor(100);
    EXPECT_FALSE(r.rt->run.ended);   // Shift and Enter is not Enter alone
    keys.keyDown(kVkReturn, 0);
    keys.keyUp(kVkReturn);
    finish(r);
    EXPECT_EQ(r.messages(), QStringList{"Enter"});
}

TEST_F(WaitTest, ConditionOptions) {
    // Each row: a condition that holds at once (the wait ends without
    // leaving the executor) or not (it waits).
    struct Case {
        const char* condition;
        bool holds;
    };
    const Case cases[] = {
        {"A'1'", true},         {"A'0'", false},           {"A''", false},     {"A'0'A'2>1'", true},
        {"X'1'", false},        {"Q'-1'Y", false},         {"L C'Gibt es nicht*'", true},
        {"T'00:00:00'", true},  {"C'Gibt es nicht*'", false},
    };
    for (const Case& c : cases) {
        auto r = start(QStringLiteral(".title T\nwait ") + QString::fromUtf8(c.condition) + QStringLiteral("\nmsg x\n"));
        EXPECT_EQ(r.status, c.holds ? 7 : -1) << c.condition;
    }
    // Y: any key down now with the required modifiers.
    prepare = [](Runtime& rt) { rt.services.keys.keyDown(65, 0); };
    EXPECT_EQ(start(QStringLiteral(".title T\nwait Q'0'Y\nmsg x\n")).status, 7);
    EXPECT_EQ(start(QStringLiteral(".title T\nwait Q'1'Y\nmsg x\n")).status, -1);
}

}  // namespace
}  // namespace brenko::test
