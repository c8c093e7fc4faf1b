// Media the module decodes, played by the real program with its media
// module (the other tests play into nothing): a video's pictures in its
// window. Skipped where the module is not built or the platform's decoder
// is missing.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "tests/media/MediaFixtures.h"
#include "tests/support/Harness.h"
#include "values/NumberText.h"

namespace brenko::test {
namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class DecodedMediaTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        module_ = QFileInfo(QStringLiteral(BRENKO_BIN)).dir().filePath(QStringLiteral("libbrenko_mediaplay.so"));
        if (!QFile::exists(module_)) GTEST_SKIP() << "the media module is not built";
    }
    void put(const QString& name, const QByteArray& bytes) {
        auto rt = makeRuntime();
        QFile f(rt->paths().driveC() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The runtime with its module under --batch, with a scripted user
    // where one is given.
    ProcessResult runWithModule(const QString& listing, const QString& actions = QString()) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("BRENKO_MEDIA_MODULE"), module_);
        QStringList args{QStringLiteral("--batch")};
        if (!actions.isEmpty()) {
            writeFile(QStringLiteral("spiel.txt"), actions.toUtf8());
            args << QStringLiteral("--play") << path(QStringLiteral("spiel.txt"));
        }
        args << build(listing);
        return runProcess(args, env, 30000);
    }
    // The variables the script printed as "NAME=VALUE" message lines.
    static QString said(const ProcessResult& p, const QString& name) {
        for (const QString& l : p.lines()) {
            const QString text = QJsonDocument::fromJson(l.toUtf8()).object().value(u"text").toString();
            if (text.startsWith(name + u'=')) return text.mid(name.size() + 1);
        }
        return QStringLiteral("<none>");
    }
    QString module_;
};

// Whether GStreamer's AVI demuxer (gstreamer1.0-plugins-good) is installed.
bool aviDecoderInstalled() {
    QStringList dirs{QStringLiteral("/usr/lib/gstreamer-1.0")};
    for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs))
        dirs << QStringLiteral("/usr/lib/") + arch + QStringLiteral("/gstreamer-1.0");
    for (const QString& d : dirs)
        if (QFile::exists(d + QStringLiteral("/libgstavi.so"))) return true;
    return false;
}

bool near(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The decoder's pictures show in the video's area of the view window and
// follow the play: a shot taken in the first half of the video has the
// first half's colour there, one in the second half the second colour, and
// the window's own background lies beside the area.
TEST_F(DecodedMediaTest, AVideoShowsItsPicturesInTheWindow) {
    if (!aviDecoderInstalled()) GTEST_SKIP() << "GStreamer's AVI demuxer is not installed";
    const QColor green(30, 160, 90), blue(40, 60, 200);
    put(QStringLiteral("film.avi"), aviVideo(100, 40000, 64, 48, green, blue));   // 4 s, blue from 2 s
    const QString early = path(QStringLiteral("early.png")), late = path(QStringLiteral("late.png"));
    const ProcessResult p = runWithModule(
        q(".title T\nview Film|G'W'X'10'Y'10'W'120'H'90'1\n"
          "video C:\\film.avi|IX'10'Y'10'B'40'H'30'\n"
          "msg L=[VIDEO.SPIELDAUER]§[VIDEO.STATUS]\nwait E\n"),
        QStringLiteral("wait 500\nshot W %1\nwait 2500\nshot W %2\ndump\n").arg(early, late));
    EXPECT_EQ(said(p, q("L")), q("4§playing")) << p.err.toStdString();
    const QImage first(early), second(late);
    ASSERT_FALSE(first.isNull()) << p.out.toStdString() << p.err.toStdString();
    ASSERT_FALSE(second.isNull());
    // The area starts at 10 mm and is 40 x 30 mm: its middle and a point
    // well outside it.
    const double pxPerMm = 96 / 25.4;
    const QPoint middle(int((10 + 20) * pxPerMm), int((10 + 15) * pxPerMm)), beside(int(80 * pxPerMm), int(60 * pxPerMm));
    EXPECT_TRUE(near(first.pixelColor(middle), green)) << first.pixelColor(middle).name().toStdString();
    EXPECT_TRUE(near(second.pixelColor(middle), blue)) << second.pixelColor(middle).name().toStdString();
    EXPECT_FALSE(near(first.pixelColor(beside), green)) << first.pixelColor(beside).name().toStdString();
    EXPECT_TRUE(p.out.contains(u"\"type\":\"video\"")) << p.out.toStdString();
}

// A compressed sound through the sound device: the decoder gives its
// length and state, and a waited play lasts it, with or without a sound
// server.
TEST_F(DecodedMediaTest, ACompressedSoundPlaysThroughTheSoundDevice) {
    const QString ogg = makeRuntime()->paths().driveC() + QStringLiteral("/ton.ogg");
    if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), ogg, QStringLiteral("synth"), QStringLiteral("1.2"),
                                                  QStringLiteral("sine"), QStringLiteral("440")}) != 0)
        GTEST_SKIP() << "sox cannot write a compressed sound here";
    QElapsedTimer t;
    t.start();
    const ProcessResult p = runWithModule(
        q(".title T\nsound C:\\ton.ogg|F\n"
          "set MULTIMEDIA=capability mysound can play\n"
          "msg A=[SOUND.STATUS]§[SOUND.SPIELDAUER]§[MULTIMEDIA]\n"
          "sound C:\\ton.ogg|FW\n"
          "msg B=[SOUND.STATUS]§[SOUND.POSITION]\n"));
    const qint64 ms = t.elapsed();
    EXPECT_EQ(said(p, q("A")), q("playing§") + NumberToText(1.2) + q("§true")) << p.err.toStdString();
    EXPECT_EQ(said(p, q("B")), q("stopped§") + NumberToText(1.2));
    EXPECT_GE(ms, 1200);
    EXPECT_EQ(p.status, 7) << p.err.toStdString();   // the script ran to its end
}

// Files the decoder cannot read: the script goes on at once, without a
// hang and without a sound started.
TEST_F(DecodedMediaTest, FilesTheDecoderCannotReadNeverHang) {
    put(QStringLiteral("text.mp3"), "nur ein Text");
    put(QStringLiteral("leer.ogg"), QByteArray());
    put(QStringLiteral("kurz.avi"), aviVideo(50, 40000, 64, 48, QColor(30, 160, 90)).left(3000));
    {
        QFile sparse(makeRuntime()->paths().driveC() + QStringLiteral("/riesig.mp3"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(2ll << 30));
    }
    QElapsedTimer t;
    t.start();
    const ProcessResult p = runWithModule(q(".title T\n"
                                            "sound C:\\text.mp3|FW\n"
                                            "sound C:\\leer.ogg|FW\n"
                                            "sound C:\\riesig.mp3|FW\n"
                                            "video C:\\kurz.avi|\n"
                                            "msg E=Ende\n"));
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_EQ(said(p, q("E")), q("Ende")) << p.err.toStdString();
    EXPECT_FALSE(p.out.contains(u"\"kind\":\"sound\"")) << p.out.toStdString();
}

// The module and Qt Multimedia are mapped only once a script plays
// something: a script without media runs without them, one that has
// played a sound has them (read from the running program's memory map).
TEST_F(DecodedMediaTest, TheModuleIsLoadedOnlyWhenAScriptPlays) {
    put(QStringLiteral("ton.wav"), waveTone(100));
    struct Case {
        const char* listing;
        bool loaded;
    };
    const Case cases[] = {
        {".title T\nset A=1\nview Haupt|G'H'X'0'Y'0'W'50'H'30'1\nwait P'10'\n", false},
        {".title T\nsound C:\\ton.wav|FW\nwait P'10'\n", true},
    };
    for (const Case& c : cases) {
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("BRENKO_MEDIA_MODULE"), module_);
        QProcess p;
        p.setProcessEnvironment(processEnvironment(extra));
        p.start(QStringLiteral(BRENKO_BIN), {QStringLiteral("--batch"), build(q(c.listing))});
        ASSERT_TRUE(p.waitForStarted());
        // A second and a half at least, so that the script waits by then;
        // longer (up to five) for the module of a busy machine's first play.
        QByteArray maps;
        for (int i = 0; i < 50; ++i) {
            QThread::msleep(100);
            QFile f(QStringLiteral("/proc/%1/maps").arg(p.processId()));
            if (f.open(QIODevice::ReadOnly)) maps = f.readAll();
            if (i >= 15 && (!c.loaded || maps.contains("libbrenko_mediaplay"))) break;
        }
        p.kill();
        p.waitForFinished(5000);
        ASSERT_FALSE(maps.isEmpty());
        EXPECT_EQ(maps.contains("libbrenko_mediaplay"), c.loaded) << c.listing;
        EXPECT_EQ(maps.contains("libQt6Multimedia"), c.loaded) << c.listing;
    }
}

}  // namespace
}  // namespace brenko::test
