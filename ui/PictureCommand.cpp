// Command 51: a picture on the printer page.
#include <cmath>

#include "core/Commands.h"
#include "core/Runtime.h"
#include "media/Printer.h"
#include "ui/Element.h"
#include "ui/Pictures.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "core/Substitution.h"

namespace brenko {

namespace {

double number(Runtime& rt, const QString& text) { return ElementNumber(rt, text); }

// 51: SOURCE|OPTIONS
int cmdPrintPicture(Runtime& rt, const QString& arg) {
    QString source = arg;
    const QString options = SplitLineO(source, true);
    DoSubst(rt, source);
    const QImage picture = LoadPictureSource(rt, source, QColor());
    if (picture.isNull()) return 0;

    PrinterSurface& printer = PrinterSurfaceOf(rt);
    PrinterMmScale mm(rt);
    const double fx = printer.pxPerMmX(), fy = printer.pxPerMmY();
    double x = printer.textX / kTwipsPerMm, y = printer.textY / kTwipsPerMm;
    // Without a size the picture's pixels become printer pixels.
    double w = picture.width(), h = picture.height();
    bool wGiven = false, hGiven = false, keep = false, mirrorX = false, mirrorY = false, end = false, paper = false;
    for (const auto& [letter, raw] : Options(options)) {
        QString value = raw;
        DoSubst(rt, value);
        if (rt.run.ended) return 0;
        switch (letter.toUpper().unicode()) {
        case 'X': x = number(rt, value); break;
        case 'Y': y = number(rt, value); break;
        case 'W': w = std::clamp(number(rt, value) * fx, -double(kSurfaceMaxPx), double(kSurfaceMaxPx)), wGiven = true; break;
        case 'H': h = std::clamp(number(rt, value) * fy, -double(kSurfaceMaxPx), double(kSurfaceMaxPx)), hGiven = true; break;
        case 'A': keep = true; break;
        case 'O': mirrorX = true; break;
        case 'E': mirrorY = true; break;
        case 'D': end = true; break;
        case 'P': paper = true; break;
        default: break;
        }
    }
    if (paper) {
        const QPointF m = PrinterMarginsMm(rt);
        x -= m.x();
        y -= m.y();
    }
    x *= fx;
    y *= fy;
    if (keep) {
        // One size given: the other follows in proportion; both: the picture
        // keeps its proportions inside that box.
        const double fw = w / picture.width(), fh = h / picture.height();
        const double f = wGiven && hGiven ? std::min(fw, fh) : wGiven ? fw : hGiven ? fh : 1;
        w = picture.width() * f;
        h = picture.height() * f;
    }
    if (mirrorX) x += w, w = -w;
    if (mirrorY) y += h, h = -h;
    // The document begins (named after the script) before the picture.
    PrintToPrinter(rt, QStringLiteral(" "), false);
    PrinterPage(rt).paint(picture, QRectF(x, y, w, h), QRectF(picture.rect()));
    if (end) EndPrinterDocument(rt);
    return 0;
}

}  // namespace

void registerPictureCommands(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Picture, cmdPrintPicture, ArgPrep::Raw},   // the source is substituted whole, each option when it is read
    };
    rt.commands.add(kRows);
}

}  // namespace brenko
