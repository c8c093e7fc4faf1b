/*
 * Holds process-wide hooks around Qt's application object: the installed maker, callbacks waiting
 * for the object, and polls run while there is none. EnsureApplication runs the maker unless it is
 * already running or the object exists, then drains the waiting callbacks.
 */
#include "platform/Application.h"

#include <QCoreApplication>
#include <utility>
#include <vector>

namespace brenko {

namespace {
std::function<void()>& maker() {
    static std::function<void()> m;
    return m;
}
std::vector<std::function<void()>>& polls() {
    static std::vector<std::function<void()>> p;
    return p;
}
std::vector<std::function<void()>>& madeHooks() {
    static std::vector<std::function<void()>> h;
    return h;
}
bool making = false;
}  // namespace

bool HaveApplication() { return QCoreApplication::instance() != nullptr; }

void EnsureApplication() {
    if (making || QCoreApplication::instance() || !maker()) return;
    // What the maker installs may ask again while it runs.
    making = true;
    maker()();
    making = false;
    if (!QCoreApplication::instance()) return;
    // Exchanging the list empties it, so each waiting callback runs once and none runs again on a
    // later call.
    for (auto& then : std::exchange(madeHooks(), {})) then();
}

void WhenApplicationMade(std::function<void()> then) {
    if (QCoreApplication::instance()) then();
    else madeHooks().push_back(std::move(then));
}

void SetApplicationMaker(std::function<void()> make) { maker() = std::move(make); }

void AddPollWithoutApplication(std::function<void()> poll) { polls().push_back(std::move(poll)); }

void PollWithoutApplication() {
    for (auto& p : polls()) p();
}

}  // namespace brenko
