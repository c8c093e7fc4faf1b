// The check of a path typed into the directory dialog, step by step.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "system/PathValidation.h"
#include "tests/support/Printers.h"

namespace brenko {
namespace {

// One step of the check: the input, the kind of check, and what CheckDirectoryPath must return for
// it, with 0 where no error number is given.
struct Case {
    const char* path;
    PathCheckKind kind;
    bool valid;
    const char* checked;   // the path as checked
    int error;
};

TEST(PathValidationTest, Steps) {
    QTemporaryDir tmp;
    // The drives live under a temporary prefix; C:\Daten is created so that MustExist and
    // MustNotExist have a directory that exists.
    PathLayer paths(tmp.filePath(QStringLiteral("prefix")));
    ASSERT_TRUE(QDir().mkpath(paths.driveC() + QStringLiteral("/Daten")));
    // The mapped directory of D: is never created, yet "D:\" passes, since a check of kind None
    // does not look at the disk.
    paths.mapDrive(u'D', tmp.filePath(QStringLiteral("d")));
    using K = PathCheckKind;
    // Accepted paths come back with one backslash at the end; rejected ones mostly come back as
    // typed, but those with <, >, |, " or / also get the backslash, and an unmapped drive gives 68
    // under None but 76 under MustExist.
    const Case cases[] = {
        {"C:\\Daten", K::None, true, "C:\\Daten\\", 0},
        {"  C:\\Daten\\  ", K::None, true, "C:\\Daten\\", 0},   // trimmed
        {"c:\\daten", K::None, true, "c:\\daten\\", 0},         // any case
        {"\\Daten", K::None, true, "C:\\Daten\\", 0},           // the default drive in front
        {"C:Neu", K::None, true, "C:\\Neu\\", 0},               // a name right after the drive: in its root
        {"C:", K::None, true, "C:\\", 0},
        {"D:\\", K::None, true, "D:\\", 0},
        {"C:\\Da?en", K::None, false, "C:\\Da?en", 0},
        {"C:\\*", K::None, false, "C:\\*", 0},
        {"Daten", K::None, false, "Daten", 0},                  // no drive
        {"C:\\a\\\\b", K::None, false, "C:\\a\\\\b", 0},
        {"Q:\\x", K::None, false, "Q:\\x", 68},                 // a drive that is not mapped
        {"\\\\server\\share", K::None, false, "\\\\server\\share", 76},
        {"C:\\a<b", K::None, false, "C:\\a<b\\", 0},
        {"C:\\a>b", K::None, false, "C:\\a>b\\", 0},
        {"C:\\a|b", K::None, false, "C:\\a|b\\", 0},
        {"C:\\a\"b", K::None, false, "C:\\a\"b\\", 0},
        {"C:\\a/b", K::None, false, "C:\\a/b\\", 0},
        {"C:\\Daten", K::MustExist, true, "C:\\Daten\\", 0},
        {"C:\\Fehlt", K::MustExist, false, "C:\\Fehlt", 76},
        {"Q:\\Fehlt", K::MustExist, false, "Q:\\Fehlt", 76},
        {"C:\\Daten", K::MustNotExist, false, "C:\\Daten", 0},
        {"C:\\Fehlt\\Neu", K::MustNotExist, true, "C:\\Fehlt\\Neu\\", 0},
    };
    // Every step uses the well-formed default drive "C:", which is why no drive notice may appear.
    for (const Case& c : cases) {
        const PathCheck r = CheckDirectoryPath(paths, QString::fromUtf8(c.path), QStringLiteral("C:"), c.kind);
        EXPECT_EQ(r.valid, c.valid) << c.path;
        EXPECT_EQ(r.path, QString::fromUtf8(c.checked)) << c.path;
        EXPECT_EQ(r.errorNumber, c.error) << c.path;
        EXPECT_FALSE(r.driveNotice.has_value()) << c.path;
    }
}

TEST(PathValidationTest, Texts) {
    QTemporaryDir tmp;
    PathLayer paths(tmp.filePath(QStringLiteral("prefix")));
    // "C" lacks the colon, so the default drive itself is refused, and the notice for it comes
    // with the result.
    const PathCheck drive = CheckDirectoryPath(paths, QStringLiteral("C:\\x"), QStringLiteral("C"), PathCheckKind::None);
    EXPECT_FALSE(drive.valid);
    ASSERT_TRUE(drive.driveNotice.has_value());
    EXPECT_EQ(drive.driveNotice->text,
              QStringLiteral("Ungültiges Standardverzeichnis! Sie übergaben,  \"C\".  - es muss ein Laufwerksbuchstabe "
                             "und \":\" sein.  Beispielsweise: \"C:\", \"D:\"..."));
    EXPECT_EQ(drive.driveNotice->title, QStringLiteral("Fehler"));
    EXPECT_EQ(drive.driveNotice->icon, Icon::Information);

    const PathCheck missing =
        CheckDirectoryPath(paths, QStringLiteral("C:\\Fehlt\\"), QStringLiteral("C:"), PathCheckKind::MustExist);
    // A check that failed with an error number gets the line "Pfad nicht gefunden!" and the
    // Warning icon; the title is the one passed in.
    const MessageRequest m = InvalidPathNotice(missing, QStringLiteral("C:\\Fehlt"), QStringLiteral("Titel"));
    EXPECT_EQ(m.text, QStringLiteral("Der eingegebene Pfad ist ungültig:\r\nPfad nicht gefunden!\r\nC:\\Fehlt\\"));
    EXPECT_EQ(m.title, QStringLiteral("Titel"));
    EXPECT_EQ(m.icon, Icon::Warning);
    // A path rejected without an error number gets only the short text.
    const PathCheck wild = CheckDirectoryPath(paths, QStringLiteral("C:\\a?"), QStringLiteral("C:"), PathCheckKind::None);
    EXPECT_EQ(InvalidPathNotice(wild, QStringLiteral("C:\\a?\\"), QStringLiteral("T")).text,
              QStringLiteral("Der eingegebene Pfad ist ungültig!\r\nC:\\a?\\"));
}

}  // namespace
}  // namespace brenko
