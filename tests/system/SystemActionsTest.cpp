// The system's folders and environment as scripts read them, and the
// assignments that act on the desktop: NUMMERWÄHLEN, WINDOWSABOUT,
// OLEOBJEKT, SENDETASTENCODE and WINMESSAGE.
#include <QDir>
#include <QFile>
#include <unistd.h>

#include "platform/HostInfo.h"
#include "system/SystemNames.h"
#include "tests/support/Harness.h"
#include "core/Substitution.h"
#include "core/Variables.h"

namespace brenko::test {
namespace {

// Builds a QString from UTF-8 literals, so names such as NUMMERWÄHLEN keep their umlauts.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Sets environment variables for the life of the object, then restores them.
class ScopedEnv {
public:
    // The first set or unset of a name records the value it had before; the destructor puts that
    // value back.
    void set(const char* name, const QByteArray& value) {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        remember(name);
        qunsetenv(name);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value.isNull()) qunsetenv(name.constData());
            else qputenv(name.constData(), value);
        }
    }

private:
    // Only the first value of each name is kept, so a second set, as in the TEMP checks below,
    // still restores the value from before the object.
    void remember(const char* name) {
        for (const auto& s : saved_)
            if (s.first == name) return;
        saved_.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }
    std::vector<std::pair<QByteArray, QByteArray>> saved_;
};

class SystemActionsTest : public ScriptTest {
protected:
    // Runs the bracket substitution on a copy of text and returns the result.
    QString subst(Runtime& rt, const char* text) {
        QString t = q(text);
        DoSubst(rt, t);
        return t;
    }
    // An XDG layout of our own: no association of the machine is seen
    // (with the system's data folders behind ours for the MIME types, only
    // those of its file-type database).
    void privateDesktop(ScopedEnv& env, bool mimeTypes = false) {
        // Folders under the test's folder take the place of the user's and the system's XDG
        // folders. sysdata/applications stays empty, so no desktop entry of the machine is found.
        const QByteArray base = QFile::encodeName(dir_.path());
        for (const char* d : {"config", "data", "sysconfig", "sysdata/applications"}) QDir().mkpath(dir_.filePath(q(d)));
        env.set("XDG_CONFIG_HOME", base + "/config");
        env.set("XDG_DATA_HOME", base + "/data");
        env.set("XDG_CONFIG_DIRS", base + "/sysconfig");
        // With mimeTypes the system's data folders follow ours, adding their MIME database for
        // extension lookups.
        env.set("XDG_DATA_DIRS", base + "/sysdata" + (mimeTypes ? QByteArray(":/usr/local/share:/usr/share") : QByteArray()));
        // HOME decides the user folders read below: the profile and the desktop.
        env.set("HOME", base);
    }
};

TEST_F(SystemActionsTest, WindowsFoldersAndSystemValues) {
    ScopedEnv env;
    privateDesktop(env);
    // Without TEMP the temporary folder falls back to C:\TEMP.
    env.unset("TEMP");
    auto rt = makeRuntime();
    // Folder numbers are taken as expressions, so 30+8 is looked up as 38; numbers outside the
    // table give empty text.
    const std::pair<const char*, QString> rows[] = {
        {"[WINDIR]", q("C:\\WINDOWS\\")},
        {"[WINSYSDIR]", q("C:\\WINDOWS\\SYSTEM32\\")},
        {"[WINVERSION]", q("6,2")},
        {"[WINNT]", q("1")},
        {"[ADMINISTRATORRECHTE]", ::geteuid() == 0 ? q("1") : q("0")},
        {"[TEMPPFAD]", q("C:\\TEMP\\")},
        {"[SPEZIALVERZEICHNIS 20]", q("C:\\WINDOWS\\FONTS\\")},
        {"[SPEZIALVERZEICHNIS 36]", q("C:\\WINDOWS\\")},
        {"[SPEZIALVERZEICHNIS 37]", q("C:\\WINDOWS\\SYSTEM32\\")},
        {"[SPEZIALVERZEICHNIS 30+8]", q("C:\\Program Files\\")},
        {"[SPEZIALVERZEICHNIS 40]", rt->paths().toWindows(dir_.path()) + u'\\'},
        {"[SPEZIALVERZEICHNIS 0]", rt->paths().toWindows(dir_.path()) + q("\\Desktop\\")},
        {"[SPEZIALVERZEICHNIS 26]", rt->paths().toWindows(dir_.path()) + q("\\config\\")},
        {"[SPEZIALVERZEICHNIS 7]", rt->paths().toWindows(dir_.path()) + q("\\config\\autostart\\")},
        {"[SPEZIALVERZEICHNIS 28]", rt->paths().toWindows(dir_.path()) + q("\\data\\")},
        {"[SPEZIALVERZEICHNIS 9999]", QString()},
        {"[SPEZIALVERZEICHNIS -1]", QString()},
        {"[SPEZIALVERZEICHNIS x]", rt->paths().toWindows(dir_.path()) + q("\\Desktop\\")},   // x counts 0
        {"[%SYSTEMDRIVE%]", q("C:")},
        {"[%ProgramFiles%]", q("C:\\Program Files")},
        {"[%os%]", q("Windows_NT")},
        {"[%TEMP%]", q("C:\\TEMP")},
        {"[%USERNAME%]", UserName()},
        {"[%USERPROFILE%]", rt->paths().toWindows(dir_.path())},
        {"[%COMPUTERNAME%]", HostName().toUpper()},
        {"[%APPDATA%]", rt->paths().toWindows(dir_.path()) + q("\\config")},
        {"[%GIBT_ES_NICHT%]", QString()},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(subst(*rt, in), out) << in;

    // A TEMP of this system shows in its Windows form, in both names.
    env.set("TEMP", QFile::encodeName(dir_.path()));
    // The same host folder shows with a trailing backslash in [TEMPPFAD] and without one in
    // [%TEMP%].
    EXPECT_EQ(subst(*rt, "[TEMPPFAD]"), rt->paths().toWindows(dir_.path()) + u'\\');
    EXPECT_EQ(subst(*rt, "[%TEMP%]"), rt->paths().toWindows(dir_.path()));
    env.set("WINDIR", "D:\\Eigen");   // the real environment wins
    EXPECT_EQ(subst(*rt, "[%WINDIR%]"), q("D:\\Eigen"));
}

TEST_F(SystemActionsTest, ProgramForAFileFromTheDesktopsAssociations) {
    ScopedEnv env;
    privateDesktop(env, true);
    QDir().mkpath(dir_.filePath(q("data/applications")));
    auto writeText = [this](const char* rel, const QByteArray& text) {
        QFile f(dir_.filePath(q(rel)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // editor.desktop runs /bin/cat; weg.desktop names a program that is not there.
    writeText("data/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Ed\nExec=/bin/cat %f\n");
    writeText("data/applications/weg.desktop", "[Desktop Entry]\nExec=/gibt/es/nicht %u\n");
    // text/plain lists weg first, so the lookup must move on to editor. image/png is known only
    // through Added Associations.
    writeText("config/mimeapps.list",
              "[Default Applications]\ntext/plain=weg.desktop;editor.desktop;\n[Added Associations]\nimage/png=editor.desktop\n");
    writeFile(q("notiz.txt"), "Hallo\n");
    auto rt = makeRuntime();
    const QString file = rt->paths().toWindows(path(q("notiz.txt")));
    QString text = QStringLiteral("[PROGRAMMFÜR ") + file + u']';
    DoSubst(*rt, text);
    // The host path /bin/cat is given in its Windows form on Z:.
    EXPECT_EQ(text, q("Z:\\bin\\cat"));   // an entry whose program is missing is passed over
    // The file need not exist: only its extension picks the MIME type.
    EXPECT_EQ(subst(*rt, "[PROGRAMMFÜR C:\\BILD.PNG]"), q("Z:\\bin\\cat"));
    EXPECT_EQ(subst(*rt, "[PROGRAMMFÜR C:\\X.UNBEKANNT]"), QString());
}

TEST_F(SystemActionsTest, DiallingWithoutAnApplicationRunsTheErrorLabel) {
    ScopedEnv env;
    privateDesktop(env);
    // The first dial fails and runs the label Laufzeitfehler, which sets TITEL. After errors N,
    // the second dial fails without calling it.
    auto r = run(q(".title T\n"
                   "set NUMMERWÄHLEN=0221 12345, Hans, , Test\n"
                   "set NACH=[FEHLER.BESCHREIBUNG]\n"
                   "errors N\n"
                   "set GERUFEN=0\n"
                   "set NUMMERWÄHLEN=0221\n"
                   "exit C\n"
                   "label Laufzeitfehler\n"
                   "set GERUFEN=1\n"
                   "set TITEL=[FEHLER.BESCHREIBUNG]\n"
                   "return\n"));
    // The error description is still readable after the label returns.
    EXPECT_EQ(r.var(q("NACH")), q("Keine Wählanwendung gefunden."));
    EXPECT_EQ(r.var(q("TITEL")), q("Keine Wählanwendung gefunden."));
    EXPECT_EQ(r.var(q("GERUFEN")), q("0"));   // messages off: not reported
    EXPECT_TRUE(r.messages().isEmpty()) << r.dialogs.join(u'\n').toStdString();
    // NUMMERWÄHLEN only acts; it is never stored as a variable.
    EXPECT_FALSE(r.rt->vars.contains(q("NUMMERWÄHLEN")));
}

TEST_F(SystemActionsTest, AboutBoxWithTheScriptsIcon) {
    writeFile(q("bild.ico"), "x");
    auto r = run(q(".title T\n.icon bild.ico\nset WINDOWSABOUT=Version 1, Mein Programm\n"));
    ASSERT_EQ(r.dialogs.size(), 1);
    const QString icon = jsonQuote(r.rt->paths().toWindows(path(q("bild.ico"))));
    // The part after the comma becomes the title with its leading blank kept, and the part before
    // it becomes the text. The icon is the script's .icon file in Windows form.
    EXPECT_EQ(r.dialogs[0], q("{\"kind\":\"about\",\"title\":\" Mein Programm\",\"text\":\"Version 1\",\"icon\":") + icon + u'}');
    auto none = run(q(".title T\n.icon fehlt.ico\nset WINDOWSABOUT=Text\n"));
    // When the .icon file is missing, the icon field holds "*".
    EXPECT_EQ(none.dialogs.value(0), q("{\"kind\":\"about\",\"title\":\"\",\"text\":\"Text\",\"icon\":\"*\"}"));
}

// An automation factory that makes objects for one identifier.
class TestObject : public AutomationObject {
public:
    // What [OLEOBJEKT.XL] gives when no member is named.
    std::optional<QString> value() override { return q("Standardwert"); }
    // Only SUMME is known; its arguments come back joined with +, so 1,2,3 gives SUMME(1+2+3).
    std::optional<QString> call(const QString& member, const QStringList& args) override {
        if (member != u"SUMME") return std::nullopt;
        return member + u'(' + args.join(u'+') + u')';
    }
    std::optional<QString> property(const QString& member) override {
        if (member == u"SICHTBAR") return sichtbar;
        return std::nullopt;
    }
    // SICHTBAR is the only property that can be set. The script writes Sichtbar, so the name must
    // arrive in capitals.
    bool setProperty(const QString& member, const QString& v) override {
        if (member != u"SICHTBAR") return false;
        sichtbar = v;
        return true;
    }
    QString sichtbar = q("0");
};

class TestFactory : public AutomationFactory {
public:
    std::unique_ptr<AutomationObject> create(const QString& progId) override {
        // Any other identifier gives nullptr, which makes creation fail, as with Gibt.Es.Nicht
        // below.
        if (progId != u"Test.Objekt") return nullptr;
        return std::make_unique<TestObject>();
    }
};

TEST_F(SystemActionsTest, AutomationObjectsThroughTheFactory) {
    // Installs the factory into the runtime before the script runs.
    prepare = [](Runtime& rt) { SystemNames(rt).automation = std::make_unique<TestFactory>(); };
    auto r = run(q(".title T\n"
                   "set OLEOBJEKT.XL=Test.Objekt\n"
                   "set A=[OLEOBJEKT.XL];[OLEOBJEKT.XL.SICHTBAR];[OLEOBJEKT.XL.SUMME 1,2,3];[OLEOBJEKT.XL.SUMME 1,2,3,4]\n"
                   "set OLEOBJEKT.XL.Sichtbar=-1\n"
                   "set B=[OLEOBJEKT.XL.SICHTBAR]\n"
                   "set OLEOBJEKT.XL=\n"
                   "set C=[OLEOBJEKT.XL];\n"
                   "set OLEOBJEKT.NEIN=Gibt.Es.Nicht\n"),
                 q("5"));
    // The four-argument SUMME gives empty text, while the three-argument one reaches call.
    EXPECT_EQ(r.var(q("A")), q("Standardwert;0;SUMME(1+2+3);"));
    EXPECT_EQ(r.var(q("B")), q("-1"));
    // Assigning an empty identifier drops the object, so it then gives empty text.
    EXPECT_EQ(r.var(q("C")), q(";"));
    EXPECT_EQ(r.messages(), QStringList{q("Objekt Gibt.Es.Nicht konnte nicht erstellt werden\r\n"
                                          "Objekterstellung durch ActiveX-Komponente nicht möglich")});
    EXPECT_TRUE(r.dialogs.value(0).contains(q("\"title\":\"Fehler bei OLEObjekt\"")));
    // Object names are kept apart from the variables: none of them is stored.
    for (const char* n : {"OLEOBJEKT.XL", "OLEOBJEKT.XL.SICHTBAR", "OLEOBJEKT.NEIN"}) EXPECT_FALSE(r.rt->vars.contains(q(n))) << n;
}

TEST_F(SystemActionsTest, CreationFailsOnThisSystemWithMessagesOffSilently) {
    // This test installs no factory, so Excel.Application cannot be made. With errors N no dialog
    // appears, and [OLEOBJEKT.XL] gives empty text.
    auto r = run(q(".title T\nerrors N\nset OLEOBJEKT.XL=Excel.Application\nset A=[OLEOBJEKT.XL]x\n"));
    EXPECT_TRUE(r.dialogs.isEmpty());
    EXPECT_EQ(r.var(q("A")), q("x"));
}

TEST_F(SystemActionsTest, KeyCodeOutsideTheKeysIsAnError) {
    auto rt = makeRuntime();
    // Both 300 and -1 are rejected with error 5.
    SetVar(*rt, q("SendeTastenCode"), q("300"));
    EXPECT_EQ(rt->error.number, 5);
    // Cleared in between so the second check cannot see the first error.
    rt->error.clear();
    SetVar(*rt, q("SendeTastenCode"), q("-1"));
    EXPECT_EQ(rt->error.number, 5);
    // A rejected code is not stored either.
    EXPECT_FALSE(rt->vars.contains(q("SENDETASTENCODE")));
}

TEST_F(SystemActionsTest, WindowMessageToAllWindowsReachesTheServiceForm) {
    // The message goes to window 0, meaning all windows, with number 1000+234, wParam 5 and lParam
    // "Text". The jump loop waits until the label Message_Empfang_1234, named after the number,
    // has run.
    auto r = run(q(".title T\n"
                   "set GOT=0\n"
                   "set WINMESSAGE=0, 1000+234, 5, \"Text\"\n"
                   "set E=[WINMESSAGEERGEBNIS]\n"
                   "label Warte\n"
                   "jump Warte|[GOT]=0\n"
                   "msg [Message.Nummer] [Message.wParam] [Message.lParam] [E]\n"
                   "exit C\n"
                   "label Message_Empfang_1234\n"
                   "set GOT=1\n"
                   "return\n"));
    // The handler sees number 1234 and wParam 5, while lParam and the result E both read 0.
    EXPECT_EQ(r.messages(), QStringList{q("1234 5 0 0")});
}

}  // namespace
}  // namespace brenko::test
