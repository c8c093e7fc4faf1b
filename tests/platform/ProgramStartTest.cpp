// The program starter: the Windows command-line rules, how a child is
// started (what it inherits and what not), waiting for it and collecting it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "platform/ProgramStart.h"
#include "tests/support/Probe.h"

namespace brenko::test {
namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Trace of the 2n row: the line reads a\\"b c". The two backslashes before the quote give one
// backslash, and the quote opens a group that keeps the space, so the word is a\b c.
TEST(RunSplitterTest, WindowsCommandLineRules) {
    struct Row {
        const char* line;
        QStringList words;
    } rows[] = {
        {"", {}},
        {"  a   b\t c ", {q("a"), q("b"), q("c")}},
        {"\"a b\" c", {q("a b"), q("c")}},
        {"x\"a b\"y", {q("xa by")}},
        {"\\\"x\\\"", {q("\"x\"")}},
        {"\"\"", {q("")}},
        {"\"a\"\"b\"", {q("a\"b")}},
        {"C:\\Pfad\\Datei.txt", {q("C:\\Pfad\\Datei.txt")}},
        {"a\\\\\"b c\"", {q("a\\b c")}},            // 2n backslashes: n, and the quote groups
        {"a\\\\\\\"b", {q("a\\\"b")}},              // 2n+1: n and a quote character
        {";ls $(id) `id` | x", {q(";ls"), q("$(id)"), q("`id`"), q("|"), q("x")}},
        {"ä ß", {q("ä"), q("ß")}},
    };
    for (const Row& row : rows) {
        const SplitArguments s = SplitWindowsArguments(q(row.line));
        EXPECT_TRUE(s.ok()) << row.line;
        EXPECT_EQ(s.words, row.words) << row.line;
    }
    // In "a"" the pair of quotes inside the group gives a literal quote, as the row "a""b" shows,
    // so the line ends with the group still open.
    EXPECT_EQ(SplitWindowsArguments(q("a \"b")).error, SplitError::OpenQuote);
    EXPECT_EQ(SplitWindowsArguments(q("\"a\"\"")).error, SplitError::OpenQuote);
    // kMaxCommandLine is inclusive: exactly that many characters split, one more is TooLong.
    EXPECT_EQ(SplitWindowsArguments(QString(kMaxCommandLine + 1, u'x')).error, SplitError::TooLong);
    EXPECT_TRUE(SplitWindowsArguments(QString(kMaxCommandLine, u'x')).ok());
}

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        out_ = dir_.filePath(QStringLiteral("probe.txt"));
        // Set in this process's environment, so a probe started later inherits it; each test reads
        // the probe's report from out_.
        qputenv("BRENKO_PROBE_OUT", QFile::encodeName(out_));
    }
    void TearDown() override { qunsetenv("BRENKO_PROBE_OUT"); }
    QString file(const char* name, const QByteArray& bytes, QFile::Permissions perms) {
        const QString p = dir_.filePath(q(name));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        f.setPermissions(perms);
        return p;
    }
    QTemporaryDir dir_;
    QString out_;
};

TEST_F(ProgramStartTest, FailedStartsSayWhy) {
    const auto rw = QFile::ReadOwner | QFile::WriteOwner;
    // Each row pairs a path with the errno its failed start reports: missing file, no execute bit,
    // runnable bytes that are no program, a directory, no program at all.
    const std::pair<QString, int> rows[] = {
        {dir_.filePath(QStringLiteral("gibtsnicht")), ENOENT},
        {file("text.txt", "Hallo\n", rw), EACCES},                               // no right to run
        {file("kein-programm", "Hallo\n", rw | QFile::ExeOwner), ENOEXEC},       // runnable, no program
        {dir_.path(), EACCES},
        {QString(), ENOENT},
    };
    for (const auto& [program, err] : rows) {
        // An empty path in the table starts with an empty argument list.
        const StartedProgram p = StartProgram(program.isEmpty() ? QStringList{} : QStringList{program});
        EXPECT_FALSE(p.ok()) << program.toStdString();
        EXPECT_EQ(p.error, err) << program.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out_));
}

TEST_F(ProgramStartTest, TheChildInheritsNothingButItsStandardDescriptors) {
    // What a runtime may have: a descriptor without close-on-exec, SIGPIPE
    // ignored, a signal blocked.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // The descriptor must lie above 0 to 2, else the child's standard descriptors would hide a
    // leak.
    ASSERT_GE(leaked, 3);
    struct sigaction ignore {}, oldPipe {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &oldPipe);
    sigset_t usr1, oldMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &oldMask);

    const StartedProgram p = StartProgram({kProbe, q("a b"), q("")});
    // The parent's mask and SIGPIPE handler are restored right after the start, so later tests
    // find them unchanged.
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    ::close(leaked);
    ASSERT_TRUE(p.ok()) << p.error;

    ProgramWait wait(p.pid);
    // ended() is checked after each poll of at most 100 ms; poll ignores a negative fd and just
    // waits, so the loop still ends.
    while (!wait.ended()) {
        pollfd pf{wait.fd(), POLLIN, 0};
        ::poll(&pf, 1, 100);
    }
    const ProbeReport r = readProbe(out_);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.pid, p.pid);
    EXPECT_EQ(r.sid, r.pid);
    EXPECT_EQ(r.args, (QStringList{q("a b"), q("")}));
    // Only descriptors 0 to 2 are open, and nothing is ignored or blocked: the leaked descriptor,
    // SIG_IGN for SIGPIPE and the blocked SIGUSR1 were all dropped.
    EXPECT_EQ(r.fds, (QList<int>{0, 1, 2}));
    EXPECT_EQ(r.stdinKind, q("chr"));
    EXPECT_EQ(r.ignored, QList<int>{});
    EXPECT_EQ(r.blocked, QList<int>{});
    EXPECT_TRUE(processGone(p.pid)) << "waited for, yet a zombie";
}

TEST_F(ProgramStartTest, AWaitLeftEarlyLeavesTheChildRunningAndCollectsItLater) {
    // Set only around the start, so only this child sleeps while the wait is checked.
    qputenv("BRENKO_PROBE_SLEEP_MS", "300");
    const StartedProgram p = StartProgram({kProbe});
    qunsetenv("BRENKO_PROBE_SLEEP_MS");
    ASSERT_TRUE(p.ok());
    {
        // Destroying the wait while the child runs must not end the child; poll with timeout 0
        // returning 0 means the fd is not yet readable.
        ProgramWait wait(p.pid);
        EXPECT_FALSE(wait.ended());
        if (wait.fd() >= 0) {
            pollfd pf{wait.fd(), POLLIN, 0};
            EXPECT_EQ(::poll(&pf, 1, 0), 0) << "readable while the child runs";
        }
    }
    EXPECT_TRUE(awaitProbe(out_).found) << "the child ended with the wait";
    EXPECT_TRUE(awaitGone(p.pid)) << "the child was left a zombie";
}

}  // namespace
}  // namespace brenko::test
