#pragma once
// Queries on a raw SQLite connection whose rows go to a handler, and the question whether a table exists.
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTString.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Zantor {

// Answers 1 for the next row, 0 to stop with success, anything else to stop with failure.
using ZTSQLiteRowHandler = std::function<int32_t(sqlite3_stmt*)>;

// One statement with its bound values; an empty handler takes every row. False for a null connection,
// a statement that does not prepare, a handler's failure or any engine failure.
bool ExecuteSQLiteQuery(sqlite3* db, const ZTString& sql, const ZTSQLiteRowHandler& handler,
                        const std::vector<ZTDBVariant>& values = {});

// The row handler of a COUNT(*) query: sets *found (when given) and stops at a positive count, else asks
// for the next row.
int32_t TableExistsRowHandler(sqlite3_stmt* statement, int32_t* found);

// 1 when the connection has a table of that name; 0 when it has none or the query fails.
int32_t SQLiteTableExists(const ZTString& name, sqlite3* db);

} // namespace Zantor
