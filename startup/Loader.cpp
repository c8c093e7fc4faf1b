/*
 * Loads a script file into the runtime's line table and header. LoadScript maps the file, or reads
 * it whole when mapping fails, and walks the text part with LineReader. Each line is unscrambled
 * and sorted into header fields or ScriptLine entries until the first empty line, and then the
 * table's count is set. When bytes follow the text part, extractResources copies each resource of
 * that block into a temporary file and asks the user what to do after each failed step.
 */
#include "startup/Loader.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "core/Runtime.h"
#include "platform/ErrorText.h"
#include "platform/InputFile.h"
#include "platform/Text.h"
#include "core/ProgramEnd.h"
#include "core/Resources.h"
#include "values/Scrambler.h"
#include "core/FileLookup.h"
#include "values/NumberText.h"
#include "values/Val.h"

namespace brenko {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void warn(Runtime& rt, const QString& text, const QString& title, Icon icon) {
    rt.dialogs().message(MessageRequest{text, title, icon, Buttons::Ok});
}

// Line-wise reading over the mapped bytes: a line ends at CR LF, CR or LF.
struct LineReader {
    // Not owned: it points into the mapping or the buffer that LoadScript holds for the whole
    // load.
    const char* data;
    int64_t pos;
    int64_t end;
    bool atEnd() const { return pos >= end; }
    // False when the line is longer than the loader accepts.
    bool read(QString& out) {
        int64_t start = pos;
        // Both characters are searched over the whole rest and the nearer one ends the line; with
        // neither, the line runs to end.
        const void* cr = std::memchr(data + pos, '\r', size_t(end - pos));
        const void* lf = std::memchr(data + pos, '\n', size_t(end - pos));
        int64_t stop = end;
        if (cr) stop = static_cast<const char*>(cr) - data;
        if (lf) stop = std::min<int64_t>(stop, static_cast<const char*>(lf) - data);
        // An overlong line is not consumed: pos stays at its start.
        if (stop - start > kMaxLineBytes) return false;
        out = fromAnsi(data + start, stop - start);
        pos = stop;
        // CR, LF or CR LF is consumed as one ending, so "a\n\rb" gives "a" and then an empty line.
        if (pos < end && data[pos] == '\r') ++pos;
        if (pos < end && data[pos] == '\n') ++pos;
        return true;
    }
};

// The header goes back to an unnamed new script with no lines; resourceNames keeps an empty entry
// at index 0 so names stay 1-based.
bool refuse(Runtime& rt, const QString& reason) {
    rt.dialogs().message(MessageRequest{QStringLiteral("Skript wird nicht geladen!"), reason, Icon::Error, Buttons::Ok});
    rt.header.path = QStringLiteral("NEU");
    rt.header.exeName.clear();
    rt.header.parameters.clear();
    rt.header.password.clear();
    rt.lines.clear();
    rt.header.resourceNames = QStringList{QString()};
    return false;
}

enum class Step { Ok, Retry, Stop };

// Asks what to do about a failed extraction step.
Step extractionFailed(Runtime& rt, const QString& description) {
    MessageRequest req{QStringLiteral("Die Ressourcedatei") + kCrLf + rt.header.path + kCrLf +
                           QStringLiteral("konnte nicht installiert werden") + kCrLf + description,
                       QStringLiteral("Fehler"), Icon::Warning, Buttons::AbortRetryIgnore};
    // Abort ends the program through EndProgram and still returns Stop; Ignore also stops the
    // extraction.
    int a = rt.dialogs().message(req);
    if (a == kRetry) return Step::Retry;
    if (a == kAbort) EndProgram(rt, 0);
    return Step::Stop;
}

// Reads the bytes as little-endian whatever the host order is: 10 27 00 00 gives 10000.
uint32_t readLe32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

// Copies one resource into a fresh temporary file; errno on failure.
int writeResource(Runtime& rt, const QString& target, const char* data, int64_t size) {
    QString native = rt.paths().toNative(target);
    // Without O_CREAT only an existing file is written, which here is the name MakeTempFileName
    // returned; O_NOFOLLOW makes the open fail when that name is a symbolic link.
    int fd = ::open(QFile::encodeName(native).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int64_t done = 0;
    while (done < size) {
        // Writes at most 120000 bytes per call and loops, so a short write continues where it
        // stopped.
        const int64_t piece = std::min<int64_t>(size - done, 120000);
        ssize_t w = ::write(fd, data + done, size_t(piece));
        if (w < 0) {
            // An interrupted write is retried with the same piece.
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return e;
        }
        done += w;
    }
    // A failing close counts as a failed write.
    if (::close(fd) != 0) return errno;
    return 0;
}

void extractResources(Runtime& rt, const char* data, int64_t pos, int64_t end) {
    const int n = rt.header.resourceCount();
    // Index 0 stays empty so that extracted[i] lines up with resourceNames[i], both 1-based.
    rt.resources.extracted = QStringList(n + 1);
    for (int i = 1; i <= n; ++i) {
        // Stops without a message when the block runs out before all resources, or after an abort
        // has ended the program; the later entries stay empty.
        if (pos >= end || rt.run.ended) return;
        const QString& name = rt.header.resourceNames[i];
        const qsizetype dot = name.lastIndexOf(u'.');
        // The temporary file keeps the resource's extension: "LOGO.BMP" gives "BMP", a name
        // without a dot gives none.
        const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
        for (;;) {
            int err = 0;
            QString target = MakeTempFileName(rt, ext, &err);
            QString problem;
            int64_t size = -1;
            if (target.isEmpty()) {
                problem = classicErrorFromErrno(err).description;
            } else if (end - pos < 4) {
                problem = classicErrorText(62);
            } else {
                // The size is read as signed 32-bit, so a value with the top bit set becomes
                // negative and is rejected below.
                size = int32_t(readLe32(data + pos));
                // The size must fit the bytes left after its own four: with 10 bytes left, sizes
                // from 0 to 6 pass.
                if (size < 0 || size > end - pos - 4) problem = classicErrorText(62);
            }
            if (problem.isEmpty()) {
                rt.resources.extracted[i] = target;
                int e = writeResource(rt, target, data + pos + 4, size);
                if (e == 0) {
                    // pos moves on only after a successful write, so a retry reads the same size
                    // again.
                    pos += 4 + size;
                    break;
                }
                problem = classicErrorFromErrno(e).description;
            }
            // A failed attempt deletes its file and clears its entry before asking, so a retry
            // starts with a fresh name.
            if (!target.isEmpty()) QFile::remove(rt.paths().toNative(target));
            rt.resources.extracted[i].clear();
            Step s = extractionFailed(rt, problem);
            if (s == Step::Retry) continue;
            return;
        }
    }
}

}  // namespace

float ReadFormatVersion(const QString& text) {
    QString t = text;
    // Apostrophes are dropped, so "1'300" reads as 1300.
    t.remove(u'\'');
    const qsizetype point = t.indexOf(u'.'), comma = t.indexOf(u',');
    // When both marks appear, every copy of the one that comes first is removed: "1.300,5" becomes
    // "1300,5" and then 1300.5.
    if (point >= 0 && comma >= 0) t.remove(point < comma ? u'.' : u',');
    t.replace(u',', u'.');
    // Val reads up to the double range; beyond the single range a
    // conversion would be undefined, and such a version is too high anyway.
    constexpr double kMax = std::numeric_limits<float>::max();
    return float(std::clamp(Val(t), -kMax, kMax));
}

bool LoadScript(Runtime& rt, const LoadRequest& req) {
    // An empty path fails without any message.
    if (req.path.isEmpty()) return false;
    const QString resolved = LocateFile(rt, req.path);
    if (!FileExists(rt, resolved, 22)) {
        warn(rt, QStringLiteral("Skript") + kCrLf + req.path + kCrLf + QStringLiteral("nicht gefunden!"),
             QStringLiteral("Ladefehler"), Icon::Warning);
        return false;
    }
    // The table is cleared only once the file is found, so a missing file leaves it untouched,
    // while any later failure leaves it empty.
    if (!req.append) rt.lines.clear();

    // Opened without blocking: a FIFO or device is no script.
    InputFile input;
    if (!input.open(rt.paths().toNative(resolved))) {
        warn(rt, classicErrorFromErrno(input.sysErr()).description, QStringLiteral("Fehler beim Laden!"), Icon::Error);
        return false;
    }
    // A file above InputBound::kScript is refused as out of memory before any byte is read.
    if (input.size() > InputBound::kScript) {
        warn(rt, classicErrorFromErrno(ENOMEM).description, QStringLiteral("Fehler beim Laden!"), Icon::Error);
        return false;
    }
    const int64_t fileSize = input.size();
    // An end beyond the file is cut to the file's size and the offset is held within 0..end, so an
    // offset past the end reads nothing and the load fails as an invalid script.
    int64_t end = req.end < 0 ? fileSize : std::min(req.end, fileSize);
    const int64_t offset = std::clamp<int64_t>(req.offset, 0, end);
    const char* data = nullptr;
    QByteArray small;
    // Mapped straight from the open file, read where it lies; unmapped at the return.
    struct Mapping {
        void* at = MAP_FAILED;
        size_t size = 0;
        ~Mapping() {
            if (at != MAP_FAILED) ::munmap(at, size);
        }
    } mapping;
    // A zero-length file is never mapped, because mmap rejects a length of 0.
    if (fileSize > 0) {
        mapping.size = size_t(fileSize);
        mapping.at = ::mmap(nullptr, mapping.size, PROT_READ, MAP_SHARED, input.fd(), 0);
        if (mapping.at != MAP_FAILED) data = static_cast<const char*>(mapping.at);
        if (!data) {
            if (!input.readAll(small, InputBound::kScript)) {
                warn(rt, classicErrorFromErrno(input.sysErr()).description, QStringLiteral("Fehler beim Laden!"),
                     Icon::Error);
                return false;
            }
            data = small.constData();
            // The read bytes may be fewer than the file size, so end is cut to what was actually
            // read.
            end = std::min<int64_t>(end, small.size());
        }
    }
    // For an empty file data stays null with offset and end both 0, so the reader starts at its
    // end and never touches data.
    LineReader reader{data, offset, end};

    const bool header = !req.append;
    if (header) {
        rt.header.reset();
        // The script's folder ([PFAD]) must not move when a command changes
        // the current folder later: a relative name is made absolute now.
        const bool absolute = (resolved.size() >= 2 && resolved[1] == u':') || resolved.startsWith(u'\\');
        rt.header.path = absolute ? resolved : rt.paths().toWindows(rt.paths().toNative(resolved));
        // The path serves as the title until a "^" line replaces it.
        rt.header.title = resolved;
    }
    int index = req.append ? rt.lines.count() : 0;
    const int first = index;
    float version = 0;
    bool titleSeen = false;
    bool stored = false;
    bool tooLong = false;
    QString line;

    LoadTrace* trace = req.trace;
    int lineNo = 0;
    // Once a script line is stored, the loop goes on only if a "^" line came before it, so without
    // a title the first script line ends the reading.
    while (index <= kMaxLines - 1 && (!stored || titleSeen)) {
        if (reader.atEnd()) break;
        ++lineNo;
        if (trace) trace->lastLine = lineNo;
        // The overlong line is not consumed; the load ends as an invalid script.
        if (!reader.read(line)) {
            tooLong = true;
            if (trace) trace->lineTooLong = true;
            break;
        }
        // The first empty line ends the text part; any resource block follows right after it.
        if (line.isEmpty()) break;
        // The password is used as the key only after a "°" line above 1.2, so lines before such a
        // line are unscrambled without it.
        ScrambleText(line, ScrambleDir::Unscramble, ScrambleVariant::A,
                     version > 1.2f ? upper(rt.header.password) : QString(), false);
        const QChar c = line[0];
        const QString rest = line.mid(1);
        // A later password line replaces the earlier one for the lines after it, also when
        // appending.
        if (c == u'#' || c == QChar(kSection)) {
            rt.header.password = rest.trimmed();
        } else if (c == u'^') {
            if (header) rt.header.title = rest.trimmed();
            titleSeen = true;
        } else if (c == u'$') {
            // Only the first non-empty "$" line counts.
            if (header && rt.header.parameters.isEmpty()) rt.header.parameters = rest;
        } else if (c == u'=') {
            if (header) rt.header.exeName = rest;
        } else if (c == u'I') {
            if (header) rt.header.iconFile = rest.trimmed();
        } else if (c == u'V') {
            if (header && line.size() >= 2) {
                const QString value = line.mid(2).trimmed();
                switch (line[1].unicode()) {
                case 'C': rt.header.versionC = value; break;
                case 'F': rt.header.versionF = value; break;
                case 'N': rt.header.versionN = value; break;
                case 'K': rt.header.comment = value; break;
                case 'D': rt.header.versionD = value; break;
                case 'T': rt.header.versionT = value; break;
                case 'V': rt.header.version = value; break;
                case 'P': rt.header.versionP = value; break;
                case '#': rt.header.build = RoundToInt32(Val(value)); break;
                default: break;
                }
            }
        } else if (c == QChar(kDegree)) {
            // A later "°" line replaces the version for the lines after it.
            version = ReadFormatVersion(rest);
            if (trace) trace->formatLine = lineNo;
        } else if (c == u':') {
            rt.header.resourceNames << rest;
        } else {
            ScriptLine sl;
            QString text = line;
            // A leading "-- " sets bit 0 of flags and is cut off before the id is read.
            if (text.startsWith(u"-- ")) {
                sl.flags |= 1;
                text.remove(0, 3);
            }
            const qsizetype tab = text.indexOf(u'\t');
            // The id is the text before the tab; a line without a tab is all id, with an empty
            // argument.
            sl.id = RoundToInt32(Val(tab < 0 ? text : text.left(tab)));
            if (tab >= 0) sl.arg = text.mid(tab + 1);
            // With no "°" line yet, "~" becomes the pilcrow; below 1.1 a Print line gets "R"
            // appended; from 1.3 up to below 2.0 the argument is kept as written.
            if (version < 1.3f) {
                if (version == 0.0f) sl.arg.replace(u'~', QChar(kPilcrow));
                if (version < 1.1f && sl.id == CommandId::Print) sl.arg += u'R';
            } else if (version >= 2.0f) {
                // Above 1.3 with a whole-number part above 1: 2.0 and higher,
                // compared as a number (a whole-number conversion of a huge
                // version would be undefined).
                return refuse(rt, QStringLiteral("Ungültige Dateiversion (zu hoch: ") + SingleToText(version) + u')');
            }
            rt.lines.slot(index) = sl;
            if (trace) {
                trace->lineOf.push_back(lineNo);
                trace->idText.push_back(tab < 0 ? text : text.left(tab));
            }
            stored = true;
            // At the end of the text index stays on the line just stored; otherwise it moves to
            // the next free slot.
            if (reader.atEnd()) break;
            ++index;
        }
    }

    // Appended lines may never push the table past its 16-bit limit: refuse
    // when a line is left over after the table is full.
    LineReader peek = reader;
    QString next;
    // Appending is refused only when more text follows that is not the empty line ending the text
    // part; a following line too long to read also counts.
    if (req.append && index >= kMaxLines && !peek.atEnd() && (!peek.read(next) || !next.isEmpty())) {
        // Only the appended lines are dropped; the earlier table stays.
        rt.lines.truncate(first);
        warn(rt, QStringLiteral("Zu viele Skriptzeilen!") + kCrLf + resolved, QStringLiteral("Fehler"), Icon::Warning);
        return false;
    }
    if (!req.append && titleSeen && !tooLong && index >= kMaxLines && !peek.atEnd() && peek.read(next) &&
        !next.isEmpty()) {
        // The lines after the last one the table holds are not read, as the
        // format has it; say so once instead of cutting them silently.
        if (trace)
            trace->firstUnread = lineNo + 1;
        else
            std::fprintf(stderr, "brenko: %s: only the first %d script lines are run, the rest is not read\n",
                         resolved.toLocal8Bit().constData(), int(kMaxLines));
    }
    // A missing "^" line or an overlong line makes the whole file invalid, even when lines were
    // already stored.
    if (!titleSeen || tooLong) {
        warn(rt, QStringLiteral("Ungültige Skriptdatei!") + kCrLf + resolved, QStringLiteral("Fehler"), Icon::Warning);
        if (req.append) rt.lines.truncate(first);
        else rt.lines.clear();
        return false;
    }

    // The table's count: up to the last line with a non-zero id, at least 1.
    int last = stored ? index : first - 1;
    // After the last ++index, index can equal kMaxLines, so last is held to the table's final
    // slot.
    if (last >= int(kMaxLines)) last = kMaxLines - 1;
    int count = first;
    for (int i = last; i >= first; --i) {
        if (size_t(i) < size_t(kMaxLines) && rt.lines.slot(i).id != CommandId::None) {
            count = i + 1;
            break;
        }
    }
    if (count < 1) count = 1;
    rt.lines.slot(count - 1);
    rt.lines.setCount(count);

    // Extraction runs only on a first load that asks for it, with resource names declared and
    // bytes after the text part; reader.pos then stands just past the empty line.
    if (!reader.atEnd() && req.extract && !req.append && rt.header.resourceCount() > 0)
        extractResources(rt, data, reader.pos, end);
    // An abort during extraction ends the program, and the load then returns false even though the
    // lines are in place.
    return !rt.run.ended;
}

}  // namespace brenko
