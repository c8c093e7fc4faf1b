// The file operations of the file commands, on native paths. Results are 0
// or an errno value. None follows a symbolic link where a link could lead
// out of what the caller named: a link is removed, renamed or replaced
// itself, never what it points to, and never descended into.
#pragma once
#include <QByteArray>
#include <QString>

namespace brenko {

// CopyFileReplacing: source and target are the same file (under any name).
inline constexpr int kSameFile = -1;

// Copies a regular file over target. The bytes (copy_file_range where the
// file systems allow), the permission bits and the modification time go
// into a new file in the target's directory, which takes the target's name
// only when it is complete: a failure, or a killed process, leaves the old
// target as it was and no partial file.
// Refused: a source that is no regular file (EISDIR for a directory,
// EINVAL else), the same file under another spelling (kSameFile), a target
// that is a directory (EISDIR) or a read-only file (EACCES). A target that
// is a symbolic link is replaced by the file; what it points to is left.
// sweep: also remove what killed copies left of this target before (a
// caller copying many files into one directory sweeps it once itself, see
// ReplacementFile::sweepDirectory).
int CopyFileReplacing(const QByteArray& source, const QByteArray& target, bool sweep = true);

// Removes a file, a link, or a directory with everything in it. Read-only
// directories inside are made writable first, as their entries must go.
int RemoveTree(const QByteArray& path);

// Moves a file or directory into the user's trash (the XDG trash, with its
// information file): the home trash for the home's file system, else the
// trash at the top of the file's own file system.
int MoveToTrash(const QByteArray& path);

// Renames without replacing: an existing target gives EEXIST.
int RenameNoReplace(const QByteArray& from, const QByteArray& to);

// The read-only attribute: without it the owner may write; with it nobody
// may. Links are left alone.
int SetReadOnly(const QByteArray& path, bool readOnly);

// True when path is dir itself or lies inside it (by the real paths, links
// in the paths resolved). A path that does not exist is taken through its
// nearest existing parent.
bool IsSameOrInside(const QByteArray& path, const QByteArray& dir);

}  // namespace brenko
