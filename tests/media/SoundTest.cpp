// The sound command, the media devices and the names that read and steer
// them, run as scripts; the wave reader against bad files.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/Events.h"
#include "core/Variables.h"
#include "media/Multimedia.h"
#include "media/SoundWave.h"
#include "platform/Clock.h"
#include "tests/media/MediaFixtures.h"
#include "tests/support/Harness.h"
#include "tests/support/SoundServer.h"

namespace brenko::test {
namespace {

// Builds a QString from UTF-8 source text, so script lines with umlauts, the section sign and
// quotes keep their characters.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Fixture for the sound scripts. put() places files on the runtime's drive C: before run(), and
// notices() picks the recorded dialog lines of one kind. The scripts later open those files by
// their C: names and find them.
class SoundTest : public ScriptTest {
protected:
    // Writes a file on drive C: (the name in native form below it).
    void put(const QString& name, const QByteArray& bytes) {
        // A runtime is made here only to learn the native folder behind drive C:, which is where
        // the script in the later run() looks for C: names.
        auto rt = makeRuntime();
        const QString native = rt->paths().driveC() + u'/' + name;
        QFile f(native);
        // ASSERT_TRUE returns only from this helper and not from the calling test. A failed open
        // therefore shows as a failure, and the test then goes on with the file missing.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << native.toStdString();
        f.write(bytes);
    }
    // Gives the same native path that put() writes to, for outside tools such as sox that must
    // create files on drive C: themselves.
    QString native(const QString& name) {
        auto rt = makeRuntime();
        return rt->paths().driveC() + u'/' + name;
    }
    // The notice lines of one kind, their texts in order.
    static QStringList notices(const ScriptResult& r, const char* kind) {
        QStringList out;
        // A dialog line that is not a JSON object parses to an empty object. Its kind is then
        // empty, so it never matches a requested kind and is skipped.
        for (const QString& l : r.dialogs) {
            const QJsonObject o = QJsonDocument::fromJson(l.toUtf8()).object();
            if (o.value(u"kind").toString() == QLatin1String(kind)) out << o.value(u"text").toString();
        }
        return out;
    }
};

// Each B'x' letter picks a beep kind: A information, e warning, H error and Q question. An unknown
// letter or a bare B gives default. A file with B sounds only the beep, and a file that does not
// exist with F or S gives the simple beep.
TEST_F(SoundTest, BeepsAndWhatEndsTheCommandWriteTheirLines) {
    // A 200 ms tone on drive C:, used by the lines that name an existing file.
    put(QStringLiteral("ton.wav"), waveTone(200));
    auto r = run(q(".title T\n"
                   "sound |B'A'\n"
                   "sound |B'e'\n"
                   "sound |B'H'\n"
                   "sound |B'Q'\n"
                   "sound |B'x'\n"
                   "sound |B\n"
                   "sound C:\\ton.wav|B'A'F\n"       // B ends the command before F
                   "sound C:\\ton.wav\n"             // neither F nor S: nothing
                   "sound C:\\ton.wav|P\n"
                   "sound C:\\fehlt.wav|F\n"         // missing: the plain beep
                   "sound C:\\fehlt|S\n"
                   "sound |F\n"                      // no file: nothing
                   "set Ende=1\n"));
    // ENDE is set by the last line, which shows that none of the thirteen sound lines stopped the
    // script.
    EXPECT_EQ(r.var(q("ENDE")), q("1"));
    // Nine beeps from thirteen lines. Six come from the B lines, one from the file line with B'A',
    // and two simple ones from the missing files. The plain file line, the file with P and the
    // bare F give nothing.
    EXPECT_EQ(notices(r, "beep"), QStringList({q("information"), q("warning"), q("error"), q("question"),
                                                q("default"), q("default"), q("information"), q("simple"),
                                                q("simple")}));
    // No sound notice at all: even the existing file with B'A'F is never played, because B ends
    // the command before F is read.
    EXPECT_TRUE(notices(r, "sound").isEmpty());
}

TEST_F(SoundTest, SoundFilesPlayAndTheDeviceReportsItsState) {
    put(QStringLiteral("ton.wav"), waveTone(3000));
    put(QStringLiteral("kurz.wav"), waveTone(300));
    put(q("an\"führung.wav"), waveTone(3000));
    auto r = run(q(".title T\n"
                   "set Vor=[SOUND.STATUS]§[SOUND.LÄUFT]§[SOUND.SPIELDAUER]\n"
                   "sound C:\\ton|FM\n"                // no extension: .wav; M: through the device
                   "set S1=[SOUND.STATUS]§[SOUND.LÄUFT]§[SOUND.SPIELDAUER]§[SOUND.LAUTSTÄRKE]§[SOUND.time format]\n"
                   "sound |U\n"
                   "set S2=[SOUND.STATUS]§[SOUND.LÄUFT]\n"
                   "sound |C\n"
                   "set S3=[SOUND.STATUS]\n"
                   "set SOUND.LAUTSTÄRKE=50\n"
                   "set S4=[SOUND.LAUTSTÄRKE]\n"
                   "set SOUND.LAUTSTÄRKE=250\n"
                   "set S5=[SOUND.LAUTSTÄRKE]\n"
                   "set SOUND.LAUTSTÄRKE=-3\n"
                   "set S6=[SOUND.LAUTSTÄRKE]\n"
                   "set SOUND.POSITION=2\n"
                   "set S7=[SOUND.STATUS]§[SOUND.POSITION]\n"
                   "sound |P\n"
                   "set S8=[SOUND.STATUS]§[SOUND.LÄUFT]\n"
                   "sound C:\\kurz.wav|FWM\n"          // W: the line after runs when it has ended
                   "set S9=[SOUND.STATUS]\n"
                   "sound C:\\an\"führung.wav|FM\n"    // a quote in the name is just a character
                   "set S10=[SOUND.STATUS]\n"));
    // Before any device is open, STATUS is empty and both LÄUFT and SPIELDAUER read 0.
    EXPECT_EQ(r.var(q("VOR")), q("§0§0"));
    // The 3000 ms tone reports a SPIELDAUER of 3. The volume starts at 100 and the time format
    // reads milliseconds.
    EXPECT_EQ(r.var(q("S1")), q("playing§1§3§100§milliseconds"));
    // U pauses the device (status paused, LÄUFT 0), and C sets it playing again, as S3 shows.
    EXPECT_EQ(r.var(q("S2")), q("paused§0"));
    EXPECT_EQ(r.var(q("S3")), q("playing"));
    EXPECT_EQ(r.var(q("S4")), q("50"));
    // The volume stays within 0 to 100: 250 reads back as 100 and -3 as 0.
    EXPECT_EQ(r.var(q("S5")), q("100"));
    EXPECT_EQ(r.var(q("S6")), q("0"));
    // Only the start is compared, so anything that follows the 2 in the position text does not
    // matter.
    EXPECT_TRUE(r.var(q("S7")).startsWith(q("playing§2"))) << r.var(q("S7")).toStdString();
    // After P the status is empty again and LÄUFT is 0, as before anything was opened.
    EXPECT_EQ(r.var(q("S8")), q("§0"));
    // With W the next line runs only once kurz.wav has ended, so the device already reads stopped.
    EXPECT_EQ(r.var(q("S9")), q("stopped"));
    EXPECT_EQ(r.var(q("S10")), q("playing"));
    const QStringList sounds = notices(r, "sound");
    // One sound notice for each file played through F: ton, kurz and the name with a quote, in
    // that order.
    ASSERT_EQ(sounds.size(), 3);
    // The notice names the file in the script's drive form, with .wav added to a name given
    // without an extension.
    EXPECT_TRUE(sounds[0].endsWith(q("\\ton.wav"))) << sounds[0].toStdString();
    EXPECT_TRUE(sounds[0].startsWith(q("C:\\"))) << sounds[0].toStdString();
    EXPECT_TRUE(sounds[2].endsWith(q("\\an\"führung.wav")));
}

TEST_F(SoundTest, AWaitedSoundTakesItsTimeAnAsynchronousOneDoesNot) {
    put(QStringLiteral("kurz.wav"), waveTone(400));
    put(QStringLiteral("lang.wav"), waveTone(5000));
    struct Case {
        const char* line;
        int atLeastMs, belowMs;
    };
    // Each case gives the least and the greatest time for the whole run, in ms. The lower bound of
    // 380 sits just under the 400 ms tone. The asynchronous 5000 ms tone must not hold the run for
    // 4000 ms.
    const Case cases[] = {
        {"sound C:\\kurz.wav|FW", 380, 1000000},   // direct, synchronous
        {"sound C:\\kurz.wav|WFM", 380, 1000000},  // through the device, waited
        {"sound C:\\lang.wav|F", 0, 4000},         // direct, asynchronous
    };
    for (const Case& c : cases) {
        QElapsedTimer t;
        t.start();
        // Each line is followed by a P, and the timer covers the whole run, including the start of
        // the runtime.
        auto r = run(q(".title T\n") + q(c.line) + q("\nsound |P\n"));
        const qint64 ms = t.elapsed();
        EXPECT_GE(ms, c.atLeastMs) << c.line;
        EXPECT_LT(ms, c.belowMs) << c.line;
        // Each case plays its file exactly once.
        EXPECT_EQ(notices(r, "sound").size(), 1) << c.line;
    }
}

// With a sound server the tone is heard there: the real program, with its
// sound module (the other tests play into nothing), plays a short wave
// file directly and through the device, a compressed sound the module
// decodes, a MIDI file the synthesizer plays and a beep of the sound
// theme, into a PulseAudio daemon of the test's own (skipped without
// pulseaudio and parec).
TEST_F(SoundTest, ATonePlayedReachesTheSoundServer) {
    // The sound module is looked for beside the program binary, and the test is skipped if it was
    // not built.
    const QString module = QFileInfo(QStringLiteral(BRENKO_BIN)).dir().filePath(QStringLiteral("libbrenko_mediaplay.so"));
    if (!QFile::exists(module)) GTEST_SKIP() << "the sound module is not built";
    put(QStringLiteral("ton.wav"), waveTone(700));
    put(QStringLiteral("lied.mid"), midiNote(700));
    // The line and the least peak heard (the synthesizer's piano is softer
    // than the test tones).
    QList<std::pair<QString, int>> lines{
        {q("sound C:\\ton.wav|FW"), 1000}, {q("sound C:\\ton.wav|FWM"), 1000}, {q("sound C:\\lied.mid|FW"), 300}};
    // A compressed sound where sox can make one.
    if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), native(QStringLiteral("ton.ogg")),
                                                  QStringLiteral("synth"), QStringLiteral("0.7"), QStringLiteral("sine"),
                                                  QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")}) == 0)
        lines.append({q("sound C:\\ton.ogg|FW"), 1000});
    // A beep sounds the sound theme's file where the theme is installed.
    if (QFile::exists(QStringLiteral("/usr/share/sounds/freedesktop/stereo/dialog-error.oga")))
        lines.append({q("sound |B'H'"), 1000});
    // Each line gets a fresh server and recording, as the comment inside explains.
    for (const auto& [line, least] : lines) {
        // A server and one recording for each play: a second recorder on
        // the same server is sometimes never served.
        TestSoundServer sound;
        QString why;
        // A server that cannot be started skips the test and passes on the reason it gives.
        if (!sound.start(why)) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(sound.startRecording());
        QProcessEnvironment env;
        env.insert(QStringLiteral("PULSE_SERVER"), sound.address());
        env.insert(QStringLiteral("BRENKO_MEDIA_MODULE"), module);
        // The script lives on a moment: the server's latency is not the script's.
        const ProcessResult r =
            runProcess({QStringLiteral("--batch"), build(q(".title T\n") + line + q("\nwait P'1'\n"))}, env);
        qsizetype bytes = 0;
        // stopRecording returns the peak and writes the recorded byte count. The count goes into
        // the failure message, to tell a silent recording from an empty one.
        const int peak = sound.stopRecording(&bytes);
        // Every batch run must end with status 7, the same value the next test checks.
        EXPECT_EQ(r.status, 7) << line.toStdString() << r.err.toStdString();
        EXPECT_GT(peak, least) << line.toStdString() << ": " << bytes << " bytes recorded; " << r.err.toStdString();
    }
}

// A waited sound ends when its last samples have left the output, not
// when its time is up on the clock: a script that ends right after it
// still lets its end be heard. The sound is silent but for its last 150 ms.
TEST_F(SoundTest, AWaitedSoundEndsAfterItsLastSamplesWerePlayed) {
    const QString module = QFileInfo(QStringLiteral(BRENKO_BIN)).dir().filePath(QStringLiteral("libbrenko_mediaplay.so"));
    if (!QFile::exists(module)) GTEST_SKIP() << "the sound module is not built";
    QByteArray wave = waveTone(600);
    // The 44-byte header is left as it is, and the 450 * 16 bytes after it are zeroed. At 8000
    // samples per second of 16-bit mono that is 450 ms of 600, so only the last 150 ms sound.
    std::fill(wave.begin() + 44, wave.begin() + 44 + 450 * 16, '\0');
    put(QStringLiteral("ende.wav"), wave);
    TestSoundServer sound;
    QString why;
    if (!sound.start(why)) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(sound.startRecording());
    QProcessEnvironment env;
    env.insert(QStringLiteral("PULSE_SERVER"), sound.address());
    env.insert(QStringLiteral("BRENKO_MEDIA_MODULE"), module);
    const ProcessResult r = runProcess({QStringLiteral("--batch"), build(q(".title T\nsound C:\\ende.wav|FW\n"))}, env);
    // The recording runs 300 ms past the end of the process. A peak above 1000 is then possible
    // only if the tail was handed out before the script ended.
    QThread::msleep(300);
    qsizetype bytes = 0;
    const int peak = sound.stopRecording(&bytes);
    EXPECT_EQ(r.status, 7) << r.err.toStdString();
    EXPECT_GT(peak, 1000) << bytes << " bytes recorded; " << r.err.toStdString();
}

TEST_F(SoundTest, MultimediaStringsReplyAndNameTheirErrors) {
    put(QStringLiteral("mit blank.wav"), waveTone(1500));
    // A RIFF/WAVE start broken off inside its fmt chunk, which the open step below must call
    // damaged.
    put(QStringLiteral("kaputt.wav"), QByteArray("RIFF\x10\0\0\0WAVEfmt \x02\0\0\0", 20));
    struct Step {
        const char* command;
        const char* reply;
        const char* error;
    };
    // Each step lists the command, the reply expected from [MULTIMEDIA] and the text expected from
    // [MULTIMEDIAFEHLER]. The steps show that aliases ignore case (ton, Ton and TON are one
    // device) and that a volume of 4000 reads back as 1000. They also show that 2000 lies past the
    // 1500 ms length, and that a number too long to read is an unknown parameter rather than out
    // of range.
    const Step steps[] = {
        {"open \"C:\\mit blank.wav\" alias Ton", "", "Der Befehl wurde erfolgreich ausgeführt."},
        {"status ton mode", "stopped", "Der Befehl wurde erfolgreich ausgeführt."},
        {"status Ton length", "1500", "Der Befehl wurde erfolgreich ausgeführt."},
        {"capability ton can play", "true", "Der Befehl wurde erfolgreich ausgeführt."},
        {"set ton time format milliseconds", "", "Der Befehl wurde erfolgreich ausgeführt."},
        {"set ton time format frames", "", "Unzulässiges Zeitformat."},
        {"play ton from 500 to 1400", "", "Der Befehl wurde erfolgreich ausgeführt."},
        {"status ton mode", "playing", "Der Befehl wurde erfolgreich ausgeführt."},
        {"pause ton", "", "Der Befehl wurde erfolgreich ausgeführt."},
        {"status ton mode", "paused", "Der Befehl wurde erfolgreich ausgeführt."},
        {"play ton from 2000", "", "Der Wert liegt außerhalb des zulässigen Bereichs."},
        {"play ton from -5", "", "Der Wert liegt außerhalb des zulässigen Bereichs."},
        {"play ton from 99999999999999999999", "", "Unbekannter oder unzulässiger Parameter."},
        {"setaudio ton volume to 4000", "", "Der Befehl wurde erfolgreich ausgeführt."},
        {"status ton volume", "1000", "Der Befehl wurde erfolgreich ausgeführt."},
        {"status ton farbe", "", "Unbekannter Statuswert."},
        {"open \"C:\\mit blank.wav\" alias TON", "", "Der Aliasname wird bereits verwendet."},
        {"close ton", "", "Der Befehl wurde erfolgreich ausgeführt."},
        {"status ton mode", "", "Das angegebene Gerät ist nicht geöffnet."},
        {"open C:\\kaputt.wav alias k", "", "Die Datei ist beschädigt oder hat ein unbekanntes Format."},
        {"open C:\\fehlt.wav alias k", "", "Die angegebene Datei wurde nicht gefunden."},
        {"open C:\\mit blank.wav alias k", "", "Unbekannter oder unzulässiger Parameter."},   // unquoted blank
        {"open \"C:\\mit blank.wav alias k", "", "Ein Anführungszeichen wurde nicht geschlossen."},
        {"open C:\\x.xyz", "", "Unbekannter Gerätetyp."},
        {"open \"C:\\mit blank.wav\" type quatsch alias k", "", "Unbekannter Gerätetyp."},
        {"tanze ton", "", "Unbekannter Befehl."},
        {"   ", "", "Es wurde kein Befehl angegeben."},
        {"open \"C:\\mit blank.wav\" type waveaudio alias sound2", "", "Der Befehl wurde erfolgreich ausgeführt."},
        {"close all", "", "Der Befehl wurde erfolgreich ausgeführt."},
        {"status sound2 ready", "", "Das angegebene Gerät ist nicht geöffnet."},
    };
    // For step i the script sets MULTIMEDIA to the command and then copies the reply into Ri and
    // the error text into Ei. Step 0 thus fills R0 and E0.
    QString listing = q(".title T\nset Vor=[MULTIMEDIA]§[MULTIMEDIAFEHLER]\n");
    for (size_t i = 0; i < std::size(steps); ++i)
        listing += QStringLiteral("set MULTIMEDIA=%1\nset R%2=[MULTIMEDIA]\nset E%2=[MULTIMEDIAFEHLER]\n")
                       .arg(q(steps[i].command))
                       .arg(i);
    auto r = run(listing);
    // Before any command is given, both the reply and the error text are empty.
    EXPECT_EQ(r.var(q("VOR")), q("§"));
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(r.var(QStringLiteral("R%1").arg(i)), q(steps[i].reply)) << steps[i].command;
        EXPECT_EQ(r.var(QStringLiteral("E%1").arg(i)), q(steps[i].error)) << steps[i].command;
    }
    // Errors from MULTIMEDIA are only reported through the variable, never as a message dialog.
    EXPECT_TRUE(r.dialogs.filter(q("\"message\"")).isEmpty()) << "MULTIMEDIA shows no box";
}

TEST_F(SoundTest, FilesThatAreNoSoundGiveThePlainBeepAndNeverHang) {
    // A RIFF/WAVE header whose sizes announce far more than the 20 bytes that are there.
    put(QStringLiteral("falsch.wav"), QByteArray("RIFF\xff\xff\xff\x7fWAVEdata\xff\xff\xff\x7f", 20));
    put(QStringLiteral("leer.wav"), QByteArray());
    put(QStringLiteral("text.wav"), QByteArray("nur ein Text"));
    {
        auto rt = makeRuntime();
        ASSERT_TRUE(QDir().mkpath(rt->paths().driveC() + q("/ordner.wav")));
        QFile sparse(rt->paths().driveC() + q("/riesig.wav"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // resize makes a 2 GiB file without writing its bytes, so a reader that took it whole
        // would take long or run out of memory.
        ASSERT_TRUE(sparse.resize(2ll << 30));
    }
    QElapsedTimer t;
    t.start();
    auto r = run(q(".title T\n"
                   "sound C:\\falsch.wav|FW\n"
                   "sound C:\\leer.wav|FW\n"
                   "sound C:\\text.wav|FW\n"
                   "sound C:\\ordner.wav|FW\n"
                   "sound C:\\riesig.wav|FW\n"
                   "sound Z:\\dev\\zero|FW\n"
                   "set Ende=1\n"));
    // The whole run must end within 20 s, so none of these files may be read to its end or make
    // the script hang.
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(r.var(q("ENDE")), q("1"));
    // Six simple beeps, one for each file that is not a sound, and no sound is played.
    EXPECT_EQ(notices(r, "beep"), QStringList(6, q("simple")));
}

// While a video or a waited sound plays, events wait and run after it.
TEST_F(SoundTest, EventsWaitBehindAPlayingSound) {
    // The script sets A to 0 and waits at wait E. The labels Ev and Ev2 append x and y to A.
    auto r = run(q(".title T\nset A=0\nwait E\nlabel Ev\nset A=[A]x\nreturn\nlabel Ev2\nset A=[A]y\nreturn\n"));
    // Status -1 is required before the runtime is used, since the script must still be standing at
    // wait E.
    ASSERT_EQ(r.status, -1);
    Runtime& rt = *r.rt;
    // With the gate above zero, an event is held instead of being run.
    ++rt.run.mediaGate;
    // An immediate event with a label is queued. An unknown label gives None, and an optional
    // event gives None without being queued, so no y is ever added.
    EXPECT_EQ(RaiseEvent(rt, q("Ev"), EventKind::Immediate), EventResult::Queued);
    EXPECT_EQ(RaiseEvent(rt, q("Fehlt"), EventKind::Immediate), EventResult::None);
    EXPECT_EQ(RaiseEvent(rt, q("Ev2"), EventKind::Optional), EventResult::None);
    EXPECT_EQ(GetVar(rt, q("A")), q("0"));
    // Releasing the gate runs the queued Ev: A goes from 0 to 0x, and the gate is back at zero.
    ReleaseMediaGate(rt);
    EXPECT_EQ(GetVar(rt, q("A")), q("0x"));
    EXPECT_EQ(rt.run.mediaGate, 0);
}

TEST(WaveReader, AcceptsPlayableWavesOnly) {
    const QByteArray good = waveTone(250);
    auto w = ParseWave(good);
    ASSERT_TRUE(w);
    // A 250 ms tone reads back as 250 ms, with one channel at 8000 Hz.
    EXPECT_EQ(w->durationMs(), 250);
    EXPECT_EQ(w->channels, 1);
    EXPECT_EQ(w->sampleRate, 8000);

    // Patches the format code, the channel count, the rate and the bits per sample of the
    // canonical header, little-endian at offsets 20, 22, 24 and 34.
    auto withFormat = [&](int fmt, int channels, int rate, int bits) {
        QByteArray b = good;
        qToLittleEndian<uint16_t>(uint16_t(fmt), b.data() + 20);
        qToLittleEndian<uint16_t>(uint16_t(channels), b.data() + 22);
        qToLittleEndian<uint32_t>(uint32_t(rate), b.data() + 24);
        qToLittleEndian<uint16_t>(uint16_t(bits), b.data() + 34);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        bool ok;
    };
    // Format codes 1 and 3 are accepted and 2 is refused, as are 12 bits, zero channels and rate
    // 0. A data size far past the end of the file still plays what is there, while a huge fmt size
    // is refused.
    const Case cases[] = {
        {"empty", QByteArray(), false},
        {"only the tag", QByteArray("RIFF"), false},
        {"no WAVE", QByteArray("RIFF\0\0\0\0AVI ", 12), false},
        {"no data chunk", good.left(36), false},
        {"data cut short", good.left(good.size() - 101), true},   // plays what is there
        {"compressed", withFormat(2, 1, 8000, 4), false},
        {"no channels", withFormat(1, 0, 8000, 16), false},
        {"rate 0", withFormat(1, 1, 0, 16), false},
        {"12 bits", withFormat(1, 1, 8000, 12), false},
        {"float", withFormat(3, 1, 8000, 32), true},
        {"huge data size", [&] { QByteArray b = good; qToLittleEndian<uint32_t>(0xFFFFFFF0u, b.data() + 40); return b; }(), true},
        {"huge fmt size", [&] { QByteArray b = good; qToLittleEndian<uint32_t>(0xFFFFFFF0u, b.data() + 16); return b; }(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseWave(c.bytes).has_value(), c.ok) << c.what;
    // Half a frame at the end is dropped, not played as noise.
    auto cut = ParseWave(good.left(good.size() - 1));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->samples.size() % 2, 0);
    // A device file and a directory are both refused.
    EXPECT_FALSE(ReadWaveFile(QStringLiteral("/dev/zero")));
    EXPECT_FALSE(ReadWaveFile(QStringLiteral("/")));
}

// A device plays on the clock it is given: length, position, the end of a
// range, repeat, pause and seek without any sound output.
TEST(MediaDevice, FollowsTheClock) {
    // The device reads the time only through monotonicMs, so moving now forward moves playback on
    // without any sound output.
    struct FakeClock : Clock {
        int64_t now = 1000;
        int64_t monotonicMs() const override { return now; }
    } clock;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.wav"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(waveTone(2000));
    }
    MediaDevice d(clock);
    ASSERT_EQ(d.open(file, MediaType::Wave), kMediaOk);
    EXPECT_EQ(d.length(), 2000);
    // Plays from 500 to 1500 without repeat. After 400 ms the position is 500 + 400 = 900.
    ASSERT_EQ(d.play(500, 1500, false), kMediaOk);
    clock.now += 400;
    EXPECT_EQ(d.position(), 900);
    EXPECT_EQ(d.modeText(), QStringLiteral("playing"));
    // The 5000 ms spent paused do not count, so the position stays at 900.
    d.pause();
    clock.now += 5000;
    EXPECT_EQ(d.position(), 900);
    d.resume();
    // 900 + 700 would reach 1600, past the end at 1500, so the device stops and stays at 1500.
    clock.now += 700;
    EXPECT_EQ(d.modeText(), QStringLiteral("stopped"));
    EXPECT_EQ(d.position(), 1500);
    // Repeats 0 to 1000. After 2300 ms it has wrapped twice and stands at 2300 - 2000 = 300.
    ASSERT_EQ(d.play(0, 1000, true), kMediaOk);
    clock.now += 2300;
    EXPECT_EQ(d.modeText(), QStringLiteral("playing"));
    EXPECT_EQ(d.position(), 300);
    // Seeking stops the device. 2001 lies past the 2000 ms length and is refused.
    EXPECT_EQ(d.seek(1800), kMediaOk);
    EXPECT_EQ(d.modeText(), QStringLiteral("stopped"));
    EXPECT_EQ(d.seek(2001), kMediaOutOfRange);
    // Play without a range starts at the position set by the seek: 1800 + 100 = 1900.
    EXPECT_EQ(d.play(std::nullopt, std::nullopt, false), kMediaOk);
    clock.now += 100;
    EXPECT_EQ(d.position(), 1900);
    MediaDevice none(clock);
    // A fresh device opening a file that does not exist reports that the file was not found.
    EXPECT_EQ(none.open(dir.filePath(QStringLiteral("fehlt.wav")), MediaType::Wave), kMediaFileNotFound);
}

}  // namespace
}  // namespace brenko::test
