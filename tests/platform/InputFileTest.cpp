// The one reader of outside data: what it refuses, and that it never waits
// on a FIFO or reads a device without end.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/InputFile.h"

namespace brenko {
namespace {

TEST(InputFile, RefusesWhatIsNoPlainFileAndWhatIsTooLarge) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray d = QFile::encodeName(dir.path());
    {
        QFile f(dir.filePath(QStringLiteral("klein")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0123456789");
    }
    ASSERT_EQ(::mkfifo((d + "/fifo").constData(), 0666), 0);
    ASSERT_EQ(::symlink("fifo", (d + "/zur-fifo").constData()), 0);
    ASSERT_EQ(::symlink("fehlt", (d + "/ins-leere").constData()), 0);

    struct Case {
        QByteArray path;
        InputOptions options;
        InputError error;
        QByteArray bytes;
    };
    const Case cases[] = {
        {d + "/klein", {10, false}, InputError::None, "0123456789"},
        {d + "/klein", {9, false}, InputError::TooLarge, ""},
        {d + "/fehlt", {}, InputError::Missing, ""},
        {d + "/ins-leere", {}, InputError::Missing, ""},
        {d + "/klein/x", {}, InputError::Missing, ""},
        {d, {}, InputError::Directory, ""},
        {d + "/fifo", {}, InputError::NotRegular, ""},
        {d + "/fifo", {1024, true}, InputError::NotRegular, ""},   // devices, not FIFOs, may be allowed
        {d + "/zur-fifo", {}, InputError::NotRegular, ""},
        {"/dev/zero", {}, InputError::NotRegular, ""},
        {"/dev/null", {}, InputError::NotRegular, ""},
        {"/dev/zero", {4096, true}, InputError::TooLarge, ""},      // an allowed device still has a bound
        {"/dev/null", {4096, true}, InputError::None, ""},
        {"", {}, InputError::Missing, ""},
    };
    for (const Case& c : cases) {
        const InputData r = ReadInputFile(c.path, c.options);
        EXPECT_EQ(r.error, c.error) << c.path.toStdString();
        EXPECT_EQ(r.bytes, c.bytes) << c.path.toStdString();
        EXPECT_EQ(r.ok(), c.error == InputError::None) << c.path.toStdString();
    }
}

TEST(InputFile, AStopRequestEndsARead) {
    RequestStop();
    const InputData r = ReadInputFile(QByteArray("/dev/zero"), InputOptions{1ll << 30, true});
    ClearStopRequest();
    EXPECT_EQ(r.error, InputError::Stopped);
    EXPECT_TRUE(r.bytes.isEmpty());
}

TEST(InputFile, ReplaceableTargets) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray d = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkfifo((d + "/fifo").constData(), 0666), 0);
    ASSERT_EQ(::symlink("/dev/null", (d + "/zum-geraet").constData()), 0);
    const std::pair<QByteArray, int> cases[] = {
        {d + "/neu", 0}, {d + "/fifo", ENODEV}, {d + "/zum-geraet", ENODEV}, {"/dev/null", ENODEV}, {d, EISDIR},
    };
    for (const auto& [path, wantErr] : cases) {
        int err = 0;
        EXPECT_EQ(IsReplaceableTarget(path, err), wantErr == 0) << path.toStdString();
        EXPECT_EQ(err, wantErr) << path.toStdString();
    }
}

}  // namespace
}  // namespace brenko
