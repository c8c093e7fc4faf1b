// Stand-ins for the services that need the application object: each makes
// it, and then its real service, on first use, so that a script that never
// touches the window system does not start it. Until then they cost a
// pointer test per call.
#pragma once
#include <functional>
#include <memory>

#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/FontRegistry.h"
#include "platform/WindowSystem.h"

namespace brenko {

// Holds a maker and, after the first call to real(), the service it produced. real() first makes
// sure the application object exists, then calls the maker. If that yields nothing, it builds a
// default Service, so real() never returns without a service.
template <class Service>
class LazyService {
public:
    using Make = std::function<std::unique_ptr<Service>()>;
    // make may be empty. real() then falls back to the default construction for that service type.
    explicit LazyService(Make make) : make_(std::move(make)) {}
    // False until real() has run once. Callers test it to answer without creating the application.
    bool made() const { return real_ != nullptr; }
    Service& real() const;

private:
    Make make_;
    // Mutable so that const forwarding methods such as name() or pixel() can create the service on
    // their first call.
    mutable std::unique_ptr<Service> real_;
};

// Declared so that every user links to the one definition in the .cpp. There the fallback is a
// BatchDialogs with an empty answer list, since a DialogService has no default of its own.
template <>
DialogService& LazyService<DialogService>::real() const;

// Every overridden method except the pointer pair and ownWindowTitles() goes through real().
// Whichever of them is called first creates the application and the window system.
class LazyWindowSystem final : public WindowSystem {
public:
    explicit LazyWindowSystem(LazyService<WindowSystem>::Make make) : s_(std::move(make)) {}
    // Forces creation now without calling any service method.
    void realize() { s_.real(); }
    QString name() const override { return s_.real().name(); }
    QMargins frameMargins() const override { return s_.real().frameMargins(); }
    void activate(QWindow* window) override { s_.real().activate(window); }
    bool canRaise() const override { return s_.real().canRaise(); }
    void flash(QWindow* window, int count) override { s_.real().flash(window, count); }
    void beep() override { s_.real().beep(); }
    // A box shown before there are windows has no pointer of ours to change;
    // its pairs stay here.
    void pushDefaultPointer() override;
    // A pop first pays off pushes counted in heldHere_ before anything is forwarded. Example: a
    // push before creation makes heldHere_ 1. A window system made later sees neither that push
    // nor its pop, which brings heldHere_ back to 0.
    void popDefaultPointer() override;
    SendOutcome sendKeys(const std::vector<KeyStroke>& keys, const KeyDelivery& how) override {
        return s_.real().sendKeys(keys, how);
    }
    QString foregroundTitle() const override { return s_.real().foregroundTitle(); }
    // The titles of our own windows. Before creation none can exist, so an empty list is returned
    // and the window system is not started.
    QStringList ownWindowTitles() const override { return s_.made() ? s_.real().ownWindowTitles() : QStringList(); }

private:
    LazyService<WindowSystem> s_;
    // Number of pushDefaultPointer calls taken while no window system existed. Each one is waiting
    // for its pop.
    int heldHere_ = 0;
};

// Unlike the window system, no method here checks made(). Even a plain read such as pointer() or
// clipboardHasText() creates the application and the desktop.
class LazyDesktop final : public Desktop {
public:
    explicit LazyDesktop(LazyService<Desktop>::Make make) : s_(std::move(make)) {}
    void realize() { s_.real(); }
    std::optional<QRect> workArea() const override { return s_.real().workArea(); }
    int depth() const override { return s_.real().depth(); }
    QPoint pointer() const override { return s_.real().pointer(); }
    void setPointer(QPoint p) override { s_.real().setPointer(p); }
    int mouseButtons() const override { return s_.real().mouseButtons(); }
    int keyDown() const override { return s_.real().keyDown(); }
    int modifiers() const override { return s_.real().modifiers(); }
    std::optional<uint32_t> pixel(QPoint p) const override { return s_.real().pixel(p); }
    QStringList fonts() const override { return s_.real().fonts(); }
    QString clipboardText() const override { return s_.real().clipboardText(); }
    bool clipboardHasText() const override { return s_.real().clipboardHasText(); }
    void setClipboardText(const QString& text) override { s_.real().setClipboardText(text); }
    bool clipboardImage(QImage& out) const override { return s_.real().clipboardImage(out); }
    void setClipboardImage(const QImage& image) override { s_.real().setClipboardImage(image); }
    bool grabScreen(QImage& out) const override { return s_.real().grabScreen(out); }
    int StoreNamedFormat(const QString& name, const QString& text) override {
        return s_.real().StoreNamedFormat(name, text);
    }
    std::optional<QString> ReadNamedFormat(const QString& name) const override { return s_.real().ReadNamedFormat(name); }
    bool HasNamedFormat(const QString& name) const override { return s_.real().HasNamedFormat(name); }

private:
    LazyService<Desktop> s_;
};

class LazyFontRegistry final : public FontRegistry {
public:
    explicit LazyFontRegistry(LazyService<FontRegistry>::Make make) : s_(std::move(make)) {}
    // Adding always creates the registry, so a later remove of the same file reaches it.
    bool add(const QString& nativeFile) override { return s_.real().add(nativeFile); }
    // Nothing was added before the registry was made.
    bool remove(const QString& nativeFile) override { return s_.made() && s_.real().remove(nativeFile); }

private:
    LazyService<FontRegistry> s_;
};

// Every request is forwarded. The first one creates the dialog service through the maker, or else
// the batch fallback, which has no prepared answers.
class LazyDialogs final : public DialogService {
public:
    explicit LazyDialogs(LazyService<DialogService>::Make make) : s_(std::move(make)) {}
    int message(const MessageRequest& req) override { return s_.real().message(req); }
    TextAnswer input(const InputRequest& req) override { return s_.real().input(req); }
    void notify(const QString& kind, const QString& text) override { s_.real().notify(kind, text); }
    void status(const StatusView& view) override { s_.real().status(view); }
    void report(const QString& jsonLine) override { s_.real().report(jsonLine); }
    FileAnswer chooseFile(const FileRequest& req) override { return s_.real().chooseFile(req); }
    DirectoryAnswer chooseDirectory(const DirectoryRequest& req) override { return s_.real().chooseDirectory(req); }
    DirectoryAnswer chooseFolder(const FolderRequest& req) override { return s_.real().chooseFolder(req); }
    TextAnswer chooseGroup(const GroupRequest& req) override { return s_.real().chooseGroup(req); }
    FontAnswer chooseFont(const FontRequest& req) override { return s_.real().chooseFont(req); }
    ColourAnswer chooseColour(const ColourRequest& req) override { return s_.real().chooseColour(req); }
    PrinterAnswer setUpPrinter(const PrinterRequest& req) override { return s_.real().setUpPrinter(req); }
    int popup(const PopupRequest& req) override { return s_.real().popup(req); }
    void about(const AboutRequest& req) override { s_.real().about(req); }

private:
    LazyService<DialogService> s_;
};

}  // namespace brenko
