#include "platform/MediaModule.h"

#include <QCoreApplication>
#include <QFile>
#include <dlfcn.h>

namespace brenko {

namespace {

struct Loaded {
    const MediaModuleApi* api = nullptr;
    QString error;
};
bool g_loaded = false;

QStringList candidates() {
    if (qEnvironmentVariableIsSet("BRENKO_MEDIA_MODULE")) {
        const QString file = qEnvironmentVariable("BRENKO_MEDIA_MODULE");
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    QStringList out;
    if (QCoreApplication::instance()) {
        const QString dir = QCoreApplication::applicationDirPath();
        out << dir + QStringLiteral("/libbrenko_mediaplay.so")
            << dir + QStringLiteral("/../lib/brenko/libbrenko_mediaplay.so");
    }
    return out;
}

}  // namespace

const MediaModuleApi* MediaModule(QString* error) {
    static const Loaded loaded = [] {
        g_loaded = true;
        Loaded l;
        // An empty name asks for no output: sounds play into nothing.
        if (qEnvironmentVariableIsSet("BRENKO_MEDIA_MODULE") && qEnvironmentVariableIsEmpty("BRENKO_MEDIA_MODULE"))
            return l;
        QString why;
        for (const QString& file : candidates()) {
            if (!QFile::exists(file)) continue;
            void* lib = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!lib) {
                why = QString::fromLocal8Bit(::dlerror());
                continue;
            }
            using Entry = const MediaModuleApi* (*)();
            auto entry = reinterpret_cast<Entry>(::dlsym(lib, "brenko_mediaplay_api"));
            const MediaModuleApi* api = entry ? entry() : nullptr;
            if (api && api->version == kMediaModuleVersion) {
                l.api = api;
                return l;
            }
            why = QStringLiteral("falsche Version");
        }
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
