/*
 * Loads the media module at most once per process and hands out its function table. The first
 * MediaModule call runs the initializer of a function-local static, which records the attempt in
 * g_loaded and keeps either the table or a German error text; every later call returns that same
 * result.
 */
#include "platform/MediaModule.h"

#include "platform/OwnModule.h"

namespace brenko {

namespace {

struct Loaded {
    const MediaModuleApi* api = nullptr;
    QString error;
};
bool g_loaded = false;

}  // namespace

const MediaModuleApi* MediaModule(QString* error) {
    static const Loaded loaded = [] {
        g_loaded = true;
        Loaded l;
        // An empty name asks for no output: sounds play into nothing.
        const OwnModuleLoad m = LoadOwnModule("BRENKO_MEDIA_MODULE", QStringLiteral("libbrenko_mediaplay.so"),
                                              "brenko_mediaplay_api", [](const void* api) {
                                                  // Accepts a table only when its version field equals
                                                  // kMediaModuleVersion.
                                                  return static_cast<const MediaModuleApi*>(api)->version ==
                                                         kMediaModuleVersion;
                                              });
        // Switched off yields neither table nor error, so callers get null with an empty error.
        if (m.switchedOff) return l;
        l.api = static_cast<const MediaModuleApi*>(m.api);
        if (l.api) return l;
        const QString& why = m.why;
        l.error = QStringLiteral("Die Tonausgabe kann nicht geladen werden (libbrenko_mediaplay.so%1).\r\n"
                                 "Bitte das Debian-Paket \"libqt6multimedia6\" installieren.")
                      .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        return l;
    }();
    if (error) *error = loaded.error;
    return loaded.api;
}

bool MediaModuleLoaded() { return g_loaded; }

}  // namespace brenko
