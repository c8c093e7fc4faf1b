// The file helpers other subsystems call: listings of files and
// subdirectories, and directory creation.
#include "core/FileLookup.h"
#include "system/FileHelpers.h"
#include "tests/system/FileTree.h"

namespace brenko::test {
namespace {

class FileHelpersTest : public FileTreeTest {};

// Each entry of the Case table below runs one ListFiles call over the same tree, so the entries
// show how the mask, required, full and first arguments change what is listed.
TEST_F(FileHelpersTest, ListFilesAndSubdirectories) {
    put(QStringLiteral("l/a.txt"), "a");
    // b.txt alone is made read-only (0444), which makes it the only match in the case that
    // requires attribute 1.
    put(QStringLiteral("l/b.txt"), "b", 0444);
    put(QStringLiteral("l/c.doc"), "c");
    // The leading dot makes .h.txt hidden, so it is listed only when the mask includes 2.
    put(QStringLiteral("l/.h.txt"), "h");
    put(QStringLiteral("l/sub/d.txt"), "d");
    dir(QStringLiteral("l/.versteckt"));
    // zu-sub is a link to a directory: the "*" listing with mask 22 names it, but
    // ListSubdirectories never returns it.
    link(c(QStringLiteral("l/sub")), QStringLiteral("l/zu-sub"));
    auto rt = makeRuntime();
    struct Case {
        const char* list;
        int mask, required;
        bool full, first;
        QStringList expected;
    };
    const Case cases[] = {
        {"C:\\l\\*.txt", 0, 0, false, false, {"a.txt", "b.txt"}},
        {"C:\\l\\*.txt", 2, 0, false, false, {".h.txt", "a.txt", "b.txt"}},
        {"C:\\l\\*.txt", 0, 1, true, false, {"C:\\l\\b.txt"}},
        {"C:\\l\\*.txt; *.doc", 0, 0, true, true, {"C:\\l\\a.txt", "C:\\l\\c.doc"}},
        {"C:\\l\\*", 22, 0, false, false, {".h.txt", ".versteckt", "a.txt", "b.txt", "c.doc", "sub", "zu-sub"}},
        {"C:\\L\\B.TXT", 0, 0, true, false, {"C:\\L\\b.txt"}},
        {"C:\\l\\fehlt.txt;C:\\fehlt\\*.*", 0, 0, false, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListFiles(*rt, QString::fromUtf8(c.list), c.mask, c.required, c.full, c.first), c.expected) << c.list;
    }
    // Each directory once, links to directories never.
    EXPECT_EQ(ListSubdirectories(*rt, QStringLiteral("C:\\l\\a.txt;c:\\L\\*.doc;C:\\l\\sub\\"), true),
              (QStringList{"C:\\l\\.versteckt", "C:\\l\\sub"}));
    // Without full paths only the names are returned; a.txt and *.doc add no directories.
    EXPECT_EQ(ListSubdirectories(*rt, QStringLiteral("C:\\l\\"), false), (QStringList{".versteckt", "sub"}));
}

TEST_F(FileHelpersTest, MakeDirectoryPathLevels) {
    put(QStringLiteral("m/datei"), "x");
    auto rt = makeRuntime();
    EXPECT_TRUE(MakeDirectoryPath(*rt, QStringLiteral("C:\\m\\a\\b\\c")));
    // Repeating levels that already exist, in another case, succeeds and adds nothing, as the tree
    // check below shows.
    EXPECT_TRUE(MakeDirectoryPath(*rt, QStringLiteral("C:\\M\\A\\b\\")));   // existing levels, any case
    EXPECT_EQ(tree(QStringLiteral("m")), (QStringList{"a/", "a/b/", "a/b/c/", "datei"}));
    // The error is cleared before each failing call, so each number checked comes from that call
    // alone.
    rt->error.clear();
    // An existing file at the path fails with 75, as does a file used as a middle level below; an
    // unmapped drive gives 76 and a bare drive letter succeeds.
    EXPECT_FALSE(MakeDirectoryPath(*rt, QStringLiteral("C:\\m\\datei")));
    EXPECT_EQ(rt->error.number, 75);
    rt->error.clear();
    EXPECT_FALSE(MakeDirectoryPath(*rt, QStringLiteral("C:\\m\\datei\\unter")));
    EXPECT_EQ(rt->error.number, 75);
    rt->error.clear();
    EXPECT_FALSE(MakeDirectoryPath(*rt, QStringLiteral("Q:\\x")));
    EXPECT_EQ(rt->error.number, 76);
    EXPECT_TRUE(MakeDirectoryPath(*rt, QStringLiteral("C:")));
}

}  // namespace
}  // namespace brenko::test
