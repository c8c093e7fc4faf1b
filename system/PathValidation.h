// The check of a directory path typed into the directory dialog (command
// 23): a pure function of the path, the default drive, the check kind and
// what the path layer finds. Nothing is changed: where a current drive
// would be set, it is enough that the drive is mapped.
#pragma once
#include <QString>
#include <optional>

#include "platform/Dialogs.h"

namespace brenko {

class PathLayer;

enum class PathCheckKind { None = 0, MustExist = 1, MustNotExist = 2 };

struct PathCheck {
    bool valid = false;
    QString path;              // the path as checked: drive added, "\" after it and at the end
    int errorNumber = 0;       // the error a failing step left (0: none)
    QString errorText;
    // The box of an invalid default drive (shown instead of the dialog's own).
    std::optional<MessageRequest> driveNotice;
};

PathCheck CheckDirectoryPath(const PathLayer& paths, const QString& path, const QString& defaultDrive,
                             PathCheckKind kind);

// The directory dialog's box for a refused path: "Der eingegebene Pfad ist
// ungültig", the error's description if there is one, and the path.
MessageRequest InvalidPathNotice(const PathCheck& check, const QString& typed, const QString& caption);

}  // namespace brenko
