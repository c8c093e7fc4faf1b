/*
 * Stores the registry in SQLite. Keys form a tree in `keys`, where each row holds its parent id,
 * the name as first written and an upper-case `uname` for lookup. Values live in `vals`, keyed by
 * key id and upper-case name. Every public call clears `error_`, opens the database lazily through
 * `ensureOpen`, walks the path to a key id with `findKey` or `makeKey`, and then runs cached
 * prepared statements. `createKey`, `write` and `deleteKey` do this between `BEGIN IMMEDIATE` and
 * `COMMIT`. Errors pass through `fail`, which builds the German text and, after damage, marks the
 * connection to be reopened.
 */
#include "system/RegistryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdlib>

#include "platform/Sqlite.h"
#include "platform/Text.h"

namespace brenko {

namespace {

// Set by the first open: every other call comes after one.
const SqliteApi* gSql = nullptr;
// Every SQLite function of this file is reached through this table, loaded once per process by
// `ensureOpen`.
const SqliteApi& lite() { return *gSql; }

// Roots have fixed ids 1..6 (RegRoot + 1) and parent 0.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  uname TEXT NOT NULL,
  UNIQUE(parent, uname));
CREATE TABLE IF NOT EXISTS vals(
  id INTEGER PRIMARY KEY,
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  uname TEXT NOT NULL,
  type INTEGER NOT NULL,
  data,
  UNIQUE(key, uname));
INSERT OR IGNORE INTO keys(id, parent, name, uname) VALUES
  (1, 0, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),
  (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),
  (3, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),
  (4, 0, 'HKEY_USERS', 'HKEY_USERS'),
  (5, 0, 'HKEY_CURRENT_CONFIG', 'HKEY_CURRENT_CONFIG'),
  (6, 0, 'HKEY_DYN_DATA', 'HKEY_DYN_DATA');
PRAGMA user_version = 1;
)sql";
// `ensureOpen` compares the file's `user_version` with this. On a mismatch it runs `kSchema`,
// whose `IF NOT EXISTS` and `INSERT OR IGNORE` make a rerun on an existing file harmless.
constexpr int kSchemaVersion = 1;   // as the schema's last line sets it

// One level of a path lookup: matching on `uname` makes "Software" and "SOFTWARE" find the same
// child, through the `UNIQUE(parent, uname)` index.
constexpr const char* kFindChild = "SELECT id FROM keys WHERE parent = ?1 AND uname = ?2";
constexpr const char* kInsertKey = "INSERT INTO keys(parent, name, uname) VALUES(?1, ?2, ?3)";
constexpr const char* kReadValue = "SELECT type, data FROM vals WHERE key = ?1 AND uname = ?2";
// A second write to the same name updates the row in place. Its id, and so its place in the
// id-ordered listings, stays, and `name` keeps its first spelling, since only type and data
// change.
constexpr const char* kWriteValue =
    "INSERT INTO vals(key, name, uname, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key, uname) DO UPDATE SET type = excluded.type, data = excluded.data";
constexpr const char* kDeleteValue = "DELETE FROM vals WHERE key = ?1 AND uname = ?2";
// The recursive set holds the key `?1` and every descendant. Values go first, because once the
// keys are gone the set could no longer be walked for them.
constexpr const char* kDeleteTreeValues =
    "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id) "
    "DELETE FROM vals WHERE key IN (SELECT id FROM sub)";
constexpr const char* kDeleteTreeKeys =
    "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id) "
    "DELETE FROM keys WHERE id IN (SELECT id FROM sub)";
// `uname >= ?2` with `ORDER BY uname` starts at the first name not below the prefix; the caller
// stops at the first row without it. An empty `?2` lists all subkeys.
constexpr const char* kSubkeysFrom = "SELECT name, uname FROM keys WHERE parent = ?1 AND uname >= ?2 ORDER BY uname";
// The offset counts from the start on each call, so reading index n steps over n rows.
constexpr const char* kSubkeyAt = "SELECT name FROM keys WHERE parent = ?1 ORDER BY uname LIMIT 1 OFFSET ?2";
constexpr const char* kValues = "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id";
constexpr const char* kValueAt = "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2";
// `IMMEDIATE` takes the write lock at `BEGIN`, so a busy database waits (busy timeout) or fails
// here rather than in the middle of the change.
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";

// Example: "\Software\\App\" gives ["Software", "App"]. An empty path gives no levels, which
// `findKey` and `makeKey` treat as the root itself.
QStringList levels(const QString& path) { return path.split(u'\\', Qt::SkipEmptyParts); }

void bindText(sqlite3_stmt* st, int i, const QString& s) {
    const QByteArray u = s.toUtf8();
    // `SQLITE_TRANSIENT` makes SQLite copy the bytes, since `u` is destroyed when this returns.
    lite().bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(lite().column_text(st, col));
    // `column_text` is called before `column_bytes`, the order in which the byte count matches the
    // returned UTF-8. A NULL column gives a null `QString`.
    return p ? QString::fromUtf8(p, lite().column_bytes(st, col)) : QString();
}

// Resets a cached statement when the call that used it returns.
struct Use {
    sqlite3_stmt* st;
    // `reset` lets the cached statement run again, and `clear_bindings` drops this call's
    // parameters so none carry into the next use; a null statement is skipped.
    ~Use() {
        if (st) {
            lite().reset(st);
            lite().clear_bindings(st);
        }
    }
};

}  // namespace

// The same names that `kSchema` seeds. A value outside the enum falls through to an empty string.
QString rootName(RegRoot root) {
    switch (root) {
    case RegRoot::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    case RegRoot::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
    case RegRoot::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RegRoot::Users: return QStringLiteral("HKEY_USERS");
    case RegRoot::CurrentConfig: return QStringLiteral("HKEY_CURRENT_CONFIG");
    case RegRoot::DynData: return QStringLiteral("HKEY_DYN_DATA");
    }
    return QString();
}

// Opens nothing; the file is first touched by `open` or by any data call.
RegistryStore::RegistryStore(QString file) : file_(std::move(file)) {}

RegistryStore::~RegistryStore() { close(); }

void RegistryStore::close() {
    // Finalizing every cached statement lets the connection close at once. Emptying the map makes
    // a later open prepare afresh on the new connection.
    for (auto& [sql, st] : statements_) lite().finalize(st);
    statements_.clear();
    if (db_) lite().close_v2(db_);
    db_ = nullptr;
}

// The low byte is the primary code, so an extended code such as a busy or corrupt variant still
// selects its message. Always returns false, so callers can write `return fail(...)`.
bool RegistryStore::fail(int rc, const char* what) {
    const QString detail = db_ ? QString::fromUtf8(lite().errmsg(db_)) : QString::fromUtf8(lite().errstr(rc));
    QString text;
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        text = QStringLiteral("Die Registrierungsdatenbank ist beschädigt: %1").arg(file_);
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("Die Registrierungsdatenbank ist gesperrt: %1").arg(file_);
        break;
    case SQLITE_FULL:
        text = QStringLiteral("Datenträger voll: %1").arg(file_);
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        text = QStringLiteral("Zugriff auf die Registrierungsdatenbank verweigert: %1").arg(file_);
        break;
    default:
        text = QStringLiteral("Fehler der Registrierungsdatenbank: %1").arg(file_);
        break;
    }
    error_ = text + QStringLiteral(" (%1: %2)").arg(QString::fromLatin1(what), detail);
    // After damage the next call opens the file afresh. Not closed here: the
    // failing statement is still in use by the caller.
    const int primary = rc & 0xFF;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) reopen_ = true;
    return false;
}

bool RegistryStore::open() {
    error_.clear();
    return ensureOpen();
}

// Runs at the start of every data call; once the connection is open, the `db_` check is all it
// costs.
bool RegistryStore::ensureOpen() {
    // Set by `fail` after `NOTADB` or `CORRUPT`. Closing here is the first point where no
    // statement of the failed call is still in use.
    if (reopen_) {
        close();
        reopen_ = false;
    }
    if (db_) return true;
    if (!gSql) {
        QString why;
        // Loaded once; `gSql` is shared by every store of the process.
        gSql = Sqlite(&why);
        if (!gSql) {
            error_ = QStringLiteral("Zugriff auf die Registrierungsdatenbank verweigert: %1 (open: %2)").arg(file_, why);
            return false;
        }
    }
    const QString dir = QFileInfo(file_).absolutePath();
    // `mkpath` also succeeds when the directory already exists.
    if (!QDir().mkpath(dir)) {
        error_ = QStringLiteral("Zugriff auf die Registrierungsdatenbank verweigert: %1").arg(file_);
        return false;
    }
    const QByteArray name = QFile::encodeName(file_);
    // `NOMUTEX` leaves calls on this connection unserialized by SQLite, so one store must not be
    // used from two threads at once.
    int rc = lite().open_v2(name.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        fail(rc, "open");
        // `open_v2` may hand back a handle even on failure; `close` releases it and resets `db_`.
        close();
        return false;
    }
    // Makes `step` and `exec` return extended codes; `fail` masks them back to the primary code.
    lite().extended_result_codes(db_, 1);
    // Other runtimes may hold the write lock for one change at a time.
    lite().busy_timeout(db_, 5000);
    // WAL lets readers go on while one runtime writes; NORMAL sync keeps the
    // file consistent across crashes and costs no fsync per change.
    rc = lite().exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    // The schema runs only on a file that lacks it: it writes (the version
    // in the header), and a store that only reads must leave the file alone
    // and never wait for another runtime's write lock.
    int version = 0;
    // The callback parses the single result column into `version`; a fresh file reports 0, which
    // runs the schema.
    if (rc == SQLITE_OK)
        rc = lite().exec(db_, "PRAGMA user_version", [](void* to, int n, char** values, char**) {
            if (n > 0 && values[0]) *static_cast<int*>(to) = std::atoi(values[0]);
            return 0;
        }, &version, nullptr);
    if (rc == SQLITE_OK && version != kSchemaVersion) rc = lite().exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc, "open");
        close();
        return false;
    }
    return true;
}

// Statements are cached by SQL text for the connection's lifetime. A failed prepare caches
// nothing, so the next call tries again.
sqlite3_stmt* RegistryStore::statement(const char* sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    const int rc = lite().prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc, "prepare");
        return nullptr;
    }
    statements_.emplace(sql, st);
    return st;
}

bool RegistryStore::begin() {
    sqlite3_stmt* st = statement(kBegin);
    if (!st) return false;
    Use u{st};
    const int rc = lite().step(st);
    // `BEGIN` completes with `SQLITE_DONE`; anything else becomes a failure, with the result false
    // either way.
    return rc == SQLITE_DONE || fail(rc, "begin");
}

// A failed `COMMIT` can leave the transaction open, so both failure paths roll back before
// returning false.
bool RegistryStore::commit() {
    sqlite3_stmt* st = statement(kCommit);
    if (!st) {
        rollback();
        return false;
    }
    Use u{st};
    const int rc = lite().step(st);
    if (rc == SQLITE_DONE) return true;
    fail(rc, "commit");
    rollback();
    return false;
}

void RegistryStore::rollback() {
    // With autocommit on, no transaction is open, for instance when nothing began or SQLite
    // already rolled back after an error; then there is nothing to undo.
    if (db_ && !lite().get_autocommit(db_)) lite().exec(db_, kRollback, nullptr, nullptr, nullptr);
}

// Root ids are root + 1. Example: CurrentUser, "Software\App" looks up child SOFTWARE of id 2,
// then APP of that id. Returns 0 at the first missing level, -1 on a failure, and the root id for
// an empty path.
int64_t RegistryStore::findKey(RegRoot root, const QString& path) {
    int64_t id = int64_t(root) + 1;
    sqlite3_stmt* st = statement(kFindChild);
    if (!st) return -1;
    for (const QString& level : levels(path)) {
        // Scoped per level, so the statement is reset before the next iteration binds it again.
        Use u{st};
        lite().bind_int64(st, 1, id);
        bindText(st, 2, upper(level));
        const int rc = lite().step(st);
        if (rc == SQLITE_DONE) return 0;
        if (rc != SQLITE_ROW) return fail(rc, "find key"), -1;
        id = lite().column_int64(st, 0);
    }
    return id;
}

// Finds or inserts each level in turn. It runs inside the caller's transaction, so a failure on a
// deep level also undoes the levels created before it.
int64_t RegistryStore::makeKey(RegRoot root, const QString& path) {
    int64_t id = int64_t(root) + 1;
    sqlite3_stmt* find = statement(kFindChild);
    sqlite3_stmt* insert = statement(kInsertKey);
    if (!find || !insert) return -1;
    for (const QString& level : levels(path)) {
        const QString u = upper(level);
        {
            Use use{find};
            lite().bind_int64(find, 1, id);
            bindText(find, 2, u);
            const int rc = lite().step(find);
            if (rc == SQLITE_ROW) {
                id = lite().column_int64(find, 0);
                continue;
            }
            if (rc != SQLITE_DONE) return fail(rc, "find key"), -1;
        }
        Use use{insert};
        lite().bind_int64(insert, 1, id);
        bindText(insert, 2, level);
        bindText(insert, 3, u);
        const int rc = lite().step(insert);
        if (rc != SQLITE_DONE) return fail(rc, "create key"), -1;
        // The new row's id becomes the parent for the next level.
        id = lite().last_insert_rowid(db_);
    }
    return id;
}

RegValue RegistryStore::valueFromRow(sqlite3_stmt* st, int typeColumn, int dataColumn) const {
    RegValue v;
    v.type = lite().column_int(st, typeColumn);
    switch (v.type) {
    // Numbers are stored as 64-bit integers; the fold through `uint32_t` turns a stored 4294967295
    // into -1, just as a stored -1 stays -1.
    case kRegDword: v.number = int32_t(uint32_t(lite().column_int64(st, dataColumn))); break;
    case kRegBinary: {
        const auto* p = static_cast<const char*>(lite().column_blob(st, dataColumn));
        // `column_blob` gives null for a zero-length blob; that case yields empty bytes.
        v.bytes = p ? QByteArray(p, lite().column_bytes(st, dataColumn)) : QByteArray();
        break;
    }
    // Text and any unknown type are read as text.
    default: v.text = columnText(st, dataColumn); break;
    }
    return v;
}

// A missing key or value and a failure all return nothing. Only a failure leaves `error_` set,
// which `failed()` tells apart.
std::optional<RegValue> RegistryStore::read(RegRoot root, const QString& path, const QString& name) {
    error_.clear();
    if (!ensureOpen()) return std::nullopt;
    const int64_t key = findKey(root, path);
    if (key <= 0) return std::nullopt;
    sqlite3_stmt* st = statement(kReadValue);
    if (!st) return std::nullopt;
    Use u{st};
    lite().bind_int64(st, 1, key);
    bindText(st, 2, upper(name));
    const int rc = lite().step(st);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) return fail(rc, "read"), std::nullopt;
    return valueFromRow(st, 0, 1);
}

bool RegistryStore::keyExists(RegRoot root, const QString& path) {
    error_.clear();
    return ensureOpen() && findKey(root, path) > 0;
}

bool RegistryStore::createKey(RegRoot root, const QString& path) {
    error_.clear();
    // One transaction, so a path whose later level fails leaves no half-made levels behind.
    if (!ensureOpen() || !begin()) return false;
    if (makeKey(root, path) < 0) {
        rollback();
        return false;
    }
    return commit();
}

bool RegistryStore::write(RegRoot root, const QString& path, const QString& name, const RegValue& value) {
    error_.clear();
    if (!ensureOpen() || !begin()) return false;
    const int64_t key = makeKey(root, path);
    // `makeKey` returns the root id for an empty path, so such a write lands on the root key; -1
    // (failure) skips to the rollback.
    sqlite3_stmt* st = key > 0 ? statement(kWriteValue) : nullptr;
    if (!st) {
        rollback();
        return false;
    }
    {
        Use u{st};
        lite().bind_int64(st, 1, key);
        bindText(st, 2, name);
        bindText(st, 3, upper(name));
        lite().bind_int(st, 4, value.type);
        switch (value.type) {
        // The 32-bit number is bound as a 64-bit integer; `valueFromRow` folds it back.
        case kRegDword: lite().bind_int64(st, 5, value.number); break;
        case kRegBinary: lite().bind_blob(st, 5, value.bytes.constData(), int(value.bytes.size()), SQLITE_TRANSIENT); break;
        default: bindText(st, 5, value.text); break;
        }
        const int rc = lite().step(st);
        if (rc != SQLITE_DONE) {
            fail(rc, "write");
            rollback();
            return false;
        }
    }
    return commit();
}

bool RegistryStore::deleteValue(RegRoot root, const QString& path, const QString& name) {
    error_.clear();
    // A single statement, so it runs in SQLite's own implicit transaction without
    // `begin`/`commit`.
    if (!ensureOpen()) return false;
    const int64_t key = findKey(root, path);
    if (key <= 0) return false;
    sqlite3_stmt* st = statement(kDeleteValue);
    if (!st) return false;
    Use u{st};
    lite().bind_int64(st, 1, key);
    bindText(st, 2, upper(name));
    const int rc = lite().step(st);
    if (rc != SQLITE_DONE) return fail(rc, "delete value");
    // `changes` counts the rows this delete removed: 0 when no value had that name, with `error_`
    // left empty.
    return lite().changes(db_) > 0;
}

bool RegistryStore::deleteKey(RegRoot root, const QString& path) {
    error_.clear();
    // A path of only separators, such as "\\", also has no levels and is refused as the root.
    if (levels(path).isEmpty()) {
        error_ = QStringLiteral("Ein Hauptschlüssel kann nicht gelöscht werden: %1").arg(rootName(root));
        return false;
    }
    if (!ensureOpen() || !begin()) return false;
    const int64_t key = findKey(root, path);
    // A missing key returns false with `error_` empty; the rollback ends the transaction `begin`
    // opened.
    if (key <= 0) {
        rollback();
        return false;
    }
    // Both deletes run in one transaction; if either fails, neither stays.
    for (const char* sql : {kDeleteTreeValues, kDeleteTreeKeys}) {
        sqlite3_stmt* st = statement(sql);
        if (!st) {
            rollback();
            return false;
        }
        Use u{st};
        lite().bind_int64(st, 1, key);
        const int rc = lite().step(st);
        if (rc != SQLITE_DONE) {
            fail(rc, "delete key");
            rollback();
            return false;
        }
    }
    return commit();
}

std::vector<QString> RegistryStore::subkeys(RegRoot root, const QString& path) {
    // An empty prefix: every uname is >= "", and the prefix check is skipped.
    return subkeysStartingWith(root, path, QString());
}

std::vector<QString> RegistryStore::subkeysStartingWith(RegRoot root, const QString& path, const QString& prefix) {
    std::vector<QString> out;
    error_.clear();
    if (!ensureOpen()) return out;
    const int64_t key = findKey(root, path);
    sqlite3_stmt* st = key > 0 ? statement(kSubkeysFrom) : nullptr;
    if (!st) return out;
    Use u{st};
    // Example: prefix "ab" becomes "AB". Rows "AB", "ABC", then "AC" stops the loop.
    const QString from = upper(prefix);
    lite().bind_int64(st, 1, key);
    bindText(st, 2, from);
    // Names in byte order: those with the prefix come together from it on.
    int rc;
    while ((rc = lite().step(st)) == SQLITE_ROW) {
        // Column 1 is `uname`, so the prefix test ignores case like the lookup.
        if (!from.isEmpty() && !columnText(st, 1).startsWith(from)) {
            // The early stop is normal completion and must not reach `fail`.
            rc = SQLITE_DONE;
            break;
        }
        out.push_back(columnText(st, 0));
    }
    if (rc != SQLITE_DONE) fail(rc, "list keys");
    return out;
}

std::vector<RegEntry> RegistryStore::values(RegRoot root, const QString& path) {
    std::vector<RegEntry> out;
    error_.clear();
    if (!ensureOpen()) return out;
    const int64_t key = findKey(root, path);
    sqlite3_stmt* st = key > 0 ? statement(kValues) : nullptr;
    if (!st) return out;
    Use u{st};
    lite().bind_int64(st, 1, key);
    int rc;
    while ((rc = lite().step(st)) == SQLITE_ROW) out.push_back(RegEntry{columnText(st, 0), valueFromRow(st, 1, 2)});
    if (rc != SQLITE_DONE) fail(rc, "list values");
    return out;
}

std::optional<QString> RegistryStore::subkeyAt(RegRoot root, const QString& path, int index) {
    error_.clear();
    // A negative index returns nothing without opening the database. Index 0 is the first subkey
    // in name order.
    if (index < 0 || !ensureOpen()) return std::nullopt;
    const int64_t key = findKey(root, path);
    sqlite3_stmt* st = key > 0 ? statement(kSubkeyAt) : nullptr;
    if (!st) return std::nullopt;
    Use u{st};
    lite().bind_int64(st, 1, key);
    lite().bind_int(st, 2, index);
    const int rc = lite().step(st);
    if (rc == SQLITE_ROW) return columnText(st, 0);
    if (rc != SQLITE_DONE) fail(rc, "list keys");
    return std::nullopt;
}

std::optional<RegEntry> RegistryStore::valueAt(RegRoot root, const QString& path, int index) {
    error_.clear();
    // Index 0 is the value created first; an index past the end gives nothing with `error_` empty.
    if (index < 0 || !ensureOpen()) return std::nullopt;
    const int64_t key = findKey(root, path);
    sqlite3_stmt* st = key > 0 ? statement(kValueAt) : nullptr;
    if (!st) return std::nullopt;
    Use u{st};
    lite().bind_int64(st, 1, key);
    lite().bind_int(st, 2, index);
    const int rc = lite().step(st);
    if (rc == SQLITE_ROW) return RegEntry{columnText(st, 0), valueFromRow(st, 1, 2)};
    if (rc != SQLITE_DONE) fail(rc, "list values");
    return std::nullopt;
}

}  // namespace brenko
