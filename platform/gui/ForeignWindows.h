// Windows of any program, as the window search, the window command and the
// mouse command see them. Two implementations:
//   - X11 (Qt on xcb): every top-level window the window manager lists
//     (EWMH), read on Qt's own X connection; acting on them goes through
//     the window manager's EWMH messages, clicks through XTest.
//   - our own windows only (offscreen, Wayland and anything else): the
//     runtime's view windows, acted on through Qt.
// A window that vanishes between two calls is simply gone: every call
// answers for a missing window as for no window, and X errors are never
// fatal.
#pragma once
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace brenko {

using WindowHandle = uint64_t;

// One window of the tree the search walks.
struct WindowNode {
    WindowHandle handle = 0;
    QString title;   // at most 300 characters
    bool visible = false;
    std::vector<WindowNode> children;
};

// The style word of a window as scripts read and change it.
namespace WindowStyle {
inline constexpr uint32_t kPopup = 0x80000000u;
inline constexpr uint32_t kMinimize = 0x20000000u;
inline constexpr uint32_t kVisible = 0x10000000u;
inline constexpr uint32_t kDisabled = 0x08000000u;
inline constexpr uint32_t kMaximize = 0x01000000u;
inline constexpr uint32_t kCaption = 0x00C00000u;
inline constexpr uint32_t kSysMenu = 0x00080000u;
inline constexpr uint32_t kThickFrame = 0x00040000u;
inline constexpr uint32_t kMinimizeBox = 0x00020000u;
inline constexpr uint32_t kMaximizeBox = 0x00010000u;
// A normal framed window.
inline constexpr uint32_t kOverlapped = kCaption | kSysMenu | kThickFrame | kMinimizeBox | kMaximizeBox;
}  // namespace WindowStyle

class ForeignWindows {
public:
    virtual ~ForeignWindows() = default;

    // False: only the runtime's own windows are seen and acted on.
    virtual bool seesOtherPrograms() const = 0;
    // The top-level windows, topmost first, read afresh.
    virtual std::vector<WindowNode> windows() = 0;
    // The window's class ("WM_CLASS" on X11: its class part); empty when gone.
    virtual QString className(WindowHandle w) = 0;
    virtual bool exists(WindowHandle w) = 0;
    virtual QString title(WindowHandle w) = 0;
    virtual bool visible(WindowHandle w) = 0;
    // The topmost visible top-level window at a screen pixel, or 0.
    virtual WindowHandle windowAt(QPoint px) = 0;
    // The system's active window, or 0.
    virtual WindowHandle foreground() = 0;
    // The outer rectangle on the screen, frame included, in pixels.
    virtual std::optional<QRect> frame(WindowHandle w) = 0;
    // Moves and/or resizes to the outer rectangle, without activating it.
    virtual void place(WindowHandle w, const QRect& outer, bool move, bool resize) = 0;
    // To the front, shown and active.
    virtual void activate(WindowHandle w) = 0;
    enum class Show { Minimise, Maximise, Restore };
    virtual void show(WindowHandle w, Show how) = 0;
    // Asks the window to close (its program may refuse).
    virtual void close(WindowHandle w) = 0;
    virtual void setTitle(WindowHandle w, const QString& title) = 0;
    // 255: opaque, the window's own state; less: that much of it shows.
    virtual void setOpacity(WindowHandle w, int alpha) = 0;
    // The style word (WindowStyle) as far as the system tells it.
    virtual uint32_t style(WindowHandle w) = 0;
    // The bits that mean something here take effect (minimised,
    // maximised, visible); the others are ignored.
    virtual void changeStyle(WindowHandle w, uint32_t add, uint32_t remove) = 0;
    // Draws attention to the window; count < 0 stops.
    virtual void flash(WindowHandle w, int count) = 0;
    // The process the window belongs to, 0 when unknown.
    virtual int64_t processId(WindowHandle w) = 0;
    // Synthesised input of the system: button 1 left, 2 right, 3 middle,
    // at the pointer, twice for a double click. False where it cannot be
    // synthesised.
    virtual bool clickAtPointer(int button, bool twice) { return false; }
    // Button messages sent to the window alone, with Shift (1) and Control
    // (2) held, at a position relative to its top left corner.
    virtual bool postClick(WindowHandle w, QPoint local, int button, bool twice, int keys) { return false; }
};

// The runtime's view windows, for the implementation that sees only them:
// the list, and their outer rectangles as the runtime measures them.
struct OwnWindowList {
    std::function<std::vector<QWidget*>()> list;
    std::function<QRect(QWidget*)> outer;
    std::function<void(QWidget*, const QRect&)> setOuter;
};

// X11 where Qt runs on xcb, otherwise our own windows only. Needs a
// QGuiApplication (without one: our own windows, of which there are none).
std::unique_ptr<ForeignWindows> MakeForeignWindows(OwnWindowList own);
std::unique_ptr<ForeignWindows> MakeOwnWindows(OwnWindowList own);

}  // namespace brenko
