// A second X client for the tests and benchmarks of other programs'
// windows. Modes (brenko_window_client MODE ...):
//   qt TITLE          one Qt window with that title and the class
//                     "BrenkoProbe"; each mouse press is a line
//                     "press BUTTON MODIFIERS" on stdout
//   many N PREFIX     N plain windows titled "PREFIX 1" ...
//   odd               a window whose _NET_WM_NAME is not UTF-8 ("Caf\xe9
//                     Probe") and one with a title of 1 MB ("Lang", "x"s)
//   churn N PREFIX    N windows made and destroyed over and over
// Each prints "ready" once its windows are mapped and runs until killed (the
// Qt window also ends when it is closed).
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

class Probe : public QWidget {
protected:
    void mousePressEvent(QMouseEvent* e) override {
        std::string mods;
        if (e->modifiers() & Qt::ShiftModifier) mods += "shift";
        if (e->modifiers() & Qt::ControlModifier) mods += "ctrl";
        std::printf("press %d %s\n", int(e->button()), mods.empty() ? "-" : mods.c_str());
        std::fflush(stdout);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        std::printf("double %d\n", int(e->button()));
        std::fflush(stdout);
    }
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

xcb_window_t makeWindow(xcb_connection_t* c, xcb_screen_t* s, const std::string& title, const std::string& netName,
                        int n) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, int16_t(10 + n % 500), int16_t(10 + n % 300), 8, 8, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(title.size()),
                        title.data());
    static const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netWmName, utf8, 8, uint32_t(netName.size()), netName.data());
    static const char kClass[] = "probe\0BrenkoPlain";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
    xcb_map_window(c, w);
    return w;
}

int plain(const std::string& mode, int n, const std::string& prefix) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    std::vector<xcb_window_t> windows;
    if (mode == "odd") {
        makeWindow(c, s, "Cafe Probe", "Caf\xe9 Probe", 0);
        makeWindow(c, s, "Lang", "Lang" + std::string(1 << 20, 'x'), 1);
    } else {
        for (int i = 1; i <= n; ++i) {
            const std::string t = prefix + " " + std::to_string(i);
            windows.push_back(makeWindow(c, s, t, t, i));
        }
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    for (unsigned round = 0;; ++round) {
        if (mode != "churn") {
            ::pause();
            continue;
        }
        // One window at a time goes and comes back under a new id.
        const size_t i = round % windows.size();
        xcb_destroy_window(c, windows[i]);
        const std::string t = prefix + " " + std::to_string(i + 1);
        windows[i] = makeWindow(c, s, t, t, int(i));
        xcb_flush(c);
        if (xcb_connection_has_error(c)) return 3;
        ::usleep(200);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "many" || mode == "churn") return plain(mode, argc > 2 ? std::atoi(argv[2]) : 1, argc > 3 ? argv[3] : "Fenster");
    if (mode == "odd") return plain(mode, 0, std::string());
    if (mode != "qt") {
        std::fprintf(stderr, "usage: brenko_window_client qt TITLE | many N PREFIX | odd | churn N PREFIX\n");
        return 64;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrenkoProbe"));
    Probe w;
    w.setWindowTitle(QString::fromUtf8(argc > 2 ? argv[2] : "Probe"));
    w.resize(300, 200);
    w.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
