// Command 2 in a view window: options, reports, the device's state as the
// VIDEO. names give it, and where the picture is put.
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include "tests/media/MediaFixtures.h"
#include "tests/ui/PlayTest.h"
#include "values/NumberText.h"

namespace brenko::test {
namespace {

// Converts UTF-8 source text, so the scripts' names such as VIDEO.LÄUFT and their § separators
// arrive intact.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class VideoTest : public ViewTest {
protected:
    void put(const QString& name, const QByteArray& bytes) {
        auto rt = makeRuntime();
        QFile f(rt->paths().driveC() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A rectangle in millimetres as the device's "where destination" gives
    // it in pixels.
    static QString px(const Runtime& rt, double x, double y, double w, double h) {
        const ScreenMetrics& s = rt.services.screen;
        // Each value is converted and rounded on its own. For example, 60 mm at 96 dpi is 226.77
        // px and reads as 227. This matches the whole pixels the device reports.
        return QStringLiteral("%1 %2 %3 %4")
            .arg(std::lround(s.mmToPx(x)))
            .arg(std::lround(s.mmToPx(y)))
            .arg(std::lround(s.mmToPx(w)))
            .arg(std::lround(s.mmToPx(h)));
    }
};

TEST_F(VideoTest, PlaysPausesResumesAndCloses) {
    // The header has 100 frames of 40000 each. The total of 4,000,000 reads back as a SPIELDAUER
    // of 4 and as a dump length of 4000.
    put(QStringLiteral("film.avi"), aviHead(100, 40000, 320, 240));   // 4 s, 4:3
    auto r = run(q(".title T\n"
                   "video C:\\film.avi|I\n"
                   "set S1=[VIDEO.STATUS]§[VIDEO.LÄUFT]§[VIDEO.SPIELDAUER]§[VIDEO.LAUTSTÄRKE]§[VIDEO.BREITE]§[VIDEO.HÖHE]\n"
                   "video |P\n"
                   "set S2=[VIDEO.STATUS]§[VIDEO.LÄUFT]\n"
                   "video |RI\n"
                   "set S3=[VIDEO.STATUS]\n"
                   "set VIDEO.LAUTSTÄRKE=30\n"
                   "set S4=[VIDEO.LAUTSTÄRKE]\n"
                   "video |S I\n"
                   "set VIDEO.LAUTSTÄRKE=70\n"                       // without sound: no change
                   "set S5=[VIDEO.LAUTSTÄRKE]§[VIDEO.audio]\n"
                   "set VIDEO.POSITION=3\n"
                   "set S6=[VIDEO.STATUS]§[VIDEO.POSITION]\n"
                   "video |O\n"
                   "set S7=[VIDEO.STATUS]§[VIDEO.LÄUFT]\n"));
    const ScreenMetrics& s = r.rt->services.screen;
    // These are the picture's 320 x 240 px in mm, rounded to one decimal place. 320 px is 84.67
    // mm, kept as 84.7, and 240 px is 63.5 mm.
    const QString w = NumberToText(std::round(s.pxToMm(320) * 10) / 10), h = NumberToText(std::round(s.pxToMm(240) * 10) / 10);
    // S1 is read while playing: the status, a running flag of 1, a length of 4, a volume of 100 as
    // opened, then the picture size in mm.
    EXPECT_EQ(r.var(q("S1")), q("playing§1§4§100§") + w + u'§' + h);
    EXPECT_EQ(r.var(q("S2")), q("paused§0"));
    EXPECT_EQ(r.var(q("S3")), q("playing"));
    EXPECT_EQ(r.var(q("S4")), q("30"));
    // The file was reopened with S. The volume of 70 set after that is dropped, so the earlier 30
    // stays and audio reads off.
    EXPECT_EQ(r.var(q("S5")), q("30§off"));
    // Only the prefix is compared, because the position read back after the jump to 3 is not
    // required to be exactly 3.
    EXPECT_TRUE(r.var(q("S6")).startsWith(q("playing§3"))) << r.var(q("S6")).toStdString();
    // After O the device is closed: the status reads empty and the running flag reads 0.
    EXPECT_EQ(r.var(q("S7")), q("§0"));
    // Six video commands ran, but the output holds a single video line, and its text is the file's
    // name.
    ASSERT_EQ(lines(r, QStringLiteral("video")).size(), 1);
    EXPECT_EQ(lines(r, QStringLiteral("video"))[0].value(u"text").toString(), q("C:\\film.avi"));
}

// The scripted user's dump shows the playing video as an element of its
// window, and a shot shows its area.
TEST_F(VideoTest, DumpAndShotShowThePlayingVideo) {
    put(QStringLiteral("film.avi"), aviHead(100, 40000, 320, 240));
    const QString shot = path(QStringLiteral("shot.png"));
    // The video sits at 10,10 mm, 60 mm wide. A takes the height from the 320 x 240 picture: 60 ×
    // 240 / 320 = 45 mm, which is checked below.
    auto r = play(q(".title T\nview Film|G'W'X'10'Y'10'W'120'H'90'1\n"
                    "video C:\\film.avi|IX'10'Y'10'B'60'A\nwait E\n"),
                  QStringLiteral("wait 100\nshot W ") + shot + QStringLiteral("\ndump\n"));
    const QJsonObject v = element(r, QStringLiteral("AVIFile"));
    EXPECT_EQ(v.value(u"type").toString(), q("video"));
    EXPECT_EQ(v.value(u"mode").toString(), q("playing"));
    EXPECT_EQ(v.value(u"file").toString(), q("C:\\film.avi"));
    EXPECT_EQ(v.value(u"length").toInt(), 4000);
    const ScreenMetrics& s = r.rt->services.screen;
    EXPECT_EQ(v.value(u"width").toInt(), std::lround(s.mmToPx(60)));
    EXPECT_EQ(v.value(u"height").toInt(), std::lround(s.mmToPx(45)));
    const QImage img(shot);
    ASSERT_FALSE(img.isNull());
    // This point is 5 px inside the picture's top left corner, so it lies in the black video area.
    // Point 2,2 lies outside the 10 mm offset and must not be black.
    const int x = std::lround(s.mmToPx(10)) + 5, y = std::lround(s.mmToPx(10)) + 5;
    EXPECT_EQ(img.pixelColor(x, y), QColor(Qt::black));
    EXPECT_NE(img.pixelColor(2, 2), QColor(Qt::black));
}

TEST_F(VideoTest, SizesAndPlacesThePicture) {
    put(QStringLiteral("film.avi"), aviHead(100, 40000, 320, 240));
    put(QStringLiteral("ton.avi"), aviHead(100, 40000, 0, 0));        // no picture
    struct Case {
        const char* options;
        double x, y, w, h;
    };
    // Row 1: 100 × 240 / 320 = 75 mm. Row 2: 75 mm exceeds 30 mm, so the height wins and the width
    // becomes 30 × 320 / 240 = 40. Row 4: the picture is centred in a 100 mm box, (100 − 75) / 2 =
    // 12.5 mm down. Without A the box is taken as given.
    const Case cases[] = {
        {"B'100'A", 0, 0, 100, 75},                    // the height that fits
        {"B'100'H'30'A", 0, 0, 40, 30},               // the height limits
        {"H'30'A", 0, 0, 40, 30},                      // only a height
        {"B'100'H'100'AZ", 0, 12.5, 100, 75},         // centred in the box
        {"X'10'Y'20'B'50'H'40'", 10, 20, 50, 40},
    };
    for (const Case& c : cases) {
        // The where query reads the destination rectangle right after opening. Then |O closes the
        // device before the next case opens it again.
        auto r = run(q(".title T\nvideo C:\\film.avi|I") + q(c.options) +
                     q("\nset MULTIMEDIA=where AVIFile destination\nset D=[MULTIMEDIA]\nvideo |O\n"));
        EXPECT_EQ(r.var(q("D")), px(*r.rt, c.x, c.y, c.w, c.h)) << c.options;
    }
    // A file without a picture has no proportions: A and Z leave the box as
    // given instead of dividing by zero.
    auto r = run(q(".title T\nvideo C:\\ton.avi|IB'100'H'50'AZ\n"
                   "set MULTIMEDIA=where AVIFile destination\nset D=[MULTIMEDIA]\nset B=[VIDEO.BREITE]\n"));
    EXPECT_EQ(r.var(q("D")), px(*r.rt, 0, 0, 100, 50));
    EXPECT_EQ(r.var(q("B")), q("0"));
}

TEST_F(VideoTest, WithoutIThePlayEndsBeforeTheNextLine) {
    // 10 frames at film.avi's rate play for 0.4 s. Without I, the next line waits for them.
    put(QStringLiteral("kurz.avi"), aviHead(10, 40000, 64, 48));      // 0.4 s
    QElapsedTimer t;
    t.start();
    auto r = run(q(".title T\nvideo C:\\kurz.avi\nset S=[VIDEO.STATUS]§[VIDEO.LÄUFT]\n"));
    // The bound of 380 ms instead of 400 leaves room for timer granularity.
    EXPECT_GE(t.elapsed(), 380);
    EXPECT_EQ(r.var(q("S")), q("§0"));   // closed after a waited play
}

TEST_F(VideoTest, ReportsGoToTheErrorLabelAndBadFilesToTheBox) {
    // The file is only 12 bytes: a RIFF header with the AVI type and nothing after it.
    put(QStringLiteral("kaputt.avi"), QByteArray("RIFF\x04\0\0\0AVI ", 12));
    // Each failing command jumps to Laufzeitfehler. That label appends FEHLER.BESCHREIBUNG and a #
    // to R, then returns to the next line. Ende=1 shows the script reached its end.
    auto r = run(q(".title T\n"
                   "set R=\n"
                   "video |I\n"
                   "video C:\\fehlt.avi|I\n"
                   "video C:\\|I\n"
                   "video C:\\fehlt.avi|F'-1e300'T'1e300'I\n"
                   "video C:\\kaputt.avi|I\n"
                   "video |X'1e308'B'-1e308'A Z I\n"         // nothing open: the report, no arithmetic
                   "set Ende=1\n"
                   "exit C\n"
                   "label Laufzeitfehler\n"
                   "set R=[R][FEHLER.BESCHREIBUNG]#\n"
                   "return\n"));
    EXPECT_EQ(r.var(q("ENDE")), q("1"));
    // There are five reports for six commands. The damaged file raises no report; it produces the
    // single message box checked below.
    EXPECT_EQ(r.var(q("R")), q("Keine Video-Datei angegeben!#"
                               "Video-Datei nicht gefunden:\r\nC:\\fehlt.avi#"
                               "Video-Datei nicht gefunden:\r\nC:\\#"
                               "Video-Datei nicht gefunden:\r\nC:\\fehlt.avi#"
                               "Keine Video-Datei angegeben!#"));
    EXPECT_EQ(r.messages(), QStringList{q("Die Datei ist beschädigt oder hat ein unbekanntes Format.")});
}

}  // namespace
}  // namespace brenko::test
