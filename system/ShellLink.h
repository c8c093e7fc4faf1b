// A shortcut as the desktop keeps it: a desktop entry file
// ("[Desktop Entry]", Type=Application) in place of a shell link. The
// properties are those of the shell link object; what a desktop entry has
// no room for (hot key, window style, icon index) is kept in the object but
// not written.
#pragma once
#include <QString>
#include <QStringList>

namespace brenko {

class clShellLink {
public:
    QString PathName;           // native path of the target program
    QStringList Arguments;      // its arguments, one word each
    QString Description;        // Comment=
    QString WorkingDirectory;   // Path=, native
    QString IconLocation;       // Icon=, native path of a picture or an icon name
    int IconIndex = 0;
    int HotKey = 0;
    int WindowStyle = 1;
    QString FileName;           // where it was saved or loaded from

    // Name= is the file name without ".desktop". False when the file cannot
    // be written; the old file then stays as it was.
    bool SaveToFile(const QString& nativePath);
    // Reads an entry back (Exec split into PathName and Arguments). False
    // for a file that is no desktop entry of an application.
    bool LoadFromFile(const QString& nativePath);

    // The Exec value: each word quoted where the desktop entry rules need it
    // ("\"", "`", "$" and "\" escaped inside the quotes), "%" doubled.
    static QString ExecLine(const QString& program, const QStringList& arguments);
    // A string value as a desktop entry stores it: "\" as "\\", line breaks
    // and tabs as "\n", "\r", "\t".
    static QString EscapeValue(const QString& value);
};

}  // namespace brenko
