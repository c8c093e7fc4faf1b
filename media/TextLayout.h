// Text output shared by the printer and the view windows: rotated text and
// word-wrapped columns, positions in millimetres.
#pragma once
#include <QFont>
#include <QString>

#include "media/Surface.h"

namespace brenko {

// The font rotated text is drawn in; an empty name takes the application's
// font name. Weight, italic and underline as given; the size comes with the
// drawing.
QFont SetRotatedFont(const QString& name, bool bold, bool italic, bool underline);

// The text turned by angle degrees counter-clockwise about its top left
// corner at (xMm, yMm), in the font with its height in points. The text
// position does not move.
void DrawRotatedText(Surface& target, const QFont& font, const QString& text, double xMm, double yMm, double angle,
                     double points);

// Column width 0: the target's own text output at the text position, which
// moves past the text. Otherwise word-wrapped into a column of that width
// (mm) from the text position, aligned 0 left, 1 centre, 2 right; the text
// position stays.
void DrawColumnText(Surface& target, const QString& text, double widthMm, int alignment);

}  // namespace brenko
