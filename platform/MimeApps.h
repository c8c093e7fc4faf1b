// The desktop's default applications (the freedesktop.org MIME
// associations): which program opens a file of a type or a URL of a scheme.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace brenko {

struct DesktopApp {
    QString entry;        // the desktop entry's file
    QStringList exec;     // its Exec line as words, field codes still in
    QString program;      // the native path of its program, found on PATH
};

// The default application of a MIME type ("text/plain",
// "x-scheme-handler/tel"): mimeapps.list in the configuration and data
// folders (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS),
// its default first, then its added associations, then mimeinfo.cache.
// Nothing when no installed entry with a program is named.
std::optional<DesktopApp> DefaultApplication(const QString& mimeType);

// The user's own applications folder ($XDG_DATA_HOME/applications): where
// shortcuts go, its subfolders the program groups.
QString UserApplicationsFolder();

// The MIME type of a native path: by its content when it exists, else by
// its name.
QString MimeTypeOfFile(const QString& nativePath);

// The program and arguments that open the URL or file: the Exec line's
// words with its field codes filled in (%f %F %u %U the file, %% a "%",
// %i %c %k dropped), the program as found on PATH first.
QStringList ExecArguments(const DesktopApp& app, const QString& urlOrFile);

// Starts the application for the URL or file (the Exec line's field codes
// filled in) as platform/ProgramStart.h starts programs, and lets it run on.
// False when it could not be started.
bool LaunchApplication(const DesktopApp& app, const QString& urlOrFile);

// The words of an Exec line: blanks separate, double quotes group, and a
// backslash inside quotes takes the next character as it is.
QStringList SplitExecLine(const QString& line);

}  // namespace brenko
