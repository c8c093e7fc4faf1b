// The window subsystem's state of one runtime: the view windows in load
// order, the current and the unnamed default window, and the values that
// window events leave for the script.
#pragma once
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "ui/Animation.h"
#include "ui/TrayIcon.h"
#include "ui/ViewWindow.h"

namespace brenko {

struct Runtime;
struct TargetWindow;   // ui/TargetWindow.h
class clCtlExtWrapper; // ui/HostedControls.h

// What an element's name is looked up for. Each use has its own order of
// the families and its own reading of the name, in one table (UiState.cpp).
enum class ElementUse : uint8_t {
    Read,            // the name readers: [Anzeige.Element NAME]
    Assign,          // the assignments: every family's first match takes the value
    Command,         // the element command's focus option
    PictureSource,   // an element's picture as a picture source
    ScriptedUser,    // the scripted user's "W.E"
    FontChooser,     // the font chooser's element
    ListCommand,     // the list command's own list or combo box
};

// How a close was asked for; the end reason is the mode plus one.
enum class CloseMode { User = 0, Script = 1, Shutdown = 2, TaskManager = 3, Owner = 5 };

class UiState {
public:
    explicit UiState(Runtime& rt) : rt_(rt) {}
    ~UiState();

    // The first view window of that name (upper case compared), or null.
    ViewWindow* find(const QString& name) const;
    // Lookup by name: a found window becomes current; a missing one is
    // created when create is set, else the current window stays.
    ViewWindow* lookup(const QString& name, bool create);
    // The current view window, falling back to the unnamed default window.
    ViewWindow& current();
    ViewWindow* currentOrNull() const { return current_; }
    void setCurrent(ViewWindow* w) { current_ = w; }
    ViewWindow& defaultWindow();
    // A run starts without the application: the default window, first of
    // all, is made with it (makeDeferredDefaultWindow); what a new window
    // resets is reset now (reset off: it was, when the run started).
    void deferDefaultWindow(bool reset = true);
    void makeDeferredDefaultWindow();
    // After a close: the default window, then the first view window.
    void chooseAfterClose();

    // The close handling. vetoable: the script's "Schließen" handler may keep
    // the window. True when the window is gone.
    bool close(ViewWindow* w, CloseMode mode, bool vetoable = true);
    // Removes every window without events (program end); later: deleted
    // from the event loop.
    void closeAll(bool later);

    const std::vector<std::unique_ptr<ViewWindow>>& windows() const { return windows_; }

    // The element a name stands for on w, for that use; null when none.
    // property: a property is read or assigned (pictures count then).
    Element* resolve(const ViewWindow& w, const QString& name, ElementUse use, bool property = false) const;
    // Every element the name reaches, in the use's order: for assignments
    // each family's first match, for the other uses the one resolve finds.
    std::vector<Element*> resolveEach(const ViewWindow& w, const QString& name, ElementUse use,
                                      bool property = false) const;

    // The subclassed windows: every view window from its creation to its
    // close, unless the no-hook switch is set.
    SubclassRegistry subclassing;

    // Values of the last window events, shared by all windows.
    QString lastEventElement;
    int mouseButton = 0;
    QString keyText;
    int keyCode = 0;
    int shiftState = 0;
    double lastMouseX = 0, lastMouseY = 0;
    // POPUPMENÜ: the entry of the last popup menu chosen, from 1; 0 for none.
    int popupChoice = 0;

    // The status window (ui/StatusWindow.h), made on first use.
    std::unique_ptr<QWidget> statusForm;
    // The icon in the notification area (ui/TrayIcon.h), made by its command.
    std::unique_ptr<TrayIcon> tray;

    // ANIMATION of an element: the animation step fills it in.
    std::function<void(Element&, const QString&)> elementAnimation;
    // The running animations, made on first use.
    Animator& animator();

    // The target window of the window search, made on first use.
    std::shared_ptr<TargetWindow> target;

    // Hosted controls (ui/HostedControls.h): the maker the plugins install
    // (a widget for a ProgID they declare, else null), the service form's
    // container and the last control event ("ITEM.EVENT").
    std::function<QWidget*(const QString& progId, QWidget* parent)> controlMaker;
    std::shared_ptr<clCtlExtWrapper> serviceFormControls;
    QString lastHostedEvent;

private:
    ViewWindow* create(const QString& name);
    void remove(ViewWindow* w);
    void detachEmbedded(ViewWindow* w);
    Runtime& rt_;
    std::unique_ptr<Animator> animator_;
    std::vector<std::unique_ptr<ViewWindow>> windows_;   // load order
    QPointer<ViewWindow> current_;
    QPointer<ViewWindow> default_;
    bool defaultDeferred_ = false;
    void resetForNewWindow();
};

// The runtime's window state, made on first use.
UiState& Ui(Runtime& rt);

// Adds the window commands, names and hooks to a runtime.
void InstallUi(Runtime& rt);

}  // namespace brenko
