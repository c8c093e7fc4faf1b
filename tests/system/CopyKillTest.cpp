// A runtime killed while it copies a large file over an existing one leaves
// the old file whole, or the new one; never a mixture or a cut file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <sys/stat.h>

#include "platform/FileWrite.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class CopyKillTest : public ScriptTest {};

TEST_F(CopyKillTest, KilledDuringACopyLeavesAWholeTarget) {
    const QString drive = prefix() + QStringLiteral("/drive_c");
    ASSERT_TRUE(QDir().mkpath(drive + QStringLiteral("/ziel")));
    const QString source = drive + QStringLiteral("/gross.bin");
    const QString target = drive + QStringLiteral("/ziel/gross.bin");
    const qint64 size = 200 * 1024 * 1024;
    {
        // Sparse on disk is fine: the copy still has 200 MB of bytes to move.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        f.seek(size - 4);
        f.write("ende");
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("die alte Fassung");
    }
    const QString script = build(QStringLiteral(".title T\n"
                                                "label Schleife\n"
                                                "copy C:\\gross.bin|C:\\ziel\n"
                                                "jump Schleife\n"));
    auto inode = [&] {
        struct stat st;
        return ::stat(QFile::encodeName(target).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    int copiesSeen = 0;
    for (int round = 0; round < 4; ++round) {
        QProcess p;
        p.setProcessEnvironment(processEnvironment());
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral(BRENKO_BIN), {script});
        ASSERT_TRUE(p.waitForStarted());
        // After the first round the target is a finished copy: wait for the
        // next one to replace it, then kill somewhere in a later one.
        const ino_t before = inode();
        for (int waited = 0; waited < 20000 && inode() == before && p.state() == QProcess::Running; waited += 5)
            QThread::msleep(5);
        if (inode() != before) ++copiesSeen;
        QThread::msleep(QRandomGenerator::global()->bounded(1, 80));
        p.kill();
        ASSERT_TRUE(p.waitForFinished());

        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        if (f.size() == size) {
            f.seek(size - 4);
            EXPECT_EQ(f.read(4), "ende") << "round " << round;
        } else {
            EXPECT_EQ(f.readAll(), "die alte Fassung") << "round " << round << ": " << f.size() << " bytes";
        }
        // No partial file is left where anyone could see it. (A kill between
        // naming the finished copy and renaming it leaves a whole one under
        // its temporary name, which the next copy there removes.)
        for (const QFileInfo& fi : QDir(drive + QStringLiteral("/ziel")).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (fi.fileName() == u"gross.bin") continue;
            EXPECT_TRUE(ReplacementFile::isTempNameOf(QFile::encodeName(fi.fileName()), "gross.bin"))
                << fi.fileName().toStdString();
            EXPECT_EQ(fi.size(), size) << fi.fileName().toStdString();
        }
    }
    EXPECT_GT(copiesSeen, 0);
}

}  // namespace
}  // namespace brenko::test
