// A runtime killed in the middle of rewriting a text file leaves the old
// file or the new one, never a mixture or a truncated file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <sys/stat.h>

#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class TextFileKillTest : public ScriptTest {};

TEST_F(TextFileKillTest, KilledDuringRewriteLeavesAWholeFile) {
    const QString drive = prefix() + QStringLiteral("/drive_c");
    ASSERT_TRUE(QDir().mkpath(drive));
    const QString file = drive + QStringLiteral("/big.txt");

    // A file large enough that most of the loop's time goes into writing it.
    QByteArray head, tail;
    for (int i = 1; i <= 4; ++i) head += "Zeile " + QByteArray::number(i) + " mit etwas Text zum F\xFC" "llen\r\n";
    const QByteArray line5 = "Zeile 5 mit etwas Text zum F\xFC" "llen";
    for (int i = 6; i <= 150000; ++i) tail += "Zeile " + QByteArray::number(i) + " mit etwas Text zum F\xFC" "llen\r\n";
    const QByteArray texts[] = {line5, "AAAAAAAAAA", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"};
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head + line5 + "\r\n" + tail);
    }
    const QString script = build(QStringLiteral(".title T\n"
                                                "label Schleife\n"
                                                "write C:\\big.txt|AAAAAAAAAA|RZ'5'\n"
                                                "write C:\\big.txt|BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|RZ'5'\n"
                                                "jump Schleife\n"));
    const QProcessEnvironment env = processEnvironment();

    auto inode = [&] {
        struct stat st;
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    int rewritesSeen = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral(BRENKO_BIN), {script});
        ASSERT_TRUE(p.waitForStarted());
        // Wait for a finished rewrite (the file is replaced, so its inode
        // changes), then kill at some point of a later one.
        const ino_t before = inode();
        for (int waited = 0; waited < 10000 && inode() == before && p.state() == QProcess::Running; waited += 5)
            QThread::msleep(5);
        if (inode() != before) ++rewritesSeen;
        QThread::msleep(QRandomGenerator::global()->bounded(1, 60));
        p.kill();   // SIGKILL: no clean-up of any kind
        ASSERT_TRUE(p.waitForFinished());

        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        bool whole = false;
        for (const QByteArray& t : texts) whole = whole || now == head + t + "\r\n" + tail;
        ASSERT_TRUE(whole) << "round " << round << ": a file of " << now.size() << " bytes";
    }
    EXPECT_GT(rewritesSeen, 0);
}

}  // namespace
}  // namespace brenko::test
