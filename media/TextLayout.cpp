/*
 * Converts millimetre-based text commands into Surface calls: it builds the font for rotated text
 * and turns positions and widths into device pixels.
 */
#include "media/TextLayout.h"

#include <QGuiApplication>
#include <cmath>

namespace brenko {

QFont SetRotatedFont(const QString& name, bool bold, bool italic, bool underline) {
    QFont f = name.trimmed().isEmpty() ? QGuiApplication::font() : QFont(name);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setFixedPitch(false);
    return f;
}

void DrawRotatedText(Surface& target, const QFont& font, const QString& text, double xMm, double yMm, double angle,
                     double points) {
    // Non-finite angles draw unturned, and sizes outside 0 to 1639 points, NaN included, become
    // 10.
    if (!std::isfinite(angle)) angle = 0;
    if (!(points > 0 && points < 1639)) points = 10;
    // The font is swapped for this call only, so later text keeps the surface's own font.
    const QFont saved = target.font;
    target.font = font;
    target.rotatedText(text, target.mmToPx(xMm, yMm), angle, points);
    target.font = saved;
}

void DrawColumnText(Surface& target, const QString& text, double widthMm, int alignment) {
    const int width = target.mmToPxX(widthMm);
    // A width that rounds to zero or less falls back to plain print.
    if (width <= 0) target.print(text, false);
    else target.columnText(text, width, alignment);
}

}  // namespace brenko
