// Reading data that comes from outside: scripts, macro, INI, text, picture
// and play files, resources, files that peers name. Every such reader goes
// through here, so that none of them can be made to hang on a FIFO, read a
// device until memory runs out, or keep the program from ending:
//  - files are opened without blocking, and what is not a regular file is
//    refused unless the caller reads devices on purpose (serial port,
//    printer);
//  - reads stop at a size bound the caller names;
//  - a stop request (SIGTERM) ends a long read at the next chunk.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <sys/types.h>

namespace brenko {

// Bounds on what one reader takes in (bytes). A file above its bound is
// refused whole, never cut: a cut script or picture would be read wrongly.
namespace InputBound {
inline constexpr qint64 kScript = 256ll << 20;    // scripts with resources, packaged programs
inline constexpr qint64 kPicture = 256ll << 20;   // the pictures' own limit
inline constexpr qint64 kIni = 64ll << 20;
inline constexpr qint64 kText = 1ll << 30;        // text files read whole
inline constexpr qint64 kPlay = 16ll << 20;
inline constexpr qint64 kSmall = 4ll << 20;       // desktop entries, system files
}  // namespace InputBound

// The stop request, set from the SIGTERM handler (async-signal-safe) and
// checked by long work: a load, a picture being played, a copy. The event
// loop then ends the program as usual.
void RequestStop();
bool StopRequested();
// Tests and a runtime started again in the same process.
void ClearStopRequest();

enum class InputError {
    None,
    Missing,      // no such file or folder
    Directory,    // a folder
    NotRegular,   // a FIFO, device or socket where a file was meant
    TooLarge,     // above the caller's bound
    Stopped,      // the program is ending
    Failed,       // any other failure; errno in sysErr
};

struct InputData {
    QByteArray bytes;
    InputError error = InputError::None;
    int sysErr = 0;   // an errno value that fits the error (ENOENT, EISDIR, ENODEV, EFBIG, EINTR, ...)
    bool ok() const { return error == InputError::None; }
};

struct InputOptions {
    qint64 maxBytes = InputBound::kSmall;
    bool allowDevices = false;   // character devices (serial ports, printers) may be read
};

// The whole file, or the reason it is refused.
InputData ReadInputFile(const QByteArray& nativePath, const InputOptions& options);
InputData ReadInputFile(const QString& nativePath, const InputOptions& options);

// An open file for readers that take it in pieces (line by line, at an
// offset). The descriptor is blocking again once it is known to be a
// regular file; an allowed device stays non-blocking, so that a read of it
// gives what is there and never waits. Closed by the destructor.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const QByteArray& nativePath, bool allowDevices = false);
    bool open(const QString& nativePath, bool allowDevices = false);
    int fd() const { return fd_; }
    InputError error() const { return error_; }
    int sysErr() const { return sysErr_; }
    // Size of a regular file (0 for a device).
    qint64 size() const { return size_; }
    bool isRegular() const { return regular_; }
    // Reads the rest, at most maxBytes; false with error() set.
    bool readAll(QByteArray& out, qint64 maxBytes);

private:
    void fail(InputError e, int err);

    int fd_ = -1;
    qint64 size_ = 0;
    bool regular_ = false;
    InputError error_ = InputError::None;
    int sysErr_ = 0;
};

// For writers that replace or create a file: false when the path names an
// existing thing (a symbolic link followed) that is not a regular file, with
// err EISDIR for a folder and ENODEV for a FIFO, device or socket. A missing
// target is fine.
bool IsReplaceableTarget(const QByteArray& nativePath, int& err);

}  // namespace brenko
