#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/FileWrite.h"

namespace brenko {

namespace {

constexpr size_t kBufferSize = 1 << 20;

// The bytes from in's offset to its end, appended at out's offset.
// copy_file_range lets the kernel (or the file system: reflinks, server-side
// copies) do the work; where it cannot, a plain read and write loop goes on
// from where it stopped.
int copyBytes(int in, int out, qint64 expected) {
    bool useRange = true;
    qint64 copied = 0;
    std::vector<char> buffer;
    for (;;) {
        if (useRange) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n > 0) {
                copied += n;
                continue;
            }
            // Some file systems claim an empty file where there are bytes.
            if (n == 0 && copied >= expected) return 0;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF && errno != EPERM)
                return errno;
            useRange = false;
            buffer.resize(kBufferSize);
        }
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (!WriteAll(out, buffer.data(), n)) return errno;
        copied += n;
    }
}

int removeAt(int dirfd, const char* name) {
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirfd, name, 0) == 0 ? 0 : errno;
    // Its entries must go, so the directory must let us list and change it.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) ::fchmodat(dirfd, name, (st.st_mode & 07777) | S_IRWXU, 0);
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    std::vector<QByteArray> names;
    {
        const int listfd = ::dup(fd);
        DIR* d = listfd < 0 ? nullptr : ::fdopendir(listfd);
        if (!d) {
            const int e = errno;
            if (listfd >= 0) ::close(listfd);
            ::close(fd);
            return e;
        }
        while (dirent* e = ::readdir(d)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            names.emplace_back(n);
        }
        ::closedir(d);
    }
    for (const QByteArray& n : names) {
        const int e = removeAt(fd, n.constData());
        if (e != 0 && e != ENOENT) {
            ::close(fd);
            return e;
        }
    }
    ::close(fd);
    return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

struct ParentAndName {
    QByteArray parent;
    QByteArray name;
};

ParentAndName splitNative(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return {QByteArray("."), path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

// The real path of path, or of its nearest existing parent followed by the
// rest as written.
QByteArray realOrNearest(const QByteArray& path) {
    char buf[PATH_MAX];
    if (::realpath(path.constData(), buf)) return QByteArray(buf);
    const ParentAndName pn = splitNative(path);
    if (pn.parent == path || pn.name.isEmpty()) return path;
    return realOrNearest(pn.parent) + '/' + pn.name;
}

}  // namespace

int CopyFileReplacing(const QByteArray& source, const QByteArray& target, bool sweep) {
    // Without blocking: a pipe would wait for a writer for good.
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) return errno;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    struct stat s;
    if (::fstat(in, &s) != 0) return errno;
    if (S_ISDIR(s.st_mode)) return EISDIR;
    if (!S_ISREG(s.st_mode)) return EINVAL;   // a device could never end
    struct stat t;
    if (::lstat(target.constData(), &t) == 0) {
        if (S_ISLNK(t.st_mode) && ::stat(target.constData(), &t) != 0) t = {};
        if (t.st_dev == s.st_dev && t.st_ino == s.st_ino) return kSameFile;
        if (S_ISDIR(t.st_mode)) return EISDIR;
        if (S_ISREG(t.st_mode) && !(t.st_mode & S_IWUSR)) return EACCES;
    }
    if (s.st_size >= qint64(kBufferSize)) ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    ReplacementFile out;
    int err = 0;
    if (!out.open(target, err, ReplaceOptions{false, false, false, sweep})) return err;
    err = copyBytes(in, out.descriptor(), qint64(s.st_size));
    if (err == 0 && ::fchmod(out.descriptor(), s.st_mode & 0777) != 0) err = errno;
    const struct timespec times[2] = {s.st_atim, s.st_mtim};
    if (err == 0 && ::futimens(out.descriptor(), times) != 0) err = errno;
    if (err != 0) {
        out.discard();
        return err;
    }
    return out.commit(err) ? 0 : err;
}

int RemoveTree(const QByteArray& path) {
    const ParentAndName pn = splitNative(path);
    if (pn.name.isEmpty() || pn.name == "." || pn.name == "..") return EINVAL;
    const int dirfd = ::open(pn.parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return errno;
    const int e = removeAt(dirfd, pn.name.constData());
    ::close(dirfd);
    return e;
}

int MoveToTrash(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return errno;
    const QString name = QFile::decodeName(path);
    if (QFile::encodeName(name) != path) return EILSEQ;   // the trash is reached by text paths only
    // Without a home trash to move into, Qt would fall back to a place of its
    // own; so it exists before we ask (private to the user, as the trash is).
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (home.isEmpty()) return ENOENT;
    for (const char* sub : {"/Trash/files", "/Trash/info"}) {
        const QString dir = home + QLatin1String(sub);
        if (!QDir().mkpath(dir)) return EACCES;
        ::chmod(QFile::encodeName(home + QStringLiteral("/Trash")).constData(), 0700);
    }
    if (QFile::moveToTrash(name)) return 0;
    return ::lstat(path.constData(), &st) != 0 ? ENOENT : EACCES;
}

int RenameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: look first (a race nobody can win here).
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

int SetReadOnly(const QByteArray& path, bool readOnly) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) return 0;
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    if (mode == (st.st_mode & 07777)) return 0;
    return ::chmod(path.constData(), mode) == 0 ? 0 : errno;
}

bool IsSameOrInside(const QByteArray& path, const QByteArray& dir) {
    const QByteArray p = realOrNearest(path);
    QByteArray d = realOrNearest(dir);
    if (p == d) return true;
    if (!d.endsWith('/')) d += '/';
    return p.startsWith(d);
}

}  // namespace brenko
