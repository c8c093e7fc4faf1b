/*
 * Keeps a map from a window's address, written as decimal text, to that window and its hook, and
 * installs the registry as the window's event filter, so every event reaches formMessage before
 * the window. Each window has at most one entry; subclassing it again replaces the entry. The
 * QPointer in each entry lets a destroyed window's entry be skipped.
 */
#include "ui/Subclassing.h"

#include <QEvent>

namespace brenko {

QString SubclassRegistry::handleOf(const QObject* window) { return QString::number(quintptr(window)); }

void SubclassRegistry::subclass(QWidget* window, MessageHook* hook) {
    if (!window || !hook) return;
    // Removing first drops the old hook and filter before the new entry replaces them.
    remove(window);
    entries_[handleOf(window)] = Entry{window, hook};
    window->installEventFilter(this);
}

void SubclassRegistry::remove(QWidget* window) {
    auto it = entries_.find(handleOf(window));
    if (it == entries_.end()) return;
    // A window that is already destroyed has no filter to remove; its entry is erased anyway.
    if (it->second.window) it->second.window->removeEventFilter(this);
    entries_.erase(it);
}

void SubclassRegistry::removeAll() {
    for (auto& [handle, entry] : entries_)
        if (entry.window) entry.window->removeEventFilter(this);
    entries_.clear();
}

bool SubclassRegistry::isSubclassed(const QWidget* window) const { return entries_.count(handleOf(window)) != 0; }

bool SubclassRegistry::eventFilter(QObject* watched, QEvent* e) {
    auto it = entries_.find(handleOf(watched));
    // A message for a window no longer registered takes its normal way.
    if (it == entries_.end() || !it->second.window) return false;
    // processed starts false; the hook sets it to true to keep the event from the window.
    bool processed = false;
    it->second.hook->formMessage(e, processed);
    return processed;
}

}  // namespace brenko
