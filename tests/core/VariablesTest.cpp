// The variable store and its script-level operations.
#include "tests/support/Harness.h"
#include "core/Variables.h"

namespace brenko::test {
namespace {

// Shorthand used throughout these tests to turn a UTF-8 literal, umlauts and ß included, into a
// QString.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class VariablesTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Each test gets its own runtime, created after the base class's set-up, so variables
        // stored by one test never reach another.
        rt = makeRuntime();
    }
    std::unique_ptr<Runtime> rt;
};

// Storing trims the name and upper-cases it, while reading only upper-cases it: " summe" keeps its
// blank and misses "SUMME". Upper-casing leaves ß as ß, so "GRÖSSE" is another name.
TEST_F(VariablesTest, StoringTrimsAndUpperCasesButReadingDoesNotTrim) {
    SetVar(*rt, q(" Summe "), q("5"));
    EXPECT_EQ(GetVar(*rt, q("summe")), q("5"));
    EXPECT_EQ(GetVar(*rt, q(" summe")), QString());
    SetVar(*rt, q("größe"), q("x"));
    EXPECT_EQ(GetVar(*rt, q("GRÖßE")), q("x"));     // ß has no upper case here
    EXPECT_EQ(GetVar(*rt, q("GRÖSSE")), QString());
    SetVar(*rt, q("Meine Variable"), q("mv"));
    SetVar(*rt, q("A$"), q("roh"));
    SetVar(*rt, q("A"), q("gekocht"));
    EXPECT_EQ(GetVar(*rt, q("MEINE VARIABLE")), q("mv"));
    EXPECT_EQ(GetVar(*rt, q("a$")), q("roh"));
    EXPECT_EQ(GetVar(*rt, q("NIE")), QString());
    EXPECT_EQ(GetVar(*rt, QString()), QString());
    // Even a store that has only been filled by SetVar begins with a row whose name is empty.
    EXPECT_EQ(rt->vars.rows().front().name, QString());
}

// The blank first row is indexed under a null name. A view without any data
// and an empty one with data must both find it, and hashing the first must
// not touch the data it does not have.
TEST_F(VariablesTest, TheEmptyNameIsFoundWithAndWithoutData) {
    rt->vars.setAt(0, q("leer"));
    EXPECT_EQ(HashName(QStringView()), HashName(QStringView(u"")));
    EXPECT_EQ(rt->vars.get(QStringView()), q("leer"));
    EXPECT_EQ(rt->vars.get(QStringView(u"")), q("leer"));
    EXPECT_EQ(GetVar(*rt, QString()), q("leer"));
}

// Numbers are written with a decimal comma. A float gives seven significant digits (0,3333333) and
// a double gives fifteen (0,333333333333333). A 64-bit integer is written in full: 2^40 is
// 1099511627776.
TEST_F(VariablesTest, NumbersBecomeTextInTheLocaleForm) {
    SetVar(*rt, q("H"), 0.5);
    SetVar(*rt, q("W"), -1);
    SetVar(*rt, q("S"), 1.0f / 3.0f);
    SetVar(*rt, q("D"), 1.0 / 3.0);
    SetVar(*rt, q("G"), qint64(1) << 40);
    EXPECT_EQ(GetVar(*rt, q("H")), q("0,5"));
    EXPECT_EQ(GetVar(*rt, q("W")), q("-1"));
    EXPECT_EQ(GetVar(*rt, q("S")), q("0,3333333"));
    EXPECT_EQ(GetVar(*rt, q("D")), q("0,333333333333333"));
    EXPECT_EQ(GetVar(*rt, q("G")), q("1099511627776"));
}

// AddToVar hands back the sum as a float and stores it as text: 5 + 1,5 gives 6,5, read back as
// "6,5". A missing name gives 0 and creates no variable. Text that is not a number, or is empty,
// gives no value and stays as it was.
TEST_F(VariablesTest, AddToVarNeedsAnExistingNumber) {
    SetVar(*rt, q("I"), q("5"));
    auto r = AddToVar(*rt, q("i"), 1.5);
    ASSERT_TRUE(r.has_value());
    EXPECT_FLOAT_EQ(*r, 6.5f);
    EXPECT_EQ(GetVar(*rt, q("I")), q("6,5"));

    EXPECT_EQ(AddToVar(*rt, q("FEHLT"), 1), std::optional<float>(0.0f));
    EXPECT_FALSE(rt->vars.contains(q("FEHLT")));

    SetVar(*rt, q("T"), q("abc"));
    EXPECT_FALSE(AddToVar(*rt, q("T"), 1).has_value());
    EXPECT_EQ(GetVar(*rt, q("T")), q("abc"));
    SetVar(*rt, q("E"), QString());
    EXPECT_FALSE(AddToVar(*rt, q("E"), 1).has_value());
}

// PushVars saves and empties every variable matching the pattern, whatever its case. PopVars
// restores the most recent saved set. Variables created in between survive, and a pop with nothing
// saved changes nothing.
TEST_F(VariablesTest, PushAndPopVarsRestoreInLastInFirstOutOrder) {
    SetVar(*rt, q("K.P.A"), q("1"));
    SetVar(*rt, q("K.P.B"), q("2"));
    SetVar(*rt, q("K.Q"), q("bleibt"));
    PushVars(*rt, q("k.p.*"));
    EXPECT_EQ(GetVar(*rt, q("K.P.A")), QString());
    EXPECT_EQ(GetVar(*rt, q("K.Q")), q("bleibt"));
    SetVar(*rt, q("K.P.A"), q("innen"));
    SetVar(*rt, q("K.P.NEU"), q("neu"));

    PushVars(*rt, q("K.P.*"));   // a nested routine
    SetVar(*rt, q("K.P.A"), q("tief"));
    PopVars(*rt);
    EXPECT_EQ(GetVar(*rt, q("K.P.A")), q("innen"));
    EXPECT_EQ(GetVar(*rt, q("K.P.NEU")), q("neu"));

    PopVars(*rt);
    EXPECT_EQ(GetVar(*rt, q("K.P.A")), q("1"));
    EXPECT_EQ(GetVar(*rt, q("K.P.B")), q("2"));
    EXPECT_EQ(GetVar(*rt, q("K.P.NEU")), q("neu"));   // created in between: kept

    PopVars(*rt);   // nothing left: no effect
    EXPECT_EQ(GetVar(*rt, q("K.P.A")), q("1"));
}

// A setter registered for a name takes over SetVar once the name is trimmed and upper-cased, and
// the store is left unwritten. SetVarRaw bypasses the setter. The 200 raw stores inside the setter
// grow the table while SetVar is still running, and none of them may be lost.
TEST_F(VariablesTest, SpecialSetterDecidesBeforeTheStore) {
    QStringList offered;
    rt->names.addSetter(q("SPEZIAL"), [&offered](Runtime& r, const AssignCall& c, const QString& value) {
        offered << c.name + u'=' + value;
        // A setter that runs script code stores variables while SetVar is
        // still in progress; the table grows under it.
        for (int i = 0; i < 200; ++i) SetVarRaw(r, QStringLiteral("ROUTINE%1").arg(i), QString::number(i));
    });
    SetVar(*rt, q(" spezial "), q("x"));
    SetVar(*rt, q("normal"), q("y"));
    SetVarRaw(*rt, q("spezial"), q("z"));
    EXPECT_EQ(offered, QStringList({q("SPEZIAL=x")}));
    EXPECT_EQ(GetVar(*rt, q("NORMAL")), q("y"));
    EXPECT_EQ(GetVar(*rt, q("SPEZIAL")), q("z"));   // only the raw store landed
    EXPECT_EQ(GetVar(*rt, q("ROUTINE199")), q("199"));
}

TEST_F(VariablesTest, ThousandsOfNamesKeepCreationOrderAndFirstMatch) {
    for (int i = 0; i < 5000; ++i) SetVar(*rt, QStringLiteral("V%1").arg(i), QString::number(i));
    // 5000 stored names plus the blank first row make 5001 rows, kept in creation order.
    EXPECT_EQ(rt->vars.count(), 5001);
    EXPECT_EQ(rt->vars.rows()[1].name, q("V0"));
    EXPECT_EQ(rt->vars.rows()[5000].name, q("V4999"));
    EXPECT_EQ(GetVar(*rt, q("v2500")), q("2500"));

    // A restored table may repeat a name: the first row wins, and storing
    // updates that row.
    VarRows rows{{q(""), q("")}, {q("X"), q("erste")}, {q("X"), q("zweite")}};
    rt->vars.assign(rows);
    EXPECT_EQ(GetVar(*rt, q("X")), q("erste"));
    SetVar(*rt, q("X"), q("neu"));
    EXPECT_EQ(rt->vars.rows()[1].value, q("neu"));
    EXPECT_EQ(rt->vars.rows()[2].value, q("zweite"));

    ClearVars(*rt);
    // Clearing leaves only the blank first row.
    EXPECT_EQ(rt->vars.count(), 1);
    EXPECT_EQ(GetVar(*rt, q("X")), QString());
}

// All 150 kept names are matched after trimming and upper-casing. K99 and K149 show the list is
// not cut off at 99 or 100 entries.
TEST_F(VariablesTest, KeepListHasNoLengthLimit) {
    QStringList keep;
    for (int i = 0; i < 150; ++i) {
        SetVar(*rt, QStringLiteral("K%1").arg(i), QStringLiteral("w%1").arg(i));
        keep << QStringLiteral(" k%1 ").arg(i);
    }
    SetVar(*rt, q("WEG"), q("x"));
    ApplyTableOp(*rt, TableOp::Clear, keep);
    EXPECT_EQ(GetVar(*rt, q("WEG")), QString());
    EXPECT_EQ(GetVar(*rt, q("K0")), q("w0"));
    EXPECT_EQ(GetVar(*rt, q("K98")), q("w98"));
    EXPECT_EQ(GetVar(*rt, q("K99")), q("w99"));
    EXPECT_EQ(GetVar(*rt, q("K149")), q("w149"));
}

// Push returns the new count, and Pop takes the newest entry unless FiFoMode makes it take the
// oldest. Clear returns how many entries it removed, and popping an empty stack gives an empty
// string.
TEST(ClStackTest, StackQueueAndEmptyPop) {
    clStack<QString> s;
    EXPECT_EQ(s.Push(q("a")), 1);
    EXPECT_EQ(s.Push(q("b")), 2);
    EXPECT_EQ(s.Push(q("c")), 3);
    EXPECT_EQ(s.Pop(), q("c"));
    s.FiFoMode = true;
    EXPECT_EQ(s.Pop(), q("a"));
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Clear(), 1);
    EXPECT_EQ(s.Pop(), QString());
    EXPECT_EQ(s.Count(), 0);
}

}  // namespace
}  // namespace brenko::test
