// Surface: where scripts draw. One class behind a view window's persistent
// image and the printer page. It keeps the drawing properties that last from
// one command to the next (fill and draw mode, pen, colours, text position,
// font) and converts millimetres to device pixels. Operations take device
// pixels; rectangles exclude their right and bottom edge, as the scripts'
// coordinates always have.
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <functional>

#include "platform/Screen.h"

namespace brenko {

// Pixel coordinates are limited to this many pixels either way, so that a
// size such as W'1e9' draws what fits and allocates nothing.
inline constexpr int kSurfaceMaxPx = 100000;

// A whole number of device pixels: halves go to the even neighbour; NaN is
// 0 and huge values are limited.
int RoundPx(double v);

// Packed 0x00BBGGRR (red in the low byte) and back.
QColor ColourFromPacked(uint32_t packed);
uint32_t PackedFromColour(const QColor& c);

enum : int {
    kFillSolid = 0,
    kFillTransparent = 1,   // 2..7: horizontal, vertical, up and down diagonal, cross, diagonal cross
    kDrawCopyPen = 13,
    kDrawXorPen = 7,
};

// The edge bits of a three-dimensional frame.
enum : int { kEdgeRaisedOuter = 1, kEdgeSunkenOuter = 2, kEdgeRaisedInner = 4, kEdgeSunkenInner = 8 };

class Surface {
public:
    Surface(double twipsPerPxX, double twipsPerPxY);
    virtual ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Properties that stay between commands.
    int fillStyle = kFillTransparent;
    int drawMode = kDrawCopyPen;
    int penWidth = 1;       // pixels
    int penStyle = 0;       // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 inside solid
    QColor fore = Qt::black;
    QColor fill = Qt::black;
    QColor background = Qt::white;   // behind opaque text, and what clear() paints
    bool opaqueText = false;
    double textX = 0, textY = 0;     // twips from the top left
    QFont font;
    double twipsPerPxX, twipsPerPxY;

    // What the surface is.
    virtual bool isPrinter() const { return false; }
    // The size in device pixels.
    virtual QSize sizePx() const = 0;
    // The image behind the surface, for reading pixels; null on a printer.
    virtual QImage* image() { return nullptr; }
    // One command is done: a window lets go of its image, a printer keeps
    // its page open.
    virtual void commandDone() { end(); }
    // Lets go of the device (a window before its image is replaced).
    void end();

    // Units.
    double pxPerMmX() const { return kTwipsPerMm / twipsPerPxX; }
    double pxPerMmY() const { return kTwipsPerMm / twipsPerPxY; }
    int mmToPxX(double mm) const { return RoundPx(mm * pxPerMmX()); }
    int mmToPxY(double mm) const { return RoundPx(mm * pxPerMmY()); }
    QPoint mmToPx(double x, double y) const { return {mmToPxX(x), mmToPxY(y)}; }
    // Left, top, right and bottom each rounded on their own.
    QRect mmRect(double x, double y, double w, double h) const;
    double widthMm() const { return sizePx().width() / pxPerMmX(); }
    double heightMm() const { return sizePx().height() / pxPerMmY(); }

    // Figures. The pen is the fore colour (or the given colour) with the pen
    // width and style; the brush is the fill colour in the fill style.
    void box(const QRect& r, const QColor& colour);
    void line(QPoint from, QPoint to, const QColor& colour);
    void ellipse(const QRect& r);
    // Clockwise from angle a1 to angle a2, in degrees from twelve o'clock;
    // equal angles give the whole figure.
    void pie(const QRect& r, double a1, double a2, bool chord);
    void roundRect(const QRect& r, int cornerW, int cornerH);
    void polygon(const QPolygon& points);
    // The connected area of the colour at p takes the fill colour. Nothing
    // outside the surface or on a printer.
    void floodFill(QPoint p);
    // The colour at p; black outside or on a printer.
    QColor pixel(QPoint p);
    void edge(const QRect& r, int flags);
    // 128 bands usually; mode bit 0: left to right, bit 1: there and back.
    void gradient(const QRect& r, int mode, const QColor& from, const QColor& to, int bands);
    void fillRect(const QRect& r, const QColor& c);
    // A dotted frame drawn with XOR, so that drawing it twice removes it.
    void selectionFrame(QPoint a, QPoint b);
    // The picture's source part into the target; negative sizes mirror.
    void paint(const QImage& picture, const QRectF& target, const QRectF& source);
    // Everything drawn goes; the text position returns to the top left.
    virtual void clear();

    // Text at the text position in the font and fore colour; with newline
    // the position goes to the start of the next line, else past the text.
    // Line breaks inside the text start new lines at the left edge.
    void print(const QString& text, bool newline);
    // Word-wrapped into a column of the given width (pixels) at the text
    // position; alignment 0 left, 1 centre, 2 right. The position stays.
    void columnText(const QString& text, int widthPx, int alignment);
    // Turned by angle degrees counter-clockwise about the top left corner at
    // p, in the font with its height in points.
    void rotatedText(const QString& text, QPoint p, double angle, double points);
    // The size of a text in the surface's font, in pixels ("\r\n" breaks lines).
    QSizeF textSize(const QString& text);
    QPoint textPosPx() const;
    void setTextPosPx(double x, double y);

    // Drawn into r: a window repaints there.
    virtual void touched(const QRect& r) {}

protected:
    // Begins painting on the device; false when there is none.
    virtual bool beginPainter(QPainter& p) = 0;
    // What texts are measured against: the open device, or one that can
    // measure without being opened (a printer).
    virtual QPaintDevice* metricsDevice();
    QPainter* painter();
    QPen pen(const QColor& c) const;
    QBrush brush() const;
    void prepare(QPainter& p, const QColor& penColour, bool withBrush);
    QPainter painter_;
};

// A view window's surface over its persistent image. The image is asked for
// each time painting begins, as the window may have replaced it.
class ImageSurface : public Surface {
public:
    ImageSurface(double twipsPerPxX, double twipsPerPxY, std::function<QImage&()> canvas,
                 std::function<void(const QRect&)> repaint);
    QSize sizePx() const override;
    QImage* image() override { return &canvas_(); }
    void touched(const QRect& r) override;
    // The size text and figures measure against when it differs from the
    // image (a window smaller than what was drawn).
    std::function<QSize()> visibleSize;
    // How the window forgets its drawing (its background picture may show
    // again); without it the image is filled with the background colour.
    std::function<void()> clearer;
    void clear() override;

protected:
    bool beginPainter(QPainter& p) override;

private:
    std::function<QImage&()> canvas_;
    std::function<void(const QRect&)> repaint_;
};

// The banded colour gradient: mode bit 0 runs the bands left to right, bit 1
// mirrors the colours back at the middle.
void FillGradient(QPainter& p, int mode, const QColor& from, const QColor& to, const QRect& r, int bands);

}  // namespace brenko
