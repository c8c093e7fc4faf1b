#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace brenko {

namespace {

double fixedX = 0, fixedY = 0;

// 1440 twips make an inch; without a screen (no GUI application) the common
// 96 dots per inch hold.
double fromScreen(bool horizontal) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const double dpi = horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY();
            if (dpi > 0) return 1440.0 / dpi;
        }
    }
    return 15.0;
}

}  // namespace

double TwipsPerPixelX() { return fixedX > 0 ? fixedX : fromScreen(true); }
double TwipsPerPixelY() { return fixedY > 0 ? fixedY : fromScreen(false); }

void SetTwipsPerPixel(double x, double y) {
    fixedX = x > 0 ? x : 0;
    fixedY = y > 0 ? y : 0;
}

}  // namespace brenko
