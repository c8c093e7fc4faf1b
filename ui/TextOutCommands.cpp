// Commands 36 and 40: a text on the printer page or in a view window, with
// one option set for position, colour, font, alignment, columns and
// rotation. Positions are millimetres on the target.
#include <QPointer>
#include <cmath>

#include "core/PrinterChoice.h"
#include "core/Runtime.h"
#include "core/Substitution.h"
#include "media/Printer.h"
#include "media/TextLayout.h"
#include "ui/Element.h"
#include "ui/UiState.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "core/Variables.h"

namespace brenko {

namespace {

// An expression in millimetres; what does not compute is 0, so that no NaN
// reaches pixel arithmetic.
double mm(Runtime& rt, const QString& value) { return ElementNumber(rt, value); }

// What one command asked for, gathered from its options in their order.
struct TextRequest {
    bool xGiven = false, yGiven = false;
    bool right = false, centre = false;   // B, T
    bool rotated = false;                 // W came
    int angle = 0;
    double column = 0;                    // I, mm
    bool newline = false;                 // R
    bool newPage = false, endDocument = false, paperEdge = false;   // L, E, P
};

double xMm(const Surface& s) { return s.textX / kTwipsPerMm; }
double yMm(const Surface& s) { return s.textY / kTwipsPerMm; }
void setXMm(Surface& s, double x) { s.textX = x * kTwipsPerMm; }
void setYMm(Surface& s, double y) { s.textY = y * kTwipsPerMm; }
QSizeF textSizeMm(Surface& s, const QString& text) {
    const QSizeF px = s.textSize(text);
    return QSizeF(px.width() / s.pxPerMmX(), px.height() / s.pxPerMmY());
}

// The common part of both commands: target is the printer or the window's
// surface; window is null on the printer. False when the command ends early.
bool readOptions(Runtime& rt, Surface& s, const QString& text, const QString& options, ViewWindow* window,
                 TextRequest& q) {
    QPointer<ViewWindow> guard(window);
    const bool printer = window == nullptr;
    for (const auto& [rawLetter, value] : Options(options)) {
        if (rt.run.ended || (!printer && !guard)) return false;
        switch (rawLetter.toUpper().unicode()) {
        case 'A':
            if (!printer) break;
            if (!PrinterSetupDialog(rt)) {
                SetVar(rt, QStringLiteral("DruckerauswahlAbbruch"), QStringLiteral("1"));
                return false;
            }
            SetVar(rt, QStringLiteral("DruckerauswahlAbbruch"), QStringLiteral("0"));
            break;
        case 'X': {
            double x = mm(rt, value);
            if (x < 0) x += s.widthMm();
            setXMm(s, x);
            q.xGiven = true;
            break;
        }
        case 'Y': {
            double y = mm(rt, value);
            if (y < 0) y += s.heightMm();
            setYMm(s, y);
            q.yGiven = true;
            break;
        }
        case 'C': s.fore = ColourFromText(rt, value); break;
        case 'F': s.font.setBold(true); break;
        case 'U': s.font.setUnderline(true); break;
        case 'K': s.font.setItalic(true); break;
        case 'S': {
            const double size = Rechne(rt, value);
            if (size > 0 && size < 1639) s.font.setPointSizeF(size);
            break;
        }
        case 'N':
            if (!value.trimmed().isEmpty()) s.font.setFamily(value.trimmed());
            break;
        case 'Z': {
            const QSizeF size = textSizeMm(s, text);
            const double width = !printer && q.column > 0 ? q.column : size.width();
            setXMm(s, (s.widthMm() - width) / 2);
            setYMm(s, (s.heightMm() - size.height()) / 2);
            break;
        }
        case 'W':
            q.angle = LeadingWhole(value);
            q.rotated = true;
            break;
        case 'B': q.right = true; break;
        case 'T': q.centre = true; break;
        case 'I': q.column = std::max(0.0, mm(rt, value)); break;
        // A line break, unless the text was turned before: a turned text
        // has no line to break.
        case 'R':
            if (!q.rotated) q.newline = true;
            break;
        case 'L':
            if (printer) q.newPage = true;
            else s.clear();
            break;
        case 'E': q.endDocument = printer; break;
        case 'P': q.paperEdge = printer; break;
        default: break;   // O was read first; Q names the window
        }
    }
    return !rt.run.ended && (printer || guard);
}

void place(Runtime& rt, Surface& s, const QString& text, const TextRequest& q) {
    if (q.paperEdge) {
        const QPointF offsets = PrinterMarginsMm(rt);
        if (q.xGiven) setXMm(s, xMm(s) - offsets.x());
        if (q.yGiven) setYMm(s, yMm(s) - offsets.y());
    }
    if ((q.right || q.centre) && q.column <= 0) {
        const double width = textSizeMm(s, text).width();
        const double share = q.right ? 1 : 0.5;
        if (q.xGiven) setXMm(s, xMm(s) - width * share);
        else setXMm(s, (s.widthMm() - width) * share);
    }
}

void draw(Surface& s, const QString& text, const TextRequest& q) {
    if (q.rotated) {
        // Scripts count clockwise, the drawing counter-clockwise.
        const QFont f = SetRotatedFont(s.font.family(), s.font.bold(), s.font.italic(), s.font.underline());
        DrawRotatedText(s, f, text, xMm(s), yMm(s), -q.angle, s.font.pointSizeF());
    } else {
        DrawColumnText(s, text, q.column, q.right ? 2 : q.centre ? 1 : 0);
    }
}

// Colour black and the style off, unless O keeps them.
void resetStyle(Runtime& rt, Surface& s, const QString& options) {
    if (OptionLetters(options).contains(u'O')) return;
    s.fore = Qt::black;
    s.font.setBold(false);
    s.font.setUnderline(false);
    s.font.setItalic(false);
}

// 36: TEXT|OPTIONS on the printer.
int cmdPrintText(Runtime& rt, const QString& arg) {
    QString text = arg;
    const QString options = SplitLineO(text, true);
    PrinterSurface& s = PrinterSurfaceOf(rt);
    resetStyle(rt, s, options);
    TextRequest q;
    {
        // Millimetres for the command, twips again however it ends.
        PrinterMmScale scale(rt);
        if (readOptions(rt, s, text, options, nullptr, q)) {
            place(rt, s, text, q);
            if (!text.isEmpty()) {
                // The blank opens the document under the script's title.
                const double x = s.textX;
                PrintToPrinter(rt, QStringLiteral(" "), false);
                s.textX = x;
                if (s.documentOpen()) draw(s, text, q);
            }
            if (q.newline) PrintToPrinter(rt, QString(), true);
        } else {
            q = TextRequest();
        }
    }
    if (q.newPage) NewPrinterPage(rt);
    if (q.endDocument) EndPrinterDocument(rt);
    PrinterSurfaceOf(rt);   // the dialogs see the font as it is now
    return 0;
}

// 40: TEXT|OPTIONS in a view window.
int cmdWriteText(Runtime& rt, const QString& arg) {
    QString text = arg;
    const QString options = SplitLineO(text, true);
    UiState& ui = Ui(rt);
    bool named = false;
    const QString name = GetSingleOption(rt, options, u'Q', true, &named).trimmed();
    if (named && !name.isEmpty()) ui.lookup(name, true);
    QPointer<ViewWindow> w(&ui.current());
    Surface& s = w->client->surface();
    resetStyle(rt, s, options);
    TextRequest q;
    if (readOptions(rt, s, text, options, w, q) && w) {
        place(rt, s, text, q);
        if (!text.isEmpty()) draw(s, text, q);
        if (q.newline) s.print(QString(), true);
    }
    if (w) w->client->surface().commandDone();
    return 0;
}

}  // namespace

void registerTextOutCommands(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Print, cmdPrintText, ArgPrep::Substitute},   // text on the printer page
        {CommandId::Output, cmdWriteText, ArgPrep::Substitute},   // text in a view window
    };
    rt.commands.add(kRows);
}

}  // namespace brenko
