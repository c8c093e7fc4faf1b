// The windows of the search where the window system shows us no other
// program's (offscreen, Wayland): the runtime's own view windows, acted on
// through Qt. A handle is the window's id as Qt gives it, as under X11.
#include <QApplication>
#include <algorithm>
#include <QWidget>
#include <QWindow>

#include "platform/gui/ForeignWindows.h"

namespace brenko {

namespace {

// Answers every query from the widgets that own_.list yields at that moment. A handle is compared
// against each listed widget's winId, so a handle of a widget no longer listed, or 0, finds
// nothing. Queries then give an empty string, false, 0 or nullopt, and actions do nothing.
class OwnWindows : public ForeignWindows {
public:
    explicit OwnWindows(OwnWindowList own) : own_(std::move(own)) {}

    bool seesOtherPrograms() const override { return false; }

    // Titles are cut to 300 characters, as in title(), and the last field stays empty for every
    // window.
    std::vector<WindowNode> windows() override {
        std::vector<WindowNode> out;
        for (QWidget* w : list()) out.push_back({handleOf(w), w->windowTitle().left(300), w->isVisible(), {}});
        return out;
    }
    QString className(WindowHandle h) override {
        QWidget* w = find(h);
        return w ? QString::fromLatin1(w->metaObject()->className()) : QString();
    }
    bool exists(WindowHandle h) override { return find(h) != nullptr; }
    QString title(WindowHandle h) override {
        QWidget* w = find(h);
        return w ? w->windowTitle().left(300) : QString();
    }
    bool visible(WindowHandle h) override {
        QWidget* w = find(h);
        return w && w->isVisible();
    }
    // First asks Qt which widget is under the point and accepts its top-level window if that
    // window is listed. Otherwise the first visible listed window whose outer rectangle holds the
    // point wins, so list order settles overlaps. 0 when neither finds one.
    WindowHandle windowAt(QPoint px) override {
        if (QWidget* at = QApplication::widgetAt(px)) {
            for (QWidget* w : list())
                if (w == at->window()) return handleOf(w);
        }
        for (QWidget* w : list())
            if (w->isVisible() && outer(w).contains(px)) return handleOf(w);
        return 0;
    }
    // Qt's active window counts only if it is listed, so an active window outside the list gives
    // 0.
    WindowHandle foreground() override {
        QWidget* active = QApplication::activeWindow();
        for (QWidget* w : list())
            if (w == active) return handleOf(w);
        return 0;
    }
    std::optional<QRect> frame(WindowHandle h) override {
        QWidget* w = find(h);
        if (!w) return std::nullopt;
        return outer(w);
    }
    // Starts from the current outer rectangle so only the requested parts change. Window at (0,0)
    // 800x600, outer (10,20) 500x400, move only: the result is (10,20) 800x600.
    void place(WindowHandle h, const QRect& outer, bool move, bool resize) override {
        QWidget* w = find(h);
        if (!w) return;
        QRect r = this->outer(w);
        if (move) r.moveTopLeft(outer.topLeft());
        if (resize) r.setSize(outer.size());
        if (own_.setOuter) own_.setOuter(w, r);
        else w->setGeometry(r);
    }
    // A minimised window is restored rather than merely shown. Raising is skipped on the offscreen
    // and minimal platforms before activation.
    void activate(WindowHandle h) override {
        QWidget* w = find(h);
        if (!w) return;
        if (w->isMinimized()) w->showNormal();
        else w->show();
        const QString platform = QGuiApplication::platformName();
        if (platform != u"offscreen" && platform != u"minimal") w->raise();
        w->activateWindow();
    }
    void show(WindowHandle h, Show how) override {
        QWidget* w = find(h);
        if (!w) return;
        switch (how) {
        case Show::Minimise: w->showMinimized(); break;
        case Show::Maximise: w->showMaximized(); break;
        case Show::Restore: w->showNormal(); break;
        }
    }
    void close(WindowHandle h) override {
        if (QWidget* w = find(h)) w->close();
    }
    void setTitle(WindowHandle h, const QString& title) override {
        if (QWidget* w = find(h)) w->setWindowTitle(title);
    }
    // Alpha is clamped to 0..255 and scaled to Qt's 0..1, so 300 gives 1.0 and 128 about 0.502.
    void setOpacity(WindowHandle h, int alpha) override {
        if (QWidget* w = find(h)) w->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
    }
    // Built from the widget's current Qt state each call; kOverlapped is set for every found
    // window.
    uint32_t style(WindowHandle h) override {
        QWidget* w = find(h);
        if (!w) return 0;
        uint32_t s = WindowStyle::kOverlapped;
        if (w->isVisible()) s |= WindowStyle::kVisible;
        if (w->isMinimized()) s |= WindowStyle::kMinimize;
        if (w->isMaximized()) s |= WindowStyle::kMaximize;
        if (!w->isEnabled()) s |= WindowStyle::kDisabled;
        return s;
    }
    // Enabling runs first, so asking to add and remove kDisabled together leaves the window
    // enabled. Adding kMinimize beats adding kMaximize. Removing either one restores only a window
    // actually in that state. Visibility is applied last, so it can hide a window just minimised.
    void changeStyle(WindowHandle h, uint32_t add, uint32_t remove) override {
        QWidget* w = find(h);
        if (!w) return;
        using namespace WindowStyle;
        if (add & kDisabled) w->setEnabled(false);
        if (remove & kDisabled) w->setEnabled(true);
        if (add & kMinimize) w->showMinimized();
        else if (add & kMaximize) w->showMaximized();
        else if (remove & (kMinimize | kMaximize)) {
            if ((w->isMinimized() && (remove & kMinimize)) || (w->isMaximized() && (remove & kMaximize))) w->showNormal();
        }
        if (add & kVisible) w->show();
        if (remove & kVisible) w->hide();
    }
    // count only gates the call; Qt's alert with 0 lasts until the window is activated.
    void flash(WindowHandle h, int count) override {
        if (QWidget* w = find(h); w && count > 0) QApplication::alert(w, 0);
    }
    // Every listed window belongs to this process, so a found handle always gives our own pid.
    int64_t processId(WindowHandle h) override { return find(h) ? int64_t(QCoreApplication::applicationPid()) : 0; }

private:
    // No list callback means no windows; the list is fetched anew on each call.
    std::vector<QWidget*> list() const { return own_.list ? own_.list() : std::vector<QWidget*>{}; }
    // A supplied outer callback replaces Qt's frame geometry.
    QRect outer(QWidget* w) const { return own_.outer ? own_.outer(w) : w->frameGeometry(); }
    static WindowHandle handleOf(QWidget* w) { return WindowHandle(w->winId()); }
    QWidget* find(WindowHandle h) const {
        if (!h) return nullptr;
        for (QWidget* w : list())
            if (handleOf(w) == h) return w;
        return nullptr;
    }
    OwnWindowList own_;
};

}  // namespace

std::unique_ptr<ForeignWindows> MakeOwnWindows(OwnWindowList own) { return std::make_unique<OwnWindows>(std::move(own)); }

}  // namespace brenko
