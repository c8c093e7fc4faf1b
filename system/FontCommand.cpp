// Command 32: fonts. Installing copies the file into C:\WINDOWS\FONTS\ (with
// the copy command), registers it for our windows and links it into the
// desktop's font folder ($XDG_DATA_HOME/fonts/) so that other programs find
// it; removing takes the registration and our link back and never deletes a
// font file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "system/FileHelpers.h"
#include "values/Arguments.h"

namespace brenko {

namespace {

QString desktopFontFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/fonts");
}

// The link of ours for the font file, if there is one: a symbolic link of
// the file's name in the desktop's font folder that points to it.
QString ourLink(const QString& nativeFile) {
    const QString folder = desktopFontFolder();
    if (folder.isEmpty() || nativeFile.isEmpty()) return QString();
    const QString link = folder + u'/' + QFileInfo(nativeFile).fileName();
    const QFileInfo info(link);
    if (!info.isSymLink()) return QString();
    return QFileInfo(info.symLinkTarget()).absoluteFilePath() == QFileInfo(nativeFile).absoluteFilePath() ? link
                                                                                                            : QString();
}

void linkForOthers(const QString& nativeFile) {
    const QString folder = desktopFontFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) return;
    const QString link = folder + u'/' + QFileInfo(nativeFile).fileName();
    // Someone else's file of that name stays; a link of ours is renewed.
    if (QFileInfo(link).isSymLink()) QFile::remove(link);
    else if (QFileInfo::exists(link)) return;
    (void)::symlink(QFile::encodeName(nativeFile).constData(), QFile::encodeName(link).constData());
}

// 32: name|file|letters
int cmdFont(Runtime& rt, const QString& arg) {
    QString rest = arg;
    const QString letters = SplitLineO(rest, true);
    QString file = TrimBlanks(SplitAtFirst(rest, QStringLiteral("|"), true));   // the name part is not used
    StripQuotes(file);
    if (file.isEmpty()) return 0;
    if (!file.contains(u'.')) file += QStringLiteral(".TTF");
    const QString upper = letters.toUpper();
    const bool temporary = upper.contains(u'T');
    const bool remove = !temporary && upper.contains(u'D');

    const QString located = LocateFile(rt, file);
    SplitResult split = SplitPath(located);
    if (split.dir.isEmpty()) split.dir = rt.services.runtimeDir;
    const QString fontFolder = rt.paths().windowsDir() + QStringLiteral("FONTS\\");
    QString native = rt.paths().toNative(split.dir + split.name);

    if (remove) {
        rt.services.fonts->remove(native);
        const QString copy = rt.paths().toNative(fontFolder + split.name);
        rt.services.fonts->remove(copy);
        for (const QString& f : {native, copy})
            if (const QString link = ourLink(f); !link.isEmpty()) QFile::remove(link);
        return 0;
    }
    if (!temporary) {
        const QString folderNative = rt.paths().toNative(fontFolder);
        if (QFileInfo(native).absolutePath().compare(QDir::cleanPath(folderNative), Qt::CaseInsensitive) != 0) {
            MakeDirectoryPath(rt, fontFolder);
            rt.error.clear();
            // The copy reports its own failures.
            rt.commands.handler(CommandId::Copy)(rt, split.dir + split.name + u'|' + fontFolder + u'|');
            native = rt.paths().toNative(fontFolder + split.name);
        }
        if (!QFileInfo(native).isFile()) return 0;
        linkForOthers(native);
    }
    rt.services.fonts->add(native);
    return 0;
}

}  // namespace

void registerFontCommand(CommandTable& table) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Font, cmdFont, ArgPrep::Substitute},   // install, register or remove a font
    };
    table.add(kRows);
}

}  // namespace brenko
