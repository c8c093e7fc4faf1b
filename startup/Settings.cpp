/*
 * Reads the settings file and applies its drive mappings and locale to the runtime; when the file
 * cannot be loaded, nothing is changed.
 */
#include "startup/Settings.h"

#include "core/Runtime.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "system/IniFile.h"

namespace brenko {

void ApplyRuntimeSettings(Runtime& rt) {
    const auto ini = IniStorage::load(rt.paths().toNative(rt.paths().settingsFile()));
    if (!ini) return;
    const QString drives = QStringLiteral("Drives");
    for (const QString& key : ini->keys(drives)) {
        if (key.size() != 1) continue;
        const QChar letter = upperAnsi(key[0]);
        // Only single letters A to Y other than C are mapped, and only to roots that start with
        // "/"; other entries are skipped.
        if (letter < u'A' || letter > u'Z' || letter == u'C' || letter == u'Z') continue;
        const QString root = ini->value(drives, key).value_or(QString());
        if (root.startsWith(u'/')) rt.paths().mapDrive(letter, root);
    }
    const QString locale = ini->value(QStringLiteral("Brenko"), QStringLiteral("Locale")).value_or(QString()).trimmed();
    // A missing or blank Locale entry leaves the current locale in place.
    if (!locale.isEmpty()) SetCurrentLocale(LocaleForName(locale));
}

}  // namespace brenko
