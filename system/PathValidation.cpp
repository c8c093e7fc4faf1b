/*
 * Checks a directory path typed into the directory dialog and builds the warning box for a refused
 * one. CheckDirectoryPath trims the path, refuses a malformed default drive with a notice of its
 * own, puts the default drive before a path rooted with one backslash, and applies the existence
 * rule of the check kind. It then brings the path to the form "X:\...\", refusing wildcards,
 * network paths, empty names, unmapped drives and forbidden characters. Every refusal goes through
 * failed, and r.path keeps the path as far as it had been brought. InvalidPathNotice turns such a
 * result into the box.
 */
#include "system/PathValidation.h"

#include <QFileInfo>

#include "platform/ErrorText.h"
#include "platform/Paths.h"
#include "values/Arguments.h"

namespace brenko {

namespace {

const QString kQuote = QStringLiteral("\"");

QString driveNoticeText(const QString& drive) {
    return QStringLiteral("Ungültiges Standardverzeichnis! Sie übergaben,  ") + kQuote + drive + kQuote +
           QStringLiteral(".  - es muss ein Laufwerksbuchstabe und ") + kQuote + u':' + kQuote +
           QStringLiteral(" sein.  Beispielsweise: ") + kQuote + QStringLiteral("C:") + kQuote + QStringLiteral(", ") +
           kQuote + QStringLiteral("D:") + kQuote + QStringLiteral("...");
}

// With number 0 no error text is looked up, so the box built by InvalidPathNotice then shows no
// description line.
PathCheck failed(PathCheck r, int number = 0) {
    r.valid = false;
    r.errorNumber = number;
    r.errorText = number ? classicErrorText(number) : QString();
    return r;
}

bool isDirectory(const PathLayer& paths, const QString& path) {
    const QString native = paths.toNative(path);
    return !native.isEmpty() && QFileInfo(native).isDir();
}

}  // namespace

PathCheck CheckDirectoryPath(const PathLayer& paths, const QString& pathIn, const QString& defaultDrive,
                             PathCheckKind kind) {
    PathCheck r;
    QString path = TrimBlanks(pathIn);
    r.path = path;
    // Only a letter-colon pair such as "C:" passes; anything else sets the drive notice, which is
    // shown instead of the dialog's box, and leaves error number 0.
    if (defaultDrive.size() != 2 || defaultDrive[1] != u':') {
        r.driveNotice = MessageRequest{driveNoticeText(defaultDrive), QStringLiteral("Fehler"), Icon::Information,
                                       Buttons::Ok};
        return failed(r);
    }
    // "\Daten" with default drive "D:" becomes "D:\Daten"; a "\\" network path is left as it is
    // and refused with error 76 below.
    if (path.startsWith(u'\\') && !path.startsWith(u"\\\\")) path = defaultDrive + path;
    r.path = path;
    // The directory's existence, as the check kind wants it.
    if (kind == PathCheckKind::MustExist && !isDirectory(paths, path)) return failed(r, 76);
    if (kind == PathCheckKind::MustNotExist && isDirectory(paths, path)) return failed(r);
    if (path.contains(u'*') || path.contains(u'?')) return failed(r);
    // A network path has no drive behind it here: no share is reachable.
    if (path.startsWith(u"\\\\")) return failed(r, 76);
    if (path.size() < 2 || path[1] != u':') return failed(r);
    // "C:Daten" becomes "C:\Daten"; after this a doubled backslash can only mean an empty name,
    // such as "C:\a\\b".
    if (path.size() > 2 && path[2] != u'\\') path.insert(2, u'\\');
    r.path = path;
    if (path.contains(u"\\\\")) return failed(r);
    if (!paths.hasDrive(path[0])) return failed(r, 68);
    if (!path.endsWith(u'\\')) path += u'\\';
    r.path = path;
    r.valid = true;
    // A bare drive, "C:\", has no names to check and is valid as soon as the drive is mapped.
    if (path.size() == 3) return r;
    // Every name between two backslashes after the drive's.
    static const QString kForbidden = QStringLiteral("/\\*?\"<>|");
    for (const QString& part : path.mid(3).split(u'\\')) {
        for (QChar c : part)
            if (kForbidden.contains(c)) return failed(r);
    }
    return r;
}

MessageRequest InvalidPathNotice(const PathCheck& check, const QString& typed, const QString& caption) {
    QString shown = typed;
    if (!shown.endsWith(u'\\')) shown += u'\\';
    QString text = QStringLiteral("Der eingegebene Pfad ist ungültig");
    if (check.errorNumber != 0) text += QStringLiteral(":\r\n") + check.errorText;
    text += QStringLiteral("!\r\n") + shown;
    return MessageRequest{text, caption, Icon::Warning, Buttons::Ok};
}

}  // namespace brenko
