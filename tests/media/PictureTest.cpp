// Picture files by content: the raster formats, DIBs, icons and cursors,
// truncated and oversized files, names that are no files, and saving.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>

#include "media/Picture.h"
#include "tests/media/Bytes.h"

namespace brenko::test {
namespace {

QImage Sample(int w = 20, int h = 10) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0, 128, 255));
    for (int x = 0; x < w / 2; ++x)
        for (int y = 0; y < h; ++y) img.setPixelColor(x, y, QColor(255, 0, 0));
    return img;
}

QByteArray Encoded(const QImage& img, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format, quality);
    return bytes;
}

// A 1 by 1 red GIF.
const QByteArray kGif = QByteArray::fromHex("47494638396101000100800000ff0000000000"
                                            "2c00000000010001000002024401003b");

TEST(PictureTest, FormatsByContent) {
    struct Case {
        const char* name;
        QByteArray bytes;
        Picture::Kind kind;
        QSize size;
        QColor left;   // at (1, 1)
    };
    const QByteArray bmp = Encoded(Sample(), "BMP");
    const Case cases[] = {
        {"BMP", bmp, Picture::Kind::Bitmap, {20, 10}, Qt::red},
        {"DIB: a BMP without its file header", bmp.mid(14), Picture::Kind::Bitmap, {20, 10}, Qt::red},
        {"PNG", Encoded(Sample(), "PNG"), Picture::Kind::Png, {20, 10}, Qt::red},
        {"JPEG", Encoded(Sample(), "JPEG", 100), Picture::Kind::Jpeg, {20, 10}, QColor()},
        {"GIF", kGif, Picture::Kind::Gif, {1, 1}, QColor(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture pic = ReadPicture(c.bytes);
        ASSERT_FALSE(pic.isNull());
        EXPECT_EQ(pic.kind, c.kind);
        EXPECT_EQ(pic.image.size(), c.size);
        if (c.left.isValid()) EXPECT_EQ(pic.image.pixelColor(c.size.width() > 1 ? 1 : 0, 0), c.left);
        else EXPECT_GT(pic.image.pixelColor(1, 1).red(), 200);
        EXPECT_TRUE(pic.bytes.isEmpty());
    }
}

TEST(PictureTest, IconsAndCursorsGiveTheirLargestImage) {
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        const QByteArray ico = IconFile({{16, Qt::red}, {32, Qt::blue}, {24, Qt::green}}, type);
        const Picture pic = ReadPicture(ico);
        ASSERT_FALSE(pic.isNull());
        EXPECT_EQ(pic.kind, Picture::Kind::Icon);
        EXPECT_EQ(pic.image.size(), QSize(32, 32));
        EXPECT_EQ(pic.image.pixelColor(5, 5), QColor(Qt::blue));
        EXPECT_EQ(pic.bytes, ico);
    }
    // A directory of 65,535 entries, all of one image: a few are looked at.
    const QByteArray dib = SolidDib(32, 32, Qt::blue, true);
    LeBytes many;
    many.u16(0).u16(1).u16(65535);
    for (int i = 0; i < 65535; ++i) many.u8(32).u8(32).u8(0).u8(0).u16(1).u16(32).u32(dib.size()).u32(6 + 16 * 65535);
    many.bytes(dib);
    const Picture pic = ReadPicture(many.b);
    ASSERT_EQ(pic.image.size(), QSize(32, 32));
    EXPECT_EQ(pic.image.pixelColor(5, 5), QColor(Qt::blue));
}

TEST(PictureTest, BrokenAndOversizedFilesLoadNothingOrWhatWasRead) {
    // Truncated in the middle: no crash; whatever loads keeps its size.
    const QImage big = Sample(100, 100);
    for (const char* format : {"BMP", "JPEG", "PNG"}) {
        const QByteArray bytes = Encoded(big, format);
        for (qsizetype n : {bytes.size() / 2, qsizetype(60), qsizetype(20)}) {
            const Picture pic = ReadPicture(bytes.left(n));
            if (!pic.isNull()) { EXPECT_EQ(pic.image.size(), QSize(100, 100)) << format << " cut at " << n; }
        }
    }
    for (qsizetype n = 0; n < kGif.size(); ++n) ReadPicture(kGif.left(n));
    const QByteArray ico = IconFile({{32, Qt::blue}});
    for (qsizetype n = 0; n < ico.size(); n += 97) ReadPicture(ico.left(n));

    // Headers that claim more than the limits allow.
    struct Case {
        int w, h;
    };
    for (Case c : {Case{20000, 10}, Case{10, 20000}, Case{10000, 10000}}) {
        LeBytes b;
        b.u8('B').u8('M').u32(54).u32(0).u32(54);
        b.u32(40).u32(c.w).u32(c.h).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
        EXPECT_TRUE(ReadPicture(b.b).isNull()) << c.w << "x" << c.h;
        EXPECT_TRUE(ReadPicture(b.b.mid(14)).isNull()) << "as a DIB";
    }
    for (const QByteArray& junk : {QByteArray(), QByteArray("BM"), QByteArray("hello world"), QByteArray(100, '\0')})
        EXPECT_TRUE(ReadPicture(junk).isNull());
    EXPECT_TRUE(ReadPictureFile(QStringLiteral("/nonexistent/picture.bmp")).isNull());
}

// FIFOs, devices and folders named as picture files: nothing is read (a
// FIFO would wait for a writer, a device give bytes without end), nothing is
// replaced by a saved picture.
TEST(PictureTest, NamesThatAreNoFilesAreRefusedAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.bmp")), folder = dir.filePath(QStringLiteral("ordner.bmp"));
    const QString link = dir.filePath(QStringLiteral("link.bmp")), big = dir.filePath(QStringLiteral("gross.bmp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::link(fifo, link));
    {
        QFile f(big);   // sparse: above the bound without taking the space
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Encoded(Sample(), "BMP"));
        ASSERT_TRUE(f.resize(kPictureMaxBytes + 1));
    }
    struct Case {
        const char* what;
        QString path;
        mode_t type;   // what it stays when a save is refused; 0: not saved to
    };
    const Case cases[] = {
        {"a FIFO", fifo, S_IFIFO},
        {"a folder", folder, S_IFDIR},
        {"a link to a FIFO", link, S_IFLNK},
        {"a character device", QStringLiteral("/dev/zero"), 0},
        {"a file above the bound", big, 0},
    };
    const Picture pic = ReadPicture(Encoded(Sample(), "PNG"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ReadPictureFile(c.path).isNull());
        if (!c.type) continue;
        EXPECT_FALSE(SavePicture(pic, c.path));
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(c.path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 4);
}

// A picture used again is not decoded again while its file stays as it was;
// a changed file is read anew.
TEST(PictureTest, FilesAreDecodedOnceUntilTheyChange) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bild.bmp"));
    auto write = [&](QColor c) {
        QImage img = Sample();
        img.fill(c);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));   // in place: same file, same size
        f.write(Encoded(img, "BMP"));
    };
    write(Qt::red);
    // Just written: read each time, as a rewrite may not change the stamps yet.
    const QImage fresh = ReadPictureFile(path).image;
    EXPECT_NE(ReadPictureFile(path).image.cacheKey(), fresh.cacheKey());
    QThread::msleep(2100);
    const QImage first = ReadPictureFile(path).image;
    EXPECT_EQ(ReadPictureFile(path).image.cacheKey(), first.cacheKey());
    EXPECT_EQ(first.pixelColor(1, 1), QColor(Qt::red));
    write(Qt::green);
    EXPECT_EQ(ReadPictureFile(path).image.pixelColor(1, 1), QColor(Qt::green));
}

TEST(PictureTest, SavingKeepsOwnFormatsAndWritesTheRestAsBmp) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    auto fileBytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Raster pictures become BMP files that read back the same.
    for (const QByteArray& source : {Encoded(Sample(), "PNG"), Encoded(Sample(), "BMP"), kGif}) {
        const Picture pic = ReadPicture(source);
        ASSERT_TRUE(SavePicture(pic, path));
        const QByteArray written = fileBytes();
        EXPECT_TRUE(written.startsWith("BM"));
        const Picture back = ReadPicture(written);
        EXPECT_EQ(back.kind, Picture::Kind::Bitmap);
        EXPECT_EQ(back.image.convertToFormat(QImage::Format_RGB32), pic.image.convertToFormat(QImage::Format_RGB32));
    }
    // Icons keep their own bytes.
    const QByteArray ico = IconFile({{16, Qt::red}, {32, Qt::blue}});
    ASSERT_TRUE(SavePicture(ReadPicture(ico), path));
    EXPECT_EQ(fileBytes(), ico);

    // A failed save reports false and leaves the old file alone.
    EXPECT_FALSE(SavePicture(ReadPicture(ico), dir.filePath(QStringLiteral("missing/out.bmp"))));
    EXPECT_FALSE(SavePicture(Picture{}, path));
    EXPECT_EQ(fileBytes(), ico);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.bin")});
}

}  // namespace
}  // namespace brenko::test
