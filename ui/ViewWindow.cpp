/*
 * Paints the view window's client area and turns its mouse input and its elements' keys into
 * script events. The client area keeps a canvas image, made only when something draws, over a
 * background colour and an optional picture. It fires mouse and click events for the background
 * and runs the rectangle selection. It installs the window as event filter on each widget added to
 * it, so the window sees its elements' keys first. ViewWindow converts script units to pixels,
 * applies the shape and the size limits, and routes activation, move, resize, key and Enter/Escape
 * handling to the script. Each handler that runs script code holds a QPointer guard, because the
 * script may close and delete the window inside the event. AnimateWindow shows or hides a window
 * by opacity or by a growing mask, waiting in a local event loop.
 */
#include "ui/ViewWindow.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>
#include <QVariantAnimation>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <cmath>

#include "core/Labels.h"
#include "core/Runtime.h"
#include "platform/Keys.h"
#include "platform/Text.h"
#include "platform/WindowSystem.h"
#include "ui/EventRouter.h"
#include "ui/Menus.h"
#include "ui/UiState.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"

namespace brenko {

// paintEvent fills the whole rectangle itself, so Qt need not erase the background before each
// paint.
ClientArea::ClientArea(ViewWindow& window) : QWidget(&window), window_(window) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// A window nobody drew on needs no image: many windows stay cheap.
void ClientArea::clear() {
    // Painting on the surface ends before its image is dropped; with a null canvas, paintEvent
    // shows only the background and the picture until the next drawing makes a new canvas.
    if (surface_) surface_->end();
    canvas = QImage();
    update();
}

// The surface is made once, on first use, and reaches the image only through ensureCanvas. The
// background is copied on every call, so a changed background reaches later drawing.
Surface& ClientArea::surface() {
    if (!surface_) {
        const double tpp = window_.rt.services.screen.twipsPerPixel();
        surface_ = std::make_unique<ImageSurface>(
            tpp, tpp, [this]() -> QImage& { return ensureCanvas(); },
            [this](const QRect& r) { update(r); });
        surface_->visibleSize = [this] { return size(); };
        surface_->clearer = [this] { clear(); };
        surface_->font = window_.font();
    }
    surface_->background = background;
    return *surface_;
}

QImage& ClientArea::ensureCanvas() {
    if (canvas.isNull()) {
        // expandedTo keeps a client area of zero size from making an invalid image. The new canvas
        // starts as background plus picture, so drawing lands over what the window already shows.
        canvas = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        canvas.fill(background);
        if (!picture.isNull()) {
            QPainter p(&canvas);
            p.drawImage(0, 0, picture);
        }
    }
    return canvas;
}

void ClientArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background);
    // The canvas already contains the picture, so only one of the two is drawn; the background
    // fill covers whatever they leave.
    if (!canvas.isNull()) p.drawImage(0, 0, canvas);
    else if (!picture.isNull()) p.drawImage(0, 0, picture);
    // The selection's focus rectangle lies over the drawing, never in it.
    if (window_.selectionStart.x() >= 0) {
        // selectionStart.x() >= 0 marks a selection in progress; selectionRelease sets it back to
        // -1.
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(window_.selectionRect.normalized());
    }
}

namespace {

const QString kSelX = QStringLiteral("ANZEIGE.AUSWAHL_X"), kSelY = QStringLiteral("ANZEIGE.AUSWAHL_Y");
const QString kSelW = QStringLiteral("ANZEIGE.AUSWAHL_BREITE"), kSelH = QStringLiteral("ANZEIGE.AUSWAHL_HÖHE");
const QString kSelStop = QStringLiteral("ANZEIGE.AUSWAHL_STOPP");

}  // namespace

// A left press with selection on starts a selection unless the start event
// vetoes it; true when the press belonged to the selection.
bool ClientArea::selectionPress(QMouseEvent* e) {
    if (!window_.enableSelection || e->button() != Qt::LeftButton) return false;
    Runtime& rt = window_.rt;
    const ScreenMetrics& s = rt.services.screen;
    const QPointF mm(s.pxToMm(e->position().x()), s.pxToMm(e->position().y()));
    // The start event sees the press point in millimetres, a size of zero and an empty stop value.
    // A handler that sets ANZEIGE.AUSWAHL_STOPP to a nonzero number vetoes the selection.
    rt.vars.set(kSelX, NumberToText(mm.x()));
    rt.vars.set(kSelY, NumberToText(mm.y()));
    rt.vars.set(kSelW, QStringLiteral("0"));
    rt.vars.set(kSelH, QStringLiteral("0"));
    rt.vars.set(kSelStop, QString());
    QPointer<ViewWindow> guard(&window_);
    RaiseEvent(rt, QStringLiteral("Anzeige_Auswahl_Start"), EventKind::Immediate);
    // True even when the window closed or the start was vetoed, so the press fires no MouseDown as
    // well.
    if (!guard || window_.isClosing) return true;
    if (ReadNumber(rt.vars.get(kSelStop)) != 0) return true;
    window_.selectionStart = mm;
    // selectionStart is kept in millimetres for the variables, selectionRect in pixels for
    // painting.
    window_.selectionRect = QRect(e->position().toPoint(), e->position().toPoint());
    update();
    return true;
}

void ClientArea::selectionMove(QMouseEvent* e) {
    Runtime& rt = window_.rt;
    const ScreenMetrics& s = rt.services.screen;
    // The size is measured from the start and may be negative. Example: start at 10 mm, pointer at
    // 4 mm gives a width of -6; paintEvent normalises the rectangle.
    rt.vars.set(kSelW, NumberToText(s.pxToMm(e->position().x()) - window_.selectionStart.x()));
    rt.vars.set(kSelH, NumberToText(s.pxToMm(e->position().y()) - window_.selectionStart.y()));
    window_.selectionRect.setBottomRight(e->position().toPoint());
    update();
}

bool ClientArea::selectionRelease(QMouseEvent* e) {
    // Only a release that ends a started selection is taken here.
    if (window_.selectionStart.x() < 0 || e->button() != Qt::LeftButton) return false;
    Runtime& rt = window_.rt;
    QPointer<ViewWindow> guard(&window_);
    // The focus rectangle is gone before the end event runs. selectionStart is reset only
    // afterwards, and only if the window still exists.
    window_.selectionRect = QRect();
    update();
    RaiseEvent(rt, QStringLiteral("Anzeige_Auswahl_Ende"), EventKind::Immediate);
    if (guard) {
        window_.selectionStart = QPointF(-1, -1);
        update();
    }
    return true;
}

void ClientArea::resizeEvent(QResizeEvent*) {
    // A window that never drew has no canvas to grow.
    if (canvas.isNull()) return;
    // The canvas only grows: what was drawn outside a smaller size comes back
    // when the window grows again.
    const QSize want = size().expandedTo(canvas.size());
    if (want == canvas.size()) return;
    // Painting on the surface ends before its image is replaced.
    if (surface_) surface_->end();
    QImage grown(want, QImage::Format_RGB32);
    grown.fill(background);
    QPainter p(&grown);
    // The picture goes under the old canvas, so the new margin shows background and picture.
    // Example: a 200x100 canvas and a resize to 150x300 give a 200x300 canvas.
    if (!picture.isNull()) p.drawImage(0, 0, picture);
    p.drawImage(0, 0, canvas);
    p.end();
    canvas = std::move(grown);
}

// A mouse event an element did not take comes up to the client area: it is
// no event of the background.
bool ClientArea::overElement(QMouseEvent* e) const { return childAt(e->position().toPoint()) != nullptr; }

void ClientArea::mousePressEvent(QMouseEvent* e) {
    // A press over a child widget belongs to that element.
    if (overElement(e)) return;
    Runtime& rt = window_.rt;
    UiState& ui = Ui(rt);
    // The button is stored before any event runs, so the handlers can read it.
    ui.mouseButton = MouseButtonBits(e->button());
    QPointer<ViewWindow> guard(&window_);
    // A press that starts a selection fires no MouseDown.
    if (!selectionPress(e)) EventRouter::fire(rt, &window_, WindowEvent::MouseDown);
    // With moveDirect, a left press drags the window through a system move, if the window survived
    // the events and has a native handle.
    if (guard && window_.moveDirect && e->button() == Qt::LeftButton && window_.windowHandle())
        window_.windowHandle()->startSystemMove();
}

void ClientArea::mouseReleaseEvent(QMouseEvent* e) {
    // During a selection, a release over an element still ends it.
    if (overElement(e) && window_.selectionStart.x() < 0) return;
    Runtime& rt = window_.rt;
    // A click needs a left-button release inside the client area.
    const bool inside = rect().contains(e->position().toPoint());
    // The release that ends a double click is no click of its own.
    const bool click = inside && e->button() == Qt::LeftButton && !afterDouble_;
    afterDouble_ = false;
    QPointer<ViewWindow> guard(&window_);
    // A release that ended a selection fires no MouseUp.
    if (!selectionRelease(e) && guard) EventRouter::fire(rt, &window_, WindowEvent::MouseUp);
    if (guard && click) EventRouter::fire(rt, &window_, WindowEvent::Click);
}

void ClientArea::mouseDoubleClickEvent(QMouseEvent* e) {
    if (overElement(e)) return;
    Runtime& rt = window_.rt;
    Ui(rt).mouseButton = MouseButtonBits(e->button());
    // Keeps the release that follows from counting as a click.
    afterDouble_ = true;
    EventRouter::fire(rt, &window_, WindowEvent::DoubleClick);
}

void ClientArea::mouseMoveEvent(QMouseEvent* e) {
    if (overElement(e) && window_.selectionStart.x() < 0) return;
    Runtime& rt = window_.rt;
    QPointer<ViewWindow> guard(&window_);
    // The pointer came back from an element to the background. TrackMouse can run script code,
    // which is why the guard is checked next.
    if (!window_.elementUnderMouse.isEmpty()) TrackMouse(window_, QString());
    if (!guard) return;
    UiState& ui = Ui(rt);
    const ScreenMetrics& s = rt.services.screen;
    // The last position in millimetres, shared by all windows through UiState.
    ui.lastMouseX = s.pxToMm(e->position().x());
    ui.lastMouseY = s.pxToMm(e->position().y());
    if (window_.selectionStart.x() >= 0 && (e->buttons() & Qt::LeftButton)) selectionMove(e);
    // The move event fires only when the script has its label; the same test switches on mouse
    // tracking in the constructor.
    if (window_.mouseMoveWanted) EventRouter::fire(rt, &window_, WindowEvent::MouseMove);
}

// key is the upper-case name that window lookup compares against.
ViewWindow::ViewWindow(Runtime& r, const QString& n) : rt(r), name(n), key(upper(n)), client(new ClientArea(*this)) {
    setWindowTitle(QStringLiteral("Brenko 3.0"));
    setFont(QFont(QStringLiteral("Arial"), 8));
    QFont f = font();
    f.setPointSizeF(8.25);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    // A fixed single border without minimise and maximise boxes.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Without the Anzeige_Mausbewegung label, mouse tracking stays off and moves reach
    // mouseMoveEvent only while a button is pressed.
    mouseMoveWanted = FindLabel(rt, QStringLiteral("Anzeige_Mausbewegung")) != kNoLine;
    client->setMouseTracking(mouseMoveWanted);
    const ScreenMetrics& s = rt.services.screen;
    // A new window gets a modest default size, as a form of the editor would.
    resize(int(s.mmToPx(80)), int(s.mmToPx(60)));
    layoutClient();
    client->clear();
}

ViewWindow::~ViewWindow() = default;

void ViewWindow::rename(const QString& n) {
    name = n;
    key = upper(n);
}

void ViewWindow::layoutClient() {
    // The client area starts under the menu bar, if there is one, and its height never goes
    // negative.
    const int top = menuBar ? PlaceMenuBar(*menuBar, width()) : 0;
    client->setGeometry(QRect(0, top, width(), std::max(0, height() - top)));
}

QMargins ViewWindow::frame() const {
    // A frameless window has no margins to add or subtract.
    if (windowFlags() & Qt::FramelessWindowHint) return {};
    return rt.services.windowSystem->frameMargins();
}

QRect ViewWindow::outerRect() const {
    const QMargins m = frame();
    return QRect(pos(), size().grownBy(m));
}

void ViewWindow::setOuterRect(const QRect& r) {
    const QMargins m = frame();
    move(r.topLeft());
    // The inner size is the outer size minus the frame, at least 1 px. Example: outer 300x200 with
    // margins 8, 31, 8, 8 gives 284x161.
    resize(std::max(1, r.width() - m.left() - m.right()), std::max(1, r.height() - m.top() - m.bottom()));
    // A hidden widget hears of its new size only when shown.
    layoutClient();
}

void ViewWindow::applyShape() {
    // A zero or negative value removes any rounding mask.
    if (elliptic <= 0) {
        clearMask();
        return;
    }
    // elliptic is the corner diameter in millimetres, capped at 32767 px; the radius is half of
    // it, so a 40 px diameter gives corners of radius 20.
    const double d = std::min(rt.services.screen.mmToPx(elliptic), 32767.0);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), d / 2, d / 2);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void ViewWindow::setTaskbarButton(bool on) {
    // Only a top-level window has a task bar button to change.
    if (!isWindow()) return;
    const Qt::WindowFlags f = windowFlags();
    // Out of the task bar is a tool window to Qt, and showing one raises it:
    // not where windows are not stacked (offscreen), which would complain.
    const Qt::WindowFlags type = on || !rt.windowSystem().canRaise() ? Qt::Window : Qt::Tool;
    // No flags are set when nothing changes. Setting window flags hides a widget, so a visible
    // window is shown again afterwards.
    if ((f & Qt::WindowType_Mask) == type) return;
    const bool visible = isVisible();
    setWindowFlags((f & ~Qt::WindowType_Mask) | type);
    if (visible) show();
}

void ViewWindow::applyLimits() {
    const ScreenMetrics& s = rt.services.screen;
    const QMargins m = frame();
    // Millimetres capped at 10000 are rounded to pixels, and the frame size is taken off; the
    // result is never below zero.
    auto px = [&](double mm, int frameSize) { return std::max(0, int(std::lround(s.mmToPx(std::min(mm, 10000.0)))) - frameSize); };
    const int fw = m.left() + m.right(), fh = m.top() + m.bottom();
    // The limits come through the window's subclassing, which /M switches off.
    if ((minWidth <= 0 && maxWidth <= 0 && minHeight <= 0 && maxHeight <= 0) || !Ui(rt).subclassing.isSubclassed(this)) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return;
    }
    // The limits are outer sizes, as the user drags the frame.
    setMinimumSize(px(minWidth, fw), px(minHeight, fh));
    // A maximum of zero or below means none; a set maximum is at least 1 px.
    setMaximumSize(maxWidth > 0 ? std::max(1, px(maxWidth, fw)) : QWIDGETSIZE_MAX,
                   maxHeight > 0 ? std::max(1, px(maxHeight, fh)) : QWIDGETSIZE_MAX);
}

double ViewWindow::pxPerUnitX() const {
    // With a scale set, the scale spans the client width: scaleWidth 100 over 400 px gives 4 px
    // per unit. Without one, a unit is a millimetre.
    return scaleWidth > 0 ? client->width() / scaleWidth : rt.services.screen.mmToPx(1);
}

double ViewWindow::pxPerUnitY() const {
    return scaleHeight > 0 ? client->height() / scaleHeight : rt.services.screen.mmToPx(1);
}

namespace {
// Rounds the value, turns NaN into max(lo, 0) and clamps the rest to lo..32767.
int pxClamped(double v, int lo) {
    const double r = std::round(v);
    if (std::isnan(r)) return std::max(lo, 0);
    return int(std::clamp(r, double(lo), 32767.0));
}
}  // namespace

QRect ViewWindow::toPx(const QRectF& u) const {
    const double fx = pxPerUnitX(), fy = pxPerUnitY();
    // Positions are clamped to ±32767 and sizes to 0..32767.
    return QRect(pxClamped(u.x() * fx, -32767), pxClamped(u.y() * fy, -32767), pxClamped(u.width() * fx, 0),
                 pxClamped(u.height() * fy, 0));
}

QRectF ViewWindow::toUnits(const QRect& px) const {
    const double fx = pxPerUnitX(), fy = pxPerUnitY();
    return QRectF(px.x() / fx, px.y() / fy, px.width() / fx, px.height() / fy);
}

double ViewWindow::innerScaleWidth() const {
    // The width in units: the set scale, or else the client width in millimetres.
    return scaleWidth > 0 ? scaleWidth : rt.services.screen.pxToMm(client->width());
}

double ViewWindow::innerScaleHeight() const {
    return scaleHeight > 0 ? scaleHeight : rt.services.screen.pxToMm(client->height());
}

void ViewWindow::closeEvent(QCloseEvent* e) {
    // The close handling decides; Qt must not hide the window on its own.
    e->ignore();
    // isClosing keeps a close in progress from being started again.
    if (isClosing) return;
    Ui(rt).close(this, CloseMode::User);
}

void ViewWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The window's font is the one its drawing and text output use.
    if (e->type() == QEvent::FontChange && client) client->surface().font = font();
    if (e->type() != QEvent::ActivationChange || isClosing) return;
    // Queued so that it runs after the pending events. It checks again that the window is still
    // active and not closing before it becomes current.
    if (isActiveWindow()) {
        // Qt may tell the new active window before the old one: the old
        // window's deactivation comes first, as scripts expect.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isClosing || !isActiveWindow()) return;
                Ui(rt).setCurrent(this);
                EventRouter::fire(rt, this, WindowEvent::Activated);
            },
            Qt::QueuedConnection);
    } else {
        // Deactivation is fired at once, so it comes before the queued activation of the other
        // window.
        EventRouter::fire(rt, this, WindowEvent::Deactivated);
    }
}

void ViewWindow::formMessage(QEvent* message, bool& processed) {
    // Moves reach the script only this way; the window moves on as usual.
    if (message->type() == QEvent::Move && isVisible() && !isClosing) EventRouter::fire(rt, this, WindowEvent::Moved);
    processed = false;
}

void ViewWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutClient();
    applyShape();
    // Layout and shape follow every resize; the script's Resized event fires only while the window
    // is visible and not closing.
    if (isVisible() && !isClosing) EventRouter::fire(rt, this, WindowEvent::Resized);
}

namespace {
constexpr int kVkF1 = 112;
}

bool ViewWindow::keyDown(QKeyEvent* e) {
    UiState& ui = Ui(rt);
    // The keypad modifier tells keypad keys from the main keys of the same kind.
    const int vk = VirtualKeyFromQt(e->key(), e->modifiers() & Qt::KeypadModifier);
    ui.keyCode = vk;
    ui.shiftState = ModifierBits(int(e->modifiers()));
    // A first guess at keyText, the code as a character for 1..255; printable typed text replaces
    // it below.
    ui.keyText = vk > 0 && vk < 256 ? QString(QChar(vk)) : QString();
    // Pairs this press with the next release of this window, so that KeyStroke fires once per
    // press.
    keyPending = true;
    QPointer<ViewWindow> guard(this);
    Runtime& r = rt;
    bool consume = false;
    // The handler for this code ("_" plus the code) runs first; the general KeyDown runs only when
    // none handled it and the window still exists.
    if (EventRouter::fire(r, this, WindowEvent::KeyDown, u'_' + QString::number(vk)) == EventResult::None) {
        if (guard) EventRouter::fire(r, this, WindowEvent::KeyDown);
    } else {
        // The script took F1: no help opens.
        consume = vk == kVkF1;
    }
    // The typed character follows the key's going down.
    if (!e->text().isEmpty() && e->text().at(0).isPrint()) Ui(r).keyText = e->text().left(1);
    // True when the script took F1 or the window is gone, so callers stop handling the key.
    return consume || !guard;
}

bool ViewWindow::keyUp(QKeyEvent* e) {
    // Auto-repeat releases are ignored, while repeated presses each fire keyDown.
    if (e->isAutoRepeat()) return false;
    const int vk = VirtualKeyFromQt(e->key(), e->modifiers() & Qt::KeypadModifier);
    QPointer<ViewWindow> guard(this);
    Runtime& r = rt;
    if (EventRouter::fire(r, this, WindowEvent::KeyUp, u'_' + QString::number(vk)) == EventResult::None && guard)
        EventRouter::fire(r, this, WindowEvent::KeyUp);
    if (!guard) return true;
    // KeyStroke fires only for a release that follows a keyDown of this window.
    if (!keyPending) return false;
    keyPending = false;
    // Example: pressing A gives code 65, and the release fires KeyUp_65, then KeyStroke_65.
    const int code = Ui(r).keyCode;
    bool consume = false;
    if (EventRouter::fire(r, this, WindowEvent::KeyStroke, u'_' + QString::number(code)) == EventResult::None) {
        if (guard) EventRouter::fire(r, this, WindowEvent::KeyStroke);
    } else {
        consume = code == kVkF1;
    }
    return consume || !guard;
}

bool ViewWindow::buttonKey(QKeyEvent* e, QObject* focus) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (!enter && e->key() != Qt::Key_Escape) return false;
    // Combinations with Ctrl or Alt are left to the element.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    Element* had = ElementOf(focus);
    if (enter && had) {
        // A multi-line field takes its Enter; a focused button is pressed itself.
        if (had->family == Family::Text && had->tag.contains(QStringLiteral("\u00ffM"))) return false;
        if (had->family == Family::Button) {
            static_cast<QAbstractButton*>(had->widget())->click();
            return true;
        }
    }
    // Enter goes to the default button, Escape to the cancel button; a hidden, disabled or deleted
    // one does nothing.
    QPointer<QWidget> target = enter ? defaultButton : cancelButton;
    if (!target || !target->isVisible() || !target->isEnabled()) return false;
    static_cast<QAbstractButton*>(target.data())->click();
    return true;
}

// Key preview: the window sees every key of its elements before they do.
bool ViewWindow::eventFilter(QObject* watched, QEvent* e) {
    // Only key events are previewed here; mouse, focus and drag events of elements go to
    // ElementEventFilter.
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: case QEvent::FocusIn: case QEvent::FocusOut: case QEvent::DragEnter:
    case QEvent::DragMove: case QEvent::Drop:
        if (isClosing) return false;
        if (Element* el = ElementOf(watched)) return ElementEventFilter(*this, *el, watched, e);
        return false;
    default:
        return QWidget::eventFilter(watched, e);
    }
    // The window's own keys arrive through keyPressEvent and keyReleaseEvent instead.
    if (watched == this || isClosing) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    // Both are guarded, because the script's key handlers may delete the element or the window.
    QPointer<QObject> element(watched);
    QPointer<ViewWindow> self(this);
    bool taken = e->type() == QEvent::KeyPress ? keyDown(key) : keyUp(key);
    // Enter and Escape are tried only on a press the script did not take.
    if (!taken && self && element && e->type() == QEvent::KeyPress) taken = buttonKey(key, element);
    // The element gets the key directly here; the filter then accepts it and returns true, so Qt
    // does not deliver it again.
    if (!taken && element) element->event(e);
    // The key goes no further: an element that ignores it must not hand it
    // up to the window a second time (Qt passes on what is not accepted).
    e->accept();
    return true;
}

void ViewWindow::keyPressEvent(QKeyEvent* e) {
    QPointer<ViewWindow> self(this);
    // A key with no element in focus still runs the Enter and Escape handling, with no focused
    // element.
    if (!keyDown(e) && self) buttonKey(e, nullptr);
    e->accept();
}

void ViewWindow::keyReleaseEvent(QKeyEvent* e) {
    keyUp(e);
    e->accept();
}

void ClientArea::childEvent(QChildEvent* e) {
    QWidget::childEvent(e);
    // Each widget added as a child gets the window as filter, which is how eventFilter sees the
    // elements' keys.
    if (e->added() && e->child()->isWidgetType()) e->child()->installEventFilter(&window_);
}

}  // namespace brenko

namespace brenko {

void AnimateWindow(ViewWindow& w, int64_t flags, int ms) {
    constexpr int64_t kHide = 0x10000, kBlend = 0x80000, kCentre = 0x10;
    constexpr int64_t kLeftToRight = 1, kRightToLeft = 2, kTopToBottom = 4, kBottomToTop = 8;
    const bool hide = flags & kHide;
    QPointer<ViewWindow> guard(&w);
    // Already in the asked state: visibility is only set, with no animation.
    if (hide ? !w.isVisible() : w.isVisible()) {
        w.setVisible(!hide);
        return;
    }
    // The opacity at the start is restored at the end.
    const double opacity = w.windowOpacity();
    if (!hide) w.show();
    // A local animation: the reference captures in the lambda stay valid, because the event loop
    // below blocks until it ends.
    QVariantAnimation anim;
    anim.setDuration(std::max(0, ms));
    anim.setStartValue(hide ? 1.0 : 0.0);
    anim.setEndValue(hide ? 0.0 : 1.0);
    const QRect full = w.rect();
    QObject::connect(&anim, &QVariantAnimation::valueChanged, &w, [&, guard](const QVariant& value) {
        if (!guard) return;
        const double f = value.toDouble();
        if (flags & kBlend) {
            guard->setWindowOpacity(opacity * f);
            return;
        }
        // The part of the window shown so far.
        QRect part = full;
        // Example: f = 0.5 on a 200 px wide window with right-to-left gives a left edge of 199 -
        // 100 = 99.
        const int wPart = int(full.width() * f), hPart = int(full.height() * f);
        if (flags & kCentre) part = QRect(full.center().x() - wPart / 2, full.center().y() - hPart / 2, wPart, hPart);
        else {
            if (flags & kLeftToRight) part.setWidth(wPart);
            if (flags & kRightToLeft) part.setLeft(full.right() - wPart);
            if (flags & kTopToBottom) part.setHeight(hPart);
            if (flags & kBottomToTop) part.setTop(full.bottom() - hPart);
        }
        // An empty part is replaced by a single pixel, so the mask never becomes empty.
        guard->setMask(QRegion(part.isEmpty() ? QRect(0, 0, 1, 1) : part));
    });
    QEventLoop loop;
    QObject::connect(&anim, &QVariantAnimation::finished, &loop, &QEventLoop::quit);
    anim.start();
    // The loop is entered only while the animation runs. A run that ended at once would otherwise
    // leave it waiting for a finish that already came. User input is held back meanwhile.
    if (anim.state() == QAbstractAnimation::Running) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The window may have been deleted while the loop ran.
    if (!guard) return;
    w.setWindowOpacity(opacity);
    // The window's own elliptic shape replaces the animation mask.
    w.applyShape();
    if (hide) w.hide();
}

}  // namespace brenko
