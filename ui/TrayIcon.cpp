#include "ui/TrayIcon.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

#include "core/ErrorReport.h"
#include "core/Events.h"
#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "core/ServiceForm.h"
#include "media/Picture.h"
#include "platform/Text.h"
#include "ui/EventRouter.h"
#include "ui/UiState.h"
#include "values/Arguments.h"

namespace brenko {

namespace {

// The mouse messages of the tray host and their events; the middle button's
// raise nothing.
struct TrayMessage {
    int number;
    const char16_t* event;
};
constexpr TrayMessage kMessages[] = {
    {513, u"Taskleiste_MaustasteLinks_unten"},
    {514, u"Taskleiste_MaustasteLinks_oben"},
    {515, u"Taskleiste_MaustasteLinks_DoppelKlick"},
    {516, u"Taskleiste_MaustasteRechts_unten"},
    {517, u"Taskleiste_MaustasteRechts_oben"},
    {518, u"Taskleiste_MaustasteRechts_DoppelKlick"},
};
enum : int { kLeftDown = 513, kLeftUp = 514, kLeftDouble = 515, kRightDown = 516, kRightUp = 517 };

QString eventOf(int message) {
    for (const TrayMessage& m : kMessages)
        if (m.number == message) return QString::fromUtf16(m.event);
    return QString();
}

// The record's tip field holds 64 characters with the closing zero.
constexpr qsizetype kMaxTip = 63;

// Where the application has no icon of its own: the installed one, else one
// of the style's, so that a real tray never shows an empty place.
QIcon runtimeIcon() {
    QIcon own = QApplication::windowIcon();
    if (own.isNull()) own = QIcon::fromTheme(QStringLiteral("brenko"));
    if (own.isNull() && QApplication::style()) own = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return own;
}

// Command 56: tooltip, "|", options, and optionally "|" and an icon file.
// Split at the last "|", then the rest again at its last "|": only when the
// second split finds one are there three parts.
int cmdTray(Runtime& rt, const QString& arg) {
    QString tip = arg;
    QString options, iconFile;
    if (const qsizetype last = tip.lastIndexOf(u'|'); last >= 0) {
        options = tip.mid(last + 1);
        tip.truncate(last);
        if (const qsizetype second = tip.lastIndexOf(u'|'); second >= 0) {
            iconFile = options;
            options = tip.mid(second + 1);
            tip.truncate(second);
        }
    }
    UiState& ui = Ui(rt);
    if (upper(options).contains(u'E')) {
        if (!ui.tray) ui.tray = std::make_unique<TrayIcon>(rt);
        ui.tray->show(tip, iconFile);
    } else if (ui.tray) {
        ui.tray->remove();
    }
    return 0;
}

}  // namespace

QString TrayTip(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(0));
    return text.left(std::min(zero < 0 ? text.size() : zero, kMaxTip));
}

QIcon TrayPicture(Runtime& rt, const QString& iconFile) {
    const QString name = TrimBlanks(iconFile);
    if (!upper(name).endsWith(u".ICO")) return runtimeIcon();
    const QString found = LocateFile(rt, name);
    const QString native = found.isEmpty() ? QString() : rt.paths().toNative(found);
    // The picture reader refuses folders and devices, and bounds the size.
    const QImage image = native.isEmpty() ? QImage() : ReadPictureFile(native).image;
    return image.isNull() ? runtimeIcon() : QIcon(QPixmap::fromImage(image));
}

TrayIcon::TrayIcon(Runtime& rt) : rt_(rt) {}

TrayIcon::~TrayIcon() { QObject::disconnect(waiting_); }

bool TrayIcon::simulated() const {
    if (rt_.options.batch || rt_.user) return true;
    const QString system = rt_.services.windowSystem->name();
    return system.isEmpty() || system == u"offscreen" || system == u"minimal" || system == u"minimalegl";
}

void TrayIcon::reportLine() {
    if (!rt_.options.batch && !rt_.user) return;
    rt_.dialogs().report(QStringLiteral("{\"kind\":\"tray\",\"text\":%1,\"visible\":%2}")
                             .arg(jsonQuote(tip_), visible_ ? QStringLiteral("true") : QStringLiteral("false")));
}

void TrayIcon::show(const QString& tip, const QString& iconFile) {
    tip_ = TrayTip(tip);
    if (visible_ && TrimBlanks(iconFile).isEmpty()) {
        if (real_) real_->setToolTip(tip_);
        reportLine();
        return;
    }
    // A new icon: the shown one goes, the new one takes its place.
    icon_ = TrayPicture(rt_, iconFile);
    visible_ = false;
    if (!simulated()) {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            real_.reset();
            ReportWarning(rt_, QStringLiteral("Taskbar-Symbol konnte nicht erstellt werden"),
                          QStringLiteral("Taskbar-Symbol"), false);
            return;
        }
        if (!real_) {
            real_ = std::make_unique<QSystemTrayIcon>();
            connect(real_.get(), &QSystemTrayIcon::activated, this, &TrayIcon::activate);
        }
        real_->hide();
        real_->setIcon(icon_);
        real_->setToolTip(tip_);
        real_->show();
    }
    visible_ = true;
    reportLine();
}

void TrayIcon::remove() {
    if (!visible_) return;
    visible_ = false;
    real_.reset();
    reportLine();
}

void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason) {
    // The hidden form's message hook: off with "/++", and nothing happens
    // outside a run.
    if (rt_.noMessageHook || !rt_.run.runtimeActive || rt_.run.ended) return;
    switch (reason) {
    case QSystemTrayIcon::Trigger: messages_.insert(messages_.end(), {kLeftDown, kLeftUp}); break;
    case QSystemTrayIcon::DoubleClick: messages_.insert(messages_.end(), {kLeftDouble, kLeftUp}); break;
    case QSystemTrayIcon::Context: messages_.insert(messages_.end(), {kRightDown, kRightUp}); break;
    default: return;
    }
    if (!waiting_) deliverNext();
}

// Each message is posted as the hook posts it (a later post replaces an
// earlier one that has not fired); the next waits until this one's delayed
// event has fired, or goes at once when no label takes it.
void TrayIcon::deliverNext() {
    QObject::disconnect(waiting_);
    waiting_ = {};
    while (!messages_.empty()) {
        if (rt_.run.ended) {
            messages_.clear();
            return;
        }
        const QString event = eventOf(messages_.front());
        messages_.pop_front();
        if (!PostEvent(rt_, event, kDelayedEventMs)) continue;
        waiting_ = connect(&ServiceForm(rt_).Timer3, &QTimer::timeout, this, [this] { deliverNext(); });
        return;
    }
}

void registerTrayIcon(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Tray, cmdTray, ArgPrep::Substitute},   // tray icon: shown, changed or removed
    };
    rt.commands.add(kRows);
    rt.addCleanup(kCleanTray, [&rt] {
        if (rt.ui && Ui(rt).tray) Ui(rt).tray->remove();
    });
}

}  // namespace brenko
