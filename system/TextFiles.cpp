#include "system/TextFiles.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileWrite.h"
#include "platform/InputFile.h"
#include "platform/Text.h"
#include "values/Limits.h"
#include "values/Pattern.h"

namespace brenko {

namespace {

constexpr qsizetype kChunk = 64 * 1024;
const QByteArray kCrLf("\r\n");

// The longest line or piece a read takes in: no variable can hold more, and
// a file of one endless line must not fill the memory.
constexpr qsizetype kMaxPiece = kMaxTextChars;

// Reads up to size bytes from at; fewer only at the end of the file.
bool preadAll(int fd, QByteArray& out, qsizetype size, off_t at) {
    out.resize(size);
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out.data() + got, size_t(size - got), at + got);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.truncate(got);
            return false;
        }
        if (n == 0) break;
        got += n;
    }
    out.truncate(got);
    return true;
}

// A file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports a failing close (a delayed write error).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

QByteArray encoded(const QString& nativePath) { return QFile::encodeName(nativePath); }

// Lines of a file, read in chunks. The views a call hands out stay valid
// until the next call.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // The next line without its end (CR LF, LF, or nothing for a last line
    // without a break). False at the end of the file or after a read error.
    bool next(QByteArrayView& content, QByteArrayView& end) {
        for (;;) {
            const char* start = buf_.constData() + pos_;
            const qsizetype avail = buf_.size() - pos_;
            // A long line arrives in many chunks: only the new part is searched.
            const qsizetype from = std::max(pos_, scanned_);
            const void* lf = from < buf_.size() ? std::memchr(buf_.constData() + from, '\n', size_t(buf_.size() - from))
                                                : nullptr;
            if (lf) {
                const qsizetype n = static_cast<const char*>(lf) - start;
                const qsizetype len = (n > 0 && start[n - 1] == '\r') ? n - 1 : n;
                content = QByteArrayView(start, len);
                end = QByteArrayView(start + len, n + 1 - len);
                pos_ += n + 1;
                return true;
            }
            scanned_ = buf_.size();
            if (eof_) {
                // A line cut short by a failure is no line.
                if (avail == 0 || err_) return false;
                content = QByteArrayView(start, avail);
                end = QByteArrayView();
                pos_ = buf_.size();
                return true;
            }
            fill();
        }
    }

    // True when nothing is left to read.
    bool atEnd() {
        while (pos_ == buf_.size() && !eof_) fill();
        return pos_ == buf_.size();
    }

    // Hands the unread rest of the file to sink in chunks.
    template <typename Sink>
    bool copyRest(Sink&& sink) {
        for (;;) {
            if (pos_ < buf_.size() && !sink(QByteArrayView(buf_.constData() + pos_, buf_.size() - pos_))) return false;
            pos_ = buf_.size();
            if (eof_) return err_ == 0;
            fill();
        }
    }

    int error() const { return err_; }

private:
    void fill() {
        buf_.remove(0, pos_);
        scanned_ = std::max<qsizetype>(scanned_ - pos_, 0);
        pos_ = 0;
        const qsizetype had = buf_.size();
        // What is left in the buffer is one unfinished line: one longer than
        // any text can be ends the read, and so does the program ending.
        if (had > kMaxPiece || StopRequested()) {
            err_ = had > kMaxPiece ? ENOMEM : EINTR;
            eof_ = true;
            return;
        }
        buf_.resize(had + kChunk);
        ssize_t n;
        do {
            n = ::read(fd_, buf_.data() + had, size_t(kChunk));
        } while (n < 0 && errno == EINTR);
        if (n < 0) err_ = errno;
        if (n <= 0) eof_ = true;
        buf_.resize(had + std::max<ssize_t>(n, 0));
    }

    int fd_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    qsizetype scanned_ = 0;   // buf_ holds no line feed between pos_ and here
    bool eof_ = false;
    int err_ = 0;
};

// Opens an existing file for a change in place (append, bytes), or
// creates it. A FIFO, device or folder is refused before it is opened, so
// that nothing waits for a reader or acts on a device; the check after the
// open covers a swap in between. err is ENODEV or EISDIR for those.
int openForChange(const QByteArray& path, int flags, struct stat& st, int& err) {
    if (!IsReplaceableTarget(path, err)) return -1;
    const int fd = ::open(path.constData(), flags | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = errno == ENXIO ? ENODEV : errno;   // a FIFO without a reader
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

// errno of a refused input file.
int inputErrno(const InputFile& in) {
    return in.sysErr() ? in.sysErr() : EIO;
}

bool matchesLine(QByteArrayView content, const QString& pattern) {
    return MatchPattern(upper(fromAnsi(content.data(), content.size())), pattern);
}

}  // namespace

bool TextFileExists(const QString& nativePath) {
    struct stat st;
    return !nativePath.isEmpty() && ::stat(encoded(nativePath).constData(), &st) == 0;
}

TextFileStatus WriteWholeFile(const QString& nativePath, const QByteArray& bytes) {
    // A FIFO or device is refused, not written into: the replacement would
    // otherwise wait for a reader, or turn the node into a plain file.
    int err = 0;
    if (!IsReplaceableTarget(encoded(nativePath), err)) return {err};
    ReplacementFile file;
    if (!file.open(nativePath, err)) return {err};
    if (!file.write(bytes)) return {errno};
    if (!file.commit(err)) return {err};
    return {};
}

TextFileStatus AppendToFile(const QString& nativePath, const QByteArray& bytes) {
    struct stat st;
    int err = 0;
    Fd fd(openForChange(encoded(nativePath), O_WRONLY | O_APPEND, st, err));
    if (fd.get() < 0) return {err};
    if (!WriteAll(fd.get(), bytes.constData(), bytes.size())) {
        err = errno;
        // Whatever part of the text did get out is taken back.
        (void)::ftruncate(fd.get(), st.st_size);
        return {err};
    }
    if (!fd.close()) return {errno};
    return {};
}

TextFileStatus WriteBytesAt(const QString& nativePath, int64_t position, const QByteArray& bytes) {
    struct stat st;
    int err = 0;
    Fd fd(openForChange(encoded(nativePath), O_RDWR, st, err));
    if (fd.get() < 0) return {err};
    if (bytes.isEmpty()) return {};
    const off_t at = position > 0 ? off_t(position - 1) : st.st_size;
    QByteArray before;
    if (!preadAll(fd.get(), before, bytes.size(), at)) return {errno};
    if (!PwriteAll(fd.get(), bytes.constData(), bytes.size(), at)) {
        err = errno;
        // Put back the bytes that were there and the old length.
        (void)PwriteAll(fd.get(), before.constData(), before.size(), at);
        if (at + bytes.size() > st.st_size) (void)::ftruncate(fd.get(), st.st_size);
        return {err};
    }
    if (!fd.close()) return {errno};
    return {};
}

LineEditResult EditLines(const QString& nativePath, const LineEdit& edit) {
    LineEditResult r;
    int err = 0;
    // Only a regular file can be edited in place of itself.
    InputFile in;
    if (!in.open(nativePath)) {
        r.status.errnum = inputErrno(in);
        return r;
    }
    ReplacementFile out;
    if (!out.open(nativePath, err)) {
        r.status.errnum = err;
        return r;
    }
    const QByteArray textBreak = edit.noBreak ? QByteArray() : kCrLf;
    LineReader reader(in.fd());
    QByteArrayView content, end;
    int64_t count = 0;
    bool lastHadBreak = true;
    int writeErr = 0;
    auto put = [&](QByteArrayView bytes) {
        if (writeErr == 0 && !bytes.isEmpty() && !out.write(bytes)) writeErr = errno ? errno : EIO;
        return writeErr == 0;
    };

    while (count < kMaxTextLines && reader.next(content, end)) {
        ++count;
        lastHadBreak = !end.isEmpty();
        const bool target = !r.changed && (edit.hasPattern ? count >= edit.line && matchesLine(content, edit.pattern)
                                                           : edit.line > 0 && count == edit.line);
        if (!target) {
            put(content);
            put(end);
            continue;
        }
        r.changed = true;
        switch (edit.mode) {
        case LineEdit::Mode::Before:
            put(edit.text);
            put(textBreak);
            put(content);
            put(end);
            break;
        case LineEdit::Mode::After:
            put(content);
            put(textBreak);
            put(edit.text);
            put(end);
            break;
        case LineEdit::Mode::Replace:
            if (!edit.text.isEmpty()) {
                put(edit.text);
                put(end);
            } else {
                // The next line moves into the deleted one's place; after the
                // last line an empty line takes it.
                const QByteArray ownEnd = end.toByteArray();
                if (reader.next(content, end)) {
                    ++count;
                    lastHadBreak = !end.isEmpty();
                    put(content);
                    put(end);
                } else {
                    put(ownEnd);
                }
            }
            break;
        }
    }
    // Lines past the limit stay as they are.
    const bool beyondLimit = !reader.atEnd();
    if (beyondLimit) reader.copyRest([&](QByteArrayView chunk) { return put(chunk); });
    if (reader.error()) {
        r.status.errnum = reader.error();
        r.changed = false;
        return r;
    }

    if (!r.changed && !edit.hasPattern && edit.line > 0 && !edit.text.isEmpty()) {
        if (edit.line == count + 1 && !beyondLimit) {
            if (!lastHadBreak) put(kCrLf);
            put(edit.text);
            put(textBreak);
            r.changed = true;
        } else if (edit.line > count) {
            r.lineTooHigh = true;
        }
    }
    if (writeErr) {
        r.status.errnum = writeErr;
        r.changed = false;
        return r;
    }
    // An unchanged file is not rewritten.
    if (!r.changed) return r;
    in = InputFile();
    if (!out.commit(err)) {
        r.status.errnum = err;
        r.changed = false;
    }
    return r;
}

ReadResult ReadLine(const QString& nativePath, const LineRead& request) {
    ReadResult r;
    InputFile in;
    if (!in.open(nativePath)) {
        r.status.errnum = inputErrno(in);
        return r;
    }
    LineReader reader(in.fd());
    QByteArrayView content, end;
    int64_t count = 0;
    while (count < kMaxTextLines && reader.next(content, end)) {
        ++count;
        if (request.hasPattern) {
            if (count >= request.line && matchesLine(content, request.pattern)) {
                r.text = content.toByteArray();
                r.foundLine = count;
                break;
            }
        } else if (request.line > 0 && count == request.line) {
            r.text = content.toByteArray();
            break;
        }
    }
    if (reader.error() == ENOMEM) {
        // A line longer than any text can be: refused, not cut.
        r.status.errnum = ENOMEM;
        r.text.clear();
        return r;
    }
    r.readError = reader.error();
    r.atEnd = r.readError != 0 || reader.atEnd();
    return r;
}

ReadResult ReadBytes(const QString& nativePath, int64_t position, int64_t length) {
    ReadResult r;
    InputFile in;
    if (!in.open(nativePath)) {
        r.status.errnum = inputErrno(in);
        return r;
    }
    const off_t at = off_t(std::max<int64_t>(position, 1) - 1);
    const int64_t rest = std::max<int64_t>(in.size() - at, 0);
    const int64_t want = length < 0 ? rest : std::min(length, rest);
    if (want > int64_t(kMaxPiece)) {
        r.status.errnum = ENOMEM;
        return r;
    }
    if (!preadAll(in.fd(), r.text, qsizetype(want), at)) r.readError = errno;
    r.atEnd = at + r.text.size() >= in.size();
    return r;
}

int64_t FileLength(const QString& nativePath, int* errnum) {
    struct stat st;
    if (::stat(encoded(nativePath).constData(), &st) != 0) {
        if (errnum) *errnum = errno;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        // A FIFO or device has no length a read could go by.
        if (errnum) *errnum = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return -1;
    }
    return int64_t(st.st_size);
}

}  // namespace brenko
