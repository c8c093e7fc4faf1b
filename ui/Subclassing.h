// Window subclassing: the runtime sees a window's raw messages before the
// window's own handling does, and may keep a message from it. View windows
// get the moves and the size limits of the user's resizing this way; the
// command line's no-hook switch (/M) leaves them unsubclassed.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>

class QEvent;

namespace brenko {

// What a subclassed window offers: Form_Message.
class MessageHook {
public:
    virtual ~MessageHook() = default;
    // Called for every message of the window before its own handling;
    // setting processed (MsgProcessed) keeps the message from it.
    virtual void formMessage(QEvent* message, bool& processed) = 0;
};

// The registry of subclassed windows, keyed by the window's handle written
// as decimal text. Failures are ignored throughout, as a window procedure
// that cannot be restored simply stays.
class SubclassRegistry : public QObject {
public:
    ~SubclassRegistry() override { removeAll(); }
    // Subclasses a window (removing an earlier subclassing of it first).
    void subclass(QWidget* window, MessageHook* hook);
    void remove(QWidget* window);
    void removeAll();
    bool isSubclassed(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    static QString handleOf(const QObject* window);
    struct Entry {
        QPointer<QWidget> window;
        MessageHook* hook = nullptr;
    };
    std::map<QString, Entry> entries_;
};

}  // namespace brenko
