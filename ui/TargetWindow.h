// The target window: the window of any program that the last window search
// found, shared by the window command, the mouse command, the "FENSTER."
// names and the window loop. One per runtime, cleared at every run reset.
#pragma once
#include <QObject>
#include <QString>
#include <memory>

#include "platform/gui/ForeignWindows.h"

namespace brenko {

struct Runtime;

struct TargetWindow {
    WindowHandle handle = 0;   // 0: none
    int depth = 0;             // where the last title search found it
    QString lastPattern;       // of the last title search, for NACHFOLGER
    std::unique_ptr<ForeignWindows> windows;   // made on first use
    bool noticeGiven = false;  // the trace said that others' windows are unseen
    bool screenPointer = false;   // the mouse command's pointer is over all our windows
    bool clickWarned = false;     // standard error said that clicks cannot be sent
    // Parent of the watches for started programs' first windows, so that
    // they go with the runtime.
    std::unique_ptr<QObject> programWatch;
};

TargetWindow& Target(Runtime& rt);
// The windows of the system (X11) or our own only, made on first use.
ForeignWindows& Windows(Runtime& rt);

// The window search: a query ("#NUMMER=n", "#POSITION=x;y" in mm,
// or a title pattern), fresh or continuing after the target window. Sets
// the target window (0 when nothing is found) and returns its title.
QString FindTargetWindow(Runtime& rt, const QString& text, bool continuing);

// A Windows message to a window: the close message and the system
// commands close, minimise, maximise and restore act; others do nothing.
void SendWindowMessage(Runtime& rt, WindowHandle w, int message, int wParam);

// A click of the mouse command at the pointer: 1 left, 2 right, 3 middle,
// 4 left double click; keys 1 Shift, 2 Control. Our own windows get Qt
// events, as the scripted user's; others get the system's input (or, with
// keys, button messages of their own). Nothing under the pointer: a beep.
void ClickAtPointer(Runtime& rt, int kind, int keys);
// The run command's show mode for a started program: its first window the
// system lists (within 5 s) is minimised (2, 6), maximised and activated (3)
// or activated (1); 4 leaves it as the window manager placed it. Only where
// other programs' windows are seen.
void ShowProgramWindow(Runtime& rt, int64_t pid, int showMode);
// Puts the pointer at a screen pixel; over our own windows it raises what
// the scripted user's hand moving there raises.
void MovePointerTo(Runtime& rt, QPoint px);

}  // namespace brenko
