/*
 * Loads one of the program's own shared modules and returns the table its entry function hands
 * out. The candidate places are built first, with an explicitly set variable replacing all of
 * them. Each existing file is then opened, its entry called and the table offered to accept; the
 * first accepted table ends the search. Otherwise the result carries the places tried and the last
 * reason.
 */
#include "platform/OwnModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <dlfcn.h>

namespace brenko {

OwnModuleLoad LoadOwnModule(const char* envVar, const QString& fileName, const char* entrySymbol,
                            const std::function<bool(const void*)>& accept) {
    OwnModuleLoad out;
    QStringList candidates;
    // A variable that is set but empty switches the module off without touching the disk.
    if (qEnvironmentVariableIsSet(envVar)) {
        const QString file = qEnvironmentVariable(envVar);
        if (file.isEmpty()) {
            out.switchedOff = true;
            out.failure = QStringLiteral("(%1): switched off (%2 is empty)").arg(fileName, QLatin1String(envVar));
            return out;
        }
        candidates << file;
    } else {
        // The running program's own folder, with or without an application object.
        const QString dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
        candidates << dir + u'/' + fileName << QDir::cleanPath(dir + QStringLiteral("/../lib/brenko/") + fileName);
#ifdef BRENKO_MODULE_DIR
        for (const QString& installed : {QStringLiteral(BRENKO_MODULE_DIR "/") + fileName,
                                        QStringLiteral(BRENKO_PACKAGE_MODULE_DIR "/") + fileName}) {
            // Installed places that are already among the candidates are not tried twice.
            if (!candidates.contains(installed)) candidates << installed;
        }
#endif
    }
    out.tried = candidates;
    for (const QString& file : candidates) {
        // Missing files leave no reason, so "not found" is reported only when none of the files
        // existed.
        if (!QFile::exists(file)) continue;
        // RTLD_NOW resolves every symbol at load time, so a module with unresolved symbols fails
        // here rather than mid-call.
        void* lib = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            out.why = QString::fromLocal8Bit(::dlerror());
            continue;
        }
        using Entry = const void* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(lib, entrySymbol));
        const void* api = entry ? entry() : nullptr;
        if (api && accept(api)) {
            out.api = api;
            return out;
        }
        out.why = QStringLiteral("falsche Version");
    }
    out.failure = QStringLiteral("(%1): %2")
                      .arg(candidates.join(QStringLiteral(", ")), out.why.isEmpty() ? QStringLiteral("not found") : out.why);
    return out;
}

}  // namespace brenko
