// The scripted user (--play FILE, BRENKO_PLAY): one action a line, taken
// each time the runtime waits for the user (see README, "The scripted
// user"). It acts on the windows through the registry with Qt input events,
// as a user's hand would.
#pragma once
#include <QPoint>
#include <QtCore/qnamespace.h>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "core/UserWait.h"

class QWidget;

namespace brenko {

class ViewWindow;

class Player : public ScriptedUser {
public:
    struct Action {
        int line = 0;   // in the file, from 1
        QString text;
    };
    // folder: where relative file names of the actions are found (shot,
    // drop); the current folder when empty, taken now, before a script can
    // change it.
    explicit Player(std::vector<Action> actions, const QString& folder = QString());
    // The actions of a UTF-8 text: blank lines and lines beginning with "#"
    // are skipped.
    static std::unique_ptr<Player> fromText(const QString& text, const QString& folder = QString());
    // Nothing when the file cannot be read (a FIFO or device is refused, not
    // waited on); error tells why. Relative names in it are the file's
    // folder's.
    static std::unique_ptr<Player> fromFile(const QString& path, QString* error);

    bool next(Runtime& rt) override;
    bool exhausted() const { return pos_ >= actions_.size(); }

private:
    void act(Runtime& rt, const Action& a);
    bool closeWindows(Runtime& rt);
    // A file name of an action, relative ones in the play file's folder.
    QString inFolder(const QString& name) const;
    std::vector<Action> actions_;
    QString folder_;
    size_t pos_ = 0;
    int closeRounds_ = 0;
    std::vector<QPointer<ViewWindow>> asked_;   // windows asked to close once
};

// A hand's click at a pixel of a widget of ours, with the focus it gives,
// and a pointer moving there: the events a user's mouse causes.
void SendMouseClick(QWidget* target, QPoint at, Qt::MouseButton button, bool dbl,
                    Qt::KeyboardModifiers keys = Qt::NoModifier);
void SendMouseMove(QWidget* target, QPoint at);

// One JSON line describing every view window, as the "dump" action writes it.
QString WindowDump(Runtime& rt);

}  // namespace brenko
