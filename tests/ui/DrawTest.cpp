// Drawing on view windows: scripts draw, the window is shot, pixels are
// probed at millimetre positions (96 dpi: 1 mm is 3.78 px).
#include <QDir>
#include <QFile>
#include <QImage>
#include <sys/stat.h>

#include "tests/ui/PlayTest.h"

namespace brenko::test {
namespace {

// The factor is about 3.7795 px per mm. Positions are truncated to whole pixels, so 10 mm lands on
// pixel 37 and 20 mm on pixel 75.
constexpr double kPxPerMm = 96 / 25.4;
// The table test compares these colours through near(). The other tests use exact equality, so
// those probes must hit fully coloured pixels.
const QColor kWhite(Qt::white), kRed(Qt::red), kBlue(Qt::blue), kBlack(Qt::black), kGreen(Qt::green);

// The fixture adds draw(), which turns script lines into a screenshot. It also adds two probes:
// near() for colour tolerance and at() for millimetre positions. The last run's result is kept so
// tests can check its messages.
class DrawTest : public ViewTest {
protected:
    // Runs the drawing lines on a white 100 x 60 mm window and shoots it.
    QImage draw(const QString& lines) {
        // The shot goes into the test's own directory, which path() provides.
        const QString shot = path(QStringLiteral("shot.png"));
        // The old shot is removed first. If a run fails to write one, QImage then comes out null
        // instead of showing the previous case's picture.
        QFile::remove(shot);
        // The script titles the run and opens view W at 0,0 with an inner size of 100 x 60 mm. It
        // inserts the drawing lines and then waits. The scripted actions afterwards shoot window W
        // into the file.
        last = play(QStringLiteral(".title T\nview |G'W'X'0'Y'0'W'100'H'60'B'15'\n%1\nwait E\n").arg(lines),
                    QStringLiteral("shot W %1\n").arg(shot));
        // This image is null when the shot was not written or cannot be read.
        return QImage(shot);
    }
    // Gradient bands start one step into the colours.
    static bool near(const QColor& a, const QColor& b) {
        // Every channel must differ by less than 16. For example, (240, 10, 0) counts as red, but
        // (255, 16, 0) does not.
        return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 && std::abs(a.blue() - b.blue()) < 16;
    }
    static QColor at(const QImage& img, double xMm, double yMm) {
        // The position is truncated, not rounded. For example, 10.1 mm × 3.7795 = 38.17 gives
        // pixel 38.
        return img.pixelColor(int(xMm * kPxPerMm), int(yMm * kPxPerMm));
    }
    // This holds the result of the latest draw(). The picture tests read its messages to see
    // whether anything was reported.
    ScriptResult last;
};

// A millimetre position in the shot and the colour expected there.
struct Probe {
    double x, y;
    QColor colour;
};

// One drawing case: a trace label, the script lines and the probes to check.
struct Case {
    const char* what;
    const char* lines;
    std::vector<Probe> probes;
};

TEST_F(DrawTest, FiguresLandWhereTheOptionsPutThem) {
    // Each case gets its own draw() call. Worked example: X'-20' on the 100 mm wide window puts
    // the box's left edge at 80 mm, so the probes at 79 and 81 mm straddle it. With X'20', W'-10'
    // ends the box 10 mm before the right edge, at 90 mm. C'$255' is expected as red, $65280 as
    // green and $16711680 as blue.
    const Case cases[] = {
        {"far edge: X counts from the right", "draw X'-20'Y'10'W'10'H'10'C'$255'FR",
         {{79, 15, kWhite}, {81, 15, kRed}, {89, 15, kRed}, {91, 15, kWhite}}},
        {"far edge: W ends before the right edge", "draw X'20'Y'10'W'-10'H'10'C'$255'FR",
         {{19, 15, kWhite}, {21, 15, kRed}, {89, 15, kRed}, {91, 15, kWhite}}},
        {"N: negatives as they are", "draw NX'-20'Y'10'W'30'H'10'C'$255'FR",
         {{5, 15, kRed}, {11, 15, kWhite}, {85, 15, kWhite}}},
        {"box without F: outline only", "draw X'10'Y'10'W'20'H'20'C'$255'R",
         {{10.1, 20, kRed}, {20, 20, kWhite}}},
        {"rounded corners", "draw X'10'Y'10'W'20'H'20'8'6'C'$255'FR",
         {{10.3, 10.3, kWhite}, {20, 20, kRed}, {10.3, 20, kRed}}},
        {"whole ellipse", "draw X'10'Y'10'W'20'H'20'C'$255'FE",
         {{20, 20, kRed}, {11, 11, kWhite}}},
        {"quarter pie from twelve to three", "draw X'10'Y'10'W'20'H'20'1'0'2'90'C'$255'FE",
         {{24, 16, kRed}, {16, 16, kWhite}, {16, 24, kWhite}, {24, 24, kWhite}}},
        {"three quarters from three to twelve", "draw X'10'Y'10'W'20'H'20'1'90'2'0'C'$255'FE",
         {{24, 16, kWhite}, {16, 16, kRed}, {16, 24, kRed}, {24, 24, kRed}}},
        {"quarter from six to nine", "draw X'10'Y'10'W'20'H'20'1'180'2'270'C'$255'FE",
         {{16, 24, kRed}, {24, 24, kWhite}, {16, 16, kWhite}}},
        {"chord: the corner by the centre stays empty", "draw X'10'Y'10'W'20'H'20'1'0'2'90'4C'$255'FE",
         {{21, 19, kWhite}, {26, 14, kRed}}},
        {"line with W and H zero is one point", "draw X'10'Y'10'C'$255'L",
         {{10.1, 10.1, kRed}, {11, 11, kWhite}}},
        {"colour after E does not colour it", "draw X'10'Y'10'W'20'H'20'FEC'$255'",
         {{20, 20, kBlack}}},
        {"raised frame", "draw X'10'Y'10'W'20'H'20'3'5'",
         {{20, 10.1, kWhite}, {20, 29.7, kBlack}, {20, 20, kWhite}}},
        {"sunken frame", "draw X'10'Y'10'W'20'H'20'3'10'",
         {{20, 10.1, QColor(0x80, 0x80, 0x80)}, {20, 29.7, kWhite}}},
        {"gradient down", "draw X'10'Y'10'W'20'H'40'C'$255'M'$16711680'3'12'",
         {{20, 10.5, kRed}, {20, 49.5, kBlue}}},
        {"gradient across", "draw X'10'Y'10'W'40'H'20'C'$255'M'$16711680'3'16'",
         {{10.5, 20, kRed}, {49.5, 20, kBlue}}},
        {"gradient there and back", "draw X'10'Y'10'W'20'H'40'C'$255'M'$16711680'3'20'",
         {{20, 10.5, kRed}, {20, 30, kBlue}, {20, 49.5, kRed}}},
        {"triangle", "draw X'10'Y'10'W'30'H'10'1'10'2'30'C'$255'F6",
         {{12, 14, kRed}, {35, 25, kWhite}}},
        {"flood fill inside an outline, then an ellipse in the sampled colour",
         "draw X'10'Y'10'W'40'H'40'C'$255'R\ndraw X'20'Y'20'C'$65280'6X'60'Y'10'W'10'H'10'FE",
         {{30, 30, kGreen}, {5, 5, kWhite}, {65, 15, kWhite}}},
        {"XOR twice leaves nothing", "draw X'10'Y'10'W'20'H'20'C'$255'F7R\ndraw X'10'Y'10'W'20'H'20'C'$255'F7R",
         {{20, 20, kWhite}}},
        {"Z clears what came before", "draw X'10'Y'10'W'20'H'20'C'$255'FR\ndraw Z",
         {{20, 20, kWhite}}},
        {"Q draws on another window", "view |G'Anders'\ndraw Q'Anders'X'10'Y'10'W'20'H'20'C'$255'FR",
         {{20, 20, kWhite}}},
    };
    // SCOPED_TRACE adds the case description to every failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage img = draw(QString::fromUtf8(c.lines));
        // ASSERT leaves the whole test body, so a missing shot stops the remaining cases too.
        ASSERT_FALSE(img.isNull());
        for (const Probe& p : c.probes) {
            // The probe's millimetre position becomes a second trace line.
            SCOPED_TRACE(QStringLiteral("at %1 mm, %2 mm").arg(p.x).arg(p.y).toStdString());
            // On failure the actual pixel's name, such as "#ff0000", is printed beside the
            // expectation.
            EXPECT_TRUE(near(at(img, p.x, p.y), p.colour)) << at(img, p.x, p.y).name().toStdString();
        }
    }
}

TEST_F(DrawTest, SurfaceIsResetAfterEachCommand) {
    // F and the pen width of the first command do not carry over: the
    // second box is an outline one pixel wide.
    const QImage img = draw(QStringLiteral("draw D'5'FX'5'Y'5'W'5'H'5'C'$255'R\ndraw X'10'Y'10'W'20'H'20'C'$255'R"));
    // 7 mm is pixel 26, inside the first box (5 to 10 mm), which F fills.
    EXPECT_EQ(at(img, 7, 7), kRed);
    // The second box's centre stays white, so F did not carry over to the second command.
    EXPECT_EQ(at(img, 20, 20), kWhite);
    // This pixel is 2 px right of the left edge at pixel 37. A pen as wide as the first command's
    // would cover it; a one-pixel outline does not.
    EXPECT_EQ(img.pixelColor(int(10 * kPxPerMm) + 2, int(20 * kPxPerMm)), kWhite);
}

// The text is drawn at 10 mm in the colour set by C.
TEST_F(DrawTest, TextGoesOnAnOpaqueBackgroundInTheColour) {
    const QImage img = draw(QStringLiteral("draw C'$255'X'10'Y'10'O'MMMMMMMM'"));
    // Strongly red pixels are counted in a band from 10 to 40 mm across (pixels 37 to 150) and 8
    // to 14 mm down (pixels 30 to 52).
    int red = 0;
    for (int x = int(10 * kPxPerMm); x < int(40 * kPxPerMm); ++x)
        for (int y = int(8 * kPxPerMm); y < int(14 * kPxPerMm); ++y) {
            const QColor c = img.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 100 && c.blue() < 100;
        }
    // Asking for more than 20 such pixels means a few stray antialiased ones are not enough.
    EXPECT_GT(red, 20);
}

TEST_F(DrawTest, TextUsesTheWindowsFont) {
    // The width of the red text grows with the window's font size.
    auto redWidth = [](const QImage& img) {
        // If no red pixel is found, right stays -1 and left stays the width, so the result is
        // negative and fails the check on small.
        int left = img.width(), right = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (const QColor c = img.pixelColor(x, y); c.red() > 200 && c.green() < 100) left = std::min(left, x), right = std::max(right, x);
        return right - left;
    };
    // Each draw() is its own run, so the font size set for the second run does not reach the
    // first.
    const int small = redWidth(draw(QStringLiteral("draw C'$255'X'10'Y'10'O'MMMM'")));
    const int large = redWidth(draw(QStringLiteral("set Anzeige.SchriftGröße=24\ndraw C'$255'X'10'Y'10'O'MMMM'")));
    // Requiring more than 10 px confirms that the small text was found at all.
    EXPECT_GT(small, 10);
    // The larger font must more than double the width of the same four letters.
    EXPECT_GT(large, small * 2);
}

TEST_F(DrawTest, PicturesDrawAtNaturalSizeOrStretched) {
    // A 20 x 10 px picture is saved as PNG and drawn in several ways.
    QImage pic(20, 10, QImage::Format_RGB32);   // 20 x 10 px, left half blue
    pic.fill(Qt::red);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) pic.setPixelColor(x, y, Qt::blue);
    ASSERT_TRUE(pic.save(path(QStringLiteral("bild.png"))));
    const QString file = path(QStringLiteral("bild.png"));
    QImage img = draw(QStringLiteral("draw X'10'Y'10'I'%1'B").arg(file));
    // The drawn picture starts one pixel past the truncated 10 mm position (pixel 37), so x0 and
    // y0 are 38. At natural size it covers about x0 to x0+19. So +2 falls in the blue half, +15 in
    // the red half and +25 past the picture.
    const int x0 = int(10 * kPxPerMm) + 1, y0 = int(10 * kPxPerMm) + 1;
    EXPECT_EQ(img.pixelColor(x0 + 2, y0 + 2), kBlue);
    EXPECT_EQ(img.pixelColor(x0 + 15, y0 + 2), kRed);
    EXPECT_EQ(img.pixelColor(x0 + 25, y0 + 2), kWhite);
    // Stretched to 40 x 20 mm, the blue half covers 10 to 30 mm and the red half 30 to 50 mm.
    img = draw(QStringLiteral("draw X'10'Y'10'W'40'H'20'I'%1'B").arg(file));
    EXPECT_EQ(at(img, 15, 15), kBlue);
    EXPECT_EQ(at(img, 45, 25), kRed);
    // The right half of the picture only, stretched.
    img = draw(QStringLiteral("draw X'10'Y'10'W'40'H'20'J'%2'S'%2'I'%1'B").arg(file).arg(10 / kPxPerMm));
    EXPECT_EQ(at(img, 15, 15), kRed);
    // A picture that is not there draws nothing and reports nothing; nor
    // does a name that is no file, at once (a FIFO would wait for a writer,
    // a device give bytes without end).
    const QString fifo = path(QStringLiteral("fifo.png"));
    // A FIFO is made with mode 0600. The test stops if the platform refuses.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Four names cannot be drawn: a missing file, the FIFO, the test directory itself and
    // /dev/zero. Each must return at once, leaving the area white.
    for (const QString& none : {file + QStringLiteral(".fehlt"), fifo, dir_.path(), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(none.toStdString());
        img = draw(QStringLiteral("draw X'10'Y'10'W'40'H'20'I'%1'B").arg(none));
        EXPECT_EQ(at(img, 15, 15), kWhite);
        // No message may appear, so none of these failures is reported to the script.
        EXPECT_TRUE(last.messages().isEmpty());
    }
}

TEST_F(DrawTest, BadNumbersDrawNothingHarmful) {
    const QImage img = draw(QStringLiteral(
        "draw X'x'Y'abc'W'1e12'H'1e9'D'1e9'C'$255'FR\ndraw X'10'Y'10'W'-1e300'H'1e400'E\n"
        "draw G'99'F'99'X'1'Y'1'W'2'H'2'R\ndraw O'%1'").arg(QString(1 << 20, u'x')));
    ASSERT_FALSE(img.isNull());
    // Red at 50,50 shows that the first box is still drawn and covers that point, despite
    // unreadable X and Y and huge sizes. The later bad lines do not stop the image from being
    // written.
    EXPECT_EQ(at(img, 50, 50), kRed);
}

TEST_F(DrawTest, SavedPicturesAreBitmapsOrRunTimeErrors) {
    const QString target = path(QStringLiteral("fenster.bmp"));
    // The window is saved from a script line that runs after the red 10 x 10 mm box is drawn.
    draw(QStringLiteral("draw X'0'Y'0'W'10'H'10'C'$255'FR\nset BILDSPEICHERN %ANZEIGE(W)%=%1").arg(target));
    // Passing "BMP" explicitly makes the load fail unless the file really is a bitmap, whatever
    // its name says.
    QImage saved(target, "BMP");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.pixelColor(5, 5), kRed);
    // Pixel 300,200 is about 79 by 53 mm, far outside the 0 to 10 mm box.
    EXPECT_EQ(saved.pixelColor(300, 200), kWhite);
    // A target that cannot be written is a run-time error; it leaves nothing
    // behind, and what is there stays what it was.
    const QString fifo = path(QStringLiteral("fifo.bmp")), folder = path(QStringLiteral("ordner.bmp"));
    const QString link = path(QStringLiteral("link.bmp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::link(fifo, link));
    // type is the file type lstat must still report after the failed save.
    struct Bad {
        QString target;
        mode_t type;   // 0: nothing there
    } bad[] = {
        {path(QStringLiteral("fehlt/bild.bmp")), 0},
        {fifo, S_IFIFO},
        {folder, S_IFDIR},
        {link, S_IFLNK},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.target.toStdString());
        draw(QStringLiteral("set BILDSPEICHERN %ANZEIGE(W)%=%1").arg(b.target));
        // Each failing save must give exactly one message. Its ending is checked next.
        ASSERT_EQ(last.messages().size(), 1);
        EXPECT_TRUE(last.messages()[0].endsWith(u"Fehler beim Zugriff auf Pfad/Datei")) << last.messages()[0].toStdString();
        struct stat st;
        // lstat does not follow the link, so the link must stay a link instead of being replaced
        // by a file. A missing target must still be missing.
        const bool there = ::lstat(QFile::encodeName(b.target).constData(), &st) == 0;
        EXPECT_EQ(there ? st.st_mode & S_IFMT : 0, b.type);
    }
}

TEST_F(DrawTest, PictureSourcesNameWindowsElementsAndTheClipboard) {
    QImage pic(20, 10, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    ASSERT_TRUE(pic.save(path(QStringLiteral("blau.png"))));
    // Window "Quelle" holds a picture element "bild" and a red box.
    const QString setup = QStringLiteral(
        "view |G'Quelle'X'200'Y'0'W'50'H'50'B'15'\nelement %1|I'bild'BX'0'Y'0'W'10'H'5'\n"
        "draw X'20'Y'20'W'10'H'10'C'$255'FR\nview |G'W'\n").arg(path(QStringLiteral("blau.png")));
    // Each source is drawn into W at 10 mm, and the pixel 2 px into it is compared.
    struct Source {
        const char* source;
        QColor at2;   // 2 px into the drawn picture
    } sources[] = {
        {"%ANZEIGE(Quelle).ELEMENT(bild)%", kBlue},
        {"%anzeige(quelle).element(BILD)%", kBlue},
        {"%ANZEIGE(Fehlt).ELEMENT(bild)%", kWhite},   // no such window: nothing, whatever W holds
        {"%ANZEIGE(Quelle)%", kWhite},                // the window's image, white at its top left
        {"%CLIP%", kBlue},                            // put there below
    };
    for (const Source& src : sources) {
        SCOPED_TRACE(src.source);
        // Each run first saves element bild of window Quelle to the clipboard. That is why %CLIP%
        // yields blue. The draw then uses the source under test.
        const QImage img = draw(setup + QStringLiteral("set BILDSPEICHERN %ANZEIGE(Quelle).ELEMENT(bild)%=%CLIP%\n"
                                                       "draw X'10'Y'10'I'%1'B").arg(QString::fromUtf8(src.source)));
        // As in the picture test above, the drawn picture starts at pixel 38 on both axes.
        const int x0 = int(10 * kPxPerMm) + 1, y0 = int(10 * kPxPerMm) + 1;
        EXPECT_EQ(img.pixelColor(x0 + 2, y0 + 2), src.at2);
    }
    // The whole window: its red box lands 20 mm into the drawn copy.
    const QImage img = draw(setup + QStringLiteral("draw X'0'Y'0'I'%ANZEIGE(Quelle)%'B"));
    EXPECT_EQ(at(img, 25, 25), kRed);
    // The desktop is the size of the screen.
    const QString desk = path(QStringLiteral("desktop.bmp"));
    draw(QStringLiteral("set BILDSPEICHERN %DESKTOP%=%1").arg(desk));
    // The expected size is that of the offscreen screen, 1024 x 768 pixels.
    EXPECT_EQ(QImage(desk).size(), QSize(1024, 768));
}

TEST_F(DrawTest, CardsAreSavedAsBitmapsOfTheirSize) {
    struct Card {
        const char* source;
        bool loads;
    } cards[] = {
        {"%KARTE1%", true}, {"%karte40%", true}, {"%KARTE-14%", true}, {"%KARTE60%", true},
        {"%KARTE[N]*2%", true},   // an expression: 26, the king of hearts
        {"%KARTE0%", false}, {"%KARTE70%", false}, {"%KARTE%", false},
    };
    for (const Card& c : cards) {
        SCOPED_TRACE(c.source);
        // The file is removed before each case, so QFile::exists reflects only this case's save.
        const QString file = path(QStringLiteral("karte.bmp"));
        QFile::remove(file);
        draw(QStringLiteral("set N=13\nset BILDSPEICHERN %1=%2").arg(QString::fromUtf8(c.source), file));
        EXPECT_EQ(QFile::exists(file), c.loads);
        // Every card that loads must be 71 x 96 pixels.
        if (c.loads) { EXPECT_EQ(QImage(file).size(), QSize(71, 96)); }
    }
    // The highlighted card is the face inverted, pixel for pixel.
    draw(QStringLiteral("set BILDSPEICHERN %KARTE14%=%1\nset BILDSPEICHERN %KARTE-14%=%2")
             .arg(path(QStringLiteral("a.bmp")), path(QStringLiteral("b.bmp"))));
    QImage face(path(QStringLiteral("a.bmp"))), inverse(path(QStringLiteral("b.bmp")));
    face.invertPixels();
    // QImage equality also compares formats, so both are converted to RGB32 first. Then only the
    // pixels decide.
    EXPECT_EQ(face.convertToFormat(QImage::Format_RGB32), inverse.convertToFormat(QImage::Format_RGB32));
}

}  // namespace
}  // namespace brenko::test
