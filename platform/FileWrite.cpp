/*
 * Writes a file under a temporary identity in its target's directory and gives it the target's
 * name only once it is complete, so readers see either the old file or the whole new one.
 * ReplacementFile::open resolves the directory and prefers an unnamed O_TMPFILE file, falling back
 * to a dot-prefixed name with a random part. write buffers bytes, flush hands them to the
 * descriptor, and commit links or renames the result into place; discard releases descriptors and
 * any named temporary. Temporaries left by killed writers are swept by name, owner and age.
 */
#include "platform/FileWrite.h"

#include "platform/InputFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenko {

namespace {

// write keeps up to this many bytes in memory before handing them to the descriptor.
constexpr qsizetype kChunk = 256 * 1024;
constexpr int kNameTries = 100;
const QByteArray kTempSuffix(".brenko-tmp");

// When this process began writing files; strays older than that (with a
// margin for a writer that started just before us) are nobody's any more.
time_t firstWriteTime() {
    // Fixed at the first call; open and sweepDirectory call this before creating anything, so no
    // temporary of this process is older than it.
    static const time_t t = ::time(nullptr);
    return t;
}
constexpr time_t kStrayMarginSeconds = 10;

QByteArray randomPart() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray r(6, 'x');
    // sizeof counts the terminating NUL, so the draw covers only the 62 letters and digits.
    for (char& c : r) c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return r;
}

// The temporary name holds the file's name, cut where the whole would be
// longer than a name may be.
constexpr qsizetype kMaxName = 255;
QByteArray nameInTemp(const QByteArray& name) {
    // Leaves room for the leading dot, the dot before the random part, its 6 characters and the
    // 11-byte suffix: 255 − 19 = 236, so a 300-byte name keeps its first 236 bytes and its
    // temporary name is exactly 255.
    return name.left(kMaxName - (1 + 1 + 6 + kTempSuffix.size()));
}

QByteArray tempNameFor(const QByteArray& name) { return '.' + nameInTemp(name) + '.' + randomPart() + kTempSuffix; }

}  // namespace

// Loops because write may take fewer bytes than asked; an interrupted call is retried, and on
// false errno still holds the cause.
bool WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool PwriteAll(int fd, const char* data, qsizetype size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
        // Each round writes at the advanced offset and leaves the descriptor's own position
        // untouched.
        at += n;
    }
    return true;
}

bool ReplacementFile::isTempNameOf(const QByteArray& candidate, const QByteArray& name) {
    const QByteArray kept = nameInTemp(name);
    // The exact length rules out temporaries of other names sharing the prefix: for name "a",
    // ".a.b.XXXXXX.brenko-tmp" belongs to "a.b" and is too long.
    const qsizetype expected = 1 + kept.size() + 1 + 6 + kTempSuffix.size();
    return candidate.size() == expected && candidate.startsWith('.' + kept + '.') && candidate.endsWith(kTempSuffix);
}

namespace {

// Removes the strays in dirfd whose names pass isStray: ours, regular, and
// older than this process's writes.
template <class Pred>
void removeStraysIn(int dirfd, Pred isStray) {
    // Duplicated because closedir closes the descriptor it was given, while the caller's dirfd is
    // still needed for fstatat and unlinkat.
    const int dupfd = ::dup(dirfd);
    if (dupfd < 0) return;
    DIR* dir = ::fdopendir(dupfd);
    if (!dir) {
        ::close(dupfd);
        return;
    }
    const time_t before = firstWriteTime() - kStrayMarginSeconds;
    while (dirent* e = ::readdir(dir)) {
        const QByteArray n(e->d_name);
        if (!isStray(n)) continue;
        struct stat st;
        if (::fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // Another user's file, or one written within the margin of this process's start, may still
        // belong to a live writer, so it stays.
        if (st.st_uid == ::geteuid() && st.st_mtime < before) ::unlinkat(dirfd, e->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

void ReplacementFile::removeStrays() {
    removeStraysIn(dirfd_, [this](const QByteArray& n) { return isTempNameOf(n, name_); });
}

void ReplacementFile::sweepDirectory(const QByteArray& nativeDir) {
    firstWriteTime();
    const int dirfd = ::open(nativeDir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return;
    // ".NAME.XXXXXX.brenko-tmp" for any NAME.
    removeStraysIn(dirfd, [](const QByteArray& n) {
        const qsizetype tail = 1 + 6 + kTempSuffix.size();
        // Example: ".a.Xy12Ab.brenko-tmp" has 20 bytes, more than 19, and its dot at index 20 − 18
        // = 2 marks where the random part starts.
        return n.size() > 1 + tail && n.startsWith('.') && n.endsWith(kTempSuffix) && n[n.size() - tail] == '.';
    });
    ::close(dirfd);
}

bool ReplacementFile::openNamed(int& err) {
    for (int i = 0; i < kNameTries; ++i) {
        tmp_ = tempNameFor(name_);
        // O_EXCL makes an existing name fail with EEXIST, so a clash only leads to another try and
        // never opens someone else's file.
        fd_ = ::openat(dirfd_, tmp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return true;
        if (errno != EEXIST) break;
    }
    // After 100 clashes err is EEXIST; any other failure stops the loop at once with its own
    // errno.
    err = errno;
    tmp_.clear();
    return false;
}

bool ReplacementFile::open(const QString& nativePath, int& err, const ReplaceOptions& options) {
    return open(QFile::encodeName(nativePath), err, options);
}

bool ReplacementFile::open(const QByteArray& nativePath, int& err, const ReplaceOptions& options) {
    // Releases whatever an earlier open left, so one object can be opened again.
    discard();
    firstWriteTime();
    durable_ = options.durable;
    QByteArray path = nativePath;
    // A folder, FIFO or device is never replaced by an ordinary file.
    if (!IsReplaceableTarget(path, err)) return false;
    struct stat st;
    char resolved[PATH_MAX];
    // With followLink, the link's resolved target is what gets replaced, in its own directory;
    // otherwise the link itself is replaced.
    if (options.followLink && ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(path.constData(), resolved))
        path = resolved;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : path.left(slash));
    name_ = slash < 0 ? path : path.mid(slash + 1);
    dirfd_ = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd_ < 0) {
        // Example: writing to "missing/x" reports ENOTDIR rather than ENOENT.
        err = errno == ENOENT ? ENOTDIR : errno;   // a missing folder is a missing path
        return false;
    }
    if (options.sweep) removeStrays();
    // fstatat without flags follows a link, so the kept mode and owner are the target's.
    const bool existed = options.keepMode && ::fstatat(dirfd_, name_.constData(), &st, 0) == 0;
    // Checked once per process, because an unnamed file can only get a name later through
    // /proc/self/fd.
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    if (procFds) fd_ = ::openat(dirfd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = fd_ >= 0;
    if (!unnamed_ && !openNamed(err)) return false;
    if (existed) {
        if (::fchmod(fd_, st.st_mode & 07777) != 0) {
            err = errno;
            discard();
            return false;
        }
        // Ownership is copied on a best-effort basis; if fchown fails, the file keeps this
        // process's owner.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) (void)::fchown(fd_, st.st_uid, st.st_gid);
    }
    return true;
}

bool ReplacementFile::write(QByteArrayView bytes) {
    out_.append(bytes);
    // Bytes gather until 256 KiB; flush empties the buffer even when the write fails.
    return out_.size() < kChunk || flush();
}

bool ReplacementFile::flush() {
    if (out_.isEmpty()) return true;
    const bool ok = WriteAll(fd_, out_.constData(), out_.size());
    out_.clear();
    return ok;
}

bool ReplacementFile::commit(int& err) {
    auto failed = [&] {
        err = errno;
        discard();
        return false;
    };
    if (fd_ < 0) {
        errno = EBADF;
        return failed();
    }
    // With durable set, the data reaches the disk before any name points at it.
    if (!flush() || (durable_ && ::fsync(fd_) != 0)) return failed();
    if (unnamed_) {
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd_);
        // Where nothing has the name yet, the complete file takes it at
        // once: linking never replaces, so a file that appeared meanwhile
        // is replaced the ordinary way below.
        if (::linkat(AT_FDCWD, proc.constData(), dirfd_, name_.constData(), AT_SYMLINK_FOLLOW) == 0) {
            // fd_ is cleared before close, so discard in failed() never closes the same descriptor
            // twice.
            const int fd = fd_;
            fd_ = -1;
            if (::close(fd) != 0) return failed();
            if (durable_) ::fsync(dirfd_);
            discard();
            return true;
        }
        // Give the complete file a name of its own, then the real one.
        int e = EEXIST;
        // Retries only while the random name clashes; tmp_ then names the link that the rename
        // below moves over the target.
        for (int i = 0; i < kNameTries && e == EEXIST; ++i) {
            const QByteArray candidate = tempNameFor(name_);
            e = ::linkat(AT_FDCWD, proc.constData(), dirfd_, candidate.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
            if (e == 0) tmp_ = candidate;
        }
        if (e != 0) {
            errno = e;
            return failed();
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return failed();
    // renameat replaces an existing target in one step, which the linkat above cannot do.
    if (::renameat(dirfd_, tmp_.constData(), dirfd_, name_.constData()) != 0) return failed();
    tmp_.clear();
    if (durable_) ::fsync(dirfd_);   // makes the rename durable; the file is whole either way
    discard();
    return true;
}

void ReplacementFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Only a named temporary needs unlinking; an unnamed one vanishes with its last descriptor.
    if (!tmp_.isEmpty() && dirfd_ >= 0) ::unlinkat(dirfd_, tmp_.constData(), 0);
    tmp_.clear();
    out_.clear();
    if (dirfd_ >= 0) ::close(dirfd_);
    dirfd_ = -1;
}

}  // namespace brenko
