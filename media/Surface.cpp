/*
 * Implements the drawing surface shared by view windows and the printer. The lasting properties
 * (pen, fill, draw mode, font, and a text position kept in twips) become QPainter state just
 * before each figure or text is drawn. Figure and text methods get a painter through painter(),
 * which opens the device lazily through the subclass's beginPainter and keeps it open until end().
 * They then set their own composition mode, draw, and report the affected rectangle through
 * touched(). Pixel reads, flood fill and clear work on the image directly, so they close the
 * painter first. ImageSurface asks its callback for the image each time painting begins, and
 * passes touched rectangles to its repaint callback.
 */
#include "media/Surface.h"

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <vector>

namespace brenko {

int RoundPx(double v) {
    // The test v == v fails only for NaN, which becomes 0.
    if (!(v == v)) return 0;
    // Clamping before the int conversion keeps the conversion defined for infinities and huge
    // values; for example, 1e9 yields 100000.
    v = std::clamp(v, -double(kSurfaceMaxPx), double(kSurfaceMaxPx));
    return int(std::nearbyint(v));   // the default rounding mode: halves to even
}

// Red is the low byte: 0x0000FF gives pure red, and 0xFF0000 gives pure blue.
QColor ColourFromPacked(uint32_t packed) {
    return QColor(int(packed & 0xFF), int(packed >> 8 & 0xFF), int(packed >> 16 & 0xFF));
}

// Alpha is dropped, so a round trip through ColourFromPacked keeps only red, green and blue.
uint32_t PackedFromColour(const QColor& c) {
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

// A non-positive twips-per-pixel value falls back to 15 on that axis, so the unit conversions
// never divide by zero or scale by a negative number.
Surface::Surface(double tx, double ty) : twipsPerPxX(tx > 0 ? tx : 15), twipsPerPxY(ty > 0 ? ty : 15) {
    font = QFont(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
}

Surface::~Surface() { end(); }

void Surface::end() {
    if (painter_.isActive()) painter_.end();
}

// Once the painter is active it stays active across calls until end(). This returns null when the
// subclass has no device to begin on, and every caller returns early in that case.
QPainter* Surface::painter() {
    if (!painter_.isActive()) {
        if (!beginPainter(painter_)) return nullptr;
        painter_.setRenderHint(QPainter::Antialiasing, false);
        // Text antialiasing is on only where there is no image to read back; image pixels stay
        // unsmoothed.
        painter_.setRenderHint(QPainter::TextAntialiasing, !image());
    }
    return &painter_;
}

// Each edge is rounded on its own, so rectangles that meet in millimetres meet in pixels. QRect's
// corner form is inclusive, hence the r - 1 and b - 1. For example, at 4 px per mm, x = 1 and w =
// 2 give l = 4 and r = 12, covering pixels 4 to 11.
QRect Surface::mmRect(double x, double y, double w, double h) const {
    const int l = mmToPxX(x), t = mmToPxY(y), r = mmToPxX(x + w), b = mmToPxY(y + h);
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// The width is clamped between 1 and the surface's larger side. A one-pixel pen becomes a Qt
// cosmetic pen (width 0), which can take the dash styles. Wider pens get round caps. Styles 0 and
// 6, and unknown styles, stay solid.
QPen Surface::pen(const QColor& c) const {
    if (penStyle == 5) return QPen(Qt::NoPen);
    const int width = std::clamp(penWidth, 1, std::max(1, std::max(sizePx().width(), sizePx().height())));
    QPen p(c, width == 1 ? 0 : width);
    p.setJoinStyle(Qt::MiterJoin);
    p.setCapStyle(width == 1 ? Qt::FlatCap : Qt::RoundCap);
    // Wide pens draw solid whatever their style.
    if (width == 1) {
        switch (penStyle) {
        case 1: p.setStyle(Qt::DashLine); break;
        case 2: p.setStyle(Qt::DotLine); break;
        case 3: p.setStyle(Qt::DashDotLine); break;
        case 4: p.setStyle(Qt::DashDotDotLine); break;
        default: break;
        }
    }
    return p;
}

// kFillTransparent and any value outside 0 to 7 give no brush. Styles 2 to 7 hatch in the fill
// colour.
QBrush Surface::brush() const {
    switch (fillStyle) {
    case kFillSolid: return QBrush(fill);
    case 2: return QBrush(fill, Qt::HorPattern);
    case 3: return QBrush(fill, Qt::VerPattern);
    case 4: return QBrush(fill, Qt::BDiagPattern);
    case 5: return QBrush(fill, Qt::FDiagPattern);
    case 6: return QBrush(fill, Qt::CrossPattern);
    case 7: return QBrush(fill, Qt::DiagCrossPattern);
    default: return QBrush(Qt::NoBrush);
    }
}

void Surface::prepare(QPainter& p, const QColor& penColour, bool withBrush) {
    // XOR only means something on pixels we own; a printer draws in copy mode.
    p.setCompositionMode(drawMode == kDrawXorPen && image() ? QPainter::RasterOp_SourceXorDestination
                                                            : QPainter::CompositionMode_SourceOver);
    // The pen colour is the caller's choice (fore for most figures). Open figures such as lines
    // pass withBrush false.
    p.setPen(pen(penColour));
    p.setBrush(withBrush ? brush() : QBrush(Qt::NoBrush));
}

// Qt outlines a rectangle on its right and bottom edge; ours stop before them.
static QRect outlineRect(const QRect& r) {
    const QRect n = r.normalized();
    // Width and height shrink by one so that drawRect's outline lands on the last included pixel,
    // and they are clamped at 0 for empty rectangles. For example, a 10x10 rectangle at (0,0) is
    // outlined on pixels 0 to 9.
    return QRect(n.left(), n.top(), std::max(0, n.width() - 1), std::max(0, n.height() - 1));
}

// The fill uses fillRect over the whole normalized rectangle, and the outline is drawn separately
// with no brush, so fill and outline do not interact.
void Surface::box(const QRect& r, const QColor& colour) {
    QPainter* p = painter();
    if (!p) return;
    const QRect n = r.normalized();
    QBrush b = brush();
    p->setCompositionMode(drawMode == kDrawXorPen && image() ? QPainter::RasterOp_SourceXorDestination
                                                             : QPainter::CompositionMode_SourceOver);
    if (b.style() != Qt::NoBrush) p->fillRect(n, b);
    if (penStyle != 5) {
        p->setPen(pen(colour));
        p->setBrush(Qt::NoBrush);
        // A rectangle one pixel thin would collapse under outlineRect, so it is drawn as a line.
        if (n.width() <= 1 || n.height() <= 1) p->drawLine(n.topLeft(), n.bottomRight());
        else p->drawRect(outlineRect(n));
    }
    // The touched area grows by the pen width on every side to cover wide strokes.
    touched(n.adjusted(-penWidth, -penWidth, penWidth, penWidth));
}

void Surface::line(QPoint from, QPoint to, const QColor& colour) {
    QPainter* p = painter();
    if (!p) return;
    prepare(*p, colour, false);
    if (from == to) p->drawPoint(from);
    else p->drawLine(from, to);
    touched(QRect(from, to).normalized().adjusted(-penWidth, -penWidth, penWidth, penWidth));
}

void Surface::ellipse(const QRect& r) {
    QPainter* p = painter();
    if (!p) return;
    prepare(*p, fore, true);
    p->drawEllipse(outlineRect(r));
    touched(r.normalized().adjusted(-penWidth, -penWidth, penWidth, penWidth));
}

void Surface::pie(const QRect& r, double a1, double a2, bool chord) {
    QPainter* p = painter();
    if (!p) return;
    prepare(*p, fore, true);
    // Qt counts sixteenths of a degree counter-clockwise from three o'clock.
    double span = std::fmod(a2 - a1, 360.0);
    // fmod keeps the sign of a2 - a1, so zero or negative spans wrap upward. Equal angles give a
    // full 360, and a1 = 90 with a2 = 0 gives 270.
    if (span <= 0) span += 360.0;
    const int start = int(std::lround((90.0 - a2) * 16)), len = int(std::lround(span * 16));
    const QRect o = outlineRect(r);
    if (chord) p->drawChord(o, start, len);
    else p->drawPie(o, start, len);
    touched(r.normalized().adjusted(-penWidth, -penWidth, penWidth, penWidth));
}

void Surface::roundRect(const QRect& r, int cornerW, int cornerH) {
    QPainter* p = painter();
    if (!p) return;
    prepare(*p, fore, true);
    // Qt takes corner radii, so the corner width and height are halved, and their signs are
    // ignored.
    p->drawRoundedRect(outlineRect(r), std::abs(cornerW) / 2.0, std::abs(cornerH) / 2.0, Qt::AbsoluteSize);
    touched(r.normalized().adjusted(-penWidth, -penWidth, penWidth, penWidth));
}

void Surface::polygon(const QPolygon& points) {
    QPainter* p = painter();
    if (!p) return;
    prepare(*p, fore, true);
    p->drawPolygon(points);
    touched(points.boundingRect().adjusted(-penWidth, -penWidth, penWidth, penWidth));
}

QColor Surface::pixel(QPoint at) {
    QImage* img = image();
    if (!img || !img->rect().contains(at)) return Qt::black;
    // The painter is closed before the image is read directly.
    end();
    return QColor(img->pixel(at));
}

void Surface::floodFill(QPoint at) {
    QImage* img = image();
    if (!img || !img->rect().contains(at)) return;
    end();
    // The fill writes QRgb words through scanLine, which needs a 32-bit format, so any other
    // format is converted to RGB32 first.
    if (img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32)
        *img = img->convertToFormat(QImage::Format_RGB32);
    // Alpha is forced to opaque on both sides, so only the colours are compared. If the area
    // already has the fill colour, the method returns; otherwise painted runs would still match
    // the target and be pushed again without end.
    const QRgb target = img->pixel(at) | 0xFF000000u, paint = fill.rgb() | 0xFF000000u;
    if (target == paint) return;
    const int w = img->width(), h = img->height();
    auto row = [&](int y) { return reinterpret_cast<QRgb*>(img->scanLine(y)); };
    auto same = [&](QRgb c) { return (c | 0xFF000000u) == target; };
    // Scan lines: fill a run, then look for runs above and below it.
    std::vector<QPoint> stack{at};
    int minX = at.x(), maxX = at.x(), minY = at.y(), maxY = at.y();
    while (!stack.empty()) {
        const QPoint s = stack.back();
        stack.pop_back();
        QRgb* line = row(s.y());
        // A seed may have been painted by another run after it was pushed; such seeds are skipped.
        if (!same(line[s.x()])) continue;
        int l = s.x(), r = s.x();
        while (l > 0 && same(line[l - 1])) --l;
        while (r + 1 < w && same(line[r + 1])) ++r;
        for (int x = l; x <= r; ++x) line[x] = paint;
        minX = std::min(minX, l), maxX = std::max(maxX, r), minY = std::min(minY, s.y()), maxY = std::max(maxY, s.y());
        for (int dy : {-1, 1}) {
            const int y = s.y() + dy;
            if (y < 0 || y >= h) continue;
            const QRgb* other = row(y);
            // Only one seed is pushed for each run of matching pixels on the neighbouring row,
            // because x then skips to the run's end within l to r. For example, under a run from 0
            // to 9, matches at 2 to 4 and at 7 push (2,y) and (7,y).
            for (int x = l; x <= r; ++x) {
                if (!same(other[x])) continue;
                stack.push_back({x, y});
                while (x + 1 <= r && same(other[x + 1])) ++x;
            }
        }
    }
    // The touched rectangle is the bounding box of all painted runs.
    touched(QRect(QPoint(minX, minY), QPoint(maxX, maxY)));
}

// This ignores drawMode, the pen and the brush.
void Surface::fillRect(const QRect& r, const QColor& c) {
    QPainter* p = painter();
    if (!p) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(r, c);
    touched(r);
}

// Draws a frame in fixed greys: the outer ring lies on the rectangle's own edge pixels and the
// inner ring one pixel inside. In each ring, the raised bit wins when both bits are set.
void Surface::edge(const QRect& rIn, int flags) {
    QPainter* p = painter();
    if (!p) return;
    const QRect r = rIn.normalized();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor light(0xFF, 0xFF, 0xFF), face(0xC0, 0xC0, 0xC0), shadow(0x80, 0x80, 0x80), dark(0, 0, 0);
    // One ring of the frame: top and left in one colour, bottom and right in
    // the other, inset pixels inside the rectangle.
    auto ring = [&](int inset, const QColor& topLeft, const QColor& bottomRight) {
        const int l = r.left() + inset, t = r.top() + inset, rr = r.right() - inset, b = r.bottom() - inset;
        // A ring is skipped when the inset leaves no rectangle.
        if (rr < l || b < t) return;
        p->setPen(QPen(topLeft, 0));
        p->drawLine(l, t, rr, t);
        p->drawLine(l, t, l, b);
        p->setPen(QPen(bottomRight, 0));
        p->drawLine(l, b, rr, b);
        p->drawLine(rr, t, rr, b);
    };
    if (flags & kEdgeRaisedOuter) ring(0, light, dark);
    else if (flags & kEdgeSunkenOuter) ring(0, shadow, light);
    if (flags & kEdgeRaisedInner) ring(1, face, shadow);
    else if (flags & kEdgeSunkenInner) ring(1, dark, face);
    touched(r);
}

// Fills bands of flat colour across the width (bit 0) or down the height. Band i takes from + u *
// step, with step = (to - from) / bands, so the first band is already one step past from.
// Mirroring doubles the step and counts u back down after the middle. For example, red from 0 to
// 200 in 4 mirrored bands gives 100, 200, 100, 0.
void FillGradient(QPainter& p, int mode, const QColor& from, const QColor& to, const QRect& r, int bands) {
    if (r.width() <= 0 || r.height() <= 0) return;
    // Equal colours need only one band, and a band count below 1 is also treated as one.
    if (from.rgb() == to.rgb() || bands < 1) bands = 1;
    const bool across = mode & 1, mirrored = mode & 2;
    double step[3] = {double(to.red() - from.red()) / bands, double(to.green() - from.green()) / bands,
                      double(to.blue() - from.blue()) / bands};
    if (mirrored)
        for (double& s : step) s *= 2;
    const int start[3] = {from.red(), from.green(), from.blue()};
    const int size = across ? r.width() : r.height();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int i = 1; i <= bands; ++i) {
        const int u = mirrored && i > bands / 2 ? bands - i : i;
        int c[3];
        for (int k = 0; k < 3; ++k) c[k] = std::clamp(int(std::nearbyint(start[k] + u * step[k])), 0, 255);
        // Each band starts one pixel before the end of the previous one.
        const int a = std::max(0, RoundPx(double(i - 1) * size / bands) - 1), b = RoundPx(double(i) * size / bands);
        const QRect band = across ? QRect(r.left() + a, r.top(), b - a, r.height())
                                  : QRect(r.left(), r.top() + a, r.width(), b - a);
        p.fillRect(band, QColor(c[0], c[1], c[2]));
    }
}

void Surface::gradient(const QRect& r, int mode, const QColor& from, const QColor& to, int bands) {
    QPainter* p = painter();
    if (!p) return;
    FillGradient(*p, mode, from, to, r.normalized(), bands);
    touched(r.normalized());
}

void Surface::selectionFrame(QPoint a, QPoint b) {
    QPainter* p = painter();
    if (!p) return;
    const QRect r = QRect(a, b).normalized();
    // Without an image there is nothing to invert, so the frame is drawn in copy mode and a second
    // call does not remove it.
    p->setCompositionMode(image() ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    QPen dots(Qt::white, 0, Qt::DotLine);
    p->setPen(dots);
    p->setBrush(Qt::NoBrush);
    p->drawRect(outlineRect(r));
    touched(r);
}

void Surface::paint(const QImage& picture, const QRectF& target, const QRectF& source) {
    QPainter* p = painter();
    if (!p || picture.isNull()) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QRectF src = source.normalized();
    // A zero-area source selects the whole picture.
    if (src.width() <= 0 || src.height() <= 0) src = picture.rect();
    const QImage part = picture.copy(src.toRect());
    // A negative target size mirrors the picture on that axis, and then the normalized target is
    // used.
    const bool flipX = target.width() < 0, flipY = target.height() < 0;
    const QImage shown = (flipX || flipY) ? part.mirrored(flipX, flipY) : part;
    const QRectF t = target.normalized();
    // A target larger than kSurfaceMaxPx on either side draws nothing.
    if (t.width() > kSurfaceMaxPx || t.height() > kSurfaceMaxPx) return;
    // Smooth scaling is off, so enlarging repeats pixels.
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->drawImage(t, shown);
    touched(t.toAlignedRect());
}

void Surface::clear() {
    end();
    if (QImage* img = image()) {
        img->fill(background);
        touched(img->rect());
    }
    // On a surface without an image, only the text position resets.
    textX = textY = 0;
}

QPoint Surface::textPosPx() const {
    // For example, textX = 300 twips at 15 twips per pixel is pixel 20.
    return QPoint(RoundPx(textX / twipsPerPxX), RoundPx(textY / twipsPerPxY));
}

void Surface::setTextPosPx(double x, double y) {
    textX = x * twipsPerPxX;
    textY = y * twipsPerPxY;
}

// "\r\n", a lone "\r" and "\n" all break lines. A trailing break yields an empty last line, which
// still counts as a line.
static QStringList textLines(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.split(u'\n');
}

// This opens the painter as a side effect and returns null when there is no device.
QPaintDevice* Surface::metricsDevice() { return painter() ? painter_.device() : nullptr; }

QSizeF Surface::textSize(const QString& text) {
    QPaintDevice* device = metricsDevice();
    const QFontMetricsF fm = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    const QStringList lines = textLines(text);
    double w = 0;
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    // The width is that of the widest line, and the height is the line height times the number of
    // lines; "ab\r\ncde" measures as "cde" wide and two lines high.
    return QSizeF(w, fm.height() * lines.size());
}

void Surface::print(const QString& text, bool newline) {
    QPainter* p = painter();
    if (!p) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setFont(font);
    const QFontMetricsF fm(font, p->device());
    const QStringList lines = textLines(text);
    double x = textX / twipsPerPxX, y = textY / twipsPerPxY;
    QRectF drawn;
    for (int i = 0; i < lines.size(); ++i) {
        // Every line after the first starts at x = 0, one line height down.
        if (i > 0) {
            x = 0;
            y += fm.height();
        }
        const QString& l = lines[i];
        const double w = fm.horizontalAdvance(l);
        const QRectF cell(x, y, w, fm.height());
        // Each line's cell is filled with the background before its text is drawn.
        if (opaqueText) p->fillRect(cell, background);
        p->setPen(fore);
        // drawText takes the baseline, so the cell's top is moved down by the ascent.
        if (!l.isEmpty()) p->drawText(QPointF(x, y + fm.ascent()), l);
        drawn |= cell;
        x += w;
    }
    if (newline) {
        x = 0;
        y += fm.height();
    }
    // The position is written back in twips: after the last line's text, or at the start of the
    // next line when newline is set.
    setTextPosPx(x, y);
    touched(drawn.toAlignedRect());
}

void Surface::columnText(const QString& text, int widthPx, int alignment) {
    QPainter* p = painter();
    if (!p) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setFont(font);
    p->setPen(fore);
    const QPoint at = textPosPx();
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The box takes the clamped width and a fixed height of 10000 pixels. Only the area Qt reports
    // as used is touched, and the text position is not changed.
    const QRect box(at.x(), at.y(), std::clamp(widthPx, 1, kSurfaceMaxPx), 10000);
    // Any alignment value other than 1 or 2 aligns left.
    const int align = Qt::AlignTop | (alignment == 1 ? Qt::AlignHCenter : alignment == 2 ? Qt::AlignRight : Qt::AlignLeft);
    QRect used;
    p->drawText(box, align | Qt::TextWordWrap | Qt::TextExpandTabs, t, &used);
    touched(used);
}

void Surface::rotatedText(const QString& text, QPoint at, double angle, double points) {
    QPainter* p = painter();
    if (!p) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QFont f = font;
    // A point is 20 twips, so 12 points at 15 twips per pixel is 16 pixels. The result is clamped
    // to between 1 and 4096.
    f.setPixelSize(std::clamp(RoundPx(points * 20 / twipsPerPxY), 1, 4096));
    p->save();
    p->setFont(f);
    p->setPen(fore);
    p->translate(at);
    p->rotate(-angle);   // counter-clockwise on a surface whose y runs down
    const QFontMetricsF fm(f, p->device());
    p->drawText(QPointF(0, fm.ascent()), text);
    // Restoring keeps the rotation and the changed font out of later drawing on the same open
    // painter.
    p->restore();
    // The turned text can reach in any direction from its corner, so the touched square extends by
    // the text's advance plus its height each way, capped at kSurfaceMaxPx.
    const int reach = int(std::min<double>(kSurfaceMaxPx, fm.horizontalAdvance(text) + fm.height()));
    touched(QRect(at.x() - reach, at.y() - reach, 2 * reach, 2 * reach));
}

ImageSurface::ImageSurface(double tx, double ty, std::function<QImage&()> canvas,
                           std::function<void(const QRect&)> repaint)
    : Surface(tx, ty), canvas_(std::move(canvas)), repaint_(std::move(repaint)) {}

QSize ImageSurface::sizePx() const {
    // When visibleSize is set, it replaces the image size for pen clamping and millimetre extents.
    if (visibleSize) return visibleSize();
    return canvas_().size();
}

bool ImageSurface::beginPainter(QPainter& p) {
    // The image is fetched anew on every begin, so a replaced image is used, and a null image
    // gives no painter.
    QImage& img = canvas_();
    if (img.isNull()) return false;
    return p.begin(&img);
}

void ImageSurface::clear() {
    // With a clearer, the painter is still closed first and the text position resets, but no
    // rectangle is reported as touched.
    if (!clearer) return Surface::clear();
    end();
    clearer();
    textX = textY = 0;
}

void ImageSurface::touched(const QRect& r) {
    // Without a repaint callback, touched rectangles are dropped.
    if (repaint_) repaint_(r);
}

}  // namespace brenko
