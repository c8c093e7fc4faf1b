/*
 * Loads the JScript module at most once, on the first call, and keeps for every later call either
 * its function table or a German message saying why it is missing. The loader is given a check
 * that accepts a table only when its version equals kJsModuleVersion.
 */
#include "script/JsModule.h"

#include "platform/OwnModule.h"

namespace brenko::script {

namespace {

struct Loaded {
    const JsModuleApi* api = nullptr;
    QString error;
};

}  // namespace

const JsModuleApi* JsModule(QString* error) {
    // A function-local static is initialised only once, even when several threads call at the same
    // time, so the library is opened at most once per process.
    static const Loaded loaded = [] {
        Loaded l;
        const OwnModuleLoad m = LoadOwnModule("BRENKO_JSCRIPT_MODULE", QStringLiteral("libbrenko_jscript.so"),
                                              "brenko_jscript_api", [](const void* api) {
                                                  // The check compares the version field of the table
                                                  // the loader found with kJsModuleVersion, so a
                                                  // module built against another table layout is
                                                  // refused.
                                                  return static_cast<const JsModuleApi*>(api)->version ==
                                                         kJsModuleVersion;
                                              });
        l.api = static_cast<const JsModuleApi*>(m.api);
        if (l.api) return l;
        const QString& why = m.why;
        // The loader's reason, when it gives one, is appended in parentheses after the module's
        // name; an empty reason leaves the sentence without parentheses.
        l.error = QStringLiteral("Die gewünscht Skriptsprache steht nicht zur Verfügung!\r\n\r\n"
                                 "JScript braucht das Modul libbrenko_jscript.so%1.\r\n"
                                 "Bitte installieren Sie das Debian-Paket \"libqt6qml6\".")
                      .arg(why.isEmpty() ? QString() : QStringLiteral(" (") + why + u')');
        return l;
    }();
    // The error is copied on every call, so it is empty when the table was loaded.
    if (error) *error = loaded.error;
    return loaded.api;
}

}  // namespace brenko::script
