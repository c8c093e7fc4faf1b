// Command 43: shortcuts and program groups as desktop entries. The start
// menu's programs folder is the desktop's applications folder
// ($XDG_DATA_HOME/applications); a group is a subfolder there.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "platform/MimeApps.h"
#include "platform/ProgramStart.h"
#include "system/CommandParts.h"
#include "system/FileHelpers.h"
#include "system/ProgramRun.h"
#include "system/ShellLink.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"

namespace brenko {

namespace {

// A folder part: a drive or "\" folder as it is, anything else a group below
// the applications folder.
QString nativeFolder(Runtime& rt, const QString& folder) {
    const bool given = (folder.size() >= 2 && folder[1] == u':') || folder.startsWith(u'\\') || folder.startsWith(u'/');
    if (given) return rt.paths().toNative(folder);
    QString group = folder;
    group.replace(u'\\', u'/');
    return QDir::cleanPath(UserApplicationsFolder() + u'/' + group);
}

// "NAME" and "NAME.lnk" both become "NAME.desktop".
QString entryName(QString name) {
    name.replace(u'\\', u'/');
    if (name.endsWith(QStringLiteral(".LNK"), Qt::CaseInsensitive)) name.chop(4);
    return name + QStringLiteral(".desktop");
}

// A file the script names, native when it is there, else as written (an
// icon may be a name of the icon theme).
QString nativeIfThere(Runtime& rt, const QString& name) {
    if (name.isEmpty()) return name;
    const QString native = rt.paths().toNative(LocateFile(rt, name));
    return !native.isEmpty() && QFileInfo::exists(native) ? native : name;
}

// 43: target|name|folder|icon;index|options
int cmdShortcut(Runtime& rt, const QString& arg) {
    QString rest = arg;
    const QString optionText = SplitLineO(rest, true);
    const QStringList parts = SplitCommandParts(rest, 4, false);
    QString target = TrimBlanks(parts[0]);
    const QString name = TrimBlanks(parts[1]);
    const QString folder = nativeFolder(rt, TrimBlanks(parts[2]));
    QString icon = TrimBlanks(parts[3]);
    const QString indexText = SplitLine1(icon, u';');
    StripQuotes(icon);

    bool remove = false, removeGroup = false;
    QString description, arguments, workDir;
    for (const auto& [letter, value] : Options(optionText)) {
        switch (letter.toUpper().unicode()) {
        case 'I': remove = true; break;
        case 'G': removeGroup = true; break;
        case 'D': description = value; break;
        case 'A': arguments = value; break;
        case 'W': workDir = value; break;
        default: break;
        }
    }
    if (folder.isEmpty()) return 0;
    const QString file = folder + u'/' + entryName(name);
    if (removeGroup) {
        // Only an empty group goes; a shortcut in it keeps it.
        RemoveDirectoryTree(rt, folder, false);
        rt.error.clear();
        return 0;
    }
    if (remove) {
        QFile::remove(file);
        return 0;
    }
    if (!MakeDirectoryPath(rt, folder) || name.isEmpty()) {
        // Without a name only the group is made.
        rt.error.clear();
        return 0;
    }
    clShellLink link;
    StripQuotes(target);
    link.Arguments = SplitWindowsArguments(arguments).words;
    if (const auto mapped = MappedProgram(rt, target); mapped && !mapped->front().isEmpty()) {
        link.PathName = mapped->front();
        link.Arguments = mapped->mid(1) + link.Arguments;
    } else {
        const QString located = LocateFile(rt, target);
        const QString native = target.startsWith(u'/') ? target : rt.paths().toNative(located);
        link.PathName = native.isEmpty() ? located : native;
    }
    link.Description = description;
    link.WorkingDirectory = workDir.isEmpty() ? QString() : rt.paths().toNative(workDir);
    link.IconLocation = nativeIfThere(rt, icon);
    link.IconIndex = indexText.isEmpty() ? 0 : int(Rechne(rt, indexText));
    link.SaveToFile(file);
    rt.error.clear();
    return 0;
}

}  // namespace

void registerShortcutCommand(CommandTable& table) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Shortcut, cmdShortcut, ArgPrep::Substitute},   // create or remove a shortcut or group
    };
    table.add(kRows);
}

}  // namespace brenko
