// INI files on disk: atomic replacement, locking between processes, failed
// writes, and the read cache.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "system/IniFile.h"

namespace brenko {
namespace {

// A file that cannot be opened reads as an empty array, so a missing file and an empty file
// compare alike here; the checks that must tell them apart use dirEntries instead.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes in place, past IniStorage, the way another program would change the file; the ASSERT_TRUE
// returns only from this helper, not from the calling test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Hidden files are listed too, so a leftover temporary file of a write fails the checks that
// expect test.ini alone, even if its name starts with a dot.
QStringList dirEntries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// An INI file of about 2 MB whose every value is made of one letter.
QByteArray bigIni(char letter) {
    // 200 sections of 50 lines, each about 215 bytes ("Schluessel49=" plus 200 letters plus CR
    // LF), come to roughly 2.1 MB; both letters give files of the same size, so only a byte
    // comparison can spot a file half of one and half of the other.
    QByteArray out;
    for (int s = 0; s < 200; ++s) {
        out += "[Abschnitt" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 50; ++k) out += "Schluessel" + QByteArray::number(k) + '=' + QByteArray(200, letter) + "\r\n";
    }
    return out;
}

class IniStorageTest : public ::testing::Test {
protected:
    // The read cache is static state shared by the whole process, so each test starts without
    // entries from an earlier test's directory.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        IniStorage::clearCache();
    }
    QString file(const char* name = "test.ini") const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(IniStorageTest, CreatesChangesAndReadsFiles) {
    IniStatus st;
    EXPECT_TRUE(IniStorage::load(file(), &st)->sections().isEmpty());
    EXPECT_TRUE(st.ok);   // a missing file reads as empty

    auto set = [](const char* key, const char* value) {
        return [=](IniFile& f) { return f.setValue(QStringLiteral("A"), QString::fromUtf8(key), QString::fromUtf8(value)); };
    };
    ASSERT_TRUE(IniStorage::modify(file(), set("x", "1")).ok);
    ASSERT_TRUE(IniStorage::modify(file(), set("y", "2")).ok);
    // The second modify reads what the first wrote, so y follows x, and the new file takes CR LF,
    // the line end of an empty IniFile.
    EXPECT_EQ(readBytes(file()), QByteArray("[A]\r\nx=1\r\ny=2\r\n"));
    EXPECT_EQ(IniStorage::load(file())->value(QStringLiteral("a"), QStringLiteral("Y")), QStringLiteral("2"));
    EXPECT_EQ(dirEntries(dir), QStringList{QStringLiteral("test.ini")});   // no temporary files left

    // Changed behind our back, in place and with the same size: seen at once.
    writeBytes(file(), "[A]\r\nx=7\r\ny=2\r\n");
    // The rewrite above keeps the size, so the cache must not judge by size alone whether the file
    // changed.
    EXPECT_EQ(IniStorage::load(file())->value(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("7"));
}

TEST_F(IniStorageTest, KeepsPermissionsAndFollowsSymbolicLinks) {
    writeBytes(file("ziel.ini"), "[A]\r\nx=1\r\n");
    // 0640 differs from the 0644 a newly created file gets under the usual umask, so a write that
    // replaced the target with a fresh file would fail the mode check.
    ASSERT_EQ(::chmod(QFile::encodeName(file("ziel.ini")).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(file("ziel.ini"), file("link.ini")));
    ASSERT_TRUE(IniStorage::modify(file("link.ini"), [](IniFile& f) {
                    return f.setValue(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
                }).ok);
    // Had the link itself been replaced by the new file, it would now be a plain file and ziel.ini
    // would still hold x=1.
    EXPECT_TRUE(QFileInfo(file("link.ini")).isSymLink());
    EXPECT_EQ(readBytes(file("ziel.ini")), QByteArray("[A]\r\nx=2\r\n"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file("ziel.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniStorageTest, AFailedWriteReportsAndKeepsTheOldFile) {
    const QByteArray before = "[A]\r\nx=1\r\n";
    writeBytes(file(), before);
    // Files may not grow past 4 KB for a moment: the write of 100 KB fails
    // like one on a full disk.
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of killing the
    // test process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops to 4096 bytes; the hard limit stays, so the old soft limit can be
    // set again without privileges.
    struct rlimit small{4096, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the signal handler are restored right after this call, before any check that
    // could end the test early.
    const IniStatus st = IniStorage::modify(file(), [](IniFile& f) {
        return f.setValue(QStringLiteral("A"), QStringLiteral("gross"), QString(100000, u'x'));
    });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(st.ok);
    EXPECT_NE(st.number, 0);
    EXPECT_FALSE(st.description.isEmpty());
    EXPECT_EQ(readBytes(file()), before);
    EXPECT_EQ(dirEntries(dir), QStringList{QStringLiteral("test.ini")});
    EXPECT_EQ(IniStorage::load(file())->value(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1"));
}

TEST_F(IniStorageTest, AMissingDirectoryIsAMissingPath) {
    const IniStatus st = IniStorage::modify(dir.filePath(QStringLiteral("fehlt/test.ini")), [](IniFile& f) {
        return f.setValue(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
    });
    EXPECT_FALSE(st.ok);
    // A missing parent directory yields 76, the same number the path check gives for a path that
    // is not there.
    EXPECT_EQ(st.number, 76);
}

TEST_F(IniStorageTest, AKilledWriterLeavesTheOldOrTheNewFileNeverAMix) {
    const QByteArray a = bigIni('a');
    const QByteArray b = bigIni('b');
    // The file is whole before the first kill, so every round starts from a complete version a.
    ASSERT_TRUE(IniStorage::writeAtomic(file(), a).ok);
    for (int round = 0; round < 8; ++round) {
        // The child writes until it is killed; the delay grows by 11 ms a round (30, 41, … 107
        // ms), so the kills land at different points of a write.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Alternate between the two versions, half of the rounds through
            // the read-modify-write path.
            for (int i = 0;; ++i) {
                // Odd rounds write whole files directly; even rounds go through modify, which sets
                // all 10000 values of the parsed file and writes it back.
                if (round % 2) {
                    IniStorage::writeAtomic(file(), (i % 2) ? a : b);
                } else {
                    const char letter = (i % 2) ? 'a' : 'b';
                    IniStorage::modify(file(), [&](IniFile& f) {
                        for (int s = 0; s < 200; ++s)
                            for (int k = 0; k < 50; ++k)
                                f.setValue(QStringLiteral("Abschnitt%1").arg(s), QStringLiteral("Schluessel%1").arg(k),
                                           QString(200, QChar(letter)));
                        return true;
                    });
                }
            }
        }
        ::usleep(useconds_t(30000 + round * 11000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The child never exits on its own, so only a kill counts as the expected end.
        ASSERT_TRUE(WIFSIGNALED(status));
        const QByteArray now = readBytes(file());
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
    // The lock of the killed writer went with it.
    EXPECT_TRUE(IniStorage::modify(file(), [](IniFile& f) {
                    return f.setValue(QStringLiteral("Abschnitt0"), QStringLiteral("Neu"), QStringLiteral("1"));
                }).ok);
}

TEST_F(IniStorageTest, WritersInSeveralProcessesNeverLoseAChange) {
    // Three processes each add 40 keys with their own names, 120 in all; an update lost between
    // read and write shows as fewer keys.
    const int kWriters = 3, kKeys = 40;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            // A failed modify does not stop the loop; it only turns the exit status into 1.
            for (int k = 0; k < kKeys; ++k)
                ok &= IniStorage::modify(file(), [&](IniFile& f) {
                          return f.setValue(QStringLiteral("Gemeinsam"), QStringLiteral("w%1k%2").arg(w).arg(k),
                                            QString::number(k));
                      }).ok;
            ::_exit(ok ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every key of every writer must be there, which holds only if each read-modify-write saw all
    // the changes before it.
    EXPECT_EQ(IniStorage::load(file())->keys(QStringLiteral("Gemeinsam")).size(), kWriters * kKeys);
}

}  // namespace
}  // namespace brenko
