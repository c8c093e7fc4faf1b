/*
 * Path helpers for Windows-style path texts, and the search that turns a file name written in a
 * script into a full path. LocateFile first strips surrounding quotes and maps the name through
 * ResourcePath. It then converts slashes to backslashes and tries the name as given, followed by a
 * list of folders. At each step it asks FileExists, which starts a listing through
 * rt.services.listing.
 */
#include "core/FileLookup.h"

#include <QDir>

#include "core/Runtime.h"
#include "core/Resources.h"

namespace brenko {

void AddBackslash(QString& path) {
    if (!path.isEmpty() && !path.endsWith(u'\\')) path += u'\\';
}

void RemoveBackslash(QString& path) {
    if (path.endsWith(u'\\')) path.chop(1);
}

SplitResult SplitPath(const QString& path) {
    qsizetype cut = path.lastIndexOf(u'\\');
    if (cut < 0) cut = path.lastIndexOf(u'/');
    // Backslash first, then slash, then a drive colon: "C:\a\b.txt" gives dir "C:\a\" and name
    // "b.txt", "C:x" gives "C:" and "x", and with none of them dir is empty.
    if (cut < 0) cut = path.lastIndexOf(u':');
    if (cut < 0) return {QString(), path};
    return {path.left(cut + 1), path.mid(cut + 1)};
}

bool FileExists(Runtime& rt, const QString& path, int mask) {
    if (path.isEmpty()) return false;
    return rt.services.listing.start(rt.paths(), path, mask);
}

QString LocateFile(Runtime& rt, const QString& nameIn) {
    QString name = nameIn;
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) name = name.mid(1, name.size() - 2);
    name = ResourcePath(rt, name);
    // Native paths are shown to scripts in their Windows form.
    if (name.startsWith(u'/')) name = rt.paths().toWindows(name);
    else name.replace(u'/', u'\\');
    // A drive-qualified name is returned as it stands, without checking that it exists.
    if (name.contains(u':')) return name;
    if (FileExists(rt, name, 22)) {
        // A name found as given keeps its own folder part; a bare name gets the current directory
        // prefixed.
        if (name.contains(u'\\') || name.contains(u'/')) return name;
        QString cwd = rt.paths().currentDir();
        AddBackslash(cwd);
        return cwd + name;
    }
    if (name.isEmpty()) return name;

    QString scriptDir = SplitPath(rt.header.path).dir;
    // A script path without a backslash has no folder of its own, so the runtime's folder stands
    // in for it.
    if (!rt.header.path.contains(u'\\')) scriptDir = rt.services.runtimeDir;
    QStringList dirs{scriptDir, rt.services.runtimeDir, rt.paths().windowsDir(), rt.paths().systemDir()};
    // PATH entries are native directories on this system.
    for (const QString& p : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts))
        dirs << rt.paths().toWindows(p);
    for (QString dir : dirs) {
        if (dir.isEmpty()) continue;
        RemoveBackslash(dir);
        const QString candidate = dir + u'\\' + name;
        if (!FileExists(rt, candidate, 22)) continue;
        DirListing listing;
        DirEntry e;
        // The returned name is the entry as listed with mask 6, not as written; if that listing
        // yields nothing, the candidate is returned as built.
        if (listing.start(rt.paths(), candidate, 6) && listing.next(e)) return SplitPath(candidate).dir + e.name;
        return candidate;
    }
    // Not found anywhere: the name as converted above is returned, not an empty text.
    return name;
}

}  // namespace brenko
