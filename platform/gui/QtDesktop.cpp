#include "platform/gui/QtDesktop.h"

#include <QClipboard>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

#include "platform/Keys.h"
#include "platform/Text.h"
#include "platform/gui/KeySender.h"

namespace brenko {

namespace {

// Qt's name for a clipboard format registered by name on Windows, so that a
// Qt program elsewhere that stores data under the same format name shares it.
const QString kNamedPrefix = QStringLiteral("application/x-qt-windows-mime;value=\"");

QString mimeOfFormat(const QString& name) { return kNamedPrefix + name + u'"'; }

// The MIME type under which the clipboard holds the named format: the exact
// spelling first, else any spelling (format names ignore case).
QString heldFormat(const QMimeData* m, const QString& name) {
    if (!m) return QString();
    const QString exact = mimeOfFormat(name);
    if (m->hasFormat(exact)) return exact;
    for (const QString& f : m->formats()) {
        if (!f.startsWith(kNamedPrefix) || !f.endsWith(u'"')) continue;
        if (equalsNoCase(f.mid(kNamedPrefix.size(), f.size() - kNamedPrefix.size() - 1), name)) return f;
    }
    return QString();
}

// What the clipboard holds now, as data of our own: setting new data
// replaces all of it, and the named formats go beside the rest.
QMimeData* copyOfClipboard(const QMimeData* now) {
    auto* copy = new QMimeData;
    if (!now) return copy;
    const QString qtImage = QStringLiteral("application/x-qt-image");
    for (const QString& f : now->formats()) {
        // Targets of the selection protocol (TARGETS, TIMESTAMP, ...) are no data.
        if (!f.contains(u'/')) continue;
        if (f == qtImage) copy->setImageData(now->imageData());   // a picture of this process: no bytes of its own
        else copy->setData(f, now->data(f));
    }
    return copy;
}

// Where the last mouse event over one of our windows put the pointer. The
// scripted user and input sent by the runtime itself reach the widgets as
// events without moving the system's cursor, so the cursor alone would miss
// them; a real pointer that moved on since (off our windows, say) is seen
// by the cursor having moved.
class PointerWatch : public QObject {
public:
    PointerWatch() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    ~PointerWatch() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }

    QPoint pointer() const {
        const QPoint now = QCursor::pos();
        return seen_ && now == cursorThen_ ? at_ : now;
    }
    // The pointer put somewhere: where the system cannot move it (Wayland),
    // it still reads where it was put.
    void put(QPoint p) {
        QCursor::setPos(p);
        remember(p, QCursor::pos());
    }

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        switch (ev->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const QPoint global = static_cast<QMouseEvent*>(ev)->globalPosition().toPoint();
            // The window system's own events are where its cursor is; asking
            // it (a round trip on X11) is only needed for the others.
            remember(global, ev->spontaneous() ? global : QCursor::pos());
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void remember(QPoint at, QPoint cursor) {
        seen_ = true;
        at_ = at;
        cursorThen_ = cursor;
    }
    bool seen_ = false;
    QPoint at_;
    QPoint cursorThen_;
};

class QtDesktop : public Desktop {
public:
    std::optional<QRect> workArea() const override {
        // The offscreen platform has no panels; its screen is the one the
        // runtime measures with (BRENKO_SCREEN), which may differ from Qt's.
        if (QGuiApplication::platformName() == u"offscreen") return std::nullopt;
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s) return std::nullopt;
        return s->availableGeometry();
    }

    int depth() const override {
        QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->depth() : Desktop::depth();
    }

    QPoint pointer() const override { return pointer_.pointer(); }
    void setPointer(QPoint p) override { pointer_.put(p); }

    int mouseButtons() const override {
        // Qt's bits for left, right and middle are the script's 1, 2 and 4.
        int own = int(QGuiApplication::mouseButtons()) & 7;
        return own | X11MouseButtons().value_or(0);
    }

    int keyDown() const override { return X11LowestKeyDown().value_or(0); }

    int modifiers() const override { return ModifierBits(int(QGuiApplication::queryKeyboardModifiers())); }

    std::optional<uint32_t> pixel(QPoint p) const override {
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s || !s->geometry().contains(p)) return std::nullopt;
        const QImage img = s->grabWindow(0, p.x(), p.y(), 1, 1).toImage();
        if (img.isNull()) return std::nullopt;
        const QRgb c = img.pixel(0, 0);
        return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16;
    }

    QStringList fonts() const override { return QFontDatabase::families(); }

    QString clipboardText() const override { return QGuiApplication::clipboard()->text(); }
    bool clipboardHasText() const override {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        return m && m->hasText() && !m->text().isEmpty();
    }
    void setClipboardText(const QString& text) override {
        QClipboard* c = QGuiApplication::clipboard();
        c->clear();
        c->setText(text);
    }
    bool clipboardImage(QImage& out) const override {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        if (!m || !m->hasImage()) return false;
        out = qvariant_cast<QImage>(m->imageData());
        return !out.isNull();
    }
    void setClipboardImage(const QImage& image) override { QGuiApplication::clipboard()->setImage(image); }
    int StoreNamedFormat(const QString& name, const QString& text) override {
        const int number = formatNumber(name);
        if (!number) return 0;
        QClipboard* c = QGuiApplication::clipboard();
        QMimeData* data = copyOfClipboard(c->mimeData());
        // A spelling held before gives way to this one.
        for (QString old = heldFormat(data, name); !old.isEmpty(); old = heldFormat(data, name)) data->removeFormat(old);
        data->setData(mimeOfFormat(name), toUtf16Le(text));
        c->setMimeData(data);
        return number;
    }
    std::optional<QString> ReadNamedFormat(const QString& name) const override {
        if (!formatNumber(name)) return std::nullopt;
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        const QString f = heldFormat(m, name);
        if (f.isEmpty()) return std::nullopt;
        return fromUtf16Le(m->data(f));
    }
    bool HasNamedFormat(const QString& name) const override {
        return formatNumber(name) && !heldFormat(QGuiApplication::clipboard()->mimeData(), name).isEmpty();
    }
    bool grabScreen(QImage& out) const override {
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s) return false;
        out = s->grabWindow(0).toImage();
        return !out.isNull();
    }

private:
    PointerWatch pointer_;
};

}  // namespace

std::unique_ptr<Desktop> makeQtDesktop() { return std::make_unique<QtDesktop>(); }

}  // namespace brenko
