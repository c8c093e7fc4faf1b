// Commands 11, 16, 23, 35 and the names SHELLCOPY and SHELLDELETE end to
// end on the test's drive C:.
#include <QDirIterator>
#include <QUrl>

#include "tests/system/FileTree.h"

namespace brenko::test {
namespace {

// Runs the directory, file, search and directory-choice commands and the SHELLCOPY and SHELLDELETE
// names as scripts on the test drive C:, using FileTreeTest's put, dir, link, tree and exists
// helpers. Each test checks both the messages the runtime showed and the files left on disk. SetUp
// also writes bleibt.txt in a second temporary directory outside C:. The trees link into that
// directory, and outsideIntact shows that removing or copying through those links left the file in
// place. ScopedTrash points XDG_DATA_HOME into the tree, so trashed files land where the test can
// read them.
class FileCommandsTest : public FileTreeTest {
protected:
    void SetUp() override {
        FileTreeTest::SetUp();
        ASSERT_TRUE(outside_.isValid());
        QFile f(outside_.filePath(QStringLiteral("bleibt.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("draußen");
    }
    bool outsideIntact() const { return QFile::exists(outside_.filePath(QStringLiteral("bleibt.txt"))); }
    QString outsideFile() const { return outside_.filePath(QStringLiteral("bleibt.txt")); }
    QTemporaryDir outside_;
};

// Moves the user's trash into the test's directory for the test's lifetime.
class ScopedTrash {
public:
    // Saves whether XDG_DATA_HOME was set and its value, then points it at dataHome. The trash
    // then lives in dataHome/Trash, which is where the trash tests look.
    explicit ScopedTrash(const QString& dataHome) : before_(qgetenv("XDG_DATA_HOME")), had_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    }
    // Restores the saved value, or unsets the variable if it had none. A variable that was set but
    // empty therefore comes back set.
    ~ScopedTrash() {
        if (had_) qputenv("XDG_DATA_HOME", before_);
        else qunsetenv("XDG_DATA_HOME");
    }

private:
    QByteArray before_;
    bool had_;
};

TEST_F(FileCommandsTest, DirectoryCommand) {
    dir(QStringLiteral("leer/x/y"));
    put(QStringLiteral("voll/sub/f.txt"), "f", 0444);
    put(QStringLiteral("blockiert/datei"), "eine Datei");
    put(QStringLiteral("baum/a/ro.txt"), "r", 0444);
    put(QStringLiteral("baum/.versteckt"), "v");
    link(outside_.path(), QStringLiteral("baum/a/raus"));
    link(outsideFile(), QStringLiteral("baum/l.txt"));
    auto r = run(QStringLiteral(".title T\n"
                                "dir C:\\neu\\a\\b\\|A\n"
                                "dir C:\\leer|L\n"
                                "dir C:\\voll|L\n"
                                "dir C:\\blockiert\\datei\\unter|A\n"
                                "dir C:\\blockiert\\datei|A\n"
                                "dir C:\\baum|I\n"
                                "dir Q:\\x|A\n"
                                "dir  |L\n"
                                "dir C:\\neu|nichts\n"
                                "set Weiter=1\n"),
                 QStringLiteral("5,5,5,5,5"));
    // Each failure shows one message and the script goes on to set Weiter, so no failure here ends
    // the run.
    EXPECT_EQ(r.status, 7);
    const QStringList expected{
        QStringLiteral("Löschen des Verzeichnisses\r\nC:\\voll\r\nFehler beim Zugriff auf Pfad/Datei"),
        QStringLiteral("Anlegen des Verzeichnisses\r\nC:\\blockiert\\datei\\unter\r\nFehler beim Zugriff auf Pfad/Datei"),
        QStringLiteral("Anlegen des Verzeichnisses\r\nC:\\blockiert\\datei\r\nFehler beim Zugriff auf Pfad/Datei"),
        QStringLiteral("Anlegen des Verzeichnisses\r\nQ:\\x\r\nPfad nicht gefunden"),
        QStringLiteral("Kein Verzeichnis zum Löschen angegeben\r\n"),
    };
    EXPECT_EQ(r.messages(), expected);
    // The fifth message, for the blank name, is titled as a delete failure because it came from L.
    EXPECT_TRUE(r.dialogs.value(4).contains(u"\"title\":\"Fehler bei Verzeichnis löschen\""));
    // The unknown flag word on the last dir line leaves neu as A made it.
    EXPECT_EQ(tree(QStringLiteral("neu")), (QStringList{"a/", "a/b/"}));
    EXPECT_FALSE(exists(QStringLiteral("leer")));
    // A tree that holds a file stays, and so do the file's attributes.
    EXPECT_EQ(tree(QStringLiteral("voll")), (QStringList{"sub/", "sub/f.txt"}));
    EXPECT_TRUE(readOnly(QStringLiteral("voll/sub/f.txt")));
    EXPECT_EQ(get(QStringLiteral("blockiert/datei")), "eine Datei");
    EXPECT_FALSE(exists(QStringLiteral("baum")));
    EXPECT_TRUE(outsideIntact());
    EXPECT_EQ(r.var(QStringLiteral("Weiter")), QStringLiteral("1"));
}

// Traced on the final tree: L removes a.txt and .h.txt. With Q, b.txt is asked about and kept.
// c.txt turns read-only, becomes neu.txt and later NEU.TXT. RO.TXT finds ro.txt regardless of case
// and clears its flag. The wildcard rename and the rename onto ro.txt are refused. L removes the
// link l and the empty leer. voll and the bare folder fail, and the missing fehlt.txt shows no
// message.
TEST_F(FileCommandsTest, FileOperation) {
    for (const char* n : {"a.txt", "b.txt", "c.txt", ".h.txt"}) put(QStringLiteral("f/") + QLatin1String(n), n);
    put(QStringLiteral("f/ro.txt"), "ro", 0444);
    put(QStringLiteral("f/voll/x.txt"), "x");
    dir(QStringLiteral("f/leer"));
    link(outsideFile(), QStringLiteral("f/l"));
    auto r = run(QStringLiteral(".title T\n"
                                "16 C:\\f\\a.txt|L\n"
                                "16 C:\\f\\b.txt|LQ\n"
                                "16 C:\\f\\.h.txt|L\n"
                                "16 C:\\f\\c.txt|R'+'\n"
                                "16 C:\\f\\RO.TXT|R'-'\n"
                                "16 C:\\f\\c.txt|N'neu.txt'\n"
                                "16 C:\\f\\*.txt|N'x.txt'\n"
                                "16 C:\\f\\neu.txt|N'ro.txt'\n"
                                "16 C:\\f\\l|L\n"
                                "16 C:\\f\\leer|L\n"
                                "16 C:\\f\\voll|L\n"
                                "16 C:\\f\\|L\n"
                                "16 C:\\f\\b.txt|X'-'\n"
                                "16 C:\\f\\ro.txt|R'-'R'+'\n"
                                "16 C:\\f\\neu.txt|N'NEU.TXT'\n"
                                "16 C:\\f\\fehlt.txt|L\n"
                                "set Weiter=1\n"),
                 QStringLiteral("7,5,5,5,5"));
    EXPECT_EQ(r.status, 7);
    const QStringList expected{
        QStringLiteral("C:\\f\\b.txt\r\nwirklich löschen?"),
        QStringLiteral("Es können nicht mehrere Dateien den selben Namen bekommen\r\nDatei existiert bereits"),
        QStringLiteral("C:\\f\\neu.txt\r\nDatei existiert bereits"),
        QStringLiteral("C:\\f\\voll\r\nFehler beim Zugriff auf Pfad/Datei"),
        QStringLiteral("Ungültiger Dateiname:\r\nC:\\f\\\r\nDateiname oder -nummer falsch"),
    };
    EXPECT_EQ(r.messages(), expected);
    // Only the first message, the Q confirmation, carries the Löschen title.
    EXPECT_TRUE(r.dialogs.value(0).contains(u"\"title\":\"Löschen\",")) << r.dialogs.value(0).toStdString();
    EXPECT_EQ(tree(QStringLiteral("f")), (QStringList{"NEU.TXT", "b.txt", "ro.txt", "voll/", "voll/x.txt"}));
    // Renaming keeps the attributes; R'-' R'+' changes nothing; X sets whatever its value.
    EXPECT_TRUE(readOnly(QStringLiteral("f/NEU.TXT")));
    EXPECT_FALSE(readOnly(QStringLiteral("f/ro.txt")));
    EXPECT_TRUE(readOnly(QStringLiteral("f/b.txt")));
    EXPECT_EQ(get(QStringLiteral("f/ro.txt")), "ro");
    EXPECT_TRUE(outsideIntact());
}

// With LP, *.txt moves both files into the trash without asking. With Q each file is asked about,
// and the two answers trash x.dat and keep y.dat.
TEST_F(FileCommandsTest, DeleteIntoTheTrash) {
    ScopedTrash trash(path(QStringLiteral("daten")));
    put(QStringLiteral("t/a.txt"), "a");
    put(QStringLiteral("t/b.txt"), "b");
    put(QStringLiteral("t/x.dat"), "x");
    put(QStringLiteral("t/y.dat"), "y");
    auto r = run(QStringLiteral(".title T\n"
                                "16 C:\\t\\*.txt|LP\n"
                                "16 C:\\t\\x.dat|LQP\n"
                                "16 C:\\t\\y.dat|LQP\n"),
                 QStringLiteral("6,7"));
    EXPECT_EQ(r.status, 7);
    const QStringList expected{
        QStringLiteral("Möchten Sie \"C:\\t\\x.dat\" in den Papierkorb verschieben?"),
        QStringLiteral("Möchten Sie \"C:\\t\\y.dat\" in den Papierkorb verschieben?"),
    };
    EXPECT_EQ(r.messages(), expected);
    EXPECT_EQ(tree(QStringLiteral("t")), QStringList{"y.dat"});
    const QString trashDir = path(QStringLiteral("daten/Trash"));
    EXPECT_EQ(QDir(trashDir + QStringLiteral("/files")).entryList(QDir::Files, QDir::Name),
              (QStringList{"a.txt", "b.txt", "x.dat"}));
    QFile info(trashDir + QStringLiteral("/info/x.dat.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // The trashinfo records the absolute path, percent-encoded with the slashes left as they are.
    EXPECT_TRUE(info.readAll().contains("Path=" + QUrl::toPercentEncoding(c(QStringLiteral("t/x.dat")), "/")));
}

TEST_F(FileCommandsTest, Search) {
    put(QStringLiteral("s/a.txt"), "a");
    put(QStringLiteral("s/ro.txt"), "r", 0444);
    put(QStringLiteral("s/z.doc"), "z");
    put(QStringLiteral("s/.h/d.txt"), "d");
    put(QStringLiteral("s/sub/b.txt"), "b");
    put(QStringLiteral("s/sub/tief/c.txt"), "c");
    QFile x(outside_.filePath(QStringLiteral("x.txt")));
    ASSERT_TRUE(x.open(QIODevice::WriteOnly));
    x.close();
    link(outside_.path(), QStringLiteral("s/raus"));
    // F4 with U and F6 find nothing: x.txt exists only behind the link raus. F8 tries *.doc before
    // *.txt. F10's label sets DateiSucheAbbrechen, so the label runs once.
    auto r = run(QStringLiteral(".title T\n"
                                "find F1=C:\\s\\*.txt|\n"
                                "find F2=C:\\S\\C.TXT|\n"
                                "find F3=C:\\s\\fehlt.*|\n"
                                "find F4=C:\\s\\c.txt|U\n"
                                "find F5=C:\\s\\s*|V\n"
                                "find F6=C:\\s\\x.txt|\n"
                                "find F7=C:\\s\\*.txt|A'1'\n"
                                "find F8=C:\\s\\*.doc;*.txt|\n"
                                "find F9=C:\\s\\*.txt|L'Treffer'\n"
                                "set N=0\n"
                                "find F10=C:\\s\\*.txt|L'Genug'\n"
                                "exit C\n"
                                "label Treffer\n"
                                "set L=[L][F9];\n"
                                "return\n"
                                "label Genug\n"
                                "set N=[N]+1|C\n"
                                "set DateiSucheAbbrechen=1\n"
                                "return\n"));
    // L shows the order of visits here: a folder's files first, then its subfolders, the hidden .h
    // included, in name order. F1 and F10 therefore get a.txt. F2 matches regardless of case and
    // keeps the typed C:\S in its result.
    const std::pair<const char*, const char*> expected[] = {
        {"F1", "C:\\s\\a.txt"},
        {"F2", "C:\\S\\sub\\tief\\c.txt"},   // several levels down, still the result
        {"F3", ""},
        {"F4", ""},
        {"F5", "C:\\s\\sub"},
        {"F6", ""},                          // no search through a link
        {"F7", "C:\\s\\ro.txt"},
        {"F8", "C:\\s\\z.doc"},
        {"F9", "C:\\s\\sub\\tief\\c.txt"},    // the last match: no level came after it
        {"L", "C:\\s\\a.txt;C:\\s\\ro.txt;C:\\s\\.h\\d.txt;C:\\s\\sub\\b.txt;C:\\s\\sub\\tief\\c.txt;"},
        {"N", "1"},
        {"F10", "C:\\s\\a.txt"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(r.var(QString::fromUtf8(name)), QString::fromUtf8(value)) << name;
}

// The S flag writes one status line per folder entered, with the value counting up from 1 while
// fehlt.txt is found nowhere. The window stays hidden.
TEST_F(FileCommandsTest, SearchProgress) {
    put(QStringLiteral("s/sub/b.txt"), "b");
    auto r = run(QStringLiteral(".title T\nfind F=C:\\s\\fehlt.txt|S\n"));
    const QStringList expected{
        QStringLiteral("{\"kind\":\"status\",\"caption\":\"Status\",\"text\":\"-\",\"status\":\"C:\\\\s\\\\\","
                       "\"value\":1,\"max\":100,\"visible\":false}"),
        QStringLiteral("{\"kind\":\"status\",\"caption\":\"Status\",\"text\":\"-\",\"status\":\"C:\\\\s\\\\sub\\\\\","
                       "\"value\":2,\"max\":100,\"visible\":false}"),
    };
    EXPECT_EQ(r.dialogs, expected);
}

// The answers are used in turn: D1 keeps the typed case and gains a closing backslash. For D2,
// C:\Fehlt is refused with a message and \Daten is then read on drive C:. D3's C turns the cancel
// into an empty value. D4 has no answer left.
TEST_F(FileCommandsTest, ChooseDirectory) {
    dir(QStringLiteral("Daten"));
    auto r = run(QStringLiteral(".title T\n"
                                "choosedir D1=Wohin?|C:\\Daten|\n"
                                "choosedir D2=Wohin?|C:\\Daten|M\n"
                                "choosedir D3=Wohin?|C:\\Daten|C\n"
                                "choosedir D4=Wohin?|C:\\Daten|NV'Neu'\n"),
                 QStringLiteral("text:c:\\\\daten\\\\Neu,text:C:\\\\Fehlt,text:\\\\Daten,cancel"));
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.var(QStringLiteral("D1")), QStringLiteral("c:\\daten\\Neu\\"));
    EXPECT_EQ(r.var(QStringLiteral("D2")), QStringLiteral("C:\\Daten\\"));
    EXPECT_EQ(r.var(QStringLiteral("D3")), QString());
    EXPECT_EQ(r.var(QStringLiteral("D4")), QStringLiteral("C:\\Daten\\Neu\\"));   // the answers used up: the field
    EXPECT_EQ(r.messages(),
              QStringList{QStringLiteral("Der eingegebene Pfad ist ungültig:\r\nPfad nicht gefunden!\r\nC:\\Fehlt\\")});
    EXPECT_EQ(r.dialogs.value(0),
              QStringLiteral("{\"kind\":\"directory\",\"title\":\"Bitte Verzeichnis wählen\",\"text\":\"Wohin?\","
                             "\"default\":\"C:\\\\Daten\\\\\",\"field\":\"C:\\\\Daten\\\\\","
                             "\"answer\":\"c:\\\\daten\\\\Neu\"}"));
}

// Without C, a cancel ends the program with status 0 before the next line runs.
TEST_F(FileCommandsTest, ChooseDirectoryCancelledEndsTheProgram) {
    auto r = run(QStringLiteral(".title T\nchoosedir D=Wohin?|C:\\|\nset Weiter=1\n"), QStringLiteral("cancel"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.var(QStringLiteral("Weiter")), QString());
}

// The first copy brings x.txt and sub into b but no link. Copying x.txt again asks to replace.
// Copying a into itself fails. b\sub is deleted, and x.txt is trashed after a question. The
// missing fehlt shows no message. Deleting raus removes the link and leaves the outside file in
// place.
TEST_F(FileCommandsTest, ShellCopyAndDelete) {
    ScopedTrash trash(path(QStringLiteral("daten")));
    put(QStringLiteral("sh/a/x.txt"), "x");
    put(QStringLiteral("sh/a/sub/y.txt"), "y");
    link(outside_.path(), QStringLiteral("sh/a/raus"));
    link(outsideFile(), QStringLiteral("sh/a/l.txt"));
    auto r = run(QStringLiteral(".title T\n"
                                "set SHELLCOPY=C:\\sh\\a, C:\\sh\\b, 16\n"
                                "set SHELLCOPY=C:\\sh\\a\\x.txt , C:\\sh\\b, 4\n"
                                "set SHELLCOPY=C:\\sh\\a, C:\\sh\\a\\drin, 20\n"
                                "set SHELLDELETE=C:\\sh\\b\\sub, 20\n"
                                "set SHELLDELETE=C:\\sh\\a\\x.txt\n"
                                "set SHELLDELETE=C:\\sh\\fehlt, 1044\n"
                                "set SHELLDELETE=C:\\sh\\a\\raus, 20\n"),
                 QStringLiteral("7,1,6"));
    EXPECT_EQ(r.status, 7);
    const QStringList expected{
        QStringLiteral("\"C:\\sh\\b\\x.txt\" ist bereits vorhanden. Möchten Sie es ersetzen?"),
        QStringLiteral("C:\\sh\\a\\drin\r\nFehler beim Zugriff auf Pfad/Datei"),
        QStringLiteral("Möchten Sie \"C:\\sh\\a\\x.txt\" in den Papierkorb verschieben?"),
    };
    EXPECT_EQ(r.messages(), expected);
    EXPECT_EQ(tree(QStringLiteral("sh")),
              (QStringList{"a/", "a/l.txt@", "a/sub/", "a/sub/y.txt", "b/", "b/x.txt"}));
    EXPECT_TRUE(outsideIntact());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("daten/Trash/files/x.txt"))));
    // The first copy showed its progress and then the status window as it was.
    QStringList status;
    for (const QString& l : r.dialogs)
        if (l.startsWith(u"{\"kind\":\"status\"")) status << l;
    ASSERT_GE(status.size(), 3);
    EXPECT_EQ(status.front(), QStringLiteral("{\"kind\":\"status\",\"caption\":\"Kopieren\",\"text\":\"Kopieren...\","
                                             "\"status\":\" \",\"value\":0,\"max\":100,\"visible\":true}"));
    EXPECT_TRUE(status.back().endsWith(u"\"visible\":false}")) << status.back().toStdString();
}

}  // namespace
}  // namespace brenko::test
