#include "ui/UiState.h"

#include "core/ProgramEnd.h"
#include "core/Runtime.h"
#include "platform/Application.h"
#include "platform/Text.h"
#include "ui/EventRouter.h"
#include "ui/HostedControls.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"

#include <span>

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
void registerVideoCommand(Runtime& rt);
void registerForeignWindows(Runtime& rt);

namespace {

const QString kNoCloseVar = QStringLiteral("FENSTERNICHTSCHLIEßEN");

bool scriptRunning(const Runtime& rt) { return rt.run.runtimeActive && !rt.run.ended; }

}  // namespace

namespace {

// How a written element name becomes the key the window's index compares.
enum class NameRule : uint8_t {
    Script,    // blanks trimmed, "??" the last event's element, then as Given
    Trimmed,   // blanks trimmed, then as Given
    Given,     // upper case, before the first "\u00ff"
};

enum class StepWhen : uint8_t {
    Always,
    WithProperty,   // only when a property is read or assigned
    OrElse,         // only when the step before found nothing
};

struct FamilyStep {
    Family family;
    StepWhen when = StepWhen::Always;
};

struct UseRow {
    ElementUse use;
    NameRule rule;
    // The families in the order they are searched; empty: every family,
    // the element made first wins.
    std::span<const FamilyStep> order;
};

using F = Family;
using W = StepWhen;

constexpr FamilyStep kReadOrder[] = {{F::Button}, {F::Option},  {F::Text},  {F::Label},
                                     {F::VScroll}, {F::HScroll}, {F::Image, W::WithProperty},
                                     {F::Combo},  {F::List}};
// Lists and combo boxes are one step, as in the list lookup: combo boxes first.
constexpr FamilyStep kAssignOrder[] = {{F::Button}, {F::Option}, {F::Text}, {F::Label}, {F::Image, W::WithProperty},
                                       {F::Combo},  {F::List, W::OrElse}, {F::HScroll}, {F::VScroll}};
constexpr FamilyStep kListOrder[] = {{F::Combo}, {F::List}};

constexpr UseRow kUses[] = {
    {ElementUse::Read, NameRule::Script, kReadOrder},
    {ElementUse::Assign, NameRule::Script, kAssignOrder},
    {ElementUse::Command, NameRule::Script, {}},
    {ElementUse::PictureSource, NameRule::Script, {}},
    {ElementUse::ScriptedUser, NameRule::Script, {}},
    {ElementUse::FontChooser, NameRule::Trimmed, {}},
    {ElementUse::ListCommand, NameRule::Given, kListOrder},
};

const UseRow& rowOf(ElementUse use) {
    for (const UseRow& r : kUses)
        if (r.use == use) return r;
    return kUses[0];
}

}  // namespace

UiState::~UiState() { closeAll(false); }

std::vector<Element*> UiState::resolveEach(const ViewWindow& w, const QString& name, ElementUse use,
                                           bool property) const {
    const UseRow& row = rowOf(use);
    const QString written = row.rule == NameRule::Given ? name : TrimBlanks(name);
    const QString key = row.rule == NameRule::Script && written == u"??" ? upper(lastEventElement)
                                                                         : upper(written.section(QChar(0xFF), 0, 0));
    std::vector<Element*> found;
    if (key.isEmpty()) return found;
    if (row.order.empty()) {
        if (Element* e = w.elements.findAny(key)) found.push_back(e);
        return found;
    }
    const bool every = use == ElementUse::Assign;
    bool before = false;   // the step before found its element
    for (const FamilyStep& step : row.order) {
        const bool skip = (step.when == StepWhen::WithProperty && !property) || (step.when == StepWhen::OrElse && before);
        before = false;
        if (skip) continue;
        if (Element* e = w.elements.find(step.family, key)) {
            found.push_back(e);
            before = true;
            if (!every) break;
        }
    }
    return found;
}

Element* UiState::resolve(const ViewWindow& w, const QString& name, ElementUse use, bool property) const {
    const std::vector<Element*> found = resolveEach(w, name, use, property);
    return found.empty() ? nullptr : found.front();
}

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
    resetForNewWindow();
    return w;
}

void UiState::resetForNewWindow() {
    // A new window forgets the keys of the last one.
    keyText.clear();
    keyCode = 0;
    shiftState = 0;
    for (const char16_t* v : {u"ANZEIGE.AUSWAHL_X", u"ANZEIGE.AUSWAHL_Y", u"ANZEIGE.AUSWAHL_BREITE", u"ANZEIGE.AUSWAHL_HÖHE"})
        rt_.vars.set(QString::fromUtf16(v), QString());
}

void UiState::deferDefaultWindow(bool reset) {
    defaultDeferred_ = true;
    current_ = nullptr;
    if (reset) resetForNewWindow();
}

void UiState::makeDeferredDefaultWindow() {
    if (!defaultDeferred_) return;
    defaultDeferred_ = false;
    if (default_ && !default_->isClosing) return;
    // Made at the run's start had there been an application: first in load
    // order, current unless another became so, and what it resets was reset then.
    windows_.insert(windows_.begin(), std::make_unique<ViewWindow>(rt_, QString()));
    ViewWindow* w = windows_.front().get();
    if (rt_.noHook.isEmpty()) subclassing.subclass(w, w);
    default_ = w;
    if (!current_ || current_->isClosing) current_ = w;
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
    if (defaultDeferred_ && HaveApplication()) makeDeferredDefaultWindow();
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
    registerVideoCommand(rt);
    registerUiNames(rt);
    registerElementCommands(rt);
    registerElementNames(rt);
    registerListCommands(rt);
    registerDialogCommands(rt);
    Ui(rt).elementAnimation = [&rt](Element& e, const QString& value) { Ui(rt).animator().start(e, value); };
    registerMenus(rt);
    registerTrayIcon(rt);
    registerForeignWindows(rt);
    rt.runResetHooks.push_back([](Runtime& r) {
        // The unnamed default window is current when a run starts.
        UiState& ui = Ui(r);
        if (!HaveApplication()) ui.deferDefaultWindow();
        else ui.setCurrent(&ui.defaultWindow());
    });
    rt.addCleanup(kCleanWindows, [&rt] {
        if (rt.ui) Ui(rt).closeAll(true);
    });
}

}  // namespace brenko
