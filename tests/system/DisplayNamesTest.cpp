// The names of the screen, the mouse, the keys, fonts, the clipboard and
// the joysticks, on a desktop whose answers the test knows; and the same
// screen values from the runtime started as a program.
#include <QDir>
#include <QFile>
#include <cmath>

#include "platform/Keys.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/Harness.h"
#include "core/Substitution.h"
#include "core/Variables.h"

namespace brenko::test {
namespace {

// Substitutes the screen, pointer, key, colour, font, clipboard and joystick placeholders in a
// runtime whose ScreenMetrics is 800 by 600 at 96 dpi and whose desktop is a FakeDesktop that the
// test fills and inspects. SetUp installs that desktop through prepare, so desktop stays null
// until makeRuntime or run has made a runtime. check runs every row against the same runtime, so
// what the desktop records, such as the asked points, builds up across rows. The last test starts
// the real program and fixes the screen through BRENKO_SCREEN instead.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

struct Expect {
    const char* placeholder;
    const char* value;
};

class DisplayNamesTest : public ScriptTest {
protected:
    FakeDesktop* desktop = nullptr;
    void SetUp() override {
        ScriptTest::SetUp();
        prepare = [this](Runtime& rt) {
            rt.services.screen = ScreenMetrics{800, 600, 96};
            auto d = std::make_unique<FakeDesktop>();
            desktop = d.get();
            rt.services.desktop = std::move(d);
        };
    }
    void check(Runtime& rt, const std::vector<Expect>& rows) {
        for (const Expect& e : rows) {
            QString t = q(e.placeholder);
            DoSubst(rt, t);
            EXPECT_EQ(t, q(e.value)) << e.placeholder;
        }
    }
};

TEST_F(DisplayNamesTest, ScreenValuesInMillimetres) {
    auto rt = makeRuntime();
    desktop->families = {q("Arial"), q("Courier New"), q("Zapf")};
    desktop->colour = 0x0000FF;
    desktop->setPointer(QPoint(100, 50));
    desktop->buttons = 5;
    desktop->key = 65;
    desktop->shift = 1;
    rt->services.keys.keyDown(kVkControl, kModControl);
    // Millimetres go through twips at 15 per pixel: 799 px × 15 = 11985 twips, ÷ 1440 × 25.4 =
    // 211.4 mm; 599 px gives 158.49; the pointer's 100 px gives 1500 twips, 26.46 mm. PIXELPERMM
    // is about 96 ÷ 25.4, and the colour 0x0000FF reads as 255.
    check(*rt, {
        {"[BILDSCHIRM.BREITE]", "211,4"},      // 799 px at 15 twips
        {"[BILDSCHIRM.HÖHE]", "158,49"},
        {"[BILDSCHIRM.INNENBREITE]", "211,4"}, // no panels: the whole screen
        {"[BILDSCHIRM.INNENHÖHE]", "158,49"},
        {"[BILDSCHIRM.PIXELPERMM]", "3,77952753333333"},
        {"[BILDSCHIRM.MMPERPIXEL]", "0,26458333513397"},
        {"[BILDSCHIRM.MAUSX]", "26,46"},
        {"[BILDSCHIRM.MAUSY]", "13,23"},
        {"[BILDSCHIRM.MAUSXP]", "100"},
        {"[BILDSCHIRM.MAUSYP]", "50"},
        {"[BILDSCHIRM.MAUSKNOPF]", "5"},
        {"[BILDSCHIRM.TASTE]", "17"},           // Control in our window is the lowest
        {"[BILDSCHIRM.UMSCHALTTASTE]", "3"},
        {"[BILDSCHIRM.FARBEN]", "16777216"},
        {"[FARBEN]", "16777216"},
        {"[BILDSCHIRM.FARBE 10;5]", "255"},
        {"[BILDSCHIRM.FARBE 10,5]", "255"},
        {"[BILDSCHIRM.FARBE]", "255"},
        {"[BILDSCHIRM.FARBE 5]", "BILDSCHIRM.FARBE"},
        {"[BILDSCHIRM.UNSINN]", "BILDSCHIRM.UNSINN"},
        {"[ANZAHLSCHRIFTEN]", "3"},
        {"[SCHRIFT 2]", "Courier New"},
        {"[SCHRIFT 1+2]", "Zapf"},
        {"[SCHRIFT 0]", ""},
        {"[SCHRIFT -1]", ""},
        {"[SCHRIFT 1e300]", ""},
        {"[SCHRIFT 4]", ""},
    });
    // 10 mm and 5 mm in pixels at 96 dpi, then the pointer's own pixel.
    ASSERT_EQ(desktop->asked.size(), 3u);
    // There are three asks for four FARBE rows because the one-argument row is refused before the
    // desktop is asked. 10 mm × 96 ÷ 25.4 ≈ 37.8 rounds to 38, and 5 mm ≈ 18.9 rounds to 19.
    EXPECT_EQ(desktop->asked[0], QPoint(38, 19));
    EXPECT_EQ(desktop->asked[2], QPoint(100, 50));

    // The working area is 30 px short of the screen: (570 − 1) × 15 ÷ 1440 × 25.4 = 150.55 mm.
    // With colour reset the desktop has no pixel to give, so FARBE falls back to its bare name.
    desktop->bits = 1;
    desktop->area = QRect(0, 0, 800, 570);
    desktop->colour.reset();
    check(*rt, {
        {"[FARBEN]", "16"},
        {"[BILDSCHIRM.INNENHÖHE]", "150,55"},
        {"[BILDSCHIRM.FARBE 1;1]", "BILDSCHIRM.FARBE"},
    });
    desktop->bits = 32;
    check(*rt, {{"[FARBEN]", "4294967296"}});
}

TEST_F(DisplayNamesTest, PointerMovesByMillimetresShareOrPixels) {
    // 0,5 is taken as a share of the 800 px width, giving 400 px. 10 is taken as millimetres: 10 ×
    // 96 ÷ 25.4 ≈ 37.8, giving 38 px. The P names take pixels as given.
    auto r = run(q(".title T\n"
                   "set BILDSCHIRM.MAUSX=0,5\n"
                   "set BILDSCHIRM.MAUSY=10\n"
                   "set A=[BILDSCHIRM.MAUSXP];[BILDSCHIRM.MAUSYP]\n"
                   "set BILDSCHIRM.MAUSXP=7\n"
                   "set BILDSCHIRM.MAUSYP=700\n"
                   "set B=[BILDSCHIRM.MAUSXP];[BILDSCHIRM.MAUSYP]\n"
                   "set BILDSCHIRM.MAUSKNOPF=1\n"));
    EXPECT_EQ(r.var(q("A")), q("400;38"));
    EXPECT_EQ(r.var(q("B")), q("7;700"));
    // Setting these names acts on the desktop and stores no variable of that name.
    for (const char* n : {"BILDSCHIRM.MAUSX", "BILDSCHIRM.MAUSYP", "BILDSCHIRM.MAUSKNOPF"})
        EXPECT_FALSE(r.rt->vars.contains(q(n))) << n;
}

TEST_F(DisplayNamesTest, ClipboardTextGoesAndComes) {
    // [X$] substitutes to nothing here, so the clipboard gets "Hallo " with its trailing blank.
    // NICHTLEER reads 0 before the set and -1 after it, and FORMAT stays empty.
    auto r = run(q(".title T\n"
                   "set A=[CLIPBOARDNICHTLEER]\n"
                   "set CLIPBOARD=Hallo [X$]\n"
                   "set B=[CLIPBOARD];[CLIPBOARDNICHTLEER];[CLIPBOARD FORMAT]\n"
                   "set C=[CLIPBOARD$]\n"));
    EXPECT_EQ(r.var(q("A")), q("0"));
    EXPECT_EQ(r.var(q("B")), q("Hallo ;-1;"));
    EXPECT_EQ(r.var(q("C")), q("Hallo "));
    EXPECT_FALSE(r.rt->vars.contains(q("CLIPBOARD")));
}

// Writes raw event records as device files into one folder of the test directory, and
// FolderJoysticks reads that folder.
class JoystickNamesTest : public DisplayNamesTest {
protected:
    QString folder() const { return dir_.filePath(QStringLiteral("input")); }
    void device(const QString& name, const QList<QByteArray>& events) {
        QDir().mkpath(folder());
        QFile f(folder() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QByteArray& e : events) f.write(e);
    }
};

TEST_F(JoystickNamesTest, DevicesOfAFolderInNumberOrder) {
    using J = FolderJoysticks;
    // kInit marks a value from the driver's first report and is OR-ed onto the axis or button
    // type.
    constexpr uint8_t kButton = 1, kAxis = 2, kInit = 0x80;
    // js1: two axes, a hat (x, y) and two buttons; the state after the
    // driver's first report and two later events.
    device(QStringLiteral("js1"), {J::event(0, kAxis | kInit, 0), J::event(-32767, kAxis | kInit, 1),
                                   J::event(0, kAxis | kInit, 2), J::event(0, kAxis | kInit, 3),
                                   J::event(1, kButton | kInit, 1), J::event(32767, kAxis, 0),
                                   J::event(32767, kAxis, 2), J::event(-32767, kAxis, 3)});
    // js10 sorts after js1 by its number. event3 and jsx are not counted, so ANZAHL is 2.
    device(QStringLiteral("js10"), {});
    device(QStringLiteral("event3"), {});
    device(QStringLiteral("jsx"), {});
    auto sticks = std::make_unique<J>(folder());
    // The fields are the name, axis count, button count and axis map. The four map entries are two
    // plain axes and the hat's x and y, which is why Z finds no axis.
    sticks->info[QStringLiteral("js1")] = {q("Testpad"), 4, 2, {0x00, 0x01, 0x10, 0x11}};
    sticks->info[QStringLiteral("js10")] = {q("Zweiter"), 0, 0, {}};
    J* raw = sticks.get();
    auto rt = makeRuntime();
    rt->services.joysticks = std::move(sticks);
    // Axes read as raw + 32767: X's later 32767 gives 65534, Y's -32767 gives 0, and a missing Z
    // gives the middle, 32767. The hat at x 32767 and y -32767 reads 4500. BUTTONS is a bit mask,
    // so button 1 down gives 2.
    check(*rt, {
        {"[JOYSTICK.ANZAHL]", "2"},
        {"[JOYSTICK.NAME]", "Testpad"},
        {"[JOYSTICK.NAME 99]", "Testpad"},     // a number out of range reads joystick 1
        {"[JOYSTICK.NAME 2]", "Zweiter"},
        {"[JOYSTICK.ACHSEN]", "4"},
        {"[JOYSTICK.BUTTONANZAHL]", "2"},
        {"[JOYSTICK.X]", "65534"},
        {"[JOYSTICK.Y 1]", "0"},
        {"[JOYSTICK.Z]", "32767"},             // no third axis
        {"[JOYSTICK.X 99]", "65534"},
        {"[JOYSTICK.POV]", "4500"},            // right and up
        {"[JOYSTICK.POV 2]", "65535"},
        {"[JOYSTICK.BUTTONS]", "2"},
        {"[JOYSTICK.UNSINN]", ""},
        {"[JOYSTICK.NAME 3]", ""},             // there is no third
    });
    (void)raw;
    // Without joysticks there is nothing to read.
    rt->services.joysticks = std::make_unique<J>(dir_.filePath(QStringLiteral("leer")));
    // The folder is empty, so there are no devices: the count is 0 and the other names give empty
    // text.
    check(*rt, {{"[JOYSTICK.ANZAHL]", "0"}, {"[JOYSTICK.X]", ""}, {"[JOYSTICK.NAME]", ""}});
}

// The runtime as a program: BRENKO_SCREEN fixes what it measures with.
class ScreenProgramTest : public ScriptTest {};

// The environment gives the same 800x600@96 as the in-process rows, so the same millimetre values
// appear. The Windows names come out as fixed texts, and the JSON output doubles their
// backslashes.
TEST_F(ScreenProgramTest, ScreenOfTheEnvironment) {
    const QString script = build(q(".title T\n"
                                     "msg [BILDSCHIRM.BREITE] [BILDSCHIRM.HÖHE] [BILDSCHIRM.INNENBREITE] "
                                     "[BILDSCHIRM.PIXELPERMM] [WINDIR] [%SYSTEMROOT%] [%OS%]\n"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("BRENKO_SCREEN"), QStringLiteral("800x600@96"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    const ProcessResult r = runProcess({QStringLiteral("--batch"), script}, env);
    ASSERT_EQ(r.status, 7) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(q("\"text\":\"211,4 158,49 211,4 3,77952753333333 C:\\\\WINDOWS\\\\ C:\\\\WINDOWS Windows_NT\"")))
        << r.out.toStdString();
}

}  // namespace
}  // namespace brenko::test
