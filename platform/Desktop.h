// The desktop as the system names see it: the work area, the colour depth,
// the mouse pointer and buttons, keys held down anywhere, screen pixels and
// the whole screen, fonts and the clipboard (text, pictures and texts under
// formats a script names). The kernel reaches it through this interface;
// the Qt implementation is in platform/gui/. The base class is a desktop
// without a window system: nothing is held down, the clipboard is this
// process's own, and the pointer stays where it was put.
#pragma once
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>

class QImage;   // pictures are the window system's (platform/gui/)

namespace brenko {

class Desktop {
public:
    virtual ~Desktop() = default;

    // The screen without panels and task bars, in pixels; nothing when the
    // whole screen is free (or the system does not tell).
    virtual std::optional<QRect> workArea() const { return std::nullopt; }
    // Bits per pixel of the screen.
    virtual int depth() const { return 32; }

    // The pointer's position on the screen in pixels.
    virtual QPoint pointer() const { return pointer_; }
    virtual void setPointer(QPoint p) { pointer_ = p; }
    // Mouse buttons held down now: 1 left, 2 right, 4 middle.
    virtual int mouseButtons() const { return 0; }
    // The lowest virtual-key code (8..254) held down now anywhere the system
    // lets us see, 0 for none; keys in our own windows are kept apart
    // (platform/Keys.h).
    virtual int keyDown() const { return 0; }
    // Shift keys held down now: 1 Shift, 2 Control, 4 Alt.
    virtual int modifiers() const { return 0; }
    // The colour of a screen pixel, red in the low byte; nothing outside
    // the screen or where it cannot be read.
    virtual std::optional<uint32_t> pixel(QPoint p) const { return std::nullopt; }

    // Font families of the screen, in the system's order.
    virtual QStringList fonts() const { return {}; }

    virtual QString clipboardText() const { return clipboard_; }
    virtual bool clipboardHasText() const { return !clipboard_.isEmpty(); }
    // Empties the clipboard and puts the text on it.
    virtual void setClipboardText(const QString& text) {
        formats_.clear();
        clipboard_ = text;
    }
    // The picture on the clipboard; false when it holds none.
    virtual bool clipboardImage(QImage& out) const { return false; }
    // Puts the picture on the clipboard in place of what it held.
    virtual void setClipboardImage(const QImage& image) {
        formats_.clear();
        clipboard_.clear();
    }
    // The whole screen as the window system shows it; false where nobody
    // may read it (offscreen, some compositors).
    virtual bool grabScreen(QImage& out) const { return false; }

    // Texts under clipboard formats named by the script. A format name is
    // compared without regard to case, as the window system's names are; the
    // text travels as UTF-16LE code units without a terminating zero.
    //
    // Puts the text on the clipboard under the format, keeping what else it
    // holds; the format's number (0xC000 and up), 0 when the name cannot be
    // a format (empty, longer than 255 characters).
    virtual int StoreNamedFormat(const QString& name, const QString& text);
    // The text under the format, cut at its first zero character; nothing
    // when the clipboard holds no data of that format.
    virtual std::optional<QString> ReadNamedFormat(const QString& name) const;
    virtual bool HasNamedFormat(const QString& name) const;

    // The number of a format name, the same for every spelling of it; 0
    // when the name cannot be a format.
    int formatNumber(const QString& name) const;
    static QByteArray toUtf16Le(const QString& text);
    // Odd trailing bytes are dropped; the text ends at the first zero.
    static QString fromUtf16Le(const QByteArray& bytes);

private:
    QPoint pointer_;
    QString clipboard_;
    std::map<QString, QByteArray> formats_;          // by upper-case name
    mutable std::map<QString, int> formatNumbers_;   // by upper-case name
};

}  // namespace brenko
