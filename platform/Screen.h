// The screen as scripts measure it: positions are millimetres, 1 mm is
// 56.692913 twips (exactly) and twips become pixels through the screen's
// dots per inch (15 twips per pixel at 96 dpi). Every conversion between the
// three goes through the functions here.
#pragma once
#include <QString>
#include <optional>

namespace brenko {

inline constexpr double kTwipsPerMm = 56.692913;
inline constexpr double kTwipsPerInch = 1440.0;

struct ScreenMetrics {
    int widthPx = 1024;
    int heightPx = 768;
    double dpi = 96;

    double twipsPerPixel() const { return kTwipsPerInch / dpi; }
    double mmToTwips(double mm) const { return mm * kTwipsPerMm; }
    double twipsToMm(double twips) const { return twips / kTwipsPerMm; }
    double twipsToPx(double twips) const { return twips / twipsPerPixel(); }
    double pxToTwips(double px) const { return px * twipsPerPixel(); }
    double mmToPx(double mm) const { return twipsToPx(mmToTwips(mm)); }
    double pxToMm(double px) const { return twipsToMm(pxToTwips(px)); }
    double widthTwips() const { return pxToTwips(widthPx); }
    double heightTwips() const { return pxToTwips(heightPx); }
};

// "WIDTHxHEIGHT@DPI" (BRENKO_SCREEN), e.g. "1280x1024@120"; "@DPI" may be
// left out (96). Nothing when the text is not of that form or out of range.
std::optional<ScreenMetrics> ParseScreenSpec(const QString& spec);

// The screen BRENKO_SCREEN fixes; nothing when it is unset or invalid
// (*invalid tells which).
std::optional<ScreenMetrics> ScreenFromEnvironment(bool* invalid = nullptr);

}  // namespace brenko
