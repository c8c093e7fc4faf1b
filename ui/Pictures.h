// Picture sources: wherever a script names a picture (a view window, an
// element, the drawing and printing commands, BILDSPEICHERN) the name may be
// a file, an element's picture, a view window's image, the clipboard, the
// desktop, the runtime's icon, a program's icon or a playing card.
#pragma once
#include <QColor>
#include <QImage>
#include <QString>

#include "media/Picture.h"

namespace brenko {

struct Runtime;

// The picture a source names, or a null image. Transparent parts show the
// background colour (white when it is invalid). Missing windows, elements,
// files and clipboard contents all give a null image; only a card that
// cannot be drawn is reported.
QImage LoadPictureSource(Runtime& rt, const QString& source, const QColor& background);
// The same with what the picture was: icons and metafiles keep their file's
// bytes, so that they can be saved in their own format.
Picture LoadPicture(Runtime& rt, const QString& source, const QColor& background);

}  // namespace brenko
