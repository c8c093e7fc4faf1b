/*
 * Gives the runtime Qt's window system: an application-wide event filter keeps the shared KeyState
 * in step with the key events reaching our windows. Sending keys and reading window titles pass to
 * KeySender. Also holds helpers for the offscreen platform. ConfigureOffscreenScreen must run
 * before the GUI application is created, as the platform plugin is chosen from QT_QPA_PLATFORM
 * then. RemoveOffscreenConfig deletes the written file afterwards. QuietOffscreenPlatform drops
 * that plugin's warnings about unsupported features.
 */
#include "platform/gui/QtWindowSystem.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryFile>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <memory>

#include "platform/gui/KeySender.h"

namespace brenko {

namespace {

// Sees every key event reaching one of our windows (real input and the
// keystrokes the runtime sends itself) and records it.
class KeyFilter : public QObject {
public:
    KeyFilter(KeyState& keys, QObject* parent) : QObject(parent), keys_(keys) {}

protected:
    // Always returns false, so every event still reaches its target after being recorded.
    bool eventFilter(QObject* obj, QEvent* ev) override {
        switch (ev->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Every key event reaches a window first and is then forwarded to
            // the focus widget; counting only the window's copy counts it once.
            if (!obj->isWindowType()) break;
            auto* k = static_cast<QKeyEvent*>(ev);
            // The keypad modifier chooses the keypad key's code; keys with no code (0) are not
            // recorded.
            const int vk = VirtualKeyFromQt(k->key(), k->modifiers().testFlag(Qt::KeypadModifier));
            if (vk == 0) break;
            // Repeated presses call keyDown again; repeated releases are skipped so a held key
            // stays down.
            if (ev->type() == QEvent::KeyPress) keys_.keyDown(vk, ModifierBits(k->modifiers().toInt()));
            else if (!k->isAutoRepeat()) keys_.keyUp(vk);
            break;
        }
        // Releases made while another application has focus never arrive here, so every key is
        // dropped at once.
        case QEvent::ApplicationDeactivate:
            keys_.releaseAll();
            break;
        default:
            break;
        }
        return false;
    }

private:
    KeyState& keys_;
};

class QtWindowSystem : public WindowSystem {
public:
    // The filter is made only if an application exists, with no Qt parent, so filter_ alone owns
    // it. The destructor removes it before it is freed.
    explicit QtWindowSystem(KeyState& keys) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            filter_ = std::make_unique<KeyFilter>(keys, nullptr);
            app->installEventFilter(filter_.get());
        }
    }
    ~QtWindowSystem() override {
        if (QCoreApplication* app = QCoreApplication::instance(); app && filter_) app->removeEventFilter(filter_.get());
    }

    QString name() const override { return QGuiApplication::platformName(); }
    // Offscreen windows have no frame; on a real desktop the frame is known
    // per window once it is shown (QWidget::frameGeometry).
    QMargins frameMargins() const override { return {}; }

    void activate(QWindow* window) override {
        if (!window) return;
        if (canRaise()) window->raise();
        window->requestActivate();
    }

    // The platforms without a stacking of windows say so on standard error
    // for every raise; they are known by name.
    bool canRaise() const override {
        const QString n = QGuiApplication::platformName();
        return !n.isEmpty() && n != u"offscreen" && n != u"minimal" && n != u"minimalegl";
    }

    // Finds the top-level widget whose native window is this one; count only gates the alert.
    void flash(QWindow* window, int count) override {
        if (!window || count <= 0) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowHandle() == window) QApplication::alert(w, 0);
        }
    }

    void beep() override { QApplication::beep(); }

    void pushDefaultPointer() override { QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor)); }
    void popDefaultPointer() override { QGuiApplication::restoreOverrideCursor(); }

    using WindowSystem::sendKeys;
    // The using declaration keeps the base class's other sendKeys overloads visible beside this
    // override.
    SendOutcome sendKeys(const std::vector<KeyStroke>& keys, const KeyDelivery& how) override {
        return SendKeyStrokes(keys, how);
    }
    QString foregroundTitle() const override { return ForegroundWindowTitle(); }
    QStringList ownWindowTitles() const override { return OwnWindowTitles(); }

private:
    std::unique_ptr<KeyFilter> filter_;
};

}  // namespace

std::unique_ptr<WindowSystem> makeQtWindowSystem(KeyState& keys) { return std::make_unique<QtWindowSystem>(keys); }

// Without a GUI application, or with no primary screen, the default metrics return. The DPI keeps
// its default when Qt reports 0 or less.
ScreenMetrics PrimaryScreenMetrics() {
    ScreenMetrics m;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return m;
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        m.widthPx = s->geometry().width();
        m.heightPx = s->geometry().height();
        if (s->logicalDotsPerInchX() > 0) m.dpi = s->logicalDotsPerInchX();
    }
    return m;
}

// Acts only when the variable is exactly "offscreen"; "offscreen:..." or other platforms give an
// empty path. It writes one screen at the origin with the given size and DPI, e.g. 1024, 768 and
// 96. The file is kept because Qt reads it later; the path is returned for RemoveOffscreenConfig,
// or empty when the file cannot be opened.
QString ConfigureOffscreenScreen(const ScreenMetrics& m) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform != "offscreen") return QString();   // another platform, or options given by the user
    QTemporaryFile f(QDir::tempPath() + QStringLiteral("/brenko-screen-XXXXXX.json"));
    f.setAutoRemove(false);
    if (!f.open()) return QString();
    const QByteArray json = "{\"screens\":[{\"name\":\"brenko\",\"x\":0,\"y\":0,\"width\":" + QByteArray::number(m.widthPx) +
                            ",\"height\":" + QByteArray::number(m.heightPx) +
                            ",\"logicalDpi\":" + QByteArray::number(m.dpi) + ",\"logicalBaseDpi\":96,\"dpr\":1}]}";
    f.write(json);
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(f.fileName()));
    return f.fileName();
}

namespace {
// The handler in place before ours, to which every message not dropped is passed on.
QtMessageHandler gQtMessages = nullptr;
bool gQuiet = false;

// Drops four exact unsupported-feature warnings; everything else goes to the earlier handler or,
// if none, formatted to standard error.
void offscreenMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support ")) &&
        (text.endsWith(QLatin1String("raise()")) || text.endsWith(QLatin1String("grabbing the keyboard")) ||
         text.endsWith(QLatin1String("grabbing the mouse")) || text.endsWith(QLatin1String("setting window opacity"))))
        return;
    if (gQtMessages) gQtMessages(type, context, text);
    else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}
}  // namespace

// Installs the handler once, and only on the offscreen platform.
void QuietOffscreenPlatform() {
    if (QGuiApplication::platformName() != QLatin1String("offscreen") || gQuiet) return;
    gQuiet = true;
    gQtMessages = qInstallMessageHandler(offscreenMessages);
}

// Resetting the variable keeps child processes from inheriting the path of the deleted file.
void RemoveOffscreenConfig(const QString& path) {
    if (path.isEmpty()) return;
    QFile::remove(path);
    // Child processes choose their own screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace brenko
