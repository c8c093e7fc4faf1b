#include "script/JsModule.h"

#include <QCoreApplication>
#include <QFile>
#include <dlfcn.h>

namespace brenko::script {

namespace {

QStringList candidates() {
    if (qEnvironmentVariableIsSet("BRENKO_JSCRIPT_MODULE")) {
        const QString file = qEnvironmentVariable("BRENKO_JSCRIPT_MODULE");
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    QStringList out;
    if (QCoreApplication::instance()) {
        const QString dir = QCoreApplication::applicationDirPath();
        out << dir + QStringLiteral("/libbrenko_jscript.so") << dir + QStringLiteral("/../lib/brenko/libbrenko_jscript.so");
    }
    return out;
}

struct Loaded {
    const JsModuleApi* api = nullptr;
    QString error;
};

}  // namespace

const JsModuleApi* JsModule(QString* error) {
    static const Loaded loaded = [] {
        Loaded l;
        QString why;
        for (const QString& file : candidates()) {
            if (!QFile::exists(file)) continue;
            void* lib = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!lib) {
                why = QString::fromLocal8Bit(::dlerror());
                continue;
            }
            using Entry = const JsModuleApi* (*)();
            auto entry = reinterpret_cast<Entry>(::dlsym(lib, "brenko_jscript_api"));
            const JsModuleApi* api = entry ? entry() : nullptr;
            if (api && api->version == kJsModuleVersion) {
                l.api = api;
                return l;
            }
            why = QStringLiteral("falsche Version");
        }
        l.error = QStringLiteral("Die gewünscht Skriptsprache steht nicht zur Verfügung!\r\n\r\n"
                                 "JScript braucht das Modul libbrenko_jscript.so%1.\r\n"
                                 "Bitte installieren Sie das Debian-Paket \"libqt6qml6\".")
                      .arg(why.isEmpty() ? QString() : QStringLiteral(" (") + why + u')');
        return l;
    }();
    if (error) *error = loaded.error;
    return loaded.api;
}

}  // namespace brenko::script
