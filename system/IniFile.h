// INI files in the Windows profile format, read and written by our own code.
//
// The rules are those of the profile functions scripts were written against:
// sections and keys are found without regard to case (Windows-1252 rules),
// the first occurrence of a section or key wins, names and values are
// trimmed, and one pair of matching quotes around a value is stripped on
// read. Lines starting with ";" are comments. A change rewrites only the
// lines it touches: comments, blank lines, unknown lines, line ends and
// every byte of the other lines stay as they were. New keys go after the
// last key of their section, new sections at the end of the file with no
// blank line before them.
//
// On disk the files are Windows-1252; CR LF, a lone LF and a lone CR each
// end a line. Lines added keep the line end the file already uses.
// Writing is atomic: the new content goes to a temporary file in the same
// directory, is synced and renamed over the old one, all under an exclusive
// lock on the directory so that two runtimes never interleave their
// read-modify-write cycles. A failed write leaves the old file untouched.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brenko {

class IniFile {
public:
    IniFile() = default;
    // Parses the bytes of a file; never fails (unknown lines are kept).
    static IniFile parse(const QByteArray& bytes);
    QByteArray toBytes() const;

    // The value of the first occurrence of the key in the first section of
    // that name, trimmed and with one pair of quotes removed; nothing when
    // the section or key is missing. A line without "=" holds no value: as
    // the first occurrence of its name it reads as missing, and it is not
    // listed, but writing the key gives it a value in its place.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Names as written in the file, first occurrences only, in file order;
    // keys only where they have a value.
    QStringList sections() const;
    QStringList keys(const QString& section) const;   // empty when missing
    bool hasSection(const QString& section) const;

    // Writes the value (creating section and key as needed). Line breaks in
    // the value are written as the line-break mark "¶" so that a value can
    // never add lines to the file. False for a name that the file format
    // cannot hold (see validName); the file is unchanged then.
    bool setValue(const QString& section, const QString& key, const QString& value);
    // Removes every line of the key in the section; false when there was none.
    bool removeKey(const QString& section, const QString& key);
    // Removes the section (every section of that name) with its lines.
    bool removeSection(const QString& section);

    // A section name may not hold "]" or a line break; a key may not be
    // empty, hold "=" or a line break, or start with ";" or "[".
    static bool validSection(const QString& name);
    static bool validKey(const QString& name);

private:
    enum class Kind : uint8_t { Other, Comment, Section, Key };
    struct Line {
        QByteArray raw;       // content bytes, without the line end
        QByteArray end;       // "\r\n", "\n" or "\r"; empty on a last line without one
        Kind kind = Kind::Other;
        bool hasValue = false;   // a key line with "="
        QString name;         // section or key name, trimmed, as written
        QString upperName;
    };
    static void classify(Line& line);
    void reindex();
    // The header line of the first section of that name, or -1.
    int sectionHeader(const QString& upperName) const;
    // The line after the last line of the section that starts at header.
    int sectionEnd(int header) const;
    int findKey(const QString& upperSection, const QString& upperKey) const;
    QByteArray newLineEnd() const;
    void ensureEnd(int line);

    std::vector<Line> lines_;
    bool bom_ = false;                  // the file began with a UTF-8 byte order mark
    QHash<QString, int> sectionIndex_;  // upper-case name -> header line of its first section
    QHash<QString, int> keyIndex_;      // section + '\0' + key (upper case) -> first key line
};

// The outcome of a load or save. On failure, number and description are the
// classic error of the cause (see platform/ErrorText.h).
struct IniStatus {
    bool ok = true;
    int number = 0;
    QString description;
};

// Reading and writing INI files on disk by native path.
namespace IniStorage {

// Loads a file; a missing file is an empty file (ok). Parsed files are
// cached and revalidated by inode, size and change times, so repeated reads
// of one file cost one stat and no parsing.
std::shared_ptr<const IniFile> load(const QString& nativePath, IniStatus* status = nullptr);

// Runs change(file) on the current content under the directory lock and
// writes the result atomically when change returns true. A missing file is
// created (its directory must exist).
IniStatus modify(const QString& nativePath, const std::function<bool(IniFile&)>& change);

// Replaces the whole file atomically with the bytes.
IniStatus writeAtomic(const QString& nativePath, const QByteArray& bytes);

// Forgets all cached files (tests, and after a failed write).
void clearCache();

}  // namespace IniStorage

struct Runtime;

// A value of the runtime's settings file (Brenko.INI in the Windows
// directory); nothing when the file or the key is missing.
std::optional<QString> SettingValue(Runtime& rt, const QString& section, const QString& key);

}  // namespace brenko
