/*
 * Turns Windows directory texts into native byte paths and lists the entries in them. Names are
 * filtered by wildcard pattern and attribute mask, and a single name without wildcards is found
 * without regard to case through NameIndexOfDir. Further helpers cover existence tests and the
 * message pump. Failures are mapped from errno into the script's error numbers, with a missing
 * directory reading as error 76.
 */
#include "system/FileListing.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

#include "core/ErrorReport.h"
#include "core/Runtime.h"
#include "platform/FileOps.h"
#include "platform/Text.h"

namespace brenko {

namespace {

bool hasWildcard(const QString& s) { return s.contains(u'*') || s.contains(u'?'); }

}  // namespace

QString WithSeparator(QString dir) {
    // "C:\D" becomes "C:\D\", while "C:", "/tmp/" and an empty text stay unchanged.
    if (!dir.isEmpty() && !dir.endsWith(u'\\') && !dir.endsWith(u'/') && !dir.endsWith(u':')) dir += u'\\';
    return dir;
}

bool ResolveDir(Runtime& rt, const QString& win, NativeDir& out) {
    // out.win is filled even when the drive turns out to be unmapped.
    out.win = WithSeparator(win);
    const QString native = rt.paths().toNative(win);
    if (native.isEmpty()) {
        SetError(rt, 76);
        return false;
    }
    out.native = QFile::encodeName(native);
    return true;
}

int ListEntries(const NativeDir& dir, const QString& pattern, int mask, std::vector<FoundEntry>& out, bool details) {
    out.clear();
    if (pattern.isEmpty()) return 0;   // "C:\DIR\" names no entry
    // A single name is looked up once without listing. "." and ".." are never admitted. A missing
    // entry yields 0 with no match while the directory exists, and ENOENT only when the directory
    // itself is gone.
    if (!hasWildcard(pattern)) {
        NameIndexOfDir index(dir.native);
        const QByteArray raw = index.resolve(QFile::encodeName(pattern), pattern);
        FoundEntry e;
        e.item.raw = raw;
        e.item.name = QFile::decodeName(raw);
        if (raw == "." || raw == ".." || !ReadEntryInfo(NativeJoin(dir.native, raw), raw, e.info)) {
            struct stat st;
            return ::stat(dir.native.isEmpty() ? "." : dir.native.constData(), &st) == 0 ? 0 : ENOENT;
        }
        e.item.kind = e.info.link ? EntryKind::Link : (e.info.attributes & 16) ? EntryKind::Directory : EntryKind::File;
        if (MaskAdmits(mask, e.info.attributes)) out.push_back(std::move(e));
        return 0;
    }
    std::vector<DirItem> items;
    if (const int err = ReadDirectory(dir.native, items)) return err;
    for (DirItem& item : items) {
        if (!matchFileName(pattern, item.name)) continue;
        // Cheap refusals before asking for the attributes.
        if (item.raw.startsWith('.') && !(mask & 2)) continue;
        if (item.kind == EntryKind::Directory && !(mask & 16)) continue;
        FoundEntry e;
        // Plain files and directories get synthesised attributes without a stat. Links and other
        // kinds always read their info, and an entry whose info cannot be read is skipped.
        if (!details && (item.kind == EntryKind::File || item.kind == EntryKind::Directory)) {
            e.info.attributes = (item.kind == EntryKind::Directory ? 16 : 32) | (item.raw.startsWith('.') ? 2 : 0);
        } else if (!ReadEntryInfo(NativeJoin(dir.native, item.raw), item.raw, e.info)) {
            continue;
        }
        if (!MaskAdmits(mask, e.info.attributes)) continue;
        e.item = std::move(item);
        out.push_back(std::move(e));
    }
    return 0;
}

int ListSubdirs(const NativeDir& dir, std::vector<DirItem>& out) {
    std::vector<DirItem> items;
    out.clear();
    if (const int err = ReadDirectory(dir.native, items)) return err;
    for (DirItem& item : items)
        if (item.kind == EntryKind::Directory) out.push_back(std::move(item));
    return 0;
}

void NameIndexOfDir::load() {
    // loaded_ is set first, so a failed read is never retried; resolve then returns names as
    // written.
    loaded_ = true;
    std::vector<DirItem> items;
    if (ReadDirectory(native_, items) != 0) return;
    for (const DirItem& item : items) {
        raw_.insert(item.raw);
        // Byte order: the first of several spellings wins.
        const QString key = upper(item.name);
        // "readme" and "README" share the key "README", and the one met first in the listing is
        // kept.
        if (!byUpper_.contains(key)) byUpper_.insert(key, item.raw);
    }
}

QByteArray NameIndexOfDir::resolve(const QByteArray& raw, const QString& name) {
    // The exact name needs no listing of the directory.
    struct stat st;
    // A name already seen or added, or one that lstat finds (a dangling link too), is returned
    // without loading the index.
    if (raw_.contains(raw) || ::lstat(NativeJoin(native_, raw).constData(), &st) == 0) return raw;
    if (!loaded_) load();
    const auto it = byUpper_.constFind(upper(name));
    return it == byUpper_.constEnd() ? raw : *it;
}

void NameIndexOfDir::added(const QByteArray& raw, const QString& name) {
    raw_.insert(raw);
    // Before loading, only raw_ needs the name; a later load reads it from disk anyway.
    if (!loaded_) return;
    const QString key = upper(name);
    if (!byUpper_.contains(key)) byUpper_.insert(key, raw);
}

bool IsNativeDirectory(const QByteArray& native) {
    struct stat st;
    // stat follows links, so a link to a directory counts; an empty path means ".".
    return ::stat(native.isEmpty() ? "." : native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool NativeExists(const QByteArray& native) {
    struct stat st;
    return ::lstat(native.constData(), &st) == 0;
}

void LetMessagesThrough(Runtime& rt) {
    if (!rt.run.noMessagePump && !rt.run.ended) EventPump::instance().maybePump();
}

int16_t ReportFileFailure(Runtime& rt, const QString& text, const QString& title) {
    int16_t& answer = rt.errorSettings.last.answer;
    // Without a pending error, a stale answer is reset to 0, so it cannot be reused; -1 is left
    // alone. The error is cleared after the report, so the caller never sees it pending.
    if (!rt.error.pending() && answer != -1) answer = 0;
    const int16_t a = ReportError(rt, text, title, false, false);
    rt.error.clear();
    return a;
}

void SetFileError(Runtime& rt, int err, bool directory) {
    // kSameFile maps to 75, ENOENT on a directory path maps to 76, and any other errno goes
    // through the general mapping.
    if (err == kSameFile) SetError(rt, 75);
    else if (err == ENOENT && directory) SetError(rt, 76);
    else SetErrorFromErrno(rt, err);
}

}  // namespace brenko
