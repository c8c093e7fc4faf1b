// The expansion of compressed setup files, version resources, and the
// install copy built on them (InstallFile).
#include "system/SetupFiles.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "core/FileLookup.h"
#include "core/Runtime.h"
#include "platform/FileWrite.h"
#include "platform/InputFile.h"
#include "system/FileHelpers.h"
#include "system/FileListing.h"

namespace brenko {

namespace {

constexpr int kWindow = 4096;

uint32_t le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

ExpandResult expand(const QByteArray& data, qsizetype start, uint32_t length, int windowStart) {
    ExpandResult r;
    r.status = ExpandResult::Damaged;
    // A length the data cannot hold (each input byte gives at most 18 / 2
    // output bytes, with control bytes between) is a damaged header.
    const qint64 inputAfter = data.size() - start;
    // The compressed data is at most about nine times larger expanded (18 bytes per control byte
    // and its 16 data bytes), so the length from the header is checked against this. With 10 input
    // bytes, anything over 106 is refused as damaged. The second bound keeps the output within a
    // QByteArray size.
    if (qint64(length) > inputAfter * 9 + 16 || qint64(length) > qint64(INT32_MAX) - 64) return r;
    QByteArray out;
    out.resize(qsizetype(length));
    char* o = out.data();
    qsizetype n = 0;
    unsigned char window[kWindow];
    std::memset(window, ' ', sizeof window);
    // For the newer form the write position starts at 4096 - 16 = 4080; the window is filled with
    // blanks, so early back references read blanks.
    int pos = kWindow - windowStart;
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    qsizetype i = start;
    const qsizetype end = data.size();
    while (n < qsizetype(length)) {
        if (i >= end) return r;
        const unsigned control = in[i++];
        // Bits are read from the lowest up, and a control byte may end partway through once the
        // expanded length has been reached.
        for (int bit = 0; bit < 8 && n < qsizetype(length); ++bit) {
            if (control & (1u << bit)) {
                if (i >= end) return r;
                const unsigned char c = in[i++];
                o[n++] = char(c);
                window[pos] = c;
                pos = (pos + 1) & (kWindow - 1);
            } else {
                // A back reference needs two bytes; one byte alone at the end marks the data as
                // cut short.
                if (i + 1 >= end) return r;
                // The bytes 0x34, 0x5A give position 0x534 (1332) and length 0xA + 3 = 13.
                int from = in[i] | ((in[i + 1] & 0xF0) << 4);
                int count = (in[i + 1] & 0x0F) + 3;
                i += 2;
                // Each copied byte is written back into the window at once, so a reference that
                // overlaps the write position repeats bytes it has just produced.
                while (count-- > 0 && n < qsizetype(length)) {
                    const unsigned char c = window[from];
                    from = (from + 1) & (kWindow - 1);
                    o[n++] = char(c);
                    window[pos] = c;
                    pos = (pos + 1) & (kWindow - 1);
                }
            }
        }
    }
    r.status = ExpandResult::Expanded;
    r.bytes = std::move(out);
    return r;
}

}  // namespace

ExpandResult ExpandSetupFile(const QByteArray& data) {
    static const QByteArray kSzdd("SZDD\x88\xF0\x27\x33", 8);
    static const QByteArray kSz("SZ \x88\xF0\x27\x33\xD1", 8);
    if (data.startsWith(kSzdd)) {
        // The method byte at offset 8 must be 'A'; offset 9 holds the missing name character, the
        // length sits at offset 10 and the data starts at 14.
        if (data.size() < 14 || data[8] != 'A') return ExpandResult{ExpandResult::Damaged, {}};
        return expand(data, 14, le32(data.constData() + 10), 16);
    }
    if (data.startsWith(kSz)) {
        if (data.size() < 12) return ExpandResult{ExpandResult::Damaged, {}};
        // The older form has no method byte: its length follows the eight-byte signature at offset
        // 8 and its data starts at 12.
        return expand(data, 12, le32(data.constData() + 8), 18);
    }
    // Data without either signature is returned unchanged as Plain, so plain files are installed
    // as they are.
    return ExpandResult{ExpandResult::Plain, data};
}

std::optional<uint64_t> FileVersionOf(const QByteArray& data) {
    // The resource's key, then (aligned, within its header) the fixed part
    // whose signature is FEEF04BD; the file version follows its structure
    // version.
    static const QByteArray kWide = [] {
        QByteArray w;
        for (char c : QByteArray("VS_VERSION_INFO")) w += QByteArray(1, c) + QByteArray(1, '\0');
        return w;
    }();
    static const QByteArray kNarrow("VS_VERSION_INFO");
    static const QByteArray kSignature("\xBD\x04\xEF\xFE", 4);
    for (const QByteArray* key : {&kWide, &kNarrow}) {
        // Every occurrence of the key is tried in turn; the first one with a signature no more
        // than 16 bytes past its end, and 16 bytes of room after that signature, gives the result.
        for (qsizetype at = data.indexOf(*key); at >= 0; at = data.indexOf(*key, at + 1)) {
            const qsizetype sig = data.indexOf(kSignature, at + key->size());
            if (sig < 0 || sig - at > key->size() + 16 || sig + 16 > data.size()) continue;
            const uint64_t ms = le32(data.constData() + sig + 8);
            const uint64_t ls = le32(data.constData() + sig + 12);
            // The high word sits at offset 8 after the signature and the low word at offset 12,
            // after the structure version at offset 4.
            return ms << 32 | ls;
        }
    }
    return std::nullopt;
}

bool InstallFile(Runtime& rt, const QString& sourceDirIn, const QString& targetDirIn, const QString& sourceName,
                 const QString& targetName) {
    const QString sourceDir = WithSeparator(sourceDirIn);
    const QString targetDir = WithSeparator(targetDirIn);
    auto box = [&](const QString& text, const QString& title, Icon icon) {
        rt.dialogs().message(MessageRequest{text, title, icon, Buttons::Ok});
    };
    auto notInstalled = [&] {
        box(targetName + QStringLiteral(" konnte nicht installiert werden."), rt.header.title, Icon::None);
        return false;
    };
    // A missing source is reported in a box of its own and is not reported as "not installed".
    if (!FileExists(rt, sourceDir + sourceName, 22)) {
        box(QStringLiteral("Fehler aufgetreten beim Kopieren.  Kann Datei nicht finden: \"") + sourceDir + sourceName +
                u'"',
            QStringLiteral("Kopieren"), Icon::Information);
        return false;
    }
    // Both files are read whole, with a bound, and only where they are plain
    // files: a FIFO or device named as either is not installed.
    const InputOptions bound{InputBound::kScript, false};
    const InputData source = ReadInputFile(rt.paths().toNative(sourceDir + sourceName), bound);
    if (!source.ok()) return notInstalled();
    const ExpandResult expanded = ExpandSetupFile(source.bytes);
    // A plain source is installed as it is; only a damaged compressed file stops here.
    if (expanded.status == ExpandResult::Damaged) return notInstalled();

    const QString targetNative = rt.paths().toNative(targetDir + targetName);
    // A target that is a directory is refused before any file is read or written.
    if (targetNative.isEmpty() || IsNativeDirectory(QFile::encodeName(targetNative))) return notInstalled();
    // A newer file stays: versions are compared only where both files have one.
    const InputData existing = ReadInputFile(targetNative, bound);
    if (existing.error == InputError::NotRegular) return notInstalled();
    if (existing.ok()) {
        const auto have = FileVersionOf(existing.bytes);
        // The offered version is looked up only when the existing file has one; equal versions or
        // a missing version on either side go on to replace the file.
        const auto offered = have ? FileVersionOf(expanded.bytes) : std::nullopt;
        if (have && offered && *have > *offered) return true;
    }
    ReplacementFile out;
    int err = 0;
    struct stat st;
    // The owner's write bit is checked by hand because the replacement writes a new file and would
    // not see the old file's read-only mode.
    if (::stat(QFile::encodeName(targetNative).constData(), &st) == 0 && !(st.st_mode & S_IWUSR))
        return notInstalled();   // read-only, as a copy would find it
    if (!out.open(targetNative, err, ReplaceOptions{false, true, true}) || !out.write(expanded.bytes) ||
        !out.commit(err)) {
        // A target in use gets only a notice, and the call still returns true, as though the copy
        // had been done.
        if (errno == ETXTBSY || errno == EBUSY || err == ETXTBSY || err == EBUSY) {
            box(targetName + QStringLiteral(" ist bereits vorhanden und aktiv und kann daher nicht aktualisiert werden."),
                rt.header.title, Icon::None);
            return true;
        }
        return notInstalled();
    }
    return true;
}

}  // namespace brenko
