// Reading outside files: regular files only (devices where asked for), no
// wait on a FIFO, a size bound that holds for devices too, the stop request.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/FileWrite.h"
#include "platform/InputFile.h"

namespace brenko {
namespace {

// Builds the path in the file system's byte encoding, the form that ReadInputFile, ReplacementFile
// and the POSIX calls here take.
QByteArray native(const QTemporaryDir& tmp, const char* name) {
    return QFile::encodeName(tmp.filePath(QString::fromLatin1(name)));
}

// {2,false} refuses a three-byte file while {3,false} reads it, so the bound is inclusive. Devices
// pass only with the second option set, and a FIFO is refused even then, whether named directly or
// through a symlink.
TEST(InputFileTest, WhatIsReadAndWhatIsRefused) {
    QTemporaryDir tmp;
    {
        QFile f(tmp.filePath(QStringLiteral("plain")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    ASSERT_EQ(::mkfifo(native(tmp, "fifo").constData(), 0600), 0);
    ASSERT_EQ(::mkdir(native(tmp, "dir").constData(), 0700), 0);
    ASSERT_EQ(::symlink("fifo", native(tmp, "to-fifo").constData()), 0);
    ASSERT_EQ(::symlink("missing", native(tmp, "dangling").constData()), 0);
    struct Case {
        QByteArray path;
        InputOptions options;
        InputError error;
        QByteArray bytes;
    };
    const Case cases[] = {
        {native(tmp, "plain"), {}, InputError::None, "abc"},
        {native(tmp, "plain"), {2, false}, InputError::TooLarge, ""},
        {native(tmp, "plain"), {3, false}, InputError::None, "abc"},
        {native(tmp, "missing"), {}, InputError::Missing, ""},
        {native(tmp, "missing/deeper"), {}, InputError::Missing, ""},
        {"", {}, InputError::Missing, ""},
        {native(tmp, "dir"), {}, InputError::Directory, ""},
        {native(tmp, "fifo"), {}, InputError::NotRegular, ""},         // no writer: would wait for ever
        {native(tmp, "fifo"), {1 << 20, true}, InputError::NotRegular, ""},   // devices, not FIFOs, may be allowed
        {native(tmp, "to-fifo"), {}, InputError::NotRegular, ""},
        {native(tmp, "dangling"), {}, InputError::Missing, ""},
        {"/dev/null", {}, InputError::NotRegular, ""},
        {"/dev/zero", {}, InputError::NotRegular, ""},
        {"/dev/zero", {1 << 20, true}, InputError::TooLarge, ""},      // a device has no end: the bound ends it
        {"/dev/null", {1 << 20, true}, InputError::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const InputData d = ReadInputFile(c.path, c.options);
        EXPECT_EQ(int(d.error), int(c.error));
        EXPECT_EQ(d.bytes, c.bytes);
        EXPECT_EQ(d.ok(), c.error == InputError::None);
        // Every failure, TooLarge included, must carry a non-zero system error code in sysErr.
        if (!d.ok()) { EXPECT_NE(d.sysErr, 0); }
    }
}

// The stop request is set before the read, so an endless /dev/zero read under InputBound::kPicture
// ends as Stopped with no bytes. After ClearStopRequest a read succeeds again.
TEST(InputFileTest, TheStopRequestEndsALongRead) {
    RequestStop();
    const InputData d = ReadInputFile(QByteArray("/dev/zero"), {InputBound::kPicture, true});
    ClearStopRequest();
    EXPECT_EQ(int(d.error), int(InputError::Stopped));
    EXPECT_TRUE(d.bytes.isEmpty());
    EXPECT_TRUE(ReadInputFile(QByteArray("/dev/null"), {1, true}).ok());
}

// A replacement never turns a FIFO, device or folder into an ordinary file.
TEST(InputFileTest, ReplacementsRefuseWhatIsNoRegularFile) {
    QTemporaryDir tmp;
    ASSERT_EQ(::mkfifo(native(tmp, "fifo").constData(), 0600), 0);
    ASSERT_EQ(::mkdir(native(tmp, "dir").constData(), 0700), 0);
    ASSERT_EQ(::symlink(native(tmp, "fifo").constData(), native(tmp, "link").constData()), 0);
    // Folders are refused with EISDIR; a FIFO, and a symlink to one, are refused with ENODEV, all
    // at open.
    for (const char* name : {"fifo", "dir", "link"}) {
        SCOPED_TRACE(name);
        ReplacementFile f;
        int err = 0;
        EXPECT_FALSE(f.open(native(tmp, name), err));
        EXPECT_EQ(err, std::string(name) == "dir" ? EISDIR : ENODEV);
    }
    struct stat st;
    // The FIFO is still a FIFO after the refused opens, so open left it untouched.
    ASSERT_EQ(::stat(native(tmp, "fifo").constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ReplacementFile f;
    int err = 0;
    // A name that does not exist yet is a valid target.
    EXPECT_TRUE(f.open(native(tmp, "new"), err));
}

TEST(InputFileTest, ReplaceableTargets) {
    QTemporaryDir tmp;
    ASSERT_EQ(::mkfifo(native(tmp, "fifo").constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", native(tmp, "to-device").constData()), 0);
    const std::pair<QByteArray, int> cases[] = {
        {native(tmp, "new"), 0},           {native(tmp, "fifo"), ENODEV},
        {native(tmp, "to-device"), ENODEV}, {"/dev/null", ENODEV},
        {QFile::encodeName(tmp.path()), EISDIR},
    };
    // IsReplaceableTarget gives the same verdicts and error codes as open, follows symlinks to the
    // device, and leaves err at 0 on success.
    for (const auto& [path, wantErr] : cases) {
        int err = 0;
        EXPECT_EQ(IsReplaceableTarget(path, err), wantErr == 0) << path.toStdString();
        EXPECT_EQ(err, wantErr) << path.toStdString();
    }
}

}  // namespace
}  // namespace brenko
