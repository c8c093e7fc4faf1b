/*
 * Lists a native directory into DirItems and reads attributes for single entries. ReadDirectory
 * opens the directory once and takes each name's bytes and kind from readdir, falling back to
 * fstatat when no type is given. It sorts the items by those bytes and only then decodes the
 * display names. ReadEntryInfo stats one path, following a link to its target, and packs the mode
 * into script attribute bits through AttributesOf.
 */
#include "platform/DirScan.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenko {

int ReadDirectory(const QByteArray& dir, std::vector<DirItem>& out) {
    out.clear();
    // An empty dir means the current directory; the descriptor stays usable for fstatat on names
    // relative to it, and closedir releases it later.
    const int fd = ::open(dir.isEmpty() ? "." : dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        DirItem item;
        item.raw = QByteArray(n);
        unsigned char type = e->d_type;
        // Some file systems report no type here; the no-follow lookup keeps a link a Link, and
        // anything neither directory, link nor regular file ends up as Other.
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;   // gone meanwhile
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        }
        item.kind = type == DT_DIR   ? EntryKind::Directory
                    : type == DT_LNK ? EntryKind::Link
                    : type == DT_REG ? EntryKind::File
                                     : EntryKind::Other;
        out.push_back(std::move(item));
    }
    ::closedir(d);
    // Sorting the raw bytes gives one order even for names that do not decode; decoding afterwards
    // touches each item once.
    std::sort(out.begin(), out.end(), [](const DirItem& a, const DirItem& b) { return a.raw < b.raw; });
    for (DirItem& item : out) item.name = QFile::decodeName(item.raw);
    return 0;
}

int AttributesOf(const struct stat& st, const QByteArray& rawName) {
    int a = 0;
    if (!(st.st_mode & S_IWUSR)) a |= 1;
    // Example: ".profile" gets 2, while "." and ".." never count as hidden.
    if (rawName.startsWith('.') && rawName != "." && rawName != "..") a |= 2;
    // A read-only plain file thus reads 1|32 = 33, and a writable directory 16.
    a |= S_ISDIR(st.st_mode) ? 16 : 32;
    return a;
}

bool ReadEntryInfo(const QByteArray& path, const QByteArray& rawName, EntryInfo& out) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return false;
    out.link = S_ISLNK(st.st_mode);
    if (out.link) {
        struct stat target;
        if (::stat(path.constData(), &target) == 0) st = target;
        else st.st_mode = S_IFREG | 0644;   // dangling: a plain file that cannot be read
    }
    out.attributes = AttributesOf(st, rawName);
    out.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
    // Example: 5 s and 250000000 ns give 5250 ms; anything finer than a millisecond is dropped.
    out.mtimeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return true;
}

QByteArray NativeJoin(const QByteArray& dir, const QByteArray& name) {
    if (dir.isEmpty()) return name;
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

}  // namespace brenko
