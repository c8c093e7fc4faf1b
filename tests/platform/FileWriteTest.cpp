// Replacing a file: whole or not at all, a fresh temporary name per write,
// and no strays left for good by killed writers.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "platform/FileWrite.h"

namespace brenko {
namespace {

// Returns the file's bytes, or the marker "<missing>" when it cannot be opened, so an absent file
// never compares equal to an expected empty content.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes the bytes, then backdates access and modification time by ageSeconds, so a stray can be
// made to look old (3600 seconds) or fresh (0); a failed ASSERT here leaves only this helper, not
// the calling test.
void touch(const QString& path, const QByteArray& bytes, time_t ageSeconds) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const time_t t = ::time(nullptr) - ageSeconds;
    utimbuf times{t, t};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// A committed write must swap in the new content with the old mode bits, and neither commit nor
// discard may leave a temporary file beside the target.
TEST(FileWriteTest, ReplacesWholeAndKeepsThePermissions) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath(QStringLiteral("a.txt"));
    touch(target, "alt", 0);
    ::chmod(QFile::encodeName(target).constData(), 0640);
    ReplacementFile f;
    int err = 0;
    ASSERT_TRUE(f.open(target, err));
    ASSERT_TRUE(f.write("neu"));
    EXPECT_EQ(read(target), "alt");   // nothing visible before the commit
    ASSERT_TRUE(f.commit(err)) << err;
    EXPECT_EQ(read(target), "neu");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Hidden entries are listed too, because the temporary names start with a dot and would
    // otherwise not show.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});

    // A second writer that discards: the target keeps the earlier commit's "neu", and its
    // temporary file is gone as well.
    ReplacementFile dropped;
    ASSERT_TRUE(dropped.open(target, err));
    dropped.write("verworfen");
    dropped.discard();
    EXPECT_EQ(read(target), "neu");
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
}

// Of four strays, only the old one named for a.txt in the expected form goes: the fresh one may
// still be in use, the old one for b.txt belongs to another target, and the ".tmp" name is not of
// this form.
TEST(FileWriteTest, OldStraysOfTheSameFileGoWithTheNextWrite) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath(QStringLiteral("a.txt"));
    touch(target, "alt", 0);
    const QString old = tmp.filePath(QStringLiteral(".a.txt.Xy12Zq.brenko-tmp"));
    const QString fresh = tmp.filePath(QStringLiteral(".a.txt.Ab34Cd.brenko-tmp"));
    const QString otherFile = tmp.filePath(QStringLiteral(".b.txt.Xy12Zq.brenko-tmp"));
    const QString notOurs = tmp.filePath(QStringLiteral(".a.txt.lang-name.tmp"));
    touch(old, "halb", 3600);
    touch(fresh, "im gange", 0);   // another writer may be busy with it
    touch(otherFile, "halb", 3600);
    touch(notOurs, "fremd", 3600);
    ReplacementFile f;
    int err = 0;
    ASSERT_TRUE(f.open(target, err));
    f.write("neu");
    ASSERT_TRUE(f.commit(err));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(otherFile));
    EXPECT_TRUE(QFile::exists(notOurs));
    // A name is accepted only with the leading dot, the target name, a six-character part and the
    // ".brenko-tmp" ending; a five-character part or any other form is refused.
    EXPECT_TRUE(ReplacementFile::isTempNameOf(".a.txt.Xy12Zq.brenko-tmp", "a.txt"));
    EXPECT_FALSE(ReplacementFile::isTempNameOf(".a.txt.Xy12Z.brenko-tmp", "a.txt"));
    EXPECT_FALSE(ReplacementFile::isTempNameOf("a.TMP", "a.txt"));
}

// A 255-character name leaves no room for the additions, so the target part is shortened: 1 dot +
// 236 characters + ".Xy12Zq" (7) + ".brenko-tmp" (11) is exactly 255.
TEST(FileWriteTest, TheLongestNameGetsATemporaryNameThatFits) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath(QString(255, u'n'));
    ReplacementFile f;
    int err = 0;
    ASSERT_TRUE(f.open(target, err, ReplaceOptions{true, true, false}));
    f.write("neu");
    ASSERT_TRUE(f.commit(err)) << err;
    EXPECT_EQ(read(target), "neu");
    EXPECT_TRUE(ReplacementFile::isTempNameOf('.' + QByteArray(236, 'n') + ".Xy12Zq.brenko-tmp", QByteArray(255, 'n')));
}

// A missing parent folder comes back through err as ENOTDIR, not ENOENT.
TEST(FileWriteTest, MissingFolderIsAMissingPath) {
    ReplacementFile f;
    int err = 0;
    EXPECT_FALSE(f.open(QStringLiteral("/gibt/es/nicht/a.txt"), err));
    EXPECT_EQ(err, ENOTDIR);
}

}  // namespace
}  // namespace brenko
