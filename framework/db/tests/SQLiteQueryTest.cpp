// Queries on a raw connection through a row handler, and the table-exists question.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "framework/db/ZTDBSQLite.h"
#include "framework/db/ZTSQLiteQuery.h"
#include "framework/db/tests/DBTestKit.h"

using namespace Zantor;
using dbtest::S;

namespace {

// A private in-memory database for one test, closed when the test leaves its scope. sqlite3_close
// refuses while statements are unfinalized, so a test that prepares its own has to finalize it
// first.
struct Connection {
    sqlite3* db = nullptr;
    Connection() {
        // A constructor cannot use the ASSERT macros, since they return a value-less return from
        // the function; EXPECT records the failure instead.
        EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        HardenSQLiteConnection(db);
    }
    ~Connection() { sqlite3_close(db); }
};

} // namespace

TEST(SQLiteQueryTest, HandlerAnswersDecideHowTheQueryEnds) {
    Connection c;
    ASSERT_TRUE(ExecuteSQLiteQuery(c.db, S("CREATE TABLE t(a)"), nullptr));
    ASSERT_TRUE(ExecuteSQLiteQuery(c.db, S("INSERT INTO t VALUES(1),(2),(3)"), nullptr));
    // The handler's answer steers the query: 1 asks for the next row, 0 stops early and counts as
    // success, and other values such as 2 or -1 stop and make the query fail. With three rows in
    // t, only the answer 1 leads to three calls.
    struct Case {
        int32_t answer;
        bool result;
        int32_t calls;
    } cases[] = {{1, true, 3}, {0, true, 1}, {2, false, 1}, {-1, false, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        int32_t calls = 0;
        EXPECT_EQ(ExecuteSQLiteQuery(c.db, S("SELECT a FROM t ORDER BY a"), [&](sqlite3_stmt*) { return ++calls, k.answer; }),
                  k.result);
        EXPECT_EQ(calls, k.calls);
    }
    // An empty handler takes every row; bound values; what cannot run.
    EXPECT_TRUE(ExecuteSQLiteQuery(c.db, S("SELECT a FROM t"), nullptr));
    int32_t seen = 0;
    // The value list is bound to the placeholders, so ?1 is 2 and the handler sees just that row.
    EXPECT_TRUE(ExecuteSQLiteQuery(c.db, S("SELECT a FROM t WHERE a = ?1"),
                                   [&](sqlite3_stmt* s) { return seen = sqlite3_column_int(s, 0), 1; }, {ZTDBVariant(2)}));
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(ExecuteSQLiteQuery(c.db, S("SELECT nothing FROM nowhere"), nullptr));
    // A null connection gives false, the same answer as a statement that cannot be prepared.
    EXPECT_FALSE(ExecuteSQLiteQuery(nullptr, S("SELECT 1"), nullptr));
}

TEST(SQLiteQueryTest, TableExistsAnswersForNamesThatLookLikeSQL) {
    Connection c;
    ASSERT_TRUE(ExecuteSQLiteQuery(c.db, S("CREATE TABLE \"Plain\"(a)"), nullptr));
    // After SQL unquoting the table is called it's %s "q", which combines a single quote, a format
    // sequence and double quotes in one name.
    ASSERT_TRUE(ExecuteSQLiteQuery(c.db, S("CREATE TABLE \"it's %s \"\"q\"\"\"(a)"), nullptr));
    ASSERT_TRUE(ExecuteSQLiteQuery(c.db, S("CREATE VIEW \"AView\" AS SELECT 1"), nullptr));
    // The name has to be compared as data: pasted into the query text, x' OR '1'='1 would match
    // every row and answer 1.
    const struct {
        const char* name;
        int32_t exists;
    } cases[] = {
        {"Plain", 1},
        {"plain", 0},  // names are compared as stored
        {"Missing", 0},
        {"it's %s \"q\"", 1},
        {"%s", 0},
        {"x' OR '1'='1", 0},
        {"Plain'; DROP TABLE Plain; --", 0},
        {"AView", 0},  // a view is no table
        {"", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(SQLiteTableExists(dbtest::Wide(k.name), c.db), k.exists);
    }
    EXPECT_EQ(SQLiteTableExists(S("Plain"), c.db), 1);  // the hostile names dropped nothing
    EXPECT_EQ(SQLiteTableExists(S("Plain"), nullptr), 0);
}

// The handler reads the first column as a count. A positive one sets the flag and answers 0, which
// ends the query successfully; zero, a negative number and NULL answer 1, so the query goes on.
TEST(SQLiteQueryTest, RowHandlerStopsAtAPositiveCountAndWritesOnlyAGivenFlag) {
    Connection c;
    struct Case {
        const char* sql;
        int32_t answer;
        int32_t flag;
    } cases[] = {{"SELECT 1", 0, 1}, {"SELECT 7", 0, 1}, {"SELECT 0", 1, 0}, {"SELECT -3", 1, 0}, {"SELECT NULL", 1, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        for (bool withFlag : {true, false}) {
            // The -9 is an answer that no case expects, so it would show if the handler had not
            // been called.
            int32_t flag = 0, answer = -9;
            EXPECT_TRUE(ExecuteSQLiteQuery(c.db, S(k.sql), [&](sqlite3_stmt* s) {
                return answer = TableExistsRowHandler(s, withFlag ? &flag : nullptr);
            }));
            EXPECT_EQ(answer, k.answer);
            // Without a flag pointer the answer stays the same and the local flag keeps its 0.
            EXPECT_EQ(flag, withFlag ? k.flag : 0);
        }
    }
    // A statement without result columns is stepped to its end.
    ASSERT_TRUE(ExecuteSQLiteQuery(c.db, S("CREATE TABLE t(a)"), nullptr));
    sqlite3_stmt* s = nullptr;
    // The statement is only prepared here, not stepped, so the handler is the one that runs the
    // insert.
    ASSERT_EQ(sqlite3_prepare_v2(c.db, "INSERT INTO t VALUES(1)", -1, &s, nullptr), SQLITE_OK);
    int32_t flag = 0;
    EXPECT_EQ(TableExistsRowHandler(s, &flag), 1);
    EXPECT_EQ(flag, 0);
    // Has to come before the Connection goes out of scope, or its close would be refused.
    sqlite3_finalize(s);
}
