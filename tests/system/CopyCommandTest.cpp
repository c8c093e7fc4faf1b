// Command 12 end to end on the test's drive C:: the source and target rules,
// options, the per-file event, reports, and what is left on disk.
#include <QDateTime>

#include "platform/FileOps.h"
#include "platform/Text.h"
#include "tests/system/FileTree.h"

namespace brenko::test {
namespace {

class CopyCommandTest : public FileTreeTest {
protected:
    void SetUp() override {
        FileTreeTest::SetUp();
        put(QStringLiteral("q/a.txt"), "a");
        put(QStringLiteral("q/b.txt"), "b", 0444);
        put(QStringLiteral("q/c.doc"), "c");
        put(QStringLiteral("q/.h.txt"), "versteckt");
        put(QStringLiteral("q/sub/d.txt"), "d");
        put(QStringLiteral("q/sub/tief/e.txt"), "e");
        dir(QStringLiteral("q/.leer"));
        ASSERT_TRUE(outside_.isValid());
        QFile f(outside_.filePath(QStringLiteral("geheim.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("draußen");
        f.close();
        link(outside_.filePath(QStringLiteral("geheim.txt")), QStringLiteral("q/link.txt"));
        link(outside_.path(), QStringLiteral("q/raus"));
    }
    QTemporaryDir outside_;
};

struct TargetCase {
    const char* line;       // the copy line's argument
    const char* target;     // the directory (relative to C:) whose tree is checked
    QStringList tree;
};

TEST_F(CopyCommandTest, SourceAndTargetRules) {
    put(QStringLiteral("z13/A.TXT"), "alt");
    const TargetCase cases[] = {
        // A target without a dot is a directory, made with every level.
        {"C:\\q\\*.txt|C:\\z1\\neu\\tief", "z1", {"neu/", "neu/tief/", "neu/tief/a.txt", "neu/tief/b.txt"}},
        // "*.EXT": a new extension for each.
        {"C:\\q\\*.txt|C:\\z2\\*.bak", "z2", {"a.bak", "b.bak"}},
        // One named file to a fixed name.
        {"C:\\q\\a.txt|C:\\z3\\neu.txt", "z3", {"neu.txt"}},
        // A directory as the source: all of its files (not the hidden ones, not links).
        {"C:\\q|C:\\z4", "z4", {"a.txt", "b.txt", "c.doc"}},
        // Entries without a directory take the previous entry's.
        {"C:\\q\\a.txt; b.txt ;c.doc|C:\\z5", "z5", {"a.txt", "b.txt", "c.doc"}},
        // R: every subdirectory gets its own, also where nothing matches; links are not followed.
        {"C:\\q\\*.txt|C:\\z6|R", "z6",
         {".leer/", "a.txt", "b.txt", "sub/", "sub/d.txt", "sub/tief/", "sub/tief/e.txt"}},
        {"C:\\q\\*.*|C:\\z7|H", "z7", {".h.txt", "a.txt", "b.txt", "c.doc"}},
        {"C:\\q\\*.*|C:\\z8|X' *.DOC ;B*'", "z8", {"a.txt"}},
        // A dot in the last directory name makes it a file name; a trailing "\" keeps it a directory.
        {"C:\\q\\a.txt|C:\\z9\\ver.1\\", "z9", {"ver.1/", "ver.1/a.txt"}},
        {"C:\\q\\a.txt|C:\\z10\\ver.2", "z10", {"ver.2"}},
        // Names are found without regard to case, on both sides.
        {"C:\\Q\\A.TXT|C:\\z11", "z11", {"a.txt"}},
        {"C:\\q\\a.txt|C:\\z13", "z13", {"A.TXT"}},
        // A named file that is a link is copied as the file it points to.
        {"C:\\q\\link.txt|C:\\z14", "z14", {"link.txt"}},
    };
    QString listing = QStringLiteral(".title T\n");
    for (const TargetCase& c : cases) listing += QStringLiteral("copy ") + QString::fromUtf8(c.line) + u'\n';
    auto r = run(listing);
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(r.messages().isEmpty()) << r.messages().join(u'\n').toStdString();
    for (const TargetCase& c : cases) EXPECT_EQ(tree(QString::fromUtf8(c.target)), c.tree) << c.line;
    EXPECT_EQ(get(QStringLiteral("z13/A.TXT")), "a");
    EXPECT_EQ(get(QStringLiteral("z14/link.txt")), "draußen");
    EXPECT_TRUE(readOnly(QStringLiteral("z4/b.txt")));   // the attributes go with the file
    EXPECT_FALSE(readOnly(QStringLiteral("z4/a.txt")));
}

TEST_F(CopyCommandTest, PatternToAFixedNameStops) {
    auto r = run(QStringLiteral(".title T\ncopy C:\\q\\*.txt|C:\\z\\eins.txt\nset Weiter=1\n"));
    ASSERT_EQ(r.dialogs.size(), 1);
    EXPECT_EQ(r.dialogs[0], QStringLiteral("{\"kind\":\"message\",\"title\":\"Fehler beim Kopierbefehl!\",\"text\":"
                                           "\"Quell- und Zielname passen nicht zusammen!\",\"icon\":\"error\","
                                           "\"buttons\":\"ok\",\"answer\":1}"));
    EXPECT_NE(r.status, 7);
    EXPECT_EQ(r.var(QStringLiteral("Weiter")), QString());
    EXPECT_FALSE(exists(QStringLiteral("z/eins.txt")));
}

TEST_F(CopyCommandTest, MoveSkipExistingAndDate) {
    put(QStringLiteral("alt/x.txt"), "x");
    put(QStringLiteral("alt/y.txt"), "y");
    const QByteArray old = cn(QStringLiteral("alt/x.txt"));
    const struct timespec times[2] = {{0, UTIME_OMIT}, {QDateTime(QDate(2001, 5, 1), QTime(12, 0)).toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.constData(), times, 0), 0);
    put(QStringLiteral("s/a.txt"), "schon da");
    auto r = run(QStringLiteral(".title T\n"
                                "copy C:\\q\\a.txt;b.txt|C:\\m|M\n"
                                "copy C:\\q\\c.doc;a.txt|C:\\s|S\n"
                                "copy C:\\alt\\*.txt|C:\\d|D'01.01.2010'\n"
                                "copy C:\\alt\\*.txt|C:\\d2|D'30.04.2001 23:59'\n"));
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(r.messages().isEmpty()) << r.messages().join(u'\n').toStdString();
    EXPECT_EQ(tree(QStringLiteral("m")), (QStringList{"a.txt", "b.txt"}));
    EXPECT_FALSE(exists(QStringLiteral("q/a.txt")));
    EXPECT_FALSE(exists(QStringLiteral("q/b.txt")));   // read-only does not keep a file from moving
    EXPECT_EQ(get(QStringLiteral("s/a.txt")), "schon da");
    EXPECT_EQ(tree(QStringLiteral("s")), (QStringList{"a.txt", "c.doc"}));
    EXPECT_EQ(tree(QStringLiteral("d")), QStringList{"y.txt"});
    EXPECT_EQ(tree(QStringLiteral("d2")), (QStringList{"x.txt", "y.txt"}));
}

TEST_F(CopyCommandTest, UnreadableDateIsAnErrorAndCopiesNothing) {
    auto r = run(QStringLiteral(".title T\ncopy C:\\q\\*.*|C:\\z|D'kein Datum'\nset Weiter=1\n"), QStringLiteral("5"));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0], QStringLiteral("Kopieren: C:\\q\\*.* => C:\\z\r\nTypen unverträglich"));
    EXPECT_EQ(r.var(QStringLiteral("Weiter")), QStringLiteral("1"));
    EXPECT_FALSE(exists(QStringLiteral("z")));
}

TEST_F(CopyCommandTest, EventRefusesAndEndsEntries) {
    auto r = run(QStringLiteral(".title T\n"
                                "copy C:\\q\\*.txt;*.doc|C:\\z\n"
                                "msg [L]|Ende\n"
                                "exit C\n"
                                "label KopierteDateiPrüfen\n"
                                "set L=[L][KopierenQuellDatei]>[KopierenZielDatei];\n"
                                "if \"[KopierenQuellDatei]#*A.TXT\n"
                                "set KopierenAblehnen=1\n"
                                "endif\n"
                                "if \"[KopierenQuellDatei]#*B.TXT\n"
                                "set KopierenAbbrechen=1\n"
                                "endif\n"
                                "return\n"));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0], QStringLiteral("C:\\q\\a.txt>C:\\z\\a.txt;C:\\q\\b.txt>C:\\z\\b.txt;"
                                              "C:\\q\\c.doc>C:\\z\\c.doc;"));
    // a refused, b ended the first entry, the second entry was still copied.
    EXPECT_EQ(tree(QStringLiteral("z")), QStringList{"c.doc"});
    EXPECT_EQ(r.var(QStringLiteral("KopierenAblehnen")), QStringLiteral("0"));
}

TEST_F(CopyCommandTest, FailuresAreReportedAndLeaveEverythingWhole) {
    dir(QStringLiteral("z/a.txt"));   // a directory where the file would go
    put(QStringLiteral("z/mem"), "alt");
    auto r = run(QStringLiteral(".title T\n"
                                "copy C:\\q\\a.txt|C:\\Q\\\n"            // onto itself, spelt otherwise
                                "copy C:\\q\\a.txt|C:\\q|M\n"            // onto itself, moving
                                "copy C:\\q\\a.txt|C:\\z\n"              // onto a directory
                                "copy Z:\\proc\\self\\mem|C:\\z\n"       // fails while reading
                                "copy C:\\fehlt\\*.*|C:\\leer\n"         // nothing to copy: no report
                                "copy Q:\\x\\*.*|C:\\z\n"                // a drive that is not mapped
                                "set N=[FEHLER.NUMMER]\n"),
                 QStringLiteral("5,5,5,5,5"));
    EXPECT_EQ(r.status, 7);
    const QStringList expected{
        QStringLiteral("Kopieren: C:\\q\\a.txt => C:\\Q\\a.txt\r\nFehler beim Zugriff auf Pfad/Datei"),
        QStringLiteral("Kopieren: C:\\q\\a.txt => C:\\q\\a.txt\r\nFehler beim Zugriff auf Pfad/Datei"),
        QStringLiteral("Kopieren: C:\\q\\a.txt => C:\\z\\a.txt\r\nFehler beim Zugriff auf Pfad/Datei"),
        QStringLiteral("Kopieren: Z:\\proc\\self\\mem => C:\\z\\mem\r\nFehler beim Lesen/Schreiben des Geräts"),
        QStringLiteral("Kopieren: Q:\\x\\*.* => C:\\z\\\r\nPfad nicht gefunden"),
    };
    EXPECT_EQ(r.messages(), expected);
    EXPECT_EQ(get(QStringLiteral("q/a.txt")), "a");
    EXPECT_EQ(get(QStringLiteral("z/mem")), "alt");
    EXPECT_EQ(tree(QStringLiteral("z")), (QStringList{"a.txt/", "mem"}));
    EXPECT_EQ(r.var(QStringLiteral("N")), QStringLiteral("76"));
    EXPECT_TRUE(exists(QStringLiteral("leer")));   // the target is made all the same
}

TEST_F(CopyCommandTest, AbortEndsTheCopyAndTheProgram) {
    put(QStringLiteral("z/b.txt"), "schreibgeschützt", 0444);
    auto r = run(QStringLiteral(".title T\ncopy C:\\q\\*.txt|C:\\z\nset Weiter=1\n"), QStringLiteral("3"));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0], QStringLiteral("Kopieren: C:\\q\\b.txt => C:\\z\\b.txt\r\nZugriff verweigert"));
    EXPECT_EQ(r.var(QStringLiteral("Weiter")), QString());
    EXPECT_EQ(get(QStringLiteral("z/b.txt")), "schreibgeschützt");
}

TEST_F(CopyCommandTest, ProgressInTheStatusWindow) {
    auto r = run(QStringLiteral(".title T\ncopy C:\\q\\a.txt;b.txt|C:\\z|T'Kopiere...'P'40'U\n"));
    EXPECT_EQ(r.status, 7);
    const QStringList expected{
        QStringLiteral("{\"kind\":\"status\",\"caption\":\"Status\",\"text\":\"Kopiere...\",\"status\":\" \","
                       "\"value\":40,\"max\":100,\"visible\":true}"),
        QStringLiteral("{\"kind\":\"status\",\"caption\":\"Status\",\"text\":\"Kopiere...\",\"status\":"
                       "\"C:\\\\z\\\\a.txt\",\"value\":40,\"max\":100,\"visible\":true}"),
        QStringLiteral("{\"kind\":\"status\",\"caption\":\"Status\",\"text\":\"Kopiere...\",\"status\":"
                       "\"C:\\\\z\\\\b.txt\",\"value\":40,\"max\":100,\"visible\":true}"),
    };
    EXPECT_EQ(r.dialogs, expected);
}

TEST_F(CopyCommandTest, OddNamesAndLongSourceLists) {
    // Names that are no UTF-8 (Windows-1252 bytes) and names of 255 bytes
    // travel with a recursive copy as they are.
    const QByteArray ansi("Gr\xFC\xDF" "e.txt");
    const QByteArray longName = QByteArray(251, 'n') + ".txt";
    for (const QByteArray& n : {ansi, longName}) {
        const QByteArray path = cn(QStringLiteral("q/sub/")) + n;
        FILE* file = ::fopen(path.constData(), "wb");
        ASSERT_NE(file, nullptr);
        ::fputs("inhalt", file);
        ::fclose(file);
    }
    QString many;
    for (int i = 0; i < 10000; ++i) many += QStringLiteral("fehlt%1.txt;").arg(i);
    auto r = run(QStringLiteral(".title T\ncopy C:\\q\\sub|C:\\z|R\ncopy C:\\q\\") + many + QStringLiteral("a.txt|C:\\y\n"));
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(r.messages().isEmpty()) << r.messages().join(u'\n').toStdString();
    for (const QByteArray& n : {ansi, longName}) {
        const QByteArray path = cn(QStringLiteral("z/")) + n;
        FILE* file = ::fopen(path.constData(), "rb");
        ASSERT_NE(file, nullptr) << n.size();
        char buf[16] = {};
        EXPECT_EQ(::fread(buf, 1, sizeof buf, file), 6u);
        ::fclose(file);
    }
    EXPECT_EQ(tree(QStringLiteral("y")), QStringList{"a.txt"});
    // Qt's own clean-up cannot reach names that are no UTF-8.
    EXPECT_EQ(RemoveTree(QFile::encodeName(c())), 0);
}

// The compressed form of a file, with literal bytes only.
QByteArray compressed(const QByteArray& bytes) {
    QByteArray out("SZDD\x88\xF0\x27\x33" "A_", 10);
    for (int i = 0; i < 4; ++i) out += char((bytes.size() >> (8 * i)) & 0xFF);
    for (qsizetype i = 0; i < bytes.size(); i += 8) out += '\xFF' + bytes.mid(i, 8);
    return out;
}

// A program file carrying a version resource.
QByteArray program(int major, const QByteArray& body) {
    QByteArray key;
    for (char ch : QByteArray("VS_VERSION_INFO")) key += QByteArray(1, ch) + QByteArray(1, '\0');
    QByteArray fixed("\xBD\x04\xEF\xFE\0\0\1\0", 8);
    fixed += char(0) + QByteArray(1, '\0') + char(major) + QByteArray(1, '\0') + QByteArray(4, '\0');
    return "MZ" + body + QByteArray(4, '\0') + key + QByteArray(4, '\0') + fixed;
}

// The install copy of a compressed setup file: the name ends in "_" and a
// target name is given.
TEST_F(CopyCommandTest, InstallCopyExpandsAndKeepsNewerVersions) {
    const QByteArray header("SZDD\x88\xF0\x27\x33" "AL", 10);
    put(QStringLiteral("setup/treiber.dl_"), header + QByteArray("\x09\0\0\0\x07" "abc\xF0\xF3", 10));
    put(QStringLiteral("setup/kaputt.dl_"), header + QByteArray("\x09\0\0\0\x07" "ab", 7));
    put(QStringLiteral("ziel/kaputt.dll"), "alt");
    // A FIFO as the target is not waited on, read or replaced.
    ASSERT_EQ(::mkfifo(cn(QStringLiteral("ziel/fifo.dll")).constData(), 0666), 0);
    auto r = run(QStringLiteral(".title Setup\n"
                                "copy C:\\setup\\treiber.dl_|C:\\ziel\\treiber.dll\n"
                                "copy C:\\setup\\kaputt.dl_|C:\\ziel\\kaputt.dll\n"
                                "copy C:\\setup\\fehlt.dl_|C:\\ziel\\fehlt.dll\n"
                                "copy C:\\setup\\treiber.dl_|C:\\ziel\\fifo.dll\n"),
                 QStringLiteral("1,1"));
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(get(QStringLiteral("ziel/treiber.dll")), "abcabcabc");
    EXPECT_EQ(get(QStringLiteral("ziel/kaputt.dll")), "alt");
    // The failed install showed its own box; the copy adds none. A source
    // that is not there lists nothing to copy.
    EXPECT_EQ(r.messages(), (QStringList{QStringLiteral("kaputt.dll konnte nicht installiert werden."),
                                         QStringLiteral("fifo.dll konnte nicht installiert werden.")}));
    EXPECT_TRUE(r.dialogs.value(0).contains(u"\"title\":\"Setup\"")) << r.dialogs.value(0).toStdString();
    EXPECT_EQ(tree(QStringLiteral("ziel")), (QStringList{"fifo.dll", "kaputt.dll", "treiber.dll"}));
    struct stat st;
    EXPECT_TRUE(::lstat(cn(QStringLiteral("ziel/fifo.dll")).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

TEST_F(CopyCommandTest, InstallCopyComparesVersionsWhereBothHaveOne) {
    put(QStringLiteral("setup/alt.dl_"), compressed(program(1, "alt")));
    put(QStringLiteral("setup/neu.dl_"), compressed(program(3, "neu")));
    put(QStringLiteral("setup/ohne.dl_"), compressed("ohne Version"));
    put(QStringLiteral("ziel/a.dll"), program(2, "installiert"));
    put(QStringLiteral("ziel/b.dll"), program(2, "installiert"));
    put(QStringLiteral("ziel/c.dll"), program(2, "installiert"));
    auto r = run(QStringLiteral(".title Setup\n"
                                "copy C:\\setup\\alt.dl_|C:\\ziel\\a.dll\n"
                                "copy C:\\setup\\neu.dl_|C:\\ziel\\b.dll\n"
                                "copy C:\\setup\\ohne.dl_|C:\\ziel\\c.dll\n"));
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(r.messages().isEmpty()) << r.messages().join(u'\n').toStdString();
    EXPECT_EQ(get(QStringLiteral("ziel/a.dll")), program(2, "installiert"));   // the newer one stays
    EXPECT_EQ(get(QStringLiteral("ziel/b.dll")), program(3, "neu"));
    EXPECT_EQ(get(QStringLiteral("ziel/c.dll")), "ohne Version");
}

}  // namespace
}  // namespace brenko::test
