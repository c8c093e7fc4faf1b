// The metafile player. The record layouts are the published ones of the two
// formats, read here field by field, little-endian, through one bounds-checked
// reader: a field beyond its record reads as 0, an array beyond its record is
// not drawn. Figures are built as paths in the file's logical units, mapped
// to the image by our own transform and limited to a range the rasteriser
// handles, so extreme coordinates draw what falls on the image.
//
// A small file can ask for a lot of drawing (a hundred full-frame figures in
// a kilobyte), so one picture has a budget: the pixels its figures, texts and
// bitmaps cover, clipped to the image, plus a share for every record, and a
// time limit for what that count misses. Playback ends at either, or when the
// program is asked to end, with what was drawn so far.
#include "media/Metafile.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cmath>
#include <optional>
#include <vector>

#include "media/Picture.h"
#include "platform/InputFile.h"
#include "platform/Text.h"

namespace brenko {
namespace {

// The 32-bit value that, found at offset 0, marks a 16-bit file with a 22-byte placeable header in
// front. WmfLayoutOf then reads the bounding box and units per inch from that header and starts
// the standard header after it.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;
// EmfLayoutOf compares this with the 32-bit field at offset 40, after checking that the first
// record has type 1.
constexpr quint32 kEmfSignature = 0x464D4520u;   // " EMF"
// 1 << 22 is 4,194,304 device pixels. clampPoint pulls every mapped coordinate into plus or minus
// this and turns NaN or infinity into 0, so even enormous logical values still give paths the
// painter can rasterise.
constexpr double kDeviceLimit = 1 << 22;           // device coordinates beyond this are pulled in
// save() ignores saves beyond this count, so a run of save records cannot grow saved_ without
// limit. A later restore that names a dropped state returns false and leaves the state as it is.
constexpr int kMaxSavedStates = 1024;
// addObject refuses slots at or beyond this index by returning -1. PlayEmf also caps the header's
// handle count to this value.
constexpr int kMaxObjects = 65536;

// The budget of one picture, in pixels drawn: 32 times a canvas of the
// largest size (a complex honest drawing covers its area a few times).
constexpr double kWorkBudget = 32.0 * double(kMetafileMaxBytes / 4);
// nextRecord charges this before every record, so records that draw nothing still use up the
// budget. About kWorkBudget / 256 records can be read even if none of them paints.
constexpr double kWorkPerRecord = 256;     // reading and dispatching one record
// Charged on top of the pixels the text's box covers, so many tiny or off-image texts still add
// up.
constexpr double kWorkPerText = 4096;      // a font set up for one text record
// Charged per element of the device path, so a path of a million points costs 8,000,000 even when
// it covers no pixel.
constexpr double kWorkPerPathPoint = 8;
// Measured from the Player's construction and checked only in nextRecord. A single slow record can
// therefore run past it before playback stops.
constexpr qint64 kPlayTimeMs = 500;
// Pattern brushes are small tiles; larger ones, or more than this in all,
// are painted in their colour instead.
constexpr qint64 kMaxPatternPixels = 64 * 64;
// 4 << 20 is 4,194,304 pixels, summed over every pattern tile of one picture by pattern(). That is
// room for 1024 tiles of the largest size, 64 x 64.
constexpr qint64 kMaxPatternPixelsKept = qint64(4) << 20;

// Little-endian fields of a byte range; anything outside reads as 0.
struct Bytes {
    // A view only: the caller's byte array must stay alive and unchanged while the Bytes is used.
    const uchar* d = nullptr;
    qsizetype n = 0;

    // Written as len <= n - off rather than off + len <= n, so that huge offsets or lengths cannot
    // overflow. With n = 10, (8, 2) passes and (8, 3) fails.
    bool has(qint64 off, qint64 len) const { return off >= 0 && len >= 0 && off <= n && len <= n - off; }
    // Low byte first: the bytes 0x34 0x12 read as 0x1234. A field that is only partly inside the
    // range reads as 0, not as its in-range half.
    quint16 u16(qint64 off) const { return has(off, 2) ? quint16(d[off] | d[off + 1] << 8) : 0; }
    qint16 i16(qint64 off) const { return qint16(u16(off)); }
    // Built from two u16 halves, but checked as a whole first. With 3 bytes left the result is 0,
    // never a value mixed with zeros.
    quint32 u32(qint64 off) const { return has(off, 4) ? quint32(u16(off)) | quint32(u16(off + 2)) << 16 : 0; }
    qint32 i32(qint64 off) const { return qint32(u32(off)); }
    // The raw bits are reinterpreted as a float and may be NaN or infinite. XformAt passes each
    // value through Finite for that reason.
    float f32(qint64 off) const {
        const quint32 v = u32(off);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // Copies the bytes. Out of range gives an empty array, which the DIB and text paths then treat
    // as nothing to draw.
    QByteArray slice(qint64 off, qint64 len) const {
        return has(off, len) ? QByteArray(reinterpret_cast<const char*>(d + off), qsizetype(len)) : QByteArray();
    }
};

// The low byte is red, the next green, the next blue; the top byte is ignored. For example,
// 0x00FF8000 gives red 0, green 0x80, blue 0xFF.
QColor ColourRef(quint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// NaN and infinity become 0; anything else is clamped. For example, 1e9 with a limit of 1e7 gives
// 1e7.
double Finite(double v, double limit) {
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, -limit, limit);
}

// A logical pen, brush or font as the file describes it.
struct PenSpec {
    // pen() maps styles 0 to 4 onto Qt line styles and 5 onto no pen. Any other value, such as 6,
    // draws as a solid line.
    int style = 0;          // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 inside frame
    // Any width whose scaled size falls below one pixel becomes a zero-width, one-pixel pen in
    // pen().
    double width = 0;       // logical units; 0 is one pixel
    QColor colour = Qt::black;
};
// brush() reads style 1 as no brush, 2 as hatched with hatch clamped to 0..5, and 3 or 5 as a
// pattern. Every other value is a solid fill in the colour.
struct BrushSpec {
    int style = 0;          // 0 solid, 1 none, 2 hatched, 3 and 5 pattern
    QColor colour = Qt::white;
    int hatch = 0;
    // Set only for brushes built from DIB pattern records. A null tile makes brush() fall back to
    // the plain colour.
    QImage pattern;
};
struct FontSpec {
    // text() scales positive heights by 0.8 to come closer to a character height. A height of 0
    // means 16 pixels.
    double height = 0;      // logical; negative: character height, positive: cell height
    int escapement = 0;     // tenths of a degree
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    QString face;
};
// One slot of the object table. Only the spec that matches type is read by select(). Other only
// takes up a slot, so that later 16-bit object numbers line up with the file's own numbering.
struct GdiObject {
    enum Type { Pen, Brush, Font, Other } type = Other;
    PenSpec pen;
    BrushSpec brush;
    FontSpec font;
};

// Gives a GdiObject of the given type with default specs; the callers then fill in the matching
// spec.
GdiObject Obj(GdiObject::Type type) {
    GdiObject o;
    o.type = type;
    return o;
}

// The whole drawing state, copied as one by save() and restore() and by the opaque-rectangle code.
// After changing world, the window or the viewport, a record handler must run its remap so that
// total_ follows.
struct DcState {
    PenSpec pen;
    BrushSpec brush;
    FontSpec font;
    QColor textColour = Qt::black;
    QColor bkColour = Qt::white;
    bool opaqueBk = true;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int textAlign = 0;
    // 1 is the default mode. Under it, PlayEmf's remap scales by 1, and PlayWmf's remap fits the
    // window to the image for every mode but 7.
    int mapMode = 1;
    QPointF winOrg, vpOrg;
    // Start at 1 x 1. Both remap lambdas also treat a zero extent as scale 1, so division by zero
    // cannot happen.
    QSizeF winExt{1, 1}, vpExt{1, 1};
    bool winExtSet = false, vpExtSet = false;
    QTransform world;
    // The pen position used by lineTo, the from-current polyline and bezier calls, and text whose
    // align flags include 1.
    QPointF current;
};

// Declared ahead because Player's decodeDib uses them before their definitions below.
QImage DecodeDib(const QByteArray& info, const QByteArray& bits);
double DibPixels(const QByteArray& info);

// PlayWmf and PlayEmf decode records and call Player in file order. All painting goes through
// draw, text, bitmap and patternFill, and each of these charges spend() before painting, so
// nothing is drawn once the budget runs out.
class Player {
public:
    // The painter is active on the image for the Player's whole life, so the image must outlive
    // it. The clock starts here, so the time limit covers the entire playback.
    explicit Player(QImage& image) : painter_(&image), size_(image.size()) {
        painter_.setRenderHint(QPainter::Antialiasing, false);
        clock_.start();
    }

    // Before each record: false when the picture has had its budget or the
    // program is ending, and playback stops.
    bool nextRecord() {
        // over_ is never cleared, so once this returns false every later record is refused as
        // well.
        if (!spend(kWorkPerRecord)) return false;
        // Time and stop requests are checked only between records, never in the middle of one.
        if (StopRequested() || clock_.hasExpired(kPlayTimeMs)) over_ = true;
        return !over_;
    }
    // Charges work; false (and nothing more drawn) once the budget is gone.
    bool spend(double work) {
        // The negated comparison also catches NaN, which fails every comparison. Charging the
        // whole budget then ends playback.
        if (!(work >= 0)) work = kWorkBudget;   // NaN or negative: something is badly off
        spent_ += work;
        // Sticky: from here on, every spend and nextRecord call returns false.
        if (spent_ > kWorkBudget) over_ = true;
        return !over_;
    }

    // A DIB from a record, charged by the pixels its header gives before it
    // is decoded; none when it claims more than maxPixels.
    QImage decodeDib(const QByteArray& info, const QByteArray& bits, qint64 maxPixels) {
        // Checks the header's claimed size before any decoding. A 64 x 64 pattern passes the
        // 4096-pixel limit; 65 x 64 (4160) does not and gives a null image.
        const double px = DibPixels(info);
        if (px > double(maxPixels) || !spend(px)) return {};
        return DecodeDib(info, bits);
    }
    // A pattern brush's tile, or none beyond what the brushes may keep.
    QImage pattern(const QImage& tile) {
        // The product is taken in 64 bits so that large tiles cannot overflow an int.
        const qint64 px = qint64(tile.width()) * tile.height();
        // A running total over every pattern brush of the picture. A refused or null tile returns
        // null, and the brush is then painted in its colour.
        if (tile.isNull() || patternPixels_ + px > kMaxPatternPixelsKept) return {};
        patternPixels_ += px;
        return tile;
    }

    // Figures in logical units.
    void figure(const QPainterPath& logical, bool fill = true) {
        // Inside a path bracket, figures are only collected; they are painted with paintPath.
        // Outside one, they are filled and stroked at once.
        if (inPath_) {
            path_.addPath(logical);
            return;
        }
        draw(logical, fill, true);
    }
    void moveTo(QPointF p) {
        st.current = p;
        // Inside a bracket, this starts a new subpath at p, so the next lineTo continues from
        // there.
        if (inPath_) path_.moveTo(p);
    }
    void lineTo(QPointF p) {
        if (inPath_) {
            // An empty path first starts at the current position, so a lineTo straight after
            // beginPath begins where the pen already is.
            if (path_.elementCount() == 0) path_.moveTo(st.current);
            path_.lineTo(p);
        } else {
            // Outside a bracket, a lone segment is stroked and never filled.
            QPainterPath l(st.current);
            l.lineTo(p);
            draw(l, false, true);
        }
        st.current = p;
    }
    void polyline(const QPolygonF& pts, bool fromCurrent) {
        // An empty polygon, which is what a points array that does not fit its record gives, draws
        // nothing and leaves the current position alone.
        if (pts.isEmpty()) return;
        // From-current polylines start at the pen and use every point as a line end. Otherwise the
        // first point is the start: with current (0,0) and points (1,1) and (2,0), from-current
        // draws two segments and the other form draws one.
        QPainterPath l(fromCurrent ? st.current : pts.first());
        for (qsizetype i = fromCurrent ? 0 : 1; i < pts.size(); ++i) l.lineTo(pts[i]);
        if (inPath_) {
            // Continues the open subpath instead of starting a new one, so a later closeFigure or
            // fill treats the lines as one figure.
            if (fromCurrent && path_.elementCount() > 0) {
                for (const QPointF& p : pts) path_.lineTo(p);
            } else {
                path_.addPath(l);
            }
        } else {
            draw(l, false, true);
        }
        // Only the from-current forms move the pen.
        if (fromCurrent) st.current = pts.last();
    }
    void bezier(const QPolygonF& pts, bool fromCurrent) {
        QPolygonF all = pts;
        if (fromCurrent) all.prepend(st.current);
        // After the start point, points come in groups of three: two control points and an end
        // point. Seven points give two curves; leftover points are ignored by the loop; fewer than
        // four draw nothing.
        if (all.size() < 4) return;
        QPainterPath b(all.first());
        for (qsizetype i = 1; i + 2 < all.size(); i += 3) b.cubicTo(all[i], all[i + 1], all[i + 2]);
        if (inPath_) path_.addPath(b); else draw(b, false, true);
        if (fromCurrent) st.current = all.last();
    }
    // All polygons go into one path, so under the odd-even rule a polygon inside another makes a
    // hole. Polygons of fewer than two points are skipped.
    void polygons(const std::vector<QPolygonF>& polys) {
        QPainterPath p;
        p.setFillRule(st.fillRule);
        for (const QPolygonF& poly : polys) {
            if (poly.size() < 2) continue;
            p.addPolygon(poly);
            p.closeSubpath();
        }
        figure(p);
    }
    void rectangle(QRectF r) {
        QPainterPath p;
        p.addRect(r.normalized());
        figure(p);
    }
    void roundRect(QRectF r, double cw, double ch) {
        QPainterPath p;
        // The file gives the corner ellipse's width and height; halving gives radii. The absolute
        // value makes negative sizes round the same way.
        p.addRoundedRect(r.normalized(), std::abs(cw) / 2, std::abs(ch) / 2);
        figure(p);
    }
    void ellipse(QRectF r) {
        QPainterPath p;
        p.addEllipse(r.normalized());
        figure(p);
    }
    // kind 0 arc, 1 chord, 2 pie; counter-clockwise from the start radial
    // to the end radial.
    void arc(QRectF box, QPointF start, QPointF end, int kind) {
        box = box.normalized();
        const QPointF c = box.center();
        // A floor of 1e-9 keeps a flat box from dividing by zero.
        const double rx = std::max(box.width() / 2, 1e-9), ry = std::max(box.height() / 2, 1e-9);
        auto angle = [&](QPointF p) { return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI; };
        const double a1 = angle(start);
        double sweep = angle(end) - a1;
        while (sweep <= 0) sweep += 360;
        QPainterPath p;
        p.setFillRule(st.fillRule);
        // A pie starts at the centre, so closing adds both radii. A chord starts on the arc, so
        // closing adds the straight chord.
        if (kind == 2) {
            p.moveTo(c);
        } else {
            p.arcMoveTo(box, a1);
        }
        p.arcTo(box, a1, sweep);
        if (kind != 0) p.closeSubpath();
        // A plain arc is outline only and is never filled, even inside a path bracket.
        if (kind == 0) {
            if (inPath_) path_.addPath(p); else draw(p, false, true);
        } else {
            figure(p);
        }
    }

    // Starting a bracket drops whatever an earlier bracket collected.
    void beginPath() {
        inPath_ = true;
        path_ = QPainterPath();
    }
    // Keeps path_, so a following fill or stroke record can still paint what was collected.
    void endPath() { inPath_ = false; }
    void closeFigure() {
        if (inPath_) path_.closeSubpath();
    }
    // The fill rule in force at paint time applies. The path is cleared afterwards, so painting
    // twice draws nothing the second time.
    void paintPath(bool fill, bool stroke) {
        inPath_ = false;
        path_.setFillRule(st.fillRule);
        draw(path_, fill, stroke);
        path_ = QPainterPath();
    }

    // Text at a logical point in the selected font and text colour.
    void text(QPointF ref, const QString& s) {
        if (s.isEmpty()) return;
        // Align flag 1 means use the pen position instead of the record's point, and move it
        // afterwards.
        const bool useCurrent = st.textAlign & 1;
        if (useCurrent) ref = st.current;
        // The length of the mapped y unit gives pixels per logical unit. With a y scale of 2, a
        // height of -12 becomes 24 pixels, while +12 becomes 24 x 0.8 = 19.2, truncated to 19.
        const double scale = std::hypot(total_.m12(), total_.m22());
        QFont font(st.font.face.isEmpty() ? QStringLiteral("Sans Serif") : st.font.face);
        const double h = st.font.height == 0 ? 16 : std::abs(st.font.height) * scale;
        font.setPixelSize(int(std::clamp(h * (st.font.height > 0 ? 0.8 : 1.0), 1.0, 4096.0)));
        // A weight of 0 means 400; the weight is clamped to Qt's range of 100 to 900.
        font.setWeight(QFont::Weight(std::clamp(st.font.weight == 0 ? 400 : st.font.weight, 100, 900)));
        font.setItalic(st.font.italic);
        font.setUnderline(st.font.underline);
        font.setStrikeOut(st.font.strikeOut);
        const QFontMetricsF fm(font);
        const double w = fm.horizontalAdvance(s);
        double x = 0, y = 0;
        // Align flags 2 and 4: 0 is left, 2 puts the reference at the right end (x = -w), 6
        // centres it.
        switch (st.textAlign & 6) {
        case 2: x = -w; break;
        case 6: x = -w / 2; break;
        }
        // Align flags 8 and 16: 0 is top, so the baseline moves down by the ascent; 8 is bottom,
        // so it moves up by the descent; other values keep the reference on the baseline.
        switch (st.textAlign & 24) {
        case 0: y = fm.ascent(); break;
        case 8: y = -fm.descent(); break;
        }
        // Only the reference point goes through the full transform. Glyphs are drawn in device
        // pixels, rotated by the escapement but not skewed or mirrored by the mapping.
        const QPointF at = clampPoint(total_.map(ref));
        QTransform place = QTransform::fromTranslate(at.x(), at.y());
        // Escapement is in tenths of a degree, counter-clockwise; Qt rotates clockwise with y
        // down, hence the sign. 900 gives -90 degrees.
        place.rotate(-st.font.escapement / 10.0);
        // The charge is the text cell's box after rotation, clipped to the image, plus the fixed
        // cost of setting up the font.
        if (!spend(kWorkPerText + coveredPixels(place.mapRect(QRectF(x, y - fm.ascent(), w, fm.height())))))
            return;
        painter_.save();
        // The painter's transform is replaced so that x and y here are pixels around the reference
        // point.
        painter_.resetTransform();
        painter_.setTransform(place);
        painter_.setFont(font);
        // An opaque background fills the whole cell, from ascent to descent, over the advance
        // width.
        if (st.opaqueBk) painter_.fillRect(QRectF(x, y - fm.ascent(), w, fm.height()), st.bkColour);
        painter_.setPen(st.textColour);
        painter_.drawText(QPointF(x, y), s);
        painter_.restore();
        // Only left-aligned text moves the pen. The advance is converted back to logical units: w
        // = 40 pixels at an x scale of 2 moves it 20 units.
        if (useCurrent && (st.textAlign & 6) == 0) {
            const double sx = std::hypot(total_.m11(), total_.m21());
            if (sx > 0) st.current.rx() += w / sx;
        }
    }

    // A bitmap into the logical rectangle; its source part in bitmap pixels
    // (y from the top).
    void bitmap(const QImage& img, QRectF dest, QRectF source, quint32 rop) {
        if (img.isNull()) return;
        // Only the two mapped corners are used, so under rotation the target is their bounding
        // box, unrotated.
        const QRectF d = mapRect(dest);
        if (d.isEmpty() || !spend(coveredPixels(d) + double(img.width()) * img.height())) return;
        const QTransform& t = total_;
        // A negative logical size or a flipping map mirrors the image. For example, a dest width
        // of -100 under a positive x scale.
        const bool mirrorX = (dest.width() * t.m11()) < 0, mirrorY = (dest.height() * t.m22()) < 0;
        QImage src = img;
        if (mirrorX || mirrorY) {
            src = img.mirrored(mirrorX, mirrorY);
            // The source part is mirrored along with the image: in a 100-pixel-wide image, columns
            // 10 to 30 become 70 to 90.
            if (mirrorX) source.moveLeft(img.width() - source.right());
            if (mirrorY) source.moveTop(img.height() - source.bottom());
        }
        painter_.save();
        painter_.resetTransform();
        // Only three raster operations change compositing; every other code draws the image over
        // what is there.
        painter_.setCompositionMode(CompositionFor(rop));
        painter_.drawImage(d, src, source.normalized());
        painter_.restore();
    }
    // A raster operation without a source bitmap: fills with the brush, black or white.
    void patternFill(QRectF dest, quint32 rop) {
        const QRectF d = mapRect(dest);
        if (!spend(coveredPixels(d))) return;
        // Two codes fill black or white; any other code fills with the current brush unless that
        // brush is the null brush.
        if (rop == 0x00000042) painter_.fillRect(d, Qt::black);
        else if (rop == 0x00FF0062) painter_.fillRect(d, Qt::white);
        else if (st.brush.style != 1) painter_.fillRect(d, brush());
    }

    // total_ is cached: it must be recomputed after any change to the world transform or the
    // window and viewport, or later figures use the old mapping. World is applied before the page
    // mapping.
    void updateTransform(const QTransform& pageToImage) {
        total_ = st.world * pageToImage;
    }
    const QTransform& total() const { return total_; }

    // Objects.
    int addObject(GdiObject o, int index = -1) {
        // Without an index, the first empty slot is taken, as 16-bit files number objects. Slots
        // {A, empty, B} put the new object at 1. An explicit index replaces whatever is there.
        if (index < 0) {
            index = 0;
            while (index < int(objects_.size()) && objects_[size_t(index)]) ++index;
        }
        // -1 means refused; every caller ignores the result, so that object simply stays unknown.
        if (index >= kMaxObjects) return -1;
        if (index >= int(objects_.size())) objects_.resize(size_t(index) + 1);
        objects_[size_t(index)] = std::move(o);
        return index;
    }
    void select(int index) {
        // Empty slots and out-of-range numbers change nothing.
        if (index < 0 || index >= int(objects_.size()) || !objects_[size_t(index)]) return;
        // Copies the spec into the state, so a later remove of the object does not change what is
        // selected.
        const GdiObject& o = *objects_[size_t(index)];
        switch (o.type) {
        case GdiObject::Pen: st.pen = o.pen; break;
        case GdiObject::Brush: st.brush = o.brush; break;
        case GdiObject::Font: st.font = o.font; break;
        default: break;
        }
    }
    void remove(int index) {
        // Leaves the slot empty for the next unindexed addObject.
        if (index >= 0 && index < int(objects_.size())) objects_[size_t(index)].reset();
    }
    void selectStock(int which) {
        // 0 to 4 are solid brushes from white to black, 5 is the null brush, 6 and 7 are white and
        // black pens, 8 is the null pen, and the listed font numbers reset the font. Other numbers
        // change nothing.
        switch (which) {
        case 0: case 1: case 2: case 3: case 4: {
            static const int grey[] = {255, 192, 128, 64, 0};
            st.brush = BrushSpec{0, QColor(grey[which], grey[which], grey[which]), 0, {}};
            break;
        }
        case 5: st.brush.style = 1; break;
        case 6: st.pen = PenSpec{0, 0, Qt::white}; break;
        case 7: st.pen = PenSpec{0, 0, Qt::black}; break;
        case 8: st.pen.style = 5; break;
        case 10: case 11: case 12: case 13: case 14: case 16: case 17: st.font = FontSpec{}; break;
        default: break;
        }
    }

    void save() {
        // Copies the whole state, including the world transform and mapping fields, so a restore
        // must be followed by remap.
        if (saved_.size() < kMaxSavedStates) saved_.push_back(st);
    }
    // Negative: that many states back; positive: the state of that number.
    bool restore(int n) {
        // With 3 saved: -1 gives keep 2, restoring saved_[2] and leaving 2 entries; 1 gives keep
        // 0, restoring saved_[0] and leaving none. Out of range returns false and changes nothing.
        qsizetype keep;
        if (n < 0) keep = qsizetype(saved_.size()) + n;
        else keep = n - 1;
        if (keep < 0 || keep >= qsizetype(saved_.size())) return false;
        st = saved_[size_t(keep)];
        saved_.resize(size_t(keep));
        return true;
    }

    // Public, because record handlers set fields directly; those that touch mapping must call
    // their remap.
    DcState st;

private:
    // Every other code draws normally.
    static QPainter::CompositionMode CompositionFor(quint32 rop) {
        switch (rop) {
        case 0x008800C6: return QPainter::CompositionMode_Multiply;   // source AND destination
        case 0x00EE0086: return QPainter::CompositionMode_Lighten;    // source OR destination
        case 0x00660046: return QPainter::RasterOp_SourceXorDestination;
        default: return QPainter::CompositionMode_SourceOver;
        }
    }
    // Applied after mapping, so it limits device coordinates, not logical ones.
    static QPointF clampPoint(QPointF p) {
        return {Finite(p.x(), kDeviceLimit), Finite(p.y(), kDeviceLimit)};
    }
    // The pixels of the image a device rectangle covers.
    double coveredPixels(const QRectF& r) const {
        // Only the part on the image counts. A 100 x 100 rectangle at (-50,-50) on a 200 x 200
        // image counts 50 x 50 = 2500.
        const QRectF on = r.normalized().intersected(QRectF(QPointF(0, 0), QSizeF(size_)));
        return on.isEmpty() ? 0 : on.width() * on.height();
    }
    QRectF mapRect(QRectF r) const {
        const QPointF a = clampPoint(total_.map(r.topLeft())), b = clampPoint(total_.map(r.bottomRight()));
        return QRectF(a, b).normalized();
    }
    QBrush brush() const {
        switch (st.brush.style) {
        case 1: return Qt::NoBrush;
        case 2: {
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::BDiagPattern,
                                                      Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            // Clamping the hatch keeps a file's out-of-range value from indexing past the table.
            return QBrush(st.brush.colour, hatches[std::clamp(st.brush.hatch, 0, 5)]);
        }
        case 3: case 5:
            if (!st.brush.pattern.isNull()) return QBrush(st.brush.pattern);
            return QBrush(st.brush.colour);
        default: return QBrush(st.brush.colour);
        }
    }
    QPen pen() const {
        if (st.pen.style == 5) return Qt::NoPen;
        // The square root of the determinant is the mean scale. Width 3 under scales of 2 and 0.5
        // stays 3.
        const double scale = std::sqrt(std::abs(total_.determinant()));
        const double w = std::min(st.pen.width * scale, 4096.0);
        // Below one pixel the pen becomes Qt's zero-width, one-pixel pen; at most 4096 pixels.
        QPen p(st.pen.colour, w < 1 ? 0 : w);
        static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine};
        if (st.pen.style >= 0 && st.pen.style <= 4) p.setStyle(styles[st.pen.style]);
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
        return p;
    }
    void draw(const QPainterPath& logical, bool fill, bool stroke) {
        // Mapped before clamping, so each element is limited in device pixels; the fill rule is
        // set again because the copy from map() is filled with the original's rule.
        QPainterPath dev = total_.map(logical);
        for (int i = 0; i < dev.elementCount(); ++i) {
            const QPointF p = clampPoint(dev.elementAt(i));
            dev.setElementPositionAt(i, p.x(), p.y());
        }
        // The charged box is widened by half the pen plus one pixel, so thick outlines of small
        // figures are paid for.
        const double reach = stroke && st.pen.style != 5 ? pen().widthF() / 2 + 1 : 0;
        if (!spend(coveredPixels(dev.controlPointRect().adjusted(-reach, -reach, reach, reach)) +
                   kWorkPerPathPoint * dev.elementCount()))
            return;
        dev.setFillRule(logical.fillRule());
        painter_.save();
        painter_.resetTransform();
        if (fill && st.brush.style != 1) {
            // Hatches on an opaque background first fill with the background colour, so the gaps
            // between hatch lines show it.
            if (st.brush.style == 2 && st.opaqueBk) painter_.fillPath(dev, st.bkColour);
            painter_.fillPath(dev, brush());
        }
        if (stroke && st.pen.style != 5) painter_.strokePath(dev, pen());
        painter_.restore();
    }

    // Active on the image until the Player is destroyed, which finishes painting.
    QPainter painter_;
    QSize size_;
    QElapsedTimer clock_;
    double spent_ = 0;
    // Set by spend or nextRecord and never cleared.
    bool over_ = false;
    qint64 patternPixels_ = 0;
    QTransform total_;
    // Empty optionals mark removed or never-used slots, so select and addObject can tell them
    // apart.
    std::vector<std::optional<GdiObject>> objects_;
    std::vector<DcState> saved_;
    bool inPath_ = false;
    QPainterPath path_;
};

// Decodes a DIB given as its info part (header and colour table) and bits.
QImage DecodeDib(const QByteArray& info, const QByteArray& bits) {
    // An empty info part gives a null image. Otherwise the parts are joined and made into a BMP,
    // and an empty result also gives null.
    if (info.isEmpty()) return {};
    const QByteArray bmp = BmpFromDib(info + bits);
    return bmp.isEmpty() ? QImage() : DecodeImageLimited(bmp, "BMP");
}

// The pixels a DIB's header claims.
double DibPixels(const QByteArray& info) {
    // A 12-byte header has 16-bit sizes at 4 and 6. Others have signed 32-bit sizes at 4 and 8,
    // made absolute because a negative height means rows run top-down: 100 x -50 claims 5000.
    const Bytes b{reinterpret_cast<const uchar*>(info.constData()), info.size()};
    if (b.u32(0) == 12) return double(b.u16(4)) * b.u16(6);
    return std::abs(double(b.i32(4))) * std::abs(double(b.i32(8)));
}

// The size of a DIB's info part (header plus colour table), 0 when the
// header is none we know.
qint64 DibInfoSize(const Bytes& b, qint64 off) {
    // Core headers have 3-byte colour entries, 2^bpp of them at up to 8 bits: 8 bpp gives 12 + 768
    // = 780. Larger headers use 4-byte entries.
    const quint32 headerSize = b.u32(off);
    if (headerSize == 12) {
        const int bpp = b.u16(off + 10);
        return 12 + (bpp <= 8 ? qint64(3) << bpp : 0);
    }
    // Header sizes outside 40 to 1024 are unknown; 0 makes the caller skip the bitmap.
    if (headerSize < 40 || headerSize > 1024) return 0;
    const int bpp = b.u16(off + 14);
    const quint32 compression = b.u32(off + 16);
    quint32 used = b.u32(off + 32);
    // No count given means the full table: 4 bpp gives 16 entries, so 40 + 64 = 104 bytes.
    if (used == 0 && bpp <= 8) used = 1u << bpp;
    if (used > 256 && bpp <= 8) used = 256;
    if (used > 65536) return 0;
    qint64 size = headerSize + qint64(used) * 4;
    // The 40-byte header alone is followed by colour masks for these two compression values: 12 or
    // 16 more bytes.
    if (headerSize == 40 && compression == 3) size += 12;
    if (headerSize == 40 && compression == 6) size += 16;
    return size;
}

// The source rectangle of a bitmap call in top-down pixel rows.
QRectF SourceRect(const QImage& img, double x, double y, double w, double h, bool bottomUp) {
    // Bottom-up rows count y from the bottom: in a 100-row image, y 10 with h 20 becomes top 70.
    if (bottomUp) y = img.height() - y - h;
    return QRectF(x, y, w, h);
}

// ---- 16-bit metafiles ------------------------------------------------------

struct WmfLayout {
    qint64 recordsAt = 0;    // first record
    QRectF box;              // placeable bounding box, logical
    double unitsPerInch = 0; // placeable only
    QSizeF extent{0, 0};     // plain: the first window extent
    QPointF origin;          // plain: the window origin before that extent
};

// Reads the optional placeable header, with box corners at 6 to 12 and units per inch at 14, then
// the standard header. Type 1 or 2, a 9-word header and one of two versions are required; records
// start 18 bytes after the header.
std::optional<WmfLayout> WmfLayoutOf(const Bytes& b) {
    WmfLayout l;
    qint64 pos = 0;
    if (b.u32(0) == kPlaceableKey) {
        l.box = QRectF(QPointF(b.i16(6), b.i16(8)), QPointF(b.i16(10), b.i16(12)));
        l.unitsPerInch = b.u16(14);
        pos = 22;
    }
    const quint16 type = b.u16(pos), headerWords = b.u16(pos + 2), version = b.u16(pos + 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) return {};
    l.recordsAt = pos + 18;
    // Without units per inch, the first window-extent record gives the size, taking any origin
    // record seen before it. The scan stops at a bad record or at function 0.
    if (l.unitsPerInch == 0) {
        // The first window extent (and the origin before it) gives the size.
        for (qint64 at = l.recordsAt; b.has(at, 6);) {
            const quint32 words = b.u32(at);
            const quint16 fn = b.u16(at + 4);
            // words counts 16-bit words of the whole record, its 6-byte head included. It must be
            // at least 3 and fit in the rest of the file.
            if (words < 3 || words > quint32((b.n - at) / 2) || fn == 0) break;
            // Parameters are stored y first, so the 16-bit value at 8 is x.
            if (fn == 0x020B) l.origin = QPointF(b.i16(at + 8), b.i16(at + 6));
            if (fn == 0x020C) {
                l.extent = QSizeF(b.i16(at + 8), b.i16(at + 6));
                break;
            }
            at += qint64(words) * 2;
        }
    }
    return l;
}

// Sides are rounded and made absolute, then must lie in 1..maxSide, and 4 bytes per pixel must fit
// maxBytes: 1000 x 1000 needs 4,000,000. The negated test also rejects NaN.
QSize SizeWithin(double w, double h, int maxSide, qint64 maxBytes) {
    w = std::round(std::abs(w));
    h = std::round(std::abs(h));
    if (!(w >= 1 && h >= 1 && w <= maxSide && h <= maxSide)) return {};
    if (w * h * 4 > double(maxBytes)) return {};
    return QSize(int(w), int(h));
}

QSize WmfSize(const WmfLayout& l, int maxSide, qint64 maxBytes) {
    // Converts the box to 96 pixels per inch: 1440 units at 1440 units per inch gives 96 pixels.
    if (l.unitsPerInch > 0)
        return SizeWithin(l.box.width() * 96 / l.unitsPerInch, l.box.height() * 96 / l.unitsPerInch, maxSide, maxBytes);
    return SizeWithin(l.extent.width(), l.extent.height(), maxSide, maxBytes);
}

void PlayWmf(const Bytes& b, const WmfLayout& l, QImage& image) {
    Player pl(image);
    // The window starts as the placeable box or the first extent found, so drawing before any
    // window record already fills the image.
    pl.st.winOrg = l.unitsPerInch > 0 ? l.box.topLeft() : l.origin;
    pl.st.winExt = l.unitsPerInch > 0 ? l.box.size() : l.extent;
    const QSizeF out = image.size();
    // The window is always fitted to the whole image: an extent of 200 on a 100-pixel image scales
    // by 0.5. Mode 7 uses the smaller absolute scale on both axes, keeping each sign.
    auto remap = [&] {
        const DcState& s = pl.st;
        double sx = s.winExt.width() ? out.width() / s.winExt.width() : 1;
        double sy = s.winExt.height() ? out.height() / s.winExt.height() : 1;
        if (s.mapMode == 7) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        pl.updateTransform(QTransform::fromTranslate(-s.winOrg.x(), -s.winOrg.y()) * QTransform::fromScale(sx, sy));
    };
    remap();
    // Playback ends at the end of the bytes, at a malformed record, at function 0, or when
    // nextRecord refuses.
    for (qint64 at = l.recordsAt; b.has(at, 6) && pl.nextRecord();) {
        const quint32 words = b.u32(at);
        const quint16 fn = b.u16(at + 4);
        if (words < 3 || words > quint32((b.n - at) / 2) || fn == 0) break;
        const qint64 len = qint64(words) * 2;
        // A view of this record alone, so fields read past its length give 0 instead of bytes of
        // the next record.
        const Bytes r{b.d + at, len};
        // Parameter k starts at byte 6 + 2k. Points are stored y then x, and rectangles as bottom,
        // right, top, left, hence the reversed indexes.
        auto w = [&](int k) { return r.i16(6 + 2 * k); };
        auto uw = [&](int k) { return r.u16(6 + 2 * k); };
        auto pt = [&](int k) { return QPointF(w(k + 1), w(k)); };   // (y, x) pairs
        auto box = [&](int k) { return QRectF(QPointF(w(k + 3), w(k + 2)), QPointF(w(k + 1), w(k))); };
        auto points = [&](qint64 off, int count) {
            QPolygonF poly;
            // The whole array of 4-byte x,y pairs must fit, or the polygon is empty and draws
            // nothing.
            if (count < 0 || !r.has(off, qint64(count) * 4)) return poly;
            poly.reserve(count);
            for (int i = 0; i < count; ++i) poly << QPointF(r.i16(off + 4 * i), r.i16(off + 4 * i + 2));
            return poly;
        };
        // The DIB starts at parameter k, and its bits run to the record's end. The flag is true
        // when the header height is positive, meaning rows are stored bottom-up.
        auto dib = [&](int k, qint64 maxPixels = kMetafileMaxBytes / 4) {
            const qint64 off = 6 + 2 * qint64(k);
            const qint64 info = DibInfoSize(r, off);
            if (info <= 0 || !r.has(off, info)) return std::pair<QImage, bool>{};
            const QImage img = pl.decodeDib(r.slice(off, info), r.slice(off + info, len - off - info), maxPixels);
            return std::pair<QImage, bool>{img, r.u32(off) == 12 ? r.i16(off + 6) > 0 : r.i32(off + 8) > 0};
        };
        switch (fn) {
        case 0x0201: pl.st.bkColour = ColourRef(r.u32(6)); break;
        // 2 means opaque; any other value means transparent.
        case 0x0102: pl.st.opaqueBk = uw(0) == 2; break;
        case 0x0103: pl.st.mapMode = uw(0); remap(); break;
        case 0x0106: pl.st.fillRule = uw(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case 0x0209: pl.st.textColour = ColourRef(r.u32(6)); break;
        case 0x012E: pl.st.textAlign = uw(0); break;
        case 0x020B: pl.st.winOrg = pt(0); remap(); break;
        case 0x020C: pl.st.winExt = QSizeF(w(1), w(0)); remap(); break;
        case 0x020D: pl.st.vpOrg = pt(0); break;   // the viewport is the image
        case 0x020E: pl.st.vpExt = QSizeF(w(1), w(0)); break;
        case 0x0214: pl.moveTo(pt(0)); break;
        case 0x0213: pl.lineTo(pt(0)); break;
        case 0x041B: pl.rectangle(box(0)); break;
        case 0x061C: pl.roundRect(box(2), w(1), w(0)); break;
        case 0x0418: pl.ellipse(box(0)); break;
        case 0x0817: pl.arc(box(4), pt(2), pt(0), 0); break;
        case 0x0830: pl.arc(box(4), pt(2), pt(0), 1); break;
        case 0x081A: pl.arc(box(4), pt(2), pt(0), 2); break;
        // The point count is parameter 0, and the points start at byte 8.
        case 0x0324: pl.polygons({points(8, uw(0))}); break;
        case 0x0325: pl.polyline(points(8, uw(0)), false); break;
        case 0x0538: {
            const int n = uw(0);
            std::vector<QPolygonF> polys;
            // Counts sit at parameters 1..n and the points follow them. Polygons are kept up to
            // the first one that does not fit, and those are still drawn.
            qint64 off = 8 + 2 * qint64(n);
            if (!r.has(8, 2 * qint64(n))) break;
            for (int i = 0; i < n; ++i) {
                const int count = uw(1 + i);
                QPolygonF poly = points(off, count);
                if (poly.size() != count) break;
                polys.push_back(std::move(poly));
                off += qint64(count) * 4;
            }
            pl.polygons(polys);
            break;
        }
        case 0x0521: {
            const int n = uw(0);
            // The string is padded to an even length, then y and x follow. With n = 5, padded is
            // 6, y is at 14 and x at 16.
            const qint64 padded = (n + 1) & ~1;
            if (!r.has(8, padded + 4)) break;
            pl.text(QPointF(r.i16(8 + padded + 2), r.i16(8 + padded)), fromAnsi(r.slice(8, n)));
            break;
        }
        case 0x0A32: {
            const int n = uw(2), options = uw(3);
            // Y and x come first, then the count and options. Option flags 2 or 4 put a four-word
            // rectangle before the string, moving it from byte 14 to byte 22.
            const qint64 off = 14 + ((options & 6) ? 8 : 0);
            if (!r.has(off, n)) break;
            // The background rectangle is drawn with a temporary brush and no pen; the saved state
            // is put back so the file's own pen and brush continue.
            if ((options & 2) && pl.st.opaqueBk) {
                // The opaque rectangle behind the text.
                const DcState keep = pl.st;
                pl.st.brush = BrushSpec{0, pl.st.bkColour, 0, {}};
                pl.st.pen.style = 5;
                pl.rectangle(QRectF(QPointF(w(4), w(5)), QPointF(w(6), w(7))));
                pl.st = keep;
            }
            pl.text(pt(0), fromAnsi(r.slice(off, n)));
            break;
        }
        case 0x001E: pl.save(); break;
        case 0x0127: if (pl.restore(w(0))) remap(); break;
        case 0x012D: pl.select(uw(0)); break;
        case 0x01F0: pl.remove(uw(0)); break;
        case 0x02FA: {
            GdiObject o = Obj(GdiObject::Pen);
            // Style is the low four bits of parameter 0, width is parameter 1, and colour is the
            // 32-bit value at byte 10.
            o.pen = PenSpec{uw(0) & 0x0F, double(std::abs(w(1))), ColourRef(r.u32(10))};
            pl.addObject(o);
            break;
        }
        case 0x02FC: {
            GdiObject o = Obj(GdiObject::Brush);
            // Style at parameter 0, colour at bytes 8 to 11, hatch at parameter 3.
            o.brush = BrushSpec{uw(0), ColourRef(r.u32(8)), uw(3), {}};
            pl.addObject(o);
            break;
        }
        case 0x0142: {   // a brush with a DIB pattern
            GdiObject o = Obj(GdiObject::Brush);
            o.brush.style = 3;
            // The tile starts at parameter 2, limited to kMaxPatternPixels and to the picture's
            // total; a refused tile leaves the brush painting its colour.
            o.brush.pattern = pl.pattern(dib(2, kMaxPatternPixels).first);
            pl.addObject(o);
            break;
        }
        case 0x02FB: {
            GdiObject o = Obj(GdiObject::Font);
            o.font.height = w(0);
            o.font.escapement = w(2);
            o.font.weight = w(4);
            o.font.italic = r.has(16, 1) && r.d[16];
            o.font.underline = r.has(17, 1) && r.d[17];
            o.font.strikeOut = r.has(18, 1) && r.d[18];
            // Up to 32 face bytes from byte 24, cut at the first zero.
            const QByteArray face = r.slice(24, std::min<qint64>(32, len - 24));
            o.font.face = fromAnsi(face.left(face.indexOf('\0') < 0 ? face.size() : face.indexOf('\0')));
            pl.addObject(o);
            break;
        }
        case 0x00F7: case 0x01F9: case 0x06FF:   // palettes, old pattern brushes, regions: they take a slot
            pl.addObject(GdiObject{});
            break;
        case 0x0F43: {   // StretchDIB
            // The raster operation is the 32-bit value at parameters 0 and 1; the source and
            // destination rectangles follow in reverse order.
            const auto [img, bottomUp] = dib(11);
            pl.bitmap(img, QRectF(w(10), w(9), w(8), w(7)), SourceRect(img, w(6), w(5), w(4), w(3), bottomUp),
                      r.u32(6));
            break;
        }
        case 0x0B41: case 0x0940: {   // DIBStretchBlt, DIBBitBlt
            const bool stretch = fn == 0x0B41;
            // A record holding no bitmap is exactly (function >> 8) + 3 words long, for example 9
            // + 3 = 12 for 0x0940, and is drawn as a pattern fill.
            if (words == quint32((fn >> 8) + 3)) {
                pl.patternFill(stretch ? QRectF(w(8), w(7), w(6), w(5)) : QRectF(w(7), w(6), w(5), w(4)), r.u32(6));
                break;
            }
            if (stretch) {
                const auto [img, bottomUp] = dib(10);
                pl.bitmap(img, QRectF(w(9), w(8), w(7), w(6)), SourceRect(img, w(5), w(4), w(3), w(2), bottomUp),
                          r.u32(6));
            } else {
                // The unstretched form has one size, used for both the destination and the source
                // part.
                const auto [img, bottomUp] = dib(8);
                pl.bitmap(img, QRectF(w(7), w(6), w(5), w(4)), SourceRect(img, w(3), w(2), w(5), w(4), bottomUp),
                          r.u32(6));
            }
            break;
        }
        case 0x0D33: {   // SetDIBitsToDevice
            const auto [img, bottomUp] = dib(9);
            // Always drawn with plain copying; the file's operation is not read.
            pl.bitmap(img, QRectF(w(8), w(7), w(6), w(5)), SourceRect(img, w(4), w(3), w(6), w(5), bottomUp),
                      0x00CC0020);
            break;
        }
        default: break;
        }
        // len was checked to fit, so the next record starts inside the file or the loop ends.
        at += len;
    }
}

// ---- Enhanced metafiles ----------------------------------------------------

struct EmfLayout {
    QRect bounds;        // device pixels, inclusive
    QRectF frame;        // 0.01 mm
    // The defaults are 96 pixels per inch over 2540 hundredths of a millimetre per inch;
    // EmfLayoutOf replaces them when the header gives a device size.
    double devPerHmmX = 96 / 2540.0, devPerHmmY = 96 / 2540.0;
    int handles = 0;
};

// Needs record type 1, the signature at 40, and a header of 88 bytes or more that fits the file.
// Bounds are at 8 to 20, frame at 24 to 36, handles at 56, device pixels at 72 and 76, millimetres
// at 80 and 84.
std::optional<EmfLayout> EmfLayoutOf(const Bytes& b) {
    if (b.u32(0) != 1 || b.u32(40) != kEmfSignature || b.u32(4) < 88 || b.u32(4) > quint32(b.n)) return {};
    EmfLayout l;
    l.bounds = QRect(QPoint(b.i32(8), b.i32(12)), QPoint(b.i32(16), b.i32(20)));
    l.frame = QRectF(QPointF(b.i32(24), b.i32(28)), QPointF(b.i32(32), b.i32(36)));
    l.handles = b.u16(56);
    const double dx = b.i32(72), dy = b.i32(76), mx = b.i32(80), my = b.i32(84);
    if (dx > 0 && dy > 0 && mx > 0 && my > 0) {
        // Pixels per hundredth of a millimetre: 1920 pixels over 508 mm gives 1920 / 50800, about
        // 0.0378.
        l.devPerHmmX = dx / (mx * 100);
        l.devPerHmmY = dy / (my * 100);
    }
    return l;
}

QSize EmfSize(const EmfLayout& l, int maxSide, qint64 maxBytes) {
    // The frame, in hundredths of a millimetre, is converted at 96 per inch: 2540 gives 96 pixels.
    // Without a frame, the inclusive bounds add 1 on each axis.
    if (l.frame.width() > 0 && l.frame.height() > 0)
        return SizeWithin(l.frame.width() * 96 / 2540, l.frame.height() * 96 / 2540, maxSide, maxBytes);
    return SizeWithin(double(l.bounds.right()) - l.bounds.left() + 1, double(l.bounds.bottom()) - l.bounds.top() + 1,
                      maxSide, maxBytes);
}

// Six floats in Qt's m11, m12, m21, m22, dx, dy order; each non-finite value becomes 0, and all
// are clamped to plus or minus 1e7.
QTransform XformAt(const Bytes& r, qint64 off) {
    double m[6];
    for (int i = 0; i < 6; ++i) m[i] = Finite(r.f32(off + 4 * i), 1e7);
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

void PlayEmf(const Bytes& b, const EmfLayout& l, QImage& image) {
    Player pl(image);
    // Reference device pixels to image pixels: the frame fills the image.
    QTransform deviceToImage;
    // The frame converted to reference-device pixels is stretched to fill the image: a 96-pixel
    // frame on a 192-pixel image scales by 2.
    if (l.frame.width() > 0 && l.frame.height() > 0) {
        const double fx = l.frame.left() * l.devPerHmmX, fy = l.frame.top() * l.devPerHmmY;
        const double fw = l.frame.width() * l.devPerHmmX, fh = l.frame.height() * l.devPerHmmY;
        deviceToImage = QTransform::fromTranslate(-fx, -fy) * QTransform::fromScale(image.width() / fw, image.height() / fh);
    } else {
        // Without a frame, the bounds' top-left is moved to the image origin at scale 1.
        deviceToImage = QTransform::fromTranslate(-l.bounds.left(), -l.bounds.top());
    }
    auto remap = [&] {
        const DcState& s = pl.st;
        double sx = 1, sy = 1;
        // The fixed modes give hundredths of a millimetre per unit, with y negative because those
        // modes count y upwards. Twips give 2540 / 1440 per unit.
        switch (s.mapMode) {
        case 2: sx = 10; sy = -10; break;          // 0.1 mm
        case 3: sx = 1; sy = -1; break;            // 0.01 mm
        case 4: sx = 25.4; sy = -25.4; break;      // 0.01 inch
        case 5: sx = 2.54; sy = -2.54; break;      // 0.001 inch
        case 6: sx = 2540 / 1440.0; sy = -sx; break;   // twips
        case 7: case 8:
            // Modes 7 and 8 scale by viewport over window: a window of 1000 on a viewport of 500
            // gives 0.5.
            sx = s.winExt.width() ? s.vpExt.width() / s.winExt.width() : 1;
            sy = s.winExt.height() ? s.vpExt.height() / s.winExt.height() : 1;
            if (s.mapMode == 7) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        default: break;
        }
        if (s.mapMode >= 2 && s.mapMode <= 6) {   // units of 0.01 mm to device pixels
            sx *= l.devPerHmmX;
            sy *= l.devPerHmmY;
        }
        // The window origin is moved to zero, scaled, then placed at the viewport origin; the
        // world transform is applied before this by updateTransform.
        const QTransform page = QTransform::fromTranslate(-s.winOrg.x(), -s.winOrg.y()) * QTransform::fromScale(sx, sy) *
                                QTransform::fromTranslate(s.vpOrg.x(), s.vpOrg.y());
        pl.updateTransform(page * deviceToImage);
    };
    remap();
    // The handle count bounds the valid object numbers for every object record.
    const int handles = std::min(l.handles, kMaxObjects);
    // Starts at offset 0, so the header is read as the first record and falls to the default case.
    for (qint64 at = 0; b.has(at, 8) && pl.nextRecord();) {
        const quint32 type = b.u32(at), size = b.u32(at + 4);
        // Sizes must be multiples of 4, at least 8, and fit the rest of the file; otherwise
        // playback ends.
        if (size < 8 || size % 4 || size > quint64(b.n - at)) break;
        const Bytes r{b.d + at, qsizetype(size)};
        auto pointL = [&](qint64 off) { return QPointF(r.i32(off), r.i32(off + 4)); };
        auto rectL = [&](qint64 off) { return QRectF(pointL(off), pointL(off + 8)); };
        // The small forms store 16-bit pairs (4 bytes per point); the others store 32-bit pairs (8
        // bytes).
        auto points = [&](qint64 off, quint32 count, bool small) {
            QPolygonF poly;
            const int step = small ? 4 : 8;
            if (!r.has(off, qint64(count) * step)) return poly;
            poly.reserve(count);
            for (quint32 i = 0; i < count; ++i) {
                const qint64 p = off + qint64(i) * step;
                poly << (small ? QPointF(r.i16(p), r.i16(p + 2)) : pointL(p));
            }
            return poly;
        };
        auto polyPoly = [&](bool small) {
            // The polygon count is at 24, the point total at 28, per-polygon counts from 32, and
            // the points after them. With counts 3 and 4 and a total of 7, points start at 40.
            // Polygons are kept until the running sum passes the total or one does not fit.
            const quint32 n = r.u32(24), total = r.u32(28);
            std::vector<QPolygonF> polys;
            if (!r.has(32, qint64(n) * 4)) return polys;
            qint64 off = 32 + qint64(n) * 4;
            quint64 used = 0;
            for (quint32 i = 0; i < n; ++i) {
                const quint32 count = r.u32(32 + 4 * qint64(i));
                used += count;
                if (used > total) break;
                QPolygonF poly = points(off, count, small);
                if (poly.size() != qsizetype(count)) break;
                polys.push_back(std::move(poly));
                off += qint64(count) * (small ? 4 : 8);
            }
            return polys;
        };
        auto dib = [&](qint64 offBmi, qint64 cbBmi, qint64 offBits, qint64 cbBits,
                       qint64 maxPixels = kMetafileMaxBytes / 4) {
            // Offsets and sizes come from the record's own fields and count from the record start;
            // a zero info size gives no bitmap.
            const quint32 ob = r.u32(offBmi), cb = r.u32(cbBmi), obits = r.u32(offBits), cbits = r.u32(cbBits);
            if (cb == 0 || !r.has(ob, cb) || !r.has(obits, cbits)) return std::pair<QImage, bool>{};
            const QImage img = pl.decodeDib(r.slice(ob, cb), r.slice(obits, cbits), maxPixels);
            return std::pair<QImage, bool>{img, r.u32(ob) == 12 ? r.i16(ob + 6) > 0 : r.i32(ob + 8) > 0};
        };
        // Object 0 is not a valid handle, and valid ones are below the header's count. A count of
        // 0 or 1 allows none.
        auto validIndex = [&](quint32 i) { return i > 0 && i < quint32(std::max(handles, 1)); };
        switch (type) {
        // Each point count is at 24 and points start at 28; the higher type numbers use 16-bit
        // points.
        case 2: case 85: pl.bezier(points(28, r.u32(24), type == 85), false); break;
        case 5: case 88: pl.bezier(points(28, r.u32(24), type == 88), true); break;
        case 3: case 86: pl.polygons({points(28, r.u32(24), type == 86)}); break;
        case 4: case 87: pl.polyline(points(28, r.u32(24), type == 87), false); break;
        case 6: case 89: pl.polyline(points(28, r.u32(24), type == 89), true); break;
        case 7: case 90:
            // Each part is drawn as its own polyline, not joined to the pen position.
            for (const QPolygonF& p : polyPoly(type == 90)) pl.polyline(p, false);
            break;
        case 8: case 91: pl.polygons(polyPoly(type == 91)); break;
        case 9: pl.st.winExt = QSizeF(r.i32(8), r.i32(12)); remap(); break;
        case 10: pl.st.winOrg = pointL(8); remap(); break;
        case 11: pl.st.vpExt = QSizeF(r.i32(8), r.i32(12)); remap(); break;
        case 12: pl.st.vpOrg = pointL(8); remap(); break;
        // The end record stops playback at once, even if bytes remain.
        case 14: return;
        case 17: pl.st.mapMode = int(r.u32(8)); remap(); break;
        case 18: pl.st.opaqueBk = r.u32(8) == 2; break;
        case 19: pl.st.fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case 22: pl.st.textAlign = int(r.u32(8)); break;
        case 24: pl.st.textColour = ColourRef(r.u32(8)); break;
        case 25: pl.st.bkColour = ColourRef(r.u32(8)); break;
        case 27: pl.moveTo(pointL(8)); break;
        case 54: pl.lineTo(pointL(8)); break;
        case 33: pl.save(); break;
        case 34: if (pl.restore(r.i32(8))) remap(); break;
        case 35: pl.st.world = XformAt(r, 8); remap(); break;
        case 36: {
            const QTransform x = XformAt(r, 8);
            // 1 resets to identity, 2 applies the new transform before the old, 3 after it, 4
            // replaces it. Other values leave the world transform as it was.
            switch (r.u32(32)) {
            case 1: pl.st.world = QTransform(); break;
            case 2: pl.st.world = x * pl.st.world; break;
            case 3: pl.st.world = pl.st.world * x; break;
            case 4: pl.st.world = x; break;
            }
            remap();
            break;
        }
        case 37: {
            const quint32 i = r.u32(8);
            // The top bit marks a stock object number, which skips the handle check.
            if (i & 0x80000000u) pl.selectStock(int(i & 0x7FFFFFFF));
            else if (validIndex(i)) pl.select(int(i));
            break;
        }
        case 38: case 95: {
            const quint32 i = r.u32(8);
            if (!validIndex(i)) break;
            GdiObject o = Obj(GdiObject::Pen);
            // The plain pen has style, width and colour at 12, 16 and 24. The extended pen has
            // style at 28, the low 24 bits of 32 as width, and colour at 40.
            if (type == 38) o.pen = PenSpec{int(r.u32(12) & 0x0F), double(std::abs(r.i32(16))), ColourRef(r.u32(24))};
            else o.pen = PenSpec{int(r.u32(28) & 0x0F), double(r.u32(32) & 0xFFFFFF), ColourRef(r.u32(40))};
            pl.addObject(o, int(i));
            break;
        }
        case 39: {
            const quint32 i = r.u32(8);
            if (!validIndex(i)) break;
            GdiObject o = Obj(GdiObject::Brush);
            // Only the low byte of style and of hatch is kept.
            o.brush = BrushSpec{int(r.u32(12) & 0xFF), ColourRef(r.u32(16)), int(r.u32(20) & 0xFF), {}};
            pl.addObject(o, int(i));
            break;
        }
        case 93: case 94: {
            const quint32 i = r.u32(8);
            if (!validIndex(i)) break;
            GdiObject o = Obj(GdiObject::Brush);
            o.brush.style = 3;
            o.brush.pattern = pl.pattern(dib(16, 20, 24, 28, kMaxPatternPixels).first);
            pl.addObject(o, int(i));
            break;
        }
        case 82: {
            const quint32 i = r.u32(8);
            if (!validIndex(i)) break;
            GdiObject o = Obj(GdiObject::Font);
            // Height at 12, escapement at 20, weight at 28, flags at 32 to 34. The face is up to
            // 32 UTF-16 units from 40, ending at the first zero.
            o.font.height = r.i32(12);
            o.font.escapement = r.i32(20);
            o.font.weight = r.i32(28);
            o.font.italic = r.has(32, 1) && r.d[32];
            o.font.underline = r.has(33, 1) && r.d[33];
            o.font.strikeOut = r.has(34, 1) && r.d[34];
            QString face;
            for (int k = 0; k < 32 && r.has(40 + 2 * k, 2) && r.u16(40 + 2 * k); ++k) face += QChar(r.u16(40 + 2 * k));
            o.font.face = face;
            pl.addObject(o, int(i));
            break;
        }
        case 40: {
            const quint32 i = r.u32(8);
            if (validIndex(i)) pl.remove(int(i));
            break;
        }
        case 48: case 49: break;   // palettes
        case 42: pl.ellipse(rectL(8)); break;
        case 43: pl.rectangle(rectL(8)); break;
        case 44: pl.roundRect(rectL(8), r.i32(24), r.i32(28)); break;
        case 45: pl.arc(rectL(8), pointL(24), pointL(32), 0); break;
        case 46: pl.arc(rectL(8), pointL(24), pointL(32), 1); break;
        case 47: pl.arc(rectL(8), pointL(24), pointL(32), 2); break;
        case 59: pl.beginPath(); break;
        case 60: pl.endPath(); break;
        case 61: pl.closeFigure(); break;
        case 62: pl.paintPath(true, false); break;
        case 63: pl.paintPath(true, true); break;
        case 64: pl.paintPath(false, true); break;
        // Beginning and ending at once empties the collected path and leaves no bracket open.
        case 68: pl.beginPath(); pl.endPath(); break;
        case 83: case 84: {
            // Count at 44, string offset at 48, options at 52, reference point at 36 and the
            // background rectangle at 56. The wide form is UTF-16 and needs twice the bytes.
            const quint32 n = r.u32(44), off = r.u32(48), options = r.u32(52);
            const bool wide = type == 84;
            if (!r.has(off, qint64(n) * (wide ? 2 : 1))) break;
            if ((options & 2) && pl.st.opaqueBk) {
                const DcState keep = pl.st;
                pl.st.brush = BrushSpec{0, pl.st.bkColour, 0, {}};
                pl.st.pen.style = 5;
                pl.rectangle(rectL(56));
                pl.st = keep;
            }
            QString s;
            if (wide) {
                s.reserve(n);
                for (quint32 k = 0; k < n; ++k) s += QChar(r.u16(off + 2 * qint64(k)));
            } else {
                s = fromAnsi(r.slice(off, n));
            }
            pl.text(pointL(36), s);
            break;
        }
        case 76: case 77: {   // BitBlt, StretchBlt
            const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
            const quint32 rop = r.u32(40);
            // A zero bitmap-info size means no source bitmap, so the record is a pattern fill.
            if (r.u32(88) == 0) {
                pl.patternFill(dest, rop);
                break;
            }
            const auto [img, bottomUp] = dib(84, 88, 92, 96);
            // The unstretched form uses the destination size for the source part; here source rows
            // are not flipped.
            const double sw = type == 77 ? r.i32(100) : dest.width(), sh = type == 77 ? r.i32(104) : dest.height();
            pl.bitmap(img, dest, SourceRect(img, r.i32(44), r.i32(48), sw, sh, false), rop);
            (void)bottomUp;
            break;
        }
        case 80: {   // SetDIBitsToDevice
            const auto [img, bottomUp] = dib(48, 52, 56, 60);
            // Destination and source share one size here, read from 40 and 44.
            const double w = r.i32(40), h = r.i32(44);
            pl.bitmap(img, QRectF(r.i32(24), r.i32(28), w, h), SourceRect(img, r.i32(32), r.i32(36), w, h, bottomUp),
                      0x00CC0020);
            break;
        }
        case 81: {   // StretchDIBits
            const auto [img, bottomUp] = dib(48, 52, 56, 60);
            // The destination size is at 72 and 76, and the raster operation at 68.
            pl.bitmap(img, QRectF(r.i32(24), r.i32(28), r.i32(72), r.i32(76)),
                      SourceRect(img, r.i32(32), r.i32(36), r.i32(40), r.i32(44), bottomUp), r.u32(68));
            break;
        }
        default: break;
        }
        // size was checked to fit, so this never passes the end of the bytes.
        at += size;
    }
}

}  // namespace

// The placeable key decides alone: a valid 16-bit file behind it, or nothing. Otherwise an
// enhanced file is tried before a plain 16-bit one.
MetafileKind MetafileKindOf(const QByteArray& bytes) {
    const Bytes b{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()};
    if (b.u32(0) == kPlaceableKey) return WmfLayoutOf(b) ? MetafileKind::PlaceableWmf : MetafileKind::None;
    if (EmfLayoutOf(b)) return MetafileKind::Emf;
    if (WmfLayoutOf(b)) return MetafileKind::Wmf;
    return MetafileKind::None;
}

// Uses the same order as MetafileKindOf, so a placeable file is never read as an enhanced one.
QSize MetafileSize(const QByteArray& bytes, int maxSide, qint64 maxBytes) {
    const Bytes b{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()};
    if (b.u32(0) != kPlaceableKey)
        if (const auto e = EmfLayoutOf(b)) return EmfSize(*e, maxSide, maxBytes);
    if (const auto w = WmfLayoutOf(b)) return WmfSize(*w, maxSide, maxBytes);
    return {};
}

QImage RenderMetafile(const QByteArray& bytes, int maxSide, qint64 maxBytes) {
    const Bytes b{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()};
    // The image size passes SizeWithin, so it stays within maxSide and maxBytes.
    const QSize size = MetafileSize(bytes, maxSide, maxBytes);
    if (size.isEmpty()) return {};
    // Four bytes per pixel, the same count SizeWithin checked against maxBytes.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A failed allocation gives a null image, returned as no picture.
    if (image.isNull()) return {};
    // Parts no record covers stay transparent, and a picture whose budget ran out is returned with
    // what was drawn.
    image.fill(Qt::transparent);
    if (b.u32(0) != kPlaceableKey) {
        if (const auto e = EmfLayoutOf(b)) {
            PlayEmf(b, *e, image);
            return image;
        }
    }
    if (const auto w = WmfLayoutOf(b)) PlayWmf(b, *w, image);
    return image;
}

}  // namespace brenko
