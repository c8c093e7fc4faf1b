// Program icons: a Windows program built here with an icon group, broken
// programs, desktop entries and plain files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "media/Picture.h"
#include "media/ProgramIcon.h"
#include "tests/media/Bytes.h"

namespace brenko::test {
namespace {

// A PE32 file whose only section holds the resources: icon images 1..n
// (type 3) and one group (type 14) listing them.
QByteArray ProgramWithIcons(const std::vector<std::pair<int, QColor>>& icons) {
    constexpr int kRaw = 0x200, kRva = 0x1000;
    // Directories: root (2 types), each type one name, each name one language.
    LeBytes res;
    const int n = int(icons.size());
    auto dir = [&](int entries) { res.u32(0).u32(0).u16(0).u16(0).u16(0).u16(entries); };
    const int iconType = 16 + 16, groupType = iconType + 16 + 8 * n;
    const int iconNames = groupType + 16 + 8, groupName = iconNames + n * (16 + 8);
    const int dataEntries = groupName + 16 + 8, blobs = dataEntries + 16 * (n + 1);
    dir(2);
    res.u32(3).u32(0x80000000 | iconType).u32(14).u32(0x80000000 | groupType);
    dir(n);
    for (int i = 0; i < n; ++i) res.u32(i + 1).u32(0x80000000 | (iconNames + i * 24));
    dir(1);
    res.u32(1).u32(0x80000000 | groupName);
    for (int i = 0; i < n; ++i) {
        dir(1);
        res.u32(0x409).u32(dataEntries + 16 * i);
    }
    dir(1);
    res.u32(0x409).u32(dataEntries + 16 * n);
    // The images and the group after the data entries.
    QByteArray blobBytes;
    std::vector<std::pair<int, int>> where;
    LeBytes group;
    group.u16(0).u16(1).u16(n);
    for (int i = 0; i < n; ++i) {
        const QByteArray dib = SolidDib(icons[size_t(i)].first, icons[size_t(i)].first, icons[size_t(i)].second, true);
        where.push_back({blobs + int(blobBytes.size()), int(dib.size())});
        blobBytes += dib;
        group.u8(icons[size_t(i)].first).u8(icons[size_t(i)].first).u8(0).u8(0).u16(1).u16(32).u32(dib.size()).u16(i + 1);
    }
    where.push_back({blobs + int(blobBytes.size()), int(group.b.size())});
    blobBytes += group.b;
    EXPECT_EQ(res.b.size(), dataEntries);
    for (const auto& [offset, size] : where) res.u32(kRva + offset).u32(size).u32(0).u32(0);
    res.bytes(blobBytes);

    LeBytes f;
    f.u16(0x5A4D).zeros(0x3A).u32(0x40);                       // "MZ", e_lfanew
    f.u32(0x4550).u16(0x14C).u16(1).u32(0).u32(0).u32(0).u16(224).u16(0x102);
    const qsizetype opt = f.b.size();
    f.u16(0x10B).zeros(90).u32(16);                            // magic ... NumberOfRvaAndSizes
    f.zeros(16).u32(kRva).u32(res.b.size()).zeros(13 * 8);     // directories: 2 is the resources
    EXPECT_EQ(f.b.size(), opt + 224);
    f.bytes(QByteArray(".rsrc\0\0\0", 8)).u32(res.b.size()).u32(kRva).u32(res.b.size()).u32(kRaw).zeros(16);
    f.zeros(kRaw - int(f.b.size()));
    f.bytes(res.b);
    return f.b;
}

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

TEST(ProgramIconTest, WindowsProgramGivesItsIconNearest32) {
    QTemporaryDir dir;
    const QByteArray exe = ProgramWithIcons({{16, Qt::red}, {32, Qt::blue}, {48, Qt::green}});
    const QByteArray ico = ProgramIconFile(exe);
    ASSERT_FALSE(ico.isEmpty());
    EXPECT_EQ(ReadPicture(ico).image.size(), QSize(32, 32));
    const QImage img = LoadProgramIcon(Write(dir, QStringLiteral("tool.exe"), exe));
    ASSERT_EQ(img.size(), QSize(32, 32));
    EXPECT_EQ(img.pixelColor(16, 16), QColor(Qt::blue));
    // Only a 48 pixel member: scaled to 32.
    const QImage scaled = LoadProgramIcon(Write(dir, QStringLiteral("big.dll"), ProgramWithIcons({{48, Qt::green}})));
    ASSERT_EQ(scaled.size(), QSize(32, 32));
    EXPECT_EQ(scaled.pixelColor(16, 16), QColor(Qt::green));
}

TEST(ProgramIconTest, BrokenProgramsAndOtherFiles) {
    QTemporaryDir dir;
    const QByteArray exe = ProgramWithIcons({{32, Qt::blue}});
    // Cut anywhere, or an offset pointed far away: no icon from the resources,
    // never a crash; the file still gets a 32 by 32 icon of its type.
    for (qsizetype n = 0; n < exe.size(); n += 61) EXPECT_TRUE(ProgramIconFile(exe.left(n)).isEmpty()) << n;
    for (qsizetype at : {qsizetype(0x3C), qsizetype(0x40 + 24 + 96 + 16), qsizetype(0x200 + 20)}) {
        LeBytes bad{exe};
        bad.put32(at, 0x7FFFFFF0);
        EXPECT_TRUE(ProgramIconFile(bad.b).isEmpty()) << at;
    }
    const QImage fallback = LoadProgramIcon(Write(dir, QStringLiteral("cut.exe"), exe.left(exe.size() / 2)));
    EXPECT_EQ(fallback.size(), QSize(32, 32));
    EXPECT_EQ(LoadProgramIcon(Write(dir, QStringLiteral("notes.txt"), "hello")).size(), QSize(32, 32));
    EXPECT_TRUE(LoadProgramIcon(dir.filePath(QStringLiteral("missing.exe"))).isNull());
    // Only files have icons: a folder, FIFO or device gives none, at once.
    const QString fifo = dir.filePath(QStringLiteral("fifo.exe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& none : {fifo, dir.path(), QStringLiteral("/dev/zero")})
        EXPECT_TRUE(LoadProgramIcon(none).isNull()) << none.toStdString();
}

TEST(ProgramIconTest, DesktopEntryThatRunsTheFile) {
    QTemporaryDir dir;
    const QString program = Write(dir, QStringLiteral("mytool"), "#!/bin/sh\n");
    QImage iconImage(48, 48, QImage::Format_ARGB32);
    iconImage.fill(QColor(Qt::magenta));
    const QString iconPath = dir.filePath(QStringLiteral("mytool.png"));
    ASSERT_TRUE(iconImage.save(iconPath));
    QDir(dir.path()).mkpath(QStringLiteral("data/applications"));
    Write(dir, QStringLiteral("data/applications/mytool.desktop"),
          QStringLiteral("[Desktop Entry]\nType=Application\nName=Tool\nExec=\"%1\" %f\nIcon=%2\n")
              .arg(program, iconPath)
              .toUtf8());
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    const QImage img = LoadProgramIcon(program);
    if (oldHome.isNull()) qunsetenv("XDG_DATA_HOME"); else qputenv("XDG_DATA_HOME", oldHome);
    ASSERT_EQ(img.size(), QSize(32, 32));
    EXPECT_EQ(img.pixelColor(16, 16), QColor(Qt::magenta));
}

}  // namespace
}  // namespace brenko::test
