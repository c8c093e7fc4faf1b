// Commands 22 (assign) and 55 (variable table), run as scripts.
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class AssignCommandTest : public ScriptTest {
protected:
    // Runs the lines after a title line; the script must run off its end.
    ScriptResult script(const QString& lines) {
        auto r = run(q(".title Zuweisung\n") + lines);
        EXPECT_EQ(r.status, 7) << lines.toStdString();
        return r;
    }
};

TEST_F(AssignCommandTest, OptionsTransformTheValueInTheirFixedOrder) {
    struct Case {
        const char* lines;
        const char* expected;
        const char* name = "R";   // the variable the lines assign last
    };
    const Case cases[] = {
        {"set R=hello|U", "HELLO"},
        {"set R=Hello|UL", "HELLO"},            // U wins over L
        {"set R=Hello|l", "hello"},             // letters in either case
        {"set R=straße|U", "STRAßE"},
        {"set R=C:\\DIR\\FILE.TXT|F", "FILE.TXT"},
        {"set R=C:\\DIR\\FILE.TXT|P", "C:\\DIR\\"},
        {"set R=C:\\DIR\\FILE.TXT|X", "C:\\DIR\\FILE"},
        {"set R=C:FILE.TXT|P", "C:"},
        {"set R=FILE.TXT|P", ""},
        {"set R=FILE.TXT|F", "FILE.TXT"},
        {"set R=C:\\A.B\\DATEI|X", "C:\\A.B\\DATEI"},   // a dot in a folder is no extension
        {"set R=c:\\dir\\file.txt|XFU", "FILE"},      // U, then F, then X
        {"set R=C:\\DIR|B", "C:\\DIR\\"},
        {"set R=C:\\DIR\\|B", "C:\\DIR\\"},
        {"set R=|B", ""},
        {"set R=C:\\DIR\\\\|R", "C:\\DIR\\"},         // one backslash only
        {"set R=  a b  |T", "a b"},
        {"set R= a |", " a "},                        // no options: kept as written
        {"set R=some\nset R=more|A", "somemore"},
        {"set R$=[X]\nset R$=[Y]|A", "[X][Y]", "R$"},       // the current value read raw
        {"set R=„”š|O", "äöÜ"},                       // OEM bytes read again
        {"set R=a¶b", "a\r\nb"},
        {"set R$=a¶b", "a¶b", "R$"},
        {"set I=3\nset N[I]=x\nset R=[N3]", "x"},     // the name is substituted
    };
    for (const Case& c : cases) {
        auto r = script(q(c.lines) + u'\n');
        EXPECT_EQ(r.var(q(c.name)), q(c.expected)) << c.lines;
    }
    // The name is trimmed, the value is not.
    auto r = script(q("set R = x\n"));
    EXPECT_EQ(r.var(q("R")), q(" x"));
}

TEST_F(AssignCommandTest, RawNamesKeepTheirValueUnlessE) {
    auto r = script(q("set A=Wert\n"
                      "set N$=[A]\n"
                      "set E$=[A]|E\n"
                      "set S=[N$]\n"
                      "set T=[N$]x\n"));
    EXPECT_EQ(r.var(q("N$")), q("[A]"));
    EXPECT_EQ(r.var(q("E$")), q("Wert"));
    EXPECT_EQ(r.var(q("S")), q("[A]"));
    EXPECT_EQ(r.var(q("T")), q("[A]x"));
}

TEST_F(AssignCommandTest, MultipleAssignmentIgnoresTheRestOfTheLine) {
    auto r = script(q("set M=alt\n"
                      "set W=2\n"
                      "set M=neu|UM'A=1¶B=[W]¶ohne¶¶C=x=y'\n"
                      "set LEER=\n"
                      "set P=Pfad\\Datei.txt|M'[LEER]'\n"));
    EXPECT_EQ(r.var(q("M")), q("alt"));
    EXPECT_EQ(r.var(q("A")), q("1"));
    EXPECT_EQ(r.var(q("B")), q("2"));
    EXPECT_EQ(r.var(q("C")), q("x=y"));
    EXPECT_FALSE(r.rt->vars.contains(q("OHNE")));
    // An M value that comes out empty assigns normally, and the letters
    // inside its quotes are no flags (L, E, R would change the value).
    EXPECT_EQ(r.var(q("P")), q("Pfad\\Datei.txt"));
}

TEST_F(AssignCommandTest, NameWithoutEqualsSignGetsAnEmptyValue) {
    auto r = script(q("set NURNAME\n"));
    EXPECT_TRUE(r.rt->vars.contains(q("NURNAME")));
    EXPECT_EQ(r.var(q("NURNAME")), QString());
}

TEST_F(AssignCommandTest, OptionCComputes) {
    auto r = script(q("set Z=1+2|C\n"
                      "set L= |C\n"
                      "set V=\"abc=ABC|C\n"          // a quote starts a text comparison
                      "set F=\"abc=abd|C\n"
                      "set D=7/2|C\n"));
    EXPECT_EQ(r.var(q("Z")), q("3"));
    EXPECT_EQ(r.var(q("L")), q("0"));
    EXPECT_EQ(r.var(q("V")), q("-1"));
    EXPECT_EQ(r.var(q("F")), q("0"));
    EXPECT_EQ(r.var(q("D")), q("3,5"));
}

TEST_F(AssignCommandTest, AssignmentGoesThroughTheSpecialSetter) {
    QStringList offered;
    // Every name the setter rows leave alone is offered to the fallback.
    prepare = [&offered](Runtime& rt) {
        rt.names.addSetter(q("SPEZIAL"), [&offered](Runtime&, const AssignCall& c, const QString& value) {
            offered << c.name + u'=' + value;
        });
        rt.names.pluginAssign = [&offered](Runtime&, const QString& name, const QString& value) {
            offered << name + u'=' + value;
            return false;
        };
    };
    auto r = script(q("set spezial=1\n"
                      "set M=|M'SPEZIAL=2¶x=3'\n"
                      "set n=4\n"));
    EXPECT_EQ(offered, QStringList({q("SPEZIAL=1"), q("SPEZIAL=2"), q("X=3"), q("N=4")}));
    EXPECT_FALSE(r.rt->vars.contains(q("SPEZIAL")));
    EXPECT_EQ(r.var(q("X")), q("3"));
}

TEST_F(AssignCommandTest, SaveClearsAndKeepsTheListedNames) {
    auto r = script(q("set USER=ich\n"
                      "set A=1\n"
                      "vars S''A'USER'\n"
                      "set NACH_SPEICHERN_A=[A]\n"
                      "set NACH_SPEICHERN_USER=[USER]\n"
                      "set USER=neu\n"
                      "set B=2\n"
                      "vars W''\n"));
    EXPECT_EQ(r.var(q("A")), q("1"));
    EXPECT_EQ(r.var(q("USER")), q("ich"));   // the saved table's value
    EXPECT_FALSE(r.rt->vars.contains(q("B")));
    EXPECT_FALSE(r.rt->vars.contains(q("NACH_SPEICHERN_A")));
    EXPECT_TRUE(r.rt->vars.saved.empty());
}

TEST_F(AssignCommandTest, TableOperationsOneByOne) {
    struct Case {
        const char* lines;
        const char* vars;   // NAME=value,... expected afterwards; "-" for missing
    };
    const Case cases[] = {
        {"set A=1\nvars W''", "A=1"},                          // nothing saved: no change
        {"set A=1\nset B=2\nvars L", "A=-,B=-"},
        {"set A=1\nset B=2\nvars LA' a , b '", "A=1,B=2"},
        {"set A=1\nset B=2\nvars LA'A'\nvars WA'B'", "A=1,B=-"},    // W without saved copy
        {"set A=1\nvars S\nset A=2\nvars WA'A'", "A=2"},          // kept over the restore
        {"set A=1\nvars S\nvars W\nset A=2\nvars W", "A=2"},      // the copy is used once
        {"set A=1\nset B=2\nvars TQ'a'Z'b'", "A=2,B=1"},
        {"set A=1\nset B=2\nvars TQ'A'", "A=1,B=2"},
        {"set A=1\nset B=2\nvars LSA'B'", "A=-,B=2"},            // the last pending operation counts
    };
    for (const Case& c : cases) {
        auto r = script(q(c.lines) + u'\n');
        for (const QString& pair : q(c.vars).split(u',')) {
            const QString name = pair.section(u'=', 0, 0);
            const QString value = pair.section(u'=', 1);
            if (value == u"-") EXPECT_FALSE(r.rt->vars.contains(name)) << c.lines << " " << name.toStdString();
            else EXPECT_EQ(r.var(name), value) << c.lines;
        }
    }
}

TEST_F(AssignCommandTest, LongKeepListKeepsEveryName) {
    QString lines;
    QStringList names;
    for (int i = 0; i < 120; ++i) {
        lines += QStringLiteral("set K%1=w%1\n").arg(i);
        names << QStringLiteral("K%1").arg(i);
    }
    lines += QStringLiteral("vars LA'%1'\n").arg(names.join(u','));
    auto r = script(lines);
    EXPECT_EQ(r.var(q("K0")), q("w0"));
    EXPECT_EQ(r.var(q("K99")), q("w99"));
    EXPECT_EQ(r.var(q("K119")), q("w119"));
}

}  // namespace
}  // namespace brenko::test
