#include "system/IniFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/Runtime.h"
#include "platform/ErrorText.h"
#include "platform/FileWrite.h"
#include "platform/InputFile.h"
#include "platform/Text.h"

namespace brenko {

namespace {

bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\v' || u == u'\f';
}

QString trimmed(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && isBlank(s[a])) ++a;
    while (b > a && isBlank(s[b - 1])) --b;
    return (a == 0 && b == s.size()) ? s : s.mid(a, b - a);
}

QString joinKey(const QString& upperSection, const QString& upperKey) {
    return upperSection + QChar(0) + upperKey;
}

// Line breaks inside a value would add lines to the file; the script's own
// line-break mark keeps the value in one line and turns back into CR LF when
// the value is used in a command again.
QString oneLine(const QString& value) {
    if (!value.contains(u'\r') && !value.contains(u'\n')) return value;
    QString out = value;
    out.replace(QStringLiteral("\r\n"), QString(QChar(kPilcrow)));
    out.replace(u'\r', QChar(kPilcrow));
    out.replace(u'\n', QChar(kPilcrow));
    return out;
}

}  // namespace

// ---- the document ---------------------------------------------------------

IniFile IniFile::parse(const QByteArray& bytes) {
    IniFile f;
    qsizetype pos = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        f.bom_ = true;
        pos = 3;
    }
    const qsizetype n = bytes.size();
    const char* data = bytes.constData();
    while (pos < n) {
        // CR LF, LF and a lone CR each end a line, as for the profile
        // functions; a file with CR line ends is not one long line.
        qsizetype end = pos;
        while (end < n && data[end] != '\n' && data[end] != '\r') ++end;
        Line line;
        line.raw = bytes.mid(pos, end - pos);
        qsizetype next = end;
        if (next < n && data[next] == '\r') ++next;
        if (next < n && data[next] == '\n') ++next;
        line.end = bytes.mid(end, next - end);
        pos = next;
        classify(line);
        f.lines_.push_back(std::move(line));
    }
    f.reindex();
    return f;
}

void IniFile::classify(Line& line) {
    line.kind = Kind::Other;
    line.hasValue = false;
    line.name.clear();
    line.upperName.clear();
    const QString text = trimmed(fromAnsi(line.raw));
    if (text.isEmpty()) return;
    if (text.startsWith(u';')) {
        line.kind = Kind::Comment;
        return;
    }
    if (text.startsWith(u'[')) {
        // A "[" line without "]" is no header; it stays an unknown line.
        const qsizetype close = text.indexOf(u']');
        if (close < 0) return;
        line.kind = Kind::Section;
        line.name = trimmed(text.mid(1, close - 1));
    } else {
        const qsizetype eq = text.indexOf(u'=');
        line.name = trimmed(eq < 0 ? text : text.left(eq));
        if (line.name.isEmpty()) return;
        line.kind = Kind::Key;
        line.hasValue = eq >= 0;
    }
    line.upperName = upper(line.name);
}

void IniFile::reindex() {
    sectionIndex_.clear();
    keyIndex_.clear();
    QString current;            // upper-case name of the section being read
    bool first = false;         // it is the first section of that name
    for (int i = 0; i < int(lines_.size()); ++i) {
        const Line& l = lines_[size_t(i)];
        if (l.kind == Kind::Section) {
            current = l.upperName;
            first = !sectionIndex_.contains(current);
            if (first) sectionIndex_.insert(current, i);
        } else if (l.kind == Kind::Key && first) {
            const QString k = joinKey(current, l.upperName);
            if (!keyIndex_.contains(k)) keyIndex_.insert(k, i);
        }
    }
}

QByteArray IniFile::toBytes() const {
    QByteArray out;
    qsizetype size = bom_ ? 3 : 0;
    for (const Line& l : lines_) size += l.raw.size() + l.end.size();
    out.reserve(size);
    if (bom_) out += "\xEF\xBB\xBF";
    for (const Line& l : lines_) {
        out += l.raw;
        out += l.end;
    }
    return out;
}

int IniFile::sectionHeader(const QString& upperName) const { return sectionIndex_.value(upperName, -1); }

int IniFile::sectionEnd(int header) const {
    int i = header + 1;
    while (i < int(lines_.size()) && lines_[size_t(i)].kind != Kind::Section) ++i;
    return i;
}

int IniFile::findKey(const QString& upperSection, const QString& upperKey) const {
    return keyIndex_.value(joinKey(upperSection, upperKey), -1);
}

bool IniFile::hasSection(const QString& section) const { return sectionHeader(upper(trimmed(section))) >= 0; }

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const int i = findKey(upper(trimmed(section)), upper(trimmed(key)));
    if (i < 0 || !lines_[size_t(i)].hasValue) return std::nullopt;
    const QString text = fromAnsi(lines_[size_t(i)].raw);
    const qsizetype eq = text.indexOf(u'=');
    QString v = trimmed(text.mid(eq + 1));
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const Line& l : lines_)
        if (l.kind == Kind::Section && sectionIndex_.value(l.upperName) == int(&l - lines_.data()))
            out << l.name;
    return out;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    const QString us = upper(trimmed(section));
    const int header = sectionHeader(us);
    if (header < 0) return out;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& l = lines_[size_t(i)];
        if (l.kind == Kind::Key && l.hasValue && findKey(us, l.upperName) == i) out << l.name;
    }
    return out;
}

bool IniFile::validSection(const QString& name) {
    return !name.contains(u']') && !name.contains(u'\r') && !name.contains(u'\n');
}

bool IniFile::validKey(const QString& name) {
    const QString t = trimmed(name);
    return !t.isEmpty() && !t.contains(u'=') && !t.contains(u'\r') && !t.contains(u'\n') &&
           !t.startsWith(u';') && !t.startsWith(u'[');
}

QByteArray IniFile::newLineEnd() const {
    for (const Line& l : lines_)
        if (!l.end.isEmpty()) return l.end;
    return QByteArrayLiteral("\r\n");
}

void IniFile::ensureEnd(int line) {
    if (line >= 0 && line < int(lines_.size()) && lines_[size_t(line)].end.isEmpty())
        lines_[size_t(line)].end = newLineEnd();
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    if (!validSection(section) || !validKey(key)) return false;
    const QString sec = trimmed(section);
    const QString k = trimmed(key);
    const QByteArray v = toAnsi(oneLine(value));
    const QString us = upper(sec);
    const QByteArray eol = newLineEnd();

    const int existing = findKey(us, upper(k));
    if (existing >= 0) {
        // Keep the line up to the "=" and the blanks after it; only the value changes.
        Line& l = lines_[size_t(existing)];
        const QString text = fromAnsi(l.raw);
        qsizetype eq = text.indexOf(u'=');
        if (eq < 0) {
            qsizetype e = text.size();
            while (e > 0 && isBlank(text[e - 1])) --e;
            l.raw = l.raw.left(e) + '=' + v;
            l.hasValue = true;
        } else {
            qsizetype keep = eq + 1;
            while (keep < text.size() && isBlank(text[keep])) ++keep;
            l.raw = l.raw.left(keep) + v;
        }
        return true;
    }

    Line line;
    line.raw = toAnsi(k) + '=' + v;
    line.end = eol;
    classify(line);
    const int header = sectionHeader(us);
    if (header >= 0) {
        // After the last key of the section, so that comments and blank
        // lines that lead into the next section stay with it.
        const int end = sectionEnd(header);
        int at = header + 1;
        for (int i = header + 1; i < end; ++i)
            if (lines_[size_t(i)].kind == Kind::Key) at = i + 1;
        ensureEnd(at - 1);
        lines_.insert(lines_.begin() + at, std::move(line));
    } else {
        // Right after the last line, without a blank line between: the
        // bytes stay what the profile functions would have written.
        if (!lines_.empty()) ensureEnd(int(lines_.size()) - 1);
        Line head;
        head.raw = '[' + toAnsi(sec) + ']';
        head.end = eol;
        classify(head);
        lines_.push_back(std::move(head));
        lines_.push_back(std::move(line));
    }
    reindex();
    return true;
}

bool IniFile::removeKey(const QString& section, const QString& key) {
    const int header = sectionHeader(upper(trimmed(section)));
    if (header < 0) return false;
    const QString uk = upper(trimmed(key));
    const int end = sectionEnd(header);
    bool removed = false;
    // Every occurrence: a duplicate would otherwise surface as the value.
    for (int i = end - 1; i > header; --i) {
        const Line& l = lines_[size_t(i)];
        if (l.kind == Kind::Key && l.upperName == uk) {
            lines_.erase(lines_.begin() + i);
            removed = true;
        }
    }
    if (removed) reindex();
    return removed;
}

bool IniFile::removeSection(const QString& section) {
    const QString us = upper(trimmed(section));
    bool removed = false;
    for (int header = sectionHeader(us); header >= 0; header = sectionHeader(us)) {
        lines_.erase(lines_.begin() + header, lines_.begin() + sectionEnd(header));
        removed = true;
        reindex();
    }
    return removed;
}

// ---- files on disk --------------------------------------------------------

namespace IniStorage {

namespace {

IniStatus failure(int err) {
    const ClassicError e = classicErrorFromErrno(err);
    return IniStatus{false, e.number, e.description};
}

// What identifies one version of a file: a rename gives a new inode, an
// edit in place new change times.
struct Signature {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const Signature& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

Signature signatureOf(const struct stat& st) {
    return Signature{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

struct CacheEntry {
    QString path;
    Signature sig;
    std::shared_ptr<const IniFile> file;
};

struct Cache {
    std::mutex mutex;
    std::vector<CacheEntry> entries;   // most recently used last
    static constexpr size_t kMax = 16;

    std::shared_ptr<const IniFile> find(const QString& path, const Signature& sig) {
        std::lock_guard lock(mutex);
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].path != path) continue;
            if (!(entries[i].sig == sig)) {
                entries.erase(entries.begin() + qsizetype(i));
                return nullptr;
            }
            if (i + 1 != entries.size()) std::rotate(entries.begin() + qsizetype(i), entries.begin() + qsizetype(i) + 1, entries.end());
            return entries.back().file;
        }
        return nullptr;
    }
    void put(const QString& path, const Signature& sig, std::shared_ptr<const IniFile> file) {
        std::lock_guard lock(mutex);
        std::erase_if(entries, [&](const CacheEntry& e) { return e.path == path; });
        if (entries.size() >= kMax) entries.erase(entries.begin());
        entries.push_back(CacheEntry{path, sig, std::move(file)});
    }
    void drop(const QString& path) {
        std::lock_guard lock(mutex);
        std::erase_if(entries, [&](const CacheEntry& e) { return e.path == path; });
    }
};

// One per process, not per runtime: entries are keyed by the file's identity
// and revalidated on every read, so runtimes may share them safely.
Cache& cache() {
    static Cache c;
    return c;
}

const std::shared_ptr<const IniFile>& emptyFile() {
    static const std::shared_ptr<const IniFile> f = std::make_shared<const IniFile>();
    return f;
}

// The whole file through the one reader of outside data: a FIFO or device
// is refused without waiting, and a file above the bound is not read.
// False with err set to an errno value; missing true when there is no file.
bool readFile(const QByteArray& path, QByteArray& out, int& err, bool& missing) {
    missing = false;
    InputFile in;
    if (!in.open(path) || !in.readAll(out, InputBound::kIni)) {
        out.clear();
        missing = in.error() == InputError::Missing && in.sysErr() == ENOENT;
        err = in.sysErr() ? in.sysErr() : EIO;
        return false;
    }
    return true;
}

// The directory of a file, held open and locked for one read-modify-write
// cycle. The lock is on the directory because the file itself is replaced
// by every write.
class DirLock {
public:
    explicit DirLock(const QByteArray& dir) {
        fd_ = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            err_ = errno == ENOENT ? ENOTDIR : errno;   // a missing directory is a missing path
            return;
        }
        // Other writers hold the lock for one write only; give up after a
        // while rather than hang the script on a stuck process.
        for (int waited = 0;; waited += 2) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            if (waited >= 10000) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        err_ = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd_);
        fd_ = -1;
    }
    ~DirLock() {
        if (fd_ >= 0) ::close(fd_);   // closing releases the lock
    }
    int fd() const { return fd_; }
    int error() const { return err_; }

private:
    int fd_ = -1;
    int err_ = 0;
};

struct Target {
    QByteArray path;   // the file itself (a symbolic link is followed)
    QByteArray dir;
    QByteArray name;
};

Target targetOf(const QString& nativePath) {
    Target t;
    t.path = QFile::encodeName(nativePath);
    char resolved[PATH_MAX];
    struct stat st;
    if (::lstat(t.path.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(t.path.constData(), resolved))
        t.path = resolved;
    const qsizetype slash = t.path.lastIndexOf('/');
    t.dir = slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : t.path.left(slash));
    t.name = slash < 0 ? t.path : t.path.mid(slash + 1);
    return t;
}

// Writes bytes beside the target and renames them over it, while the
// directory lock keeps other writers out.
IniStatus replaceFile(const DirLock&, const Target& t, const QByteArray& bytes) {
    ReplacementFile out;
    int err = 0;
    if (!out.open(QFile::decodeName(t.path), err)) return failure(err);
    if (!out.write(bytes) || !out.commit(err)) return failure(err ? err : errno);
    return IniStatus{};
}

}  // namespace

std::shared_ptr<const IniFile> load(const QString& nativePath, IniStatus* status) {
    if (status) *status = IniStatus{};
    const QByteArray path = QFile::encodeName(nativePath);
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        // A missing file reads as an empty one, as the profile functions do.
        if (errno != ENOENT && errno != ENOTDIR && status) *status = failure(errno);
        return emptyFile();
    }
    if (!S_ISREG(st.st_mode)) {
        // A folder, FIFO or device: refused at once, never waited on or read.
        if (status) *status = failure(S_ISDIR(st.st_mode) ? EISDIR : ENODEV);
        return emptyFile();
    }
    if (auto hit = cache().find(nativePath, signatureOf(st))) return hit;

    QByteArray bytes;
    int err = 0;
    bool missing = false;
    if (!readFile(path, bytes, err, missing)) {
        if (status && !missing) *status = failure(err);
        return emptyFile();
    }
    // Signed with the stat from before the read: a change in between makes
    // the next load read again rather than keep stale content.
    auto file = std::make_shared<const IniFile>(IniFile::parse(bytes));
    cache().put(nativePath, signatureOf(st), file);
    return file;
}

IniStatus modify(const QString& nativePath, const std::function<bool(IniFile&)>& change) {
    const Target t = targetOf(nativePath);
    DirLock lock(t.dir);
    if (lock.fd() < 0) return failure(lock.error());

    // Read again under the lock: another runtime may have written since.
    QByteArray before;
    int err = 0;
    bool missing = false;
    const bool existed = readFile(t.path, before, err, missing);
    if (!existed && !missing) return failure(err);

    IniFile file = IniFile::parse(before);
    if (!change(file)) return IniStatus{};
    const QByteArray after = file.toBytes();
    if (existed && after == before) return IniStatus{};
    cache().drop(nativePath);
    return replaceFile(lock, t, after);
}

IniStatus writeAtomic(const QString& nativePath, const QByteArray& bytes) {
    const Target t = targetOf(nativePath);
    DirLock lock(t.dir);
    if (lock.fd() < 0) return failure(lock.error());
    cache().drop(nativePath);
    return replaceFile(lock, t, bytes);
}

void clearCache() {
    std::lock_guard lock(cache().mutex);
    cache().entries.clear();
}

}  // namespace IniStorage

std::optional<QString> SettingValue(Runtime& rt, const QString& section, const QString& key) {
    const QString file = rt.paths().toNative(rt.paths().settingsFile());
    if (file.isEmpty()) return std::nullopt;
    return IniStorage::load(file)->value(section, key);
}

}  // namespace brenko
