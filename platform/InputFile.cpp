#include "platform/InputFile.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenko {

namespace {

// sig_atomic_t semantics with a lock-free atomic: written from a signal handler.
std::atomic<int> gStop{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr qsizetype kChunk = 1 << 20;

}  // namespace

void RequestStop() {
    gStop.store(1, std::memory_order_relaxed);
}

bool StopRequested() {
    return gStop.load(std::memory_order_relaxed) != 0;
}

void ClearStopRequest() {
    gStop.store(0, std::memory_order_relaxed);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept {
    *this = std::move(other);
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        size_ = other.size_;
        regular_ = other.regular_;
        error_ = other.error_;
        sysErr_ = other.sysErr_;
        other.fd_ = -1;
    }
    return *this;
}

void InputFile::fail(InputError e, int err) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    error_ = e;
    sysErr_ = err;
}

bool InputFile::open(const QString& nativePath, bool allowDevices) {
    return open(QFile::encodeName(nativePath), allowDevices);
}

bool InputFile::open(const QByteArray& nativePath, bool allowDevices) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    error_ = InputError::None;
    sysErr_ = 0;
    size_ = 0;
    regular_ = false;
    if (nativePath.isEmpty()) {
        fail(InputError::Missing, ENOENT);
        return false;
    }
    // Look before opening: opening a device can act on it (a tape rewinds,
    // a modem line is raised, a watchdog starts), so a refused one is never
    // opened. The check after the open covers a swap in between.
    struct stat st;
    if (::stat(nativePath.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) &&
        !(allowDevices && S_ISCHR(st.st_mode))) {
        fail(InputError::NotRegular, ENODEV);
        return false;
    }
    // O_NONBLOCK: opening a FIFO without a writer would wait for one.
    fd_ = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        const int err = errno;
        fail(err == ENOENT || err == ENOTDIR ? InputError::Missing : err == EISDIR ? InputError::Directory
                                                                                   : InputError::Failed,
             err);
        return false;
    }
    if (::fstat(fd_, &st) != 0) {
        fail(InputError::Failed, errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        fail(InputError::Directory, EISDIR);
        return false;
    }
    regular_ = S_ISREG(st.st_mode);
    if (!regular_ && !(allowDevices && S_ISCHR(st.st_mode))) {
        fail(InputError::NotRegular, ENODEV);
        return false;
    }
    size_ = regular_ ? qint64(st.st_size) : 0;
    if (regular_) {
        // Reads of a regular file never wait; blocking mode keeps callers simple.
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
    return true;
}

bool InputFile::readAll(QByteArray& out, qint64 maxBytes) {
    out.clear();
    if (fd_ < 0) {
        if (error_ == InputError::None) fail(InputError::Failed, EBADF);
        return false;
    }
    if (regular_ && size_ > maxBytes) {
        fail(InputError::TooLarge, EFBIG);
        return false;
    }
    if (regular_) out.reserve(qsizetype(size_));
    // A file may grow while it is read, and a device has no size: the
    // bound holds for what is read, not for what fstat said.
    for (;;) {
        if (StopRequested()) {
            out.clear();
            fail(InputError::Stopped, EINTR);
            return false;
        }
        const qsizetype had = out.size();
        const qsizetype room = qsizetype(std::min<qint64>(kChunk, maxBytes + 1 - had));
        out.resize(had + room);
        const ssize_t n = ::read(fd_, out.data() + had, size_t(room));
        if (n < 0) {
            out.resize(had);
            if (errno == EINTR) continue;
            // A device with nothing to give now has given all it has.
            if (errno == EAGAIN) return true;
            const int err = errno;
            out.clear();
            fail(InputError::Failed, err);
            return false;
        }
        out.resize(had + n);
        if (out.size() > maxBytes) {
            out.clear();
            fail(InputError::TooLarge, EFBIG);
            return false;
        }
        if (n == 0) return true;
    }
}

InputData ReadInputFile(const QString& nativePath, const InputOptions& options) {
    return ReadInputFile(QFile::encodeName(nativePath), options);
}

InputData ReadInputFile(const QByteArray& nativePath, const InputOptions& options) {
    InputData r;
    InputFile f;
    if (!f.open(nativePath, options.allowDevices) || !f.readAll(r.bytes, options.maxBytes)) {
        r.bytes.clear();
        r.error = f.error();
        r.sysErr = f.sysErr();
    }
    return r;
}

bool IsReplaceableTarget(const QByteArray& nativePath, int& err) {
    struct stat st;
    if (::stat(nativePath.constData(), &st) != 0) return true;   // missing, or a dangling link: created
    if (S_ISREG(st.st_mode)) return true;
    err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    return false;
}

}  // namespace brenko
