// What plugins call back into: the host table of plugins/brenko_plugin.h.
// The services are named rows with typed parameters; a call with an
// unknown name, the wrong number of parameters, a parameter of another type
// or a text that is not UTF-8 is refused and reported as the plugin event
// that failed ("PlugIn-Ereignis " + name).
#pragma once
#include <QByteArray>
#include <QString>
#include <deque>
#include <vector>

#include "plugins/brenko_plugin.h"

struct BrenkoOut {
    QString text;
    bool written = false;
};

namespace brenko {

struct Runtime;

class HostServices {
public:
    explicit HostServices(Runtime& rt);
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    const BrenkoHost* host() const { return &host_; }

    // Serves one call; true when served. A refused or failed call is
    // reported unless quiet.
    bool serve(const char* name, size_t nameLength, BrenkoValue* params, int count, bool quiet = false);

    // A call into a plugin: out texts of the services it calls live until
    // the call returns.
    class Call {
    public:
        explicit Call(HostServices& s) : s_(s) { s_.arenas_.emplace_back(); }
        ~Call() { s_.arenas_.pop_back(); }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        HostServices& s_;
    };

    // The text of a value as UTF-8 checked; false when it is not valid.
    static bool readText(const BrenkoValue& v, QString& out);
    static BrenkoText text(const QByteArray& utf8) { return BrenkoText{utf8.constData(), size_t(utf8.size())}; }

    Runtime& rt;

private:
    friend struct ServiceCall;
    // Keeps a written out text alive (see brenko_plugin.h).
    const QByteArray& keep(QByteArray bytes);

    BrenkoHost host_{};
    std::deque<std::vector<QByteArray>> arenas_;
    std::vector<QByteArray> loose_;   // out texts outside any call
    int depth_ = 0;
};

}  // namespace brenko
