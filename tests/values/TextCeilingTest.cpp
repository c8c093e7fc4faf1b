// The text ceiling, end to end: every way a script can grow a text stops at
// kMaxTextChars with run-time error 7, before the memory is asked for; the
// variable keeps its value and the run goes on as the user answers.
#include "tests/support/Harness.h"
#include "values/Limits.h"

namespace brenko::test {
namespace {

class TextCeilingTest : public ScriptTest {
protected:
    // K holds a million characters; the lines under test write R, which
    // starts as "alt". The error label records the error number.
    static QString script(const char* lines) {
        return QStringLiteral(".title T\nset K=[ZEICHENKETTE 1000000,x]\nset R=alt\n") + QString::fromUtf8(lines) +
               QStringLiteral("\nset W=weiter\nexit C\nlabel Laufzeitfehler\nset N=[FEHLER.NUMMER]\nreturn\n");
    }
};

TEST_F(TextCeilingTest, GrowingPastTheCeilingIsRunTimeErrorSeven) {
    struct Case {
        const char* name;
        const char* lines;
        qsizetype length;   // R's length afterwards; 3 means it kept "alt"
    } cases[] = {
        {"22 x C on 1,000 characters", "text R=[ZEICHENKETTE 1000,x]|CCCCCCCCCCCCCCCCCCCCCC", 3},
        {"hex separator", "text R=[K]|I'[K]'C", 3},
        {"replacement of every match", "text R=[K]|D'x'E'[K]'", 3},
        {"replacement of the left part",
         "set B=[ZEICHENKETTE 66200000,y]\ntext R=[K]|P'2'E'[B]'L", 3},
        {"a placeholder doubling in a loop",
         "set R=[K]\nlabel L\nset R=[R][R]\nset I=[I]+1|C\njump L|[I]<7", 64000000},
        {"a repeat count", "set R=[ZEICHENKETTE 2000000000,ab]", 3},
        {"exactly the ceiling fits, one more does not",
         "set R=[ZEICHENKETTE 33554432,ab]\nset R=[R]x", kMaxTextChars},
        {"assignment with A", "set R=[ZEICHENKETTE 40000000,x]\nset R=[R]|A", 40000000},
        {"assignment with A in a loop",
         "set R=[ZEICHENKETTE 5000000,x]\nlabel L\nset R=[R]|A\nset I=[I]+1|C\njump L|[I]<4", 40000000},
        {"assignment with A in a loop up to the ceiling",
         "set R=[ZEICHENKETTE 33554431,ab]\nlabel L\nset R=x|A\nset I=[I]+1|C\njump L|[I]<3", kMaxTextChars},
        {"a function that doubles", "set R=[ASCII-UNICODE [ZEICHENKETTE 40000000,x]]", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(script(c.lines), QStringLiteral("5"));   // Ignore
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.var("W"), QStringLiteral("weiter"));
        EXPECT_EQ(r.var("N"), QStringLiteral("7"));
        EXPECT_EQ(r.var("R").size(), c.length);
        ASSERT_EQ(r.messages(), QStringList{TextTooLongMessage() + QStringLiteral("\r\nNicht genügend Speicher")});
        EXPECT_TRUE(r.dialogs[0].contains(u"\"title\":\"Fehler\",") && r.dialogs[0].contains(u"\"icon\":\"error\"") &&
                    r.dialogs[0].contains(u"\"buttons\":\"abortretryignore\""))
            << r.dialogs[0].toStdString();
    }
    EXPECT_EQ(TextTooLongMessage(), QStringLiteral("Text zu lang (mehr als 67108864 Zeichen)!"));
}

TEST_F(TextCeilingTest, AbortEndsTheProgramAsForAnyRunTimeError) {
    auto r = run(QStringLiteral(".title T\nset R=[ZEICHENKETTE 2000000000,ab]\nset W=nie\n"));
    EXPECT_EQ(r.status, kEndUserAbort);
    EXPECT_TRUE(r.var("W").isEmpty());
    EXPECT_EQ(r.messages().size(), 1);
}

}  // namespace
}  // namespace brenko::test
