/*
 * Runs one statement on a raw connection with its rows going to a handler, and builds the table
 * check on that: SQLiteTableExists sends a COUNT(*) query whose rows reach TableExistsRowHandler,
 * which ends it at a positive count.
 */
#include "framework/db/ZTSQLiteQuery.h"

#include <sqlite3.h>

#include "framework/db/ZTDBSQLText.h"
#include "framework/db/ZTDBSQLite.h"

namespace Zantor {

bool ExecuteSQLiteQuery(sqlite3* db, const ZTString& sql, const ZTSQLiteRowHandler& handler,
                        const std::vector<ZTDBVariant>& values) {
    return RunSQLiteStatement(db, sql, values, handler);
}

int32_t TableExistsRowHandler(sqlite3_stmt* statement, int32_t* found) {
    if (sqlite3_column_count(statement) <= 0) return 1;
    if (sqlite3_column_int(statement, 0) <= 0) return 1;
    if (found) *found = 1;
    return 0;
}

int32_t SQLiteTableExists(const ZTString& name, sqlite3* db) {
    int32_t found = 0;
    ZTString sql;
    // The name is bound, never put into the text: a name holding quotes stays a name.
    AppendSQLText(sql, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?1;");
    ExecuteSQLiteQuery(db, sql, [&found](sqlite3_stmt* s) { return TableExistsRowHandler(s, &found); },
                       {ZTDBVariant(name)});
    // A failed query leaves found at 0, which reads as no such table.
    return found;
}

} // namespace Zantor
