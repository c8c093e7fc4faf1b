// The file operations under the file commands: a copy replaces its target
// whole or not at all, and nothing follows a symbolic link out of what was
// named.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DirScan.h"
#include "platform/FileOps.h"

namespace brenko {
namespace {

// Each test gets a fresh temporary directory. The helpers turn names inside it into the encoded
// byte paths that the file operations take.
class FileOpsTest : public ::testing::Test {
protected:
    QByteArray p(const QString& name) const { return QFile::encodeName(dir_.filePath(name)); }
    // The mode is set only after the file is written and closed, so a read-only mode such as 0444
    // does not block writing the content.
    void put(const QString& name, const QByteArray& bytes, mode_t mode = 0644) {
        QDir().mkpath(QFileInfo(dir_.filePath(name)).path());
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ::chmod(p(name).constData(), mode);
    }
    // An unreadable or absent file reads as "<missing>", so an expected-content check fails
    // visibly instead of comparing empty data.
    QByteArray get(const QString& name) const {
        QFile f(dir_.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Every entry is listed, hidden and system ones included, sorted by name, without "." and
    // "..". Comparing two listings therefore shows any stray temporary file.
    QStringList names(const QString& sub = QString()) const {
        return QDir(dir_.filePath(sub)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                  QDir::Name);
    }
    QTemporaryDir dir_;
};

TEST_F(FileOpsTest, CopyTakesBytesModeAndTimeAndReplacesTheTarget) {
    // The source holds 300004 bytes and is read-only with set times. The target already exists
    // with other content and mode 0644.
    put(QStringLiteral("q.bin"), QByteArray(300000, 'x') + "ende", 0444);
    // times[0] sets the access time and times[1] the modification time. Only the modification time
    // is checked, down to the nanosecond.
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p(QStringLiteral("q.bin")).constData(), times, 0), 0);
    put(QStringLiteral("z.bin"), "alt");
    ASSERT_EQ(CopyFileReplacing(p(QStringLiteral("q.bin")), p(QStringLiteral("z.bin"))), 0);
    EXPECT_EQ(get(QStringLiteral("z.bin")), get(QStringLiteral("q.bin")));
    struct stat st;
    ASSERT_EQ(::stat(p(QStringLiteral("z.bin")).constData(), &st), 0);
    // The target takes the source's mode and modification time, not its old 0644. The listing
    // shows no other entry was left behind.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("q.bin"), QStringLiteral("z.bin")}));
}

TEST_F(FileOpsTest, RefusedCopiesLeaveEverythingAsItWas) {
    put(QStringLiteral("q.txt"), "quelle");
    put(QStringLiteral("ro.txt"), "schreibgeschützt", 0444);
    put(QStringLiteral("d/drin.txt"), "im verzeichnis");
    // A hard link, a symbolic link and a FIFO let the cases below reach one file through other
    // names, and test a source that is not a regular file.
    ASSERT_EQ(::link(p(QStringLiteral("q.txt")).constData(), p(QStringLiteral("hart.txt")).constData()), 0);
    ASSERT_EQ(::symlink(p(QStringLiteral("q.txt")).constData(), p(QStringLiteral("weich.txt")).constData()), 0);
    ASSERT_EQ(::mkfifo(p(QStringLiteral("fifo")).constData(), 0644), 0);
    struct Case {
        const char* source;
        const char* target;
        int err;
    } const cases[] = {
        {"q.txt", "q.txt", kSameFile},        // itself
        {"q.txt", "hart.txt", kSameFile},     // another name of the same file
        {"q.txt", "weich.txt", kSameFile},    // a link to it
        {"hart.txt", "q.txt", kSameFile},
        {"q.txt", "d", EISDIR},               // a file never replaces a directory
        {"d", "neu.txt", EISDIR},
        {"q.txt", "ro.txt", EACCES},          // read-only targets stay
        {"fifo", "neu.txt", EINVAL},          // no waiting for a writer
        {"fehlt.txt", "neu.txt", ENOENT},
        {"q.txt", "fehlt/neu.txt", ENOTDIR},
    };
    // Every case must fail without creating or changing any entry, so the listing taken before is
    // compared after all of them.
    const QStringList before = names();
    for (const Case& c : cases) {
        EXPECT_EQ(CopyFileReplacing(p(QString::fromUtf8(c.source)), p(QString::fromUtf8(c.target))), c.err)
            << c.source << " -> " << c.target;
    }
    EXPECT_EQ(get(QStringLiteral("q.txt")), "quelle");
    EXPECT_EQ(get(QStringLiteral("ro.txt")), "schreibgeschützt");
    EXPECT_EQ(names(), before);
}

TEST_F(FileOpsTest, AFailedCopyLeavesTheOldTargetAndNoPartialFile) {
    // Reading this process's memory from its start fails at once, after the
    // new file was opened.
    put(QStringLiteral("z.txt"), "alt");
    // The copy must report an error, keep the old target's content and leave no further entry in
    // the directory.
    EXPECT_NE(CopyFileReplacing("/proc/self/mem", p(QStringLiteral("z.txt"))), 0);
    EXPECT_EQ(get(QStringLiteral("z.txt")), "alt");
    EXPECT_EQ(names(), QStringList{QStringLiteral("z.txt")});
}

TEST_F(FileOpsTest, ALinkAsTargetIsReplacedNotWrittenThrough) {
    QTemporaryDir outside;
    const QByteArray far = QFile::encodeName(outside.filePath(QStringLiteral("fern.txt")));
    {
        QFile f(outside.filePath(QStringLiteral("fern.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("draußen");
    }
    put(QStringLiteral("q.txt"), "quelle");
    ASSERT_EQ(::symlink(far.constData(), p(QStringLiteral("l.txt")).constData()), 0);
    // Copying onto a symbolic link replaces the link itself. lstat does not follow links, and it
    // shows a regular file at l.txt, while the file the link pointed to keeps its content.
    ASSERT_EQ(CopyFileReplacing(p(QStringLiteral("q.txt")), p(QStringLiteral("l.txt"))), 0);
    struct stat st;
    ASSERT_EQ(::lstat(p(QStringLiteral("l.txt")).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(get(QStringLiteral("l.txt")), "quelle");
    QFile f(outside.filePath(QStringLiteral("fern.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "draußen");
}

TEST_F(FileOpsTest, LongAndNonUtf8NamesAreCopied) {
    // The names are a 255-byte name and a name whose bytes are not valid UTF-8. They are built as
    // raw bytes, because the copy takes byte paths.
    const QByteArray longName(255, 'n');
    const QByteArray ansiName("Gr\xFC\xDF" "e.txt");
    put(QStringLiteral("quelle.txt"), "inhalt");
    for (const QByteArray& name : {longName, ansiName}) {
        const QByteArray target = QFile::encodeName(dir_.path()) + '/' + name;
        ASSERT_EQ(CopyFileReplacing(p(QStringLiteral("quelle.txt")), target), 0) << name.size();
        // A second copy onto the now-existing target must also succeed.
        ASSERT_EQ(CopyFileReplacing(p(QStringLiteral("quelle.txt")), target), 0) << "again, over it";
    }
    std::vector<DirItem> items;
    ASSERT_EQ(ReadDirectory(QFile::encodeName(dir_.path()), items), 0);
    // There are three entries: the source and the two targets. 'G' sorts before 'n' and both
    // before 'q', so quelle.txt comes last.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].raw, ansiName);   // byte order
    EXPECT_EQ(items[1].raw, longName);
}

TEST_F(FileOpsTest, RemoveTreeTakesTheLinkNeverWhatItPointsTo) {
    QTemporaryDir outside;
    {
        QFile f(outside.filePath(QStringLiteral("bleibt.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The file is read-only, its directory is made 0555, and that directory also holds a link to
    // an outside directory. RemoveTree must still return 0 and empty the tree, and the outside
    // file must survive.
    put(QStringLiteral("baum/a/datei.txt"), "a", 0444);
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), p(QStringLiteral("baum/a/raus")).constData()), 0);
    ASSERT_EQ(::chmod(p(QStringLiteral("baum/a")).constData(), 0555), 0);
    EXPECT_EQ(RemoveTree(p(QStringLiteral("baum"))), 0);
    EXPECT_TRUE(names().isEmpty());
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("bleibt.txt"))));
}

TEST_F(FileOpsTest, RenameNeverReplaces) {
    put(QStringLiteral("a.txt"), "a");
    put(QStringLiteral("b.txt"), "b");
    // Renaming onto an existing name fails with EEXIST and leaves b.txt as it was. Renaming to a
    // free name moves the content.
    EXPECT_EQ(RenameNoReplace(p(QStringLiteral("a.txt")), p(QStringLiteral("b.txt"))), EEXIST);
    EXPECT_EQ(get(QStringLiteral("b.txt")), "b");
    EXPECT_EQ(RenameNoReplace(p(QStringLiteral("a.txt")), p(QStringLiteral("c.txt"))), 0);
    EXPECT_EQ(get(QStringLiteral("c.txt")), "a");
}

TEST_F(FileOpsTest, InsideMeansTheRealPaths) {
    put(QStringLiteral("a/b/c.txt"), "c");
    ASSERT_EQ(::symlink(p(QStringLiteral("a/b")).constData(), p(QStringLiteral("zu-b")).constData()), 0);
    EXPECT_TRUE(IsSameOrInside(p(QStringLiteral("a/b")), p(QStringLiteral("a"))));
    EXPECT_TRUE(IsSameOrInside(p(QStringLiteral("a")), p(QStringLiteral("a"))));
    // The path leads through the link zu-b into a/b, so it counts as inside a even though neu/tief
    // does not exist. "ab" only shares a prefix with "a", and a parent is not inside its child.
    EXPECT_TRUE(IsSameOrInside(p(QStringLiteral("zu-b/neu/tief")), p(QStringLiteral("a"))));
    EXPECT_FALSE(IsSameOrInside(p(QStringLiteral("ab")), p(QStringLiteral("a"))));
    EXPECT_FALSE(IsSameOrInside(p(QStringLiteral("a")), p(QStringLiteral("a/b"))));
}

}  // namespace
}  // namespace brenko
