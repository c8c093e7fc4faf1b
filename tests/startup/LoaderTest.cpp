/*
 * Loads built listings into a runtime and checks what the loader makes of them. Header lines fill
 * ScriptHeader fields, body lines become script lines with an id and an argument, and the format
 * version decides which conversions apply or whether the file is refused. Some tests go through
 * runCommandLine instead of LoadScript so they can see the status, message text and dialog log for
 * broken, missing, oversized or special files. Further cases cover the limit of 32001 lines,
 * appending a second file, scrambled bodies, and resources that are extracted into a private
 * folder and removed at the end.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <sys/stat.h>

#include "startup/Loader.h"
#include "core/Resources.h"
#include "core/FileLookup.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class LoaderTest : public ScriptTest {
protected:
    // Loads a listing without running it.
    std::unique_ptr<Runtime> load(const QString& listing, bool* ok = nullptr, const QString& answers = QString()) {
        // build writes the listing as a script file. The runtime gets the answers for its batch
        // dialogs, and ok, when given, receives LoadScript's result. The runtime is returned
        // either way, so a failed load can still be inspected.
        const QString file = build(listing);
        auto rt = makeRuntime(answers);
        bool r = LoadScript(*rt, LoadRequest{file});
        if (ok) *ok = r;
        return rt;
    }
    // In these runtimes the dialogs object is a BatchDialogs, whose log holds one JSON line per
    // dialog shown.
    static QStringList dialogs(Runtime& rt) { return static_cast<BatchDialogs&>(rt.dialogs()).log(); }
};

TEST_F(LoaderTest, HeaderLinesFillTheScriptHeader) {
    // Header values lose their leading and trailing blanks except exeName, which keeps its
    // trailing space. Among the .version lines, V sets version, K sets comment and # sets build,
    // with 41.5 rounded to 42; Q is ignored.
    auto rt = load(QStringLiteral(".title   Kundenliste  \n.password geheim\n.params -x\n.params -y\n.exename kunden.exe \n"
                                  ".icon  app.ico\n.version V 2.1\n.version K Kommentar\n.version # 41.5\n"
                                  ".version Q ignoriert\n.resname bild.bmp\nset A=1\n"));
    const ScriptHeader& h = rt->header;
    EXPECT_EQ(h.title, QStringLiteral("Kundenliste"));
    EXPECT_EQ(h.password, QStringLiteral("geheim"));
    EXPECT_EQ(h.parameters, QStringLiteral("-x"));   // only the first "$" line counts
    EXPECT_EQ(h.exeName, QStringLiteral("kunden.exe "));
    EXPECT_EQ(h.iconFile, QStringLiteral("app.ico"));
    EXPECT_EQ(h.version, QStringLiteral("2.1"));
    EXPECT_EQ(h.comment, QStringLiteral("Kommentar"));
    EXPECT_EQ(h.build, 42);
    // resourceNames starts with an empty entry, so the first named resource sits at index 1;
    // resources.extracted uses the same layout below.
    EXPECT_EQ(h.resourceNames, (QStringList{QString(), QStringLiteral("bild.bmp")}));
    ASSERT_EQ(rt->lines.count(), 1);
    // Only the set line becomes a script line, and its id is 22.
    EXPECT_EQ(rt->lines.at(0).id, 22);
}

TEST_F(LoaderTest, ScriptLinesAndTheirCount) {
    // A leading "-- " disables a line but keeps its id and argument. .raw gives the id and an
    // optional argument after a TAB.
    auto rt = load(QStringLiteral(".title T\nset A=1\n-- set A=2\n.raw 7\n.raw 12.6\tX\n.raw  0\tnichts\n.raw 0\t\n"));
    ASSERT_EQ(rt->lines.count(), 4);   // trailing lines with id 0 are not counted
    EXPECT_FALSE(rt->lines.at(0).disabled());
    EXPECT_TRUE(rt->lines.at(1).disabled());
    EXPECT_EQ(rt->lines.at(1).id, 22);
    EXPECT_EQ(rt->lines.at(1).arg, QStringLiteral("A=2"));
    EXPECT_EQ(rt->lines.at(2).id, 7);   // no TAB: empty argument
    EXPECT_TRUE(rt->lines.at(2).arg.isEmpty());
    EXPECT_EQ(rt->lines.at(3).id, 13);  // the id part is read as a number and rounded
    // When every body line has id 0, the count still comes out as one, not zero.
    auto zeros = load(QStringLiteral(".title T\n.raw 0\ta\n.raw 0\tb\n"));
    EXPECT_EQ(zeros->lines.count(), 1);
}

TEST_F(LoaderTest, FormatVersionConversions) {
    // Each row builds a one-line listing, with a .format line when format is given, and checks how
    // the argument is converted for that version.
    struct Case {
        const char* format;   // nullptr: no format line
        int id;
        const char* arg;
        const char* expected;
    } cases[] = {
        {nullptr, 22, "A=x~y", "A=x\u00B6y"},
        {"1.2", 22, "A=x~y", "A=x~y"},
        {"1.05", 36, "Hallo|T", "Hallo|TR"},
        {"1,05", 36, "Hallo|T", "Hallo|TR"},
        {"1.1", 36, "Hallo|T", "Hallo|T"},
        {"1.9", 22, "A=~", "A=~"},
    };
    // Without a format line, "~" in a set line becomes "¶", but from 1.2 on it does not. With
    // 1.05, written with a point or a comma, id 36 gains "R" after "|T", which 1.1 no longer does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format ? c.format : "none");
        QString listing = QStringLiteral(".title T\n");
        if (c.format) listing += QStringLiteral(".format %1\n").arg(QString::fromUtf8(c.format));
        listing += QStringLiteral("%1 %2\n").arg(c.id).arg(QString::fromUtf8(c.arg));
        bool ok = false;
        auto rt = load(listing, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(rt->lines.at(0).arg, QString::fromUtf8(c.expected));
    }
    // When a comma is present it is the decimal mark and points are ignored, so "1.000,5" reads as
    // 1000.5. An apostrophe is skipped, so "1'3" gives 13, and text without digits reads as 0.
    EXPECT_FLOAT_EQ(ReadFormatVersion(QStringLiteral("1.000,5")), 1000.5f);
    EXPECT_FLOAT_EQ(ReadFormatVersion(QStringLiteral("1'3")), 13.0f);
    EXPECT_FLOAT_EQ(ReadFormatVersion(QStringLiteral("abc")), 0.0f);
}

TEST_F(LoaderTest, VersionTwoAndAboveIsRefused) {
    bool ok = true;
    // Format 2,5 is refused. No lines are kept, the header path reads "NEU", and exactly one error
    // dialog is logged with the version as written in its title.
    auto rt = load(QStringLiteral(".title T\n.format 2,5\nset A=1\n"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(rt->lines.count(), 0);
    EXPECT_EQ(rt->header.path, QStringLiteral("NEU"));
    ASSERT_EQ(dialogs(*rt).size(), 1);
    EXPECT_EQ(dialogs(*rt)[0], QStringLiteral("{\"kind\":\"message\",\"title\":\"Ungültige Dateiversion (zu hoch: 2,5)\","
                                              "\"text\":\"Skript wird nicht geladen!\",\"icon\":\"error\",\"buttons\":\"ok\",\"answer\":1}"));
    // Versions beyond any whole number the loader could convert are too
    // high as well, not wrapped around into the accepted range.
    for (const char* version : {"2", "3", "3000000000", "1e36", "1e300", "99999999999999999999"}) {
        SCOPED_TRACE(version);
        // Version 2 itself must be refused as well, so the limit includes 2.
        auto big = load(QStringLiteral(".title T\n.format %1\nset A=1\n").arg(QLatin1String(version)), &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(big->lines.count(), 0);
        ASSERT_EQ(dialogs(*big).size(), 1);
        EXPECT_TRUE(dialogs(*big)[0].contains(u"\"title\":\"Ungültige Dateiversion (zu hoch: ")) << dialogs(*big)[0].toStdString();
    }
    // 1e300 does not fit a float, so ReadFormatVersion saturates at the largest float, which is
    // still refused as too high.
    EXPECT_FLOAT_EQ(ReadFormatVersion(QStringLiteral("1e300")), std::numeric_limits<float>::max());
}

TEST_F(LoaderTest, BadFilesGetTheirMessageAndNoLines) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray garbage;
    // The bytes come from a fixed formula, so every run writes the same 5000 bytes.
    for (int i = 0; i < 5000; ++i) garbage += char((i * 7919) % 256);
    // The body line is kMaxLineBytes characters plus its "A=" prefix, so it is longer than
    // kMaxLineBytes and must be rejected.
    QByteArray hugeLine = "^T\r\n22\tA=" + QByteArray(kMaxLineBytes, 'x') + "\r\n";
    // These raw files use "^T" as the title line and "22\tA=1" as a set line, with CRLF line ends.
    // A body line before the title or a blank first line makes the file invalid.
    const Case cases[] = {
        {"line before title", "22\tA=1\r\n^T\r\n"},
        {"empty file", ""},
        {"only blank line", "\r\n^T\r\n22\tA=1\r\n"},
        {"binary garbage", garbage},
        {"huge line", hugeLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("bad.vkt"), c.bytes);
        auto r = runCommandLine(path(QStringLiteral("bad.vkt")));
        // Every case must end with status 10, no lines and exactly one message.
        EXPECT_EQ(r.status, 10);
        EXPECT_EQ(r.rt->lines.count(), 0);
        ASSERT_EQ(r.messages().size(), 1);
        EXPECT_TRUE(r.messages()[0].startsWith(QStringLiteral("Ungültige Skriptdatei!\r\n"))) << r.messages()[0].toStdString();
    }
    // The last line needs no line end; a title alone is a script of one empty line.
    writeFile(QStringLiteral("t.vkt"), "^T\r\n22\tA=1");
    EXPECT_EQ(runCommandLine(path(QStringLiteral("t.vkt"))).var("A"), QStringLiteral("1"));
    writeFile(QStringLiteral("t.vkt"), "^T");
    EXPECT_EQ(runCommandLine(path(QStringLiteral("t.vkt"))).status, 7);
}

// A FIFO or a device named as the script is refused at once: no wait for a
// writer, no read without end.
TEST_F(LoaderTest, FifosAndDevicesAreNoScripts) {
    // The FIFO would block a reader until some writer appears, and /dev/zero behind the symlink
    // never reaches end of file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("f.vkt"))).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path(QStringLiteral("z.vkt"))).constData()), 0);
    for (const QString& name : {path(QStringLiteral("f.vkt")), path(QStringLiteral("z.vkt"))}) {
        SCOPED_TRACE(name.toStdString());
        auto r = runCommandLine(name);
        EXPECT_EQ(r.status, 10);
        EXPECT_EQ(r.rt->lines.count(), 0);
        ASSERT_EQ(r.dialogs.size(), 1);
        // The refusal appears as the load-error dialog, not as the invalid-script message used for
        // bad content.
        EXPECT_TRUE(r.dialogs[0].contains(QStringLiteral("\"title\":\"Fehler beim Laden!\""))) << r.dialogs[0].toStdString();
    }
}

TEST_F(LoaderTest, MissingScriptIsReported) {
    // A name without an extension is searched as "fehlt.QV3", and the message names that form.
    auto r = runCommandLine(QStringLiteral("fehlt"));
    EXPECT_EQ(r.status, 10);
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0], QStringLiteral("Skript\r\nfehlt.QV3\r\nnicht gefunden!"));
    EXPECT_TRUE(r.dialogs[0].contains(QStringLiteral("\"title\":\"Ladefehler\"")));
}

TEST_F(LoaderTest, AtMost32001LinesAreRead) {
    QString listing = QStringLiteral(".title T\n");
    // 32005 label lines put four beyond the limit, so the line at index 32000 is the last one
    // kept.
    for (int i = 0; i < 32005; ++i) listing += QStringLiteral("label L%1\n").arg(i);
    bool ok = false;
    auto rt = load(listing, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rt->lines.count(), 32001);
    EXPECT_EQ(rt->lines.at(32000).arg, QStringLiteral("L32000"));
}

TEST_F(LoaderTest, CutLinesAreReportedOnceOnStandardError) {
    // 32000 lines fit and must give no warning. 32005 lines must give the warning exactly once,
    // not once per dropped line.
    for (const int lines : {32000, 32005}) {
        QString listing = QStringLiteral(".title T\n");
        for (int i = 0; i < lines; ++i) listing += QStringLiteral("label L%1\n").arg(i);
        build(listing, QStringLiteral("gross.vkt"));
        // runProcess starts the binary as a separate process, so its standard error can be read.
        auto r = runProcess({QStringLiteral("--batch"), path(QStringLiteral("gross.vkt"))});
        EXPECT_EQ(r.status, 7) << lines;
        EXPECT_EQ(r.err.count(QStringLiteral("only the first 32001 script lines are run")), lines > 32001 ? 1 : 0)
            << lines << r.err.toStdString();
    }
}

TEST_F(LoaderTest, AppendingLinesNeverPassesTheLimit) {
    QString big = QStringLiteral(".title T\n");
    // 31999 lines leave room for two more. The three-line library would pass 32001, so the whole
    // append is refused and none of its lines are added.
    for (int i = 0; i < 31999; ++i) big += QStringLiteral("label L%1\n").arg(i);
    bool ok = false;
    auto rt = load(big, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(rt->lines.count(), 31999);
    const QString lib = build(QStringLiteral(".title Lib\nset A=1\nset A=2\nset A=3\n"), QStringLiteral("lib.vkt"));
    LoadRequest req{lib};
    req.append = true;
    EXPECT_FALSE(LoadScript(*rt, req));
    EXPECT_EQ(rt->lines.count(), 31999);
    ASSERT_EQ(dialogs(*rt).size(), 1);
    EXPECT_TRUE(dialogs(*rt)[0].contains(u"Zu viele Skriptzeilen!"));
    // Two lines fit exactly.
    const QString small = build(QStringLiteral(".title Lib\nset A=1\nset A=2\n.end\n"), QStringLiteral("small.vkt"));
    // The same request is reused with a new path, and its two set lines bring the total to exactly
    // 32001.
    req.path = small;
    EXPECT_TRUE(LoadScript(*rt, req));
    EXPECT_EQ(rt->lines.count(), 32001);
    EXPECT_EQ(rt->header.title, QStringLiteral("T"));   // appending leaves the header alone
}

TEST_F(LoaderTest, ScrambledLinesAreUnscrambled) {
    // The body mixes umlauts, the pilcrow, brackets, quotes, | and ~, so the round trip covers all
    // of them.
    const QString body = QStringLiteral("set A=Grüße ¶ [X] 'q' | ~\nlabel Ende\n");
    for (const char* variant : {"A", "B"}) {
        for (const char* format : {"1.2", "1.3"}) {   // from 1.3 on the password is the key
            SCOPED_TRACE(std::string(variant) + " " + format);
            // With variant A or B the body is stored scrambled: the raw file must not contain
            // "Ende", yet loading returns the original text.
            const QString listing = QStringLiteral(".title T\n.password Schlüssel\n.format %1\n.scramble %2\n")
                                        .arg(QLatin1String(format), QLatin1String(variant)) + body;
            const QString file = build(listing);
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            EXPECT_FALSE(f.readAll().contains("Ende"));
            auto rt = makeRuntime();
            ASSERT_TRUE(LoadScript(*rt, LoadRequest{file}));
            ASSERT_EQ(rt->lines.count(), 2);
            EXPECT_EQ(rt->lines.at(0).arg, QStringLiteral("A=Grüße ¶ [X] 'q' | ~"));
            EXPECT_EQ(rt->lines.at(1).arg, QStringLiteral("Ende"));
        }
    }
}

TEST_F(LoaderTest, ResourcesAreExtractedPrivatelyAndRemovedAtTheEnd) {
    writeFile(QStringLiteral("klang.wav"), QByteArray("RIFF....WAVE", 12));
    writeFile(QStringLiteral("daten"), QByteArray(300000, 'd'));
    // Three resources are given: a small file, one of 300000 bytes, and one whose name contains
    // "../../" and a folder part.
    auto r = run(QStringLiteral(".title T\n.resource Klang.wav klang.wav\n.resource Daten daten\n"
                                ".resource ../../böse.x/y klang.wav\nset A=1\n"),
                 QString());
    // The run has ended, so the files are gone; load again to look at them.
    EXPECT_EQ(r.status, 7);
    // An empty privateDir after the run shows that the cleanup took place.
    EXPECT_TRUE(r.rt->resources.privateDir.isEmpty());
    auto rt = makeRuntime();
    ASSERT_TRUE(LoadScript(*rt, LoadRequest{path(QStringLiteral("test.vkt"))}));
    const QStringList& paths = rt->resources.extracted;
    // Index 0 is the empty slot, followed by the three resources in order. The .wav extension is
    // kept while the others end in .tmp, and no folder part of the third name is used.
    ASSERT_EQ(paths.size(), 4);
    EXPECT_TRUE(paths[1].endsWith(QStringLiteral(".wav"))) << paths[1].toStdString();
    EXPECT_TRUE(paths[2].endsWith(QStringLiteral(".tmp"))) << paths[2].toStdString();
    EXPECT_TRUE(paths[3].endsWith(QStringLiteral(".tmp"))) << paths[3].toStdString();   // no path from a name
    QFile wav(rt->paths().toNative(paths[1]));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    EXPECT_EQ(wav.readAll(), QByteArray("RIFF....WAVE", 12));
    EXPECT_EQ(QFileInfo(rt->paths().toNative(paths[2])).size(), 300000);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(rt->resources.privateDir).constData(), &st), 0);
    // The private folder must be open to its owner only, with mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // ResourcePath matches the name regardless of case, and LocateFile finds the extracted copy by
    // its plain name.
    EXPECT_EQ(ResourcePath(*rt, QStringLiteral("KLANG.WAV")), paths[1]);
    EXPECT_EQ(LocateFile(*rt, QStringLiteral("klang.wav")), paths[1]);
    const QString dir = rt->resources.privateDir;
    // RemoveExtractedResources deletes the private folder itself, not only the files in it.
    RemoveExtractedResources(*rt);
    EXPECT_FALSE(QFileInfo::exists(dir));
}

TEST_F(LoaderTest, ACutShortResourceBlockIsAnErrorNotAShortFile) {
    // The second resource claims 1000 bytes but only 3 follow.
    QByteArray bytes = "^T\r\n:a.txt\r\n:b.txt\r\n22\tA=1\r\n\r\n";
    // Each entry is a four-byte little-endian size followed by its data: 2 for "hi", then 1000
    // with only three bytes left in the file.
    bytes += QByteArray("\x02\x00\x00\x00", 4) + "hi" + QByteArray("\xE8\x03\x00\x00", 4) + "abc";
    writeFile(QStringLiteral("cut.vkt"), bytes);
    // Ignore: the script still runs, the broken resource is not there.
    auto ignored = runCommandLine(path(QStringLiteral("cut.vkt")), QStringLiteral("5"));
    EXPECT_EQ(ignored.status, 7);
    ASSERT_EQ(ignored.messages().size(), 1);
    EXPECT_EQ(ignored.messages()[0], QStringLiteral("Die Ressourcedatei\r\n") + ignored.rt->header.path +
                                         QStringLiteral("\r\nkonnte nicht installiert werden\r\nEinlesen hinter Dateiende"));
    EXPECT_EQ(ignored.var("A"), QStringLiteral("1"));
    // Abort (the default) ends the program before any line runs.
    auto aborted = runCommandLine(path(QStringLiteral("cut.vkt")));
    EXPECT_EQ(aborted.status, 0);
    EXPECT_TRUE(aborted.var("A").isEmpty());
    // A negative size is the same error.
    bytes.chop(7);
    // chop(7) removes the size 1000 and its three bytes, and 0xFFFFFFFF in their place is read as
    // a negative size.
    bytes += QByteArray("\xFF\xFF\xFF\xFF", 4);
    writeFile(QStringLiteral("neg.vkt"), bytes);
    EXPECT_EQ(runCommandLine(path(QStringLiteral("neg.vkt")), QStringLiteral("5")).messages().size(), 1);
}

TEST_F(LoaderTest, NamesWithoutDataExtractNothing) {
    // .resname names a resource with no data following it, and loading must report nothing.
    auto r = run(QStringLiteral(".title T\n.resname x.txt\nset A=1\n.end\n"));
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(r.messages().isEmpty());
}

}  // namespace
}  // namespace brenko::test
