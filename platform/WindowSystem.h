// What differs between window systems (X11, Wayland, none at all): the
// frame around a window, activation, flashing, the beep, the pointer shown
// over boxes, keystrokes for the active window and what can be told about
// it. The kernel reaches all of it through this interface; the Qt-based
// implementation lives in platform/gui/. The base class is the answer of a
// runtime without any window system: nothing happens, nothing is known.
#pragma once
#include <QChar>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QObject;
class QWindow;

namespace brenko {

// One key to press and release. A character is typed as itself (its key and
// the Shift it needs are found for the target); a named key has no character.
struct KeyStroke {
    int vk = 0;              // virtual-key code (platform/Keys.h); 0 for a character without a key
    QChar ch;                // the character, or null for a named key
    uint8_t modifiers = 0;   // held around the key: 1 Shift, 2 Control, 4 Alt
    bool operator==(const KeyStroke&) const = default;
};

enum class SendOutcome { OwnWindow, System, NotSent };

// How keystrokes are delivered.
struct KeyDelivery {
    // The object that gets every key itself (a widget of ours); nullptr: the
    // active window of ours, which hands each key to its focus widget, or
    // without one the system's active window.
    QObject* target = nullptr;
    // Return only when the keys have been processed; otherwise they are
    // processed with the next window messages.
    bool wait = false;
    // Shift, Control and Alt go down and up as keys of their own around a
    // key that needs them, as on a keyboard. Without, the key only carries
    // them as its modifiers and no event of the modifier key is seen.
    bool modifierKeys = true;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // "offscreen", "xcb", "wayland", ...; empty without a window system.
    virtual QString name() const { return QString(); }
    // The frame's extent around a top-level window's client area, in pixels.
    virtual QMargins frameMargins() const { return {}; }
    virtual void activate(QWindow* window) {}
    // Whether a top-level window can be brought above the others. Where it
    // cannot (no window system, the offscreen one), callers leave it be
    // rather than have the platform complain.
    virtual bool canRaise() const { return false; }
    // Draws attention to the window count times.
    virtual void flash(QWindow* window, int count) {}
    virtual void beep() {}

    // The arrow pointer over everything while a box is open, then the
    // previous pointer again (nested calls pair up).
    virtual void pushDefaultPointer() {}
    virtual void popDefaultPointer() {}

    // Sends keys as how says. NotSent also when a target is named and the
    // keys cannot reach it.
    virtual SendOutcome sendKeys(const std::vector<KeyStroke>& keys, const KeyDelivery& how) {
        return SendOutcome::NotSent;
    }
    // To the active window.
    SendOutcome sendKeys(const std::vector<KeyStroke>& keys, bool wait) {
        return sendKeys(keys, KeyDelivery{nullptr, wait});
    }
    // The title of the active window (ours or, where the system tells,
    // another program's); empty when unknown.
    virtual QString foregroundTitle() const { return QString(); }
    // Titles of our own visible top-level windows.
    virtual QStringList ownWindowTitles() const { return {}; }
};

// The arrow pointer for the lifetime of a box.
class DefaultPointer {
public:
    explicit DefaultPointer(WindowSystem& ws) : ws_(ws) { ws_.pushDefaultPointer(); }
    ~DefaultPointer() { ws_.popDefaultPointer(); }
    DefaultPointer(const DefaultPointer&) = delete;
    DefaultPointer& operator=(const DefaultPointer&) = delete;

private:
    WindowSystem& ws_;
};

}  // namespace brenko
