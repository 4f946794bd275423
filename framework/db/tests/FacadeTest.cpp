/*
 * Exercises the database facade against real SQLite files and in-memory databases, and reads many
 * results back with a separate SQLite tool, so the checks do not rest on the facade's own view. A
 * writable open starts a unit of work, rows are added through a table and written one at a time,
 * and Close commits the unit and answers whether that succeeded. The last argument of Open is 0
 * for writable and 1 for read-only. The source registry is shared by the whole process, so the
 * test that destroys it has to build it again before it ends.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/db/tests/DBTestKit.h"
#include "testkit/ChildProcess.h"
#include "testkit/SqliteTool.h"

using namespace dbtest;

namespace {

class FacadeTest : public DBTest {};

// Returns the code of a thrown ZTException, or -1 when f finishes normally, so a call that wrongly
// succeeds cannot match the expected 1, 2 or 3. An exception of an unrelated type passes through
// to gtest.
int32_t ExceptionCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return -1;
}

} // namespace

TEST_F(FacadeTest, WritableOpenCreatesTheFileAndCommitsOnClose) {
    const DBFile file = FileInRoot("new.db");
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    EXPECT_TRUE(db.IsOpen());
    ZTDBTable t;
    db.OpenTable(t, S("T"));
    ZTDBTableRow row;
    ASSERT_TRUE(t.AddRow(row));
    row.SetValue(S("V"), ZTDBVariant(1));
    ASSERT_TRUE(row.WriteValues());
    // Inside the unit of work nothing is visible to another connection.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT count(*) FROM sqlite_master;\n"), "0\n");
    EXPECT_TRUE(db.Close());
    EXPECT_FALSE(db.IsOpen());
    // Closing a database that is already closed also answers true, so a repeated Close is not
    // reported as a lost commit.
    EXPECT_TRUE(db.Close());
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT V FROM T;\n"), "1\n");
    EXPECT_TRUE(IsSQLiteFile(file.path));
    EXPECT_EQ(DetectDBKind(file.path), kDBKindSQLite);
}

TEST_F(FacadeTest, OpenFailuresAndMisuse) {
    ZTDB db;
    const DBFile missing = FileInRoot("missing.db");
    try {
        // A read-only open does not create the file. It throws a file exception carrying the path,
        // unlike the misuse cases below, which throw a database exception with code 0.
        db.Open(kDBKindSQLite, missing.path, 1);
        ADD_FAILURE() << "opened a missing file";
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 103);
        EXPECT_EQ(e.GetPath().GetView(), missing.path.GetView());
    }
    db.Close();
    EXPECT_EQ(CodeOfDBException([&] { db.Open(0x12345678, missing.path, 0); }), 0);
    EXPECT_FALSE(db.IsOpen());
    ZTDBTable t;
    EXPECT_EQ(CodeOfDBException([&] { db.OpenTable(t, S("T")); }), 0);
    EXPECT_EQ(CodeOfDBException([&] { db.BeginTransaction(); }), 0);
    db.OpenInMemory();
    EXPECT_EQ(CodeOfDBException([&] { db.OpenInMemory(); }), 0);
    ZTDB closed;
    // The two codes tell the sides apart: 2 when the source of the copy is not open, 3 when the
    // receiver is not an open in-memory database.
    EXPECT_EQ(ExceptionCode([&] { db.CopyFrom(closed); }), 2);
    EXPECT_EQ(ExceptionCode([&] { closed.CopyFrom(db); }), 3);
}

TEST_F(FacadeTest, DetectionOfFilesThatAreNoDatabase) {
    const DBFile shortFile = FileInRoot("short.bin");
    // The temporary stream is destroyed at the end of this statement, which flushes the bytes
    // before detection reads them. The 13 characters are a true prefix of SQLite's 16-byte header,
    // so a matching start alone must not be accepted.
    std::ofstream(shortFile.host, std::ios::binary) << "SQLite format";
    EXPECT_FALSE(IsSQLiteFile(shortFile.path));
    EXPECT_EQ(DetectDBKind(shortFile.path), 0u);
    EXPECT_EQ(DetectDBKind(FileInRoot("").path), 0u);  // the folder itself
    EXPECT_EQ(DetectDBKind(FileInRoot("none").path), 0u);
}

TEST_F(FacadeTest, RegistryKeepsTheFirstEntryAndNeedsToExist) {
    int made = 0;
    // Registering a kind twice answers false and leaves the first factory in place. The counter
    // proves it: CreateDBSource below yields a source while made stays 0.
    EXPECT_FALSE(RegisterDBSourceKind(kDBKindSQLite, [&] { ++made; return nullptr; }, nullptr));
    ZTDBSource* s = CreateDBSource(kDBKindSQLite);
    EXPECT_NE(s, nullptr);
    delete s;
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(RegisterMemoryDBSource([] { return nullptr; }));
    EXPECT_EQ(CreateDBSource(0x11111111), nullptr);
    DestroyDBSourceRegistry();
    EXPECT_EQ(ExceptionCode([] { CreateDBSource(kDBKindSQLite); }), 1);
    EXPECT_EQ(ExceptionCode([] { DetectDBKind(S("x")); }), 1);
    EXPECT_EQ(ExceptionCode([] { RegisterMemoryDBSource(nullptr); }), 1);
    // Later tests in the same process need the registry. The checks above are EXPECT rather than
    // ASSERT, so a failed one still reaches this line.
    InitDBSourceRegistry();
}

TEST_F(FacadeTest, MemoryDatabaseRunsWithoutTransactionsAndCopiesWhole) {
    ZTDB memory;
    memory.OpenInMemory();
    ZTDBTable t;
    memory.OpenTable(t, S("Placement"));
    ZTDBTableRow row;
    ASSERT_TRUE(t.AddRow(row));
    row.SetValue(S("Key"), TextValue("main"));
    ASSERT_TRUE(row.WriteValues());
    // SQLite reports autocommit as nonzero only while no transaction is open, so this shows that
    // the row was written outside any unit.
    EXPECT_TRUE(sqlite3_get_autocommit(static_cast<ZTDBSQLite*>(memory.GetSource())->GetConnection()));

    const DBFile file = FileInRoot("copy.db");
    ZTDB disk;
    disk.Open(kDBKindSQLite, file.path, 0);
    EXPECT_EQ(ExceptionCode([&] { disk.CopyFrom(memory); }), 3);  // only into the in-memory side
    ASSERT_TRUE(disk.Close());
    ZTDB target;
    ZTDB source;
    source.OpenInMemory();
    ZTDBTable s;
    source.OpenTable(s, S("Q"));
    ASSERT_TRUE(s.AddRow(row));
    row.SetValue(S("V"), ZTDBVariant(42));
    ASSERT_TRUE(row.WriteValues());
    target.Open(kDBKindSQLite, file.path, 0);
    target.EndTransaction();  // a backup needs no open transaction on its target
    source.CopyTo(target);
    // The writable open's own unit was ended by hand before the copy, so a new one is begun for
    // Close to end. The copied row does not depend on it.
    target.BeginTransaction();
    ASSERT_TRUE(target.Close());
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT V FROM Q;\n"), "42\n");
}

TEST_F(FacadeTest, PageUsage) {
    const DBFile file = FileInRoot("pages.db");
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    ZTDBTable t;
    db.OpenTable(t, S("T"));
    ZTDBTableRow row;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(t.AddRow(row));
        row.SetValue(S("Fill"), TextValue("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"));
        ASSERT_TRUE(row.WriteValues());
    }
    ASSERT_TRUE(t.DeleteRows());
    ASSERT_TRUE(db.Close());
    // Reopened after the commit, so that the facade and the separate tool count the same stored
    // pages.
    db.Open(kDBKindSQLite, file.path, 1);
    double used = 0;
    int32_t freePages = -1, total = -1;
    ASSERT_TRUE(db.GetSource()->GetPageUsage(used, freePages, total));
    const std::string counts = testkit::Sqlite3(file.host, "PRAGMA freelist_count;\nPRAGMA page_count;\n");
    EXPECT_EQ(counts, std::to_string(freePages) + "\n" + std::to_string(total) + "\n");
    EXPECT_GT(freePages, 0);
    // The share is pages in use over all pages: with 5 pages and 2 free it is 3 / 5 = 0.6. The
    // cast comes before the division, which would otherwise truncate to 0.
    EXPECT_DOUBLE_EQ(used, double(total - freePages) / total);
}

namespace {

// Adds one row to T in whatever unit is open on db. A failed ASSERT leaves only this helper, and
// the calling test runs on.
void AddV(ZTDB& db, int32_t value) {
    ZTDBTable t;
    db.OpenTable(t, S("T"));
    ZTDBTableRow row;
    ASSERT_TRUE(t.AddRow(row));
    row.SetValue(S("V"), ZTDBVariant(value));
    ASSERT_TRUE(row.WriteValues());
}

} // namespace

TEST_F(FacadeTest, NestedUnitsAreKeptOrUndoneAlone) {
    const DBFile file = FileInRoot("nested.db");
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    AddV(db, 1);
    const int64_t undone = db.BeginNested();
    AddV(db, 2);
    const int64_t inner = db.BeginNested();
    AddV(db, 3);
    // Releasing the inner unit only merges row 3 into the outer one, so the rollback that follows
    // removes both 2 and 3. Row 1 came before the outer unit and row 4 after it, which leaves 1
    // and 4.
    db.ReleaseNested(inner);
    db.RollbackNested(undone);
    const int64_t kept = db.BeginNested();
    AddV(db, 4);
    db.ReleaseNested(kept);
    EXPECT_NE(undone, kept);
    EXPECT_TRUE(db.Close());
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT V FROM T ORDER BY V;\n"), "1\n4\n");

    // The memory database and a read-only open have no units to nest in.
    ZTDB memory;
    memory.OpenInMemory();
    // Callers need not know whether nesting applies: a token is still returned, and handing it
    // back does not throw.
    const int64_t none = memory.BeginNested();
    memory.RollbackNested(none);
    ZTDB reader;
    reader.Open(kDBKindSQLite, file.path, 1);
    reader.ReleaseNested(reader.BeginNested());
    EXPECT_TRUE(reader.Close());
}

TEST_F(FacadeTest, CloseAnswersFalseWheneverTheUnitWasNotCommitted) {
    const DBFile file = FileInRoot("answers.db");
    // One unit that writes value, with what happens to it before the close.
    const auto closes = [&](int32_t value, const std::function<void(ZTDB&)>& meanwhile) {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        AddV(db, value);
        meanwhile(db);
        return db.Close();
    };
    ASSERT_TRUE(closes(1, [](ZTDB&) {}));
    EXPECT_FALSE(closes(2, [](ZTDB& db) { db.SetRollbackOnClose(true); })) << "a rollback asked for is no commit";
    {
        // Refused: another program holds a read transaction, so the commit cannot take the file.
        NoBusyWait quick;
        ReadingSibling other(file.host);
        // Without a read lock really held, the commit would succeed and the case would prove
        // nothing.
        ASSERT_TRUE(other.IsReading());
        EXPECT_FALSE(closes(3, [](ZTDB&) {}));
    }
    EXPECT_FALSE(closes(4, [](ZTDB& db) {
        // A nested unit whose savepoint went with the whole unit leaves the unit to roll back.
        const int64_t token = db.BeginNested();
        // This ends the whole transaction, taking value 4 and the savepoint behind token with it.
        // Value 5 then goes into a fresh unit, where the token no longer matches anything, so
        // Close rolls back and answers false.
        db.GetSource()->Rollback();
        db.BeginTransaction();
        AddV(db, 5);
        db.RollbackNested(token);
    }));
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT V FROM T ORDER BY V;\n"), "1\n");
}

TEST_F(FacadeTest, RowsAreReadWithTheirColumnsInOneWalk) {
    const DBFile file = FileInRoot("walk.db");
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    ZTDBTable t;
    db.OpenTable(t, S("T"));
    for (int32_t i = 1; i <= 5; ++i) {
        ZTDBTableRow row;
        ASSERT_TRUE(t.AddRow(row));
        row.SetValue(S("V"), ZTDBVariant(i));
        if (i != 3) row.SetValue(S("W"), TextValue(("w" + std::to_string(i)).c_str()));
        ASSERT_TRUE(row.WriteValues());
    }
    // The table's terms and order hold; a NULL and an unknown column give their results; each may stop.
    constexpr int32_t kGreaterThan = 3;
    t.SetCondition(ZTDBConditional(S("V"), kGreaterThan, ZTDBVariant(1)));
    t.AddOrder(S("V"), 1);
    ZTDBTableRow row;
    // The row is bound to the table without standing on a record. The GetValue calls then name the
    // variables that the walk refills at each step, so these must outlive ReadEachRow.
    t.AttachRow(row, kDBNoRow);
    int32_t v = 0, missing = 0;
    ZTString w;
    row.GetValue(S("V"), &v);
    row.GetValue(S("W"), &w);
    row.GetValue(S("Missing"), &missing);
    std::vector<std::string> seen;
    t.ReadEachRow(row, [&] {
        const bool hasW = row.GetReadResult(S("W")) == 1;
        seen.push_back(std::to_string(row.GetRowId()) + ":" + std::to_string(v) + ":" + (hasW ? Narrow(w) : "null") +
                       ":" + std::to_string(row.GetReadResult(S("Missing"))));
        // Returning false ends the walk. V > 1 in descending order gives 5, 4, 3, 2; the third
        // push makes the size 3, so row 2 is never visited.
        return seen.size() < 3;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"5:5:w5:-10", "4:4:w4:-10", "3:3:null:-10"}));
    EXPECT_TRUE(db.Close());
}

// A writer killed in its transaction leaves a journal that a read-only connection may not roll back: the
// read-only open rolls it back once through a writable connection and reads the last commit.
TEST_F(FacadeTest, AReadOnlyOpenAfterAKilledWriterReadsTheLastCommit) {
    const DBFile file = FileInRoot("killed.db");
    // Rows over many pages, so that the writer's changes spill into the file before it dies.
    testkit::Sqlite3(file.host, "CREATE TABLE t(a);\nWITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                "WHERE x < 300) INSERT INTO t SELECT randomblob(1000) FROM c;\n");
    ASSERT_EQ(testkit::KillSqliteWriterInTransaction(file.host, "DELETE FROM t;DROP TABLE t"), "-9 True");
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 1);
    ZTDBTable table;
    ASSERT_TRUE(db.OpenExistingTable(table, S("t")));
    // All 300 rows are back, so neither the DELETE nor the DROP of the killed writer survived.
    EXPECT_EQ(table.CountRows(), 300);
    db.Close();
    EXPECT_FALSE(std::ifstream(file.host + "-journal").good()) << "rolled back";
}
