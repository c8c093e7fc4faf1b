// The path layer: scripts speak Windows paths ("C:\DIR\Datei.txt"); this maps
// them onto the Linux file system at the system boundary.
//
// Drive mapping: C: is $BRENKO_PREFIX/drive_c (default
// $XDG_DATA_HOME/brenko, i.e. ~/.local/share/brenko); Z: is "/"; further
// drives come from the [Drives] section of Brenko.INI (D=/mnt/data), which
// start-up applies with mapDrive.
// A native path ("/home/...") is accepted anywhere and shown as Z:\home\....
// Names are found without regard to case: an exact match wins, otherwise the
// first case-insensitive match in sorted order.
#pragma once
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace brenko {

class PathLayer {
public:
    // Reads BRENKO_PREFIX / XDG_DATA_HOME; creates drive C: on first use.
    PathLayer();
    explicit PathLayer(const QString& prefix);

    const QString& prefix() const { return prefix_; }
    QString driveC() const;
    void mapDrive(QChar letter, const QString& nativeRoot);
    // Whether the drive letter (any case) has a directory behind it.
    bool hasDrive(QChar letter) const;
    // Every mapped drive: upper-case letter -> native root.
    const std::map<QChar, QString>& drives() const {
        ensureDriveC();
        return drives_;
    }

    // Windows (or native) path -> native path. Relative paths are taken from
    // the current directory. Existing components are matched without regard
    // to case; the rest stay as written. Empty when the drive is unmapped.
    QString toNative(const QString& path) const;
    // Native path -> Windows form (C:\... inside drive C:, else Z:\...).
    QString toWindows(const QString& native) const;

    QString currentDir() const;                     // Windows form, no trailing "\"
    bool setCurrentDir(const QString& path);
    QString windowsDir() const { return QStringLiteral("C:\\WINDOWS\\"); }
    QString systemDir() const { return QStringLiteral("C:\\WINDOWS\\SYSTEM32\\"); }
    QString tempDir() const { return QStringLiteral("C:\\TEMP\\"); }
    QString settingsFile() const { return QStringLiteral("C:\\WINDOWS\\Brenko.INI"); }

private:
    void ensureDriveC() const;
    QString resolveFrom(const QString& nativeRoot, const QStringList& parts) const;
    QString prefix_;
    std::map<QChar, QString> drives_;   // upper-case letter -> native root
    mutable bool driveCReady_ = false;
};

// The single running directory listing of the runtime ("FindFirst/FindNext").
// Attribute bits: 1 read-only, 2 hidden, 4 system, 16 directory, 32 archive.
struct DirEntry {
    QString name;       // as stored on disk
    int attributes = 0;
    qint64 size = 0;
};

class DirListing {
public:
    // Starts a new listing of a path or pattern ("*" and "?" in the last
    // component) with an attribute mask; ends any listing in progress.
    bool start(const PathLayer& paths, const QString& pattern, int mask);
    // Next entry, or false at the end.
    bool next(DirEntry& out);
    void clear() { entries_.clear(); pos_ = 0; }

private:
    std::vector<DirEntry> entries_;
    size_t pos_ = 0;
};

// Windows wildcard match of a file name ("*", "?"; case-insensitive; "*.*"
// also matches names without a point).
bool matchFileName(const QString& pattern, const QString& name);
int fileAttributes(const QString& native);

}  // namespace brenko
