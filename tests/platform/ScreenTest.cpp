// Millimetres, twips and pixels, and the screen a runtime measures with.
#include <gtest/gtest.h>

#include "platform/Screen.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

// mmToPx is mm / 25.4 * dpi, so 10 mm at 96 dpi gives 37.7953 px; twips use 56.692913 per mm,
// which is 1440 / 25.4, whatever the dpi.
TEST(ScreenTest, MillimetresToPixelsAndBack) {
    struct Case {
        double mm, dpi, px;
    };
    const Case cases[] = {
        {25.4, 96, 96},      {25.4, 120, 120},   {10, 96, 37.7953},  {10, 120, 47.2441},
        {0, 96, 0},          {-5, 96, -18.8976}, {297, 96, 1122.52}, {1, 120, 4.72441},
    };
    for (const Case& c : cases) {
        ScreenMetrics m;
        m.dpi = c.dpi;
        EXPECT_NEAR(m.mmToPx(c.mm), c.px, 1e-3) << c.mm << " mm at " << c.dpi;
        EXPECT_NEAR(m.pxToMm(m.mmToPx(c.mm)), c.mm, 1e-9);
        EXPECT_NEAR(m.mmToTwips(c.mm), c.mm * 56.692913, 1e-9);
    }
    // A default ScreenMetrics gives 15 twips per pixel, which is 1440 twips per inch at 96 dpi.
    EXPECT_DOUBLE_EQ(ScreenMetrics{}.twipsPerPixel(), 15);
}

TEST(ScreenTest, ScreenSpecs) {
    struct Case {
        const char* text;
        int w, h;
        double dpi;   // 0: refused
    };
    // Accepted: WIDTHxHEIGHT with an optional @DPI, surrounding spaces and a capital X; without @
    // the dpi is 96. Refused: a zero, non-numeric or out-of-range size, a dpi of 0 or nan, a
    // second @, and empty text.
    const Case cases[] = {
        {"1280x1024@120", 1280, 1024, 120}, {"800x600", 800, 600, 96}, {" 640X480@72 ", 640, 480, 72},
        {"0x600", 0, 0, 0},                 {"abc", 0, 0, 0},          {"1e12x5", 0, 0, 0},
        {"800x600@0", 0, 0, 0},             {"800x600@nan", 0, 0, 0},  {"40000x10", 0, 0, 0},
        {"800x600@96@1", 0, 0, 0},          {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto m = ParseScreenSpec(QString::fromUtf8(c.text));
        ASSERT_EQ(m.has_value(), c.dpi > 0) << c.text;
        if (!m) continue;
        EXPECT_EQ(m->widthPx, c.w) << c.text;
        EXPECT_EQ(m->heightPx, c.h) << c.text;
        EXPECT_EQ(m->dpi, c.dpi) << c.text;
    }
}

class ScreenRunTest : public ScriptTest {};

TEST_F(ScreenRunTest, ScreenVariableSetsTheScaleOfARun) {
    // A gets the length of 96 pixels, shown with a decimal comma under the German LANG: 25,4 at
    // the default screen, 20,32 with 120 dpi (96 / 120 * 25.4).
    build(QStringLiteral(".title T\nset A=96pixel|C\nmsg [A]\n"), QStringLiteral("s.vkt"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    auto plain = runProcess({QStringLiteral("--batch"), path(QStringLiteral("s.vkt"))}, env);
    EXPECT_TRUE(plain.out.contains(QStringLiteral("\"text\":\"25,4"))) << plain.out.toStdString();
    env.insert(QStringLiteral("BRENKO_SCREEN"), QStringLiteral("1280x1024@120"));
    auto wide = runProcess({QStringLiteral("--batch"), path(QStringLiteral("s.vkt"))}, env);
    EXPECT_TRUE(wide.out.contains(QStringLiteral("\"text\":\"20,32"))) << wide.out.toStdString();
    // An unusable BRENKO_SCREEN is ignored with a warning on stderr naming the variable, and the
    // run keeps the default scale.
    env.insert(QStringLiteral("BRENKO_SCREEN"), QStringLiteral("riesig"));
    auto bad = runProcess({QStringLiteral("--batch"), path(QStringLiteral("s.vkt"))}, env);
    EXPECT_TRUE(bad.out.contains(QStringLiteral("\"text\":\"25,4"))) << bad.out.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral("BRENKO_SCREEN"))) << bad.err.toStdString();
}

}  // namespace
}  // namespace brenko::test
