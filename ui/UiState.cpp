#include "ui/UiState.h"

#include "core/ProgramEnd.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "ui/EventRouter.h"
#include "values/Evaluator.h"

namespace brenko {

void registerUiCommands(Runtime& rt);
void registerUiNames(Runtime& rt);
void registerElementCommands(Runtime& rt);
void registerElementNames(Runtime& rt);
void registerListCommands(Runtime& rt);
void registerMenus(Runtime& rt);
void registerDialogCommands(Runtime& rt);
void registerDrawCommands(Runtime& rt);
void registerPictureNames(Runtime& rt);
void registerPictureCommands(Runtime& rt);

namespace {

const QString kNoCloseVar = QStringLiteral("FENSTERNICHTSCHLIEßEN");

bool scriptRunning(const Runtime& rt) { return rt.run.runtimeActive && !rt.run.ended; }

}  // namespace

UiState::~UiState() { closeAll(false); }

ViewWindow* UiState::find(const QString& name) const {
    const QString want = upper(name);
    for (const auto& w : windows_)
        if (w->key == want && !w->isClosing) return w.get();
    return nullptr;
}

ViewWindow* UiState::create(const QString& name) {
    windows_.push_back(std::make_unique<ViewWindow>(rt_, name));
    ViewWindow* w = windows_.back().get();
    if (rt_.noHook.isEmpty()) subclassing.subclass(w, w);
    // A new window forgets the keys of the last one.
    keyText.clear();
    keyCode = 0;
    shiftState = 0;
    for (const char16_t* v : {u"ANZEIGE.AUSWAHL_X", u"ANZEIGE.AUSWAHL_Y", u"ANZEIGE.AUSWAHL_BREITE", u"ANZEIGE.AUSWAHL_HÖHE"})
        rt_.vars.set(QString::fromUtf16(v), QString());
    return w;
}

ViewWindow* UiState::lookup(const QString& name, bool create) {
    if (ViewWindow* w = find(name)) {
        current_ = w;
        return w;
    }
    if (!create) return current_;
    current_ = this->create(name);
    return current_;
}

ViewWindow& UiState::defaultWindow() {
    if (!default_ || default_->isClosing) default_ = create(QString());
    return *default_;
}

ViewWindow& UiState::current() {
    if (!current_ || current_->isClosing) current_ = &defaultWindow();
    return *current_;
}

void UiState::chooseAfterClose() {
    current_ = default_ && !default_->isClosing ? default_.data() : nullptr;
    for (const auto& w : windows_) {
        if (!w->isClosing) {
            current_ = w.get();
            return;
        }
    }
}

// Windows embedded in w's client area belong to the registry, not to w:
// they must outlive it.
void UiState::detachEmbedded(ViewWindow* w) {
    for (const auto& o : windows_) {
        if (!o->parentWidget() || o->window() != w) continue;
        o->hide();
        o->setParent(nullptr, Qt::Window);
    }
}

void UiState::remove(ViewWindow* w) {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if (it->get() != w) continue;
        ViewWindow* gone = it->release();
        windows_.erase(it);
        subclassing.remove(gone);
        detachEmbedded(gone);
        gone->hide();
        // A close may come from inside one of the window's own handlers.
        gone->deleteLater();
        return;
    }
}

bool UiState::close(ViewWindow* w, CloseMode mode, bool vetoable) {
    if (!w || w->isClosing) return false;
    QPointer<ViewWindow> guard(w);
    Runtime& rt = rt_;
    rt.run.endReason = int16_t(int(mode) + 1);
    const bool fromScript = mode == CloseMode::Script;
    bool otherFree = false;
    if (!fromScript) {
        rt.vars.set(kNoCloseVar, QStringLiteral("0"));
        EventRouter::fire(rt, w, WindowEvent::Close);
        if (!guard || guard->isClosing) return !guard;
        if (scriptRunning(rt)) {
            const bool veto = ReadNumber(rt.vars.get(kNoCloseVar)) != 0;
            if (veto) rt.vars.set(kNoCloseVar, QStringLiteral("0"));
            if (veto && vetoable) return false;
            for (const auto& o : windows_)
                if (o.get() != w && o->isVisible() && !o->isClosing && o->isChild.isEmpty()) otherFree = true;
        }
    }
    w->isClosing = true;
    // Windows attached to this one are let go and asked to close, as
    // windows whose owner closes.
    for (const auto& o : windows_) {
        if (o.get() == w || o->isClosing || o->isChild.isEmpty() || upper(o->isChild) != w->key) continue;
        o->isChild.clear();
        QPointer<ViewWindow> attached(o.get());
        QMetaObject::invokeMethod(
            o.get(), [this, attached] { close(attached, CloseMode::Owner); }, Qt::QueuedConnection);
    }
    remove(w);
    if (current_ == w || !current_) chooseAfterClose();
    if (!fromScript && (!otherFree || !scriptRunning(rt))) EndProgram(rt, 1);
    return true;
}

void UiState::closeAll(bool later) {
    subclassing.removeAll();
    for (auto& w : windows_) detachEmbedded(w.get());
    for (auto& w : windows_) {
        w->isClosing = true;
        w->hide();
        // The program may end from inside a window's own handler.
        if (later) w.release()->deleteLater();
    }
    windows_.clear();
    current_ = nullptr;
    default_ = nullptr;
}

Animator& UiState::animator() {
    if (!animator_) animator_ = std::make_unique<Animator>(rt_);
    return *animator_;
}

UiState& Ui(Runtime& rt) {
    if (!rt.ui) rt.ui.emplace(rt);
    return *rt.ui;
}

void InstallUi(Runtime& rt) {
    registerUiCommands(rt);
    registerDrawCommands(rt);
    registerPictureNames(rt);
    registerPictureCommands(rt);
    registerUiNames(rt);
    registerElementCommands(rt);
    registerElementNames(rt);
    registerListCommands(rt);
    registerDialogCommands(rt);
    Ui(rt).elementAnimation = [&rt](Element& e, const QString& value) { Ui(rt).animator().start(e, value); };
    registerMenus(rt);
    rt.runResetHooks.push_back([](Runtime& r) {
        // The unnamed default window is current when a run starts.
        UiState& ui = Ui(r);
        ui.setCurrent(&ui.defaultWindow());
    });
    rt.addCleanup(kCleanWindows, [&rt] {
        if (rt.ui) Ui(rt).closeAll(true);
    });
}

}  // namespace brenko
