// Command 15: a small drawing language on a view window or the printer page.
// Options are read left to right: some set the state (position, size,
// colours, pen, fill), others draw at once with the state reached so far.
#include <QPointer>
#include <cmath>
#include <optional>

#include "core/Commands.h"
#include "core/Runtime.h"
#include "media/Printer.h"
#include "media/Surface.h"
#include "platform/Text.h"
#include "ui/Element.h"
#include "ui/Pictures.h"
#include "ui/UiState.h"
#include "ui/ViewWindow.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "core/Substitution.h"

namespace brenko {

namespace {

// What the options have set so far; it lives for one command.
struct DrawState {
    double x = 0, y = 0, w = 0, h = 0;   // mm
    QColor colour = Qt::black, colour2 = Qt::black;
    double v1 = 0, v2 = 0, corner = 0;
    bool chord = false, farEdge = true, printer = false;
    double marginX = 0, marginY = 0;
    QString picture;
    double sx = 0, sy = 0, sw = 0, sh = 0;
    bool drawPicture = false, scaledPaint = false;
};

// An option's value as a finite number; a failing expression is 0.
double number(Runtime& rt, const QString& text) { return ElementNumber(rt, text); }

void drawFigureE(Surface& s, const DrawState& d) {
    s.fore = d.colour;
    s.fill = d.colour;
    const QRect r = s.mmRect(d.x, d.y, d.w, d.h);
    if (std::nearbyint(d.v1) == 0 && std::nearbyint(d.v2) == 0) {
        s.ellipse(r);
    } else {
        // The pie's box takes in its right and bottom edge.
        s.pie(r.adjusted(0, 0, 1, 1), std::abs(d.v1), std::abs(d.v2), d.chord);
    }
    s.fore = Qt::black;
}

void drawTriangleOrFill(Surface& s, DrawState& d) {
    s.fore = d.colour;
    s.fill = d.colour;
    if (d.w != 0 || d.h != 0 || d.v1 != 0) {
        QPolygon corners;
        corners << s.mmToPx(d.x, d.y) << s.mmToPx(d.w, d.h) << s.mmToPx(d.v1, d.v2);
        s.polygon(corners);
        return;
    }
    s.fillStyle = kFillSolid;
    const QPoint at = s.mmToPx(d.x, d.y);
    if (!s.image() || !s.image()->rect().contains(at)) return;
    // The sampled colour becomes the command's colour for what follows.
    d.colour = s.pixel(at);
    s.floodFill(at);
}

void drawText(Surface& s, const DrawState& d, const QString& text) {
    s.fore = d.colour;
    s.opaqueText = true;
    s.textX = (d.x + 1) * kTwipsPerMm;
    s.textY = (d.y - 1.5) * kTwipsPerMm;
    s.print(u' ' + text + u' ', true);
    s.opaqueText = false;
}

void drawPicture(Runtime& rt, Surface& s, DrawState& d) {
    if (!d.drawPicture || TrimBlanks(d.picture).isEmpty()) return;
    const QImage picture = LoadPictureSource(rt, d.picture, d.printer ? QColor() : s.background);
    if (picture.isNull()) return;
    const ScreenMetrics& screen = rt.services.screen;
    if (d.sw == 0) d.sw = screen.pxToMm(picture.width());
    if (d.sh == 0) d.sh = screen.pxToMm(picture.height());
    if (d.w == 0) d.w = d.sw;
    if (d.h == 0) d.h = d.sh;
    // The source part is measured on the picture, whose pixels are the screen's.
    const QRectF source(std::nearbyint(screen.mmToPx(d.sx)), std::nearbyint(screen.mmToPx(d.sy)),
                        std::nearbyint(screen.mmToPx(d.sw)), std::nearbyint(screen.mmToPx(d.sh)));
    const QRectF target(s.mmToPxX(d.x), s.mmToPxY(d.y), s.mmToPxX(d.x + d.w) - s.mmToPxX(d.x),
                        s.mmToPxY(d.y + d.h) - s.mmToPxY(d.y));
    s.paint(picture, target, source);
}

// The properties the command changed go back to their defaults.
void resetSurface(Surface& s) {
    s.penWidth = 1;
    s.penStyle = 0;
    s.drawMode = kDrawCopyPen;
    s.fore = Qt::black;
    s.fill = Qt::black;
    s.fillStyle = kFillTransparent;
    s.commandDone();
}

// 15: OPTIONS
int cmdDraw(Runtime& rt, const QString& arg) {
    UiState& ui = Ui(rt);
    // The target window is read before every other option.
    bool named = false;
    const QString name = GetSingleOption(rt, arg, u'Q', false, &named);
    if (named) ui.lookup(name, true);
    QPointer<ViewWindow> window(&ui.current());
    Surface* s = &window->client->surface();
    s->fillStyle = kFillTransparent;
    s->drawMode = kDrawCopyPen;

    DrawState d;
    std::optional<PrinterMmScale> mmScale;   // while the printer is the target
    // The extent negative positions and sizes count from.
    auto extentX = [&] { return d.printer || !window ? s->widthMm() : window->innerScaleWidth(); };
    auto extentY = [&] { return d.printer || !window ? s->heightMm() : window->innerScaleHeight(); };
    for (const auto& [letter, raw] : Options(arg)) {
        if (!d.printer && !window) return 0;   // a handler closed the window
        QString value = raw;
        const QChar l = letter.toUpper();
        if (l != u'Q') DoSubst(rt, value);
        if (rt.run.ended) return 0;
        switch (l.unicode()) {
        case 'P':
            if (!d.printer) {
                // Leave the window as it would be after the command.
                resetSurface(*s);
                s = &PrinterPage(rt);
                mmScale.emplace(rt);
                d.printer = true;
                s->fillStyle = kFillTransparent;
            }
            break;
        case 'A':
            if (d.printer) {
                const QPointF m = PrinterMarginsMm(rt);
                d.marginX = m.x(), d.marginY = m.y();
            }
            break;
        case 'N': d.farEdge = false; break;
        case 'X':
            d.x = number(rt, value);
            if (d.farEdge && d.x < 0) d.x += extentX();
            if (d.printer) d.x -= d.marginX;
            break;
        case 'Y':
            d.y = number(rt, value);
            if (d.farEdge && d.y < 0) d.y += extentY();
            if (d.printer) d.y -= d.marginY;
            break;
        case 'W':
            d.w = number(rt, value);
            if (d.farEdge && d.w < 0) d.w = extentX() + d.w - d.x;
            break;
        case 'H':
            d.h = number(rt, value);
            if (d.farEdge && d.h < 0) d.h = extentY() + d.h - d.y;
            break;
        case 'C': d.colour = ColourFromText(rt, value); break;
        case 'M': d.colour2 = ColourFromText(rt, value); break;
        case 'D': s->penWidth = int(std::clamp(number(rt, value), 0.0, double(kSurfaceMaxPx))); break;
        case 'G': s->penStyle = std::clamp(LeadingWhole(value), 0, 6); break;
        case 'F':
            s->fillStyle = raw.isEmpty() ? kFillSolid : int(std::clamp(number(rt, value), 0.0, 7.0));
            break;
        case '7': s->drawMode = kDrawXorPen; break;
        case '1': d.v1 = number(rt, value); break;
        case '2': d.v2 = number(rt, value); break;
        case '8': d.corner = number(rt, value); break;
        case '4': d.chord = true; break;
        case 'E': drawFigureE(*s, d); break;
        case 'R': {
            s->fill = d.colour;
            const QRect r = s->mmRect(d.x, d.y, d.w, d.h);
            if (d.corner == 0) {
                s->box(r, d.colour);
            } else {
                s->fore = d.colour;
                s->roundRect(r, RoundPx(d.corner * s->pxPerMmX()), RoundPx(d.corner * s->pxPerMmY()));
            }
            break;
        }
        case 'L': s->line(s->mmToPx(d.x, d.y), s->mmToPx(d.x + d.w, d.y + d.h), d.colour); break;
        case '3': {
            const int n = LeadingWhole(value);
            const QRect r = s->mmRect(d.x, d.y, d.w, d.h);
            if (n < 12) s->edge(r, n);
            else s->gradient(r, n / 4 - 3, d.colour, d.colour2, 128);
            break;
        }
        case '6':
            // A printer page opens with the first thing printed on it.
            if (d.printer && s->textX == 0) PrintToPrinter(rt, QStringLiteral(" "), false);
            drawTriangleOrFill(*s, d);
            break;
        case 'O': drawText(*s, d, value); break;
        case 'Z':
            if (!d.printer) s->clear();
            break;
        case 'I': d.picture = value; break;
        case 'J': d.sx = number(rt, value); break;
        case 'K': d.sy = number(rt, value); break;
        case 'S': d.sw = number(rt, value); break;
        case 'T': d.sh = number(rt, value); break;
        case 'B': d.drawPicture = true; break;
        case '5': d.scaledPaint = true; break;
        default: break;
        }
    }
    if (!d.printer && !window) return 0;
    drawPicture(rt, *s, d);
    resetSurface(*s);
    return 0;
}

}  // namespace

void registerDrawCommands(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Draw, cmdDraw, ArgPrep::Raw},   // each option's value is substituted when it is reached
    };
    rt.commands.add(kRows);
}

}  // namespace brenko
