/*
 * Tests for the path text helpers and for file lookup on a fake drive. touchNative creates empty
 * files under the host folder that rt->paths().driveC() maps to C:. LocateFile and FileExists are
 * then called with Windows-style paths and their results compared.
 */
#include <QDir>
#include <QFile>

#include "core/FileLookup.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

class FileLookupTest : public ScriptTest {
protected:
    // ASSERT_TRUE in this void helper returns only from the helper, so a failed open is reported
    // but the calling test carries on.
    void touchNative(const QString& native) {
        QDir().mkpath(QFileInfo(native).path());
        QFile f(native);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST(PathTextTest, SplitAndBackslashes) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    } cases[] = {
        {"C:\\DIR\\name.txt", "C:\\DIR\\", "name.txt"},
        {"C:NAME", "C:", "NAME"},
        {"NAME", "", "NAME"},
        {"C:\\", "C:\\", ""},
        {"\\\\server\\share\\x", "\\\\server\\share\\", "x"},
    };
    // The directory keeps its trailing backslash or drive colon: "C:NAME" splits after the colon,
    // a plain name has an empty directory, and a bare "C:\" has an empty name.
    for (const Case& c : cases) {
        SplitResult r = SplitPath(QString::fromUtf8(c.path));
        EXPECT_EQ(r.dir, QString::fromUtf8(c.dir)) << c.path;
        EXPECT_EQ(r.name, QString::fromUtf8(c.name)) << c.path;
    }
    QString p;
    // AddBackslash leaves an empty path empty and does not double an existing trailing backslash.
    AddBackslash(p);
    EXPECT_EQ(p, QString());
    p = QStringLiteral("C:\\DIR\\");
    AddBackslash(p);
    EXPECT_EQ(p, QStringLiteral("C:\\DIR\\"));
    p = QStringLiteral("C:\\DIR");
    AddBackslash(p);
    EXPECT_EQ(p, QStringLiteral("C:\\DIR\\"));
    RemoveBackslash(p);
    EXPECT_EQ(p, QStringLiteral("C:\\DIR"));
}

TEST_F(FileLookupTest, LocateFileSearchesScriptFolderBeforeRuntimeFolder) {
    auto rt = makeRuntime();
    const QString c = rt->paths().driveC();
    touchNative(c + QStringLiteral("/Skripte/Daten.txt"));
    touchNative(c + QStringLiteral("/Laufzeit/Daten.txt"));
    touchNative(c + QStringLiteral("/Laufzeit/nur.txt"));
    touchNative(c + QStringLiteral("/WINDOWS/win.ini"));
    rt->header.path = QStringLiteral("C:\\Skripte\\demo.vkt");
    rt->services.runtimeDir = QStringLiteral("C:\\Laufzeit\\");
    // The script's folder from header.path is searched before runtimeDir. Matching ignores case,
    // the on-disk spelling comes back, and quotes around the name are dropped.
    EXPECT_EQ(LocateFile(*rt, QStringLiteral("daten.TXT")), QStringLiteral("C:\\Skripte\\Daten.txt"));
    EXPECT_EQ(LocateFile(*rt, QStringLiteral("\"nur.txt\"")), QStringLiteral("C:\\Laufzeit\\nur.txt"));
    // A name found in neither folder is still found in C:\WINDOWS.
    EXPECT_EQ(LocateFile(*rt, QStringLiteral("WIN.INI")), QStringLiteral("C:\\WINDOWS\\win.ini"));
    EXPECT_EQ(LocateFile(*rt, QStringLiteral("D:\\fehlt.txt")), QStringLiteral("D:\\fehlt.txt"));   // drive: unchanged
    EXPECT_EQ(LocateFile(*rt, QStringLiteral("fehlt.txt")), QStringLiteral("fehlt.txt"));
    EXPECT_EQ(LocateFile(*rt, QStringLiteral("*.ini")), QStringLiteral("C:\\WINDOWS\\win.ini"));   // first match of a pattern
}

TEST_F(FileLookupTest, FileExistsMasks) {
    auto rt = makeRuntime();
    const QString c = rt->paths().driveC();
    touchNative(c + QStringLiteral("/M/.hidden"));
    // Mask 22 finds both a dot-named file and a directory; mask 0 finds neither.
    EXPECT_TRUE(FileExists(*rt, QStringLiteral("C:\\M\\.hidden"), 22));
    EXPECT_FALSE(FileExists(*rt, QStringLiteral("C:\\M\\.hidden"), 0));
    EXPECT_TRUE(FileExists(*rt, QStringLiteral("C:\\M"), 22));
    EXPECT_FALSE(FileExists(*rt, QStringLiteral("C:\\M"), 0));
    EXPECT_FALSE(FileExists(*rt, QString(), 22));
}

}  // namespace
}  // namespace brenko::test
