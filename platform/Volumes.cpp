#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/statvfs.h>

namespace brenko {

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes as octal escapes.
QString unescapeOctal(const QString& s) {
    if (!s.contains(u'\\')) return s;
    QByteArray out;
    const QByteArray in = s.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size()) {
            bool ok = false;
            const int v = in.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && v < 256) {
                out += char(v);
                i += 3;
                continue;
            }
        }
        out += in[i];
    }
    return QString::fromUtf8(out);
}

// /dev/disk/by-label names write unsafe characters as "\xNN".
QString unescapeHex(const QString& s) {
    if (!s.contains(u"\\x")) return s;
    QByteArray out;
    const QByteArray in = s.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(v);
                i += 3;
                continue;
            }
        }
        out += in[i];
    }
    return QString::fromUtf8(out);
}

bool under(const QString& path, const QString& mountPoint) {
    if (mountPoint == u"/") return path.startsWith(u'/');
    return path == mountPoint || path.startsWith(mountPoint + u'/');
}

QString labelOf(const QString& source) {
    if (!source.startsWith(u"/dev/")) return QString();
    const QString device = QFileInfo(source).canonicalFilePath();
    if (device.isEmpty()) return QString();
    const QDir byLabel(QStringLiteral("/dev/disk/by-label"));
    for (const QString& n : byLabel.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (QFileInfo(byLabel.filePath(n)).canonicalFilePath() == device) return unescapeHex(n);
    return QString();
}

bool removable(const QString& source) {
    if (!source.startsWith(u"/dev/")) return false;
    const QString device = QFileInfo(QFileInfo(source).canonicalFilePath()).fileName();
    if (device.isEmpty()) return false;
    QString dir = QStringLiteral("/sys/class/block/") + device;
    // A partition's flag is its disk's.
    if (QFile::exists(dir + QStringLiteral("/partition"))) dir = QFileInfo(dir).canonicalFilePath() + QStringLiteral("/..");
    QFile f(dir + QStringLiteral("/removable"));
    return f.open(QIODevice::ReadOnly) && f.read(1) == "1";
}

}  // namespace

int DriveTypeOfFileSystem(const QString& fs) {
    static const char* const kRemote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "9p",
                                          "afs", "ncpfs", "davfs", "fuse.davfs2"};
    for (const char* r : kRemote)
        if (fs == QLatin1String(r)) return kDriveRemote;
    if (fs == u"iso9660" || fs == u"udf") return kDriveCdRom;
    if (fs == u"tmpfs" || fs == u"ramfs") return kDriveRamDisk;
    return kDriveFixed;
}

bool FindMount(const QString& text, const QString& path, MountEntry& out) {
    int best = -1;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const QStringList f = line.split(u' ');
        const qsizetype dash = f.indexOf(QStringLiteral("-"), 6);
        if (f.size() < 6 || dash < 0 || dash + 2 >= f.size()) continue;
        const QString mountPoint = unescapeOctal(f[4]);
        if (!under(path, mountPoint) || mountPoint.size() < best) continue;
        best = int(mountPoint.size());
        out.mountPoint = mountPoint;
        out.fileSystem = f[dash + 1];
        out.source = unescapeOctal(f[dash + 2]);
        out.readOnly = f[5].split(u',').contains(QStringLiteral("ro"));
    }
    return best >= 0;
}

std::optional<VolumeInfo> VolumeOf(const QString& nativeDir) {
    struct statvfs st;
    if (::statvfs(QFile::encodeName(nativeDir).constData(), &st) != 0) return std::nullopt;
    VolumeInfo v;
    v.totalBytes = uint64_t(st.f_blocks) * st.f_frsize;
    v.freeBytes = uint64_t(st.f_bfree) * st.f_frsize;
    v.serial = int32_t(uint32_t(st.f_fsid & 0xFFFFFFFFu));
    v.readOnly = st.f_flag & ST_RDONLY;
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    MountEntry m;
    if (f.open(QIODevice::ReadOnly) && FindMount(QString::fromUtf8(f.readAll()), QFileInfo(nativeDir).canonicalFilePath(), m)) {
        v.fileSystem = m.fileSystem;
        v.source = m.source;
        v.readOnly = v.readOnly || m.readOnly;
        v.type = DriveTypeOfFileSystem(m.fileSystem);
        if (v.type == kDriveFixed && removable(m.source)) v.type = kDriveRemovable;
        v.label = labelOf(m.source);
    }
    return v;
}

}  // namespace brenko
