// Command 39, the view window command.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <cmath>

#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "media/Printer.h"
#include "platform/Text.h"
#include "ui/Element.h"
#include "ui/Pictures.h"
#include "ui/UiState.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "core/Substitution.h"

namespace brenko {

namespace {

// The classic 16 colours, red in the low byte.
constexpr uint32_t kPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                   0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// The classic system colours by index (scroll bar, desktop, captions,
// menus, window, frames, texts, button faces, ...), red in the low byte.
constexpr uint32_t kSystemColours[] = {
    0xC0C0C0, 0x808000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0xFFFFFF,
    0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080, 0x000000, 0xC0C0C0,
    0xFFFFFF, 0x000000, 0xC0C0C0, 0x000000, 0xE1FFFF};

// Pixels from twips, limited to what a window can take.
int toPx(const ScreenMetrics& s, double twips, int lo, int hi) {
    const double px = std::round(s.twipsToPx(twips));
    if (std::isnan(px)) return lo;
    return int(std::clamp(px, double(lo), double(hi)));
}

constexpr int kMaxPx = 32767;

// GradientBackground: 128 bands from the background colour to the text
// colour over the whole client area.
void paintGradient(ViewWindow& w, bool leftToRight) {
    Surface& s = w.client->surface();
    s.gradient(w.client->rect(), leftToRight ? 1 : 0, w.client->background, w.client->foreground, 128);
    s.commandDone();
}

void setFlag(ViewWindow& w, Qt::WindowType flag, bool on) {
    if (bool(w.windowFlags() & flag) == on) return;
    // Changing the flags hides a window; it comes back as it was.
    const bool visible = w.isVisible();
    w.setWindowFlag(flag, on);
    if (visible) w.show();
}

// Qt keeps no frameless flag beside title bar hints: the hints go while the
// window has no border and come back with it.
void setBorder(ViewWindow& w, bool border) {
    if (bool(w.windowFlags() & Qt::FramelessWindowHint) != border) return;
    const bool visible = w.isVisible();
    Qt::WindowFlags f = w.windowFlags();
    constexpr Qt::WindowFlags kTitle = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    if (border) {
        f &= ~Qt::FramelessWindowHint;
        f |= Qt::WindowTitleHint;
        if (!w.noSystemMenu) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    } else {
        f &= ~kTitle;
        f |= Qt::FramelessWindowHint;
    }
    w.setWindowFlags(f);
    if (visible) w.show();
}

// The icon option: "-" none, an ".ICO" file that can be found and loaded,
// else the runtime's own icon.
QIcon windowIcon(Runtime& rt, const QString& file) {
    if (file == u"-") return QIcon();
    const QIcon own = QApplication::windowIcon();
    if (!upper(TrimBlanks(file)).endsWith(u".ICO")) return own;
    const QString found = LocateFile(rt, TrimBlanks(file));
    const QString native = found.isEmpty() ? QString() : rt.paths().toNative(found);
    if (native.isEmpty() || !QFileInfo(native).isFile()) return own;
    // Through the picture reader: its bounds, and one decode per file.
    const QImage image = ReadPictureFile(native).image;
    return image.isNull() ? own : QIcon(QPixmap::fromImage(image));
}

// The background picture repeated over the client area, at its natural size.
void paintTiles(ViewWindow& w) {
    const QImage& pic = w.client->picture;
    if (pic.isNull()) return;
    const ScreenMetrics& s = w.rt.services.screen;
    const double picW = std::round(s.pxToMm(pic.width())), picH = std::round(s.pxToMm(pic.height()));
    const double innerW = std::round(w.innerScaleWidth()), innerH = std::round(w.innerScaleHeight());
    if (picW <= 0 || picH <= 0) return;
    const int cols = int(std::min(innerW / picW, 4096.0)), rows = int(std::min(innerH / picH, 4096.0));
    QImage& img = w.client->ensureCanvas();
    QPainter p(&img);
    for (int c = 0; c <= cols; ++c)
        for (int r = 0; r <= rows; ++r) p.drawImage(c * pic.width(), r * pic.height(), pic);
    w.client->update();
}

}  // namespace

QColor ColourFromText(Runtime& rt, const QString& textIn) {
    const QString text = TrimBlanks(textIn);
    double v = 0;
    uint32_t packed = 0;
    if (text.startsWith(u'$')) {
        v = Rechne(rt, text.mid(1));
        if (!(v >= 0 && v <= 16777215)) return Qt::black;
        packed = uint32_t(v);
    } else if (text.startsWith(u'W') || text.startsWith(u'w')) {
        v = Rechne(rt, text.mid(1));
        if (!(v >= 0 && v < double(std::size(kSystemColours)))) return Qt::black;
        packed = kSystemColours[int(v)];
    } else {
        v = Rechne(rt, text);
        if (!(v >= 0 && v < 16)) return Qt::black;
        packed = kPalette[int(v)];
    }
    return QColor(int(packed & 0xFF), int(packed >> 8 & 0xFF), int(packed >> 16 & 0xFF));
}

namespace {

// 39: CAPTION|OPTIONS
int cmdView(Runtime& rt, const QString& arg) {
    UiState& ui = Ui(rt);
    const ScreenMetrics& s = rt.services.screen;
    QString caption = arg;
    const QString options = SplitLineO(caption, true);
    DoSubst(rt, caption);

    const QString name = GetSingleOption(rt, options, u'G');
    if (!name.isEmpty()) ui.lookup(name, true);
    ViewWindow& w = ui.current();
    QPointer<ViewWindow> guard(&w);

    const QRect outer = w.outerRect();
    double X = s.pxToTwips(outer.x()), Y = s.pxToTwips(outer.y());
    double W = s.pxToTwips(outer.width()), H = s.pxToTwips(outer.height());
    if (!caption.isEmpty() && caption != w.windowTitle()) w.setWindowTitle(caption);
    setFlag(w, Qt::WindowStaysOnTopHint, false);
    w.moveDirect = false;
    const QString diameter = GetSingleOption(rt, options, u'3');
    w.elliptic = diameter.isEmpty() ? 0 : Rechne(rt, diameter);
    if (!std::isfinite(w.elliptic) || w.elliptic < 0) w.elliptic = 0;
    if (!guard || rt.run.ended) return 0;
    bool border = w.elliptic == 0;
    const double frameW = s.pxToTwips(w.frame().left() + w.frame().right());
    // The menu bar counts with the frame: E sizes the client area below it.
    const double frameH = s.pxToTwips(w.frame().top() + w.frame().bottom() + w.height() - w.client->height());
    bool hidden = false, close = false, showAgain = false, modal = false, gradient = false, gradientAcross = false;
    bool wGiven = false, hGiven = false, embed = false, tiles = false;
    int state = -1;
    QString owner, iconFile;
    auto number = [&](QString v) {
        DoSubst(rt, v);
        return Rechne(rt, v);
    };

    for (const auto& [letter, rawValue] : Options(options)) {
        if (!guard || rt.run.ended) return 0;
        const QString& value = rawValue;
        switch (letter.unicode()) {
        case 'U': close = true; break;
        case '1': hidden = true; break;
        case 'L': w.client->clear(); break;
        case '2': w.moveDirect = true; break;
        case 'M': state = Qt::WindowMaximized; break;
        case 'J': state = Qt::WindowMinimized; break;
        case 'A': setFlag(w, Qt::WindowMaximizeButtonHint, true); break;
        case 'N': setFlag(w, Qt::WindowMinimizeButtonHint, true); break;
        case 'S': break;   // every window of the toolkit can be resized
        case 'F': border = false; break;
        case '#':
            w.noSystemMenu = true;
            setFlag(w, Qt::WindowSystemMenuHint, false);
            setFlag(w, Qt::WindowCloseButtonHint, false);
            break;
        case 'X': {
            double x = number(value);
            if (x < 0) x = s.pxToMm(s.widthPx) + x;
            X = s.mmToTwips(x);
            if (w.elliptic != 0) X -= frameW;
            break;
        }
        case 'Y': {
            double y = number(value);
            if (y < 0) y = s.pxToMm(s.heightPx) + y;
            Y = s.mmToTwips(y);
            if (w.elliptic != 0) Y -= frameW;
            break;
        }
        case 'W':
            W = s.mmToTwips(number(value));
            if (w.elliptic != 0) W += 2 * frameW;
            wGiven = true;
            break;
        case 'H':
            H = s.mmToTwips(number(value));
            if (w.elliptic != 0) H += 2 * frameW;
            hGiven = true;
            break;
        case 'E':
            if (w.elliptic == 0 && (wGiven || hGiven)) {
                if (W < 0) W = s.widthTwips() + W - X;
                if (H < 0) H = s.heightTwips() + H - Y;
                // A window without a frame has nothing to add.
                if (border) {
                    W += frameW;
                    H += frameH;
                }
            }
            break;
        case 'Z':
            X = (s.widthTwips() - W) / 2;
            Y = (s.heightTwips() - H) / 2;
            break;
        case 'T': setFlag(w, Qt::WindowStaysOnTopHint, true); break;
        case 'B': {
            QString v = value;
            DoSubst(rt, v);
            w.client->background = ColourFromText(rt, v);
            w.client->clear();
            break;
        }
        case 'R': {
            QString v = value;
            DoSubst(rt, v);
            w.client->foreground = ColourFromText(rt, v);
            break;
        }
        case 'P': {
            QString v = value;
            DoSubst(rt, v);
            // A picture that cannot be loaded leaves the window as it was.
            QImage pic = LoadPictureSource(rt, v, w.client->background);
            if (!pic.isNull()) {
                // Transparent parts show the window's background colour.
                QImage flat(pic.size(), QImage::Format_RGB32);
                flat.fill(w.client->background);
                QPainter(&flat).drawImage(0, 0, pic);
                w.client->picture = flat;
                w.client->clear();
            }
            break;
        }
        case 'K': tiles = true; break;
        case 'V': gradient = true; break;
        case 'O': gradientAcross = gradient; break;
        case 'C': showAgain = true; break;
        case 'Q': modal = true; break;
        case '4': owner = value, DoSubst(rt, owner); break;
        case '7': embed = true; break;
        case '5': {
            const double p = std::clamp(number(value), 0.0, 100.0);
            const double t = std::clamp(std::nearbyint(255 - p / 100 * 255), 0.0, 255.0);
            w.setWindowOpacity(std::isnan(t) ? 1.0 : t / 255);
            break;
        }
        case '6': w.setTaskbarButton(false); break;
        case 'I': iconFile = value, DoSubst(rt, iconFile); break;
        case 'D': {
            // The client area as it shows, elements included, at its screen
            // size in the top left of the page; the job ends with it.
            const QImage shot = w.client->grab().toImage();
            Surface& page = PrinterPage(rt);
            const double f = s.twipsPerPixel() / page.twipsPerPxX;
            page.paint(shot, QRectF(0, 0, shot.width() * f, shot.height() * f), shot.rect());
            EndPrinterDocument(rt);
            break;
        }
        default: break;
        }
        if (close) break;
    }
    if (!guard || rt.run.ended) return 0;
    if (close) {
        ui.close(&w, CloseMode::Script);
        return 0;
    }
    setBorder(w, border);
    w.setWindowIcon(windowIcon(rt, iconFile));
    if (w.windowState() == Qt::WindowNoState) {
        if (W < 0) W = s.widthTwips() + W - X;
        if (H < 0) H = s.heightTwips() + H - Y;
        w.setOuterRect(QRect(toPx(s, X, -kMaxPx, kMaxPx), toPx(s, Y, -kMaxPx, kMaxPx), toPx(s, W, 1, kMaxPx),
                             toPx(s, H, 1, kMaxPx)));
    }
    if (state >= 0 && !(w.windowState() & Qt::WindowState(state))) w.setWindowState(Qt::WindowState(state));

    if (!w.isVisible() || showAgain || modal) {
        if (!hidden) {
            w.isChild.clear();
            // A window embedded before is a window of its own again.
            if (w.parentWidget()) {
                const QPoint at = w.mapToGlobal(QPoint(0, 0));
                w.setParent(nullptr, w.freeFlags);
                w.move(at);
            }
            bool show = true;
            if (!owner.isEmpty()) {
                if (ViewWindow* o = ui.find(owner)) {
                    show = o->isVisible();
                    if (show && embed && o != &w && !o->isAncestorOf(&w) && !w.isAncestorOf(o)) {
                        // Inside the owner's client area, at the same place.
                        const QPoint at = w.pos();
                        w.freeFlags = w.windowFlags();
                        w.setParent(o->client, Qt::Widget);
                        w.move(at);
                        w.isChild = o->name;
                    } else if (show && o != &w) {
                        w.winId();
                        o->winId();
                        w.windowHandle()->setTransientParent(o->windowHandle());
                        w.isChild = o->name;
                    }
                }
            }
            if (show && !modal) w.show();
        }
        if (gradient) paintGradient(w, gradientAcross);
        if (tiles) paintTiles(w);
        if (modal) {
            w.hide();
            w.applyShape();
            w.setWindowModality(Qt::ApplicationModal);
            w.show();
            WaitForUser(rt, [guard] { return !guard || guard->isClosing || !guard->isVisible(); });
            if (guard) guard->setWindowModality(Qt::NonModal);
            return 0;
        }
    } else {
        if (gradient) paintGradient(w, gradientAcross);
        if (tiles) paintTiles(w);
    }
    w.setVisible(!hidden);
    w.applyShape();
    return 0;
}

}  // namespace

void registerTextOutCommands(Runtime& rt);   // ui/TextOutCommands.cpp

void registerUiCommands(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::View, cmdView, ArgPrep::Raw},   // view window: its parts are substituted one by one
    };
    rt.commands.add(kRows);
    registerTextOutCommands(rt);
}

}  // namespace brenko
