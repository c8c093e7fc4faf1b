// The evaluator, text functions and compiled expressions on a host of a few
// lines, without a runtime: what they ask of the host and nothing more.
#include <gtest/gtest.h>

#include <QStringList>

#include "tests/support/ScopedLocale.h"
#include "values/Compiled.h"
#include "values/EvalHost.h"
#include "values/Evaluator.h"
#include "values/TextFunctions.h"
#include "values/VariableStore.h"

namespace brenko::test {
namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Every placeholder is a plain variable; divisions by zero are written down.
class BareHost final : public EvalHost {
public:
    BareHost() { bindTables(vars, generation); }
    bool isPlainVariable(const QString& content, QString& full) const override {
        full = content.toUpper();
        return !content.contains(u'%');
    }
    bool plainVariablesNow() const override { return plain; }
    double pixelsToMillimetres(double pixels) const override { return pixels / 2; }
    void divisionByZero(QStringView levelText) override { divisions << levelText.toString(); }
    double evaluateShielded(double (*run)(void*), void* context) override {
        ++shielded;
        return run(context);
    }

    VariableStore vars;
    uint64_t generation = 1;
    bool plain = true;
    QStringList divisions;
    int shielded = 0;
};

struct EvalCase {
    const char* text;
    double value;
    const char* divisions;   // the level texts reported, joined by "|"
};

TEST(EvalHostTest, EvaluatorAsksTheHostForPixelsAndDivisionsOnly) {
    ScopedLocale german;
    const EvalCase cases[] = {
        {"1+2*3", 7, ""},
        {"2^10-24", 1000, ""},
        {"10pixel", 5, ""},                  // the host's conversion
        {"(4+6) PIXEL", 5, ""},
        {"7/0", 0, "7/0"},
        {"(7\\0)+1", 1, "7\\0"},            // the enclosing level goes on with 0
        {"5<>1/0", -1, "1/0"},              // once, not twice
        {"1/0+2/0", 0, "1/0|2/0"},           // each side of the "+", left first
        {"LEN(abc)*2", 6, ""},
        {"\"abc=\"abc", -1, ""},
    };
    for (const EvalCase& c : cases) {
        BareHost host;
        EXPECT_EQ(Rechne(host, q(c.text)), c.value) << c.text;
        EXPECT_EQ(host.divisions.join(u'|'), q(c.divisions)) << c.text;
        EXPECT_EQ(host.shielded, 1) << c.text;   // one whole evaluation
    }
}

TEST(EvalHostTest, TextFunctionsComputeThroughTheHost) {
    ScopedLocale german;
    BareHost host;
    const struct {
        const char* name;
        const char* arg;
        const char* expected;
    } cases[] = {
        {"LINKS", "1+2,abcdef", "abc"},
        {"MITTE", "2,2,abcdef", "bc"},
        {"RECHNE", "6/0", "0"},
        {"HEX4", "255", "00FF"},
        {"GROSS", "abc", "ABC"},
    };
    for (const auto& c : cases) {
        const auto r = CallTextFunction(host, q(c.name), q(c.arg).toUpper(), q(c.arg));
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, q(c.expected)) << c.name;
    }
    EXPECT_EQ(host.divisions, QStringList{q("6/0")});
    EXPECT_FALSE(CallTextFunction(host, q("NICHTS"), QString(), QString()));
}

TEST(EvalHostTest, CompiledTemplatesReadTheHostsVariablesWhileItsTablesHold) {
    BareHost host;
    host.vars.set(q("A"), q("6"));
    host.vars.set(q("B"), q("7"));
    const QString text = q("[a]*[b]-2");
    TextTemplate t = TextTemplate::build(host, text);
    ASSERT_TRUE(t.valid);
    ExprTree tree;
    ASSERT_TRUE(tree.compile(ExprTree::markedText(t)));
    EXPECT_EQ(EvalCompiled(host, t, tree), 40);
    QString out;
    ASSERT_TRUE(t.expand(host, out));
    EXPECT_EQ(out, q("6*7-2"));

    host.vars.set(q("B"), q("8"));
    EXPECT_EQ(EvalCompiled(host, t, tree), 46);
    host.vars.set(q("B"), q("1,5"));                 // no whole number: the text path
    EXPECT_EQ(EvalCompiled(host, t, tree), std::nullopt);

    host.plain = false;                              // something else may answer names
    EXPECT_FALSE(t.expand(host, out));
    host.plain = true;
    ++host.generation;                               // the name tables changed
    EXPECT_FALSE(t.usable(host));
    EXPECT_FALSE(TextTemplate::build(host, q("[%PATH%]")).valid);
    EXPECT_EQ(host.shielded, 0);                     // the tree computes without the evaluator
}

}  // namespace
}  // namespace brenko::test
