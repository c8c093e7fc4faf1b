// Commands 27 (read an INI value, list keys or sections) and 28 (write an
// INI value, delete a key or a section).
//
// File names: empty means "Brenko"; a name without a dot gets ".INI"; a name
// without a path lies in the Windows directory (C:\WINDOWS\), where the
// settings file "Brenko.INI" is.
#include "core/ErrorReport.h"
#include "core/Runtime.h"
#include "platform/ErrorText.h"
#include "platform/Text.h"
#include "system/CommandParts.h"
#include "system/IniFile.h"
#include "values/Arguments.h"
#include "core/Substitution.h"
#include "core/Variables.h"

namespace brenko {

namespace {

const QString kDefaultSection = QStringLiteral("Einstellungen");

struct IniTarget {
    QString windowsPath;   // as the script named it, defaults applied
    QString native;        // empty when the drive is not mapped
    bool hadNoDot = false;
};

IniTarget iniTarget(Runtime& rt, QString file) {
    IniTarget t;
    if (file.isEmpty()) file = QStringLiteral("Brenko");
    const qsizetype sep = std::max(file.lastIndexOf(u'\\'), file.lastIndexOf(u'/'));
    t.hadNoDot = !file.mid(sep + 1).contains(u'.');
    if (t.hadNoDot) file += QStringLiteral(".INI");
    if (!file.contains(u'\\') && !file.contains(u'/') && !file.contains(u':')) file.prepend(rt.paths().windowsDir());
    t.windowsPath = file;
    t.native = rt.paths().toNative(file);
    return t;
}

void reportIniFailure(Runtime& rt, const IniStatus& st, const QString& what, const IniTarget& t) {
    if (st.ok) return;
    SetError(rt, st.number, st.description);
    ReportError(rt, what + t.windowsPath, QStringLiteral("INI-Datei"));
}

// 27: VAR=file|section|key|default
int cmdIniRead(Runtime& rt, const QString& arg) {
    const NameValue nv = SplitVarName(arg);
    const QStringList p = SplitCommandParts(nv.value, 4, false);
    const IniTarget t = iniTarget(rt, p[0]);
    QString section = p[1];
    const QString& key = p[2];
    if (section.isEmpty() && t.hadNoDot) section = kDefaultSection;

    // The profile functions drop the default's trailing blanks.
    QString fallback = p[3];
    while (fallback.endsWith(u' ')) fallback.chop(1);

    // A file that cannot be read reads as an empty one: a key gives its
    // default, a listing nothing.
    IniStatus st;
    std::shared_ptr<const IniFile> file;
    if (t.native.isEmpty()) {
        st = IniStatus{false, 76, classicErrorText(76)};   // drive not mapped
        file = std::make_shared<const IniFile>();
    } else {
        file = IniStorage::load(t.native, &st);
    }
    QString result;
    if (!key.isEmpty()) {
        result = file->value(section, key).value_or(fallback);
    } else if (!section.isEmpty()) {
        result = file->keys(section).join(u',');
    } else {
        result = file->sections().join(u',');
    }
    reportIniFailure(rt, st, QStringLiteral("Die INI-Datei kann nicht gelesen werden: "), t);
    SetVar(rt, nv.name, result);
    return 0;
}

// 28: file|section|key|value|options. Split before substitution: see
// SplitCommandParts.
int cmdIniWrite(Runtime& rt, const QString& arg) {
    QStringList p = SplitCommandParts(arg, 5, true);
    for (QString& part : p) DoSubst(rt, part);
    rt.error.clear();   // as after the executor's own substitution
    const IniTarget t = iniTarget(rt, p[0]);
    const QString section = p[1].isEmpty() ? kDefaultSection : p[1];
    const QString& key = p[2];
    const QString& value = p[3];
    const bool deleteSection = p[4].contains(u'A');
    const bool deleteKey = p[4].contains(u'E');

    if (t.native.isEmpty()) {
        SetError(rt, 76);
        ReportError(rt, QStringLiteral("Die INI-Datei kann nicht geschrieben werden: ") + t.windowsPath,
                    QStringLiteral("INI-Datei"));
        return 0;
    }
    bool badName = false;
    const IniStatus st = IniStorage::modify(t.native, [&](IniFile& f) {
        if (deleteSection) return f.removeSection(section);
        if (deleteKey) return f.removeKey(section, key);
        if (!f.setValue(section, key, value)) {
            badName = true;
            return false;
        }
        return true;
    });
    if (badName) {
        // A name the file could not hold (empty key, "=" in a key, "]" in a
        // section, a line break) would corrupt the file or be unreadable.
        SetError(rt, 5);
        ReportError(rt, QStringLiteral("Ungültiger Abschnitt oder Schlüssel für die INI-Datei: [%1] %2").arg(section, key),
                    QStringLiteral("INI-Datei"));
        return 0;
    }
    reportIniFailure(rt, st, QStringLiteral("Die INI-Datei kann nicht geschrieben werden: "), t);
    return 0;
}

}  // namespace

void registerIniCommands(CommandTable& table) {
    static constexpr CommandRow kRows[] = {
        {CommandId::IniRead, cmdIniRead, ArgPrep::Substitute},   // read INI value / list keys / list sections
        {CommandId::IniWrite, cmdIniWrite, ArgPrep::Raw},         // write INI value / delete key / delete section
    };
    table.add(kRows);
}

}  // namespace brenko
