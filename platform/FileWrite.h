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

    // The file a symbolic link points to is replaced, not the link. The new
    // file keeps the old one's permissions and, where we may, its owner; a
    // new file gets the default permissions. False with err (errno) set.
    bool open(const QString& nativePath, int& err);
    bool write(QByteArrayView bytes);
    // Syncs the new file and renames it over the original.
    bool commit(int& err);
    // Drops the new content; the original stays as it was.
    void discard();

    // The temporary name pattern of a file name (tests).
    static bool isTempNameOf(const QByteArray& candidate, const QByteArray& name);

private:
    bool flush();
    bool openNamed(int& err);
    void removeStrays();

    int dirfd_ = -1;
    int fd_ = -1;
    bool unnamed_ = false;
    QByteArray name_;
    QByteArray tmp_;
    QByteArray out_;
};

}  // namespace brenko
