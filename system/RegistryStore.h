// The registry: a tree of keys with typed values under six root keys, kept
// in one SQLite database ($BRENKO_PREFIX/registry.sqlite); SQLite itself is
// loaded with the first use (platform/Sqlite.h).
//
// Key and value names are found without regard to case (Windows-1252 rules,
// "ß" stays) and keep the spelling of their first write. Subkeys enumerate
// in name order, values in the order they were created; overwriting a value
// keeps its place. Several runtimes may use one database at once: it runs
// in WAL mode with a busy timeout, and every change is one transaction.
//
// The database opens on first use. A file that is not a database or is
// damaged makes the calls fail with a clear error text; it is never
// replaced or repaired behind the user's back. SQL is fixed text with bound
// parameters only.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brenko {

enum class RegRoot : uint8_t {
    ClassesRoot,     // HKEY_CLASSES_ROOT
    CurrentUser,     // HKEY_CURRENT_USER
    LocalMachine,    // HKEY_LOCAL_MACHINE
    Users,           // HKEY_USERS
    CurrentConfig,   // HKEY_CURRENT_CONFIG
    DynData,         // HKEY_DYN_DATA
};
QString rootName(RegRoot root);

// Value types, numbered as the registry numbers them.
enum RegType : int {
    kRegSz = 1,         // text
    kRegExpandSz = 2,   // text with %VARIABLES%, stored unexpanded
    kRegBinary = 3,     // bytes
    kRegDword = 4,      // 32-bit integer
};

struct RegValue {
    int type = kRegSz;
    QString text;        // kRegSz, kRegExpandSz (and unknown types)
    QByteArray bytes;    // kRegBinary
    int32_t number = 0;  // kRegDword

    static RegValue string(const QString& s) { return RegValue{kRegSz, s, {}, 0}; }
    static RegValue expandable(const QString& s) { return RegValue{kRegExpandSz, s, {}, 0}; }
    static RegValue binary(const QByteArray& b) { return RegValue{kRegBinary, {}, b, 0}; }
    static RegValue dword(int32_t n) { return RegValue{kRegDword, {}, {}, n}; }
    bool operator==(const RegValue&) const = default;
};

struct RegEntry {
    QString name;        // empty: the key's default value
    RegValue value;
};

class RegistryStore {
public:
    explicit RegistryStore(QString file);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    const QString& file() const { return file_; }
    bool isOpen() const { return db_ != nullptr; }
    // Opens (creating file and tables as needed); every call below opens by
    // itself, so this is only needed to test the file early.
    bool open();
    // Closes the database; the next call opens it again.
    void close();

    // Set by every call: empty after success, otherwise why it failed
    // (German, for the script's error values). A missing key or value is
    // no failure.
    const QString& errorText() const { return error_; }
    bool failed() const { return !error_.isEmpty(); }

    // Key paths are relative to the root, levels separated by "\"; empty
    // levels (doubled or trailing "\") are ignored. An empty path is the root.
    std::optional<RegValue> read(RegRoot root, const QString& path, const QString& name);
    bool keyExists(RegRoot root, const QString& path);
    // Creates all missing levels.
    bool createKey(RegRoot root, const QString& path);
    bool write(RegRoot root, const QString& path, const QString& name, const RegValue& value);
    // True when the value was there and is gone.
    bool deleteValue(RegRoot root, const QString& path, const QString& name);
    // Deletes the key with all its subkeys and values; a root itself cannot
    // be deleted. True when the key was there and is gone.
    bool deleteKey(RegRoot root, const QString& path);

    std::vector<QString> subkeys(RegRoot root, const QString& path);
    // The subkeys whose names begin with prefix (case as above), found
    // through the index: cheap however many subkeys the key has.
    std::vector<QString> subkeysStartingWith(RegRoot root, const QString& path, const QString& prefix);
    std::vector<RegEntry> values(RegRoot root, const QString& path);
    // The entry at a position of the same orders; nothing past the end or
    // when the key is missing.
    std::optional<QString> subkeyAt(RegRoot root, const QString& path, int index);
    std::optional<RegEntry> valueAt(RegRoot root, const QString& path, int index);

private:
    bool ensureOpen();
    sqlite3_stmt* statement(const char* sql);
    bool fail(int rc, const char* what);
    // The key id of the path (0 when missing, -1 on failure).
    int64_t findKey(RegRoot root, const QString& path);
    int64_t makeKey(RegRoot root, const QString& path);
    bool begin();
    bool commit();
    void rollback();
    RegValue valueFromRow(sqlite3_stmt* st, int typeColumn, int dataColumn) const;

    QString file_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    QString error_;
    bool reopen_ = false;
};

}  // namespace brenko
