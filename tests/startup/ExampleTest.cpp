#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class ExampleTest : public ScriptTest {};

// The bundled example keeps working: it counts, remembers its runs in Brenko.INI and greets.
TEST_F(ExampleTest, HelloRunsTwice) {
    const QString listing = fixture(QStringLiteral("../examples/hello.lst"));
    auto first = run(listing);
    EXPECT_EQ(first.status, 7);
    EXPECT_EQ(first.messages(), QStringList{"Hallo Welt!\r\nGrüße aus Brenko.\r\nSumme 1 bis 10: 55"});
    auto second = run(listing);
    EXPECT_EQ(second.messages(), QStringList{"Hallo Welt!\r\nDies ist Lauf Nummer 2.\r\nSumme 1 bis 10: 55"});
}

}  // namespace
}  // namespace brenko::test
