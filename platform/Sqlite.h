// SQLite, loaded when the registry is first used (libsqlite3.so.0, or the
// file BRENKO_SQLITE_LIBRARY names): a script that never touches the
// registry starts without it. Only the declarations of sqlite3.h are used
// here; the calls go through the table.
#pragma once
#include <QString>
#include <sqlite3.h>

namespace brenko {

#define BRENKO_SQLITE_FUNCTIONS(X)                                                                               \
    X(open_v2) X(close_v2) X(extended_result_codes) X(busy_timeout) X(exec) X(errmsg) X(errstr) X(prepare_v3)    \
    X(step) X(reset) X(clear_bindings) X(finalize) X(bind_int) X(bind_int64) X(bind_text) X(bind_blob)          \
    X(column_int) X(column_int64) X(column_text) X(column_blob) X(column_bytes) X(changes) X(last_insert_rowid) \
    X(get_autocommit)

struct SqliteApi {
#define BRENKO_SQLITE_MEMBER(name) decltype(&::sqlite3_##name) name;
    BRENKO_SQLITE_FUNCTIONS(BRENKO_SQLITE_MEMBER)
#undef BRENKO_SQLITE_MEMBER
};

// The functions, resolved on the first call; null when the library or one
// of them is missing (why: the loader's message).
const SqliteApi* Sqlite(QString* why = nullptr);
// Whether the library has been asked for (start-up must not load it).
bool SqliteLoaded();

}  // namespace brenko
