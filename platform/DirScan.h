// Reading directories for the file commands: one pass of readdir per
// directory, names kept as the bytes on disk beside the text scripts see,
// and attributes read only for the entries that need them. A name that is
// not valid UTF-8 (a Windows-1252 name) is still reached through its bytes.
//
// Attribute bits as scripts know them: 1 read-only (the owner may not
// write), 2 hidden (the name begins with "."), 16 directory, 32 archive
// (every file has it: the file system keeps no such bit).
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct stat;

namespace brenko {

enum class EntryKind : uint8_t { File, Directory, Link, Other };

struct DirItem {
    QByteArray raw;     // the name as stored
    QString name;       // as scripts see it
    EntryKind kind = EntryKind::File;   // a link is a Link, whatever it points to
};

// The entries of a native directory except "." and "..", in byte order of
// their names. 0, or the errno of opening the directory.
int ReadDirectory(const QByteArray& dir, std::vector<DirItem>& out);

struct EntryInfo {
    int attributes = 0;
    bool link = false;      // the entry is a symbolic link; attributes are its target's
    qint64 size = 0;
    qint64 mtimeMs = 0;     // last write, milliseconds since 1970 (UTC)
};

// The entry at path (whose last name is rawName). A link reports what it
// points to; a dangling link reads as a plain file. False when it is gone.
bool ReadEntryInfo(const QByteArray& path, const QByteArray& rawName, EntryInfo& out);
int AttributesOf(const struct stat& st, const QByteArray& rawName);

// Whether a listing with this mask shows an entry (hidden needs 2,
// directories 16; plain files are always shown).
inline bool MaskAdmits(int mask, int attributes) {
    if ((attributes & 2) && !(mask & 2)) return false;
    if ((attributes & 4) && !(mask & 4)) return false;
    if ((attributes & 16) && !(mask & 16)) return false;
    return true;
}

// dir + "/" + name, for native paths.
QByteArray NativeJoin(const QByteArray& dir, const QByteArray& name);

}  // namespace brenko
