// MakeDirectoryPath, RemoveDirectoryTree, ListSubdirectories, ListFiles.
#include "system/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ErrorReport.h"
#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "platform/Text.h"
#include "system/FileListing.h"
#include "values/Arguments.h"

namespace brenko {

namespace {

// Both backslash and slash count, so Windows texts and native paths split alike.
bool isSeparator(QChar c) { return c == u'\\' || c == u'/'; }

// Where the names of a path begin: after "X:\", after a leading separator,
// or at once for a relative path (and "X:NAME").
qsizetype firstNameAt(const QString& path) {
    // The level loop in MakeDirectoryPath starts at this index, so the separator after the drive
    // or a leading one never ends a level: "C:\A" gives 3, "\A" gives 1, "A\B" and "C:A" give 0.
    if (path.size() >= 3 && path[1] == u':' && isSeparator(path[2])) return 3;
    if (!path.isEmpty() && isSeparator(path[0])) return 1;
    return 0;
}

// Depth first: files are unlinked while the listing is walked, subdirectories are collected and
// removed afterwards, and then the directory itself goes. The first failure ends the whole walk
// with its error set, and whatever was already removed stays removed.
bool removeTree(Runtime& rt, const QByteArray& native, bool withFiles) {
    // Deleting needs a directory we may change; with its files going anyway,
    // a read-only directory is opened up first. Without, nothing is touched.
    struct stat st;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits of st_mode. For example, mode 0555 becomes 0755.
    if (withFiles && ::stat(native.constData(), &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(native.constData(), (st.st_mode & 07777) | S_IRWXU);
    std::vector<DirItem> items;
    // Passing true makes a vanished directory read as error 76 rather than a generic errno error.
    if (const int err = ReadDirectory(native, items)) {
        SetFileError(rt, err, true);
        return false;
    }
    std::vector<QByteArray> subdirs;
    for (const DirItem& item : items) {
        // The raw bytes are joined, so a name that is not valid UTF-8 is still reached.
        const QByteArray path = NativeJoin(native, item.raw);
        // Only entries of kind Directory are descended. A link, even one to a directory, goes the
        // file way and is unlinked itself.
        if (item.kind == EntryKind::Directory) subdirs.push_back(path);
        else if (withFiles && ::unlink(path.constData()) != 0 && errno != ENOENT) {
            SetFileError(rt, errno);
            return false;
        }
    }
    // The inner call has already set the error, so this level only passes the failure up.
    for (const QByteArray& sub : subdirs)
        if (!removeTree(rt, sub, withFiles)) return false;
    // Without files, a file left anywhere below makes this rmdir fail, and its errno becomes the
    // error.
    if (::rmdir(native.constData()) != 0) {
        SetFileError(rt, errno, true);
        return false;
    }
    return true;
}

// A directory that is the current directory, or holds it, cannot go on
// being it: the drive's root (or the file system's) takes its place.
void leaveIfCurrent(Runtime& rt, const QString& win, const QByteArray& native) {
    // The target is canonicalised to match the cwd even when it was reached through a link. Adding
    // '/' keeps "/a/bc" from matching "/a/b".
    const QByteArray cwd = QFile::encodeName(QDir::currentPath());
    char real[PATH_MAX];
    const QByteArray target = ::realpath(native.constData(), real) ? QByteArray(real) : native;
    if (cwd != target && !cwd.startsWith(target + '/')) return;
    // "C:\X\Y" yields "C:\"; a text without a drive yields "/". If the path layer refuses the
    // root, the process still leaves the directory by changing to "/".
    const QString root = win.size() >= 2 && win[1] == u':' ? win.left(2) + u'\\' : QStringLiteral("/");
    if (!rt.paths().setCurrentDir(root)) QDir::setCurrent(QStringLiteral("/"));
}

}  // namespace

// The path is first given a trailing separator, so every level, the last included, ends in one.
// Each such separator then creates the prefix before it. For example, "C:\A\B" becomes "C:\A\B\"
// and creates "C:\A", then "C:\A\B". Plain "C:" or an empty path creates nothing and returns true.
bool MakeDirectoryPath(Runtime& rt, const QString& pathIn) {
    QString path = pathIn;
    if (path.size() == 2 && path[1] == u':') path += u'\\';
    if (!path.isEmpty() && !isSeparator(path.back())) path += u'\\';
    // A UNC text such as "\\host\share" is refused as an unreachable path.
    if (path.startsWith(u"\\\\")) {
        SetError(rt, 76);   // no network share is reachable
        return false;
    }
    for (qsizetype i = firstNameAt(path); i < path.size(); ++i) {
        // A run of separators such as "A\\B" ends only one level.
        if (!isSeparator(path[i]) || i == 0 || isSeparator(path[i - 1])) continue;
        const QString native = rt.paths().toNative(path.left(i));
        if (native.isEmpty()) {
            SetError(rt, 76);
            return false;
        }
        const QByteArray n = QFile::encodeName(native);
        // EEXIST is tolerated, but the check below still requires the existing level to be a
        // directory.
        if (::mkdir(n.constData(), 0777) != 0 && errno != EEXIST) {
            SetFileError(rt, errno, true);
            return false;
        }
        if (!IsNativeDirectory(n)) {
            SetError(rt, 75);   // a file stands where the directory should be
            return false;
        }
    }
    return true;
}

bool RemoveDirectoryTree(Runtime& rt, const QString& pathIn, bool withFiles) {
    // An empty or blank path only warns and sets no error number.
    QString path = TrimBlanks(pathIn);
    if (path.isEmpty()) {
        ReportWarning(rt, QStringLiteral("Kein Verzeichnis zum Löschen angegeben"),
                      QStringLiteral("bei Verzeichnis löschen"), false);
        return false;
    }
    const QString nativeText = rt.paths().toNative(path);
    if (nativeText.isEmpty()) {
        SetError(rt, 76);
        return false;
    }
    const QByteArray native = QFile::encodeName(nativeText);
    struct stat st;
    // lstat examines a link itself rather than its target.
    if (::lstat(native.constData(), &st) != 0) {
        SetFileError(rt, errno, true);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // The link goes, never what it points to.
        if (::unlink(native.constData()) == 0) return true;
        SetFileError(rt, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetError(rt, 76);
        return false;
    }
    // The working directory is moved out of the tree before anything is deleted. The Windows text
    // decides which drive root is used.
    leaveIfCurrent(rt, path, native);
    return removeTree(rt, native, withFiles);
}

// An empty list means one empty directory, the current one. An entry with no directory part is
// skipped instead. Directories are deduplicated without regard to case, so "C:\A\x;c:\a\y" lists
// one directory. A directory that fails to resolve or list is skipped with its error left pending.
// A stop request ends the loop between directories.
QStringList ListSubdirectories(Runtime& rt, const QString& list, bool fullPaths) {
    QStringList dirs;
    if (list.isEmpty()) {
        dirs << QString();
    } else {
        for (const QString& entry : list.split(u';')) {
            const QString dir = SplitPath(entry).dir;
            if (dir.isEmpty()) continue;
            bool seen = false;
            for (const QString& d : dirs) seen = seen || equalsNoCase(d, dir);
            if (!seen) dirs << dir;
        }
    }
    QStringList found;
    std::vector<DirItem> items;
    for (const QString& d : dirs) {
        if (rt.run.stop) break;
        const QString dir = WithSeparator(TrimBlanks(d));
        NativeDir nd;
        if (!ResolveDir(rt, dir, nd)) continue;
        if (const int err = ListSubdirs(nd, items)) {
            SetFileError(rt, err, true);
            continue;
        }
        // ListSubdirs clears items itself, so reusing the vector needs no reset.
        for (const DirItem& item : items) found << (fullPaths ? dir + item.name : item.name);
    }
    return found;
}

// The remembered directory is set even when it later fails to resolve, and blank entries leave it
// unchanged. For "C:\D\*.txt;*.ini" the second pattern searches "C:\D\". An entry without a
// directory before any with one searches the current directory.
QStringList ListFiles(Runtime& rt, const QString& list, int mask, int required, bool fullPaths, bool firstOnly) {
    QStringList found;
    QString remembered;
    std::vector<FoundEntry> entries;
    for (const QString& raw : list.split(u';')) {
        const QString entry = TrimBlanks(raw);
        if (entry.isEmpty()) continue;
        SplitResult parts = SplitPath(entry);
        if (!parts.dir.isEmpty()) {
            parts.dir = WithSeparator(parts.dir);
            remembered = parts.dir;
        } else {
            parts.dir = remembered;
        }
        NativeDir nd;
        if (!ResolveDir(rt, parts.dir, nd)) continue;
        if (const int err = ListEntries(nd, parts.name, mask, entries)) {
            SetFileError(rt, err, true);
            continue;
        }
        for (const FoundEntry& e : entries) {
            // With required 0 every entry is kept. With required 3, both bit 1 and bit 2 must be
            // set.
            if (required != 0 && (e.info.attributes & required) != required) continue;
            found << (fullPaths ? parts.dir + e.item.name : e.item.name);
            if (firstOnly) break;
        }
    }
    return found;
}

}  // namespace brenko
