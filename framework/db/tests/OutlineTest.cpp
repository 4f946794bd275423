/*
 * Checks how ids of externally stored chunks are made and recognised, and how a database source
 * that knows of such chunks keeps its bookkeeping inside the SQLite file. Pairs of table and
 * column names are registered in a process-wide list; a writable open merges them with the pairs
 * already stored in the file and adds triggers for pairs whose table exists. Those triggers then
 * log the old ids that updates and deletes drop, and the source lists them until the database is
 * closed. The list has to exist before pairs are registered, and registration has to come before
 * the open that should see them.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "framework/db/ZTDBSQLiteOutline.h"
#include "framework/db/tests/DBTestKit.h"

using namespace dbtest;

namespace {

// Gives each test a source kind that builds a ZTDBSQLiteOutline and a fresh, empty column list.
// The number in SetUp and kOutline have to stay equal, because the tests open by kOutline what
// SetUp registered.
class OutlineTest : public DBTest {
protected:
    void SetUp() override {
        DBTest::SetUp();
        RegisterDBSourceKind(0x4F75746C, [] { return new ZTDBSQLiteOutline(); }, nullptr);  // this test's kind
        CreateExternalChunkColumnList();
    }
    void TearDown() override {
        // The list is process-wide, so it has to go after each test: ExternalColumnList expects
        // registration to fail at its start, which a leftover list would break.
        DestroyExternalChunkColumnList();
        DBTest::TearDown();
    }
    static constexpr uint32_t kOutline = 0x4F75746C;
};

// One "type|name" line per schema object, sorted so that two calls can be compared as plain
// strings. The tests search it for entries such as "trigger|...".
std::string Schema(const std::string& host) {
    return testkit::Sqlite3(host, "SELECT type, name FROM sqlite_master ORDER BY type, name;\n");
}

} // namespace

TEST(ExternalIds, MadeAndRecognised) {
    // One byte longer than an id, so that id[40] shows a write past the end.
    uint8_t id[41];
    std::memset(id, 0xEE, sizeof id);
    // A length of 39 is refused and the buffer is left as it was, which the untouched 0xEE in the
    // first byte shows.
    EXPECT_EQ(MakeExternalChunkId(id, 39), 0);
    EXPECT_EQ(id[0], 0xEE);
    ASSERT_EQ(MakeExternalChunkId(id, 40), 1);
    EXPECT_EQ(std::memcmp(id, "extrnlid", 8), 0);
    // An id is the 8-byte prefix followed by 32 upper-case hexadecimal digits, 40 bytes with no
    // terminating zero.
    for (int i = 8; i < 40; ++i) EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'A' && id[i] <= 'F'));
    EXPECT_EQ(id[40], 0xEE);
    uint8_t other[40];
    MakeExternalChunkId(other, 40);
    EXPECT_NE(std::memcmp(id, other, 40), 0);
    EXPECT_EQ(IsExternalChunkId(id, 40), 1);
    EXPECT_EQ(IsExternalChunkId(id, 39), 0);
    // Recognition looks at the length and the prefix, not at the digits: 32 letters x pass, while
    // a capital E in the prefix does not.
    EXPECT_EQ(IsExternalChunkId("extrnlidxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 40), 1);
    EXPECT_EQ(IsExternalChunkId("Extrnlidxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 40), 0);
}

TEST(ExternalColumnList, RegistersOnlyWhileItExists) {
    EXPECT_EQ(RegisterExternalChunkColumn(S("Offscreen"), S("BlockData")), 0);
    CreateExternalChunkColumnList();
    EXPECT_EQ(RegisterExternalChunkColumn(S("Offscreen"), S("BlockData")), 1);
    // Registering a pair again still answers 1; a repeat is not an error.
    EXPECT_EQ(RegisterExternalChunkColumn(S("Offscreen"), S("BlockData")), 1);
    DestroyExternalChunkColumnList();
    EXPECT_EQ(RegisterExternalChunkColumn(S("Offscreen"), S("BlockData")), 0);
}

TEST_F(OutlineTest, AWritableOpenWritesThePairsAndTheirTriggers) {
    RegisterExternalChunkColumn(S("Offscreen"), S("BlockData"));
    RegisterExternalChunkColumn(S("Track"), S("TrackActionMixer"));
    RegisterExternalChunkColumn(S("Offscreen"), S("BlockData"));
    const DBFile file = FileInRoot("outline.db");
    {
        // The plain SQLite kind creates Offscreen and its BlockData column first, so that the
        // later open finds a table to put triggers on.
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        ZTDBTable t;
        db.OpenTable(t, S("Offscreen"));
        ZTDBTableRow row;
        ASSERT_TRUE(t.AddRow(row));
        row.SetValue(S("BlockData"), TextValue("plain"));
        ASSERT_TRUE(row.WriteValues());
        ASSERT_TRUE(db.Close());
    }
    {
        ZTDB db;
        // Opening and closing is enough: no statement is run by the test between them, yet the
        // pairs and triggers are in the file afterwards.
        db.Open(kOutline, file.path, 0);
        ASSERT_TRUE(db.Close());
    }
    // Three registrations give two rows, since the repeated Offscreen pair is stored once.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT TableName, ColumnName FROM ExternalTableAndColumnName;\n"),
              "Offscreen|BlockData\nTrack|TrackActionMixer\n");
    const std::string schema = Schema(file.host);
    EXPECT_NE(schema.find("trigger|ExternalUpdateOfBlockDataOnOffscreen"), std::string::npos) << schema;
    EXPECT_NE(schema.find("trigger|ExternalDeleteOfBlockDataOnOffscreen"), std::string::npos) << schema;
    EXPECT_EQ(schema.find("TrackActionMixer"), std::string::npos) << schema;  // no table Track: no trigger
    EXPECT_EQ(testkit::Sqlite3(file.host, "PRAGMA integrity_check;\n"), "ok\n");
}

TEST_F(OutlineTest, StoredPairsStayAndReadOnlyOpensWriteNothing) {
    const DBFile file = FileInRoot("stored.db");
    // The table name holds a double quote and the column name a semicolon, so trigger creation
    // works only if both names are quoted properly in its SQL.
    testkit::Sqlite3(file.host,
                     "CREATE TABLE \"Old\"\"Table\"(_ZT_ID INTEGER PRIMARY KEY, \"Da;ta\" BLOB);\n"
                     "CREATE TABLE ExternalTableAndColumnName(TableName TEXT, ColumnName TEXT);\n"
                     "INSERT INTO ExternalTableAndColumnName VALUES('Old\"Table', 'Da;ta');\n");
    const std::string before = Schema(file.host);
    RegisterExternalChunkColumn(S("Offscreen"), S("BlockData"));
    {
        ZTDB db;
        // The last argument 1 opens read-only, 0 opens for writing.
        db.Open(kOutline, file.path, 1);
        auto* source = static_cast<ZTDBSQLiteOutline*>(db.GetSource());
        EXPECT_TRUE(source->IsExternalReference(Wide("Old\"Table"), S("Da;ta"), "extrnlid00000000000000000000000000000000", 40));
        // In a read-only open the stored pair counts for references, but the merely registered
        // Offscreen pair does not, because it was not written to this file.
        EXPECT_FALSE(source->IsExternalReference(S("Offscreen"), S("BlockData"), "extrnlid00000000000000000000000000000000", 40));
        // IsExternalColumn answers false even for the stored pair here; the same question gives
        // true after the writable open below.
        EXPECT_FALSE(source->IsExternalColumn(Wide("Old\"Table"), S("Da;ta")));
        db.Close();
    }
    EXPECT_EQ(Schema(file.host), before);
    {
        ZTDB db;
        db.Open(kOutline, file.path, 0);
        auto* source = static_cast<ZTDBSQLiteOutline*>(db.GetSource());
        EXPECT_TRUE(source->IsExternalColumn(Wide("Old\"Table"), S("Da;ta")));
        EXPECT_TRUE(source->IsExternalColumn(S("Offscreen"), S("BlockData")));
        ASSERT_TRUE(db.Close());
    }
    // The pair the file already held survives next to the registered one, which comes first in the
    // listing.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT TableName, ColumnName FROM ExternalTableAndColumnName;\n"),
              "Offscreen|BlockData\nOld\"Table|Da;ta\n");
    const std::string schema = Schema(file.host);
    EXPECT_NE(schema.find("trigger|ExternalDeleteOfDa;taOnOld\"Table"), std::string::npos) << schema;
    EXPECT_EQ(testkit::Sqlite3(file.host, "PRAGMA integrity_check;\n"), "ok\n");
}

TEST_F(OutlineTest, TriggersLogTheOldIdsOfAUnitOfWork) {
    const DBFile file = FileInRoot("log.db");
    // Row 1 holds two ordinary bytes, rows 2 and 3 hold 40-byte ids. The casts store the ids as
    // blobs rather than text.
    testkit::Sqlite3(file.host, "CREATE TABLE Offscreen(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, BlockData BLOB);\n"
                                "INSERT INTO Offscreen(BlockData) VALUES(x'0102');\n"
                                "INSERT INTO Offscreen(BlockData) VALUES(CAST('extrnlid0123456789ABCDEF0123456789ABCDEF' AS BLOB));\n"
                                "INSERT INTO Offscreen(BlockData) VALUES(CAST('extrnlidFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF' AS BLOB));\n");
    RegisterExternalChunkColumn(S("Offscreen"), S("BlockData"));
    ZTDB db;
    db.Open(kOutline, file.path, 0);
    auto* source = static_cast<ZTDBSQLiteOutline*>(db.GetSource());
    // Row 1 and row 2 are updated and row 3 is deleted, so both kinds of trigger run, and the ids
    // are expected back in that order.
    db.GetSource()->Execute(S("UPDATE Offscreen SET BlockData = x'00' WHERE _ZT_ID = 1;"), nullptr);
    db.GetSource()->Execute(S("UPDATE Offscreen SET BlockData = x'00' WHERE _ZT_ID = 2;"), nullptr);
    db.GetSource()->Execute(S("DELETE FROM Offscreen WHERE _ZT_ID = 3;"), nullptr);
    std::vector<SDBSQLiteExternalID> removed;
    source->ListRemovedExternals(removed);
    ASSERT_EQ(removed.size(), 2u);  // the 2-byte old value is no id
    EXPECT_EQ(std::memcmp(removed[0].bytes, "extrnlid0123456789ABCDEF0123456789ABCDEF", 40), 0);
    EXPECT_EQ(std::memcmp(removed[1].bytes, "extrnlidFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 40), 0);
    ASSERT_TRUE(db.Close());
    // The log table itself stays in the file after Close, but without rows.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT count(*) FROM RemovedExternal;\n"), "0\n");
}
