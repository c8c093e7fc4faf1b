// The special-assignment table: which stores become actions, in which order,
// and what the setters are told.
#include "core/Variables.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class SpecialAssignTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        rt = makeRuntime();
    }
    // A setter that notes "KEY:name|arg=value" for each assignment it takes.
    void note(const char* key) {
        const QString k = q(key);
        rt->names.addSetter(k, [this, k](Runtime&, const AssignCall& c, const QString& v) {
            taken << k + u':' + c.name + u'|' + c.arg + u'=' + v;
        });
    }
    std::unique_ptr<Runtime> rt;
    QStringList taken;
};

TEST_F(SpecialAssignTest, FirstMatchingRowInListedOrderDecides) {
    // Another subsystem's rows beside the core's: each answers its own names.
    for (const char* key : {".TITEL", ".A...\u00ff", "DRUCKER.", "BILDSPEICHERN", "CLIPBOARD", "NEU."}) note(key);
    struct Case {
        const char* name;
        const char* taken;   // nullptr: stored as a variable; "": taken by a row without action
    };
    const Case cases[] = {
        {"ANZEIGE.TITEL", ".TITEL:.TITEL|=v"},          // exact row listed before the range
        {"qV.Anzeige.Breite", ".A...\u00ff:.BREITE|=v"},  // prefix, then the window range
        {"DDENAME x", ""},                                 // listed, its step not built: taken all the same
        {"Drucker.Kopien", "DRUCKER.:DRUCKER.KOPIEN|=v"},
        {"DRUCKERX", nullptr},                             // not in the group
        {"bildspeichern  C:\\Bild.bmp ", "BILDSPEICHERN:BILDSPEICHERN|C:\\BILD.BMP=v"},
        {"Clipboard", "CLIPBOARD:CLIPBOARD|=v"},
        {"neu.wert", "NEU.:NEU.WERT|=v"},                  // a key of our own, added at the end
        {"GEWÖHNLICH", nullptr},
    };
    for (const Case& c : cases) {
        taken.clear();
        SetVar(*rt, q(c.name), q("v"));
        const QString stored = GetVar(*rt, q(c.name).trimmed());
        if (c.taken) {
            EXPECT_EQ(taken, *c.taken ? QStringList{q(c.taken)} : QStringList()) << c.name;
            EXPECT_EQ(stored, QString()) << c.name;
        } else {
            EXPECT_TRUE(taken.isEmpty()) << c.name;
            EXPECT_EQ(stored, q("v")) << c.name;
        }
    }
}

TEST_F(SpecialAssignTest, CoreSettersStayWhenOthersAreAdded) {
    note("CLIPBOARD");
    note("DRUCKER.");
    SetVar(*rt, q("Fehler.Behandeln"), q("ignorieren"));
    EXPECT_EQ(rt->errorSettings.last.answer, 5);
    SetVar(*rt, q("FEHLER.BEHANDELN"), q("4"));
    EXPECT_EQ(rt->errorSettings.last.answer, 4);
    // The words are the report's buttons: Abbrechen is Abort.
    SetVar(*rt, q("FEHLER.BEHANDELN"), q(" Abbrechen "));
    EXPECT_EQ(rt->errorSettings.last.answer, 3);
    SetVar(*rt, q("qV.Fehler.Behandeln"), q("Wiederholen"));
    EXPECT_EQ(rt->errorSettings.last.answer, 4);
    EXPECT_FALSE(rt->vars.contains(q("FEHLER.BEHANDELN")));
}

TEST_F(SpecialAssignTest, WindowSelectionStaysAndFallbacksComeInTurn) {
    QStringList selected;
    bool restored = false;
    rt->names.viewSelector = [&](Runtime&, const QString& window) -> std::function<void()> {
        selected << window;
        return [&restored] { restored = true; };
    };
    note(".TITEL");
    SetVar(*rt, q("Anzeige(Zweit).Titel"), q("Hallo"));
    EXPECT_EQ(selected, QStringList{q("ZWEIT")});
    EXPECT_FALSE(restored);   // assigning keeps the window chosen
    EXPECT_EQ(taken, QStringList{q(".TITEL:.TITEL|=Hallo")});

    QStringList asked;
    rt->names.pluginAssign = [&asked](Runtime&, const QString& name, const QString&) {
        asked << QStringLiteral("plugin ") + name;
        return name == u"PLUG";
    };
    rt->run.objectProperties = true;   // as when the script has "OBJEKT(" labels
    rt->names.objectPropertyWriter = [&asked](Runtime&, const QString& name, const QString&) {
        asked << QStringLiteral("object ") + name;
        return name == u"KUNDE.NAME";
    };
    SetVar(*rt, q("plug"), q("1"));
    SetVar(*rt, q("Kunde.Name"), q("2"));
    SetVar(*rt, q("frei"), q("3"));
    EXPECT_EQ(asked, (QStringList{q("plugin PLUG"), q("plugin KUNDE.NAME"), q("object KUNDE.NAME"), q("plugin FREI"),
                                  q("object FREI")}));
    EXPECT_FALSE(rt->vars.contains(q("PLUG")));
    EXPECT_FALSE(rt->vars.contains(q("KUNDE.NAME")));
    EXPECT_EQ(GetVar(*rt, q("FREI")), q("3"));
}

TEST_F(SpecialAssignTest, ScriptAssignmentsReachTheTable) {
    prepare = [](Runtime& rt) {
        rt.names.addSetter(q("CLIPBOARD"), [](Runtime& r, const AssignCall&, const QString& v) {
            SetVarRaw(r, q("ABLAGE"), u'<' + v + u'>');
        });
    };
    auto r = run(q(".title T\nset clipboard=Text [X]|U\nset X=1\nmsg [ABLAGE] [CLIPBOARD]\n"));
    EXPECT_EQ(r.messages(), QStringList{q("<TEXT > ")});
    EXPECT_FALSE(r.rt->vars.contains(q("CLIPBOARD")));
}

}  // namespace
}  // namespace brenko::test
