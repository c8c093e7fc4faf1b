// The path helpers every file-naming command uses. Paths are Windows texts;
// the path layer (platform/Paths.h) maps them onto the file system.
#pragma once
#include <QString>

namespace brenko {

struct Runtime;

// The full path under which a file written in a script is found: the
// embedded resource of that name, the name itself, then the script's
// folder, the runtime's folder, the Windows and system directories and PATH.
QString LocateFile(Runtime& rt, const QString& name);
// True when a listing of the path or pattern with the attribute mask yields a
// name. Starts a new running listing.
bool FileExists(Runtime& rt, const QString& path, int mask);
void AddBackslash(QString& path);
void RemoveBackslash(QString& path);
struct SplitResult {
    QString dir;
    QString name;
};
SplitResult SplitPath(const QString& path);

}  // namespace brenko
