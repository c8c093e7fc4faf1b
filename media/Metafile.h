// Windows metafiles played by our own code over QPainter: the 16-bit
// records (WMF, with or without the 22-byte placeable header) and the
// enhanced ones (EMF). Only the drawing a picture needs is played: mapping,
// pens, brushes, fonts, lines, figures, text and bitmaps. Unknown records
// are skipped; a record whose size cannot be right ends the playback with
// what was drawn so far.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace brenko {

enum class MetafileKind { None, Wmf, PlaceableWmf, Emf };

// What the bytes begin with.
MetafileKind MetafileKindOf(const QByteArray& bytes);

// The metafile's natural size in pixels at 96 dpi: a placeable file's
// bounding box in its units per inch, an enhanced file's frame (0.01 mm),
// a plain file's window extent. Empty when there is none or it is beyond
// maxSide on a side or maxBytes as a 32-bit image.
QSize MetafileSize(const QByteArray& bytes, int maxSide, qint64 maxBytes);

// The metafile drawn at its natural size on a transparent background
// (ARGB32 premultiplied); null when it has no size within the limits.
QImage RenderMetafile(const QByteArray& bytes, int maxSide, qint64 maxBytes);

}  // namespace brenko
