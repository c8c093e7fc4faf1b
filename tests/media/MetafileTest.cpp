// The metafile player on small files built here: figures, mapping, objects,
// bitmaps, and files whose records lie about their size.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <initializer_list>

#include "media/Metafile.h"
#include "media/Picture.h"
#include "platform/InputFile.h"
#include "tests/media/Bytes.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 160, 0);

// ---- 16-bit metafiles

struct Wmf {
    LeBytes records;
    Wmf& rec(int fn, std::initializer_list<int> words, const QByteArray& tail = {}) {
        records.u32(3 + qsizetype(words.size()) + tail.size() / 2).u16(fn);
        for (int w : words) records.u16(w);
        records.bytes(tail);
        return *this;
    }
    Wmf& colourRec(int fn, std::initializer_list<int> before, QColor c, std::initializer_list<int> after = {}) {
        LeBytes t;
        for (int w : before) t.u16(w);
        t.u32(ColourRef(c));
        for (int w : after) t.u16(w);
        records.u32(3 + t.b.size() / 2).u16(fn).bytes(t.b);
        return *this;
    }
    QByteArray file(bool placeable, int unitsPerInch = 96, QRect box = {0, 0, 100, 50}) const {
        LeBytes f;
        if (placeable)
            f.u32(0x9AC6CDD7).u16(0).u16(box.left()).u16(box.top()).u16(box.right() + 1).u16(box.bottom() + 1)
                .u16(unitsPerInch).u32(0).u16(0);
        f.u16(1).u16(9).u16(0x0300).u32(0).u16(8).u32(0).u16(0);
        f.bytes(records.b);
        f.u32(3).u16(0);
        return f.b;
    }
};

// A red square and a blue ellipse in a 100 by 50 window, without a pen.
Wmf SquareAndEllipse() {
    Wmf w;
    w.rec(0x020B, {0, 0}).rec(0x020C, {50, 100});
    w.colourRec(0x02FC, {0}, kRed, {0}).rec(0x012D, {0});          // brush in slot 0
    w.colourRec(0x02FA, {5, 0, 0}, Qt::black).rec(0x012D, {1});    // no pen, slot 1
    w.rec(0x041B, {40, 40, 10, 10});                                 // rectangle (b, r, t, l)
    w.colourRec(0x02FC, {0}, kBlue, {0}).rec(0x012D, {2});
    w.rec(0x0418, {45, 95, 5, 50});                                  // ellipse
    return w;
}

QColor At(const QImage& img, double fx, double fy) {
    return img.pixelColor(int(fx * img.width()), int(fy * img.height()));
}

TEST(MetafileTest, WmfFiguresAtTheirNaturalSize) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize size;
    };
    const Wmf w = SquareAndEllipse();
    const Case cases[] = {
        {"placeable at 96 units per inch", w.file(true), {100, 50}},
        {"placeable at 192 units per inch", w.file(true, 192), {50, 25}},
        {"plain: the window extent", w.file(false), {100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture pic = ReadPicture(c.bytes);
        ASSERT_FALSE(pic.isNull());
        EXPECT_EQ(pic.kind, Picture::Kind::Metafile);
        EXPECT_EQ(pic.bytes, c.bytes);
        EXPECT_EQ(pic.image.size(), c.size);
        EXPECT_EQ(At(pic.image, 0.25, 0.5), kRed);
        EXPECT_EQ(At(pic.image, 0.725, 0.5), kBlue);
        EXPECT_EQ(At(pic.image, 0.03, 0.06).alpha(), 0) << "transparent background";
        EXPECT_EQ(At(pic.image, 0.45, 0.5).alpha(), 0);
    }
}

TEST(MetafileTest, WmfMappingObjectsAndState) {
    Wmf w;
    // Logical units ten times the pixels, origin moved; y grows downwards.
    w.rec(0x020B, {100, 200}).rec(0x020C, {500, 1000});
    w.colourRec(0x02FC, {0}, kGreen, {0}).rec(0x012D, {0});
    w.rec(0x012D, {7}).rec(0x01F0, {9});                 // unknown slots: ignored
    w.rec(0x001E, {});                                   // save
    w.colourRec(0x02FC, {0}, kRed, {0}).rec(0x012D, {1});
    w.rec(0x0127, {0xFFFF});                             // restore: green again
    w.colourRec(0x02FA, {5, 0, 0}, Qt::black).rec(0x012D, {2});
    w.rec(0x0324, {3, 200, 100, 1200, 100, 700, 600});  // triangle
    w.rec(0x01F0, {0});                                  // deleting the selected brush keeps it drawn
    w.rec(0x0538, {2, 4, 4, 200, 400, 400, 400, 400, 590, 200, 590,    // two squares: a hole
                   250, 450, 350, 450, 350, 550, 250, 550});
    const Picture pic = ReadPicture(w.file(true, 960, QRect(QPoint(200, 100), QPoint(1199, 599))));
    ASSERT_EQ(pic.image.size(), QSize(100, 50));
    EXPECT_EQ(pic.image.pixelColor(50, 10), kGreen);
    EXPECT_EQ(pic.image.pixelColor(10, 20).alpha(), 0);
    EXPECT_EQ(pic.image.pixelColor(2, 32), kGreen);
    EXPECT_EQ(pic.image.pixelColor(10, 40).alpha(), 0) << "the inner square is a hole (alternate filling)";
}

TEST(MetafileTest, WmfTextAndBitmap) {
    Wmf w;
    w.rec(0x020C, {50, 100});
    w.colourRec(0x0209, {}, kBlue);
    w.rec(0x0102, {1});                                        // transparent background
    LeBytes font;
    font.u16(-20).u16(0).u16(0).u16(0).u16(700).u32(0).u32(0).zeros(32);
    w.rec(0x02FB, {}, font.b).rec(0x012D, {0});
    w.rec(0x0521, {2}, QByteArray("WW").append(LeBytes().u16(5).u16(5).b));   // TextOut at (5, 5)
    // A 2 by 1 bitmap (red, green) stretched over the right half.
    LeBytes dib;
    dib.u32(40).u32(2).u32(1).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    dib.u8(0).u8(0).u8(255).u8(0).u8(160).u8(0).u16(0);
    LeBytes params;
    params.u32(0x00CC0020).u16(0).u16(1).u16(2).u16(0).u16(0).u16(50).u16(50).u16(0).u16(50).bytes(dib.b);
    w.rec(0x0F43, {}, params.b);
    const Picture pic = ReadPicture(w.file(false));
    ASSERT_EQ(pic.image.size(), QSize(100, 50));
    int ink = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) ink += pic.image.pixelColor(x, y).blue() > 128;
    EXPECT_GT(ink, 20) << "the text was drawn in the text colour";
    EXPECT_EQ(pic.image.pixelColor(60, 25), kRed);
    EXPECT_EQ(pic.image.pixelColor(90, 25), kGreen);
}

TEST(MetafileTest, BrokenRecordsEndPlaybackWithWhatWasDrawn) {
    const QByteArray good = SquareAndEllipse().file(false);
    // The offset of the ellipse record: the file without it ends there.
    const qsizetype ellipse = good.indexOf(QByteArray::fromHex("070000001804"));
    ASSERT_GT(ellipse, 0);
    struct Case {
        const char* name;
        int64_t size;   // written over the ellipse record's size
    };
    for (const Case& c : {Case{"size 0", 0}, Case{"beyond the end", 5000}, Case{"overflowing", 0xFFFFFFFF},
                          Case{"shorter than a header", 2}}) {
        SCOPED_TRACE(c.name);
        LeBytes bad{good};
        bad.put32(ellipse, c.size);
        const QImage img = ReadPicture(bad.b).image;
        ASSERT_EQ(img.size(), QSize(100, 50));
        EXPECT_EQ(img.pixelColor(25, 25), kRed);
        EXPECT_EQ(img.pixelColor(72, 25).alpha(), 0);
    }
    // Cut anywhere: never a crash, and a file cut inside its header is no picture.
    for (qsizetype n = 0; n < good.size(); n += 3) ReadPicture(good.left(n));
    const Picture cut = ReadPicture(good.left(10));
    EXPECT_TRUE(cut.isNull());
}

TEST(MetafileTest, HugeExtentsAreRefused) {
    Wmf w;
    w.rec(0x020C, {30000, 30000});
    EXPECT_TRUE(ReadPicture(w.file(false)).isNull());
    EXPECT_TRUE(ReadPicture(Wmf().file(true, 1, {0, 0, 20000, 10})).isNull());
    EXPECT_EQ(MetafileSize(w.file(false), 16384, int64_t(256) << 20), QSize());
    // 8000 by 8000 pixels: a raster picture may be that large, a drawing not.
    EXPECT_TRUE(ReadPicture(Wmf().file(true, 96, {0, 0, 8000, 8000})).isNull());
    EXPECT_EQ(ReadPicture(Wmf().file(true, 96, {0, 0, 4000, 4000})).image.size(), QSize(4000, 4000));
}

// A small file can ask for a lot of drawing (the same full-frame figure a
// hundred thousand times): playback ends when the picture has had its
// budget, and at once when the program is ending, with what was drawn.
TEST(MetafileTest, LongPlaysEndWithWhatWasDrawn) {
    struct Case {
        const char* name;
        int figures;
        bool fullFrame;      // else a 5 by 5 pixel square each
        bool stop;           // the program is asked to end
        bool markDrawn;      // the blue square after the figures
        bool centreRed;
    };
    const Case cases[] = {
        {"ten full-frame figures", 10, true, false, true, true},
        {"five thousand small figures", 5000, false, false, true, false},
        {"a hundred thousand full-frame figures", 100000, true, false, false, true},
        {"the program is ending", 10, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wmf w;
        w.colourRec(0x02FC, {0}, kRed, {0}).rec(0x012D, {0});
        for (int i = 0; i < c.figures; ++i) {
            if (c.fullFrame) w.rec(0x0418, {1000, 1000, 0, 0});
            else w.rec(0x041B, {605 + i % 300, 605 + i % 300, 600 + i % 300, 600 + i % 300});
        }
        w.colourRec(0x02FC, {0}, kBlue, {0}).rec(0x012D, {1});
        w.rec(0x041B, {10, 10, 0, 0});
        if (c.stop) RequestStop();
        const QImage img = ReadPicture(w.file(true, 96, {0, 0, 1000, 1000})).image;
        ClearStopRequest();
        ASSERT_EQ(img.size(), QSize(1000, 1000));
        EXPECT_EQ(img.pixelColor(5, 5) == kBlue, c.markDrawn);
        EXPECT_EQ(img.pixelColor(500, 500) == kRed, c.centreRed);
    }
}

// SIGTERM while a runtime plays one long metafile after another: the play
// in progress gives up, and the program ends as it does on SIGTERM.
class MetafileRunTest : public ScriptTest {};

TEST_F(MetafileRunTest, TerminationEndsALongPlay) {
    Wmf w;
    w.colourRec(0x02FC, {0}, kRed, {0}).rec(0x012D, {0});
    for (int i = 0; i < 100000; ++i) w.rec(0x0418, {4000, 4000, 0, 0});
    writeFile(QStringLiteral("langsam.wmf"), w.file(true, 96, {0, 0, 4000, 4000}));
    const QString script = build(QStringLiteral(".title T\nview |G'W'X'0'Y'0'W'100'H'60'\n"
                                                "label Schleife\ndraw X'0'Y'0'W'10'H'10'I'%1'B\njump Schleife\n")
                                     .arg(path(QStringLiteral("langsam.wmf"))));
    QProcess p;
    p.setProcessEnvironment(processEnvironment());
    p.setWorkingDirectory(dir_.path());
    p.start(QStringLiteral(BRENKO_BIN), {QStringLiteral("--batch"), script});
    ASSERT_TRUE(p.waitForStarted());
    QThread::msleep(500);
    ASSERT_EQ(p.state(), QProcess::Running);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    p.terminate();
    const bool ended = p.waitForFinished(10000);   // the loop itself never ends
    const qint64 ms = sinceSignal.elapsed();
    if (!ended) p.kill(), p.waitForFinished();
    ASSERT_TRUE(ended);
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 3);
}

// ---- Enhanced metafiles

struct Emf {
    LeBytes records;
    int count = 1;
    Emf& rec(int type, const QByteArray& body) {
        records.u32(type).u32(8 + body.size()).bytes(body);
        ++count;
        return *this;
    }
    // Frame in 0.01 mm; the reference device at exactly 96 dpi.
    QByteArray file(QRect frame = {0, 0, 2646, 2646}) {
        rec(14, LeBytes().u32(0).u32(16).u32(20).b);
        LeBytes f;
        f.u32(1).u32(88).u32(0).u32(0).u32(99).u32(99);
        f.u32(frame.left()).u32(frame.top()).u32(frame.right()).u32(frame.bottom());
        f.u32(0x464D4520).u32(0x10000).u32(0).u32(count).u16(4).u16(0).u32(0).u32(0).u32(0);
        f.u32(960).u32(960).u32(254).u32(254);
        f.bytes(records.b);
        f.put32(48, f.b.size());
        return f.b;
    }
};

QByteArray Body(std::initializer_list<int64_t> values) {
    LeBytes b;
    for (int64_t v : values) b.u32(v);
    return b.b;
}

TEST(MetafileTest, EmfPolygonInItsFrame) {
    struct Case {
        const char* name;
        bool anisotropic;   // logical units ten times the pixels
    };
    for (const Case& c : {Case{"device units", false}, Case{"anisotropic mapping", true}}) {
        SCOPED_TRACE(c.name);
        const int k = c.anisotropic ? 10 : 1;
        Emf e;
        if (c.anisotropic) {
            e.rec(17, Body({8})).rec(9, Body({1000, 1000})).rec(11, Body({100, 100}));
        }
        e.rec(39, Body({1, 0, ColourRef(kGreen), 0})).rec(37, Body({1}));
        e.rec(37, Body({0x80000008}));                                      // the stock null pen
        LeBytes poly;
        poly.u32(0).u32(0).u32(0).u32(0).u32(3).u16(10 * k).u16(10 * k).u16(90 * k).u16(10 * k).u16(50 * k).u16(90 * k);
        e.rec(86, poly.b);
        e.rec(37, Body({7})).rec(40, Body({55}));                           // indices beyond the table
        const QByteArray bytes = e.file();
        EXPECT_EQ(MetafileKindOf(bytes), MetafileKind::Emf);
        const Picture pic = ReadPicture(bytes);
        ASSERT_EQ(pic.image.size(), QSize(100, 100));
        EXPECT_EQ(pic.kind, Picture::Kind::Metafile);
        EXPECT_EQ(pic.image.pixelColor(50, 30), kGreen);
        EXPECT_EQ(pic.image.pixelColor(15, 80).alpha(), 0);
        EXPECT_EQ(pic.image.pixelColor(85, 80).alpha(), 0);
    }
}

TEST(MetafileTest, EmfBitmapAndBrokenRecords) {
    Emf e;
    // StretchDIBits: a 2 by 1 bitmap (blue, red) over the left half.
    LeBytes dib;
    dib.u32(40).u32(2).u32(1).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    dib.u8(255).u8(0).u8(0).u8(0).u8(0).u8(255).u16(0);
    LeBytes sd;
    sd.u32(0).u32(0).u32(0).u32(0);                         // bounds
    sd.u32(0).u32(0).u32(0).u32(0).u32(2).u32(1);           // dest x, y; src x, y, w, h
    sd.u32(80).u32(40).u32(120).u32(dib.b.size() - 40);     // header and bits offsets (from the record)
    sd.u32(0).u32(0x00CC0020).u32(50).u32(100);             // usage, rop, dest w, h
    sd.bytes(dib.b);
    e.rec(81, sd.b);
    const QByteArray good = e.file();
    const QImage img = ReadPicture(good).image;
    ASSERT_EQ(img.size(), QSize(100, 100));
    EXPECT_EQ(img.pixelColor(10, 50), kBlue);
    EXPECT_EQ(img.pixelColor(40, 50), kRed);
    EXPECT_EQ(img.pixelColor(80, 50).alpha(), 0);
    // The bitmap's offsets pointing outside its record: nothing drawn.
    QByteArray bad = good;
    LeBytes b{bad};
    b.put32(88 + 8 + 40, 1 << 30);
    EXPECT_EQ(ReadPicture(b.b).image.pixelColor(10, 50).alpha(), 0);
    for (qsizetype n = 0; n < good.size(); n += 5) ReadPicture(good.left(n));
}

}  // namespace
}  // namespace brenko::test
