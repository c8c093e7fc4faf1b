// Card drawing. Glyphs and pips are paths in a unit box, scaled into place;
// the pip positions follow the usual layouts (two columns and a middle
// one, lower pips turned upside down).
#include "media/Cards.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace brenko {
namespace {

const QColor kRed(200, 0, 0);
const QColor kBlack(0, 0, 0);

// The order matches index % 4 in DrawFace and the suit numbers in Cards.h.
enum Suit { Clubs, Diamonds, Hearts, Spades };

// The winding fill rule makes the overlapping circles and stem of the club fill as one shape
// instead of cancelling out. Every suit value other than Diamonds, Hearts and Spades falls to the
// club.
QPainterPath SuitPath(int suit) {
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    switch (suit) {
    case Diamonds:
        p.moveTo(0.5, 0);
        p.lineTo(0.95, 0.5);
        p.lineTo(0.5, 1);
        p.lineTo(0.05, 0.5);
        p.closeSubpath();
        break;
    case Hearts:
        // Starts at the notch between the lobes and runs round both lobes to the point at (0.5,
        // 1). Some control points lie slightly above the box.
        p.moveTo(0.5, 0.25);
        p.cubicTo(0.45, -0.05, 0, 0, 0, 0.32);
        p.cubicTo(0, 0.6, 0.4, 0.75, 0.5, 1);
        p.cubicTo(0.6, 0.75, 1, 0.6, 1, 0.32);
        p.cubicTo(1, 0, 0.55, -0.05, 0.5, 0.25);
        p.closeSubpath();
        break;
    case Spades:
        // Point at the top, two lobes, then a stem from y 0.72 that widens to 0.36..0.64 at the
        // bottom.
        p.moveTo(0.5, 0);
        p.cubicTo(0.4, 0.25, 0, 0.4, 0, 0.62);
        p.cubicTo(0, 0.85, 0.32, 0.88, 0.46, 0.72);
        p.lineTo(0.36, 1);
        p.lineTo(0.64, 1);
        p.lineTo(0.54, 0.72);
        p.cubicTo(0.68, 0.88, 1, 0.85, 1, 0.62);
        p.cubicTo(1, 0.4, 0.6, 0.25, 0.5, 0);
        p.closeSubpath();
        break;
    default:
        p.addEllipse(QPointF(0.5, 0.26), 0.23, 0.23);
        p.addEllipse(QPointF(0.25, 0.6), 0.23, 0.23);
        p.addEllipse(QPointF(0.75, 0.6), 0.23, 0.23);
        p.addEllipse(QPointF(0.5, 0.5), 0.15, 0.15);
        p.moveTo(0.46, 0.55);
        p.lineTo(0.34, 1);
        p.lineTo(0.66, 1);
        p.lineTo(0.54, 0.55);
        p.closeSubpath();
        break;
    }
    return p;
}

// Rank glyphs as strokes in a unit box (x right, y down); each inner list
// is one polyline, a repeated first point closes it.
// The points are copied into vectors: nested initializer lists would not
// outlive the statement that builds the table.
using Stroke = std::vector<QPointF>;
// Ranks 0..12 map to A..K, and any other rank gives an empty path. Each stroke starts with moveTo,
// so the strokes of one glyph stay unconnected. The 10 and the Q's tail reach outside the unit
// box.
QPainterPath RankPath(int rank) {
    static const std::array<std::vector<Stroke>, 13> glyphs = {{
        {{{0, 1}, {0.5, 0}, {1, 1}}, {{0.2, 0.62}, {0.8, 0.62}}},                                        // A
        {{{0, 0.2}, {0.2, 0}, {0.8, 0}, {1, 0.2}, {1, 0.4}, {0, 1}, {1, 1}}},                             // 2
        {{{0, 0}, {1, 0}, {0.4, 0.42}, {0.8, 0.42}, {1, 0.62}, {1, 0.85}, {0.8, 1}, {0, 1}}},             // 3
        {{{0.75, 1}, {0.75, 0}, {0, 0.7}, {1, 0.7}}},                                                     // 4
        {{{1, 0}, {0, 0}, {0, 0.45}, {0.8, 0.45}, {1, 0.6}, {1, 0.85}, {0.8, 1}, {0, 1}}},                // 5
        {{{1, 0}, {0.3, 0}, {0, 0.3}, {0, 0.85}, {0.2, 1}, {0.8, 1}, {1, 0.85}, {1, 0.6}, {0.8, 0.45},
          {0, 0.45}}},                                                                                    // 6
        {{{0, 0}, {1, 0}, {0.3, 1}}},                                                                     // 7
        {{{0.15, 0}, {0.85, 0}, {0.85, 0.45}, {0.15, 0.45}, {0.15, 0}},
         {{0, 0.45}, {1, 0.45}, {1, 1}, {0, 1}, {0, 0.45}}},                                              // 8
        {{{0, 1}, {0.7, 1}, {1, 0.7}, {1, 0.15}, {0.8, 0}, {0.2, 0}, {0, 0.15}, {0, 0.4}, {0.2, 0.55},
          {1, 0.55}}},                                                                                    // 9
        {{{-0.15, 0.15}, {0.1, 0}, {0.1, 1}},
         {{0.5, 0}, {0.95, 0}, {1.1, 0.15}, {1.1, 0.85}, {0.95, 1}, {0.5, 1}, {0.35, 0.85}, {0.35, 0.15},
          {0.5, 0}}},                                                                                     // 10
        {{{0.3, 0}, {1, 0}}, {{0.8, 0}, {0.8, 0.8}, {0.6, 1}, {0.2, 1}, {0, 0.8}}},                       // J
        {{{0.2, 0}, {0.8, 0}, {1, 0.2}, {1, 0.8}, {0.8, 1}, {0.2, 1}, {0, 0.8}, {0, 0.2}, {0.2, 0}},
         {{0.6, 0.72}, {1, 1.05}}},                                                                       // Q
        {{{0, 0}, {0, 1}}, {{1, 0}, {0, 0.58}}, {{0.3, 0.4}, {1, 1}}},                                    // K
    }};
    QPainterPath p;
    if (rank < 0 || rank >= int(glyphs.size())) return p;
    for (const Stroke& s : glyphs[size_t(rank)]) {
        auto it = s.begin();
        p.moveTo(*it);
        for (++it; it != s.end(); ++it) p.lineTo(*it);
    }
    return p;
}

// A unit-box path into the rectangle, turned upside down when asked.
QPainterPath Placed(const QPainterPath& unit, const QRectF& r, bool upsideDown = false) {
    QTransform t;
    if (upsideDown) {
        t.translate(r.right(), r.bottom());
        t.scale(-r.width(), -r.height());
    } else {
        t.translate(r.left(), r.top());
        t.scale(r.width(), r.height());
    }
    return t.map(unit);
}

// Centres a w by h box on centre. Diamonds and hearts are red, every other suit black.
void Pip(QPainter& p, int suit, QPointF centre, double w, double h, bool upsideDown) {
    p.fillPath(Placed(SuitPath(suit), QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h), upsideDown),
               suit == Diamonds || suit == Hearts ? kRed : kBlack);
}

// The path is mapped before stroking, so the pen width is in pixels and does not scale with the
// box.
void Glyph(QPainter& p, int rank, const QRectF& r, double width, const QColor& c, bool upsideDown = false) {
    QPen pen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.strokePath(Placed(RankPath(rank), r, upsideDown), pen);
}

// Inset by half a pixel so a 1-pixel stroke lies on pixel centres inside the 71 by 96 image.
QPainterPath Outline() {
    QPainterPath p;
    p.addRoundedRect(QRectF(0.5, 0.5, kCardWidth - 1, kCardHeight - 1), 4, 4);
    return p;
}

// Pips of ranks 1..10 (index 0..9): column (0 left, 1 middle, 2 right) and
// row from 0 (top) to 1 (bottom).
struct PipAt {
    int column;
    double row;
};
// Only ranks 0..9 are valid here, with no bounds check; DrawFace returns before calling it for
// court cards.
const std::vector<PipAt>& PipLayout(int rank) {
    static const std::array<std::vector<PipAt>, 10> layouts = {{
        {{1, 0.5}},
        {{1, 0}, {1, 1}},
        {{1, 0}, {1, 0.5}, {1, 1}},
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}},
        {{0, 0}, {2, 0}, {1, 0.5}, {0, 1}, {2, 1}},
        {{0, 0}, {2, 0}, {0, 0.5}, {2, 0.5}, {0, 1}, {2, 1}},
        {{0, 0}, {2, 0}, {1, 0.25}, {0, 0.5}, {2, 0.5}, {0, 1}, {2, 1}},
        {{0, 0}, {2, 0}, {1, 0.25}, {0, 0.5}, {2, 0.5}, {1, 0.75}, {0, 1}, {2, 1}},
        {{0, 0}, {2, 0}, {0, 1 / 3.0}, {2, 1 / 3.0}, {1, 0.5}, {0, 2 / 3.0}, {2, 2 / 3.0}, {0, 1}, {2, 1}},
        {{0, 0}, {2, 0}, {1, 1 / 6.0}, {0, 1 / 3.0}, {2, 1 / 3.0}, {0, 2 / 3.0}, {2, 2 / 3.0}, {1, 5 / 6.0},
         {0, 1}, {2, 1}},
    }};
    return layouts[size_t(rank)];
}

void DrawFace(QPainter& p, int rank, int suit) {
    const QColor ink = suit == Diamonds || suit == Hearts ? kRed : kBlack;
    p.fillPath(Outline(), Qt::white);
    p.strokePath(Outline(), QPen(kBlack, 1));
    // The corner index, repeated upside down in the opposite corner.
    for (bool down : {false, true}) {
        // Example: the index glyph sits in a 6 by 10 box at (4, 4) and, turned, at (61, 82). Its
        // pip sits at (7, 20) and (64, 76).
        const QRectF glyph = down ? QRectF(kCardWidth - 10, kCardHeight - 14, 6, 10) : QRectF(4, 4, 6, 10);
        Glyph(p, rank, glyph, 1.3, ink, down);
        const QPointF pip = down ? QPointF(kCardWidth - 7, kCardHeight - 20) : QPointF(7, 20);
        Pip(p, suit, pip, 7, 8, down);
    }
    // Ranks 10, 11 and 12 are J, Q and K.
    if (rank >= 10) {
        // Court cards: a framed panel with the rank letter and two pips.
        const QRectF frame(14, 10, kCardWidth - 28, kCardHeight - 20);
        p.fillRect(frame, QColor(255, 244, 200));
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame);
        Glyph(p, rank, QRectF(24, 32, 23, 32), 3.5, ink);
        Pip(p, suit, QPointF(22, 20), 10, 11, false);
        Pip(p, suit, QPointF(kCardWidth - 22, kCardHeight - 20), 10, 11, true);
        return;
    }
    // The middle column, 35.5, is the card's centre. Rows run from y 15 to y 81. Example: the
    // middle pip {1, 0.5} of the five lands at (35.5, 48).
    static const double columns[] = {21, 35.5, 50};
    const double top = 15, bottom = kCardHeight - 15;
    const bool ace = rank == 0;
    for (const PipAt& at : PipLayout(rank)) {
        const QPointF c(columns[at.column], top + at.row * (bottom - top));
        // The ace gets a single large pip. Pips below the middle row are turned; a pip exactly on
        // row 0.5 stays upright.
        Pip(p, suit, c, ace ? 26 : 11, ace ? 30 : 12, at.row > 0.5);
    }
}

// design % 4 picks the colour and design / 4 the pattern. Example: design 6 gives the red base
// with checks. Designs above 15 all get the frames pattern.
void DrawBack(QPainter& p, int design) {
    static const QColor bases[] = {QColor(30, 60, 160), QColor(170, 20, 30), QColor(20, 110, 50), QColor(100, 40, 130)};
    const QColor base = bases[design % 4];
    const QColor line = base.lighter(170);
    p.fillPath(Outline(), Qt::white);
    p.strokePath(Outline(), QPen(kBlack, 1));
    const QRectF inner(4, 4, kCardWidth - 8, kCardHeight - 8);
    p.fillRect(inner, base);
    // The clip keeps each pattern inside the coloured panel, and restore drops it again.
    p.save();
    p.setClipRect(inner);
    p.setPen(QPen(line, 1.2));
    p.setBrush(Qt::NoBrush);
    switch (design / 4) {
    case 0:   // a lattice of diagonals
        // Starting at -kCardHeight and running past the width lets the 45-degree lines cover the
        // whole panel.
        for (int k = -kCardHeight; k < kCardWidth + kCardHeight; k += 8) {
            p.drawLine(QPointF(k, 0), QPointF(k + kCardHeight, kCardHeight));
            p.drawLine(QPointF(k, kCardHeight), QPointF(k + kCardHeight, 0));
        }
        break;
    case 1:   // checks
        p.setPen(Qt::NoPen);
        // Each second row is shifted by 6 pixels, which makes the checkerboard.
        for (int y = 4; y < kCardHeight; y += 6)
            for (int x = 4 + ((y / 6) % 2) * 6; x < kCardWidth; x += 12) p.fillRect(QRectF(x, y, 6, 6), line);
        break;
    case 2:   // rings
        for (int y = 10; y < kCardHeight; y += 12)
            for (int x = 10; x < kCardWidth; x += 12) p.drawEllipse(QPointF(x, y), 4, 4);
        break;
    default:   // nested frames round a diamond
        // Six frames, inset 2, 7, ..., 27 pixels, with the filled diamond in the middle.
        for (int k = 0; k < 30; k += 5) p.drawRect(inner.adjusted(k + 2, k + 2, -k - 2, -k - 2));
        p.setBrush(line);
        p.drawPath(Placed(SuitPath(Diamonds), QRectF(25, 33, 21, 30)));
        break;
    }
    p.restore();
}

}  // namespace

std::optional<CardRequest> CardForNumber(int number) {
    // Card 0 would be index -3, which names no card.
    if (number == 0 || number == std::numeric_limits<int>::min()) return std::nullopt;
    const int n = std::abs(number);
    int index = n;
    // Turns the script's suit order into rank * 4 + suit. Example: 1 gives 1, the ace of diamonds;
    // 13 gives 49, the king of diamonds; 14 gives 2, the ace of hearts; 40 gives 0, the ace of
    // clubs. From 53 on the number is the index itself, so 53..68 are backs.
    if (n <= 13) index = 4 * n - 3;
    else if (n <= 26) index = 4 * n - 54;
    else if (n <= 39) index = 4 * n - 105;
    else if (n <= 52) index = 4 * n - 160;
    if (index >= 69) return std::nullopt;
    // Example: -5 gives the highlighted five of diamonds (index 17, mode 2). -53 gives index 53 as
    // an outline (mode 3).
    const int mode = number > 0 ? (n <= 52 ? 0 : 1) : (n <= 52 ? 2 : 3);
    return CardRequest{index, mode};
}

QImage DrawCard(int index, int mode) {
    if (index < 0 || index > 68 || mode < 0 || mode > 3) return {};
    // The white fill lets antialiased edges blend into white and keeps the corners outside the
    // rounded outline white.
    QImage img(kCardWidth, kCardHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Index 52 lies between the faces and the backs: no card, an outline.
        if (mode == 3 || (index == 52 && mode != 1)) {
            p.strokePath(Outline(), QPen(kBlack, 1));
        } else if (index >= 53 || mode == 1) {
            DrawBack(p, index >= 53 ? index - 53 : index % 16);
        } else {
            DrawFace(p, index / 4, index % 4);
        }
    }
    // The painter has finished at the end of the block above. Inverting afterwards highlights
    // whatever was drawn, including a back when the index is 53 or more.
    if (mode == 2) img.invertPixels();
    return img;
}

}  // namespace brenko
