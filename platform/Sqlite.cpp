/*
 * Opens the SQLite library with dlopen on the first call to Sqlite and fills SqliteApi by
 * resolving sqlite3_ plus each name in BRENKO_SQLITE_FUNCTIONS. The result and the reason for any
 * failure stay in a function-local static, so a failed load is never retried.
 */
#include "platform/Sqlite.h"

#include <QByteArray>
#include <dlfcn.h>

namespace brenko {

namespace {

struct Loaded {
    SqliteApi api{};
    bool ok = false;
    QString why;
};
bool g_loaded = false;

Loaded load() {
    g_loaded = true;
    Loaded l;
    const QByteArray file =
        qEnvironmentVariableIsSet("BRENKO_SQLITE_LIBRARY") ? qgetenv("BRENKO_SQLITE_LIBRARY") : QByteArray("libsqlite3.so.0");
    void* lib = file.isEmpty() ? nullptr : ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        l.why = file.isEmpty() ? QStringLiteral("SQLite switched off (BRENKO_SQLITE_LIBRARY is empty)")
                               : QString::fromLocal8Bit(::dlerror());
        return l;
    }
// The first missing symbol ends the load with its name in why, and ok stays false.
#define BRENKO_SQLITE_RESOLVE(name)                                                                     \
    l.api.name = reinterpret_cast<decltype(l.api.name)>(::dlsym(lib, "sqlite3_" #name));              \
    if (!l.api.name) {                                                                                 \
        l.why = QStringLiteral("%1: sqlite3_" #name " missing").arg(QString::fromLocal8Bit(file));      \
        return l;                                                                                      \
    }
    BRENKO_SQLITE_FUNCTIONS(BRENKO_SQLITE_RESOLVE)
#undef BRENKO_SQLITE_RESOLVE
    l.ok = true;
    return l;
}

}  // namespace

const SqliteApi* Sqlite(QString* why) {
    static const Loaded loaded = load();
    if (why) *why = loaded.why;
    return loaded.ok ? &loaded.api : nullptr;
}

bool SqliteLoaded() { return g_loaded; }

}  // namespace brenko
