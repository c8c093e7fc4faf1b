// Writing files so that a failure or a killed process leaves either the old
// file or the new one, never a mixture: the new content is written beside
// the file and renamed over it only when complete.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <sys/types.h>

namespace brenko {

// Whole writes, retried after interruptions. False with errno set.
bool WriteAll(int fd, const char* data, qsizetype size);
bool PwriteAll(int fd, const char* data, qsizetype size, off_t at);

// How a replacement treats what it replaces.
struct ReplaceOptions {
    bool followLink = true;   // a symbolic link: replace the file it points to, not the link
    bool keepMode = true;     // the new file takes the old one's permissions and owner
    bool durable = true;      // synced before the rename (a power loss keeps one of the two)
    // Look for temporary files that killed writers left of this file. A
    // caller that writes many files into one directory looks once.
    bool sweep = true;
};

// New content for one file. Where the system allows, it has no name until
// it is complete; otherwise, and between completing and renaming, it has a
// fresh hidden name of its own beside the file (".NAME.XXXXXX.brenko-tmp").
// Such names left by a killed process are removed by the next write of the
// same file once they are older than this process.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile() { discard(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // By default the file a symbolic link points to is replaced, not the
    // link, and the new file keeps the old one's permissions and, where we
    // may, its owner; a new file gets the default permissions. False with
    // err (errno) set.
    bool open(const QString& nativePath, int& err, const ReplaceOptions& options = {});
    bool open(const QByteArray& nativePath, int& err, const ReplaceOptions& options = {});
    bool write(QByteArrayView bytes);
    // The new file, for writing to it directly (after write()'s buffer).
    int descriptor() const { return fd_; }
    // Syncs the new file and renames it over the original.
    bool commit(int& err);
    // Drops the new content; the original stays as it was.
    void discard();

    // The temporary name pattern of a file name (tests).
    static bool isTempNameOf(const QByteArray& candidate, const QByteArray& name);
    // Removes the temporary files of any name that killed writers left in
    // a directory (as open() does for its own file's).
    static void sweepDirectory(const QByteArray& nativeDir);

private:
    bool flush();
    bool openNamed(int& err);
    void removeStrays();

    int dirfd_ = -1;
    int fd_ = -1;
    bool unnamed_ = false;
    bool durable_ = true;
    QByteArray name_;
    QByteArray tmp_;
    QByteArray out_;
};

}  // namespace brenko
