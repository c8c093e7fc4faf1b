// The names of the screen, the mouse, the keyboard, fonts, the clipboard and
// the joysticks: the group "BILDSCHIRM.", FARBEN, ANZAHLSCHRIFTEN, SCHRIFT,
// CLIPBOARD, CLIPBOARD$, CLIPBOARDNICHTLEER (with an argument: a clipboard
// format named by the script) and the group "JOYSTICK.", and the
// assignments that move the pointer and fill the clipboard.
//
// Sizes come from the screen the runtime measures with (BRENKO_SCREEN, or
// the primary screen); everything else from the desktop and the joysticks
// of the runtime's services, which tests replace.
#include <cmath>

#include "core/Runtime.h"
#include "platform/Desktop.h"
#include "platform/Joysticks.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"
#include "core/SpecialNames.h"
#include "values/Val.h"

namespace brenko {

namespace {

using R = Runtime;
using C = const PlaceholderCall;

// Millimetres rounded to 2 decimals, ties to even.
QString mm2(double mm) { return NumberToText(std::nearbyint(mm * 100) / 100); }

QString colours(int bits) {
    if (bits == 1) bits = 4;   // a monochrome screen counts as 16 colours
    return NumberToText(std::ldexp(1.0, std::clamp(bits, 1, 48)));
}

// The lowest of two key codes that are not 0.
int lowest(int a, int b) { return a == 0 ? b : (b == 0 ? a : std::min(a, b)); }

QString screenPixelColour(Runtime& rt, const QString& arg) {
    const ScreenMetrics& m = rt.services.screenMetrics();
    Desktop& d = *rt.services.desktop;
    QPoint p = d.pointer();
    if (!arg.isEmpty()) {
        qsizetype cut = arg.indexOf(u';');
        if (cut < 0) cut = arg.indexOf(u',');
        if (cut < 0) return QString();   // the name shows the failure
        const double x = m.mmToPx(Rechne(rt, arg.left(cut)));
        const double y = m.mmToPx(Rechne(rt, arg.mid(cut + 1)));
        if (!(std::fabs(x) < 1e6 && std::fabs(y) < 1e6)) return QString();
        p = QPoint(int(std::lround(x)), int(std::lround(y)));
    }
    const auto c = d.pixel(p);
    return c ? QString::number(*c) : QString();
}

void readScreen(Runtime& rt, const PlaceholderCall& c, QString& v) {
    const QString property = c.name.mid(11);   // after "BILDSCHIRM."
    const ScreenMetrics& m = rt.services.screenMetrics();
    Desktop& d = *rt.services.desktop;
    if (property == u"BREITE") v = mm2(m.pxToMm(m.widthPx - 1));
    else if (property == u"HÖHE") v = mm2(m.pxToMm(m.heightPx - 1));
    else if (property == u"INNENBREITE") v = mm2(m.pxToMm(d.workArea().value_or(QRect(0, 0, m.widthPx, m.heightPx)).width() - 1));
    else if (property == u"INNENHÖHE") v = mm2(m.pxToMm(d.workArea().value_or(QRect(0, 0, m.widthPx, m.heightPx)).height() - 1));
    else if (property == u"FARBEN") v = colours(d.depth());
    else if (property == u"MAUSX") v = mm2(m.pxToMm(d.pointer().x()));
    else if (property == u"MAUSY") v = mm2(m.pxToMm(d.pointer().y()));
    else if (property == u"MAUSXP") v = QString::number(d.pointer().x());
    else if (property == u"MAUSYP") v = QString::number(d.pointer().y());
    else if (property == u"MAUSKNOPF") v = QString::number(d.mouseButtons());
    else if (property == u"TASTE") v = QString::number(lowest(d.keyDown(), rt.services.keys.lowestDown()));
    else if (property == u"UMSCHALTTASTE") v = QString::number(d.modifiers() | rt.services.keys.modifiersDown());
    else if (property == u"PIXELPERMM") v = NumberToText(kTwipsPerMm / m.twipsPerPixel());
    else if (property == u"MMPERPIXEL") v = NumberToText(m.twipsPerPixel() / kTwipsPerMm);
    else if (property == u"FARBE") {
        const QString colour = screenPixelColour(rt, c.arg);
        if (!colour.isEmpty()) v = colour;
    }
    // any other name keeps the name itself
}

// BILDSCHIRM.MAUSX and MAUSY: at least 1 is millimetres, less a share of
// the screen; MAUSXP and MAUSYP are pixels. The other coordinate stays.
void movePointer(Runtime& rt, bool horizontal, bool pixels, const QString& value) {
    const ScreenMetrics& m = rt.services.screenMetrics();
    const double v = Rechne(rt, value);
    double px = v;
    if (!pixels) px = v >= 1 ? m.mmToPx(v) : v * (horizontal ? m.widthPx : m.heightPx);
    if (!(std::fabs(px) < 1e6)) return;
    Desktop& d = *rt.services.desktop;
    QPoint p = d.pointer();
    (horizontal ? p.rx() : p.ry()) = int(std::nearbyint(px));
    d.setPointer(p);
}

// JOYSTICK.PROPERTY n: joystick n from 1 to 16, any other number (or none) 1.
void readJoystick(Runtime& rt, const PlaceholderCall& c, QString& v) {
    const QString property = c.name.mid(9);   // after "JOYSTICK."
    Joysticks& sticks = *rt.services.joysticks;
    if (property == u"ANZAHL") {
        v = QString::number(sticks.count());
        return;
    }
    const double n = c.arg.isEmpty() ? 1 : ReadNumber(c.arg);
    const int index = n >= 1 && n <= 16 ? RoundToInt32(n) - 1 : 0;
    const auto s = sticks.read(index);
    if (!s) return;
    static const char16_t* const kAxes[] = {u"X", u"Y", u"Z", u"R", u"U", u"V"};
    for (int a = 0; a < 6; ++a)
        if (property == QStringView(kAxes[a])) {
            v = QString::number(s->axis[size_t(a)]);
            return;
        }
    if (property == u"NAME") v = s->name;
    else if (property == u"BUTTONANZAHL") v = QString::number(s->buttons);
    else if (property == u"ACHSEN") v = QString::number(s->axes);
    else if (property == u"POV") v = QString::number(s->pov);
    else if (property == u"BUTTONS") v = QString::number(s->pressed);
}

// With an argument: the text under the clipboard format of that name.
void readClipboard(Runtime& rt, const PlaceholderCall& c, QString& v) {
    Desktop& d = *rt.services.desktop;
    if (c.arg.isEmpty()) v = d.clipboardText();
    else if (std::optional<QString> text = d.ReadNamedFormat(c.arg)) v = *text;
}

}  // namespace

void registerDisplayNames(NameTables& names) {
    names.addReader(QStringLiteral("BILDSCHIRM."), readScreen);
    names.addReader(QStringLiteral("FARBEN"), [](R& rt, C&, QString& v) { v = colours(rt.services.desktop->depth()); });
    names.addReader(QStringLiteral("ANZAHLSCHRIFTEN"),
                    [](R& rt, C&, QString& v) { v = QString::number(rt.services.desktop->fonts().size()); });
    names.addReader(QStringLiteral("SCHRIFT"), [](R& rt, C& c, QString& v) {
        const QStringList fonts = rt.services.desktop->fonts();
        const double n = Rechne(rt, c.arg);
        if (n >= 1 && n <= fonts.size()) v = fonts[RoundToInt32(n) - 1];
    });
    names.addReader(QStringLiteral("CLIPBOARD"), readClipboard);
    names.addReader(QStringLiteral("CLIPBOARD$"), readClipboard);
    names.addReader(QStringLiteral("CLIPBOARDNICHTLEER"), [](R& rt, C& c, QString& v) {
        Desktop& d = *rt.services.desktop;
        v = TruthToText(c.arg.isEmpty() ? d.clipboardHasText() : d.HasNamedFormat(c.arg));
    });
    names.addReader(QStringLiteral("JOYSTICK."), readJoystick);

    names.addSetter(QStringLiteral("CLIPBOARD"), [](R& rt, const AssignCall& c, const QString& v) {
        if (c.arg.isEmpty()) rt.services.desktop->setClipboardText(v);
        else rt.services.desktop->StoreNamedFormat(c.arg, v);
    });
    names.addSetter(QStringLiteral("BILDSCHIRM.MAUSX"), [](R& rt, const AssignCall&, const QString& v) { movePointer(rt, true, false, v); });
    names.addSetter(QStringLiteral("BILDSCHIRM.MAUSY"), [](R& rt, const AssignCall&, const QString& v) { movePointer(rt, false, false, v); });
    names.addSetter(QStringLiteral("BILDSCHIRM.MAUSXP"), [](R& rt, const AssignCall&, const QString& v) { movePointer(rt, true, true, v); });
    names.addSetter(QStringLiteral("BILDSCHIRM.MAUSYP"), [](R& rt, const AssignCall&, const QString& v) { movePointer(rt, false, true, v); });
}

}  // namespace brenko
