// Single MIDI notes: the messages the class packs, what unattended runs show
// of them, the instrument names file, and FluidSynth really sounding.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cmath>
#include <sys/stat.h>
#include <thread>

#include "core/ProgramEnd.h"
#include "media/Midi.h"
#include "media/Multimedia.h"
#include "platform/MidiOut.h"
#include "system/IniFile.h"
#include "tests/media/MediaFixtures.h"
#include "tests/support/Harness.h"
#include "tests/support/SoundServer.h"
#include "values/NumberText.h"

namespace brenko::test {
namespace {

// Records what it is sent; opens unless told not to.
struct FakeMidiOut : MidiOut {
    // Kept outside the fake output so the test can still read it after the runtime has dropped the
    // output, and shared by every output the factory makes, so a reopen after Terminate shows up
    // as opens == 2.
    struct Log {
        std::vector<uint32_t> sent;
        int opens = 0;
        int closes = 0;
    };
    explicit FakeMidiOut(Log& log, bool canOpen = true) : log(log), canOpen(canOpen) {}
    // Fails without counting when built with canOpen false. It counts only the step from closed to
    // open, so calling it again on an open output leaves opens unchanged and still returns true.
    bool open() override {
        if (!canOpen) return false;
        if (!open_) ++log.opens;
        return open_ = true;
    }
    bool isOpen() const override { return open_; }
    // Messages sent while closed are dropped, so the log holds only what an open device would have
    // received.
    void send(uint32_t m) override {
        if (open_) log.sent.push_back(m);
    }
    // A close on an output that is already closed does not count, so closes counts real shutdowns
    // only.
    void close() override {
        if (open_) ++log.closes;
        open_ = false;
    }
    Log& log;
    bool canOpen;
    bool open_ = false;
};

// Packs the status into the low byte and the two data bytes above it, as a short MIDI message in
// one word. For example, msg(157, 60, 90) is 157 + 60·256 + 90·65536 = 5913757, and msg(205, 1, 0)
// is 461.
constexpr uint32_t msg(int status, int d1, int d2) { return uint32_t(status + d1 * 256 + d2 * 65536); }

class MidiTest : public ScriptTest {
protected:
    // The factory captures the log by reference, so the log must outlive the runtime. Each output
    // the runtime asks for is a new FakeMidiOut writing to that same log.
    std::unique_ptr<Runtime> runtimeWith(FakeMidiOut::Log& log, bool canOpen = true) {
        auto rt = makeRuntime();
        Midi(*rt).setOutputFactory([&log, canOpen](Runtime&) { return std::make_unique<FakeMidiOut>(log, canOpen); });
        return rt;
    }
    // Keeps only the JSON lines of the unattended dialog log whose "kind" equals the one asked
    // for. The cast relies on the runtime's dialogs being BatchDialogs, as in these tests.
    static QStringList lines(Runtime& rt, const QString& kind) {
        QStringList out;
        for (const QString& l : static_cast<BatchDialogs&>(rt.dialogs()).log())
            if (QJsonDocument::fromJson(l.toUtf8()).object().value(u"kind").toString() == kind) out << l;
        return out;
    }
    // Uses the first entry of DefaultSoundFonts(), so the synth tests depend on what that list
    // finds on the machine.
    static SynthOptions synth(SynthOptions::Sink sink) {
        SynthOptions o;
        o.soundFont = DefaultSoundFonts().value(0);
        o.sink = sink;
        return o;
    }
    // Opening a synth with the Manual sink needs both the synthesizer library and the SoundFont.
    // The synth tests skip when this fails rather than report an error.
    static bool synthInstalled() {
        SynthMidiOut probe(synth(SynthOptions::Sink::Manual));
        return probe.open();
    }
};

// Status bytes 205 (0xCD), 157 (0x9D) and 189 (0xBD) are program change, note on and control
// change on channel 14. Controller 10 is pan.
TEST_F(MidiTest, MessagesOnChannel14WithEveryDataByteInRange) {
    struct Case {
        const char* what;
        std::function<void(clMIDI&)> play;
        std::vector<uint32_t> sent;
    };
    // The expected values trace the scaling. Loudness is multiplied by 1.8 and clamped to 0..127:
    // 50 gives 90, 70 gives 126, 20 gives 36 and 100 gives 127. Pan is scaled to 128 and clamped:
    // 50 gives 64, 100 gives 127. Notes and instruments are clamped to 0..127.
    const Case cases[] = {
        {"instrument 1", [](clMIDI& m) { m.SetType(1); }, {msg(205, 1, 0)}},
        {"instrument above 127", [](clMIDI& m) { m.SetType(200); }, {msg(205, 127, 0)}},
        {"negative instrument", [](clMIDI& m) { m.SetType(-5); }, {msg(205, 0, 0)}},
        {"middle C at loudness 50", [](clMIDI& m) { m.PlayNote(60, 50); }, {msg(157, 60, 90)}},
        {"loudness 100 gives 127, not 180", [](clMIDI& m) { m.PlayNote(60, 100); }, {msg(157, 60, 127)}},
        {"loudness 70 (126) stays", [](clMIDI& m) { m.PlayNote(60, 70); }, {msg(157, 60, 126)}},
        {"loudness above 100", [](clMIDI& m) { m.PlayNote(60, 1000); }, {msg(157, 60, 127)}},
        {"negative loudness", [](clMIDI& m) { m.PlayNote(60, -3); }, {msg(157, 60, 0)}},
        {"note above 127", [](clMIDI& m) { m.PlayNote(300, 10); }, {msg(157, 127, 18)}},
        {"note 0 without a last note", [](clMIDI& m) { m.PlayNote(0, 50); }, {}},
        {"note 0 ends the last note, twice",
         [](clMIDI& m) {
             m.PlayNote(60, 50);
             m.PlayNote(62, 50);
             // Note 0 stops the last note played (62, not 60) by sending it with velocity 0,
             // whatever the loudness argument is.
             m.PlayNote(0, 50);
             // The last note is still remembered after it was stopped, so a second note 0 sends
             // the same stop again.
             m.PlayNote(0, 100);
         },
         {msg(157, 60, 90), msg(157, 62, 90), msg(157, 62, 0), msg(157, 62, 0)}},
        {"a negative note is note 0",
         [](clMIDI& m) {
             m.PlayNote(64, 20);
             // A negative note is treated as note 0, so it stops note 64.
             m.PlayNote(-7, 50);
         },
         {msg(157, 64, 36), msg(157, 64, 0)}},
        {"pan 50 %", [](clMIDI& m) { m.SetPan(50); }, {msg(189, 10, 64)}},
        {"pan 100 % gives 127, not 128", [](clMIDI& m) { m.SetPan(100); }, {msg(189, 10, 127)}},
        {"negative pan", [](clMIDI& m) { m.SetPan(-20); }, {msg(189, 10, 0)}},
        {"huge pan", [](clMIDI& m) { m.SetPan(std::numeric_limits<int>::max()); }, {msg(189, 10, 127)}},
    };
    // Each case gets a fresh log and runtime, so no remembered note or open output carries over
    // from the case before.
    for (const Case& c : cases) {
        FakeMidiOut::Log log;
        auto rt = runtimeWith(log);
        c.play(Midi(*rt));
        EXPECT_EQ(log.sent, c.sent) << c.what;
        // Independently of the expected list, every data byte sent must fit in seven bits, the
        // range MIDI data bytes allow.
        for (uint32_t m : log.sent) {
            EXPECT_LE((m >> 8) & 0xFF, 127u) << c.what;
            EXPECT_LE(m >> 16, 127u) << c.what;
        }
    }
}

TEST_F(MidiTest, OutputOpensOnFirstMessageAndReopensAfterTerminate) {
    FakeMidiOut::Log log;
    auto rt = runtimeWith(log);
    clMIDI& m = Midi(*rt);
    EXPECT_FALSE(m.Ready());
    // Looking at Ready() does not open the output.
    EXPECT_EQ(log.opens, 0);   // nothing opened before a note needs it
    m.SetType(3);
    // The instrument change opened the output.
    EXPECT_TRUE(m.Ready());
    m.PlayNote(60, 100);
    // Still one open: the note reuses the output that SetType opened.
    EXPECT_EQ(log.opens, 1);
    m.Terminate();
    EXPECT_FALSE(m.Ready());
    EXPECT_EQ(log.closes, 1);
    m.PlayNote(0, 100);   // ends the remembered note on a fresh output
    EXPECT_EQ(log.opens, 2);
    // Terminate closes the output but keeps the last note, so note 0 afterwards stops note 60 with
    // velocity 0.
    EXPECT_EQ(log.sent.back(), msg(157, 60, 0));
    m.Init();
    // Init on an output that is already open does not open it again.
    EXPECT_EQ(log.opens, 2);   // already open
}

TEST_F(MidiTest, ProgramEndClosesTheOutput) {
    FakeMidiOut::Log log;
    auto rt = runtimeWith(log);
    Midi(*rt).PlayNote(60, 100);
    // EndProgram must close the MIDI output; Ready() then reports it closed.
    EndProgram(*rt, 0);
    EXPECT_EQ(log.closes, 1);
    EXPECT_FALSE(Midi(*rt).Ready());
}

TEST_F(MidiTest, UnattendedRunsWriteEveryMessageAsALine) {
    FakeMidiOut::Log log;
    // The same messages are logged whether or not the device opens. The shared log is not checked
    // here, only the dialog lines.
    for (bool device : {true, false}) {
        auto rt = runtimeWith(log, device);
        clMIDI& m = Midi(*rt);
        m.SetType(1);
        m.PlayNote(60, 50);
        m.PlayNote(0, 50);
        // Each message is logged as its packed number in decimal: 461 is the instrument change,
        // 5913757 note 60 at velocity 90, and 15517 the stop with velocity 0.
        EXPECT_EQ(lines(*rt, QStringLiteral("midi")),
                  (QStringList{QStringLiteral(R"({"kind":"midi","text":"461"})"),
                               QStringLiteral(R"({"kind":"midi","text":"5913757"})"),
                               QStringLiteral(R"({"kind":"midi","text":"15517"})")}))
            << "device " << device;
        // A missing device is no error: no box.
        EXPECT_TRUE(lines(*rt, QStringLiteral("message")).isEmpty());
        // Ready() follows only whether the device opened.
        EXPECT_EQ(m.Ready(), device);
    }
    auto rt = runtimeWith(log);
    // Once batch is turned off, notes are no longer logged as "midi" lines.
    rt->options.batch = false;
    Midi(*rt).PlayNote(60, 50);
    EXPECT_TRUE(lines(*rt, QStringLiteral("midi")).isEmpty());
}

TEST_F(MidiTest, MissingSynthesizerIsReportedOnceNamingThePackage) {
    auto rt = makeRuntime();
    // The factory names a library that does not exist, so every attempt to open fails.
    Midi(*rt).setOutputFactory([](Runtime&) {
        SynthOptions o;
        o.library = "libbrenko-no-such-synth.so.3";
        o.soundFont = DefaultSoundFonts().value(0);
        return std::make_unique<SynthMidiOut>(o);
    });
    clMIDI& m = Midi(*rt);
    m.SetType(1);
    m.PlayNote(60, 50);
    m.PlayNote(0, 50);
    // Three calls needed the output and all three failed to open it, yet the checks below expect
    // exactly one message box.
    EXPECT_FALSE(m.Ready());
    const QStringList boxes = lines(*rt, QStringLiteral("message"));
    ASSERT_EQ(boxes.size(), 1);
    // The message names the package to install, not the missing library file.
    EXPECT_TRUE(boxes[0].contains(u"libfluidsynth3")) << boxes[0].toStdString();
    EXPECT_EQ(lines(*rt, QStringLiteral("midi")).size(), 3);   // the notes are still shown
}

TEST_F(MidiTest, SoundFontOfTheSettingsFileWins) {
    // Skipped without a working synthesizer, so the failure seen below comes from the SoundFont
    // named in the settings, not from a missing library.
    if (!synthInstalled()) GTEST_SKIP() << "FluidSynth or its SoundFont is not installed";
    auto rt = makeRuntime();
    // The file has the .sf2 name but no SoundFont content.
    writeFile(QStringLiteral("kein.sf2"), "no SoundFont at all");
    const QString settings = rt->paths().toNative(rt->paths().settingsFile());
    // The settings file stores the path in its Windows form with CRLF line ends. It is written
    // atomically before the runtime first opens MIDI.
    ASSERT_TRUE(IniStorage::writeAtomic(settings, "[Sound]\r\nSoundFont=" +
                                                      rt->paths().toWindows(path(QStringLiteral("kein.sf2"))).toUtf8() +
                                                      "\r\n").ok);
    Midi(*rt).PlayNote(60, 50);
    EXPECT_FALSE(Midi(*rt).Ready());
    const QStringList boxes = lines(*rt, QStringLiteral("message"));
    ASSERT_EQ(boxes.size(), 1);
    // A bad SoundFont from the settings gives a message naming the SoundFont package, even though
    // the default SoundFont is installed.
    EXPECT_TRUE(boxes[0].contains(u"timgm6mb-soundfont")) << boxes[0].toStdString();
}

TEST_F(MidiTest, SoundFontFilesAreCheckedBeforeLoading) {
    // An explicit length is needed because the size field holds zero bytes. "RIFF", a size, then
    // the form type "sfbk" is what makes a file count as a SoundFont here; "WAVE" as form type
    // does not.
    writeFile(QStringLiteral("good.sf2"), QByteArray("RIFF\x10\0\0\0sfbkLIST", 16));
    writeFile(QStringLiteral("wave.sf2"), QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16));
    writeFile(QStringLiteral("short.sf2"), "RIFF");
    writeFile(QStringLiteral("empty.sf2"), "");
    // The FIFO and /dev/zero must be refused without reading. Opening the FIFO would wait for a
    // writer, and /dev/zero never ends.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo.sf2"))).constData(), 0600), 0);
    struct Case {
        QString file;
        bool ok;
    };
    const Case cases[] = {
        {path(QStringLiteral("good.sf2")), true},   {path(QStringLiteral("wave.sf2")), false},
        {path(QStringLiteral("short.sf2")), false}, {path(QStringLiteral("empty.sf2")), false},
        {path(QStringLiteral("fifo.sf2")), false},  {path(QStringLiteral("missing.sf2")), false},
        {dir_.path(), false},                       {QStringLiteral("/dev/zero"), false},
        {QString(), false},
    };
    // A null path, a missing file and a directory all give false, not an error.
    for (const Case& c : cases) EXPECT_EQ(IsSoundFontFile(c.file), c.ok) << c.file.toStdString();
}

TEST_F(MidiTest, InstrumentNamesBesideTheRuntime) {
    struct Case {
        const char* what;
        QByteArray ini;
        QStringList names;
    };
    // Keys 0 to 210 are written with no gap, but only names for keys 0 to 200 are expected, so the
    // list stops at 201 entries.
    QByteArray many = "[Typen]\r\n";
    QStringList manyNames;
    for (int i = 0; i <= 210; ++i) {
        many += QByteArray::number(i) + "=I" + QByteArray::number(i) + "\r\n";
        if (i <= 200) manyNames << QStringLiteral("I%1").arg(i);
    }
    const Case cases[] = {
        {"up to the first gap, Windows-1252 text", "[Typen]\r\n0=Fl\xfc" "gel\r\n1=Klavier\r\n2=E-Piano\r\n4=Orgel\r\n",
         {QString::fromUtf8("Flügel"), QStringLiteral("Klavier"), QStringLiteral("E-Piano")}},
        {"keys in any order and case of the section", "[typen]\r\n1=B\r\n0=A\r\n", {QStringLiteral("A"), QStringLiteral("B")}},
        {"an empty name ends the list", "[Typen]\r\n0=A\r\n1=\r\n2=C\r\n", {QStringLiteral("A")}},
        {"no key 0", "[Typen]\r\n1=B\r\n", {}},
        {"another section", "[Sonst]\r\n0=A\r\n", {}},
        {"no more than keys 0 to 200", many, manyNames},
    };
    for (const Case& c : cases) {
        writeFile(QStringLiteral("MidiTypen.INI"), c.ini);
        // The parsed INI is cached between runtimes, so without clearing the cache each case would
        // see the file from the case before.
        IniStorage::clearCache();
        auto rt = makeRuntime();
        EXPECT_EQ(Midi(*rt).GetTypeNames(), c.names) << c.what;
    }
    // Without the file at all, the list is empty.
    QFile::remove(path(QStringLiteral("MidiTypen.INI")));
    IniStorage::clearCache();
    auto rt = makeRuntime();
    EXPECT_TRUE(Midi(*rt).GetTypeNames().isEmpty());
}

// The largest absolute sample; 0 for an empty buffer.
double peakOf(const std::vector<float>& v) {
    double p = 0;
    for (float s : v) p = std::max(p, double(std::fabs(s)));
    return p;
}

TEST_F(MidiTest, FluidSynthSoundsTheNote) {
    if (!synthInstalled()) GTEST_SKIP() << "FluidSynth or its SoundFont is not installed";
    // With the Manual sink nothing plays on its own. Audio is made only when render is called, one
    // block of 4410 frames at a time.
    SynthMidiOut out(synth(SynthOptions::Sink::Manual));
    ASSERT_TRUE(out.open());
    std::vector<float> left(4410), right(4410);
    ASSERT_TRUE(out.render(left.data(), right.data(), 4410));
    EXPECT_LT(peakOf(left), 1e-4);   // silent before the note
    // Program change to instrument 0, then note 60 at full velocity on channel 14, built by
    // clMIDI::Pack as the runtime would send them.
    out.send(clMIDI::Pack(205, 0, 0));
    out.send(clMIDI::Pack(157, 60, 127));
    double peak = 0;
    for (int block = 0; block < 3; ++block) {
        ASSERT_TRUE(out.render(left.data(), right.data(), 4410));
        peak = std::max({peak, peakOf(left), peakOf(right)});
    }
    EXPECT_GT(peak, 0.01);
    // Velocity 0 ends the note: after its release it falls silent.
    out.send(clMIDI::Pack(157, 60, 0));
    // Thirty more blocks give the note's release time to die away. Only the last block is checked.
    for (int block = 0; block < 30; ++block) out.render(left.data(), right.data(), 4410);
    EXPECT_LT(peakOf(left), 0.001);
    out.close();
    // After close, render fails instead of filling the buffers.
    EXPECT_FALSE(out.render(left.data(), right.data(), 4410));
}

TEST_F(MidiTest, WithoutAudioDeviceTheSynthPlaysIntoNothingAtRealTime) {
    if (!synthInstalled()) GTEST_SKIP() << "FluidSynth or its SoundFont is not installed";
    std::atomic<long> frames{0};
    std::atomic<bool> heard{false};
    SynthOptions o = synth(SynthOptions::Sink::Silent);
    // The tap is called from the synth's own thread, which is why the frame count and the flag are
    // atomics.
    o.tap = [&](const float* l, const float* r, int n) {
        frames += n;
        for (int i = 0; i < n; ++i)
            if (std::fabs(l[i]) > 0.01f) heard = true;
    };
    SynthMidiOut out(o);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(out.open());
    out.send(clMIDI::Pack(157, 60, 127));
    // Waits at most 2 s, in 10 ms steps, for an audible sample.
    for (int i = 0; i < 200 && !heard; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(heard.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    out.close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Paced like a sound card, not as fast as the processor renders.
    EXPECT_GT(frames.load(), 0);
    // No more frames than the elapsed time allows at the sample rate, plus 50 ms of slack. A
    // thread rendering as fast as it can would go far past this.
    EXPECT_LE(double(frames.load()), (seconds + 0.05) * SynthMidiOut::kSampleRate);
    // Frames stop growing after close, which shows that close ended the rendering thread.
    const long after = frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(frames.load(), after);   // the thread ended with the output
}

// The synthesizer's file player sounds a file's note for as long as the
// file holds it, then falls silent; a file stopped leaves no note sounding.
TEST_F(MidiTest, FluidSynthPlaysAFile) {
    if (!synthInstalled()) GTEST_SKIP() << "FluidSynth or its SoundFont is not installed";
    SynthMidiOut out(synth(SynthOptions::Sink::Manual));
    ASSERT_TRUE(out.canPlayFiles());
    // Playing a file needs an open output; before open it is refused.
    EXPECT_FALSE(out.playFile(midiNote(500), 0, false)) << "closed: nothing plays";
    ASSERT_TRUE(out.open());
    ASSERT_TRUE(out.playFile(midiNote(500), 0, false));
    std::vector<float> left(4410), right(4410);
    double during = 0;
    // Four blocks of 4410 frames are 0.4 s, inside the 500 ms note.
    for (int block = 0; block < 4; ++block) {   // 0.4 s
        ASSERT_TRUE(out.render(left.data(), right.data(), 4410));
        during = std::max({during, peakOf(left), peakOf(right)});
    }
    EXPECT_GT(during, 0.01);
    for (int block = 0; block < 30; ++block) out.render(left.data(), right.data(), 4410);
    EXPECT_LT(peakOf(left), 0.001);
    // Stopped in the middle, nothing keeps sounding.
    ASSERT_TRUE(out.playFile(midiNote(5000), 0, false));
    for (int block = 0; block < 3; ++block) out.render(left.data(), right.data(), 4410);
    out.stopFile();
    for (int block = 0; block < 30; ++block) out.render(left.data(), right.data(), 4410);
    EXPECT_LT(peakOf(left), 0.001);
}

TEST(MidiFile, TimingFromTheTempoMap) {
    // midiNote(1000) is a one-note file lasting 1000 ms, with 192 ticks (checked below). A 14-byte
    // header chunk is followed by the 8-byte track header.
    const QByteArray note = midiNote(1000);
    auto withTempo = [&](uint32_t usPerQuarter) {
        QByteArray b = note;
        // The track's first event is a tempo meta event: delta, FF 51 03, then the three tempo
        // bytes at offsets +4..+6. Raising the tempo value to 1000000 µs per quarter doubles the
        // length to 2000 ms.
        b[14 + 8 + 4] = char(usPerQuarter >> 16);
        b[14 + 8 + 5] = char(usPerQuarter >> 8);
        b[14 + 8 + 6] = char(usPerQuarter);
        return b;
    };
    auto withDivision = [&](uint16_t d) {
        QByteArray b = note;
        // Bytes 12 and 13 of the header hold the division.
        b[12] = char(d >> 8);
        b[13] = char(d);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        int64_t lengthMs;   // -1: refused
    };
    const Case cases[] = {
        {"one note of a second", note, 1000},
        {"half the tempo", withTempo(1000000), 2000},
        {"25 frames of 40 ticks a second", withDivision(uint16_t((256 - 25) << 8 | 40)), 192 * 1000 / 1000},
        {"empty", QByteArray(), -1},
        {"no header", QByteArray("MTrk") + note.mid(4), -1},
        {"division 0", withDivision(0), -1},
        {"track cut short", note.left(note.size() - 3), -1},
        {"header only", note.left(14), -1},
        {"running status with none before", [&] { QByteArray b = note; b[14 + 8 + 8] = 0x10; return b; }(), -1},
    };
    for (const Case& c : cases) {
        const auto t = ParseMidiFile(c.bytes);
        EXPECT_EQ(t ? t->lengthMs : -1, c.lengthMs) << c.what;
    }
    const auto t = ParseMidiFile(note);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ticks, 192);
    // Halfway in time is halfway in ticks: 500 ms is 96 of 192. Times past the end clamp to the
    // last tick, and negative times to 0.
    EXPECT_EQ(t->tickAt(500), 96);
    EXPECT_EQ(t->tickAt(99999), 192);
    EXPECT_EQ(t->tickAt(-5), 0);
}

// A MIDI file through the sound device: its length from the file, playing
// on the clock, and a waited play that lasts it.
TEST_F(MidiTest, AMidiFilePlaysThroughTheSoundDevice) {
    if (!synthInstalled()) GTEST_SKIP() << "FluidSynth or its SoundFont is not installed";
    {
        // Writes a 1.5 s file and a copy cut to 30 bytes. The block closes both files before the
        // script runs.
        auto rt = makeRuntime();
        QFile f(rt->paths().driveC() + QStringLiteral("/lied.mid"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(midiNote(1500));
        QFile bad(rt->paths().driveC() + QStringLiteral("/kaputt.mid"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(midiNote(1500).left(30));
    }
    QElapsedTimer t;
    t.start();
    ScriptResult r = run(QString::fromUtf8(".title T\n"
                                           "sound C:\\lied.mid|F\n"
                                           "set MULTIMEDIA=capability mysound can play\n"
                                           "set S1=[SOUND.STATUS]§[SOUND.SPIELDAUER]§[MULTIMEDIA]\n"
                                           "sound |U\n"
                                           "set S2=[SOUND.STATUS]\n"
                                           "sound C:\\lied.mid|FW\n"
                                           "set S3=[SOUND.STATUS]§[SOUND.POSITION]\n"
                                           "sound C:\\kaputt.mid|F\n"
                                           "set S4=[SOUND.STATUS]\n"));
    // The waited play (FW) must last close to the file's 1.5 s, with 50 ms of slack.
    EXPECT_GE(t.elapsed(), 1450);
    // The length is formatted by the runtime's own number formatting, so the expected text matches
    // its decimal form.
    const QString len = NumberToText(1.5);
    EXPECT_EQ(r.var(QStringLiteral("S1")), QString::fromUtf8("playing§") + len + QString::fromUtf8("§true"));
    EXPECT_EQ(r.var(QStringLiteral("S2")), QStringLiteral("paused"));
    EXPECT_EQ(r.var(QStringLiteral("S3")), QString::fromUtf8("stopped§") + len);
    EXPECT_EQ(r.var(QStringLiteral("S4")), QString());   // a broken file: the device's error box, no device
    // The cut file gives exactly one message, the bad-file media error, and leaves the status
    // empty.
    EXPECT_EQ(r.messages(), QStringList{MediaErrorText(kMediaBadFile)});
}

// With a sound server the notes go to it: a PulseAudio daemon of the test's
// own with a null sink, recorded from the sink's monitor (skipped without
// pulseaudio and parec).
TEST_F(MidiTest, NotesReachTheSoundServer) {
    if (!synthInstalled()) GTEST_SKIP() << "FluidSynth or its SoundFont is not installed";
    TestSoundServer sound;
    QString why;
    // The test's own sound server. It is skipped if it cannot be started.
    if (!sound.start(why)) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(sound.startRecording());
    const QString address = sound.address();
    // PULSE_SERVER sends the synth's output to this server. The scope guard removes the variable
    // again even if an assertion returns early.
    qputenv("PULSE_SERVER", address.toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("PULSE_SERVER"); });
    {
        SynthMidiOut out(synth(SynthOptions::Sink::Device));
        ASSERT_TRUE(out.open());
        EXPECT_EQ(out.driver(), u"pulseaudio");
        // Waits so the stream is running before the note, so the note's start is recorded.
        QThread::msleep(300);
        out.send(clMIDI::Pack(157, 60, 127));
        // The note sounds for a second. Leaving the block destroys the output before recording
        // stops.
        QThread::msleep(1000);
    }
    // Gives the last audio time to reach the sink's monitor before the recording ends.
    QThread::msleep(300);
    qsizetype bytes = 0;
    const int peak = sound.stopRecording(&bytes);
    EXPECT_GT(bytes, 0);
    EXPECT_GT(peak, 300) << bytes << " bytes recorded";
}

}  // namespace
}  // namespace brenko::test
