// The status window as the commands see it: what it shows (a StatusView),
// changed through UpdateStatus. The window itself belongs to the window
// subsystem, which fills in present; until it does, and in every unattended
// run, the dialog service hears of each change (unattended: one JSON line
// each).
#pragma once
#include <cstdint>
#include <functional>

#include "platform/Dialogs.h"

namespace brenko {

struct Runtime;

struct StatusWindow {
    StatusView view;
    // Shows the view on screen. Calls are paced: at most one per
    // kStatusPaintMs; a change held back meanwhile is shown by FlushStatus.
    std::function<void(Runtime&, const StatusView&)> present;
    int64_t lastPresentMs = -1;
    bool held = false;
};

inline constexpr int kStatusPaintMs = 100;

// Makes the status window show view; nothing happens when it shows that already.
void UpdateStatus(Runtime& rt, const StatusView& view);
// Shows a change the pacing held back (at the end of a command).
void FlushStatus(Runtime& rt);

}  // namespace brenko
