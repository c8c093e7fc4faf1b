/*
 * Tests PathLayer, which maps Windows-style paths onto a directory tree under one root. Drive C
 * lives under that root and is created with its standard folders, drive Z shows the native file
 * system, and further letters can be mapped. Lookups ignore case but prefer an exact spelling, and
 * DirListing filters a folder's entries by wildcard and by an attribute mask. Each test gets a
 * fresh temporary root in SetUp, so files made by touch never carry over between tests.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/Printers.h"

#include "platform/Paths.h"

namespace brenko {
namespace {

class PathsTest : public ::testing::Test {
protected:
    // The layer is rebuilt on the fresh temporary root; the member starts on a nonexistent path
    // because PathLayer needs a root to be built.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        paths = PathLayer(tmp.path());
    }
    // Creates an empty file from a path relative to drive C written with forward slashes, making
    // the parent folders first.
    void touch(const QString& winRelative) {
        const QString native = paths.driveC() + u'/' + winRelative;
        QDir().mkpath(QFileInfo(native).path());
        QFile f(native);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir tmp;
    PathLayer paths{QStringLiteral("/nonexistent")};
};

TEST_F(PathsTest, DriveCIsCreatedWithItsDirectories) {
    const QString c = paths.driveC();
    EXPECT_TRUE(QDir(c + QStringLiteral("/WINDOWS/SYSTEM32")).exists());
    EXPECT_TRUE(QDir(c + QStringLiteral("/TEMP")).exists());
    // Backslashes become slashes, and names that exist on disk keep their case ("WINDOWS").
    EXPECT_EQ(paths.toNative(QStringLiteral("C:\\WINDOWS\\Brenko.INI")), c + QStringLiteral("/WINDOWS/Brenko.INI"));
}

TEST_F(PathsTest, NamesAreFoundWithoutRegardToCaseExactMatchFirst) {
    touch(QStringLiteral("Daten/Kunden.TXT"));
    const QString c = paths.driveC();
    EXPECT_EQ(paths.toNative(QStringLiteral("c:\\DATEN\\kunden.txt")), c + QStringLiteral("/Daten/Kunden.TXT"));
    EXPECT_EQ(paths.toNative(QStringLiteral("C:/daten/KUNDEN.txt")), c + QStringLiteral("/Daten/Kunden.TXT"));
    // Two names that differ only in case: the exact one wins, else the first in sorted order.
    touch(QStringLiteral("Daten/kunden.txt"));
    // With both Kunden.TXT and kunden.txt present, the exact spelling wins. KUNDEN.TXT matches
    // neither exactly, so it takes Kunden.TXT, which sorts first because uppercase letters sort
    // before lowercase.
    EXPECT_EQ(paths.toNative(QStringLiteral("C:\\Daten\\kunden.txt")), c + QStringLiteral("/Daten/kunden.txt"));
    EXPECT_EQ(paths.toNative(QStringLiteral("C:\\Daten\\KUNDEN.TXT")), c + QStringLiteral("/Daten/Kunden.TXT"));
    // A missing name keeps its spelling.
    EXPECT_EQ(paths.toNative(QStringLiteral("C:\\Daten\\Neu\\x.txt")), c + QStringLiteral("/Daten/Neu/x.txt"));
}

TEST_F(PathsTest, NativePathsAreShownOnDriveZ) {
    EXPECT_EQ(paths.toWindows(QStringLiteral("/usr/share")), QStringLiteral("Z:\\usr\\share"));
    EXPECT_EQ(paths.toWindows(paths.driveC() + QStringLiteral("/WINDOWS")), QStringLiteral("C:\\WINDOWS"));
    EXPECT_EQ(paths.toNative(QStringLiteral("Z:\\usr")), QStringLiteral("/usr"));
    // An unmapped drive gives an empty path, not an error.
    EXPECT_TRUE(paths.toNative(QStringLiteral("Q:\\x")).isEmpty());   // unmapped drive
    // A lower-case letter maps the drive, which then comes back as "Q:".
    paths.mapDrive(u'q', tmp.path());
    EXPECT_EQ(paths.toWindows(tmp.path() + QStringLiteral("/a")), QStringLiteral("Q:\\a"));
}

// Mask 0 lists only files without a leading dot; 22 adds the dot file and the folder, and 16 lets
// the folder through. "*.txt" also finds "b.TXT".
TEST_F(PathsTest, ListingHonoursTheAttributeMask) {
    touch(QStringLiteral("L/a.txt"));
    touch(QStringLiteral("L/.versteckt"));
    touch(QStringLiteral("L/Unter/x"));
    touch(QStringLiteral("L/b.TXT"));
    auto names = [&](const QString& pattern, int mask) {
        DirListing l;
        QStringList out;
        l.start(paths, pattern, mask);
        DirEntry e;
        while (l.next(e)) out << e.name;
        return out;
    };
    EXPECT_EQ(names(QStringLiteral("C:\\L\\*.*"), 0), (QStringList{"a.txt", "b.TXT"}));
    EXPECT_EQ(names(QStringLiteral("C:\\L\\*.txt"), 0), (QStringList{"a.txt", "b.TXT"}));
    EXPECT_EQ(names(QStringLiteral("C:\\L\\*"), 22), (QStringList{".versteckt", "Unter", "a.txt", "b.TXT"}));
    EXPECT_EQ(names(QStringLiteral("C:\\L\\?.txt"), 0), (QStringList{"a.txt", "b.TXT"}));
    // A pattern that names a folder lists nothing unless the mask admits folders.
    EXPECT_TRUE(names(QStringLiteral("C:\\L\\Unter"), 0).isEmpty());
    EXPECT_EQ(names(QStringLiteral("C:\\L\\unter"), 16), (QStringList{"Unter"}));
    EXPECT_TRUE(names(QStringLiteral("C:\\L\\.versteckt"), 0).isEmpty());
    EXPECT_TRUE(names(QStringLiteral("C:\\Fehlt\\*.*"), 22).isEmpty());
}

// "*.*" matches a name without a dot, "*.TXT" needs the name to end in that extension, and "?"
// stands for exactly one character.
TEST(FileNameMatchTest, WildcardsBehaveAsOnWindows) {
    EXPECT_TRUE(matchFileName(QStringLiteral("*.*"), QStringLiteral("README")));
    EXPECT_TRUE(matchFileName(QStringLiteral("*.TXT"), QStringLiteral("a.txt")));
    EXPECT_FALSE(matchFileName(QStringLiteral("*.TXT"), QStringLiteral("a.txt.bak")));
    EXPECT_TRUE(matchFileName(QStringLiteral("A?C"), QStringLiteral("abc")));
    EXPECT_FALSE(matchFileName(QStringLiteral("A?C"), QStringLiteral("ac")));
}

}  // namespace
}  // namespace brenko
