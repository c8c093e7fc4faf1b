// The script's icon in the notification area (command 56): at most one,
// shown or changed with option E, removed without it and at program end.
//
// Clicks on it come back as the window messages a tray host sends (button
// down, up, double click), each turned into its "Taskleiste_" event through
// PostEvent as the hidden form's message hook does; the next message of one
// click is delivered once the event of the one before has fired, so that a
// click gives both its events in order.
//
// Unattended and under the scripted user the icon is simulated: it counts
// as shown, each show, change or removal is a JSON line
// {"kind":"tray","text":TIP,"visible":true|false}, and the scripted user's
// "tray" actions stand in for the host. Elsewhere it is a QSystemTrayIcon.
#pragma once
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <deque>
#include <memory>

namespace brenko {

struct Runtime;

class TrayIcon : public QObject {
public:
    explicit TrayIcon(Runtime& rt);
    ~TrayIcon() override;

    // Shows the icon with the tip, or changes the tip of the shown one; an
    // icon file given shows the icon anew with that picture. Reports the
    // warning when the system has no notification area.
    void show(const QString& tip, const QString& iconFile);
    // Removes a shown icon; nothing happens when none is shown.
    void remove();

    bool visible() const { return visible_; }
    const QString& tip() const { return tip_; }
    const QIcon& icon() const { return icon_; }

    // What the tray host reports about the icon (QSystemTrayIcon::activated).
    void activate(QSystemTrayIcon::ActivationReason reason);

private:
    // Unattended or under the scripted user: no host of the system's.
    bool simulated() const;
    void reportLine();
    void deliverNext();

    Runtime& rt_;
    bool visible_ = false;
    QString tip_;
    QIcon icon_;
    std::unique_ptr<QSystemTrayIcon> real_;
    std::deque<int> messages_;              // mouse messages still to deliver
    QMetaObject::Connection waiting_;       // on the delayed event of the one before
};

// The tooltip as the icon's record holds it: up to the first zero
// character, at most 63 characters.
QString TrayTip(const QString& text);

// The picture of the icon: an ".ICO" file found with LocateFile, else (and
// when it holds no picture) the runtime's own icon.
QIcon TrayPicture(Runtime& rt, const QString& iconFile);

// Adds command 56 and the removal at program end.
void registerTrayIcon(Runtime& rt);

}  // namespace brenko
