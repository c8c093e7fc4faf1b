// Plugins end to end: libraries registered in the test's registry, loaded
// by the real start-up, called by scripts run through the loader and the
// executor; what a user sees is the message boxes and the variables.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "plugins/PluginManager.h"
#include "system/Registry.h"
#include "system/RegistryStore.h"
#include "tests/ui/PlayTest.h"
#include "ui/HostedControls.h"
#include "ui/UiState.h"

namespace brenko::test {
namespace {

const QString kExample = QStringLiteral(BRENKO_EXAMPLE_PLUGIN);
const QString kTestPlugin = QStringLiteral(BRENKO_TEST_PLUGIN_PLUGIN);

// The registry entries of plugin slot n pointing at a library.
void registerPlugin(Runtime& rt, int n, const QString& path) {
    RegistryStore& s = registryStore(rt);
    const QString clsId = QStringLiteral("{TEST-%1}").arg(n);
    s.write(RegRoot::ClassesRoot, QStringLiteral("qVPI%1.qVPICtrl").arg(n), QString(),
            RegValue::string(QStringLiteral("Test.Plugin%1").arg(n)));
    s.write(RegRoot::ClassesRoot, QStringLiteral("qVPI%1.qVPICtrl\\ClsID").arg(n), QString(), RegValue::string(clsId));
    s.write(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Classes\\CLSID\\%1\\InprocServer32").arg(clsId), QString(),
            RegValue::string(path));
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PluginTest : public ViewTest {
protected:
    // Runs the listing with these slots registered.
    ScriptResult runWith(const std::vector<std::pair<int, QString>>& slots, const QString& listing,
                         const QString& answers = QString()) {
        prepare = [slots](Runtime& rt) {
            for (const auto& [n, path] : slots) registerPlugin(rt, n, path);
        };
        return run(listing, answers);
    }
    QStringList titled(const ScriptResult& r, const QString& title) {
        QStringList out;
        for (const QJsonObject& o : lines(r, QStringLiteral("message")))
            if (o.value(u"title").toString() == title) out << o.value(u"text").toString();
        return out;
    }
};

TEST_F(PluginTest, ExamplePluginStoresCountsAndTakesItsAssignment) {
    auto r = runWith({{57, kExample}},
                     QStringLiteral(".title T\nset BEISPIEL.ANZAHL=0\n57 Hallo [X]\n57 zwei\n"
                                    "set N=[BEISPIEL.ANZAHL]\nset P57=[PLUGININSTALLIERT 57]\n"
                                    "set P56=[PLUGININSTALLIERT 50+6]\nset P59=[PLUGININSTALLIERT 59]\n"));
    EXPECT_EQ(r.var("BEISPIEL"), QStringLiteral("zwei"));
    EXPECT_EQ(r.var("N"), QStringLiteral("2"));
    // The assignment went to the plugin, not into a variable.
    EXPECT_EQ(r.rt->vars.get(QStringLiteral("BEISPIEL.ANZAHL")), QString());
    EXPECT_EQ(r.var("P57"), QStringLiteral("1"));
    EXPECT_EQ(r.var("P56"), QStringLiteral("0"));
    EXPECT_EQ(r.var("P59"), QStringLiteral("1"));   // the agent, built in
    EXPECT_TRUE(r.messages().isEmpty()) << r.dialogs.join(u'\n').toStdString();
    EXPECT_TRUE(r.rt->names.pluginValues);
}

TEST_F(PluginTest, PluginTakesTheNumberItReportsAndTheFirstOfTwoKeepsIt) {
    // Registered in slot 60 and again in 61, the plugin reports 70: 60 has
    // no plugin, 70 runs it, and the second registration is left out.
    auto r = runWith({{60, kTestPlugin}, {61, kTestPlugin}},
                     QStringLiteral(".title T\n70 hallo\nset P60=[PLUGININSTALLIERT 60]\nset P70=[PLUGININSTALLIERT 70]\n"
                                    "60 nichts\n60 wieder\nset I=[TEST.INIT]\n"));
    EXPECT_EQ(r.var("TEST"), QStringLiteral("hallo"));
    EXPECT_EQ(r.var("P60"), QStringLiteral("0"));
    EXPECT_EQ(r.var("P70"), QStringLiteral("1"));
    EXPECT_NE(r.var("I"), QStringLiteral("0"));
    // One warning for id 60, not one per line.
    const QStringList w = titled(r, QStringLiteral("PlugIn"));
    ASSERT_EQ(w.size(), 1);
    EXPECT_EQ(w[0], QStringLiteral("Befehlsnummer 60:\r\nFür diese Befehlsnummer ist kein PlugIn installiert."));
}

TEST_F(PluginTest, FortyThreePluginsAtOnce) {
    std::vector<std::pair<int, QString>> slots;
    for (int n = 57; n <= 99; ++n) slots.push_back({n, n == 57 ? kExample : kTestPlugin});
    auto r = runWith(slots, QStringLiteral(".title T\n57 eins\n70 zwei\nset P=[PLUGININSTALLIERT 70][PLUGININSTALLIERT 80]\n"));
    EXPECT_EQ(r.var("BEISPIEL"), QStringLiteral("eins"));
    EXPECT_EQ(r.var("TEST"), QStringLiteral("zwei"));
    EXPECT_EQ(r.var("P"), QStringLiteral("10"));
    EXPECT_TRUE(r.messages().isEmpty());
}

// Two handlers that raise each other through the plugin: the nesting stops
// at its bound with the plugin error, and the run goes on.
TEST_F(PluginTest, RecursiveInterruptsStopAtTheirBound) {
    auto r = runWith({{70, kTestPlugin}},
                     QStringLiteral(".title T\n70 SERVICE!Interrupt!t:A!s:1!b:0\nset WEITER=1\njump Ende\n"
                                    "label A\nset NA=[NA]+1|C\n70 SERVICE!Interrupt!t:B!s:1!b:0\nreturn\n"
                                    "label B\n70 SERVICE!SucheLabel!t:A!s:0\n70 SERVICE!Interrupt!t:A!s:1!b:0\nreturn\n"
                                    "label Ende\n"),
                     QStringLiteral("5"));
    EXPECT_EQ(r.var("WEITER"), QStringLiteral("1"));
    EXPECT_GT(r.var("NA").toInt(), 1);
    const QStringList e = titled(r, QStringLiteral("Fehler"));
    ASSERT_FALSE(e.isEmpty());
    // Each level nests two service calls: 32 levels reach the bound of 64.
    EXPECT_EQ(r.var("NA"), QStringLiteral("32"));
    EXPECT_TRUE(e[0].startsWith(QStringLiteral("PlugIn-Ereignis "))) << e.join(u'|').toStdString();
}

TEST_F(PluginTest, NamesAndAssignmentsReachThePlugin) {
    auto r = runWith({{70, kTestPlugin}},
                     QStringLiteral(".title T\nset TEST.WERT=abc\nset V=[TEST.WERT]\nset E=[TEST.ECHO Hallo Welt]\n"
                                    "set W=[TEST.WIRFT]x\nset U=[UNBEKANNT]y\n"));
    EXPECT_EQ(r.var("V"), QStringLiteral("abc"));
    EXPECT_EQ(r.rt->vars.get(QStringLiteral("TEST.WERT")), QString());
    EXPECT_EQ(r.var("E"), QStringLiteral("Hallo Welt"));
    // A plugin that throws while asked for a name has no answer.
    EXPECT_EQ(r.var("W"), QStringLiteral("x"));
    EXPECT_EQ(r.var("U"), QStringLiteral("y"));
}

TEST_F(PluginTest, SetCurrentFormHandsBackAnotherWindow) {
    auto r = runWith({{70, kTestPlugin}},
                     QStringLiteral(".title T\nview Fenster|G'W1'\nview Fenster|G'W2'\nview Fenster|G'W1'\n"
                                    "set ZIELFENSTER=W2\n70 FORM\n70 eins\n70 zwei\nset F=[TEST.FENSTER]\n"));
    // The window the plugin was given before its last command: the one it
    // had handed back.
    EXPECT_EQ(r.var("F"), QStringLiteral("W2"));
}

TEST_F(PluginTest, AnExceptionInExecuteIsReportedAndTheRunGoesOn) {
    auto r = runWith({{70, kTestPlugin}}, QStringLiteral(".title T\n70 THROW\nset WEITER=1\n"), QStringLiteral("5"));
    EXPECT_EQ(r.var("WEITER"), QStringLiteral("1"));
    const QStringList e = titled(r, QStringLiteral("Fehler"));
    ASSERT_EQ(e.size(), 1);
    EXPECT_TRUE(e[0].startsWith(QStringLiteral("PlugIn-Ereignis Execute"))) << e[0].toStdString();
}

// Every service, with its parameters as the plugin hands them over, and
// the calls the runtime refuses.
TEST_F(PluginTest, Services) {
    struct Case {
        const char* call;   // SERVICE!NAME!PARAMETERS (see the test plugin)
        std::vector<std::pair<const char*, const char*>> vars;   // variable -> value afterwards
        const char* report = nullptr;   // the error report's text, when refused
    } cases[] = {
        {"GetNextOption!t:A'1'B'zwei'!t:!t:!i:4!b:0", {{"R1", "B"}, {"R2", "zwei"}, {"R3", "11"}, {"R4", "1"}, {"OK", "1"}}},
        {"GetNextOption!t:A'1'!t:!t:!i:4!b:1", {{"R3", "-1"}, {"R4", "0"}, {"OK", "1"}}},
        {"getnextoption!t:A'1'!t:!t:!i:0!b:0", {{"R1", "A"}, {"R2", "1"}, {"OK", "1"}}},   // any case
        {"GetSingleOption!t:A'1'B'[Z]'!t:B!b:0!t:", {{"R2", "1"}, {"R3", "7"}, {"OK", "1"}}},
        {"GetSingleOption!t:A'1'!t:C!b:1!t:x", {{"R2", "0"}, {"R3", ""}}},
        {"SingleOptionPresent!t:A'1'S!t:S!b:0", {{"R2", "1"}}},
        {"SingleOptionPresent!t:A'1'!t:C!b:1", {{"R2", "0"}}},
        {"SplitVarName!t:X=5=6!t:", {{"R0", "5=6"}, {"R1", "X"}}},
        {"SplitVarName!t:ohne!t:", {{"R0", ""}, {"R1", "ohne"}}},
        {"SplitLine1!t:\"a,b\",c!t:!t:,!b:0", {{"R0", "\"a,b\""}, {"R1", "c"}}},
        {"SplitLineO!t:Text|A'1'!t:!b:0", {{"R0", "Text"}, {"R1", "A'1'"}}},
        // Without a pending error the report shows nothing and answers 0.
        {"CallErrorIR!t:Bericht!t:Titel!b:0!b:0!i:0", {{"R4", "0"}, {"OK", "1"}}},
        {"Interrupt!t:Marke!s:1!b:0", {{"R2", "1"}, {"M", "1"}}},
        {"Interrupt!t:Fehlt!s:1!b:1", {{"R2", "0"}, {"OK", "1"}}},
        {"SucheLabel!t:Marke!s:0", {{"R1", "6"}}},
        {"SucheLabel!t:Fehlt!s:0", {{"R1", "-1"}}},
        {"GetColor!t:$255!i:0", {{"R1", "255"}}},
        {"GetColor!t:12!i:0", {{"OK", "1"}}},
        {"Rechne!t:2*3,5!d:0", {{"R1", "7"}}},
        {"FindFile!t:fehlt.txt!t:", {{"R1", "fehlt.txt"}, {"OK", "1"}}},   // not found: the name as given
        {"DoSubst!t:abc!t:", {{"R1", "abc"}}},
        {"ActivateWindow!t:NEU", {{"OK", "1"}, {"FENSTER", "NEU"}}},
        {"GetLastEvent!t:x", {{"R0", ""}, {"OK", "1"}}},
        {"SetVar!t:ziel!t:wert", {{"ZIEL", "wert"}, {"OK", "1"}}},
        // Refused: an unknown name, a mistyped, missing or extra parameter,
        // a text that is not UTF-8, a 16-bit value out of range.
        {"Gibtsnicht!t:a", {{"OK", "0"}}, "PlugIn-Ereignis Gibtsnicht"},
        {"Rechne!i:5!d:0", {{"OK", "0"}}, "PlugIn-Ereignis Rechne"},
        {"Rechne!t:1", {{"OK", "0"}}, "PlugIn-Ereignis Rechne"},
        {"SetVar!t:a!t:b!t:c", {{"OK", "0"}, {"A", ""}}, "PlugIn-Ereignis SetVar"},
        {"SetVar!x:!t:b", {{"OK", "0"}}, "PlugIn-Ereignis SetVar"},
        {"Interrupt!t:Marke!s:40000!b:0", {{"OK", "0"}, {"M", ""}}, "PlugIn-Ereignis Interrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The label Marke is line 6 (from 0), what SucheLabel answers; the
        // second plugin line learns the current window.
        const QString listing = QStringLiteral(".title T\nset Z=7\n70 SERVICE!%1\n70 danach\nset FENSTER=[TEST.FENSTER]\n"
                                               "jump Ende\nset X=0\nlabel Marke\nset M=1\nreturn\nlabel Ende\n")
                                    .arg(QString::fromUtf8(c.call));
        auto r = runWith({{70, kTestPlugin}}, listing, QStringLiteral("5"));
        for (const auto& [name, value] : c.vars)
            EXPECT_EQ(r.var(QString::fromUtf8(name)), QString::fromUtf8(value)) << name;
        const QStringList reports = titled(r, QStringLiteral("Fehler"));
        if (c.report) {
            ASSERT_EQ(reports.size(), 1);
            EXPECT_TRUE(reports[0].startsWith(QString::fromUtf8(c.report))) << reports[0].toStdString();
        } else {
            EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
        }
    }
}

// Registered files that are no plugin of this machine: each is left out
// with its reason, which the first line of its id shows.
TEST_F(PluginTest, LibrariesThatAreNoPluginShowWhyOnce) {
    const QByteArray so = fileBytes(kTestPlugin);
    ASSERT_GT(so.size(), 4096);
    QByteArray otherMachine = so;
    otherMachine[18] = char(0x28);   // EM_ARM
    otherMachine[19] = 0;
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* reason;   // after "Befehlsnummer 60:\r\n"
    } cases[] = {
        // First, while the test's registry has no plugin at all.
        {nullptr, QByteArray(), "Für diese Befehlsnummer ist kein PlugIn installiert."},
        {"DEMO.DLL", so, "DEMO.DLL ist ein Windows-PlugIn und kann unter Linux nicht geladen werden."},
        {"demo.ocx", QByteArray(100, 'x'), "demo.ocx ist ein Windows-PlugIn und kann unter Linux nicht geladen werden."},
        {"mz.so", QByteArray("MZ\x90\0", 4) + QByteArray(200, '\0'),
         "mz.so ist ein Windows-PlugIn und kann unter Linux nicht geladen werden."},
        {"leer.so", QByteArray(), "leer.so kann nicht als PlugIn geladen werden: die Datei ist leer."},
        {"text.so", QByteArray("kein ELF"), "text.so kann nicht als PlugIn geladen werden: keine ELF-Bibliothek."},
        {"kurz.so", so.left(40), "kurz.so kann nicht als PlugIn geladen werden: die Datei ist abgeschnitten."},
        {"halb.so", so.left(so.size() / 2), "halb.so kann nicht als PlugIn geladen werden: die Datei ist abgeschnitten."},
        {"ohne-ende.so", so.left(so.size() - 1), "ohne-ende.so kann nicht als PlugIn geladen werden: die Datei ist abgeschnitten."},
        {"arm.so", otherMachine, "arm.so kann nicht als PlugIn geladen werden: eine Bibliothek für einen anderen Rechnertyp."},
        {"abi.so", fileBytes(QStringLiteral(BRENKO_TEST_PLUGIN_ABI)),
         "abi.so kann nicht als PlugIn geladen werden: Schnittstellenversion 99 statt 1."},
        {"null.so", fileBytes(QStringLiteral(BRENKO_TEST_PLUGIN_NULL)),
         "null.so kann nicht als PlugIn geladen werden: das PlugIn lieferte keine Funktionstabelle."},
        {"noentry.so", fileBytes(QStringLiteral(BRENKO_TEST_PLUGIN_NOENTRY)),
         "noentry.so kann nicht als PlugIn geladen werden: der Einsprungpunkt brenko_plugin_create fehlt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        std::vector<std::pair<int, QString>> slots;
        if (c.file) {
            writeFile(QString::fromUtf8(c.file), c.bytes);
            slots.push_back({60, path(QString::fromUtf8(c.file))});
        }
        auto r = runWith(slots, QStringLiteral(".title T\n60 a\n60 b\nset P=[PLUGININSTALLIERT 60]\n"));
        EXPECT_EQ(r.var("P"), QStringLiteral("0"));
        const QStringList w = titled(r, QStringLiteral("PlugIn"));
        ASSERT_EQ(w.size(), 1);
        EXPECT_TRUE(w[0].startsWith(QStringLiteral("Befehlsnummer 60:\r\n") + QString::fromUtf8(c.reason)))
            << w[0].toStdString();
        EXPECT_EQ(lines(r, QStringLiteral("message"))[0].value(u"icon").toString(), QStringLiteral("warning"));
    }
}

TEST_F(PluginTest, PluginCarriedByTheScriptIsInstalledDatedAndRegistered) {
    QFile::copy(kTestPlugin, path(QStringLiteral("plug.so")));
    // Day 45000 is 15 March 2023.
    const QString listing = QStringLiteral(".title T\n.resource ##PI061Demo.so_45000 plug.so\n"
                                           "set P=[PLUGININSTALLIERT 70]\n70 da\n");
    auto r = run(listing);
    EXPECT_EQ(r.var("P"), QStringLiteral("1"));
    EXPECT_EQ(r.var("TEST"), QStringLiteral("da"));
    const QString target = QDir(prefix()).filePath(QStringLiteral("drive_c/WINDOWS/SYSTEM32/Demo.so"));
    ASSERT_TRUE(QFileInfo(target).isFile());
    EXPECT_EQ(fileBytes(target), fileBytes(kTestPlugin));
    EXPECT_EQ(QFileInfo(target).lastModified().date(), QDate(2023, 3, 15));
    // The system clock was not moved to get there.
    EXPECT_LT(std::abs(QDateTime::currentDateTime().date().year() - 2023), 100);
    EXPECT_GT(QDateTime::currentDateTime().date(), QDate(2024, 1, 1));
    RegistryStore& s = registryStore(*r.rt);
    const auto clsId = s.read(RegRoot::ClassesRoot, QStringLiteral("qVPI61.qVPICtrl\\ClsID"), QString());
    ASSERT_TRUE(clsId);
    const auto server = s.read(RegRoot::LocalMachine,
                               QStringLiteral("SOFTWARE\\Classes\\CLSID\\%1\\InprocServer32").arg(clsId->text), QString());
    ASSERT_TRUE(server);
    EXPECT_EQ(server->text, QStringLiteral("C:\\WINDOWS\\SYSTEM32\\Demo.so"));

    // An older copy carried later leaves the installed one; a newer replaces it.
    QFile::copy(kExample, path(QStringLiteral("other.so")));
    auto older = run(QStringLiteral(".title T\n.resource ##PI061Demo.so_44000 other.so\n"));
    EXPECT_EQ(fileBytes(target), fileBytes(kTestPlugin));
    auto newer = run(QStringLiteral(".title T\n.resource ##PI061Demo.so_45001 other.so\n"));
    EXPECT_EQ(fileBytes(target), fileBytes(kExample));
    EXPECT_EQ(QFileInfo(target).lastModified().date(), QDate(2023, 3, 16));
}

// A target that cannot be written: the report names the file; Retry tries
// again, Ignore gives the plugin up and the run goes on.
TEST_F(PluginTest, CarriedPluginThatCannotBeInstalledIsReported) {
    QFile::copy(kTestPlugin, path(QStringLiteral("plug.so")));
    QDir().mkpath(QDir(prefix()).filePath(QStringLiteral("drive_c/WINDOWS/SYSTEM32/Block.so/x")));
    auto r = run(QStringLiteral(".title T\n.resource ##PI063Block.so_99999 plug.so\nset P=[PLUGININSTALLIERT 70]\n"),
                 QStringLiteral("4,5"));
    EXPECT_EQ(r.var("P"), QStringLiteral("0"));
    const QStringList e = titled(r, QStringLiteral("Fehler"));
    ASSERT_EQ(e.size(), 2);   // the first try and the retry
    EXPECT_TRUE(e[0].startsWith(QStringLiteral("Das PlugIn\r\nBlock.so\r\nkonnte nicht installiert werden.\r\n"
                                               "Möglicherweise wird sie verwendet oder Sie haben keine Administratorrechte.\r\n")))
        << e[0].toStdString();
    EXPECT_EQ(lines(r, QStringLiteral("message"))[0].value(u"buttons").toString(), QStringLiteral("abortretryignore"));
    EXPECT_TRUE(QFileInfo(QDir(prefix()).filePath(QStringLiteral("drive_c/WINDOWS/SYSTEM32/Block.so"))).isDir());
}

TEST_F(PluginTest, CarriedPluginNamesWithPathPartsAreRefused) {
    QFile::copy(kTestPlugin, path(QStringLiteral("plug.so")));
    for (const char* name : {"##PI062..\\..\\evil.so_45000", "##PI062../evil.so", "##PI062C:evil.so", "##PI062.._1"}) {
        SCOPED_TRACE(name);
        auto r = run(QStringLiteral(".title T\n.resource %1 plug.so\nset P=[PLUGININSTALLIERT 70]\n").arg(QString::fromUtf8(name)));
        EXPECT_EQ(r.var("P"), QStringLiteral("0"));
        EXPECT_FALSE(QFileInfo::exists(QDir(prefix()).filePath(QStringLiteral("drive_c/WINDOWS/evil.so"))));
        EXPECT_FALSE(QFileInfo::exists(QDir(prefix()).filePath(QStringLiteral("drive_c/evil.so"))));
        EXPECT_FALSE(registryStore(*r.rt).read(RegRoot::ClassesRoot, QStringLiteral("qVPI62.qVPICtrl"), QString()));
    }
    PluginResource res;
    EXPECT_TRUE(ParsePluginResource(QStringLiteral("##pi061Demo.dll_38000,4"), res));
    EXPECT_EQ(res.number, 61);
    EXPECT_EQ(res.fileName, QStringLiteral("Demo.dll"));
    EXPECT_EQ(res.day, 38000);
}

// Command 59 without the agent component: every option and method.
TEST_F(PluginTest, AgentCommandWithoutComponent) {
    struct Case {
        const char* argument;
        bool reported;
    } cases[] = {
        {"A'Merlin'", true},
        {"A'Merlin'B'Show'W", true},
        {"B'Show'X'10'Y'20'R'30'H'40'", false},
        {"B'Hide'", false},
        {"B'Activate'", false},
        {"B'Speak'T'Hallo'W", false},
        {"B'Speak'T'c:\\x.wav'S", false},
        {"B'Think'T'Hm'", false},
        {"X'50'Y'20'B'GestureTo'", false},
        {"X'50'Y'20'B'MoveTo'W", false},
        {"B'Play'T'Wave'W", false},
        {"B'Stop'", false},
        {"B'StopAll'", false},
        {"B'Interrupt'", false},
        {"B'Listen'", false},
        {"B'Unbekannt'", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        QElapsedTimer t;
        t.start();
        auto r = run(QStringLiteral(".title T\n59 %1\nset F=[FEHLER.NUMMER]\nset V=[MSAgent.AgentVerfügbar]"
                                    "[MSAgent.SprachausgabeVerfügbar]\nset X=[MSAgent.X Merlin]\n")
                         .arg(QString::fromUtf8(c.argument)),
                     QStringLiteral("5"));
        EXPECT_LT(t.elapsed(), 5000);   // W has nothing to wait for
        EXPECT_EQ(r.var("V"), QStringLiteral("00"));
        EXPECT_EQ(r.var("X"), QString());
        // The agent alone keeps substitution's fast path for plain variables.
        EXPECT_FALSE(r.rt->names.pluginValues);
        EXPECT_FALSE(r.rt->names.pluginAssign);
        const QStringList m = titled(r, QStringLiteral("MS-Agent"));
        if (c.reported) {
            ASSERT_EQ(m.size(), 1);
            EXPECT_TRUE(m[0].startsWith(QStringLiteral("MS-Agenten nicht verfügbar!\r\n")));
        } else {
            EXPECT_TRUE(m.isEmpty());
            EXPECT_TRUE(r.messages().isEmpty()) << r.dialogs.join(u'\n').toStdString();
        }
    }
}

// A button the example plugin puts on the current window, clicked by the
// scripted user: the label names are tried in their order.
TEST_F(PluginTest, HostedButtonClickedRunsActiveXLabels) {
    struct Case {
        const char* label;
    } cases[] = {{"ActiveX_Element_Knopf_Click"}, {"ActiveX_Element_Click"}, {"ActiveX_Element_Knopf"}, {"ActiveX_Element"}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        // The labels from this case on are present; the first of them runs.
        QString labels;
        for (size_t j = i; j < std::size(cases); ++j)
            labels += QStringLiteral("label %1\nmsg %2 [Anzeige.Element] [Anzeige.Element Knopf]|\nreturn\n")
                          .arg(QString::fromUtf8(cases[j].label))
                          .arg(j);
        prepare = [](Runtime& rt) {
            registerPlugin(rt, 57, kExample);
            rt.user = Player::fromText(QStringLiteral("dump\nclick W.Knopf\n"));
        };
        ScriptResult r = run(QStringLiteral(".title T\nview Fenster|G'W'X'0'Y'0'W'100'H'80'E\n57 Knopf:Knopf\n57 Knopf:Knopf\n"
                                            "wait E\n") +
                             labels);
        if (r.status < 0) {
            WaitForUser(*r.rt, [] { return false; });
        }
        r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
        const QJsonObject b = element(r, QStringLiteral("Knopf"));
        ASSERT_FALSE(b.isEmpty()) << r.dialogs.join(u'\n').toStdString();
        EXPECT_EQ(b.value(u"type").toString(), QStringLiteral("ActiveX"));
        EXPECT_EQ(b.value(u"class").toString(), QStringLiteral("QPushButton"));
        EXPECT_TRUE(b.value(u"visible").toBool());
        EXPECT_EQ(r.messages(), QStringList{QStringLiteral("%1 Knopf 0").arg(i)});
    }
}

// Focus on a hosted control raises the element events under its item ID;
// a plugin asks for the last control event.
TEST_F(PluginTest, HostedControlFocusAndLastEvent) {
    prepare = [](Runtime& rt) {
        registerPlugin(rt, 57, kExample);
        registerPlugin(rt, 70, kTestPlugin);
        rt.user = Player::fromText(QStringLiteral("click W.Knopf\nwait 50\n"));
    };
    ScriptResult r = run(QStringLiteral(".title T\nview Fenster|G'W'X'0'Y'0'W'100'H'80'E\n57 Knopf:Knopf\nwait E\n"
                                        "label Anzeige_Element_Knopf_Aktiviert\nmsg aktiv [Anzeige.Element]|\nreturn\n"
                                        "label ActiveX_Element\n70 SERVICE!GetLastEvent!t:\nmsg Klick [R0]|\nreturn\n"));
    if (r.status < 0) WaitForUser(*r.rt, [] { return false; });
    r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
    EXPECT_EQ(r.messages(), (QStringList{QStringLiteral("aktiv Knopf"), QStringLiteral("Klick Knopf.Click")}));
}

TEST_F(PluginTest, HostedControlContainer) {
    auto rt = makeRuntime();
    registerPlugin(*rt, 57, kExample);
    StartPlugins(*rt);
    ViewWindow* w = Ui(*rt).lookup(QStringLiteral("W"), true);
    ASSERT_TRUE(w);
    clCtlExtWrapper& c = ObjExtW(*rt, *w);
    QWidget* first = c.AddToForm(w->client, QStringLiteral("brenko.beispiel.knopf"), QStringLiteral("K"), false);
    ASSERT_TRUE(first);
    // The same ID again gives the first control and makes no second.
    EXPECT_EQ(c.AddToForm(w->client, QStringLiteral("Brenko.Beispiel.Knopf"), QStringLiteral("k"), false), first);
    EXPECT_EQ(c.controls().size(), 1u);
    // NoCreate with an unknown ID registers nothing.
    EXPECT_EQ(c.AddToForm(w->client, QStringLiteral("Brenko.Beispiel.Knopf"), QStringLiteral("N"), true), nullptr);
    EXPECT_FALSE(c.isRegistered(QStringLiteral("N")));
    // A ProgID no plugin makes leaves no ID behind.
    EXPECT_EQ(c.AddToForm(w->client, QStringLiteral("Fremd.Control"), QStringLiteral("F"), false), nullptr);
    EXPECT_FALSE(c.isRegistered(QStringLiteral("F")));
    EXPECT_TRUE(c.AddToForm(w->client, QStringLiteral("Brenko.Beispiel.Knopf"), QStringLiteral("F"), false));
    // An empty ProgID registers the ID without a control.
    EXPECT_EQ(c.AddToForm(w->client, QString(), QStringLiteral("Leer"), false), nullptr);
    EXPECT_TRUE(c.isRegistered(QStringLiteral("Leer")));
    EXPECT_TRUE(c.RemoveControl(w->client, QStringLiteral("k")));
    EXPECT_FALSE(c.RemoveControl(w->client, QStringLiteral("K")));
    EXPECT_EQ(c.GetCtl(QStringLiteral("K")), nullptr);
}

}  // namespace
}  // namespace brenko::test
