// The handle that holds a subsystem's state in the run context.
#include <gtest/gtest.h>

#include "core/Subsystem.h"

namespace brenko::test {
namespace {

struct Counted {
    explicit Counted(int& alive) : alive(alive) { ++alive; }
    ~Counted() { --alive; }
    int& alive;
};

TEST(SubsystemHandleTest, MakesOnDemandAndDeletesOnceWithTheHandle) {
    int alive = 0;
    {
        SubsystemHandle<Counted> h;
        EXPECT_FALSE(h);
        EXPECT_EQ(h.get(), nullptr);
        Counted& first = h.emplace(alive);
        EXPECT_TRUE(h);
        EXPECT_EQ(&*h, &first);
        EXPECT_EQ(alive, 1);
        h.emplace(alive);                 // a new state replaces the former one
        EXPECT_EQ(alive, 1);
        h.reset();
        EXPECT_FALSE(h);
        EXPECT_EQ(alive, 0);
        h.emplace(alive);
    }
    EXPECT_EQ(alive, 0);                  // the handle's end deletes it
}

}  // namespace
}  // namespace brenko::test
