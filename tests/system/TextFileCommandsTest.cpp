// Commands 8 and 47 end to end, on the test's drive C:.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <string_view>
#include <sys/resource.h>

#include "platform/Text.h"
#include "tests/support/Harness.h"
#include "tests/system/SpecialFiles.h"

namespace brenko::test {
namespace {

using namespace std::string_view_literals;

// Fixture whose helpers reach the script's drive C: through the prefix's drive_c directory; every
// helper builds its path through driveFile, so a file written here is the one a script names as
// C:\name.
class TextFileCommandsTest : public ScriptTest {
protected:
    QString driveFile(const QString& name) const { return prefix() + QStringLiteral("/drive_c/") + name; }
    // Creates drive_c first so the first file of a test can be written, and truncates so a
    // rewritten name starts empty. The ASSERT_TRUE leaves only this helper on failure, not the
    // test.
    void writeDriveFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(prefix() + QStringLiteral("/drive_c"));
        QFile f(driveFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened reads as "<missing>", so a vanished file never equals an
    // expected empty content, as in the case that expects "neu\r\n" from an empty file.
    QByteArray readDriveFile(const QString& name) const {
        QFile f(driveFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Only regular files are listed, so the checks for leftover temporary files see nothing but
    // the script's own outputs.
    QStringList driveFiles() const { return QDir(prefix() + QStringLiteral("/drive_c")).entryList(QDir::Files); }
};

struct EditCase {
    const char* name;
    const char* before;    // nullptr: the file does not exist
    const char* command;   // the argument of the write line after "C:\<file>.txt|"
    // Kept as a string_view so an expected content may hold zero bytes: "ab\0cd"sv keeps all five
    // bytes, where a const char* would stop after "ab".
    std::string_view after;
};

// Each case edits its own file; all run in one script.
const EditCase kEdits[] = {
    {"missing file is created whatever the mode", nullptr, "neu|RZ'3'", "neu\r\n"},
    {"missing file with N", nullptr, "neu|N", "neu"},
    {"L replaces the whole file", "alt\r\nalt\r\n", "neu|L", "neu\r\n"},
    {"A appends with a break", "x", "neu|A", "xneu\r\n"},
    {"V Z1 makes the first line", "a\r\nb\r\n", "neu|VZ'1'", "neu\r\na\r\nb\r\n"},
    {"H Z1 makes the second line", "a\r\nb\r\n", "neu|HZ'1'", "a\r\nneu\r\nb\r\n"},
    {"default mode is V", "a\r\nb\r\n", "neu|Z'2'", "a\r\nneu\r\nb\r\n"},
    {"R replaces", "a\r\nb\r\nc\r\n", "neu|RZ'2'", "a\r\nneu\r\nc\r\n"},
    {"R with empty text deletes", "a\r\nb\r\nc\r\n", "|RZ'2'", "a\r\nc\r\n"},
    {"R deletes the last line without break", "a\r\nb", "|RZ'2'", "a\r\n"},
    {"R on the last line leaves an empty one", "a\r\nb\r\n", "|RZ'2'", "a\r\n\r\n"},
    {"pattern in any case, rest kept", "eins\r\nxxabcyy\r\nABC\r\nende", "neu|RT'*ABC*'",
     "eins\r\nneu\r\nABC\r\nende"},
    {"pattern from line Z on", "x\r\ny\r\nx\r\n", "neu|RT'X'Z'2'", "x\r\ny\r\nneu\r\n"},
    {"pattern without a match", "a\r\nb\r\n", "neu|RT'*Q*'", "a\r\nb\r\n"},
    {"neither Z nor T leaves the file", "a\r\nb\r\n", "neu|V", "a\r\nb\r\n"},
    {"Z one beyond appends a line", "a\r\nb", "neu|Z'3'", "a\r\nb\r\nneu\r\n"},
    {"Z one beyond on an empty file", "", "neu|RZ'1'", "neu\r\n"},
    {"Z as an expression", "a\r\nb\r\nc\r\n", "neu|RZ'1+1'", "a\r\nneu\r\nc\r\n"},
    {"line ends are copied byte for byte", "a\r\nb\nc\r\nd", "neu|VZ'2'", "a\r\nneu\r\nb\nc\r\nd"},
    {"replacing keeps the line's own end", "a\nb\nc", "neu|RZ'2'", "a\nneu\nc"},
    {"V with N runs into the line", "a\r\nb\r\n", "neu|VNZ'2'", "a\r\nneub\r\n"},
    {"H with N joins the line and the text", "a\r\nb\r\n", "neu|HNZ'1'", "aneu\r\nb\r\n"},
    {"P O1 overwrites in place", "abcdef\r\n", "XY|PO'1'", "XYcdef\r\n"},
    {"P without O writes after the end", "ab", "cd|P", "abcd"},
    {"P past the end fills with zero bytes", "ab", "cd|PO'4'", "ab\0cd"sv},
    {"last of V H R A P counts", "a\r\nb\r\n", "neu|RAV HZ'1'", "a\r\nneu\r\nb\r\n"},
    {"one bar: the rest is options", "a\r\nb\r\n", "RZ'2'", "a\r\n\r\n"},
    {"Windows-1252 text", "a\r\n", "Grüße ä € ß|RZ'1'", "Gr\xFC\xDF" "e \xE4 \x80 \xDF\r\n"},
};

// Every case gets its own file eN.txt in kEdits order, and all of them run as one script; the
// checking loop below must count in the same order to pair each file with its case.
TEST_F(TextFileCommandsTest, EditsLinesByNumberAndPattern) {
    QString listing = QStringLiteral(".title T\n");
    int i = 0;
    for (const EditCase& c : kEdits) {
        const QString file = QStringLiteral("e%1.txt").arg(i++);
        // A case without a before text writes nothing, so the command meets a missing file.
        if (c.before) writeDriveFile(file, QByteArray(c.before));
        // The command goes through UTF-8 into the listing, so the Windows-1252 case reaches the
        // script as characters, and its expected bytes are their Windows-1252 codes.
        listing += QStringLiteral("write C:\\") + file + u'|' + QString::fromUtf8(c.command) + u'\n';
    }
    auto r = run(listing);
    EXPECT_EQ(r.status, 7);
    // None of the cases may warn, not even a pattern without a match or a command without Z or T.
    EXPECT_TRUE(r.messages().isEmpty()) << r.messages().join(u'\n').toStdString();
    i = 0;
    for (const EditCase& c : kEdits) {
        // The length is passed explicitly so the embedded zero byte of the P case is counted.
        const QByteArray want(c.after.data(), qsizetype(c.after.size()));
        EXPECT_EQ(readDriveFile(QStringLiteral("e%1.txt").arg(i++)), want) << c.name;
    }
    // No temporary file is left behind.
    for (const QString& f : driveFiles()) EXPECT_TRUE(f.endsWith(u".txt")) << f.toStdString();
}

TEST_F(TextFileCommandsTest, AppendWithoutBreakAndSubstitutedParts) {
    writeDriveFile(QStringLiteral("a.txt"), "x\r\n");
    auto r = run(QStringLiteral(".title T\n"
                                "set D=C:\\a.txt\n"
                                "set Bar=1|L|\n"
                                "set Mode=AN\n"
                                "write [D]|ab|[Mode]\n"
                                "write [D]|cd|AN\n"
                                "write C:\\b.txt|[Bar]|L\n"));
    EXPECT_EQ(r.status, 7);
    // Trace: "x\r\n", then AN from the substituted [Mode] adds "ab" without a break, then a
    // literal AN adds "cd", giving "x\r\nabcd".
    EXPECT_EQ(readDriveFile(QStringLiteral("a.txt")), QByteArray("x\r\nabcd"));
    // A bar that substitution brings in is text, not a separator.
    EXPECT_EQ(readDriveFile(QStringLiteral("b.txt")), QByteArray("1|L\r\n"));
}

// Z'4' on a file of two lines is too high: Z'3' would append, as the edit cases show. The script
// warns, keeps the file and goes on.
TEST_F(TextFileCommandsTest, LineNumberTooHighWarnsAndKeepsTheFile) {
    writeDriveFile(QStringLiteral("z.txt"), "a\r\nb\r\n");
    // The second argument answers the one warning dialog.
    auto r = run(QStringLiteral(".title T\n"
                                "write C:\\z.txt|neu|Z'4'\n"
                                "set Weiter=1\n"),
                 QStringLiteral("5"));
    EXPECT_EQ(r.status, 7);
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_TRUE(r.messages()[0].startsWith(u"Zeilennummer zu hoch")) << r.messages()[0].toStdString();
    // The warning dialog has its own title, unlike the failures in the next test, whose dialogs
    // are titled only "Fehler".
    EXPECT_TRUE(r.dialogs[0].contains(u"\"title\":\"Fehler Datei schreiben\"")) << r.dialogs[0].toStdString();
    EXPECT_EQ(readDriveFile(QStringLiteral("z.txt")), QByteArray("a\r\nb\r\n"));
    // Weiter is set by the line after the warning, which proves the script did not stop there.
    EXPECT_EQ(r.var(QStringLiteral("Weiter")), QStringLiteral("1"));
}

TEST_F(TextFileCommandsTest, FailuresAreReportedWithTheFileName) {
    writeDriveFile(QStringLiteral("kurz.txt"), "abc");
    // One line longer than any text can be (a sparse file of zero bytes):
    // refused whole rather than read until memory runs out.
    writeDriveFile(QStringLiteral("endlos.txt"), "");
    // 64 * 1024 * 1024 + 1 = 67108865 zero bytes with no line break, one line bigger than a read
    // may take.
    ASSERT_TRUE(QFile::resize(driveFile(QStringLiteral("endlos.txt")), qint64(64) * 1024 * 1024 + 1));
    // Six answers, one for each failing command; the set lines before the reads give each variable
    // a value that the failure must clear.
    auto r = run(QStringLiteral(".title T\n"
                                "set Ordner=fehlt\n"
                                "write C:\\[Ordner]\\x.txt|neu|L\n"
                                "set V=alt\n"
                                "read V=C:\\gibtsnicht.txt|Z'1'\n"
                                "set W=alt\n"
                                "read W=C:\\kurz.txt|O'5'\n"
                                "set X=alt\n"
                                "read X=C:\\kurz.txt|O'3'\n"
                                "set Y=alt\n"
                                "read Y=C:\\endlos.txt|Z'2'\n"
                                "set Z=alt\n"
                                "read Z=C:\\endlos.txt|O'1'\n"
                                "write C:\\endlos.txt|neu|RZ'2'\n"),
                 QStringLiteral("5,5,5,5,5,5"));
    EXPECT_EQ(r.status, 7);
    const QStringList m = r.messages();
    ASSERT_EQ(m.size(), 6) << m.join(u'\n').toStdString();
    // The path appears as the script line wrote it, with [Ordner] not substituted.
    EXPECT_EQ(m[0], QStringLiteral("Fehlschlag beim Schreiben in Datei\r\nC:\\[Ordner]\\x.txt\r\nPfad nicht gefunden"));
    EXPECT_EQ(m[1], QStringLiteral("Fehlschlag beim Lesen aus Datei\r\nC:\\gibtsnicht.txt\r\nDatei nicht gefunden"));
    // O'5' lies past the end of the three bytes of "abc", while O'3' below reads the last byte.
    EXPECT_EQ(m[2], QStringLiteral("Fehlschlag beim Lesen aus Datei\r\nC:\\kurz.txt\r\nEinlesen hinter Dateiende"));
    EXPECT_EQ(m[3], QStringLiteral("Fehlschlag beim Lesen aus Datei\r\nC:\\endlos.txt\r\nNicht genügend Speicher"));
    // A byte read of endlos.txt from O'1' is refused with the same message as the line read.
    EXPECT_EQ(m[4], m[3]);
    EXPECT_EQ(m[5], QStringLiteral("Fehlschlag beim Schreiben in Datei\r\nC:\\endlos.txt\r\nNicht genügend Speicher"));
    // Every failure dialog carries the plain "Fehler" title.
    for (const QString& d : r.dialogs) EXPECT_TRUE(d.contains(u"\"title\":\"Fehler\"")) << d.toStdString();
    // A failed read leaves its variable empty, although each one held "alt" before.
    for (const char* name : {"V", "W", "Y", "Z"}) EXPECT_EQ(r.var(QString::fromUtf8(name)), QString()) << name;
    // Offsets count from 1: O'3' on "abc" starts at "c" and, without L, reads to the end.
    EXPECT_EQ(r.var(QStringLiteral("X")), QStringLiteral("c"));
    // The refused rewrite left endlos.txt at its full size.
    EXPECT_EQ(QFileInfo(driveFile(QStringLiteral("endlos.txt"))).size(), qint64(64) * 1024 * 1024 + 1);
}

// A write that the system refuses half way (here: the file size limit)
// leaves the original as it was, in every mode.
TEST_F(TextFileCommandsTest, FailedWriteKeepsTheOriginal) {
    // The file size: 9 lines of 9 bytes, 90 of 10, 900 of 11 and 1001 of 12 make 22893 bytes.
    QByteArray big;
    for (int i = 1; i <= 2000; ++i) big += "Zeile " + QByteArray::number(i) + "\r\n";
    const QStringList commands = {
        QStringLiteral("neu und länger|RZ'5'"), QStringLiteral("|RZ'1'"), QStringLiteral("neu|HT'*99*'"),
        QStringLiteral("neu|A"),     QStringLiteral("neu|PO'30000'"),
    };
    QString listing = QStringLiteral(".title T\n");
    for (int i = 0; i < commands.size(); ++i) {
        writeDriveFile(QStringLiteral("f%1.txt").arg(i), big);
        listing += QStringLiteral("write C:\\f%1.txt|%2\n").arg(i).arg(commands[i]);
    }
    // The script is built before the limit is lowered, so only the run is subject to the limit.
    const QString script = build(listing);

    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    limited.rlim_cur = rlim_t(big.size());   // the files may not grow, and new ones not pass their size
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto r = runCommandLine(script, QStringLiteral("5,5,5,5,5"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(r.status, 7);
    // The edits that make the file longer fail; the delete (shorter) works.
    const QStringList m = r.messages();
    ASSERT_EQ(m.size(), 4) << m.join(u'\n').toStdString();
    for (const QString& text : m)
        EXPECT_TRUE(text.startsWith(u"Fehlschlag beim Schreiben in Datei\r\nC:\\f")) << text.toStdString();
    for (int i : {0, 2, 3, 4}) EXPECT_EQ(readDriveFile(QStringLiteral("f%1.txt").arg(i)), big) << i;
    // f1 lost exactly its first line, "Zeile 1\r\n".
    EXPECT_EQ(readDriveFile(QStringLiteral("f1.txt")), big.mid(big.indexOf('\n') + 1));
    for (const QString& f : driveFiles()) EXPECT_TRUE(f.endsWith(u".txt")) << f.toStdString();
}

// The line loops stop after a million lines; an edit keeps the lines
// beyond, and nothing beyond is found.
TEST_F(TextFileCommandsTest, LinesBeyondTheLimitStay) {
    QByteArray lines;
    for (int i = 1; i <= 1000005; ++i) lines += i == 1000003 ? "ziel\r\n" : "x\r\n";
    writeDriveFile(QStringLiteral("lang.txt"), lines);
    // RZ'2' lies inside the limit and works; RT'ZIEL' finds nothing, because the match lies beyond
    // a million lines, and does not warn; Z'1000001' is the one warning; both reads beyond the
    // limit come back empty.
    auto r = run(QStringLiteral(".title T\n"
                                "write C:\\lang.txt|neu|RZ'2'\n"
                                "write C:\\lang.txt|neu|RT'ZIEL'\n"
                                "write C:\\lang.txt|neu|Z'1000001'\n"
                                "set A=alt\n"
                                "read A=C:\\lang.txt|Z'1000003'\n"
                                "read B=C:\\lang.txt|T'ziel'\n"),
                 QStringLiteral("5"));
    EXPECT_EQ(r.status, 7);
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_TRUE(r.messages()[0].startsWith(u"Zeilennummer zu hoch"));
    QByteArray want = lines;
    want.replace(3, 1, "neu");
    // Comparing with == rather than EXPECT_EQ keeps a failure from printing two arrays of about
    // three million bytes.
    EXPECT_TRUE(readDriveFile(QStringLiteral("lang.txt")) == want);
    EXPECT_EQ(r.var(QStringLiteral("A")), QString());
    EXPECT_EQ(r.var(QStringLiteral("B")), QString());
    // The failed pattern read leaves the line number of the last search at 0.
    EXPECT_EQ(r.var(QStringLiteral("DateiSucheZeile")), QStringLiteral("0"));
}

TEST_F(TextFileCommandsTest, ReadsByNumberPatternAndBytes) {
    const QByteArray content = "eins\r\nzwei\nDrei \xE4\x80\xDF\r\nvier";
    writeDriveFile(QStringLiteral("r.txt"), content);
    // daten.txt lies next to the script rather than on drive C:, and the read S below names it
    // without a drive.
    writeFile(QStringLiteral("daten.txt"), "beim Skript\r\n");
    auto r = run(QStringLiteral(".title T\n"
                                "set F=C:\\r.txt\n"
                                "read A=[F]|Z'2'\n"
                                "read B=[F]|Z'3'\n"
                                "set C=alt\n"
                                "read C=[F]|Z'9'\n"
                                "read D=[F]|T'*DREI*'\n"
                                "set DZ=[DateiSucheZeile]\n"
                                "read E=[F]|T'*nix*'\n"
                                "set EZ=[DateiSucheZeile]\n"
                                "read G=[F]|T'*E*'Z'2'\n"
                                "read H=[F]|O'1'\n"
                                "read I=[F]|O'7'L'4'\n"
                                "read J=[F]|O'22'L'100'\n"
                                "read K=[F]|\n"
                                "read S=daten.txt|Z'1'\n"));
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(r.messages().isEmpty()) << r.messages().join(u'\n').toStdString();
    const std::pair<const char*, QString> want[] = {
        {"A", QStringLiteral("zwei")},
        {"B", QStringLiteral("Drei ä€ß")},
        {"C", QString()},
        {"D", QStringLiteral("Drei ä€ß")},
        {"DZ", QStringLiteral("3")},
        {"E", QString()},
        {"EZ", QStringLiteral("0")},
        {"G", QStringLiteral("zwei")},
        {"H", fromAnsi(content)},
        {"I", QStringLiteral("zwei")},
        {"J", QStringLiteral("vier")},
        {"K", QString()},
        {"S", QStringLiteral("beim Skript")},
    };
    for (const auto& [name, value] : want) EXPECT_EQ(r.var(QString::fromUtf8(name)), value) << name;
}

TEST_F(TextFileCommandsTest, EndOfFileStateOfTheLastRead) {
    writeDriveFile(QStringLiteral("r.txt"), "eins\r\nzwei\r\n");
    // Reading the last line, a line beyond it, a pattern that fails, or bytes up to the end gives
    // -1; a read that stops earlier gives 0. Z'2' is the last line here, because "zwei\r\n" ends
    // the file.
    const std::pair<const char*, int> cases[] = {
        {"Z'1'", 0}, {"Z'2'", -1}, {"Z'5'", -1}, {"T'E*'", 0}, {"T'*Q*'", -1}, {"O'1'L'3'", 0}, {"O'3'", -1},
    };
    for (const auto& [options, eof] : cases) {
        // Each case is a run of its own, so fileEnd reflects just that one read.
        auto r = run(QStringLiteral(".title T\nread V=C:\\r.txt|") + QString::fromUtf8(options) + u'\n');
        EXPECT_EQ(r.rt->run.fileEnd, eof) << options;
    }
}

// A FIFO or device named as a text file: every write and read ends at once
// with the command's failure, and the node stays as it was. The script runs
// as a child process, so that a wait on a FIFO fails the test rather than
// hanging it.
TEST_F(TextFileCommandsTest, FifosAndDevicesAreRefusedAtOnce) {
    SpecialFiles nodes(dir_.path(), QStringLiteral(".txt"));
    // Every write mode is covered, including a delete and a pattern, and each must fail at once.
    const char* writes[] = {"neu|L", "neu|A", "neu|AN", "XY|PO'1'", "XY|P", "neu|RZ'1'", "neu|VT'*'", "|RZ'1'"};
    const char* reads[] = {"Z'1'", "T'*'", "O'1'", "O'1'L'5'"};
    QString listing = QStringLiteral(".title T\n");
    QStringList want;
    const QString failed = QStringLiteral("\r\nGerät nicht verfügbar");
    for (const SpecialFiles::Node& n : nodes.nodes) {
        for (const char* w : writes) {
            // A write names the node by the path exactly as the script line gives it.
            listing += QStringLiteral("write %1|%2\n").arg(n.path, QString::fromUtf8(w));
            want << QStringLiteral("Fehlschlag beim Schreiben in Datei\r\n") + n.path + failed;
        }
        for (const char* rd : reads) {
            // The msg after each read shows the variable; the expected "!" proves the failed read
            // cleared "alt".
            listing += QStringLiteral("set V=alt\nread V=%1|%2\nmsg [V]!\n").arg(n.path, QString::fromUtf8(rd));
            // A read names the file as it located it, in its Windows form.
            const QString located = QStringLiteral("Z:") + QString(n.path).replace(u'/', u'\\');
            want << QStringLiteral("Fehlschlag beim Lesen aus Datei\r\n") + located + failed << QStringLiteral("!");
        }
    }
    const QString script = build(listing);
    QStringList answers;
    // One answer for each dialog the run is expected to show.
    for (qsizetype i = 0; i < want.size(); ++i) answers << QStringLiteral("5");
    const ProcessResult p = runProcess({QStringLiteral("--batch"), QStringLiteral("--answer"), answers.join(u','), script},
                                       {}, 15000);
    EXPECT_EQ(p.status, 7) << p.err.toStdString();
    ScriptResult shown;
    // The process's output lines are taken as dialogs, so messages() extracts the texts the same
    // way it does for run().
    shown.dialogs = p.lines();
    const QStringList m = shown.messages();
    ASSERT_EQ(m.size(), want.size()) << m.join(u'\n').toStdString();
    for (qsizetype i = 0; i < m.size(); ++i) EXPECT_EQ(m[i], want[i]) << i;
    // No node may have been altered by any of the commands.
    nodes.expectUntouched();
}

}  // namespace
}  // namespace brenko::test
