// The names that read files, folders and disks: the group "DATEI.", the
// listing DATEIEN, ANZAHLDATEIEN, and the group "DISK." with its short
// forms DISKNAME, DISKTYP, DISKGRÖßE, DISKFREI and DISKSERIENNUMMER.
//
// None of them waits on a file that is no plain file: FIFOs and devices are
// probed without blocking and never read, and a content is read only up to
// kMaxContentBytes.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/InputFile.h"
#include "platform/Text.h"
#include "platform/Volumes.h"
#include "system/SystemNames.h"
#include "values/Limits.h"
#include "values/NumberText.h"
#include "core/SpecialNames.h"

namespace brenko {

namespace {

using R = Runtime;
using C = const PlaceholderCall;

// A content longer than this is not read: the reading fails.
constexpr int64_t kMaxContentBytes = int64_t(256) * 1024 * 1024;

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool statOf(const QString& native, struct stat& st) {
    return !native.isEmpty() && ::stat(QFile::encodeName(native).constData(), &st) == 0;
}

// The path with each existing component spelled as on disk; from the first
// component that cannot be found on, as written.
QString spelledAsOnDisk(Runtime& rt, const QString& path) {
    if (path.size() < 2 || path[1] != u':') return path;
    QString cur = rt.paths().toNative(path.left(2) + u'\\');
    if (cur.isEmpty()) return path;
    QString out = path.left(2);
    bool found = true;
    QString part;
    auto flush = [&] {
        if (found && part != u"." && part != u"..") {
            const QString exact = cur + u'/' + part;
            if (QFileInfo::exists(exact)) {
                cur = exact;
            } else {
                found = false;
                const QStringList names = QDir(cur).entryList(
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
                for (const QString& n : names) {
                    if (!equalsNoCase(n, part)) continue;
                    part = n;
                    cur += u'/' + n;
                    found = true;
                    break;
                }
            }
        } else if (found) {
            cur = QDir::cleanPath(cur + u'/' + part);
        }
        out += part;
        part.clear();
    };
    for (qsizetype i = 2; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c == u'\\' || c == u'/') {
            if (!part.isEmpty()) flush();
            out += u'\\';
        } else {
            part += c;
        }
    }
    if (!part.isEmpty()) flush();
    return out;
}

// The full path as the system completes a name: relative to the current
// directory, "." and ".." taken out.
QString fullPath(Runtime& rt, const QString& path) {
    QString full = path;
    const QString cwd = rt.paths().currentDir();
    if (full.size() >= 2 && full[1] == u':') {
        // a drive of its own
    } else if (full.startsWith(u'\\') || full.startsWith(u'/')) {
        full = cwd.left(2) + full;
    } else {
        full = cwd + (cwd.endsWith(u'\\') ? QString() : QStringLiteral("\\")) + full;
    }
    const QString drive = full.left(2);
    QStringList parts;
    for (const QString& p : full.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")))) {
        if (p.isEmpty() || p == u".") continue;
        if (p == u"..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << p;
    }
    QString out = drive + u'\\' + parts.join(u'\\');
    if ((full.endsWith(u'\\') || full.endsWith(u'/')) && !out.endsWith(u'\\')) out += u'\\';
    return out;
}

// Cannot be opened for writing: read-only (the owner may not write, which
// holds even for the superuser), refused, or locked by another process.
// Opened without truncating, creating or waiting. A FIFO or device is
// never opened (that would wake a waiting reader or start a device); the
// file commands refuse to write into one, so it counts as locked.
bool lockedForWriting(const QString& native, const struct stat& st) {
    if (!(st.st_mode & S_IWUSR) || !S_ISREG(st.st_mode)) return true;
    Fd f(::open(QFile::encodeName(native).constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (f.fd < 0) return true;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(f.fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Lines of a text file: CR LF or LF end a line, a last line without an end
// counts. Only plain files are read.
std::optional<int64_t> lineCount(const QString& native) {
    InputFile f;
    if (!f.open(native)) return std::nullopt;
    std::vector<char> buf(size_t(1) << 20);
    int64_t lines = 0;
    char last = '\n';
    for (;;) {
        const ssize_t n = ::read(f.fd(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const char* p = buf.data();
        const char* end = p + n;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))))) {
            ++lines;
            ++p;
        }
        last = buf[size_t(n) - 1];
    }
    return lines + (last != '\n' ? 1 : 0);
}

std::optional<QString> content(const QString& native) {
    InputFile f;
    if (!f.open(native) || f.size() > kMaxContentBytes) return std::nullopt;
    RequireTextLength(f.size());
    QByteArray bytes;
    if (!f.readAll(bytes, kMaxContentBytes)) return std::nullopt;
    // A file that grows while it is read gives what it held when opened.
    bytes.truncate(qsizetype(f.size()));
    return fromAnsi(bytes);
}

QDateTime modified(const struct stat& st) {
    return QDateTime::fromMSecsSinceEpoch(int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

void readFile(Runtime& rt, const PlaceholderCall& c, QString& v) {
    const QString property = c.name.mid(6);   // after "DATEI."
    if (property == u"ENDE") {
        v = NumberToText(rt.run.fileEnd);
        return;
    }
    const QString located = LocateFile(rt, c.argOrig);
    if (property == u"NAME") {
        v = located;
    } else if (property == u"DATEINAME") {
        v = SplitPath(located).name;
    } else if (property == u"PFAD") {
        v = SplitPath(fullPath(rt, located)).dir;
        AddBackslash(v);
    } else if (property == u"LANGERNAME" || property == u"KURZERNAME") {
        // There are no short names: the short form is the long one.
        // A folder named with its "\" is a folder all the same.
        QString probe = located;
        if (probe.size() > 3 && probe.endsWith(u'\\')) probe.chop(1);
        v = FileExists(rt, probe, 16) ? spelledAsOnDisk(rt, located) : located;
    } else if (property == u"EXISTIERT") {
        v = TruthToText(FileExists(rt, located, 22));
    } else if (property == u"GESPERRT") {
        struct stat st;
        const QString native = rt.paths().toNative(located);
        v = FileExists(rt, located, 22) && statOf(native, st) && lockedForWriting(native, st) ? QStringLiteral("1")
                                                                                              : QStringLiteral("0");
    } else if (property == u"ZEILENANZAHL") {
        const auto n = FileExists(rt, located, 6) ? lineCount(rt.paths().toNative(located)) : std::nullopt;
        v = QString::number(n.value_or(0));
    } else if (property == u"INHALT" || property == u"INHALT$") {
        if (auto text = content(rt.paths().toNative(located))) v = std::move(*text);
    } else {
        struct stat st;
        if (located.isEmpty() || !statOf(rt.paths().toNative(located), st)) return;   // the name shows the failure
        if (property == u"LÄNGE") v = QString::number(int64_t(st.st_size));
        else if (property == u"DATUM") v = FormatNumber(SerialFromDateTime(modified(st)), QStringLiteral("Short Date"));
        else if (property == u"ZEIT") v = FormatNumber(SerialFromDateTime(modified(st)), QStringLiteral("Long Time"));
        else if (property == u"ATTRIBUTE") {
            const int a = fileAttributes(rt.paths().toNative(located));
            if (a >= 0) v = QString::number(a);
        }
    }
}

// ---- DATEIEN and ANZAHLDATEIEN -----------------------------------------

int64_t wallNs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Timestamps of file systems move in steps of a few milliseconds: a folder
// changed this shortly before it was listed may change again without its
// time moving, so such a listing is not kept.
constexpr int64_t kTimestampStepNs = 20'000'000;

// The folder part of a pattern, as DirListing takes it apart.
QString folderOf(Runtime& rt, const QString& pattern, QString& name) {
    qsizetype cut = -1;
    for (qsizetype i = pattern.size() - 1; i >= 0; --i)
        if (pattern[i] == u'\\' || pattern[i] == u'/') {
            cut = i;
            break;
        }
    QString dir = cut >= 0 ? pattern.left(cut + 1) : QString();
    name = cut >= 0 ? pattern.mid(cut + 1) : pattern;
    if (cut < 0 && pattern.size() >= 2 && pattern[1] == u':') {
        dir = pattern.left(2);
        name = pattern.mid(2);
    }
    if (dir.isEmpty()) return QDir::currentPath();
    return rt.paths().toNative(dir.size() > 3 && !dir.startsWith(u'/') ? dir.chopped(1) : dir);
}

// The names of normal, hidden and system files that match the pattern, in
// listing order; kept while the folder stays unchanged.
const QStringList& filesMatching(Runtime& rt, FolderListing& l, const QString& pattern) {
    QString name;
    const QString folder = folderOf(rt, pattern, name);
    struct stat st;
    const bool known = statOf(folder, st);
    const int64_t changed = known ? int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -1;
    if (known && l.folder == folder && l.pattern == pattern && l.device == int64_t(st.st_dev) &&
        l.inode == int64_t(st.st_ino) && l.changedNs == changed && l.size == int64_t(st.st_size) &&
        l.listedNs - changed > kTimestampStepNs)
        return l.names;
    l = FolderListing();
    l.folder = folder;
    l.pattern = pattern;
    l.listedNs = wallNs();
    if (known) {
        l.device = int64_t(st.st_dev);
        l.inode = int64_t(st.st_ino);
        l.changedNs = changed;
        l.size = int64_t(st.st_size);
    }
    DirListing listing;
    if (listing.start(rt.paths(), pattern, 6)) {
        DirEntry e;
        while (listing.next(e)) l.names << e.name;
    }
    return l.names;
}

void readFiles(Runtime& rt, const PlaceholderCall& c, QString& v) {
    SystemNameState& s = SystemNames(rt);
    if (!c.argOrig.isEmpty()) {
        s.listPattern = c.argOrig;
        s.listCounter = 0;
        s.listActive = true;
    } else if (s.listActive) {
        ++s.listCounter;
    } else {
        return;
    }
    const QStringList& names = filesMatching(rt, s.listing, s.listPattern);
    if (s.listCounter < names.size()) v = names[s.listCounter];
    else s.listActive = false;
}

// ---- DISK. ----------------------------------------------------------------

QChar currentDrive(Runtime& rt) {
    const QString cwd = rt.paths().currentDir();
    return cwd.size() >= 2 && cwd[1] == u':' ? cwd[0] : QChar(u'C');
}

// A drive's root "X:\" as native path; empty when the text is no root or
// the drive is unmapped.
QString nativeRoot(Runtime& rt, const QString& root) {
    if (root.size() != 3 || !root[0].isLetter() || root[1] != u':' || root[2] != u'\\') return QString();
    const QString native = rt.paths().toNative(root);
    return !native.isEmpty() && QFileInfo(native).isDir() ? native : QString();
}

void readDisk(Runtime& rt, const QString& property, const QString& arg, QString& v) {
    QString root = arg;
    if (property == u"TYP") {
        if (root.isEmpty()) root = QString(currentDrive(rt)) + u':';
        AddBackslash(root);
        const QString native = nativeRoot(rt, root);
        if (native.isEmpty()) {
            v = QString::number(kDriveNoRoot);
            return;
        }
        const auto vol = VolumeOf(native);
        v = QString::number(vol ? vol->type : kDriveUnknown);
        return;
    }
    if (property == u"GRÖßE" || property == u"FREI") {
        if (root.isEmpty()) root = QString(currentDrive(rt)) + QStringLiteral(":\\");
        else if (root.size() == 1) root += QStringLiteral(":\\");
        // Any folder will do, as for the system's free-space query.
        const QString native = root.size() >= 2 && root[1] == u':' ? rt.paths().toNative(root) : QString();
        if (native.isEmpty() || !QFileInfo(native).isDir()) return;
        if (const auto vol = VolumeOf(native))
            v = QString::number(property == u"FREI" ? vol->freeBytes : vol->totalBytes);
        return;
    }
    if (property != u"NAME" && property != u"DATEISYSTEM" && property != u"DATEISYSTEMFLAGS" &&
        property != u"SERIENNUMMER")
        return;
    if (root.isEmpty()) root = currentDrive(rt);
    if (root.size() == 1) root += u':';
    AddBackslash(root);
    const QString native = nativeRoot(rt, root);
    if (native.isEmpty()) return;
    const auto vol = VolumeOf(native);
    if (!vol) return;
    if (property == u"NAME") v = vol->label;
    else if (property == u"DATEISYSTEM") v = upper(vol->fileSystem);
    // Case-sensitive search, case kept, Unicode names; read-only volume.
    else if (property == u"DATEISYSTEMFLAGS") v = QString::number(7 | (vol->readOnly ? 0x80000 : 0));
    else v = QString::number(vol->serial);
}

}  // namespace

void registerFileInfoNames(NameTables& names) {
    names.addReader(QStringLiteral("DATEI."), readFile);
    names.addReader(QStringLiteral("DATEIEN"), readFiles);
    names.addReader(QStringLiteral("ANZAHLDATEIEN"), [](R& rt, C& c, QString& v) {
        if (c.argOrig.isEmpty()) v = QStringLiteral("0");
        else v = QString::number(filesMatching(rt, SystemNames(rt).counted, c.argOrig).size());
    });
    names.addReader(QStringLiteral("DISK."), [](R& rt, C& c, QString& v) { readDisk(rt, c.name.mid(5), c.arg, v); });
    for (const char16_t* key : {u"DISKNAME", u"DISKTYP", u"DISKGRÖßE", u"DISKFREI", u"DISKSERIENNUMMER"})
        names.addReader(QString::fromUtf16(key), [](R& rt, C& c, QString& v) { readDisk(rt, c.name.mid(4), c.arg, v); });
}

}  // namespace brenko
