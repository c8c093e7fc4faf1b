// F_View: a view window. A top-level widget whose client area keeps what was
// drawn on it in a persistent image, measured in millimetres.
#pragma once
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "media/Surface.h"
#include "ui/Element.h"
#include "ui/Subclassing.h"

namespace brenko {

struct Runtime;
class ViewWindow;
class MT_Menu;

// The client area: everything drawn lands in canvas, which survives hiding,
// showing and resizing; painting only copies it to the screen.
class ClientArea : public QWidget {
public:
    explicit ClientArea(ViewWindow& window);
    QImage canvas;
    QColor background = QColor(0xC0, 0xC0, 0xC0);
    QColor foreground = Qt::black;
    // The background picture: under everything drawn, at the top left, and
    // back when the drawing is cleared.
    QImage picture;
    // Forgets everything drawn: the background colour shows.
    void clear();
    // The canvas at least as large as the client area, for drawing on.
    QImage& ensureCanvas();
    // What scripts draw with: the canvas with the drawing properties that
    // last from one command to the next.
    Surface& surface();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    // Elements placed on the client area show their keys to the window first.
    void childEvent(QChildEvent* e) override;

private:
    bool overElement(QMouseEvent* e) const;
    bool selectionPress(QMouseEvent* e);
    void selectionMove(QMouseEvent* e);
    bool selectionRelease(QMouseEvent* e);
    ViewWindow& window_;
    bool afterDouble_ = false;
    std::unique_ptr<ImageSurface> surface_;
};

class ViewWindow : public QWidget, public MessageHook {
public:
    ViewWindow(Runtime& rt, const QString& name);
    ~ViewWindow() override;

    Runtime& rt;
    QString name;           // Tag: empty for the unnamed default window
    QString key;            // the name in upper case, as lookups compare it
    void rename(const QString& n);
    QString isChild;        // IsChild: the owner's name
    bool isClosing = false; // IsClosing
    bool moveDirect = false;
    bool enableSelection = false;   // EnableSelection: rubber-band selection with the left button
    QPointF selectionStart{-1, -1}; // mm; x below 0 while no selection is in progress
    QRect selectionRect;            // pixels, drawn over the client area
    bool noSystemMenu = false;   // option #: no system menu, no close box
    Qt::WindowFlags freeFlags;   // the flags it had before it was embedded in another window
    double elliptic = 0;
    double minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;   // mm, 0 = no limit
    bool mouseMoveWanted = false;
    bool keyPending = false;
    // The extent of the inner scale; 0 while it follows the client size (mm).
    double scaleWidth = 0, scaleHeight = 0;
    ClientArea* client;
    // MT_Menu: the menu bar and its registry, a child widget made with the
    // first menu item (ui/Menus.h); null until then.
    MT_Menu* menuBar = nullptr;
    // The client area fills the window below the menu bar.
    void layoutClient();

    // The elements on the client area, per family.
    ElementSet elements;
    QString elementUnderMouse;      // for the enter and leave events
    bool focusLossGuard = false;    // a focus loss is being dispatched
    bool listClickGuard = false;
    // Upper-case event label -> the element it was last raised for here:
    // while an element's change handler runs, its changes raise nothing.
    QHash<QString, QString> labelElements;
    QPointer<QWidget> defaultButton;   // clicked by Enter
    QPointer<QWidget> cancelButton;    // clicked by Escape

    // The one conversion between the window's scale units (mm unless
    // BREITE/HÖHE changed the scale) and client pixels; non-finite and huge
    // values are limited to what a widget can take.
    QRect toPx(const QRectF& units) const;
    QRectF toUnits(const QRect& px) const;
    double pxPerUnitX() const;
    double pxPerUnitY() const;

    // Frame position and outer size, in pixels.
    QRect outerRect() const;
    void setOuterRect(const QRect& r);
    QMargins frame() const;
    // The rounded shape of a window with a corner diameter, else none.
    void applyShape();
    // Whether the window has a taskbar button (a tool window has none).
    void setTaskbarButton(bool on);
    // MinWidth .. MaxHeight as the limits of the user's resizing.
    void applyLimits();
    // The window's raw messages, seen first while it is subclassed.
    void formMessage(QEvent* message, bool& processed) override;
    double innerScaleWidth() const;
    double innerScaleHeight() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The key events of the window; true when the key is consumed.
    bool keyDown(QKeyEvent* e);
    bool keyUp(QKeyEvent* e);
    // Enter and Escape for the default and cancel buttons; true when taken.
    bool buttonKey(QKeyEvent* e, QObject* focus);

    friend class ClientArea;
};

// Shows or hides the window as the system's window animation does: the
// flags' hide bit (0x10000) hides, blend (0x80000) fades, centre (0x10)
// grows from or shrinks to the middle, the direction bits (1, 2, 4, 8)
// slide from an edge. Returns after ms milliseconds, as the system's does.
void AnimateWindow(ViewWindow& w, int64_t flags, int ms);

// A colour text: "$" and a packed number (red in the low byte), "W" and a
// system colour index, or a number of the 16-colour palette; anything else,
// and every failure, is black.
QColor ColourFromText(Runtime& rt, const QString& text);

}  // namespace brenko
