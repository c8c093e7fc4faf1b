// Line plans change nothing a script can see: every script below runs
// without plans, with plans (built when a line runs the second time) and
// with eager plans (built the first time), and the dialog log, the exit
// status, the whole variable table (names, values, order) and the --trace
// output must be equal byte for byte.
#include <cmath>
#include <random>

#include "core/Events.h"
#include "core/Plans.h"
#include "values/Compiled.h"
#include "values/Evaluator.h"
#include "core/Substitution.h"
#include "core/Variables.h"
#include "tests/support/Harness.h"
#include "tests/support/ScopedLocale.h"

namespace brenko::test {
namespace {

// Test command 9 "i NAME": raises NAME as an immediate event, between two
// lines of a loop as a window message would.
int raiseCommand(Runtime& rt, const QString& arg) {
    // QString::section with start 1 and the default end keeps every space-separated field from the
    // second one on. For the argument "i H" the event name is therefore "H", and a name containing
    // spaces survives whole.
    RaiseEvent(rt, arg.section(u' ', 1), EventKind::Immediate);
    return 0;
}

// One script body under a readable name. The name shows up in SCOPED_TRACE output, and the locale
// test picks cases by its prefix.
struct Case {
    const char* name;
    const char* listing;   // after ".title T"
};

// Every test below loops over this table. The three names starting with "decimals" also run once
// per locale. Listings may use "9 i NAME" only where runWith has registered raiseCommand. The
// whole-process trace test passes none of these listings, and none of them uses it.
const Case kCases[] = {
    {"count", "set X=0\nloop |Z'I'S'1'E'50'\nset X=[X]+1|C\nendloop\nmsg [X] [I]"},
    {"options", "loop |Z'J'S'10'E'-3'W'-4'\nset L=[L],[J]\nendloop\nset K=-1\nloop |Z'K'E'3'\nset M=[M]k[K]\nendloop\n"
                "loop |Z'Q'S'1'E'3'W'1+1'\nset N=[N];[Q]\nendloop\nloop |Z'R'S'2+3'E'7*1'\nset O=[O][R]\nendloop\n"
                "msg [L] [M] [N] [O]"},
    {"step 0 and condition", "set C=0\nloop |Z'I'S'1'W'0'\nset C=[C]+1|C\nendloop [C]>=4\n"
                             "loop [D]<3|Z'D'S'0'E'9'\nendloop\nmsg [C] [I] [D]"},
    {"nested", "loop |Z'I'S'1'E'3'\nloop |Z'J'S'[I]'E'3'\nset P=[P][I][J] \nendloop\nendloop\nmsg [P]"},
    {"counter changed in the body", "loop |Z'I'S'1'E'6'\nset T=[T][I]\nif [I]=2\nset I=4,5\nendif\nif [I]=5\n"
                                    "set I=abc\nendif\nendloop\nmsg [T] [I]"},
    {"big numbers", "set X=999999999999998\nset X=[X]+1|C\nset Y=[X]+1|C\nset Z=[Y]*[Y]|C\nset W=-0\n"
                    "set V=[W]*1|C\nset U=007\nset U=[U]+1|C\nset T=[X]/3|C\nmsg [X] [Y] [Z] [V] [U] [T]"},
    {"signs and blanks", "set A=-3\nset B=[A] - [A]|C\nset C=5 -[A]|C\nset D=-[A]*2|C\nset E=2--[A]|C\n"
                         "set F=[A]-[A]-[A]|C\nset G=[A]<>-3|C\nset H=[A]<=-3|C\nset I=[A]>=[A]|C\n"
                         "msg [B] [C] [D] [E] [F] [G] [H] [I]"},
    {"values that change the expression", "set X=2+3\nset Y=[X]*2|C\nset Z=(1\nset W=[Z]+1)*2|C\n"
                                          "set V=2,5\nset U=[V]*2|C\nset T=1.000\nset S=[T]+1|C\nmsg [Y] [W] [U] [S]"},
    {"text and number conditions", "set A=abc\nif \"[A]=ABC\nset R=[R]1\nendif\nif [A]>0\nset R=[R]2\nelse\n"
                                   "set R=[R]3\nendif\nset N=7\nif [N]<5\nset R=[R]4\nelse [N]<8\nset R=[R]5\nelse\n"
                                   "set R=[R]6\nendif\nset E=\nif [E]\nset R=[R]7\nendif\nif [N]\nset R=[R]8\nendif\n"
                                   "msg [R]"},
    {"division by zero in a loop", "set Z=0\nloop |Z'I'S'1'E'3'\nset Y=[I]/[Z]|C\nif 1/[Z]\nset R=x\nendif\n"
                                   "endloop\nmsg [Y] [R] [FEHLER.NUMMER]\nexit C\nlabel Laufzeitfehler\n"
                                   "set F=[F]f\nreturn"},
    {"special names", "set LEN=5\nset DATEI.X=1\nloop |Z'I'S'1'E'2'\nset A=[LEN abc]-[PI]\nset B=[LEN]+1|C\n"
                      "set C=[%BRENKO_PLANS_TEST%]x\nset D=[DATEI.X]\nset E=[QV.I]\nendloop\nmsg [A] [B] [C] [D] [E]"},
    {"brackets and marks in values", "set B$=[X]\nset X=ix\nset S=[B$]\nloop |Z'I'S'1'E'3'\nset S=[S]y\n"
                                     "set P$=a¶b\nset Q=[P$][I]\nset G=[G]g\nendloop\nset G=[G][B$]\n"
                                     "set H=[P$]\nset H=[H]z\nmsg [S] [Q] [G] [H]"},
    {"jumps and calls", "set X=0\nlabel L\nset X=[X]+1|C\njump L|[X]<20\ncall U|[X]=20\njump E|[X]>99\n"
                        "jump W|[X]\nmsg nie\nlabel W\nmsg [X] [Y]\nexit C\nlabel U\nset Y=[Y]u\nreturn\nlabel E\nmsg E"},
    {"exits", "loop |Z'I'S'1'E'9'\nexit B'[I]=3'S\nset A=[A][I]\nendloop\nmsg [A]\nloop\nset B=[B]b\nexit B'[LEN [B]]=3'S\n"
              "endloop\nmsg [B]"},
    {"string growth", "loop |Z'I'S'1'E'300'\nset S=[S]ab\nset T=[T][I]\nendloop\nset S=[S]|L\nmsg [LEN [S]] [T]"},
    {"label with a line-break mark", "loop |Z'I'S'1'E'2'\njump A¶B|[I]=2\nendloop\nmsg weiter\nexit C\n"
                                     "label A¶B\nmsg da"},
    {"exits that leave a loop or a block",
     "set K=0\nset N=-1\nloop |Z'I'S'1'E'9'\nexit b'[I]>=[K]+4's\nset A=[A][I]\nif [I]>1\nexit B'[I]=2'XL\n"
     "set A=[A]i\nendif\nexit B''S\nexit B'1 -[N]-2'S\nendloop\nloop |Z'J'S'1'E'5'\nexit B'[J]=3'MS\n"
     "exit B'[J]=4'LS\nset B=[B][J]\nexit B'[J]=9'TS\nendloop\nmsg [A] [B] [I] [J]\nexit B'[J]/[K]'S"},
    {"exit at the end of the script", "loop |Z'I'S'1'E'3'\nset A=[A][I]\nexit B'[I]=2'S"},
    {"jumps and calls without a condition", "set X=0\nlabel L\nset X=[X]+1|C\nif [X]<5\ncall U\njump L\nendif\n"
                                            "loop |Z'I'S'1'E'2'\njump ^M\nendloop\nmsg [X] [Y]\nexit C\nlabel U\n"
                                            "set Y=[Y]u\nreturn"},
    {"missing label in a loop", "loop |Z'I'S'1'E'2'\njump Fehlt|[I]=2\nendloop\nmsg weiter"},
    {"variable table cleared in a loop", "set A=1\nloop |Z'I'S'1'E'3'\nset A=[A]+1|C\nif [I]=2\nvars L\n"
                                         "set I=2\nendif\nset A=[A]+[I]|C\nendloop\nmsg [A] [I]"},
    // Counted numbers are read as text in every way a script can: in a
    // text, through a reader, after the table is saved, swapped or restored.
    {"counted numbers read as text", "set X=-3\nloop |Z'I'S'1'E'4'\nset X=[X]+1|C\nset Y=[X]*-1000|C\nendloop\n"
                                     "set T=<[X]|[Y]|[I]>\nset L=[LEN [Y]]\nvars S\nmsg [X]/[Y]/[I]\nvars W\n"
                                     "loop |Z'J'S'1'E'3'\nset Y=[Y]+[J]|C\nendloop\nvars T Q'Y' Z'J'\n"
                                     "set N=[J]+0|C\nset U=[Y]\nloop |Z'K'S'9'E'11'\nset K=[K]+1|C\nendloop\n"
                                     "msg [T] [L] [X] [Y] [J] [N] [U] [K]"},
    {"counted numbers saved with a keep list", "loop |Z'I'S'1'E'3'\nset A=[I]*7|C\nendloop\nvars S A'A'\n"
                                               "loop |Z'J'S'5'E'6'\nset B=[J]-9|C\nendloop\nvars W A'B'\nmsg [A] [B] [I]"},
    {"decimals", "set X=0\nset Z=1\nloop |Z'I'S'1'E'40'\nset X=[X]+0,1|C\nset Y=[X]*3|C\nset Z=[Z]/3|C\n"
                 "set W=[Z]*[Z]*1000000|C\nset V=[X]-[X]-0,5|C\nset S=[S] [V]\nendloop\n"
                 "if [X]>3,99\nset R=gross\nelse\nset R=klein\nendif\nmsg [X] [Y] [Z] [W] [V] [R] [LEN [S]]"},
    {"decimals next to text", "set D=0\nloop |Z'I'S'1'E'5'\nset D=[D]+2,5|C\nset E=-[D]|C\nset F=1-[E]|C\n"
                              "set G=[G][D];\nset H=3 - [E]|C\nendloop\nset D=[D]1\nset K=[D]+1|C\nmsg [D] [E] [F] [G] [H] [K]"},
    {"loops with a condition", "set M=4\nloop [I]<[M]|Z'I'S'1'E'9'\nset A=[A][I]\nendloop\n"
                               "loop [J]>=0|Z'J'S'5'E'0'W'-1'\nset B=[B][J]\nset M=[M]-1|C\nendloop\n"
                               "set Q=x\nloop [Q]=1|Z'K'S'1'E'3'\nset C=[C][K]\nendloop\n"
                               "loop |Z'L'S'1'E'9'\nset D=[D][L]\nendloop [L]>=3\nloop |Z'N'S'1'E'3'\nendloop [L]/[Z]\n"
                               "msg [A] [B] [C] [D] [I] [J] [K] [L] [M] [N]"},
    {"else lines with a condition", "loop |Z'I'S'1'E'12'\nif [I]<3\nset A=[A]a\nelse [I]<6\nset A=[A]b\n"
                                    "else [I]/[I]=[Z]\nset A=[A]z\nelse [I]=7\nset A=[A]c\nelse \"[Q]=[I]\nset A=[A]q\n"
                                    "else [I]<10\nset A=[A]d\nelse\nset A=[A]e\nendif\nif [I]>1\nset B=[B]+\n"
                                    "else [I]>0\nset B=[B]-\nendif\nif [I]>20\nset C=[C]x\nelse [I]>10\n"
                                    "set C=[C][I]\nendif\nendloop\nmsg [A] [B] [C]"},
    {"else line with a condition run through", "set Z=0\nloop |Z'I'S'1'E'3'\nif 1\nset A=[A][I]\n"
                                               "else [I]/[Z]\nset A=x\nelse [Q[I]]\nendif [I]\nendloop\nmsg [A]"},
    {"text written over in a loop", "set T=alt\nset K=[T]\nvars S A'K'\nloop |Z'I'S'1'E'4'\nset T=Zeile [I]: [K]\n"
                                    "set U=[T]/[I]\nset T=[T]!\nset E=[F]\nset V=[P$]\nif [I]=2\nset K=[X]\nset X=[Y\n"
                                    "set P$=a¶b\nendif\nendloop\nmsg [T] [U] [K] [V] [LEN [E]]\nvars W\nmsg [T] [K] [U]"},
    // Option letters other than C: each alone and together, A on a new,
    // a counted and a bracketed variable, names that do not store plainly,
    // options the plans leave to the text (quotes, M, letters they do not
    // know, "$" names).
    {"assignment options", "set B$=[Y]\nset G=[B$]\nset Y=why\nset K=5\nloop |Z'I'S'1'E'3'\n"
                           "set U=äb[I]ß|U\nset L=ÄB[I]X|L\nset V=Ab[I]|UL\nset B=C:\\dir[I]|B\nset C=C:\\d[I]\\|B\n"
                           "set D=|B\nset R=C:\\dir[I]\\|R\nset S=C:\\d[I]\\|BR\nset P=C:\\DIR\\F[I].TXT|P\n"
                           "set Q=DATEI[I].TXT|P\nset Q2=A:F[I]|PF\nset F=C:\\DIR\\F[I].TXT|F\nset F2=A:F[I]|F\n"
                           "set X=C:\\DIR.A\\F[I].TXT|FX\nset X2=C:\\DIR.A\\F[I]|X\nset X3=a.b.c[I]|X\nset O=é®[I]|O\n"
                           "set T=  a [I]  |T\nset T2=  a¶[I]  |TU\nset E=[I]|E\nset A=[I],|A\nset N[I]=[I]|A\n"
                           "set W=x|AU\nset K=[K]*2|C\nset K=[I]|A\nset G=[I]|A\nset M=¶[I]|A\nset Z=[I]|A R B T\n"
                           "set DATEI.X=[I]|U\nset HILFEDATEINAME=h[I].hlp|U\nset ANTWORT=[I]+1|TC\nset FEHLER.Y=[I]|A\nset Q3=[I]|U'x'\nset Q4=q|M'H=[I]'\nset Q5=a[I]|Ü\n"
                           "set Q6=[I]|Z\nset R$=[I]|EU\nset R2$=[I]|U\nset J=[J]j|A\nset AC=[AC][U][L][V][B][C][R][S][P][X][O][T]\n"
                           "endloop\nmsg [AC]\n"
                           "msg [U]/[L]/[V]/[B]/[C]/[D]/[R]/[S]/[P]/[Q]/[Q2]/[F]/[F2]/[X]/[X2]/[X3]/[O]/[T]/[T2]/[E]\n"
                           "msg [A]/[N2]/[W]/[K]/[G]/[M]/[Z]/[DATEI.X]/[FEHLER.Y]/[Q3]/[Q4]/[H]/[Q5]/[Q6]/[R$]/[R2$]/[J]/[HILFEDATEINAME]/[ANTWORT]"},
    // C with the letters that leave a number's text alone, and with those
    // that do not (the text path's); the values as text afterwards.
    {"decimals with option letters", "set Z=0\nset D=0\nloop |Z'I'S'1'E'4'\nset A= [I]*2 |TC\nset B=[I]+0,5|UC\n"
                                     "set C=[I]/4|LC\nset D=[D]+0,25|OTC\nset E=[C]*[I]|XC\nset F=[C]+1|RC\n"
                                     "set G=\"[I]=2|TC\nset H=  |TC\nset K=-[I]*1000000000000000|UC\nset L=[D]|T\n"
                                     "set N=[I]a|UC\nset O=é[I]|OC\nset P=[Q]+1|AC\n"
                                     "set S=[S][A];[B];[C];[D];[E];[F];[K];[P]/\nendloop\nmsg [S]\n"
                                     "msg [A] [B] [C] [D] [E] [F] [G] [H] [K] [L] [N] [O] [P]\n"
                                     "loop |Z'J'S'1'E'2'\nset M=[J]/[Z]|TC\nendloop"},
    {"loops left by a jump and entered again", "set N=0\nlabel Anfang\nloop |Z'I'S'1'E'9'\nset A=[A]+[I]|C\n"
                                               "jump Raus|[I]=[N]+3\nendloop\nlabel Raus\nset N=[N]+1|C\n"
                                               "jump Anfang|[N]<3\nmsg [A] [I] [N]"},
    {"a run of planned lines ends the script", "set X=0\nlabel L\nset X=[X]+2|C\njump L|[X]<9\n"
                                               "loop |Z'I'S'1'E'3'\nset Y=[Y]+[X]|C\nendloop"},
    {"whole numbers at their limits", "set X=-999999999999998\nloop |Z'I'S'1'E'4'\nset X=[X]-1|C\n"
                                      "set Y=[I]*333333333333333|C\nset Z=0-[I]|C\nset W=[Z]*0|C\nset V=[I]<>2|C\n"
                                      "set U=2>=[I]|C\nset T=<[Z]|[Y]|[X]|[W]>\nendloop\n"
                                      "loop |Z'K'S'999999999999997'E'999999999999999'\nset S=[S];[K]\nendloop\n"
                                      "msg [X] [Y] [Z] [W] [V] [U] [T] [S] [K]"},
    // The report ends the run (the batch answers it with an abort) with
    // the lines before it run and those after not.
    {"error in the middle of a run of planned lines",
     "set Z=0\nloop |Z'I'S'1'E'4'\nset X=[X]+1|C\nif [I]=3\nset Z=0\nelse\nset Z=1\nendif\n"
     "set Y=[I]/[Z]|C\nset W=[W]+[I]|C\nendloop\nmsg [X] [W] [Y]"},
    // Counted numbers of every length (either sign) written into texts
    // that shrink and grow in place; appends that make a number and then
    // one too long to be read as one; one placeholder on either side of
    // an operator.
    {"numbers of every length in texts", "set X=1\nset N=-\nloop |Z'I'S'1'E'16'\nset X=[X]*10|C\nset Y=-[X]+1|C\n"
                                         "set T=<[X]|[Y]>\nset U=[Y][I]\nset N=[N]9\nset M=[N]+1|C\nset Q=[X]\n"
                                         "set Q=[Q]0\nset R=[Q]/10|C\nset V=7-[I]|C\nset W=3*[I]|C\nset Z=[I]<>3|C\n"
                                         "set D=[I]/4|C\nset S=[S][T][U];[M];[R];[V][W][Z][D]/\nendloop\nset E=[F]\n"
                                         "msg [S]\nmsg [X] [Y] [N] [M] [Q] [R] [LEN [E]]"},
    {"line-break mark in a condition value", "set P$=¶\nloop |Z'I'S'1'E'2'\nif [P$]\nset A=[A]j\nelse\n"
                                             "set A=[A]n\nendif\nendloop\nmsg [A]"},
};

// Text turns plans off; Plans turns on only options.plans; Eager turns on both options.plans and
// options.eagerPlans. runWith maps the mode onto these two flags.
enum class Mode { Text, Plans, Eager };

class PlansTest : public ScriptTest {
protected:
    // Runs one listing in this process under the given mode. The prepare hook is stored on the
    // fixture before makeRuntime, so the two plan flags are in place before the script starts. The
    // returned ScriptResult owns the runtime, so the variable table can still be read after the
    // run has ended.
    ScriptResult runWith(const QString& listing, Mode mode) {
        prepare = [mode](Runtime& rt) {
            rt.options.plans = mode != Mode::Text;
            rt.options.eagerPlans = mode == Mode::Eager;
        };
        // The mode number goes into the file name, so the three runs write separate files, m0.vkt,
        // m1.vkt and m2.vkt, instead of overwriting one another.
        const QString file = build(listing, QStringLiteral("m%1.vkt").arg(int(mode)));
        ScriptResult r;
        r.rt = makeRuntime();
        // Registers raiseCommand for this runtime only, so the "9 i NAME" lines in the listings
        // have something to call.
        const CommandRow row{CommandId::Unassigned, raiseCommand, ArgPrep::Substitute};
        r.rt->commands.add(std::span(&row, 1));
        r.status = StartRuntime(*r.rt, StartInfo{file, QString()});
        // The static_cast relies on makeRuntime having installed BatchDialogs. The log is copied
        // while the runtime is still alive.
        r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
        return r;
    }
    // Renders each row as NAME=value in table order. Comparing two such lists checks names, values
    // and row order in one step; a reordered or extra row fails even when every value matches.
    static QStringList table(const Runtime& rt) {
        QStringList out;
        for (const VarRow& row : rt.vars.rows()) out << row.name + u'=' + row.value;
        return out;
    }
    // The text-mode run is the reference and is made once. Each planned mode is then compared
    // against it on exit status, dialog log and variable table. EXPECT rather than ASSERT lets all
    // three differences show for the same case and mode.
    void expectSame(const QString& listing) {
        const ScriptResult text = runWith(listing, Mode::Text);
        for (Mode mode : {Mode::Plans, Mode::Eager}) {
            SCOPED_TRACE(mode == Mode::Plans ? "plans" : "eager plans");
            const ScriptResult planned = runWith(listing, mode);
            EXPECT_EQ(planned.status, text.status);
            EXPECT_EQ(planned.dialogs, text.dialogs);
            EXPECT_EQ(table(*planned.rt), table(*text.rt));
        }
    }
};

TEST_F(PlansTest, ScriptsSeeTheSameWithAndWithoutPlans) {
    // Set before any run, so the "special names" case reads [%BRENKO_PLANS_TEST%] as the same
    // known value in all three modes.
    qputenv("BRENKO_PLANS_TEST", "env");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The ".title T" header and the closing newline are added here, which is why the listings
        // start without a title.
        expectSame(QStringLiteral(".title T\n") + QString::fromUtf8(c.listing) + u'\n');
    }
}

// Runs the built program as a separate process for each case. The reference run uses --no-plans.
// Two planned runs follow: one with no extra environment and one with BRENKO_EAGER_PLANS=1. Both
// must match the reference on exit status, standard output and the --trace output on standard
// error.
TEST_F(PlansTest, TraceAndDialogsOfTheProgramAreEqual) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString file = build(QStringLiteral(".title T\n") + QString::fromUtf8(c.listing) + u'\n');
        const ProcessResult text =
            runProcess({QStringLiteral("--batch"), QStringLiteral("--trace"), QStringLiteral("--no-plans"), file});
        QProcessEnvironment eager;
        eager.insert(QStringLiteral("BRENKO_EAGER_PLANS"), QStringLiteral("1"));
        // The empty QProcessEnvironment adds nothing to the process environment, so that pass runs
        // with plans built on a line's second run. The second pass switches to eager plans.
        for (const QProcessEnvironment& env : {QProcessEnvironment(), eager}) {
            const ProcessResult planned = runProcess({QStringLiteral("--batch"), QStringLiteral("--trace"), file}, env);
            EXPECT_EQ(planned.status, text.status);
            EXPECT_EQ(planned.out, text.out);
            EXPECT_EQ(planned.err, text.err);
            // --trace must put something on standard error. Without this check, two runs that both
            // lost their trace would compare equal.
            EXPECT_FALSE(planned.err.isEmpty());
        }
    }
}

// Numbers are written in the locale the runtime was started with; the same
// scripts under other separators.
TEST_F(PlansTest, DecimalsFollowTheLocaleTheRunStartedWith) {
    // ScopedLocale holds its locale for one loop body only. The decimal cases therefore run once
    // under each separator convention, including the plain "C" locale.
    for (const char* locale : {"en_US", "de_CH", "fr_FR", "C"}) {
        SCOPED_TRACE(locale);
        ScopedLocale scoped(QString::fromLatin1(locale));
        for (const Case& c : kCases) {
            // Picks "decimals", "decimals next to text" and "decimals with option letters"; all
            // other cases are skipped here.
            if (!QByteArray(c.name).startsWith("decimals")) continue;
            SCOPED_TRACE(c.name);
            expectSame(QStringLiteral(".title T\n") + QString::fromUtf8(c.listing) + u'\n');
        }
    }
}

// A handler that runs between two lines of a loop and changes the counter,
// the variable table or a value the plans rely on.
TEST_F(PlansTest, EventsBetweenLinesOfALoop) {
    expectSame(QStringLiteral(".title T\nloop |Z'I'S'1'E'10'\n9 i H\nset S=[S][I]\nendloop\nmsg [S] [I]\nexit C\n"
                              "label H\nset I=[I]+2|C\nset S=[S]-\nreturn\n"));
    // Here the event fires inside a jump loop instead of a loop block. When X reaches 10 the
    // handler sets it to 25, so a planned run must pick up the new value of X on the next line.
    expectSame(QStringLiteral(".title T\nset X=0\nlabel L\nset X=[X]+1|C\n9 i H\njump L|[X]<30\nmsg [X] [N]\n"
                              "exit C\nlabel H\nset N=[N]+1|C\nif [X]=10\nset X=25\nendif\nreturn\n"));
    // The handler clears the table under an append and changes the text.
    expectSame(QStringLiteral(".title T\nloop |Z'I'S'1'E'8'\nset S=[I]|A\n9 i H\nset U=[S]-|UT\nendloop\n"
                              "msg [S] [U] [I]\nexit C\nlabel H\nif [I]=3\nvars L A'I'\nendif\nif [I]=5\n"
                              "set S=x[S]|U\nendif\nreturn\n"));
}

// The template and the tree against substitution and the evaluator on
// random expressions over random values: whenever the template expands, it
// gives what DoSubst gives; whenever the tree answers, the text path gives
// the same number and reports nothing.
TEST_F(PlansTest, CompiledExpressionsMatchTheEvaluator) {
    // Works on one runtime directly, with no script file. Variables are set with SetVar and
    // setIntegerAt, and the four paths are called by hand.
    auto rt = makeRuntime();
    rt->run.runtimeActive = true;
    // The fixed seed makes the 4000 expressions and values the same on every run, so a failing
    // expression can be reproduced from its printed text.
    std::mt19937 gen(18);
    // The atoms include a blank, a lone minus, a double minus, a decimal comma and a decimal
    // point, and the largest 15-digit number. These are what most easily make the template, the
    // tree and the text evaluator disagree.
    const QStringList atoms = {"[A]", "[B]", "[C]", "1", "0", "2,5", "3.5", "10", " ", "-", "--", "999999999999999"};
    const QStringList ops = {"+", "-", "*", "/", "<", ">", "=", "<>", "<=", ">=", " - ", " + ", " "};
    // "#N": the number N as a plan stores it, its digits written on first read.
    const QStringList values = {"0", "1", "-1", "7", "-12", "999999999999999", "-999999999999999", "2,5", "", "x",
                                "-0", "007", "3+4", "1e3", "#0", "#5", "#-3", "#999999999999999", "#-999999999999999"};
    // Plain values go through SetVar. For "#N", SetVar first creates the row with an empty value,
    // so find has a row to return. setIntegerAt then stores N as a number; for example, "#-3"
    // stores -3.0 and no digits yet.
    auto store = [&rt](const QString& name, const QString& value) {
        if (!value.startsWith(u'#')) {
            SetVar(*rt, name, value);
            return;
        }
        SetVar(*rt, name, QString());
        rt->vars.setIntegerAt(rt->vars.find(name), value.mid(1).toDouble());
    };
    int answered = 0;
    // Each expression has 1 to 6 atoms joined by a random operator, and each atom gets a leading
    // "-" one time in four. One draw might read "-[A] - 2,5".
    for (int i = 0; i < 4000; ++i) {
        QString expr;
        const int n = 1 + int(gen() % 6);
        for (int k = 0; k < n; ++k) {
            if (k) expr += ops[int(gen() % ops.size())];
            if (gen() % 4 == 0) expr += u'-';
            expr += atoms[int(gen() % atoms.size())];
        }
        store(QStringLiteral("A"), values[int(gen() % values.size())]);
        store(QStringLiteral("B"), values[int(gen() % values.size())]);
        store(QStringLiteral("C"), values[int(gen() % values.size())]);
        // The template source text is "X=" followed by the expression. Building must succeed for
        // every expression; ASSERT stops the test at the first one that does not.
        TextTemplate t = TextTemplate::build(*rt, expr, QStringLiteral("X=") + expr);
        ASSERT_TRUE(t.valid) << expr.toStdString();
        QString expanded;
        QString substituted = expr;
        DoSubst(*rt, substituted);
        // expand may decline. Only when it produces text must that text equal what DoSubst makes
        // of the same expression with the same values.
        if (t.expand(*rt, expanded)) { EXPECT_EQ(expanded, substituted) << expr.toStdString(); }
        ExprTree tree;
        // Not every marked text compiles into a tree. Those expressions have still been checked
        // against DoSubst above and are then skipped.
        if (!tree.compile(ExprTree::markedText(t))) continue;
        const std::optional<double> compiled = EvalCompiled(*rt, t, tree);
        // The form the plans use gives the same, and says "whole" only of
        // whole numbers.
        double inlined = 0;
        bool whole = false;
        // EvalCompiledIn's return value must agree with whether EvalCompiled gave a number. The
        // plans' form may not answer where the other does, nor the reverse.
        EXPECT_EQ(EvalCompiledIn(*rt, t, tree, inlined, &whole), compiled.has_value()) << expr.toStdString();
        if (!compiled) continue;
        // Comparing text with 17 significant digits tells -0 from 0, which == would treat as
        // equal. It also makes two NaNs compare equal instead of failing.
        EXPECT_EQ(QString::number(inlined, 'g', 17), QString::number(*compiled, 'g', 17)) << expr.toStdString();
        // A "whole" result must have no fraction part; for example, 7.5 reported as whole fails
        // here.
        if (whole) { EXPECT_EQ(inlined, std::trunc(inlined)) << expr.toStdString(); }
        ++answered;
        QString text = expr;
        DoSubst(*rt, text);
        // The dialog log is counted before Rechne runs. If the count is unchanged afterwards, the
        // text evaluator reported nothing for an expression the tree answered.
        const qsizetype boxes = static_cast<BatchDialogs&>(rt->dialogs()).log().size();
        const double reference = Rechne(*rt, text);
        EXPECT_EQ(QString::number(*compiled, 'g', 17), QString::number(reference, 'g', 17))
            << expr.toStdString() << " as " << text.toStdString();
        EXPECT_EQ(static_cast<BatchDialogs&>(rt->dialogs()).log().size(), boxes) << text.toStdString();
    }
    // Expressions that do not compile or do not answer are skipped. This floor keeps the test from
    // passing while comparing almost nothing.
    EXPECT_GT(answered, 500);
}

}  // namespace
}  // namespace brenko::test
