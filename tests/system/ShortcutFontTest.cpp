// Commands 43 (shortcuts and program groups as desktop entries) and 32
// (fonts) end to end, in a desktop of the test's own.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProcess>
#include <QStandardPaths>

#include "platform/gui/QtFontRegistry.h"
#include "system/ShellLink.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

// Builds a QString from UTF-8 literals, so the umlauts in the script texts reach the runtime
// intact.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// A TrueType file taken from the system; the font tests skip when it is absent instead of failing.
const QString kSystemFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");

// The desktop-file-validate verdict on a file: empty when it is valid (or
// the tool is missing, then skipped by the caller).
QString validate(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("desktop-file-validate"), {file});
    p.waitForFinished(10000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // Warnings alone pass: the file counts as valid when the tool exits with 0 and its combined
    // output has no "error". Otherwise the whole output is returned for the failure message.
    return p.exitCode() == 0 && !out.contains(q("error")) ? QString() : out;
}

// A registry of the test's own: which files were added and removed.
class FakeFonts final : public FontRegistry {
public:
    // Records each call in the caller's list, which must outlive the registry. Both calls always
    // report success, so the runtime takes every font as registered or removed.
    explicit FakeFonts(QStringList* log) : log_(log) {}
    bool add(const QString& f) override {
        *log_ << q("add ") + f;
        return true;
    }
    bool remove(const QString& f) override {
        *log_ << q("remove ") + f;
        return true;
    }

private:
    QStringList* log_;
};

class ShortcutFontTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The private XDG folders live under the test's folder, so shortcuts and font links never
        // reach the user's desktop.
        const QByteArray base = QFile::encodeName(dir_.path());
        // An unset variable is remembered as a null array, which TearDown reads as "unset it
        // again" instead of setting it to empty.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv("XDG_DATA_HOME", base + "/data");
        qputenv("XDG_CACHE_HOME", base + "/cache");
        qputenv("XDG_CONFIG_HOME", base + "/config");
        // The folders where the runtime is expected to write desktop entries and font links; both
        // lie under the XDG_DATA_HOME set above.
        apps_ = dir_.filePath(QStringLiteral("data/applications"));
        fonts_ = dir_.filePath(QStringLiteral("data/fonts"));
    }
    void TearDown() override {
        // Restores every variable SetUp changed, so later tests see the environment as it was.
        for (const auto& [name, value] : saved_) {
            if (value.isNull()) qunsetenv(name.constData());
            else qputenv(name.constData(), value);
        }
    }
    // The environment of a runtime or fc-list run: our desktop, and a
    // fontconfig that knows only its font folder and keeps its cache here
    // (run as root, the system's would write one into /var/cache).
    QProcessEnvironment desktopEnv() {
        // Starts empty and holds only the XDG values and FONTCONFIG_FILE. fcFiles below merges
        // these over the system environment.
        QProcessEnvironment env;
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            env.insert(q(name), qEnvironmentVariable(name));
        const QString conf = dir_.filePath(QStringLiteral("fonts.conf"));
        // Written on the first call only; later calls reuse the same file, so the install run and
        // the removal run share one fontconfig cache folder.
        if (!QFile::exists(conf))
            writeFile(QStringLiteral("fonts.conf"),
                      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                      "<fontconfig>\n  <dir>" + QFile::encodeName(fonts_) + "</dir>\n  <cachedir>" +
                          QFile::encodeName(dir_.filePath(QStringLiteral("cache/fontconfig"))) +
                          "</cachedir>\n</fontconfig>\n");
        env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
        return env;
    }
    QString apps_, fonts_;
    std::vector<std::pair<QByteArray, QByteArray>> saved_;
};

TEST_F(ShortcutFontTest, ShortcutsAreValidDesktopEntries) {
    // A copy of the probe program gives the first shortcut a target that exists inside the test
    // folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRENKO_PROBE_BIN), path(QStringLiteral("werkzeug"))));
    QDir().mkpath(prefix() + QStringLiteral("/drive_c/Links"));
    QDir().mkpath(prefix() + QStringLiteral("/drive_c/WINDOWS"));
    // Maps notepad.exe to "cat -n", which the Editor shortcut below must resolve.
    writeFile(QStringLiteral("prefix/drive_c/WINDOWS/Brenko.INI"), "[Programs]\r\nnotepad.exe=cat -n\r\n");
    // Fields are target|name|group|icon|options, and the options D, A and W give description,
    // arguments and working folder. The text in A tests that $HOME, backticks and % are kept
    // literally and that \"q\" keeps its quotes.
    auto r = run(q(".title T\n"
                   "shortcut werkzeug|Mein Werkzeug|Werkzeuge|/usr/share/pixmaps/x.png;1+1|"
                   "D'Zeigt 100% an'A'\"a b\" $HOME `id` \\\"q\\\" C:\\x 50%'W'C:\\TEMP'\n"
                   "shortcut /bin/true|zwei.LNK|Werkzeuge\\Tief||\n"
                   "shortcut /bin/true|drei|C:\\Links||\n"
                   "shortcut werkzeug|ohne Optionen|||\n"
                   "shortcut NOTEPAD.EXE|Editor|||A'brief.txt'\n"
                   "shortcut /bin/true|Bild||\"/opt/a;b/i.png\";3|\n"));
    EXPECT_TRUE(r.dialogs.isEmpty()) << r.dialogs.join(u'\n').toStdString();

    clShellLink link;
    // The group Werkzeuge becomes a subfolder of the applications folder, and the shortcut name
    // becomes the file name.
    const QString first = apps_ + QStringLiteral("/Werkzeuge/Mein Werkzeug.desktop");
    ASSERT_TRUE(link.LoadFromFile(first));
    EXPECT_EQ(link.PathName, path(QStringLiteral("werkzeug")));
    // Arguments are split into words: the quoted "a b" stays one word without its quotes, while
    // $HOME and `id` come back unexpanded.
    EXPECT_EQ(link.Arguments, (QStringList{q("a b"), q("$HOME"), q("`id`"), q("\"q\""), q("C:\\x"), q("50%")}));
    EXPECT_EQ(link.Description, q("Zeigt 100% an"));
    // C:\TEMP is mapped into the prefix's drive_c.
    EXPECT_EQ(link.WorkingDirectory, prefix() + QStringLiteral("/drive_c/TEMP"));
    // The ";1+1" after the icon path is not part of the location.
    EXPECT_EQ(link.IconLocation, q("/usr/share/pixmaps/x.png"));

    ASSERT_TRUE(link.LoadFromFile(apps_ + QStringLiteral("/Editor.desktop")));
    // Through [Programs], the program found on PATH, its own arguments first.
    EXPECT_EQ(link.PathName, QStandardPaths::findExecutable(QStringLiteral("cat")));
    EXPECT_EQ(link.Arguments, (QStringList{q("-n"), q("brief.txt")}));
    ASSERT_TRUE(link.LoadFromFile(apps_ + QStringLiteral("/Bild.desktop")));
    EXPECT_EQ(link.IconLocation, q("/opt/a;b/i.png"));   // a ";" inside quotes does not separate

    // Four rules are checked here. A group with a backslash makes nested folders. A drive path as
    // group is used as that folder. An empty group puts the entry straight into the applications
    // folder. ".LNK" gives way to ".desktop".
    const QString others[] = {
        apps_ + QStringLiteral("/Werkzeuge/Tief/zwei.desktop"),
        prefix() + QStringLiteral("/drive_c/Links/drei.desktop"),
        apps_ + QStringLiteral("/ohne Optionen.desktop"),
    };
    for (const QString& f : others) EXPECT_TRUE(QFileInfo(f).isFile()) << f.toStdString();

    // Without the validator the checks above still count; only the format check is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    for (const QString& f : QStringList{first} + QStringList(std::begin(others), std::end(others)))
        EXPECT_EQ(validate(f), QString()) << f.toStdString();
}

TEST_F(ShortcutFontTest, RemovingShortcutsAndGroups) {
    auto r = run(q(".title T\n"
                   "shortcut /bin/true|a|Gruppe||\n"
                   "shortcut /bin/true|b.lnk|Gruppe||\n"
                   "shortcut ||Gruppe||G\n"           // still holds shortcuts: stays
                   "shortcut |a.LNK|Gruppe||I\n"
                   "shortcut ||Leer||\n"              // a group without a shortcut
                   "shortcut ||Leer||G\n"
                   "shortcut |gibtsnicht|Gruppe||I\n"
                   "shortcut ||Fehlt||G\n"
                   "set DANACH=1\n"));
    EXPECT_EQ(r.var(q("DANACH")), q("1"));
    EXPECT_TRUE(r.dialogs.isEmpty()) << r.dialogs.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(apps_ + QStringLiteral("/Gruppe/a.desktop")));
    EXPECT_TRUE(QFile::exists(apps_ + QStringLiteral("/Gruppe/b.desktop")));
    EXPECT_FALSE(QFileInfo::exists(apps_ + QStringLiteral("/Leer")));
    // Nothing else is left behind: the empty Leer folder is gone and no hidden file remains.
    EXPECT_EQ(QDir(apps_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{q("Gruppe")});

    // G wins over I: the group with its last shortcut gone stays, since the
    // shortcut is not what G removes.
    r = run(q(".title T\nshortcut |b|Gruppe||IG\n"));
    EXPECT_TRUE(QFile::exists(apps_ + QStringLiteral("/Gruppe/b.desktop")));
}

TEST_F(ShortcutFontTest, ExecLineQuoting) {
    const std::pair<QStringList, const char*> rows[] = {
        {{q("/usr/bin/x")}, "/usr/bin/x"},
        {{q("/opt/mein prog/x"), q("a")}, "\"/opt/mein prog/x\" a"},
        {{q("/x"), q("")}, "/x \"\""},
        {{q("/x"), q("100%"), q("%f")}, "/x 100%% %%f"},
        {{q("/x"), q("a\"b"), q("$v"), q("`c`"), q("\\")}, "/x \"a\\\"b\" \"\\$v\" \"\\`c\\`\" \"\\\\\""},
        {{q("/x"), q("ä;b")}, "/x \"ä;b\""},
    };
    for (const auto& [words, want] : rows)
        EXPECT_EQ(clShellLink::ExecLine(words.front(), words.mid(1)), q(want)) << want;
    // EscapeValue doubles the backslash and writes the newline as \n, so a value stays on one
    // line.
    EXPECT_EQ(clShellLink::EscapeValue(q("a\\b\nc")), q("a\\\\b\\nc"));
}

TEST_F(ShortcutFontTest, FontsInstallRegisterAndRemove) {
    if (!QFileInfo(kSystemFont).isFile()) GTEST_SKIP() << "no DejaVu font to install";
    ASSERT_TRUE(QFile::copy(kSystemFont, path(QStringLiteral("meine.ttf"))));
    const QString windowsFonts = prefix() + QStringLiteral("/drive_c/WINDOWS/FONTS");
    QStringList log;
    // Puts FakeFonts into the runtime before the script runs, so only the log sees registration.
    // The lambda captures log, which lives until the test ends.
    prepare = [&](Runtime& rt) { rt.services.fonts = std::make_unique<FakeFonts>(&log); };

    // Install: ".TTF" added, copied into the font folder, the copy registered
    // and linked for other programs.
    auto r = run(q(".title T\nfont Meine|meine|\n"));
    EXPECT_TRUE(r.dialogs.isEmpty()) << r.dialogs.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo(windowsFonts + QStringLiteral("/meine.ttf")).isFile());
    EXPECT_EQ(log, QStringList{q("add ") + windowsFonts + QStringLiteral("/meine.ttf")});
    // The link in the private font folder points at the copy in FONTS, not at the script's own
    // file.
    EXPECT_EQ(QFileInfo(fonts_ + QStringLiteral("/meine.ttf")).symLinkTarget(), windowsFonts + QStringLiteral("/meine.ttf"));

    // T: registered where it is, neither copied nor linked.
    log.clear();
    QFile::copy(kSystemFont, path(QStringLiteral("nurjetzt.ttf")));
    r = run(q(".title T\nfont x|nurjetzt.ttf|T\n"));
    EXPECT_EQ(log, QStringList{q("add ") + path(QStringLiteral("nurjetzt.ttf"))});
    EXPECT_FALSE(QFileInfo::exists(windowsFonts + QStringLiteral("/nurjetzt.ttf")));
    EXPECT_FALSE(QFileInfo::exists(fonts_ + QStringLiteral("/nurjetzt.ttf")));

    // D (T wins over D): unregistered, our link gone, every file stays; a
    // file of someone else's in the desktop's font folder is left alone.
    log.clear();
    QFile::copy(kSystemFont, fonts_ + QStringLiteral("/fremd.ttf"));
    // Three lines: removal by the copy's Windows path, removal of a font the runtime did not
    // install, and DT, where T makes it register the file again.
    r = run(q(".title T\nfont x|C:\\WINDOWS\\FONTS\\meine.ttf|D\nfont x|fremd.ttf|D\nfont x|nurjetzt|DT\n"));
    EXPECT_TRUE(log.contains(q("remove ") + windowsFonts + QStringLiteral("/meine.ttf")));
    EXPECT_FALSE(QFileInfo(fonts_ + QStringLiteral("/meine.ttf")).isSymLink());
    EXPECT_TRUE(QFileInfo(windowsFonts + QStringLiteral("/meine.ttf")).isFile());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("meine.ttf"))).isFile());
    EXPECT_TRUE(QFileInfo(fonts_ + QStringLiteral("/fremd.ttf")).isFile());
    // The DT line logs an add, not a remove.
    EXPECT_TRUE(log.contains(q("add ") + path(QStringLiteral("nurjetzt.ttf"))));
}

TEST_F(ShortcutFontTest, InstalledFontsAreSeenByOtherProgramsAndOurs) {
    if (!QFileInfo(kSystemFont).isFile()) GTEST_SKIP() << "no DejaVu font to install";
    if (QStandardPaths::findExecutable(QStringLiteral("fc-list")).isEmpty()) GTEST_SKIP() << "fc-list is not installed";
    ASSERT_TRUE(QFile::copy(kSystemFont, path(QStringLiteral("andere.ttf"))));
    // Lists the font files fontconfig sees, with the private fonts.conf merged over the system
    // environment, so fc-list scans only the private font folder.
    auto fcFiles = [&] {
        QProcess fc;
        fc.setProcessEnvironment([&] {
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(desktopEnv());
            return e;
        }());
        fc.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("file")});
        fc.waitForFinished(30000);
        return QString::fromUtf8(fc.readAllStandardOutput());
    };
    // Separate runtime processes with the real registry instead of FakeFonts: one installs
    // andere.ttf, the next removes it, and fc-list checks each result.
    build(q(".title T\nfont x|andere|\n"), QStringLiteral("i.vkt"));
    ProcessResult p = runProcess({QStringLiteral("--batch"), path(QStringLiteral("i.vkt"))}, desktopEnv());
    EXPECT_EQ(p.status, 7);
    EXPECT_TRUE(fcFiles().contains(fonts_ + QStringLiteral("/andere.ttf")));
    build(q(".title T\nfont x|andere|D\n"), QStringLiteral("d.vkt"));
    p = runProcess({QStringLiteral("--batch"), path(QStringLiteral("d.vkt"))}, desktopEnv());
    EXPECT_FALSE(fcFiles().contains(fonts_ + QStringLiteral("/andere.ttf")));

    // Our own windows: Qt's application fonts.
    auto fonts = makeQtFontRegistry();
    ASSERT_TRUE(fonts->add(path(QStringLiteral("andere.ttf"))));
    EXPECT_TRUE(fonts->remove(path(QStringLiteral("andere.ttf"))));
    EXPECT_FALSE(fonts->remove(path(QStringLiteral("andere.ttf"))));
    writeFile(QStringLiteral("keine.ttf"), "keine Schrift");
    EXPECT_FALSE(fonts->add(path(QStringLiteral("keine.ttf"))));
}

}  // namespace
}  // namespace brenko::test
