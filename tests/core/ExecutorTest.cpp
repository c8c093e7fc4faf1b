#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class ExecutorTest : public ScriptTest {};

TEST_F(ExecutorTest, RunsOffItsLastLineWithEndReasonSeven) {
    auto r = run(QStringLiteral(".title T\nset A=1\nset B=[A]2\n"));
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.var("B"), QStringLiteral("12"));
    EXPECT_TRUE(r.rt->run.ended);
}

}  // namespace
}  // namespace brenko::test
