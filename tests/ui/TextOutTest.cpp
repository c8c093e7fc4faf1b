// Texts on the printer and in view windows, end to end: scripts print to the
// built-in printer "PDF" with its folder in the test's directory, and the
// finished files are read back with pdfinfo and pdftotext; window texts are
// read from the client area's pixels. Offscreen at 96 dpi.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/ui/PlayTest.h"
#include "values/NumberText.h"

namespace brenko::test {
namespace {

constexpr double kMmPerPt = 25.4 / 72;

struct Word {
    QString text;
    double x0, y0, x1, y1;   // mm from the page's top left
    double midX() const { return (x0 + x1) / 2; }
};
struct Page {
    double width = 0, height = 0;   // mm
    QList<Word> words;
};

class TextOutTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        QDir().mkpath(prefix() + QStringLiteral("/drive_c/WINDOWS"));
        writeSettings(QStringLiteral("[Printer]\r\nPdfDir=%1\r\n").arg(pdfDir()));
    }
    void writeSettings(const QString& text) {
        QFile f(prefix() + QStringLiteral("/drive_c/WINDOWS/Brenko.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    QString pdfDir() const { return dir_.filePath(QStringLiteral("pdf")); }
    // Every file in the PDF folder, hidden ones included, sorted.
    QStringList files() const {
        return QDir(pdfDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QString pdf(const QString& name) const { return QDir(pdfDir()).filePath(name); }

    static QString tool(const QStringList& args) {
        QProcess p;
        p.start(args.front(), args.mid(1));
        if (!p.waitForFinished(30000)) return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // pdfinfo's "Key: value" lines.
    static QString info(const QString& file, const QString& key) {
        static const QRegularExpression line(QStringLiteral("^([^:]+):\\s*(.*)$"), QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(tool({QStringLiteral("pdfinfo"), file})); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1) == key) return m.captured(2).trimmed();
        }
        return QString();
    }
    static QList<Page> pages(const QString& file) {
        const QString html = tool({QStringLiteral("pdftotext"), QStringLiteral("-bbox"), file, QStringLiteral("-")});
        static const QRegularExpression tag(QStringLiteral(
            R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
        QList<Page> out;
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            if (!m.captured(1).isEmpty()) {
                out << Page{m.captured(1).toDouble() * kMmPerPt, m.captured(2).toDouble() * kMmPerPt, {}};
            } else if (!out.isEmpty()) {
                out.back().words << Word{m.captured(7), m.captured(3).toDouble() * kMmPerPt,
                                         m.captured(4).toDouble() * kMmPerPt, m.captured(5).toDouble() * kMmPerPt,
                                         m.captured(6).toDouble() * kMmPerPt};
            }
        }
        return out;
    }
};

TEST_F(TextOutTest, DocumentsBecomeFilesNamedAfterTheTitle) {
    ScriptResult r = run(QStringLiteral(
        ".format 1.3\n.title Rechnung\n"
        "print Seite eins|L\n"
        "print Seite zwei|E\n"
        // A second document of the same name, landscape.
        "set Drucker.Ausrichtung=2\n"
        "print Quer|E\n"
        // Cancelled: nothing is left of it.
        "print Verworfen\n"
        "set Drucker.Stopp=1\n"
        // Open at the end: the program end prints it.
        "set Drucker.Ausrichtung=1\n"
        "print Zum Schluss\n"));
    EXPECT_EQ(r.status, 7);
    ASSERT_EQ(files(), (QStringList{"Rechnung (2).pdf", "Rechnung (3).pdf", "Rechnung.pdf"}));
    EXPECT_EQ(info(pdf("Rechnung.pdf"), "Title"), "Rechnung");
    EXPECT_EQ(info(pdf("Rechnung.pdf"), "Pages"), "2");
    EXPECT_EQ(info(pdf("Rechnung.pdf"), "Page size"), "595 x 842 pts (A4)");
    EXPECT_TRUE(info(pdf("Rechnung (2).pdf"), "Page size").startsWith("842 x 595"));
    const QList<Page> first = pages(pdf("Rechnung.pdf"));
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[1].words.front().text, "Seite");
    EXPECT_EQ(first[1].words.back().text, "zwei");
    const QList<Page> last = pages(pdf("Rechnung (3).pdf"));
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0].words.size(), 2);   // "Zum Schluss", not "Verworfen"
}

TEST_F(TextOutTest, PositionsAndAlignmentOnThePage) {
    // One page per case; A4 portrait, no unprintable margins on "PDF".
    struct Case {
        const char* options;
        double x0, x1, mid;   // -1: not checked
        double y0;
    } cases[] = {
        {"X'100'Y'40'B", -1, 100, -1, 40},    // the first output: measured before the document opens
        {"X'20'Y'30'", 20, -1, -1, 30},
        {"X'-20'Y'40'B", -1, 190, -1, 40},     // ends 20 mm left of the right edge
        {"X'100'Y'50'T", -1, -1, 100, 50},     // its middle at X
        {"Y'60'B", -1, 210, -1, 60},           // ends at the right edge
        {"Y'70'T", -1, -1, 105, 70},           // the middle of the line
        {"X'30'Y'80'S'20'P", 30, -1, -1, 80},  // no offsets to subtract on "PDF"
        {"Y'1e400'X'abc'", 0, -1, -1, 0},      // what does not compute is 0
    };
    QString listing = QStringLiteral(".format 1.3\n.title Lage\n");
    for (const Case& c : cases) listing += QStringLiteral("print Ausrichtung|%1L\n").arg(QLatin1String(c.options));
    listing += QStringLiteral("print Mitte|ZE\n");
    ScriptResult r = run(listing);
    const QList<Page> p = pages(pdf("Lage.pdf"));
    ASSERT_EQ(p.size(), int(std::size(cases)) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.options);
        ASSERT_EQ(p[i].words.size(), 1);
        const Word& w = p[i].words[0];
        if (c.x0 >= 0) { EXPECT_NEAR(w.x0, c.x0, 1); }
        if (c.x1 >= 0) { EXPECT_NEAR(w.x1, c.x1, 1); }
        if (c.mid >= 0) { EXPECT_NEAR(w.midX(), c.mid, 1); }
        EXPECT_NEAR(w.y0, c.y0, 1.5);   // the cell's top; glyphs start a little lower
    }
    const Word& z = p.back().words.at(0);
    EXPECT_NEAR(z.midX(), 105, 1);
    EXPECT_NEAR((z.y0 + z.y1) / 2, 148.5, 2);
}

TEST_F(TextOutTest, ColumnsAndRotation) {
    ScriptResult r = run(QStringLiteral(
        ".format 1.3\n.title Spalten\n"
        "print eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf|X'20'Y'20'I'50'T\n"
        "print Gedreht|X'150'Y'100'W'90'E\n"));
    const QList<Page> p = pages(pdf("Spalten.pdf"));
    ASSERT_EQ(p.size(), 1);
    // The column from 20 to 70 mm, each line centred in it.
    QMap<int, QPair<double, double>> lines;   // line top (0.1 mm) -> left, right
    for (const Word& w : p[0].words) {
        if (w.text == "Gedreht") continue;
        EXPECT_GE(w.x0, 19.5) << w.text.toStdString();
        EXPECT_LE(w.x1, 70.5) << w.text.toStdString();
        auto& line = lines[int(std::lround(w.y0 * 10))];
        line.first = line.first == 0 ? w.x0 : std::min(line.first, w.x0);
        line.second = std::max(line.second, w.x1);
    }
    EXPECT_GE(lines.size(), 3);
    for (const auto& [left, right] : lines) EXPECT_NEAR((left + right) / 2, 45, 1.5);
    // Turned clockwise: it runs down from (150, 100), its glyphs left of x 150.
    const auto turned = std::find_if(p[0].words.begin(), p[0].words.end(), [](const Word& w) { return w.text == "Gedreht"; });
    ASSERT_NE(turned, p[0].words.end());
    EXPECT_GT(turned->y1 - turned->y0, 3 * (turned->x1 - turned->x0));
    EXPECT_NEAR(turned->y0, 100, 1);
    EXPECT_NEAR(turned->x1, 150, 1);
}

TEST_F(TextOutTest, PrinterNames) {
    ScriptResult r = run(QStringLiteral(
        ".format 1.3\n.title Namen\n"
        "msg [Drucker.Name]/[Drucker.Breite]/[Drucker.Höhe]/[Drucker.Seitenbreite]/[Drucker.Seitenhöhe]/"
        "[Drucker.RandLinks]/[Drucker.RandOben]/[Drucker.Ausrichtung]/[Drucker.Seite]/[Drucker.Farben]/[Drucker.DPI]\n"
        "msg [Drucker.PixelProMM] [Drucker.PixelPerMM] [Drucker.MMPerPixel]\n"
        "set Drucker.X=12,5\n"
        "set Drucker.Y=7\n"
        "set Drucker.Kopien=3\n"
        "set Drucker.Schrift=Courier\n"
        "set Drucker.Schriftgröße=12\n"
        "msg [Drucker.X]/[Drucker.Y]/[Drucker.Kopien]/[Drucker.Schrift]/[Drucker.SCHRIFTgröße]/[Drucker.Gibtsnicht]\n"
        "msg [Drucker.TextBreite a¶bbbb]=[Drucker.TextBreite bbbb] [Drucker.TextHöhe a¶b]>[Drucker.TextHöhe a]\n"
        "set Drucker.Kopien=0\n"
        "set Drucker.Name=Gibtsnicht\n"
        "print x|L\n"
        "msg [Drucker.Name] [Drucker.Kopien] [Drucker.Seite] [Drucker.Anschluss]\n"
        "set Drucker.Ausrichtung=2\n"
        "msg [Drucker.Seite] [Drucker.Breite]x[Drucker.Höhe] [Drucker.ScaleMode]\n"),
        QStringLiteral("5"));   // Ignore the error of Kopien=0
    const QStringList m = r.messages();
    ASSERT_GE(m.size(), 5) << m.join(u'|').toStdString();
    EXPECT_EQ(m[0], "PDF/210/297/210/297/0/0/1/1/16777216/600");
    EXPECT_EQ(m[1], QStringLiteral("DRUCKER.PIXELPROMM %1 %2").arg(NumberToText(kTwipsPerMm / 2.4), NumberToText(2.4 / kTwipsPerMm)));
    EXPECT_EQ(m[2], "12,5/7/3/Courier/12/DRUCKER.GIBTSNICHT");
    const QStringList sizes = m[3].split(u' ');
    ASSERT_EQ(sizes.size(), 2);
    const QStringList widths = sizes[0].split(u'='), heights = sizes[1].split(u'>');
    EXPECT_EQ(widths[0], widths[1]);   // the widest line counts
    double tall = 0, low = 0;
    ASSERT_TRUE(TextToNumber(heights[0], tall) && TextToNumber(heights[1], low));
    EXPECT_NEAR(tall, 2 * low, 0.01);
    // Copies stay at 3 (0 is refused), an unknown printer changes nothing.
    const int error = int(m.size()) - 2;
    EXPECT_EQ(m[error], QStringLiteral("PDF 3 2 %1").arg(pdfDir()));
    // A change of orientation ended the document with its page count.
    EXPECT_EQ(m.back(), "1 297x210 1");
    EXPECT_EQ(files(), QStringList{"Namen.pdf"});
}

TEST_F(TextOutTest, SetUpDialogAndItsCancel) {
    ScriptResult r = run(QStringLiteral(
        ".format 1.3\n.title Dialog\n"
        "print Nie|AX'50'\n"
        "msg [DruckerauswahlAbbruch] [Drucker.ScaleMode] [Drucker.X]\n"
        "print Quer|AE\n"
        "msg [DruckerauswahlAbbruch] [Drucker.Ausrichtung] [Drucker.Kopien]\n"),
        QStringLiteral("cancel,1,text:pdf;landscape;copies=2"));   // the message box takes the 1
    // Cancelled: nothing printed, the scale is twips again.
    EXPECT_EQ(r.messages(), (QStringList{"1 1 0", "0 2 2"}));
    ASSERT_EQ(files(), QStringList{"Dialog.pdf"});
    EXPECT_TRUE(info(pdf("Dialog.pdf"), "Page size").startsWith("842 x 595"));
    EXPECT_EQ(pages(pdf("Dialog.pdf")).at(0).words.at(0).text, "Quer");
}

TEST_F(TextOutTest, PrinterChangePrintsTheOpenDocument) {
    // The unfinished document goes out before another printer takes over,
    // by assignment as by the set-up dialog.
    ScriptResult r = run(QStringLiteral(
        ".format 1.3\n.title Wechsel\n"
        "print Erstes\n"
        "set Drucker.Name=pdf\n"
        "print Zweites\n"
        "print |A\n"
        "msg [Drucker.Seite]\n"),
        QStringLiteral("text:PDF"));
    EXPECT_EQ(files(), (QStringList{"Wechsel (2).pdf", "Wechsel.pdf"}));
    EXPECT_EQ(pages(pdf("Wechsel.pdf")).at(0).words.at(0).text, "Erstes");
    EXPECT_EQ(pages(pdf("Wechsel (2).pdf")).at(0).words.at(0).text, "Zweites");
}

TEST_F(TextOutTest, LineBreakAfterTurnedText) {
    // R after W is ignored (a turned text has no line to break); R before W
    // breaks the line.
    ScriptResult r = run(QStringLiteral(
        ".format 1.3\n.title Umbruch\n"
        "print A|X'10'Y'10'W'90'R\n"
        "msg [Drucker.X] [Drucker.Y]\n"
        "print A|X'10'Y'10'RW'90'\n"
        "msg [Drucker.X] [Drucker.Y]\n"
        "print A|X'10'Y'10'R\n"
        "msg [Drucker.X] [Drucker.Y]\n"
        "set Drucker.Stopp=1\n"));
    const QStringList m = r.messages();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0], "10 10");
    EXPECT_EQ(m[1], m[2]);
    EXPECT_TRUE(m[1].startsWith("0 1")) << m[1].toStdString();
    EXPECT_TRUE(files().isEmpty());
}

// A runtime killed while its document is open leaves nothing in the PDF
// folder; the hidden files that killed runtimes of older versions left there
// are removed by the next document.
TEST_F(TextOutTest, KilledPrintJobLeavesNothingBehind) {
    const QString script = build(QStringLiteral(".format 1.3\n.title Abbruch\nprint Hallo|X'10'Y'10'\nwait P'20'\n"));
    QProcess p;
    p.setProcessEnvironment(processEnvironment());
    p.setWorkingDirectory(dir_.path());
    p.start(QStringLiteral(BRENKO_BIN), {QStringLiteral("--batch"), script});
    ASSERT_TRUE(p.waitForStarted());
    // Killed once the document is being written into the folder.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(p.processId());
    bool writing = false;
    for (int waited = 0; !writing && waited < 20000 && p.state() == QProcess::Running; waited += 10) {
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target);
            writing = writing || (n > 0 && QFile::decodeName(QByteArray(target, int(n))).startsWith(pdfDir() + u'/'));
        }
        if (!writing) QThread::msleep(10);
    }
    EXPECT_TRUE(writing);
    p.kill();
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(files(), QStringList());

    QFile stray(pdf(QStringLiteral(".brenko-druck-Ab12Cd.pdf")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    run(QStringLiteral(".format 1.3\n.title Abbruch\nprint Hallo|E\n"));
    EXPECT_EQ(files(), QStringList{"Abbruch.pdf"});
}

TEST_F(TextOutTest, SettingsChooseTheStartPrinterAndFolder) {
    const QString other = dir_.filePath(QStringLiteral("andere"));
    writeSettings(QStringLiteral("[Printer]\r\nDefault=pdf\r\nPdfDir=%1\r\n").arg(other));
    ScriptResult r = run(QStringLiteral(".format 1.3\n.title Ordner/mit:Zeichen\nmsg [Drucker.Name]\nprint x|N'Gibtsnicht'S'-5'\n"));
    EXPECT_EQ(r.messages(), QStringList{"PDF"});
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden), QStringList{"Ordner_mit_Zeichen.pdf"});
    // An unknown font falls back to another; the text is there.
    EXPECT_EQ(pages(QDir(other).filePath("Ordner_mit_Zeichen.pdf")).at(0).words.at(0).text, "x");
}

TEST_F(TextOutTest, LargeTexts) {
    // A megabyte of text in one line, in a column and in a window.
    const QString big = QString(1 << 20, u'x');
    writeFile(QStringLiteral("big.txt"), big.toLatin1());
    ScriptResult r = run(QStringLiteral(
        ".format 1.3\n.title Gross\n"
        "read T=%1|Z'1'\n"
        "print [T]|X'10'Y'10'\n"
        "print [T]|I'50'E\n"
        "view |G'W'W'50'H'30'\n"
        "output [T]|Q'W'I'20'\n"
        "output [T]|Q'W'W'45'\n"
        "msg ok\n").arg(path(QStringLiteral("big.txt"))));
    EXPECT_EQ(r.messages(), QStringList{"ok"});
    EXPECT_EQ(info(pdf("Gross.pdf"), "Pages"), "1");
}

// Ink: the pixels that are not the background colour.
QRect inkIn(const QImage& img, QColor background = Qt::white, int* count = nullptr) {
    QRect box;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != background) {
                box |= QRect(x, y, 1, 1);
                ++n;
            }
    if (count) *count = n;
    return box;
}

TEST_F(TextOutTest, WindowTexts) {
    struct Case {
        const char* lines;
        QRect within;   // where the ink must lie, pixels (1 mm = 3.78 px)
        int minWidth, minHeight;
    } cases[] = {
        {"output Hallo|Q'W'X'10'Y'5'C'12'\n", QRect(36, 18, 60, 20), 15, 5},
        {"output Weg|X'5'Y'5'\noutput Da|Q'W'LX'30'Y'20'\n", QRect(110, 73, 40, 20), 5, 5},   // L cleared first
        {"output Gedreht|X'40'Y'5'W'90'\n", QRect(130, 17, 25, 90), 4, 30},                     // turned clockwise
        {"output Mitte|Z\n", QRect(150, 140, 80, 30), 15, 5},                                    // centred
        {"output a b c d e f g h i j k l|X'10'Y'10'I'15'\n", QRect(36, 36, 60, 150), 10, 20},    // word-wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const QString shot = path(QStringLiteral("text.png"));
        QFile::remove(shot);
        ScriptResult r = play(QStringLiteral(".format 1.3\n.title T\nview |G'W'X'0'Y'0'W'100'H'80'B'15'\n%1wait E\n")
                                  .arg(QString::fromUtf8(c.lines)),
                              QStringLiteral("shot W %1\n").arg(shot));
        const QImage img(shot);
        ASSERT_FALSE(img.isNull());
        const QRect ink = inkIn(img);
        EXPECT_TRUE(c.within.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        EXPECT_GE(ink.width(), c.minWidth);
        EXPECT_GE(ink.height(), c.minHeight);
    }
}

TEST_F(TextOutTest, WindowStyleResetsWithoutO) {
    // Q creates the window. Bold, then plain again without O; bold kept by O;
    // a colour of its own without O.
    const QString shot = path(QStringLiteral("stil.png"));
    ScriptResult r = play(QStringLiteral(".format 1.3\n.title T\n"
                                         "output Wort|Q'Neu'X'5'Y'5'F\n"
                                         "output Wort|X'5'Y'15'\n"
                                         "output Wort|X'5'Y'25'F\n"
                                         "output Wort|X'5'Y'35'O\n"
                                         "output Wort|X'5'Y'45'C'12'\n"
                                         "view |G'Neu'X'0'Y'0'W'60'H'60'\n"
                                         "wait E\n"),
                          QStringLiteral("shot Neu %1\n").arg(shot));
    const QImage img(shot);
    ASSERT_FALSE(img.isNull());
    const QColor background = img.pixelColor(img.width() - 1, img.height() - 1);
    int counts[5];
    QRect boxes[5];
    for (int i = 0; i < 5; ++i)
        boxes[i] = inkIn(img.copy(0, int((5 + 10 * i) * 3.78), img.width(), 30), background, &counts[i]);
    EXPECT_GT(counts[0], counts[1] * 11 / 10);
    EXPECT_EQ(counts[2], counts[3]);
    EXPECT_EQ(counts[1], counts[4]);
    // The last one in red (palette 12).
    const QImage last = img.copy(boxes[4].translated(0, int(45 * 3.78)));
    int red = 0;
    for (int y = 0; y < last.height(); ++y)
        for (int x = 0; x < last.width(); ++x) red += last.pixelColor(x, y).red() > last.pixelColor(x, y).green() + 60;
    EXPECT_GT(red, 5);
}

TEST_F(TextOutTest, ViewWindowPrintsItsImage) {
    ScriptResult r = run(QStringLiteral(".format 1.3\n.title Fenster\n"
                                        "view |G'W'X'0'Y'0'W'80'H'40'B'15'\n"
                                        "output Abzug|X'10'Y'10'S'14'\n"
                                        "view |D\n"));
    ASSERT_EQ(files(), QStringList{"Fenster.pdf"});
    EXPECT_EQ(info(pdf("Fenster.pdf"), "Pages"), "1");
    // One picture of the client area at its screen size: 96 pixels an inch.
    const QStringList images =
        tool({QStringLiteral("pdfimages"), QStringLiteral("-list"), pdf("Fenster.pdf")}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(images.size(), 3) << images.join(u'\n').toStdString();   // two header lines
    const QStringList cols = images[2].simplified().split(u' ');
    EXPECT_EQ(cols[3], "302");   // width
    EXPECT_EQ(cols[4], "151");   // height
    EXPECT_EQ(cols[12], "96");   // x-ppi
}

// The first page rendered at 10 pixels a millimetre.
static QImage renderPage(const QString& file, const QString& out) {
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"), file, out});
    p.waitForFinished(30000);
    return QImage(out + QStringLiteral(".png"));
}

TEST_F(TextOutTest, DrawingAndPicturesOnThePage) {
    QImage pic(20, 10, QImage::Format_RGB32);   // left half blue, right half red
    pic.fill(Qt::red);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) pic.setPixelColor(x, y, Qt::blue);
    ASSERT_TRUE(pic.save(path(QStringLiteral("bild.png"))));
    const QColor kWhite(Qt::white), kRed(Qt::red), kBlue(Qt::blue);
    struct Case {
        const char* what;
        const char* lines;
        std::vector<std::pair<QPointF, QColor>> probes;   // mm on the page
    } cases[] = {
        {"a box drawn on the page", "draw PX'10'Y'10'W'20'H'20'C'$255'FR\nprint |E",
         {{{15, 15}, kRed}, {{5, 5}, kWhite}, {{35, 15}, kWhite}}},
        {"a picture stretched by the drawing command", "draw PX'10'Y'10'W'40'H'20'I'%1'B\nprint |E",
         {{{15, 15}, kBlue}, {{45, 25}, kRed}, {{55, 15}, kWhite}}},
        {"W alone with A: the height follows", "picture %1|X'10'Y'50'W'40'AD",
         {{{15, 55}, kBlue}, {{45, 65}, kRed}, {{15, 72}, kWhite}}},
        {"H alone with A: the width follows", "picture %1|X'10'Y'50'H'10'AD",
         {{{15, 55}, kBlue}, {{25, 55}, kRed}, {{32, 55}, kWhite}}},
        {"both with A: fitted into the box", "picture %1|X'10'Y'50'W'40'H'10'AD",
         {{{15, 55}, kBlue}, {{25, 55}, kRed}, {{35, 55}, kWhite}}},
        {"O mirrors in place", "picture %1|X'10'Y'50'W'40'AOD",
         {{{15, 55}, kRed}, {{45, 55}, kBlue}}},
        {"E mirrors upside down in place", "picture %1|X'10'Y'50'W'40'AED",
         {{{15, 55}, kBlue}, {{15, 68}, kBlue}, {{15, 72}, kWhite}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(pdfDir()).removeRecursively();
        const QString lines = QString::fromUtf8(c.lines).arg(path(QStringLiteral("bild.png")));
        run(QStringLiteral(".format 1.3\n.title Seite\n%1\n").arg(lines));
        ASSERT_EQ(files(), QStringList{"Seite.pdf"});
        // Readable as any new file of the user, not private as its temporary file was.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(pdf("Seite.pdf")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        const QImage page = renderPage(pdf("Seite.pdf"), path(QStringLiteral("seite")));
        ASSERT_FALSE(page.isNull());
        for (const auto& [at, colour] : c.probes) {
            SCOPED_TRACE(QStringLiteral("at %1 mm, %2 mm").arg(at.x()).arg(at.y()).toStdString());
            const QColor got = page.pixelColor(int(at.x() * 10), int(at.y() * 10));
            EXPECT_LT(std::abs(got.red() - colour.red()) + std::abs(got.green() - colour.green()) +
                          std::abs(got.blue() - colour.blue()), 60)
                << got.name().toStdString();
        }
    }
    // A picture that cannot be loaded prints nothing at all.
    QDir(pdfDir()).removeRecursively();
    run(QStringLiteral(".format 1.3\n.title Seite\npicture %1.fehlt|X'10'Y'50'D\n").arg(path(QStringLiteral("bild.png"))));
    EXPECT_TRUE(files().isEmpty());
}

}  // namespace
}  // namespace brenko::test
