// The expression evaluator, conditions and text comparisons.
#include <pthread.h>

#include <cmath>
#include <functional>

#include "platform/Locale.h"
#include "platform/Screen.h"
#include "tests/support/Harness.h"
#include "tests/support/ScopedLocale.h"
#include "values/Evaluator.h"
#include "values/Limits.h"
#include "values/NumberText.h"

namespace brenko::test {
namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Runs f on a thread of its own with a stack of that many bytes, as an
// evaluation deep in nested handlers finds little room left.
void onSmallStack(size_t bytes, const std::function<void()>& f) {
    // The attribute fixes the new thread's stack at the given size, so the evaluator's depth cut
    // is tested where the stack runs out early. A failing ASSERT returns from this helper before a
    // thread is started.
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    // The lambda has no captures, so it converts to the plain function pointer pthread_create
    // needs. It gets f back through the void* argument.
    auto body = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    // const_cast is needed only because pthread_create takes a non-const void*. The body never
    // changes f.
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&f)), 0);
    // Joining before returning keeps f, and the locals its lambda captured by reference, alive for
    // the whole run on the thread.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Wraps inner in depth pairs of parentheses, e.g. nested(2, "7") gives "((7))".
QString nested(int depth, const char* inner) {
    return QString(depth, u'(') + QString::fromUtf8(inner) + QString(depth, u')');
}

class EvaluatorTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        rt_ = makeRuntime();
        // 96 dots per inch is the base the pixel test starts from. 100 pixels are 100/96 of an
        // inch, times 25.4, giving 26.4583 mm.
        rt_->services.screen = ScreenMetrics{1024, 768, 96};
        rt_->run.runtimeActive = true;
    }
    double rechne(const char* text) { return Rechne(*rt_, q(text)); }
    // The cast relies on makeRuntime setting up BatchDialogs. Its log holds every report shown, as
    // the JSON-like text checked further down.
    QStringList reports() const { return static_cast<BatchDialogs&>(rt_->dialogs()).log(); }

public:
    // Public so that expectCases, a free function, can reach rt_. The locale object lives as long
    // as the fixture.
    ScopedLocale german_;
    std::unique_ptr<Runtime> rt_;
};

struct Case {
    const char* text;
    double expected;
};

// A tolerance of 0 asks for exact equality. Any other value allows that much difference, for
// results such as angles that are not exact.
void expectCases(EvaluatorTest& t, std::initializer_list<Case> cases, double tolerance = 0) {
    for (const Case& c : cases) {
        const double v = Rechne(*t.rt_, q(c.text));
        if (tolerance == 0) EXPECT_EQ(v, c.expected) << c.text;
        else EXPECT_NEAR(v, c.expected, tolerance) << c.text;
    }
}

TEST_F(EvaluatorTest, OperatorsSplitAtTheLastOccurrenceOfTheWeakest) {
    // Splitting at the last occurrence makes each operator group from the left: "10-2-3" is
    // (10-2)-3 = 5 and "2^3^2" is (2^3)^2 = 64. True is -1 and false is 0. The results 6_3 = 5,
    // 6&3 = 2 and 5:2 = 7 agree with bitwise xor, and and or. "°" keeps the sign of the left side
    // (-7°3 = -1), and "\\" cuts toward zero (-7\2 = -3).
    expectCases(*this, {
        {"1+2*3", 7}, {"2*3+1", 7}, {"10-2-3", 5}, {"10-2+3", 11}, {"2^3^2", 64},
        {"1:1&0", 0},        // "&" binds weaker than ":"
        {"2<3+1", -1},       // the comparison splits before the addition
        {"3!1+2", 1},        // (3 <> 1) + 2
        {"6_3", 5}, {"6&3", 2}, {"5:2", 7},
        {"7\u00B03", 1}, {"-7\u00B03", -1}, {"7\\2", 3}, {"-7\\2", -3},
        {"2,5\\1", 2}, {"3,5\\1", 4},     // rounded half to even first
        {"7/2", 3.5}, {"2^-1", 0.5}, {"(3*4+2)/7", 2},
        {"3>=2", -1}, {"3<=2", 0}, {"3<>2", -1}, {"2<>2", 0}, {"3=3", -1}, {"3>2", -1}, {"3<2", 0},
        {"1+2=3", -1},
    });
}

TEST_F(EvaluatorTest, SignsAndLiterals) {
    // "-2^2" gives 4, so the sign is applied before the power. "&HFFFF" is -1 but "&H10000" is
    // 65536, so four hex digits are read as a signed 16-bit value. Both "." and "," are accepted
    // as the decimal mark, with the other one, "'" or a blank taken as grouping.
    expectCases(*this, {
        {"-(-5)", 5}, {"3-(-5)", 8}, {"5--3", 8},
        {"5 - -3", 2},       // the blank makes the second "-" an operator with an empty right side
        {"1E-5", -4},        // the exponent's sign is read as a subtraction
        {"1E3", 1000}, {"+5", 5}, {"-2^2", 4},
        {"&HFF+1", 256}, {"&HFFFF", -1}, {"&H10000", 65536}, {"-&HFF", -255},
        {"&O17", 0},          // only "&H" keeps "&" from being the and-operator
        {"1.234,5", 1234.5}, {"1,234.5", 1234.5}, {"1,5", 1.5}, {"1'000", 1000}, {"1 000", 1000},
        {"", 0}, {"   ", 0}, {"abc", 0}, {"12abc", 12},
    });
}

TEST_F(EvaluatorTest, ResultsKeepFifteenDecimals) {
    // Each result is rounded to 15 decimals: 1/3 becomes 0.333333333333333, and 2/3 rounds up in
    // its last place.
    expectCases(*this, {
        {"SIN(30)", 0.499999986491477}, {"1/3", 0.333333333333333}, {"2/3", 0.666666666666667},
        {"SIN(30)*2", 0.999999972982954},
        {"1/3000000000000000", 0},              // below half of the fifteenth decimal
        {"0,0000000000000006", 0.000000000000001},
        {"0,1+0,2", 0.3},
        {"99999999999999999999*99999999999999999999", 1e40},
    });
}

TEST_F(EvaluatorTest, FunctionsOfTheText) {
    // Arguments of these functions are text and are not computed, so "LEN(a(b)c)" counts 5
    // characters. SEC(01:02:03) is 3600 + 120 + 3 = 3723. RGB(1,2,3) is 1 + 2*256 + 3*65536 =
    // 197121. RGB(0,300) gives 255*256 = 65280, so the 300 counts as 255 and the missing third as
    // 0. MIN and MAX compute each ";"-separated argument.
    expectCases(*this, {
        {"LEN(abc)", 3}, {"len(abc)", 3}, {"LEN()", 0}, {"LEN(a(b)c)", 5},
        {"ASC(A)", 65}, {"ASC(\u20AC)", 128}, {"ASC()", 0},
        {"UNI(\u20AC)", 8364}, {"UNI(\uFFFF)", -1},
        {"VAL(1.5abc)", 1.5}, {"VAL(1,5)", 1}, {"VAL(&H10)", 16},
        {"BIN(101)", 5}, {"BIN( 1 0 )", 4}, {"BIN(abc)", 0},
        {"MIN(3;1;2)", 1}, {"MAX(3)", 3}, {"MAX(1+1;2*3;-4)", 6}, {"MIN()", 0},
        {"RGB(255,0,0)", 255}, {"RGB(1,2,3)", 197121}, {"RGB(0,300)", 65280}, {"RGB(-1,0,0)", 0},
        {"RGB(40000,0,0)", 0},   // beyond 16 bits: the function fails
        {"DAT(31.01.2005)", 38383}, {"DAT(31.01.2005 18:00)", 38383}, {"DAT(unsinn)", 0},
        {"TIM(12:00)", 0.5}, {"TIM(31.01.2005)", 0},
        {"SEC(01:02:03)", 3723}, {"SEC(31.01.2005 00:01:40)", 100}, {"SEC(abc)", 0},
        {"2*LEN(ab)+1", 5},
    });
}

TEST_F(EvaluatorTest, FunctionsOfTheValue) {
    // INT rounds half to even (2,5 gives 2, 3,5 gives 4). The angles are in degrees and come out
    // slightly off their exact values, so the whole list is checked with a tolerance of 1e-9.
    expectCases(*this, {
        {"SQR(16)", 4}, {"SQ3(27)", 3}, {"ABS(-3)", 3}, {"SGN(-3)", -1}, {"SGN(0)", 0},
        {"INT(2,5)", 2}, {"INT(3,5)", 4}, {"INT(-2,5)", -2}, {"FIX(-2,7)", -2}, {"FRC(-2,5)", -3},
        {"DEC(-2,25)", -0.25}, {"DEC(2,25)", 0.25}, {"NOT(0)", -1}, {"NOT(-1)", 0},
        {"LOG(EXP(2))", 2}, {"LGD(1000)", 3}, {"HCS(0)", 1}, {"HSN(0)", 0}, {"HTN(0)", 0},
        {"ATN(1)", 45.0000013405751}, {"COS(60)", 0.500000027017046}, {"TAN(45)", 0.999999953205104},
        {"ASN(0,5)", 30.0000008937167}, {"ACS(0,5)", 60.0000017874334},
        {"ACS(1)", 0}, {"ASN(1)", 90}, {"ASN(-1)", -90}, {"ACS(-1)", 180},
        {"SIN(ASN(1))", 1},
        // A function that fails leaves its argument.
        {"SQR(-4)", -4}, {"LOG(0)", 0}, {"LOG(-1)", -1}, {"COT(0)", 0}, {"ASN(2)", 2}, {"ACS(-3)", -3},
        {"HCT(0)", 0}, {"EXP(1000)", 1000}, {"INT(3000000000)", 3000000000}, {"NOT(1E10)", 1e10},
        {"SQ3(-8)", -8},
        // Unknown names and short prefixes are plain parentheses.
        {"XYZ(2)+1", 1}, {"12+(3)", 15}, {"(2)(3)", 2.3},
    }, 1e-9);
}

TEST_F(EvaluatorTest, RandomNumbersDiffer) {
    // RND(1) is divided against RND(10)/10, so the test passes as soon as any later draw differs
    // from the first. Each draw must lie in [0, 10).
    double first = rechne("RND(1)");
    bool differs = false;
    for (int i = 0; i < 20; ++i) {
        const double v = rechne("RND(10)");
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 10);
        if (v / 10 != first) differs = true;
    }
    EXPECT_TRUE(differs);
    EXPECT_NE(rechne("RND(1000000)"), rechne("RND(1000000)"));
}

TEST_F(EvaluatorTest, PixelSuffixConvertsToMillimetres) {
    EXPECT_NEAR(rechne("100pixel"), 26.4583, 1e-4);
    // "PIXEL" after "50+50" applies to the whole sum. At 120 dpi the same 100 pixels are
    // 100/120*25.4 = 21.1667 mm.
    EXPECT_NEAR(rechne("50+50 PIXEL"), 26.4583, 1e-4);
    rt_->services.screen.dpi = 120;
    EXPECT_NEAR(rechne("100pixel"), 21.1667, 1e-4);
}

TEST_F(EvaluatorTest, BadExpressionsGiveZeroWithoutCrashing) {
    // An unclosed parenthesis computes what it holds: "(1+2" gives 3. An overflowing literal or
    // product gives 0. -2147483648 divided by -1 would be 2147483648, one beyond the largest
    // 32-bit signed value, and the test expects 0 there too.
    expectCases(*this, {
        {"(", 0}, {")", 0}, {"(((", 0}, {"(5", 5}, {"(1+2", 3}, {"((1+2)", 3}, {"1+", 1}, {"*", 0},
        {"1E400", 0}, {"1E200*1E200", 0}, {"(0-8)^0,5", 0}, {"0^-1", 0}, {"3000000000:1", 0},
        {"-2147483648\\-1", 0}, {"-2147483648\u00B0-1", 0},
    });
    // 100,000 levels lie past kMaxExpressionDepth, so only a finite value is asked for. The
    // 20,000-term chain checks that a long flat expression does not fail either.
    const QString deep = QString(100000, u'(') + u'1' + QString(100000, u')');
    EXPECT_TRUE(std::isfinite(Rechne(*rt_, deep)));
    QString chain = QStringLiteral("1");
    for (int i = 0; i < 20000; ++i) chain += QStringLiteral("+1");
    EXPECT_TRUE(std::isfinite(Rechne(*rt_, chain)));
    QString shallow = QStringLiteral("1");
    for (int i = 0; i < 500; ++i) shallow += QStringLiteral("+1");
    // 500 added ones plus the first give exactly 501, and 300 levels of parentheses still give the
    // 7 inside.
    EXPECT_EQ(Rechne(*rt_, shallow), 501);
    EXPECT_EQ(Rechne(*rt_, QString(300, u'(') + u'7' + QString(300, u')')), 7);
    // Below the depth limit the innermost part counts; beyond it, it is 0.
    EXPECT_EQ(Rechne(*rt_, nested(kMaxExpressionDepth - 1, "7") + q("+1")), 8);
    // At kMaxExpressionDepth the innermost level counts as 0, so only the trailing +1 is left.
    EXPECT_EQ(Rechne(*rt_, nested(kMaxExpressionDepth, "7") + q("+1")), 1);
    // With little stack left the cut comes earlier, never a crash.
    double small[3] = {-1, -1, -1};
    // With 256 KB of stack the deep text is cut to 0 and the chain still gives a finite value. A
    // plain expression afterwards computes normally, showing the earlier cut left nothing behind.
    onSmallStack(256 * 1024, [&] {
        small[0] = Rechne(*rt_, deep);
        small[1] = Rechne(*rt_, chain);
        small[2] = Rechne(*rt_, q("(2+3)*4"));
    });
    EXPECT_EQ(small[0], 0);
    EXPECT_TRUE(std::isfinite(small[1]));
    EXPECT_EQ(small[2], 20);
    // None of these cuts, on the normal or the small stack, may show a report.
    EXPECT_TRUE(reports().isEmpty());
}

// Random texts from the evaluator's alphabet: every one gives a finite value.
TEST_F(EvaluatorTest, RandomTextsNeverBreakTheEvaluator) {
    rt_->run.reportingSuppressed = true;   // divisions by zero are expected
    const QString alphabet = q("0123456789.,'&H()_:<>=+-*\u00B0\\/^!\" ESINRGBLMXpixel");
    const QStringList functions = {q("SIN("), q("RGB("), q("MIN("), q("BIN("), q("DAT("), q("ASN("), q("INT("), q("NOT(")};
    uint32_t seed = 12345;
    // A linear congruential step with a fixed seed, so every run tries the same 3,000 texts. The
    // low 8 bits are dropped because the lowest bits of such a generator repeat with short
    // periods.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 3000; ++i) {
        QString text;
        const uint32_t len = next(24);
        for (uint32_t j = 0; j < len; ++j)
            text += next(6) == 0 ? functions[qsizetype(next(uint32_t(functions.size())))] : QString(alphabet[next(uint32_t(alphabet.size()))]);
        EXPECT_TRUE(std::isfinite(Rechne(*rt_, text))) << text.toStdString();
    }
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(EvaluatorTest, DivisionByZeroIsReportedAndGivesZeroForItsLevel) {
    // Each answer to the three reports is 5, the Ignore answer, so the evaluation goes on after
    // each division by zero.
    rt_ = makeRuntime(q("5,5,5"));   // Ignore each time
    rt_->run.runtimeActive = true;
    EXPECT_EQ(rechne("7/0"), 0);
    EXPECT_EQ(rechne("(7\\0)+1"), 1);            // enclosing levels go on with 0
    EXPECT_EQ(rechne("5<>1/0"), -1);             // reported once, not twice
    // 0,4 rounds to 0 as a divisor. This gives 0 without a report, so only the three reports
    // before it are counted.
    EXPECT_EQ(rechne("7\u00B00,4"), 0);          // a divisor that rounds to 0 fails silently
    const QStringList r = reports();
    ASSERT_EQ(r.size(), 3);
    EXPECT_TRUE(r[0].contains(q("\"title\":\"Fehler beim Rechnen\""))) << r[0].toStdString();
    EXPECT_TRUE(r[0].contains(q("\"text\":\"7/0\\r\\nDivision durch 0\\r\\nDivision durch Null\"")))
        << r[0].toStdString();
    EXPECT_TRUE(r[0].contains(q("\"icon\":\"error\"")));
    EXPECT_TRUE(r[0].contains(q("\"buttons\":\"abortretryignore\"")));
    EXPECT_TRUE(r[1].contains(q("7\\\\0\\r\\n")));
    EXPECT_TRUE(r[2].contains(q("\"text\":\"1/0\\r\\n")));
    // Ignoring a report leaves no error pending for the script.
    EXPECT_FALSE(rt_->error.pending());
}

TEST_F(EvaluatorTest, QuietRunsReportNothingAndTheCallersErrorSurvives) {
    // With reporting suppressed, a division by zero gives 0, shows nothing and sets no error.
    rt_->run.reportingSuppressed = true;
    EXPECT_EQ(rechne("1/0"), 0);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_FALSE(rt_->error.pending());
    rt_->run.reportingSuppressed = false;

    // The error number is set before the division by zero. It is still 53 afterwards, so the
    // report does not overwrite an error the caller already holds.
    rt_->error.number = 53;
    rt_->error.description = q("Datei nicht gefunden");
    EXPECT_EQ(rechne("1/0"), 0);
    EXPECT_EQ(rt_->error.number, 53);
}

TEST_F(EvaluatorTest, TextModeComparesTheQuotedLeftSide) {
    // A leading double quote switches to text comparison, still giving -1 or 0. "\"abc+1" has no
    // comparison operator and gives 0.
    expectCases(*this, {
        {"\"abc=\"abc", -1}, {"\"abc=abc", 0}, {"\"abc!\"abd", -1}, {"\"a<\"b", -1},
        {"\"b<=\"b", -1}, {"\"b>=\"c", 0}, {"\"a<>\"b", -1}, {"\"abc+1", 0},
    });
}

TEST_F(EvaluatorTest, CompareTextsAndConditions) {
    struct T {
        const char* text;
        double expected;
    };
    const T cases[] = {
        {"Hans=hans", -1}, {"a<=b", -1}, {"b<=a", 0}, {"a>=a", -1}, {"b>a", -1}, {"a<b", -1},
        {"a<>b", -1}, {"a<>A", 0}, {" \"x y\" = X Y ", -1}, {"abc#A*C", -1}, {"abc#A?", 0},
        {"R2D2#R#D#", -1}, {"ohne Operator", 0}, {"", 0}, {"a=b=c", 0}, {"a<b=c", 0},
    };
    for (const T& c : cases) EXPECT_EQ(CompareTexts(*rt_, q(c.text)), c.expected) << c.text;

    // An empty or blank condition returns the given default. Text with an operator compares to -1
    // or 0, and a plain expression returns its value, here 6.
    EXPECT_EQ(EvalCondition(*rt_, QString(), -1), -1);
    EXPECT_EQ(EvalCondition(*rt_, q("   "), 0), 0);
    EXPECT_EQ(EvalCondition(*rt_, q("3>2"), 0), -1);
    EXPECT_EQ(EvalCondition(*rt_, q("\"abc=ABC"), 0), -1);
    EXPECT_EQ(EvalCondition(*rt_, q("2*3"), 0), 6);
}

TEST_F(EvaluatorTest, ReadNumberReadsLiterals) {
    struct T {
        const char* text;
        double expected;
    };
    const T cases[] = {
        {"1.234,5", 1234.5}, {"1,234.5", 1234.5}, {"1,5", 1.5}, {"1'000'000", 1000000}, {"1 2 3", 123},
        {"  -7,5e2x", -750}, {"1D2", 100}, {"&HFFFF", -1}, {"&H8000", -32768}, {"&HFFFFFFFF", -1},
        {"&H123456789", 0}, {"&O177777", -1}, {"abc", 0}, {"", 0}, {".5", 0.5}, {"5.", 5}, {"1e", 1},
        {"1\r2", 1},
    };
    for (const T& c : cases) EXPECT_EQ(ReadNumber(q(c.text)), c.expected) << c.text;
}

TEST_F(EvaluatorTest, IntermediateValuesFollowTheLocale) {
    // Group values are written back with the locale's separator; an English
    // locale must read them just as well.
    SetCurrentLocale(LocaleForName(QStringLiteral("en_US")));
    EXPECT_EQ(rechne("(1/4)*2"), 0.5);
    EXPECT_EQ(rechne("SIN(30)*2"), 0.999999972982954);
    SetCurrentLocale(LocaleForName(QStringLiteral("de_CH")));
    EXPECT_EQ(rechne("(1/4)*2+1000"), 1000.5);
}

class EvaluatorScriptTest : public ScriptTest {
protected:
    ScopedLocale german_;
};

TEST_F(EvaluatorScriptTest, AssignmentComputesAndReportsDivisionByZero) {
    // The answer "5" ignores the report of 7/0. Z becomes 0 and the script runs on to W, ending
    // with status 7. Y is written back with the German decimal comma.
    auto r = run(q(".title Rechnen\nset A=41\nset X=[A]+1|C\nset Y=1/4|C\nset Z=7/0|C\nset W=done\n"), q("5"));
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.var("X"), q("42"));
    EXPECT_EQ(r.var("Y"), q("0,25"));
    EXPECT_EQ(r.var("Z"), q("0"));
    EXPECT_EQ(r.var("W"), q("done"));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0], q("7/0\r\nDivision durch 0\r\nDivision durch Null"));
}

// Deep nesting under a 512 KB stack (ulimit -s 512): the runtime computes
// what it can and runs on to the end of the script.
TEST_F(EvaluatorScriptTest, DeepNestingEndsNormallyOnASmallStack) {
    QString chain = QStringLiteral("1");
    for (int i = 0; i < 20000; ++i) chain += QStringLiteral("+1");
    const struct {
        const char* name;
        QString listing;
        int status;   // the end reason: 7 ran off its last line, 2 ended by the exit command
    } cases[] = {
        {"100,000 nested brackets and a 20,000-term chain",
         q(".title T\nset X=") + nested(100000, "1") + q("|C\nset Y=") + chain + q("|C\nset Z=(2+3)*4|C\nmsg [Z]\n"), 7},
        // Each property reads the other through a placeholder: substitution
        // nests inside itself until the stack has no room left.
        {"properties reading each other",
         q(".title T\nset A=[A.B]\nset Z=20\nmsg [Z]\nexit C\nlabel OBJEKT(A)_B_Lesen\nset A.B.WERT=[A.C]\nreturn\n"
           "label OBJEKT(A)_C_Lesen\nset A.C.WERT=[A.B]x\nreturn\n"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = build(c.listing);
        // The shell sets a 512 KB stack limit and then replaces itself with the program through
        // exec, so the limit applies to the program. With sh -c, the two words after the command
        // become $0 and $1: the program and the script.
        ProcessResult r = runProgram(QStringLiteral("/bin/sh"),
                                     {QStringLiteral("-c"), QStringLiteral("ulimit -s 512 && exec \"$0\" --batch \"$1\""),
                                      QStringLiteral(BRENKO_BIN), script});
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        // Both scripts must still reach the message that shows 20, proving the run went on past
        // the cut.
        EXPECT_TRUE(r.out.contains(q("\"text\":\"20\""))) << r.out.toStdString();
    }
}

TEST_F(EvaluatorScriptTest, AbortInTheReportEndsTheProgram) {
    // The answer "3" aborts at the report, so the program ends with status 1 and never reaches the
    // line that sets W.
    auto r = run(q(".title Rechnen\nset Z=7/0|C\nset W=nie\n"), q("3"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.var("W"), QString());
}

}  // namespace
}  // namespace brenko::test
