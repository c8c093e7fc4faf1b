// Other programs' windows under X11, on Qt's own xcb connection (no second
// connection, no library that Qt does not load already). The top-level
// windows are the window manager's client list (EWMH), topmost first;
// without a window manager, the root window's children. Requests for many
// windows are sent together and their replies collected afterwards, so a
// search costs about one round trip however many windows there are. Every
// request whose window may have gone is a checked one: its error comes
// back to us and is dropped, instead of reaching Qt's error log or ending
// anything. Clicks use XTest, whose xcb library is loaded on the first
// click.
#include <QGuiApplication>
#include <QStringDecoder>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>

#include "platform/gui/ForeignWindows.h"

#include <QtGui/qtguiglobal.h>
#if defined(BRENKO_HAVE_XCB) && QT_CONFIG(xcb)
#define BRENKO_X11_WINDOWS 1
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace brenko {

#ifdef BRENKO_X11_WINDOWS

namespace {

// A reply or error from xcb, freed with free().
template <typename T>
struct Freed {
    T* p = nullptr;
    Freed() = default;
    explicit Freed(T* v) : p(v) {}
    Freed(Freed&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
    Freed& operator=(Freed&& o) noexcept {
        std::swap(p, o.p);
        return *this;
    }
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The reply, or nothing when the request failed (the error is dropped).
#define BRENKO_REPLY(kind, conn, cookie)                                               \
    ([&] {                                                                             \
        xcb_generic_error_t* err_ = nullptr;                                           \
        auto* r_ = xcb_##kind##_reply(conn, cookie, &err_);                           \
        std::free(err_);                                                               \
        return Freed<std::remove_pointer_t<decltype(r_)>>(r_);                        \
    }())

enum Atom {
    kClientListStacking,
    kClientList,
    kNetWmName,
    kUtf8String,
    kNetWmPid,
    kNetActiveWindow,
    kNetCloseWindow,
    kNetMoveResizeWindow,
    kNetWmState,
    kStateHidden,
    kStateMaxVert,
    kStateMaxHorz,
    kStateAttention,
    kNetWmWindowOpacity,
    kWmChangeState,
    kWmState,
    kWmProtocols,
    kWmDeleteWindow,
    kNetFrameExtents,
    kNetSupportingWmCheck,
    kNetWmWindowType,
    kTypeNormal,
    kTypeDialog,
    kAtomCount
};

constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_PID",
    "_NET_ACTIVE_WINDOW", "_NET_CLOSE_WINDOW", "_NET_MOVERESIZE_WINDOW", "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_DEMANDS_ATTENTION", "_NET_WM_WINDOW_OPACITY", "WM_CHANGE_STATE", "WM_STATE",
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_FRAME_EXTENTS", "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG"};

// Titles are read up to this many bytes: 300 characters of four bytes.
constexpr uint32_t kTitleLongs = 300;
// No list of windows is read beyond this many.
constexpr uint32_t kMaxWindows = 1u << 16;

// A title's bytes: UTF-8 where they are UTF-8, otherwise Latin-1 (what a
// program that labels its bytes wrongly most likely meant).
QString titleText(const char* data, int length, bool utf8) {
    if (utf8) {
        QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = d.decode(QByteArrayView(data, length));
        if (!d.hasError()) return s.left(300);
    }
    return QString::fromLatin1(data, length).left(300);
}

using FakeInput = xcb_void_cookie_t (*)(xcb_connection_t*, uint8_t, uint8_t, uint32_t, xcb_window_t, int16_t, int16_t,
                                        uint8_t);

class X11Windows : public ForeignWindows {
public:
    X11Windows(xcb_connection_t* c, OwnWindowList own) : c_(c), ownList_(own.list), own_(MakeOwnWindows(std::move(own))) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies;
        for (int i = 0; i < kAtomCount; ++i)
            cookies[size_t(i)] = xcb_intern_atom(c_, 0, uint16_t(std::strlen(kAtomNames[size_t(i)])), kAtomNames[size_t(i)]);
        for (int i = 0; i < kAtomCount; ++i) {
            auto r = BRENKO_REPLY(intern_atom, c_, cookies[size_t(i)]);
            atoms_[size_t(i)] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
    }

    bool seesOtherPrograms() const override { return true; }

    std::vector<WindowNode> windows() override {
        const std::vector<xcb_window_t> list = topLevel();
        const size_t n = list.size();
        std::vector<xcb_get_window_attributes_cookie_t> attrs(n);
        std::vector<xcb_get_property_cookie_t> net(n);
        for (size_t i = 0; i < n; ++i) {
            attrs[i] = xcb_get_window_attributes(c_, list[i]);
            net[i] = xcb_get_property(c_, 0, list[i], atom(kNetWmName), atom(kUtf8String), 0, kTitleLongs);
        }
        std::vector<WindowNode> out;
        out.reserve(n);
        std::vector<size_t> unmapped, unnamed;
        for (size_t i = 0; i < n; ++i) {
            auto a = BRENKO_REPLY(get_window_attributes, c_, attrs[i]);
            auto t = BRENKO_REPLY(get_property, c_, net[i]);
            if (!a) continue;   // gone since the list was read
            WindowNode node;
            node.handle = list[i];
            node.title = titleOf(t, {});
            node.visible = a->map_state == XCB_MAP_STATE_VIEWABLE;
            if (!node.visible) unmapped.push_back(out.size());
            if (node.title.isEmpty()) unnamed.push_back(out.size());
            out.push_back(std::move(node));
        }
        // The old title property where there is no EWMH one.
        std::vector<xcb_get_property_cookie_t> plain(unnamed.size());
        for (size_t k = 0; k < unnamed.size(); ++k)
            plain[k] = xcb_get_property(c_, 0, xcb_window_t(out[unnamed[k]].handle), XCB_ATOM_WM_NAME,
                                        XCB_GET_PROPERTY_TYPE_ANY, 0, kTitleLongs);
        for (size_t k = 0; k < unnamed.size(); ++k)
            out[unnamed[k]].title = titleOf({}, BRENKO_REPLY(get_property, c_, plain[k]));
        // A minimised window is still a shown one: its ICCCM state says so.
        std::vector<xcb_get_property_cookie_t> states(unmapped.size());
        for (size_t k = 0; k < unmapped.size(); ++k)
            states[k] = xcb_get_property(c_, 0, xcb_window_t(out[unmapped[k]].handle), atom(kWmState), atom(kWmState), 0, 1);
        for (size_t k = 0; k < unmapped.size(); ++k)
            out[unmapped[k]].visible = iconic(BRENKO_REPLY(get_property, c_, states[k]));
        // Our own windows by the titles the script gave them (the window
        // system's may carry the program's name).
        if (ownList_) {
            for (QWidget* v : ownList_()) {
                const WindowHandle id = v->internalWinId();
                for (WindowNode& n : out)
                    if (id && n.handle == id) n.title = v->windowTitle().left(300);
            }
        }
        return out;
    }

    QString className(WindowHandle w) override {
        auto r = property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
        if (!r || r->format != 8) return QString();
        const char* d = static_cast<const char*>(xcb_get_property_value(r.p));
        const int len = xcb_get_property_value_length(r.p);
        // "instance\0class\0": the class part.
        const int first = int(::strnlen(d, size_t(len)));
        if (first + 1 >= len) return QString::fromLatin1(d, first);
        return QString::fromLatin1(d + first + 1, int(::strnlen(d + first + 1, size_t(len - first - 1))));
    }

    bool exists(WindowHandle w) override {
        if (!valid(w)) return false;
        return bool(BRENKO_REPLY(get_window_attributes, c_, xcb_get_window_attributes(c_, xcb_window_t(w))));
    }

    QString title(WindowHandle w) override {
        if (isOwn(w)) return own_->title(w);
        if (!valid(w)) return QString();
        auto c1 = xcb_get_property(c_, 0, xcb_window_t(w), atom(kNetWmName), atom(kUtf8String), 0, kTitleLongs);
        auto c2 = xcb_get_property(c_, 0, xcb_window_t(w), XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kTitleLongs);
        auto t1 = BRENKO_REPLY(get_property, c_, c1);
        auto t2 = BRENKO_REPLY(get_property, c_, c2);
        return titleOf(t1, t2);
    }

    bool visible(WindowHandle w) override {
        if (!valid(w)) return false;
        auto a = BRENKO_REPLY(get_window_attributes, c_, xcb_get_window_attributes(c_, xcb_window_t(w)));
        if (!a) return false;
        if (a->map_state == XCB_MAP_STATE_VIEWABLE) return true;
        return iconic(property(w, atom(kWmState), atom(kWmState), 1));
    }

    WindowHandle windowAt(QPoint px) override {
        const std::vector<WindowNode> list = windows();
        std::vector<xcb_translate_coordinates_cookie_t> where(list.size());
        std::vector<xcb_get_geometry_cookie_t> size(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            where[i] = xcb_translate_coordinates(c_, xcb_window_t(list[i].handle), root_, 0, 0);
            size[i] = xcb_get_geometry(c_, xcb_window_t(list[i].handle));
        }
        WindowHandle hit = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            auto t = BRENKO_REPLY(translate_coordinates, c_, where[i]);
            auto g = BRENKO_REPLY(get_geometry, c_, size[i]);
            if (hit || !t || !g || !list[i].visible) continue;
            const QRect r(t->dst_x, t->dst_y, g->width, g->height);
            if (r.marginsAdded(extents(list[i].handle)).contains(px)) hit = list[i].handle;
        }
        return hit;
    }

    WindowHandle foreground() override {
        auto r = property(root_, atom(kNetActiveWindow), XCB_ATOM_WINDOW, 1);
        if (r && r->format == 32 && xcb_get_property_value_length(r.p) >= 4)
            return *static_cast<const uint32_t*>(xcb_get_property_value(r.p));
        auto f = BRENKO_REPLY(get_input_focus, c_, xcb_get_input_focus(c_));
        return f && f->focus > 1 ? f->focus : 0;   // not None or PointerRoot
    }

    std::optional<QRect> frame(WindowHandle w) override {
        if (isOwn(w)) return own_->frame(w);
        if (!valid(w)) return std::nullopt;
        auto tc = xcb_translate_coordinates(c_, xcb_window_t(w), root_, 0, 0);
        auto gc = xcb_get_geometry(c_, xcb_window_t(w));
        auto t = BRENKO_REPLY(translate_coordinates, c_, tc);
        auto g = BRENKO_REPLY(get_geometry, c_, gc);
        if (!t || !g) return std::nullopt;
        return QRect(t->dst_x, t->dst_y, g->width, g->height).marginsAdded(extents(w));
    }

    void place(WindowHandle w, const QRect& outer, bool move, bool resize) override {
        if (isOwn(w)) return own_->place(w, outer, move, resize);
        if (!valid(w) || (!move && !resize)) return;
        const QMargins m = extents(w);
        const int width = std::max(1, outer.width() - m.left() - m.right());
        const int height = std::max(1, outer.height() - m.top() - m.bottom());
        if (haveWindowManager()) {
            // North-west gravity: x and y are the frame's corner; a request
            // from a tool (source 2).
            uint32_t flags = 1u | (2u << 12);
            if (move) flags |= (1u << 8) | (1u << 9);
            if (resize) flags |= (1u << 10) | (1u << 11);
            toRoot(w, atom(kNetMoveResizeWindow), {flags, uint32_t(outer.x()), uint32_t(outer.y()), uint32_t(width),
                                                   uint32_t(height)});
        } else {
            uint16_t mask = 0;
            std::vector<uint32_t> values;
            if (move) {
                mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
                values.push_back(uint32_t(outer.x()));
                values.push_back(uint32_t(outer.y()));
            }
            if (resize) {
                mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
                values.push_back(uint32_t(width));
                values.push_back(uint32_t(height));
            }
            check(xcb_configure_window_checked(c_, xcb_window_t(w), mask, values.data()));
        }
    }

    void activate(WindowHandle w) override {
        if (isOwn(w)) return own_->activate(w);
        if (!valid(w)) return;
        if (haveWindowManager()) {
            toRoot(w, atom(kNetActiveWindow), {2, XCB_CURRENT_TIME, 0, 0, 0});
            return;
        }
        check(xcb_map_window_checked(c_, xcb_window_t(w)));
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        check(xcb_configure_window_checked(c_, xcb_window_t(w), XCB_CONFIG_WINDOW_STACK_MODE, &above));
        check(xcb_set_input_focus_checked(c_, XCB_INPUT_FOCUS_PARENT, xcb_window_t(w), XCB_CURRENT_TIME));
    }

    void show(WindowHandle w, Show how) override {
        if (isOwn(w)) return own_->show(w, how);
        if (!valid(w)) return;
        switch (how) {
        case Show::Minimise:
            toRoot(w, atom(kWmChangeState), {3, 0, 0, 0, 0});   // IconicState
            break;
        case Show::Maximise:
            maximised(w, 1);
            break;
        case Show::Restore:
            maximised(w, 0);
            if (!visibleMapped(w)) activate(w);
            break;
        }
    }

    void close(WindowHandle w) override {
        if (isOwn(w)) return own_->close(w);
        if (!valid(w)) return;
        if (haveWindowManager()) {
            toRoot(w, atom(kNetCloseWindow), {XCB_CURRENT_TIME, 2, 0, 0, 0});
            return;
        }
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = xcb_window_t(w);
        e.type = atom(kWmProtocols);
        e.data.data32[0] = atom(kWmDeleteWindow);
        e.data.data32[1] = XCB_CURRENT_TIME;
        check(xcb_send_event_checked(c_, 0, xcb_window_t(w), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e)));
    }

    void setTitle(WindowHandle w, const QString& title) override {
        if (isOwn(w)) return own_->setTitle(w, title);
        if (!valid(w)) return;
        const QByteArray utf8 = title.toUtf8();
        const QByteArray latin = title.toLatin1();
        auto a = xcb_change_property_checked(c_, XCB_PROP_MODE_REPLACE, xcb_window_t(w), atom(kNetWmName),
                                             atom(kUtf8String), 8, uint32_t(utf8.size()), utf8.constData());
        auto b = xcb_change_property_checked(c_, XCB_PROP_MODE_REPLACE, xcb_window_t(w), XCB_ATOM_WM_NAME,
                                             XCB_ATOM_STRING, 8, uint32_t(latin.size()), latin.constData());
        check(a);
        check(b);
    }

    void setOpacity(WindowHandle w, int alpha) override {
        if (isOwn(w)) return own_->setOpacity(w, alpha);
        if (!valid(w)) return;
        if (alpha >= 255) {
            check(xcb_delete_property_checked(c_, xcb_window_t(w), atom(kNetWmWindowOpacity)));
            return;
        }
        const uint32_t v = uint32_t(double(std::max(alpha, 0)) / 255.0 * 4294967295.0);
        check(xcb_change_property_checked(c_, XCB_PROP_MODE_REPLACE, xcb_window_t(w), atom(kNetWmWindowOpacity),
                                          XCB_ATOM_CARDINAL, 32, 1, &v));
    }

    uint32_t style(WindowHandle w) override {
        if (isOwn(w)) return own_->style(w);
        if (!valid(w)) return 0;
        auto ac = xcb_get_window_attributes(c_, xcb_window_t(w));
        auto sc = xcb_get_property(c_, 0, xcb_window_t(w), atom(kNetWmState), XCB_ATOM_ATOM, 0, 64);
        auto tc = xcb_get_property(c_, 0, xcb_window_t(w), atom(kNetWmWindowType), XCB_ATOM_ATOM, 0, 16);
        auto wc = xcb_get_property(c_, 0, xcb_window_t(w), atom(kWmState), atom(kWmState), 0, 1);
        auto a = BRENKO_REPLY(get_window_attributes, c_, ac);
        auto s = BRENKO_REPLY(get_property, c_, sc);
        auto t = BRENKO_REPLY(get_property, c_, tc);
        const bool isIconic = iconic(BRENKO_REPLY(get_property, c_, wc));
        if (!a) return 0;
        using namespace WindowStyle;
        uint32_t style = 0;
        const std::vector<xcb_atom_t> types = atomsOf(t);
        const bool framed = types.empty() || std::find(types.begin(), types.end(), atom(kTypeNormal)) != types.end() ||
                            std::find(types.begin(), types.end(), atom(kTypeDialog)) != types.end();
        style |= framed ? kOverlapped : kPopup;
        if (a->map_state == XCB_MAP_STATE_VIEWABLE || isIconic) style |= kVisible;
        const std::vector<xcb_atom_t> states = atomsOf(s);
        auto has = [&](Atom x) { return std::find(states.begin(), states.end(), atom(x)) != states.end(); };
        if (isIconic || has(kStateHidden)) style |= kMinimize;
        if (has(kStateMaxVert) && has(kStateMaxHorz)) style |= kMaximize;
        return style;
    }

    void changeStyle(WindowHandle w, uint32_t add, uint32_t remove) override {
        if (isOwn(w)) return own_->changeStyle(w, add, remove);
        using namespace WindowStyle;
        if (add & kMinimize) show(w, Show::Minimise);
        else if (add & kMaximize) show(w, Show::Maximise);
        else if (remove & (kMinimize | kMaximize)) show(w, Show::Restore);
        if (add & kVisible) check(xcb_map_window_checked(c_, xcb_window_t(w)));
        if (remove & kVisible) check(xcb_unmap_window_checked(c_, xcb_window_t(w)));
    }

    void flash(WindowHandle w, int count) override {
        if (isOwn(w)) return own_->flash(w, count);
        if (!valid(w) || count == 0) return;
        toRoot(w, atom(kNetWmState), {count > 0 ? 1u : 0u, atom(kStateAttention), 0, 2, 0});
    }

    int64_t processId(WindowHandle w) override {
        auto r = property(w, atom(kNetWmPid), XCB_ATOM_CARDINAL, 1);
        if (!r || r->format != 32 || xcb_get_property_value_length(r.p) < 4) return 0;
        return *static_cast<const uint32_t*>(xcb_get_property_value(r.p));
    }

    bool clickAtPointer(int button, bool twice) override {
        FakeInput fake = fakeInput();
        if (!fake) return false;
        const uint8_t detail = button == 2 ? 3 : button == 3 ? 2 : 1;   // X: 2 is the middle button
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            fake(c_, XCB_BUTTON_PRESS, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            fake(c_, XCB_BUTTON_RELEASE, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(c_);
        return true;
    }

    bool postClick(WindowHandle w, QPoint local, int button, bool twice, int keys) override {
        if (!valid(w)) return false;
        auto t = BRENKO_REPLY(translate_coordinates, c_, xcb_translate_coordinates(c_, xcb_window_t(w), root_, 0, 0));
        if (!t) return false;
        const QMargins m = extents(w);
        // The position is relative to the frame's corner; the client's is
        // inside the frame.
        local -= QPoint(m.left(), m.top());
        const uint8_t detail = button == 2 ? 3 : button == 3 ? 2 : 1;
        uint16_t state = 0;
        if (keys & 1) state |= XCB_MOD_MASK_SHIFT;
        if (keys & 2) state |= XCB_MOD_MASK_CONTROL;
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            for (bool press : {true, false}) {
                xcb_button_press_event_t e{};
                e.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
                e.detail = detail;
                e.root = root_;
                e.event = xcb_window_t(w);
                e.child = XCB_NONE;
                e.root_x = int16_t(t->dst_x + local.x());
                e.root_y = int16_t(t->dst_y + local.y());
                e.event_x = int16_t(local.x());
                e.event_y = int16_t(local.y());
                e.state = uint16_t(state | (press ? 0 : (XCB_BUTTON_MASK_1 << (detail - 1))));
                e.same_screen = 1;
                const uint32_t mask = press ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE;
                check(xcb_send_event_checked(c_, 0, xcb_window_t(w), mask, reinterpret_cast<const char*>(&e)));
            }
        }
        return true;
    }

private:
    xcb_atom_t atom(Atom a) const { return atoms_[size_t(a)]; }

    // The handle is one of our view windows (a native window already).
    bool isOwn(WindowHandle w) const {
        if (!ownList_ || !w) return false;
        for (QWidget* v : ownList_())
            if (WindowHandle(v->internalWinId()) == w) return true;
        return false;
    }
    static bool valid(WindowHandle w) { return w > 0 && w <= 0xFFFFFFFFu; }

    // The window manager's clients, topmost first; without one, the root
    // window's children.
    std::vector<xcb_window_t> topLevel() {
        for (Atom a : {kClientListStacking, kClientList}) {
            auto r = property(root_, atom(a), XCB_ATOM_WINDOW, kMaxWindows);
            if (!r || r->format != 32 || r->type != XCB_ATOM_WINDOW) continue;
            const auto* d = static_cast<const xcb_window_t*>(xcb_get_property_value(r.p));
            const int n = xcb_get_property_value_length(r.p) / 4;
            std::vector<xcb_window_t> list(d, d + n);
            // The stacking order is bottom to top; the plain list is in the
            // order of mapping, oldest first: newest first is nearer to the
            // top.
            std::reverse(list.begin(), list.end());
            return list;
        }
        auto t = BRENKO_REPLY(query_tree, c_, xcb_query_tree(c_, root_));
        if (!t) return {};
        const xcb_window_t* d = xcb_query_tree_children(t.p);
        const int n = std::min(xcb_query_tree_children_length(t.p), int(kMaxWindows));
        std::vector<xcb_window_t> list(d, d + n);
        std::reverse(list.begin(), list.end());
        return list;
    }

    Freed<xcb_get_property_reply_t> property(WindowHandle w, xcb_atom_t prop, xcb_atom_t type, uint32_t longs) {
        if (!valid(w) || prop == XCB_ATOM_NONE) return {};
        return BRENKO_REPLY(get_property, c_, xcb_get_property(c_, 0, xcb_window_t(w), prop, type, 0, longs));
    }

    QString titleOf(const Freed<xcb_get_property_reply_t>& net, const Freed<xcb_get_property_reply_t>& plain) const {
        for (const auto* r : {net.p, plain.p}) {
            if (!r || r->format != 8 || r->type == XCB_ATOM_NONE) continue;
            const int len = xcb_get_property_value_length(r);
            if (len <= 0) continue;
            return titleText(static_cast<const char*>(xcb_get_property_value(r)), len, r->type == atom(kUtf8String));
        }
        return QString();
    }

    static bool iconic(const Freed<xcb_get_property_reply_t>& r) {
        return r && r->format == 32 && xcb_get_property_value_length(r.p) >= 4 &&
               *static_cast<const uint32_t*>(xcb_get_property_value(r.p)) == 3;
    }

    bool visibleMapped(WindowHandle w) {
        auto a = BRENKO_REPLY(get_window_attributes, c_, xcb_get_window_attributes(c_, xcb_window_t(w)));
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    static std::vector<xcb_atom_t> atomsOf(const Freed<xcb_get_property_reply_t>& r) {
        if (!r || r->format != 32) return {};
        const auto* d = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.p));
        return std::vector<xcb_atom_t>(d, d + xcb_get_property_value_length(r.p) / 4);
    }

    // The frame the window manager draws around the window.
    QMargins extents(WindowHandle w) {
        auto r = property(w, atom(kNetFrameExtents), XCB_ATOM_CARDINAL, 4);
        if (!r || r->format != 32 || xcb_get_property_value_length(r.p) < 16) return {};
        const auto* d = static_cast<const uint32_t*>(xcb_get_property_value(r.p));
        auto limit = [](uint32_t v) { return int(std::min<uint32_t>(v, 4096)); };
        return QMargins(limit(d[0]), limit(d[2]), limit(d[1]), limit(d[3]));   // left, top, right, bottom
    }

    bool haveWindowManager() {
        auto r = property(root_, atom(kNetSupportingWmCheck), XCB_ATOM_WINDOW, 1);
        return r && r->format == 32 && xcb_get_property_value_length(r.p) >= 4;
    }

    void maximised(WindowHandle w, uint32_t action) {
        toRoot(w, atom(kNetWmState), {action, atom(kStateMaxVert), atom(kStateMaxHorz), 2, 0});
    }

    // An EWMH request: a client message about the window, sent to the root
    // window where the window manager listens.
    void toRoot(WindowHandle w, xcb_atom_t type, std::array<uint32_t, 5> data) {
        if (type == XCB_ATOM_NONE) return;
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = xcb_window_t(w);
        e.type = type;
        for (size_t i = 0; i < 5; ++i) e.data.data32[i] = data[i];
        check(xcb_send_event_checked(c_, 0, root_,
                                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                     reinterpret_cast<const char*>(&e)));
    }

    // Waits for the request to be done; an error (the window has gone) is
    // dropped.
    void check(xcb_void_cookie_t cookie) { std::free(xcb_request_check(c_, cookie)); }

    FakeInput fakeInput() {
        if (!fakeLoaded_) {
            fakeLoaded_ = true;
            // A request of an extension the server lacks would close the
            // connection (Qt's): the server is asked first.
            if (void* lib = ::dlopen("libxcb-xtest.so.0", RTLD_NOW | RTLD_LOCAL)) {
                auto* id = static_cast<xcb_extension_t*>(::dlsym(lib, "xcb_test_id"));
                const xcb_query_extension_reply_t* ext = id ? xcb_get_extension_data(c_, id) : nullptr;
                if (ext && ext->present) fake_ = reinterpret_cast<FakeInput>(::dlsym(lib, "xcb_test_fake_input"));
            }
        }
        return fake_;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    std::array<xcb_atom_t, kAtomCount> atoms_{};
    std::function<std::vector<QWidget*>()> ownList_;
    // Our own windows are acted on through Qt, as everywhere else: their
    // titles, geometry and close events are the runtime's own.
    std::unique_ptr<ForeignWindows> own_;
    bool fakeLoaded_ = false;
    FakeInput fake_ = nullptr;
};

#undef BRENKO_REPLY

}  // namespace

std::unique_ptr<ForeignWindows> MakeForeignWindows(OwnWindowList own) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        app && QGuiApplication::platformName() == u"xcb") {
        if (auto* x = app->nativeInterface<QNativeInterface::QX11Application>()) {
            if (xcb_connection_t* c = x->connection(); c && !xcb_connection_has_error(c))
                return std::make_unique<X11Windows>(c, std::move(own));
        }
    }
    return MakeOwnWindows(std::move(own));
}

#else

std::unique_ptr<ForeignWindows> MakeForeignWindows(OwnWindowList own) { return MakeOwnWindows(std::move(own)); }

#endif

}  // namespace brenko
