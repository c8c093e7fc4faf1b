// Directories as the file commands walk them: each one carries its Windows
// text (what scripts see and reports name) and its native path (found once,
// then extended by the names on disk). Going down a tree never resolves a
// path from the drive's root again, and a name that is not valid UTF-8 is
// still reached through its bytes.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

#include "platform/DirScan.h"

namespace brenko {

struct Runtime;

struct NativeDir {
    QString win;          // with a trailing "\" unless empty (the current directory)
    QByteArray native;

    NativeDir child(const DirItem& item) const {
        return NativeDir{win + item.name + u'\\', NativeJoin(native, item.raw)};
    }
};

// The directory of a Windows (or native) path; false when its drive is not
// mapped (then rt.error holds error 76).
bool ResolveDir(Runtime& rt, const QString& win, NativeDir& out);

struct FoundEntry {
    DirItem item;
    EntryInfo info;
};

// The entries of dir whose names match pattern ("*", "?"; case-insensitive)
// and that the listing mask admits, "." and ".." never. A pattern without
// wildcards is one name, found without regard to case. Without details,
// plain files and directories are not asked for their attributes: they
// carry only the directory, archive and hidden bits. 0 or errno.
int ListEntries(const NativeDir& dir, const QString& pattern, int mask, std::vector<FoundEntry>& out,
                bool details = true);

// The subdirectories of dir, not the links to directories: walking a tree
// never leaves it through a link.
int ListSubdirs(const NativeDir& dir, std::vector<DirItem>& out);

// The name of an entry of dir as it is stored: the exact name where it
// exists, else the first in byte order that equals it without regard to
// case, else the name as written. The directory is read once, on the first
// lookup; added() keeps the index in step with what the caller creates.
class NameIndexOfDir {
public:
    explicit NameIndexOfDir(QByteArray native) : native_(std::move(native)) {}
    QByteArray resolve(const QByteArray& raw, const QString& name);
    void added(const QByteArray& raw, const QString& name);

private:
    void load();
    QByteArray native_;
    bool loaded_ = false;
    QSet<QByteArray> raw_;
    QHash<QString, QByteArray> byUpper_;
};

// A directory text with its separator: "\" added unless it ends in "\",
// "/" or ":" already (native paths keep their own).
QString WithSeparator(QString dir);

bool IsNativeDirectory(const QByteArray& native);
bool NativeExists(const QByteArray& native);

// Lets pending window messages be processed between two files (the status
// window's cancel button, other events), unless the script switched it off.
void LetMessagesThrough(Runtime& rt);

// The report of a failure inside a loop over files (acting off): the
// answer Abort, Retry or Ignore for the caller to carry out. A failure
// without an error number shows no box; then only an answer the error label
// gives during this very report counts, never one left from before.
int16_t ReportFileFailure(Runtime& rt, const QString& text, const QString& title);

// Sets the pending error (rt.error) from an errno value; ENOENT on a
// directory's path reads as error 76, "Pfad nicht gefunden".
void SetFileError(Runtime& rt, int err, bool directory = false);

}  // namespace brenko
