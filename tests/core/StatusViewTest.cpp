// The status window's seam: who hears of a change, and how often the window
// on screen is painted.
#include <gtest/gtest.h>

#include "core/Runtime.h"
#include "core/StatusView.h"

namespace brenko {
namespace {

class SetClock : public Clock {
public:
    int64_t monotonicMs() const override { return now; }
    int64_t now = 1000;
};

struct Seam {
    Runtime rt;
    SetClock* clock = nullptr;
    std::vector<StatusView> painted;
    explicit Seam(bool batch, bool window) {
        auto c = std::make_unique<SetClock>();
        clock = c.get();
        rt.services.clock = std::move(c);
        rt.services.dialogs = std::make_unique<BatchDialogs>(std::vector<AnswerItem>{}, nullptr);
        rt.options.batch = batch;
        if (window) rt.statusWindow.present = [this](Runtime&, const StatusView& v) { painted.push_back(v); };
    }
    qsizetype lines() { return static_cast<BatchDialogs&>(rt.dialogs()).log().size(); }
};

StatusView withValue(int value) {
    StatusView v;
    v.value = value;
    v.visible = true;
    return v;
}

TEST(StatusWindowTest, OnScreenAtMostOnePaintPerInterval) {
    Seam s(false, true);
    UpdateStatus(s.rt, withValue(1));
    s.clock->now += 50;
    UpdateStatus(s.rt, withValue(2));
    s.clock->now += 40;
    UpdateStatus(s.rt, withValue(3));
    ASSERT_EQ(s.painted.size(), 1u);
    EXPECT_EQ(s.painted[0].value, 1);
    FlushStatus(s.rt);   // the held change is shown at the end
    ASSERT_EQ(s.painted.size(), 2u);
    EXPECT_EQ(s.painted[1].value, 3);
    FlushStatus(s.rt);
    UpdateStatus(s.rt, withValue(3));   // no change, nothing to paint
    s.clock->now += kStatusPaintMs;
    UpdateStatus(s.rt, withValue(4));
    EXPECT_EQ(s.painted.size(), 3u);
    EXPECT_EQ(s.lines(), 0);
}

TEST(StatusWindowTest, UnattendedEveryChangeIsALine) {
    for (bool window : {false, true}) {
        Seam s(true, window);
        for (int v : {1, 2, 2, 3}) UpdateStatus(s.rt, withValue(v));
        EXPECT_EQ(s.lines(), 3) << window;
        EXPECT_EQ(s.painted.size(), window ? 3u : 0u);
    }
    // Without a window the dialog service hears of each change in any mode.
    Seam s(false, false);
    UpdateStatus(s.rt, withValue(1));
    UpdateStatus(s.rt, withValue(2));
    EXPECT_EQ(s.lines(), 2);
}

}  // namespace
}  // namespace brenko
