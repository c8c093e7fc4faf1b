// The screen's scale as scripts see it: positions are millimetres, and
// 1 mm = 56.692913 twips (exactly); twips become pixels through the screen's
// twips per pixel (15 at 96 dots per inch).
#pragma once

namespace brenko {

inline constexpr double kTwipsPerMm = 56.692913;

// Twips per pixel of the primary screen, or the fixed value.
double TwipsPerPixelX();
double TwipsPerPixelY();
// Fixes the scale (tests, the settings file); 0 returns to the screen's own.
void SetTwipsPerPixel(double x, double y);

}  // namespace brenko
