#include "platform/gui/QtDesktop.h"

#include <QClipboard>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>

#include "platform/Keys.h"
#include "platform/gui/KeySender.h"

namespace brenko {

namespace {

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

    QPoint pointer() const override { return QCursor::pos(); }
    void setPointer(QPoint p) override { QCursor::setPos(p); }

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
};

}  // namespace

std::unique_ptr<Desktop> makeQtDesktop() { return std::make_unique<QtDesktop>(); }

}  // namespace brenko
