// Packaged programs (a copy of the old runtime with its script appended)
// named on the command line: loaded from the trailer's offset, never run.
#include <QDir>
#include <QFile>

#include "tests/support/Harness.h"
#include "tools/Listing.h"

namespace brenko::test {
namespace {

// Each packaged program is a listing built by BuildScript and appended with AppendScript to the
// bytes of /bin/true, so the host part is not this runtime.
class PackagedProgramTest : public ScriptTest {
protected:
    // Any executable that is not the runtime stands in for the old one.
    QByteArray foreignProgram() {
        QFile f(QStringLiteral("/bin/true"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QString package(const QString& name, const QString& listing) {
        BuildResult b = BuildScript(listing, dir_.path());
        EXPECT_TRUE(b.error.isEmpty()) << b.error.toStdString();
        writeFile(name, AppendScript(foreignProgram(), b.bytes));
        return path(name);
    }
};

TEST_F(PackagedProgramTest, RunsWithItsParametersAndResources) {
    writeFile(QStringLiteral("daten.txt"), "Inhalt");
    const QString app = package(QStringLiteral("APP.EXE"),
                                QStringLiteral(".title Altes Programm\n.resource daten.txt daten.txt\nmsg gepackt\n"));
    // The real binary runs with --batch, and "a b" after the program name become the program's
    // parameters. One dialog line is expected.
    ProcessResult r = runProcess({"--batch", app, "a", "b"});
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.lines().size(), 1);
    EXPECT_TRUE(r.out.contains(u"\"text\":\"gepackt\"")) << r.out.toStdString();
    // The folder under the prefix's drive_c/TEMP that held the extracted resource must be empty
    // once the process has ended.
    EXPECT_TRUE(QDir(prefix() + QStringLiteral("/drive_c/TEMP")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // While it waits, its resource lies extracted.
    package(QStringLiteral("wartet.exe"), QStringLiteral(".title W\n.resource daten.txt daten.txt\nwait E\n"));
    auto waiting = runCommandLine(path(QStringLiteral("wartet.exe")));
    // The wait command leaves the run unfinished with status -1, so the extracted file can still
    // be read before cleanup.
    EXPECT_EQ(waiting.status, -1);
    // Index 0 is the empty slot, and index 1 is the one resource.
    ASSERT_EQ(waiting.rt->resources.extracted.size(), 2);
    QFile extracted(waiting.rt->paths().toNative(waiting.rt->resources.extracted[1]));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), QByteArray("Inhalt"));

    // What follows the name is the program's own, options included; options
    // in front of it are the runtime's.
    struct Case {
        const char* before;
        const char* after;
        const char* parameters;
        const char* firstMessage;
    } cases[] = {
        {"", " a b", "a b", "Anfang"},
        {"", " /GZWEI \"c d\"", "/GZWEI \"c d\"", "Anfang"},
        {"/GZWEI ", " x", "x", "zwei"},
    };
    package(QStringLiteral("prog.exe"), QStringLiteral(".title P\nmsg Anfang\nlabel Zwei\nmsg zwei\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        // A /G in front of the name selects label Zwei, so "zwei" is shown first. After the name
        // the same option is only a parameter, and its quotes are kept.
        auto run = runCommandLine(QString::fromUtf8(c.before) + path(QStringLiteral("prog.exe")) + QString::fromUtf8(c.after));
        EXPECT_EQ(run.rt->header.parameters, QString::fromUtf8(c.parameters));
        ASSERT_FALSE(run.messages().isEmpty());
        EXPECT_EQ(run.messages().first(), QString::fromUtf8(c.firstMessage));
    }
}

TEST_F(PackagedProgramTest, ScreenSaverNamesAndStartPositions) {
    package(QStringLiteral("Schoner.scr"), QStringLiteral(".title S\nmsg schoner\n"));
    // A packaged .scr file is recognised and run under its own name, unlike a plain script named
    // .scr.
    EXPECT_EQ(runCommandLine(path(QStringLiteral("Schoner.scr"))).messages(), QStringList{"schoner"});
    // A plain script named .SCR is looked for as .SCR.QV3, as before.
    build(QStringLiteral(".title S\nmsg plain\n"), QStringLiteral("plain.scr.QV3"));
    EXPECT_EQ(runCommandLine(path(QStringLiteral("plain.scr"))).messages(), QStringList{"plain"});
    // /O names the position itself: the trailer is not looked at.
    BuildResult b = BuildScript(QStringLiteral(".title T\nmsg von Hand\n"), dir_.path());
    writeFile(QStringLiteral("hand.exe"), AppendScript(QByteArray("XXXX"), b.bytes));
    // Positions count from 1, so /O5 points at the first script byte after the four filler bytes.
    EXPECT_EQ(runCommandLine(QStringLiteral("/O5 ") + path(QStringLiteral("hand.exe"))).messages(),
              QStringList{"von Hand"});
}

TEST_F(PackagedProgramTest, BrokenFilesEndCleanlyWithTheirMessage) {
    const QByteArray script = BuildScript(QStringLiteral(".title T\nmsg nie\n"), dir_.path()).bytes;
    const QByteArray exe = foreignProgram();
    // The lambda builds the trailer by hand, a four-byte little-endian offset and "VKT", so that
    // the offset can be chosen wrong.
    auto withTrailer = [](QByteArray bytes, uint32_t offset) {
        for (int i = 0; i < 4; ++i) bytes += char((offset >> (8 * i)) & 0xFF);
        return bytes + "VKT";
    };
    // size is where the trailer starts, so size + 3 points inside the trailer and size + 100 past
    // the end of the file. uint32_t(-20) wraps to a value near the top of the range.
    const uint32_t size = uint32_t(exe.size() + script.size());
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"past the end", withTrailer(exe + script, size + 100), "Ungültige Skriptdatei!\r\n"},
        {"before the start", withTrailer(exe + script, uint32_t(-20)), "Ungültige Skriptdatei!\r\n"},
        {"into the trailer", withTrailer(exe + script, size + 3), "Ungültige Skriptdatei!\r\n"},
        {"no script behind", withTrailer(exe, uint32_t(exe.size())), "Ungültige Skriptdatei!\r\n"},
        {"trailer alone", withTrailer(QByteArray(), 1), "Ungültige Skriptdatei!\r\n"},
        {"shorter than a trailer", QByteArray("VKT"), "Ungültige Skriptdatei!\r\n"},
        {"empty", QByteArray(), "Ungültige Skriptdatei!\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("kaputt.exe"), c.bytes);
        // The trailing " a" shows that parameters do not change the outcome.
        auto r = runCommandLine(path(QStringLiteral("kaputt.exe")) + QStringLiteral(" a"));
        EXPECT_EQ(r.status, 10);
        ASSERT_EQ(r.messages().size(), 1);
        EXPECT_TRUE(r.messages()[0].startsWith(QString::fromUtf8(c.message))) << r.messages()[0].toStdString();
        EXPECT_EQ(r.rt->lines.count(), 0);
    }
    // A folder carrying a program name is refused with the load-error dialog, not with the
    // invalid-script message.
    QDir().mkpath(path(QStringLiteral("ordner.exe")));
    auto dir = runCommandLine(path(QStringLiteral("ordner.exe")));
    EXPECT_EQ(dir.status, 10);
    ASSERT_EQ(dir.dialogs.size(), 1);
    EXPECT_TRUE(dir.dialogs[0].contains(u"\"title\":\"Fehler beim Laden!\"")) << dir.dialogs[0].toStdString();
}

}  // namespace
}  // namespace brenko::test
