// The file helpers of the file commands, which other subsystems call too.
// Paths are Windows texts (native ones are accepted), taken through the path
// layer: drives, names found without regard to case, new names created as
// written.
//
// None raises an error to its caller. A helper that fails leaves the
// failing operation's error pending in rt.error (number and text), so that
// a caller's report can say what went wrong; a caller that reports nothing
// clears it.
#pragma once
#include <QString>
#include <QStringList>

namespace brenko {

struct Runtime;

// Creates every missing level of a directory path below its drive. True
// when every level exists afterwards as a directory: a file where a level
// should be fails (error 75).
bool MakeDirectoryPath(Runtime& rt, const QString& path);

// Removes a directory; withFiles: its files and subdirectories too.
// Without files, a tree that still holds a file fails at the first
// directory that is not empty, and every file stays as it was (its
// attributes too). A symbolic link is removed itself, never followed.
bool RemoveDirectoryTree(Runtime& rt, const QString& path, bool withFiles);

// The subdirectories of the directories of a ";" list (each entry taken to
// its directory part; empty: the current directory), in listing order,
// without a trailing "\"; links to directories are not listed.
QStringList ListSubdirectories(Runtime& rt, const QString& list, bool fullPaths);

// The entries that match a ";" list of path patterns with the listing mask,
// keeping only those with every bit of required. An entry without a
// directory takes the previous entry's. firstOnly: one match per entry.
QStringList ListFiles(Runtime& rt, const QString& list, int mask, int required, bool fullPaths, bool firstOnly);

// The install copy of a setup file: a compressed file ("NAME.EX_") is
// expanded, an uncompressed one copied, and a target whose version resource
// is newer than the source's is kept. Shows its own boxes; true on success.
bool InstallFile(Runtime& rt, const QString& sourceDir, const QString& targetDir, const QString& sourceName,
                 const QString& targetName);

// The shell's copy (operation 2) and delete (operation 3) of a file, a
// directory with everything in it, or a pattern. Flags as the shell has
// them: 4 no progress, 16 no question, 64 delete into the trash, 128 files
// only for a pattern, 1024 no error box. Returns 0, the error number of the
// failure, or -1 when the user said no.
int ShellFileOperation(Runtime& rt, int operation, const QString& source, const QString& target, int flags,
                       const QString& progressTitle);

}  // namespace brenko
