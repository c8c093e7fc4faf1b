/*
 * Maps Windows-style paths with drive letters onto native paths and back, resolving each component
 * case-insensitively against what exists on disk, and lists folders for wildcard patterns. A
 * PathLayer holds a letter-to-root table, with C under the prefix and Z at the file system root,
 * and creates C's skeleton folders on first use. toNative resolves components from a drive root,
 * the current directory or /, and toWindows picks the longest matching root. DirListing resolves a
 * pattern once, collects the matching entries with their attributes, then hands them out in name
 * order.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Text.h"

namespace brenko {

namespace {

// The entries of a folder named part in any case, read plainly: most
// lookups find one or none and need no sorted listing.
QStringList namesNoCase(const QString& folder, const QString& part) {
    QStringList out;
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    if (!d) return out;
    while (const dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        const QString n = QFile::decodeName(e->d_name);
        if (equalsNoCase(n, part)) out << n;
    }
    ::closedir(d);
    return out;
}

QString defaultPrefix() {
    // BRENKO_PREFIX wins, then XDG_DATA_HOME/brenko, then ~/.local/share/brenko.
    QByteArray p = qgetenv("BRENKO_PREFIX");
    if (!p.isEmpty()) return QString::fromLocal8Bit(p);
    QByteArray x = qgetenv("XDG_DATA_HOME");
    if (!x.isEmpty()) return QString::fromLocal8Bit(x) + QStringLiteral("/brenko");
    return QDir::homePath() + QStringLiteral("/.local/share/brenko");
}

QStringList splitParts(const QString& s) {
    QStringList parts;
    QString cur;
    // Both separators split and empty components are dropped, so "\A//B\" gives A and B.
    for (QChar c : s) {
        if (c == u'\\' || c == u'/') {
            if (!cur.isEmpty()) parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty()) parts << cur;
    return parts;
}

bool hasWildcard(const QString& s) { return s.contains(u'*') || s.contains(u'?'); }

bool matchFrom(const QString& p, qsizetype pi, const QString& n, qsizetype ni) {
    while (pi < p.size()) {
        QChar c = p[pi];
        if (c == u'*') {
            while (pi < p.size() && p[pi] == u'*') ++pi;
            if (pi == p.size()) return true;
            for (qsizetype k = ni; k <= n.size(); ++k)
                if (matchFrom(p, pi, n, k)) return true;
            return false;
        }
        if (ni >= n.size()) {
            // Trailing "." and "?" may match nothing, as on Windows ("*.*").
            if (c == u'.' || c == u'?') { ++pi; continue; }
            return false;
        }
        // '?' takes any one character, and other characters compare after upperAnsi, so "a?.TXT"
        // matches "AB.txt".
        if (c != u'?' && upperAnsi(c) != upperAnsi(n[ni])) return false;
        ++pi;
        ++ni;
    }
    return ni == n.size();
}

}  // namespace

bool matchFileName(const QString& pattern, const QString& name) {
    // Both catch-all patterns match every name, including names without a dot, without the
    // recursive walk.
    if (pattern == u"*.*" || pattern == u"*") return true;
    return matchFrom(pattern, 0, name, 0);
}

namespace {

// The attributes of the entry (a link's target's), with its size; -1 when
// it is gone. base is the entry's name.
int statAttributes(const QString& native, QStringView base, qint64& size) {
    struct stat st;
    QByteArray n = QFile::encodeName(native);
    // lstat runs first so that the link itself must exist; a link is then followed, and one whose
    // target is gone counts as gone.
    if (::lstat(n.constData(), &st) != 0) return -1;
    if (S_ISLNK(st.st_mode) && ::stat(n.constData(), &st) != 0) return -1;
    int a = 0;
    // Bit 1 means the owner may not write, bit 2 marks dot names other than . and .., bit 16 marks
    // folders and bit 32 marks everything else; a folder's size is reported as 0.
    if (!(st.st_mode & S_IWUSR)) a |= 1;
    if (base.startsWith(u'.') && base != u"." && base != u"..") a |= 2;
    if (S_ISDIR(st.st_mode)) a |= 16;
    else a |= 32;
    size = (a & 16) ? 0 : qint64(st.st_size);
    return a;
}

}  // namespace

int fileAttributes(const QString& native) {
    qint64 size = 0;
    return statAttributes(native, QStringView(native).mid(native.lastIndexOf(u'/') + 1), size);
}

PathLayer::PathLayer() : PathLayer(defaultPrefix()) {}

PathLayer::PathLayer(const QString& prefix) : prefix_(QDir::cleanPath(prefix)) {
    // C lives under the cleaned prefix and Z is the native root; further letters come from
    // mapDrive.
    drives_[u'C'] = prefix_ + QStringLiteral("/drive_c");
    drives_[u'Z'] = QStringLiteral("/");
}

QString PathLayer::driveC() const {
    ensureDriveC();
    return drives_.at(u'C');
}

void PathLayer::ensureDriveC() const {
    // The folders are created on the first call only; later calls return at once.
    if (driveCReady_) return;
    const QString c = drives_.at(u'C');
    QDir().mkpath(c + QStringLiteral("/WINDOWS/SYSTEM32"));
    QDir().mkpath(c + QStringLiteral("/TEMP"));
    driveCReady_ = true;
}

void PathLayer::mapDrive(QChar letter, const QString& nativeRoot) {
    // Letters are stored upper-case, so mapDrive(u'd', ...) and hasDrive(u'D') agree.
    drives_[upperAnsi(letter)] = QDir::cleanPath(nativeRoot);
}

bool PathLayer::hasDrive(QChar letter) const { return drives_.count(upperAnsi(letter)) != 0; }

QString PathLayer::resolveFrom(const QString& nativeRoot, const QStringList& parts) const {
    // A path that exists as written matches exactly in every component:
    // one look at the file system instead of one per component.
    bool plain = !parts.isEmpty();
    // A '.', '..' or wildcard component rules out the single access check, as does an empty list,
    // which leaves the root itself.
    for (const QString& part : parts)
        if (part == u"." || part == u".." || hasWildcard(part)) plain = false;
    if (plain) {
        QString whole = nativeRoot;
        for (const QString& part : parts) {
            if (!whole.endsWith(u'/')) whole += u'/';
            whole += part;
        }
        if (::access(QFile::encodeName(whole).constData(), F_OK) == 0) return whole;
    }
    QString cur = nativeRoot;
    bool exists = true;
    for (const QString& part : parts) {
        if (part == u".") continue;
        if (part == u"..") {
            // '..' moves to the parent of the result built so far.
            cur = QFileInfo(cur).path();
            continue;
        }
        QString next = cur.endsWith(u'/') ? cur + part : cur + u'/' + part;
        // Once a component is missing, exists stays false and the remaining components are
        // appended as written without listing folders; wildcard components are always appended
        // unchanged.
        if (exists && !hasWildcard(part) && !QFileInfo::exists(next)) {
            // Exact name missing: take the first case-insensitive match in sorted order.
            QStringList names = namesNoCase(cur, part);
            // With more than one case-insensitive match, the folder is read sorted by name, so the
            // choice does not depend on directory order.
            if (names.size() > 1)
                names = QDir(cur).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
            auto it = std::find_if(names.begin(), names.end(),
                                   [&](const QString& n) { return equalsNoCase(n, part); });
            if (it != names.end()) next = cur.endsWith(u'/') ? cur + *it : cur + u'/' + *it;
            else exists = false;
        }
        cur = next;
    }
    return cur;
}

QString PathLayer::toNative(const QString& path) const {
    if (path.isEmpty()) return QDir::currentPath();
    if (path.startsWith(u'/')) {
        // A native path stays native; only its case is resolved.
        return resolveFrom(QStringLiteral("/"), splitParts(path));
    }
    if (path.size() >= 2 && path[1] == u':') {
        QChar letter = upperAnsi(path[0]);
        auto it = drives_.find(letter);
        // An unmapped letter gives an empty path, which setCurrentDir and DirListing treat as
        // failure.
        if (it == drives_.end()) return QString();
        if (letter == u'C') ensureDriveC();
        QString rest = path.mid(2);
        if (!rest.startsWith(u'\\') && !rest.startsWith(u'/')) {
            // "C:NAME": relative to the current directory when it is on that drive.
            QString cwd = currentDir();
            // For example, with the current directory at C:\WORK, "c:a.txt" becomes
            // "C:\WORK\a.txt"; when the current directory is on another drive, the path resolves
            // from this drive's root.
            if (cwd.size() >= 2 && upperAnsi(cwd[0]) == letter) return toNative(cwd + u'\\' + rest);
        }
        return resolveFrom(it->second, splitParts(rest));
    }
    if (path.startsWith(u"\\\\")) return QString();  // UNC shares are not reachable
    if (path.startsWith(u'\\')) {
        QString cwd = currentDir();
        // A rooted path without a letter takes the current drive, so "\TEMP" with the current
        // directory on C becomes "C:\TEMP".
        return toNative(cwd.left(2) + path);
    }
    return resolveFrom(QDir::currentPath(), splitParts(path));
}

QString PathLayer::toWindows(const QString& native) const {
    QString clean = QDir::cleanPath(native);
    // The longest matching drive root wins, so C: beats Z: for paths inside it.
    QChar best;
    qsizetype bestLen = -1;
    for (const auto& [letter, root] : drives_) {
        // Z is skipped here and serves only as the fallback, because its root would match every
        // path.
        if (letter == u'Z') continue;
        if ((clean == root || clean.startsWith(root + u'/')) && root.size() > bestLen) {
            best = letter;
            bestLen = root.size();
        }
    }
    QString rest;
    QString result;
    if (bestLen >= 0) {
        rest = clean.mid(bestLen);
        result = QString(best) + u':';
    } else {
        rest = clean;
        result = QStringLiteral("Z:");
    }
    rest.replace(u'/', u'\\');
    // A drive root gives "C:\" rather than "C:". For example, with prefix /p, "/p/drive_c/TEMP"
    // gives "C:\TEMP" and "/tmp" gives "Z:\tmp".
    if (rest.isEmpty()) rest = QStringLiteral("\\");
    return result + rest;
}

QString PathLayer::currentDir() const {
    QString w = toWindows(QDir::currentPath());
    // A trailing backslash is dropped except from a three-character root such as "C:\".
    if (w.size() > 3 && w.endsWith(u'\\')) w.chop(1);
    return w;
}

bool PathLayer::setCurrentDir(const QString& path) {
    QString n = toNative(path);
    return !n.isEmpty() && QDir::setCurrent(n);
}

bool DirListing::start(const PathLayer& paths, const QString& pattern, int mask) {
    clear();
    if (pattern.isEmpty()) return false;
    // Split into directory and last component; the last may hold wildcards.
    qsizetype cut = -1;
    for (qsizetype i = pattern.size() - 1; i >= 0; --i)
        if (pattern[i] == u'\\' || pattern[i] == u'/') { cut = i; break; }
    QString dirPart = cut >= 0 ? pattern.left(cut + 1) : QString();
    QString name = cut >= 0 ? pattern.mid(cut + 1) : pattern;
    // A pattern like "C:*.TXT" has no separator, so its drive letter becomes the folder part.
    if (cut < 0 && pattern.size() >= 2 && pattern[1] == u':') {
        dirPart = pattern.left(2);
        name = pattern.mid(2);
    }
    if (name.isEmpty()) return false;  // "C:\DIR\" lists nothing, as on Windows
    auto accept = [&](const QString& entryName, const QString& native) {
        qint64 size = 0;
        const int attr = statAttributes(native, entryName, size);
        if (attr < 0) return;
        // Hidden, system and directory entries need their bit in the mask.
        if ((attr & 2) && !(mask & 2)) return;
        if ((attr & 4) && !(mask & 4)) return;
        if ((attr & 16) && !(mask & 16)) return;
        entries_.push_back(DirEntry{entryName, attr, size});
    };
    if (!hasWildcard(name)) {
        // One name: no folder to read, and its path resolved once.
        const QString native = paths.toNative(dirPart + name);
        if (native.isEmpty()) return false;
        // The entry name is taken from the resolved path, so it carries the case found on disk.
        accept(native.mid(native.lastIndexOf(u'/') + 1), native);
        return !entries_.empty();
    }
    QString dirNative;
    if (dirPart.isEmpty()) dirNative = QDir::currentPath();
    else if (dirPart == u"/" || (dirPart.size() == 3 && dirPart[1] == u':')) dirNative = paths.toNative(dirPart);
    else dirNative = paths.toNative(dirPart.left(dirPart.size() - (dirPart.size() > 1 ? 1 : 0)));
    if (dirNative.isEmpty()) return false;
    QDir d(dirNative);
    if (!d.exists()) return false;
    // Entries come sorted by name, hidden and system ones included, so next() hands them out in
    // that order.
    const QStringList names = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
    for (const QString& n : names)
        if (matchFileName(name, n)) accept(n, d.filePath(n));
    return !entries_.empty();
}

bool DirListing::next(DirEntry& out) {
    // Each entry is handed out once; after the last one, next keeps returning false.
    if (pos_ >= entries_.size()) return false;
    out = entries_[pos_++];
    return true;
}

}  // namespace brenko
