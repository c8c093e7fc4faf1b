/*
 * Tests the conversion between text listings and script file bytes. BuildScript turns a listing
 * into bytes, DumpScript turns bytes back into a listing and writes the embedded resources to a
 * folder, and AppendScript puts a script after runtime bytes. Most cases build once, then dump and
 * build again, and require the same bytes; this is how scrambling, key changes and raw lines are
 * shown to survive. The fixture's temporary folder is the base path for resource files on both
 * sides.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/Harness.h"
#include "tests/support/Printers.h"
#include "tools/Listing.h"

namespace brenko {
namespace {

class ListingTest : public ::testing::Test {
protected:
    // Resource paths and dump output go into this folder, so no test may run without it.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Dump writes resources under "res" and returns a listing; building that listing gives the
    // bytes back. Failures are reported with EXPECT, so the bytes are still returned and the
    // caller's equality check shows the damage.
    QByteArray roundTrip(const QByteArray& script) {
        DumpResult d = DumpScript(script, dir.filePath(QStringLiteral("res")), dir.path());
        EXPECT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        BuildResult b = BuildScript(d.listing, dir.path());
        EXPECT_TRUE(b.error.isEmpty()) << b.error.toStdString();
        return b.bytes;
    }
    QTemporaryDir dir;
};

TEST_F(ListingTest, BuildWritesTheScriptFileFormat) {
    BuildResult b = BuildScript(QStringLiteral("; Kommentar\n.title Grüße\n.format 1.3\nset A=1\n-- 44 Unter\n"
                                               "msg  zwei Blanks\n.raw 0\n"),
                                dir.path());
    ASSERT_TRUE(b.error.isEmpty());
    // Comment lines are dropped, lines end in CRLF, and command words become the numbers shown,
    // followed by a tab. The two spaces in "msg  zwei Blanks" show that only the first separating
    // space is used up: "3\t zwei Blanks".
    EXPECT_EQ(b.bytes, QByteArray("^Gr\xFC\xDF" "e\r\n\xB0" "1.3\r\n22\tA=1\r\n-- 44\tUnter\r\n3\t zwei Blanks\r\n0\r\n"));
}

TEST_F(ListingTest, BuildDumpBuildIsByteExact) {
    QFile res(dir.filePath(QStringLiteral("bild.bin")));
    ASSERT_TRUE(res.open(QIODevice::WriteOnly));
    res.write(QByteArray("\x00\x01\r\n\xFF", 5));
    res.close();
    const QString listing = QStringLiteral(
        ".title Alles\n.password Geheim\n.params a b\n.exename x.exe\n.icon i.ico\n.version V 1.0\n.version # 7\n"
        ".format 1.3\n.resource bild.bin bild.bin\n.scramble B\nset A=Grüße ¶ €\n-- label Ende\n.scramble off\n"
        "99 plugin\n.raw §pw\n.raw 045\tkein kanonischer Befehl\n.raw 3\n.scramble A\ncall Unter|\n.end\n.tail 0a0b\n");
    BuildResult first = BuildScript(listing, dir.path());
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    // The listing mixes scramble switches, raw lines that are not canonical, a resource, an end
    // marker and a tail. The first build's bytes must come back unchanged through dump and build.
    EXPECT_EQ(roundTrip(first.bytes), first.bytes);
}

// A password or format line inside scrambled lines changes the key from the
// next line on: the loader unscrambles each line with the key before it.
TEST_F(ListingTest, AKeyChangeCountsFromTheNextLine) {
    struct Case {
        const char* name;
        const char* listing;
    } cases[] = {
        {"new password", ".title T\n.password alt\n.format 1.3\n.scramble A\n.password neu\nset A=1\n"},
        {"format with a key", ".title T\n.password pw\n.format 1.2\n.scramble B\n.format 1.3\nset A=1\n"},
        {"found by fuzzing", ".password ge\n.format 3\n.scramble B\n.password g \n"},
    };
    // Each case must build, and its bytes must survive a dump and rebuild unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildResult first = BuildScript(QString::fromUtf8(c.listing), dir.path());
        ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
        EXPECT_EQ(roundTrip(first.bytes), first.bytes);
    }
}

class ListingScriptTest : public test::ScriptTest {};

TEST_F(ListingScriptTest, TheLoaderReadsLinesAfterAKeyChange) {
    auto r = run(QStringLiteral(".title T\n.password alt\n.format 1.2\n.scramble A\n.format 1.3\nset A=1\n"
                                ".password neu\nset B=2\n"));
    // The loader keeps the last password in the header, and it reads both A and B correctly across
    // two key changes.
    EXPECT_EQ(r.rt->header.password, QStringLiteral("neu"));
    EXPECT_EQ(r.var("A"), QStringLiteral("1"));
    EXPECT_EQ(r.var("B"), QStringLiteral("2"));
}

// Error texts begin with "line N: " and count lines from 1.
TEST_F(ListingTest, ErrorsNameTheLine) {
    EXPECT_EQ(BuildScript(QStringLiteral(".title T\nfrobnicate x\n"), dir.path()).error,
              QStringLiteral("line 2: unknown command frobnicate"));
    EXPECT_TRUE(BuildScript(QStringLiteral(".resource a fehlt.bin\n"), dir.path()).error.startsWith(u"line 1: cannot read"));
    // These lines end in LF alone, not in CRLF as Build writes them, so Dump reports an error.
    EXPECT_FALSE(DumpScript(QByteArray("^T\n22\tA=1\n"), dir.path(), dir.path()).error.isEmpty());   // lone LF ends
}

TEST_F(ListingTest, AppendWritesTheTrailer) {
    const QByteArray out = AppendScript(QByteArray("ELF-runtime"), QByteArray("^T\r\n"));
    // The 11 runtime bytes come first, then the 4-byte script, then 7 trailer bytes. The trailer
    // is the count 11 (the runtime's length) as four bytes, low byte first, then the three marker
    // bytes.
    EXPECT_EQ(out, QByteArray("ELF-runtime^T\r\n\x0B\x00\x00\x00VKT", 11 + 4 + 7));
}

}  // namespace
}  // namespace brenko
