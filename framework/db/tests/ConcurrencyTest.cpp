/*
 * Checks how SQLite-backed ZTDB units of work behave when connections, processes and odd input get
 * in each other's way. A test usually builds a file through ZTDB, lets a second party lock or
 * write it, and then reads the result with the sqlite3 tool, so the verdict does not rest on the
 * code under test. A unit of work runs from Open to Close, and its changes count only when Close
 * answers true. The busy time-out is a static setting of ZTDBSQLite, so the tests that change it
 * in this process put it back. Raw statements, row functions and quoting of names are covered as
 * well.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/db/tests/DBTestKit.h"
#include "testkit/ChildProcess.h"

using namespace dbtest;

// A writer process: units of work of five rows each, reporting "C" for every unit that committed and
// "F" for one that failed with ZTDBException.
QV_CHILD_MAIN(db_unit_writer) {
    // A child process shares no memory with the parent, so it has to fill its own source registry
    // before the first Open.
    RegisterPlainSources();
    // A writer that cannot get the lock gives up after 300 ms and reports "F". That is an accepted
    // outcome, as long as the unit leaves no rows behind.
    ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(300));
    const ZTString path = Wide(args.at(0));
    const int32_t writer = std::stoi(args.at(1));
    const int32_t units = std::stoi(args.at(2));
    for (int32_t unit = 0; unit < units; ++unit) {
        bool committed = false;
        try {
            // The ZTDB lives inside the try block, so an exception destroys it before the message
            // is sent and before the next unit opens its own.
            ZTDB db;
            db.Open(kDBKindSQLite, path, 0);
            ZTDBTable t;
            db.OpenTable(t, S("Log"));
            ZTDBTableRow row;
            for (int32_t i = 0; i < 5; ++i) {
                ZTDBTable counter;
                t.ClearConditions();
                // A refused row is turned into the same exception that a lock error raises, so
                // both ways of failing end in the one handler below.
                if (!t.AddRow(row)) throw ZTDBException(0, "", 0, "");
                row.SetValue(S("Writer"), ZTDBVariant(writer));
                row.SetValue(S("Unit"), ZTDBVariant(unit));
                if (!row.WriteValues()) throw ZTDBException(0, "", 0, "");
            }
            // The unit counts as committed only by the answer of Close. An exception earlier in
            // the block skips this line and the handler reports the failure.
            committed = db.Close();
        } catch (const ZTDBException&) {
            committed = false;
        }
        // Exactly one message goes out per unit, whether it committed or not, because the parent
        // reads a fixed number of lines for each writer.
        testkit::ChildSend(committed ? "C" : "F");
    }
    testkit::ChildSend("done");
    return 0;
}

TEST(DBConcurrency, WritersInSeveralProcessesCommitOrFailWholeAndNeverHang) {
    RegisterPlainSources();
    const DBFile file = FileInRoot("shared.db");
    {
        // The table and both columns exist before any writer starts, so the writers compete over
        // rows and not over creating the schema. Writer -1 matches none of the writers 0 to 3 and
        // stays out of the counts below.
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        ZTDBTable t;
        db.OpenTable(t, S("Log"));
        ZTDBTableRow row;
        ASSERT_TRUE(t.AddRow(row));
        row.SetValue(S("Writer"), ZTDBVariant(-1));
        row.SetValue(S("Unit"), ZTDBVariant(-1));
        ASSERT_TRUE(row.WriteValues());
        ASSERT_TRUE(db.Close());
    }
    constexpr int32_t kWriters = 4, kUnits = 25;
    // All four children are started before the first message is read, so that their units overlap.
    // Together they try 4 * 25 = 100 units, at most 500 rows.
    std::vector<std::unique_ptr<testkit::ChildProcess>> children;
    for (int32_t w = 0; w < kWriters; ++w)
        children.push_back(std::make_unique<testkit::ChildProcess>(
            "db_unit_writer", std::vector<std::string>{Narrow(file.path), std::to_string(w), std::to_string(kUnits)}));
    std::vector<int32_t> committed(kWriters, 0);
    std::string expectedRows;
    for (int32_t w = 0; w < kWriters; ++w) {
        std::string line;
        for (int32_t u = 0; u < kUnits; ++u) {
            // The limit on the wait turns a hung writer into a failed test instead of a test that
            // never ends.
            ASSERT_TRUE(children[size_t(w)]->Receive(line, 60000)) << "writer " << w << " hung or died";
            ASSERT_TRUE(line == "C" || line == "F") << line;
            committed[size_t(w)] += line == "C";
        }
        ASSERT_TRUE(children[size_t(w)]->Receive(line, 60000));
        EXPECT_EQ(line, "done");
        EXPECT_EQ(children[size_t(w)]->Wait(), 0);
    }
    int32_t total = 0;
    for (int32_t w = 0; w < kWriters; ++w) {
        total += committed[size_t(w)];
        // Every committed unit is there with all of its rows, and no failed unit left any row.
        EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT count(*) FROM Log WHERE Writer = " + std::to_string(w) + ";\n"),
                  std::to_string(committed[size_t(w)] * 5) + "\n");
        // The total alone could hide a torn unit: two units with 3 and 7 rows also add up to 10.
        // Grouping by Unit shows each one that does not have exactly five.
        EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT count(*) FROM (SELECT Unit FROM Log WHERE Writer = " +
                                                  std::to_string(w) + " GROUP BY Unit HAVING count(*) != 5);\n"),
                  "0\n");
    }
    // If every unit had failed, all the counts above would match at zero, so at least one commit
    // is required.
    EXPECT_GT(total, 0);
    EXPECT_EQ(testkit::Sqlite3(file.host, "PRAGMA integrity_check;\n"), "ok\n");
}

// On POSIX systems, closing any descriptor of a file drops the fcntl locks the whole process holds
// on it. A detection that opens and closes the file by itself could thus release the lock of an
// open unit of work.
TEST(DBConcurrency, DetectingAFileKeepsThisProcessesLocksOnIt) {
    RegisterPlainSources();
    const DBFile file = FileInRoot("locked.db");
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    ZTDBTable t;
    db.OpenTable(t, S("T"));
    // The table is committed first, so the second unit finds it in place and takes its write lock
    // by adding a row.
    ASSERT_TRUE(db.Close());
    db.Open(kDBKindSQLite, file.path, 0);
    ZTDBTable again;
    db.OpenTable(again, S("T"));
    ZTDBTableRow row;
    ASSERT_TRUE(again.AddRow(row));  // the unit of work now holds the write lock
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(IsSQLiteFile(file.path));
        EXPECT_EQ(DetectDBKind(file.path), kDBKindSQLite);
    }
    // Another process must still find the file locked.
    const std::string out = testkit::Sqlite3(file.host, ".timeout 0\nBEGIN IMMEDIATE;\nSELECT 'got';\n", true);
    // Missing output alone could also mean that the tool failed for some other reason, so the
    // message has to name the lock too.
    EXPECT_EQ(out.find("got"), std::string::npos) << out;
    EXPECT_NE(out.find("locked"), std::string::npos) << out;
    EXPECT_TRUE(db.Close());
    DestroyDBSourceRegistry();
}

// Table and column names reach SQL text as quoted identifiers and cannot be bound like values.
// Both names here hold a quote that would end the identifier if it were not doubled, followed by a
// statement aimed at the table Keep.
TEST(DBHostileNames, NamesWithQuotesAndSeparatorsStayNames) {
    RegisterPlainSources();
    const DBFile file = FileInRoot("hostile.db");
    const ZTString table("x\"); DROP TABLE Keep; --");
    const ZTString column("c'; DELETE FROM Keep; --\"");
    {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        ZTDBTable keep, odd;
        db.OpenTable(keep, S("Keep"));
        ZTDBTableRow row;
        ASSERT_TRUE(keep.AddRow(row));
        row.SetValue(S("V"), ZTDBVariant(1));
        ASSERT_TRUE(row.WriteValues());
        db.OpenTable(odd, table);
        ASSERT_TRUE(odd.AddRow(row));
        row.SetValue(column, TextValue("value"));
        ASSERT_TRUE(row.WriteValues());
        // The condition carries the column name into a WHERE clause, a different place from the
        // column list of the write above.
        odd.SetCondition(ZTDBConditional(column, 0, TextValue("value")));
        EXPECT_EQ(odd.CountRows(), 1);
        EXPECT_TRUE(db.HasTable(table));
        ASSERT_TRUE(db.Close());
    }
    // SQLite adds sqlite_sequence by itself for tables with AUTOINCREMENT. The odd name must come
    // back character for character.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;\n"),
              "Keep\nsqlite_sequence\nx\"); DROP TABLE Keep; --\n");
    // The one row of Keep shows that neither the DROP in the table name nor the DELETE in the
    // column name was run.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT count(*) FROM Keep;\n"), "1\n");
    EXPECT_EQ(testkit::Sqlite3(file.host, "PRAGMA integrity_check;\n"), "ok\n");
    DestroyDBSourceRegistry();
}

TEST(DBConcurrency, AWriterBlockedByAnotherFailsAndItsUnitRollsBackWhole) {
    RegisterPlainSources();
    const DBFile file = FileInRoot("two.db");
    {
        ZTDB setup;
        setup.Open(kDBKindSQLite, file.path, 0);
        ZTDBTable t;
        setup.OpenTable(t, S("T"));
        ASSERT_TRUE(setup.Close());
    }
    // The order of opening matters: second opens its table while nothing is locked and so has its
    // read lock before first takes the write lock.
    ZTDB second;
    second.Open(kDBKindSQLite, file.path, 0);
    ZTDBTable secondTable;
    second.OpenTable(secondTable, S("T"));
    ZTDB first;
    first.Open(kDBKindSQLite, file.path, 0);
    ZTDBTable firstTable;
    first.OpenTable(firstTable, S("T"));
    ZTDBTableRow row;
    ASSERT_TRUE(firstTable.AddRow(row));  // the first unit now holds the write lock
    // The second unit holds a read lock and wants to write: waiting could never end.
    EXPECT_EQ(CodeOfDBException([&] { secondTable.AddRow(row); }), 0);
    // Close answers false for a unit that has failed. It also has to come before first closes,
    // since a remaining read lock would keep first from committing.
    EXPECT_FALSE(second.Close());
    ASSERT_TRUE(firstTable.AddRow(row));
    EXPECT_TRUE(first.Close());
    // Both rows are those of first; the row that second tried to add is not among them.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT count(*) FROM T;\n"), "2\n");
    DestroyDBSourceRegistry();
}

TEST(DBRawStatements, BoundValuesAndRowFunctions) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // By default SQLite may take an unknown double-quoted name for a string. The connection is set
    // up before any statement so that the check on "x" below sees it refused.
    HardenSQLiteConnection(db);
    EXPECT_TRUE(ExecuteSQLiteStatement(db, S("CREATE TABLE \"t\"(a, b)")));
    const ZTString hostile("x'); DROP TABLE t; --");
    EXPECT_TRUE(ExecuteSQLiteStatement(db, S("INSERT INTO t VALUES(?, ?)"), {ZTDBVariant(1), ZTDBVariant(hostile)}));
    EXPECT_TRUE(ExecuteSQLiteStatement(db, S("INSERT INTO t VALUES(?, ?)"), {ZTDBVariant(2), ZTDBVariant()}));
    // SQLite itself would treat the unbound parameter as NULL and insert the row, so the refusal
    // has to come from comparing the number of values. The listing below confirms that no row 3
    // exists.
    EXPECT_FALSE(ExecuteSQLiteStatement(db, S("INSERT INTO t VALUES(?, ?)"), {ZTDBVariant(3)}));  // one value short
    EXPECT_FALSE(ExecuteSQLiteStatement(db, S("SELECT \"t\" FROM nowhere")));
    EXPECT_FALSE(ExecuteSQLiteStatement(nullptr, S("SELECT 1")));
    // Double-quoted text is no string literal on our connections.
    EXPECT_FALSE(ExecuteSQLiteStatement(db, S("SELECT * FROM t WHERE b = \"x\"")));
    std::vector<std::string> seen;
    EXPECT_TRUE(RunSQLiteStatement(db, S("SELECT a, b FROM t ORDER BY a"), {}, [&](sqlite3_stmt* s) {
        // sqlite3_column_text answers a null pointer for SQL NULL, which is what the empty
        // ZTDBVariant of row 2 was bound as.
        const auto* text = sqlite3_column_text(s, 1);
        seen.push_back(std::to_string(sqlite3_column_int(s, 0)) + ":" + (text ? reinterpret_cast<const char*>(text) : "-"));
        return 1;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"1:x'); DROP TABLE t; --", "2:-"}));
    int32_t rows = 0;
    // The row function steers the run: 1 goes on to the next row, 0 stops early but still counts
    // as success, and the 5 below makes the run fail.
    EXPECT_TRUE(RunSQLiteStatement(db, S("SELECT a FROM t"), {}, [&](sqlite3_stmt*) { return ++rows, 0; }));
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(RunSQLiteStatement(db, S("SELECT a FROM t"), {}, [&](sqlite3_stmt*) { return 5; }));
    sqlite3_close(db);
}

namespace {

// Drops the table on the first row, through the connection whose SELECT is still open on it.
// SQLite refuses this as locked, not busy.
int32_t DropWhileReading(ZTDBStatementContext& context, int32_t row, void*) {
    if (row == 0) context.source->Execute(S("DROP TABLE T;"), nullptr);
    return 1;
}

} // namespace

TEST(DBConcurrency, ATableLockedByTheSameConnectionFailsAtOnce) {
    const auto saved = ZTDBSQLite::GetBusyTimeout();
    // Waiting cannot help when the lock belongs to the same connection. The long time-out makes a
    // pointless retry show up clearly in the measured time.
    ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(4000));
    const DBFile file = FileInRoot("own.db");
    ZTDBSQLite source;
    source.Open(file.path, 0);
    source.Execute(S("CREATE TABLE T(a);"), nullptr);
    source.Execute(S("INSERT INTO T VALUES(1),(2);"), nullptr);
    ZTDBStatementRun run{DropWhileReading, nullptr, nullptr};
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(CodeOfDBException([&] { source.RunStatement(S("SELECT a FROM T;"), &run); }), 0);
    // Retried until the busy time-out, this would take all of its four seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));
    EXPECT_TRUE(source.TableExists(S("T")));
    source.Close();
    ZTDBSQLite::SetBusyTimeout(saved);
}

TEST(DBConcurrency, AFileThatCannotBeReadIsAFailureNotAnEmptyDatabase) {
    const auto saved = ZTDBSQLite::GetBusyTimeout();
    // Keeps the wait on the locked file short, as that lock is held until the loop is over.
    ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(50));
    const DBFile text = FileInRoot("text.db");
    {
        FILE* f = fopen(text.host.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The file must not be empty, because SQLite takes an empty file for a valid empty
        // database. 64 lines of 47 bytes give 3008 bytes, well past the 100-byte header.
        for (int i = 0; i < 64; ++i) fputs("not a database at all, only some lines of text\n", f);
        fclose(f);
    }
    const DBFile locked = FileInRoot("locked.db");
    ASSERT_EQ(testkit::Sqlite3(locked.host, "CREATE TABLE T(a);\n"), "");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(locked.host.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const DBFile* file : {&text, &locked}) {
        SCOPED_TRACE(file->host);
        // Either call may throw. What must not happen is a plain false from TableExists, which a
        // caller would read as a database without that table.
        EXPECT_ANY_THROW({
            ZTDBSQLite source;
            source.Open(file->path, 1);
            source.TableExists(S("T"));
        });
    }
    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ZTDBSQLite::SetBusyTimeout(saved);
}
