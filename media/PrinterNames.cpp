// The names of the group "DRUCKER.": the printer's settings read and
// assigned. Items outside the fixed ones go through one property table,
// German names as for view windows and the printer's own (English) ones.
#include <QPrinterInfo>
#include <cmath>

#include "core/ErrorReport.h"
#include "core/PrinterChoice.h"
#include "core/Runtime.h"
#include "media/Media.h"
#include "media/Printer.h"
#include "platform/Text.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

QString num(double v) { return NumberToText(v); }

// A whole number from an expression; false for what no setting can take.
bool wholeNumber(Runtime& rt, const QString& value, int lo, int hi, int& out) {
    // Rounds to the nearest whole number; under the default rounding mode halves go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    const double v = std::nearbyint(Rechne(rt, value));
    // Written as a negated range test so that a NaN result fails both comparisons and is refused
    // with error 380.
    if (!(v >= lo && v <= hi)) {
        SetError(rt, 380, QStringLiteral("Unzulässiger Eigenschaftswert"));
        return false;
    }
    // The target is written only on success, so a refused value leaves the setting as it was.
    out = int(v);
    return true;
}

// A finite number from an expression; 0 for anything else.
double finite(Runtime& rt, const QString& value) {
    // Infinities and NaN become 0, so colours, positions and flags never receive a non-finite
    // number.
    const double v = Rechne(rt, value);
    return std::isfinite(v) ? v : 0;
}

// The text position and sizes in the printer's scale.
double perUnit(const PrinterSurface& s) {
    // The factor from the given unit to twips. With pixels, twipsPerPxX is 1440 / 600 = 2.4, so
    // CURRENTX = 100 stores textX = 240 twips and reads back as 100. Twips and any other mode use
    // 1.
    switch (s.scaleMode) {
    case kScaleMm: return kTwipsPerMm;
    case kScalePixels: return s.twipsPerPxX;
    default: return 1;
    }
}

// When CUPS has no entry for the printer's name, or its default mode is colour, this gives 24
// bits; otherwise 4.
int colourBits(Runtime& rt) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(rt.printer.name);
    if (info.isNull() || info.defaultColorMode() == QPrinter::Color) return 24;
    return 4;   // one bit counts as four
}

// One property reachable both by reading and by assigning. The name is compared exactly with the
// item after the group prefix. Assigning to a row without a setter falls through to error 438.
struct PropertyRow {
    const char16_t* name;
    QString (*get)(Runtime&, PrinterSurface&);
    void (*set)(Runtime&, PrinterSurface&, const QString&);   // null: read only
};

// Uses the same open range as fontOf, so a size set here survives the next font exchange with the
// dialogs instead of turning into 10. NaN fails the first test and is refused.
void setFontSize(Runtime& rt, PrinterSurface& s, const QString& v) {
    const double size = Rechne(rt, v);
    if (size > 0 && size < 1639) s.font.setPointSizeF(size);
    else SetError(rt, 380, QStringLiteral("Unzulässiger Eigenschaftswert"));
}

// Any nonzero finite value is true; NaN and infinities count as 0 and so as false.
bool flag(Runtime& rt, const QString& v) { return finite(rt, v) != 0; }

constexpr PropertyRow kProperties[] = {
    {u"SCHRIFTART", [](Runtime&, PrinterSurface& s) { return s.font.family(); },
     [](Runtime&, PrinterSurface& s, const QString& v) { s.font.setFamily(v); }},
    {u"SCHRIFTGRÖßE", [](Runtime&, PrinterSurface& s) { return num(s.font.pointSizeF()); }, setFontSize},
    {u"SCHRIFTFETT", [](Runtime&, PrinterSurface& s) { return TruthToText(s.font.bold()); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { s.font.setBold(flag(rt, v)); }},
    {u"SCHRIFTKURSIV", [](Runtime&, PrinterSurface& s) { return TruthToText(s.font.italic()); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { s.font.setItalic(flag(rt, v)); }},
    {u"SCHRIFTUNTERSTRICHEN", [](Runtime&, PrinterSurface& s) { return TruthToText(s.font.underline()); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { s.font.setUnderline(flag(rt, v)); }},
    {u"SCHRIFTDURCHGESTRICHEN", [](Runtime&, PrinterSurface& s) { return TruthToText(s.font.strikeOut()); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { s.font.setStrikeOut(flag(rt, v)); }},
    {u"FORECOLOR", [](Runtime&, PrinterSurface& s) { return num(PackedFromColour(s.fore)); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { s.fore = ColourFromPacked(uint32_t(finite(rt, v))); }},
    {u"FILLCOLOR", [](Runtime&, PrinterSurface& s) { return num(PackedFromColour(s.fill)); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { s.fill = ColourFromPacked(uint32_t(finite(rt, v))); }},
    {u"FILLSTYLE", [](Runtime&, PrinterSurface& s) { return num(s.fillStyle); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { wholeNumber(rt, v, 0, 7, s.fillStyle); }},
    {u"DRAWWIDTH", [](Runtime&, PrinterSurface& s) { return num(s.penWidth); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { wholeNumber(rt, v, 1, 32767, s.penWidth); }},
    {u"DRAWSTYLE", [](Runtime&, PrinterSurface& s) { return num(s.penStyle); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { wholeNumber(rt, v, 0, 6, s.penStyle); }},
    {u"FONTTRANSPARENT", [](Runtime&, PrinterSurface& s) { return TruthToText(!s.opaqueText); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { s.opaqueText = !flag(rt, v); }},
    {u"SCALEMODE", [](Runtime&, PrinterSurface& s) { return num(s.scaleMode); }, nullptr},
    {u"CURRENTX", [](Runtime&, PrinterSurface& s) { return num(s.textX / perUnit(s)); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { s.textX = finite(rt, v) * perUnit(s); }},
    {u"CURRENTY", [](Runtime&, PrinterSurface& s) { return num(s.textY / perUnit(s)); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) { s.textY = finite(rt, v) * perUnit(s); }},
    {u"SCALEWIDTH", [](Runtime&, PrinterSurface& s) { return num(s.sizePx().width() * s.twipsPerPxX / perUnit(s)); }, nullptr},
    {u"SCALEHEIGHT", [](Runtime&, PrinterSurface& s) { return num(s.sizePx().height() * s.twipsPerPxY / perUnit(s)); }, nullptr},
    {u"TWIPSPERPIXELX", [](Runtime&, PrinterSurface& s) { return num(s.twipsPerPxX); }, nullptr},
    {u"TWIPSPERPIXELY", [](Runtime&, PrinterSurface& s) { return num(s.twipsPerPxY); }, nullptr},
    {u"PAPERSIZE", [](Runtime&, PrinterSurface& s) { return num(s.layout().pageSize().windowsId()); },
     [](Runtime& rt, PrinterSurface& s, const QString& v) {
         // The paper id must be a whole number from 1 to 32767 and also one that QPageSize knows.
         // Reading PAPERSIZE goes through layout(), which already shows the new id while an open
         // document keeps its old paper.
         int id = 0;
         if (!wholeNumber(rt, v, 1, 32767, id)) return;
         // Taken by the next document.
         if (QPageSize(QPageSize::id(id)).isValid()) rt.printer.setup.paperSize = id;
         else SetError(rt, 380, QStringLiteral("Unzulässiger Eigenschaftswert"));
     }},
};

// A linear search of the table; null for any name it does not hold.
const PropertyRow* property(const QString& item) {
    for (const PropertyRow& r : kProperties)
        if (item == QStringView(r.name)) return &r;
    return nullptr;
}

// "¶" breaks lines in the measured text as it does in argument texts.
QString measured(const QString& text) {
    QString t = text;
    t.replace(QChar(0xB6), QStringLiteral("\r\n"));
    return t;
}

void readPrinter(Runtime& rt, const PlaceholderCall& c, QString& v) {
    // Strips the eight characters of "DRUCKER.", so "DRUCKER.SEITE" leaves "SEITE".
    const QString item = c.name.mid(8);
    // Creates the surface and chooses the start printer on first use, but opens no document, so
    // reading never starts a page.
    PrinterSurface& s = PrinterSurfaceOf(rt);
    const PrinterSetup& setup = rt.printer.setup;
    // The fixed items are tested before the table, so a table row cannot take the place of one of
    // them.
    if (item == u"PIXELPERMM") v = num(s.pxPerMmX());
    else if (item == u"MMPERPIXEL") v = num(1 / s.pxPerMmX());
    else if (item == u"FARBEN") v = num(std::ldexp(1.0, colourBits(rt)));
    else if (item == u"SEITE") v = num(s.page);
    else if (item == u"NAME") v = rt.printer.name;
    else if (item == u"BREITE" || item == u"HÖHE") {
        // The printer's scale is millimetres while this item is computed, and it returns to the
        // script's scale when the block ends.
        PrinterMmScale mm(rt);
        const QRectF area = s.layout().paintRect(QPageLayout::Millimeter);
        v = num(item == u"BREITE" ? area.width() : area.height());
    } else if (item == u"SEITENBREITE" || item == u"SEITENHÖHE") {
        // The whole sheet including the unprintable margins, whereas BREITE and HÖHE give only the
        // printable area.
        const QRectF paper = s.layout().fullRect(QPageLayout::Millimeter);
        v = num(item == u"SEITENBREITE" ? paper.width() : paper.height());
    } else if (item == u"ANSCHLUSS") v = PrinterPort(rt, rt.printer.name);
    else if (item == u"TREIBER") v = PrinterDriver(rt, rt.printer.name);
    else if (item == u"RANDLINKS") v = num(PrinterMarginsMm(rt).x());
    else if (item == u"RANDOBEN") v = num(PrinterMarginsMm(rt).y());
    else if (item == u"X") v = num(s.textX / kTwipsPerMm);
    else if (item == u"Y") v = num(s.textY / kTwipsPerMm);
    else if (item == u"AUSRICHTUNG") v = num(setup.orientation);
    else if (item == u"SCHRIFT") v = s.font.family();
    else if (item == u"DOPPELSEITIG") v = num(setup.duplex);
    else if (item == u"KOPIEN") v = num(setup.copies);
    else if (item == u"EINZUG") v = num(s.paperBin);
    else if (item == u"ZOOM") v = num(s.zoom);
    else if (item == u"DPI") v = num(setup.dpi != 0 ? setup.dpi : kPrinterDpi);
    else if (item == u"TEXTBREITE" || item == u"TEXTHÖHE") {
        PrinterMmScale mm(rt);
        // The size is measured in printer pixels and converted to millimetres separately on each
        // axis.
        const QSizeF size = s.textSize(measured(c.argOrig));
        v = num(item == u"TEXTBREITE" ? size.width() / s.pxPerMmX() : size.height() / s.pxPerMmY());
    } else if (const PropertyRow* r = property(item)) v = r->get(rt, s);
    // Anything else keeps the name itself.
}

void assignPrinter(Runtime& rt, const AssignCall& c, const QString& value) {
    // The same prefix strip as in reading.
    const QString item = c.name.mid(8);
    PrinterSetup& setup = rt.printer.setup;
    // NAME and STOPP are handled before the surface is fetched, so cancelling does not create a
    // surface and choose a printer just to drop nothing.
    if (item == u"NAME") {
        // An unknown name changes nothing; the old printer's document is
        // printed before another printer takes over.
        SelectPrinterByName(rt, value);
        return;
    }
    if (item == u"STOPP") {
        CancelPrinterDocument(rt);
        return;
    }
    PrinterSurface& s = PrinterSurfaceOf(rt);
    if (item == u"AUSRICHTUNG") {
        // Only exactly 2 means landscape; any other value, such as 0 or 3, means portrait (1).
        const int o = finite(rt, value) == 2 ? 2 : 1;
        if (o != setup.orientation) {
            // The open document is delivered with its old orientation before the change; the next
            // output opens a new document.
            EndPrinterDocument(rt);
            setup.orientation = o;
        }
    } else if (item == u"DOPPELSEITIG") wholeNumber(rt, value, 1, 3, setup.duplex);
    else if (item == u"KOPIEN") wholeNumber(rt, value, 1, 9999, setup.copies);
    else if (item == u"EINZUG") wholeNumber(rt, value, 0, 32767, s.paperBin);
    else if (item == u"DPI") wholeNumber(rt, value, -4, 32767, setup.dpi);
    else if (item == u"ZOOM") wholeNumber(rt, value, 0, 32767, s.zoom);
    else if (item == u"SCHRIFT") s.font.setFamily(value);
    else if (item == u"X") s.textX = finite(rt, value) * kTwipsPerMm;
    else if (item == u"Y") s.textY = finite(rt, value) * kTwipsPerMm;
    else if (const PropertyRow* r = property(item); r && r->set) r->set(rt, s, value);
    else SetError(rt, 438, QStringLiteral("Objekt unterstützt diese Eigenschaft oder Methode nicht"));
    // The dialogs see the font as it is now.
    PrinterSurfaceOf(rt);
}

}  // namespace

void registerPrinterNames(Runtime& rt) {
    // Both callbacks receive the full name and dispatch on what follows the prefix.
    rt.names.addReader(QStringLiteral("DRUCKER."), readPrinter);
    rt.names.addSetter(QStringLiteral("DRUCKER."), assignPrinter);
}

}  // namespace brenko
