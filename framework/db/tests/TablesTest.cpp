/*
 * Checks database tables, rows and blobs on a SQLite file, partly through the library itself and
 * partly from outside through testkit::Sqlite3. A test typically opens a table on the fixture's
 * database, gets a row by adding, finding or attaching it, queues SetValue or GetValue requests on
 * the row, and runs them with WriteValues or ReadValues. A queue runs only when its requests are
 * of one kind, so a test clears it or moves the row handle before it switches between writing and
 * reading. GetReadResult then tells, column by column, how a request went. Tests that look at the
 * file from outside close the database first.
 */
#include <gtest/gtest.h>

#include <tuple>

#include <cstring>
#include <string>
#include <vector>

#include "framework/db/ZTDBBlobSQLite.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTDataStream.h"
#include "testkit/StoredValues.h"

using namespace dbtest;

namespace {

// Gives each test its own ZTDB, already open on tables.db, and the helpers that prepare rows. A
// test that closes db has to open it again with file.path before it uses tables once more.
class TablesTest : public DBTest {
protected:
    void SetUp() override {
        DBTest::SetUp();
        file = FileInRoot("tables.db");
        db.Open(kDBKindSQLite, file.path, 0);
    }
    // A row of table "T" whose column "B" holds eleven bytes, with no requests left.
    void AddElevenBytesRow(ZTDBTable& t, ZTDBTableRow& row) {
        db.OpenTable(t, S("T"));
        // A failed ASSERT returns from this helper alone, so the calling test would carry on with
        // an unprepared row.
        ASSERT_TRUE(t.AddRow(row));
        // Ten digits and the terminating NUL make eleven bytes. The length is passed explicitly,
        // so the NUL is stored too and a ten-byte buffer is exactly one byte short.
        const char eleven[11] = "0123456789";
        row.SetValue(S("B"), ZTDBVariant(eleven, 11));
        ASSERT_TRUE(row.WriteValues());
        // Callers queue reads next, and a queue that still held these writes would refuse to run
        // them.
        row.ClearRequests();
    }
    // That row with twenty more columns "C0" to "C19" holding 7, whose names it returns: a long row.
    std::vector<ZTString> AddLongRow(ZTDBTable& t, ZTDBTableRow& row) {
        // The eleven bytes and the twenty numbers end up in the same row, so a read can ask for
        // more than twenty columns at once.
        AddElevenBytesRow(t, row);
        std::vector<ZTString> others;
        for (int i = 0; i < 20; ++i) others.push_back(S(("C" + std::to_string(i)).c_str()));
        for (const ZTString& name : others) row.SetValue(name, ZTDBVariant(int64_t(7)));
        // EXPECT is needed here because ASSERT cannot be used in a function that returns a value.
        // The writes stay queued on return, so callers call ClearRequests before they queue reads.
        EXPECT_TRUE(row.WriteValues());
        return others;
    }
    DBFile file;
    ZTDB db;
};

} // namespace

TEST_F(TablesTest, WritesAddColumnsWithTheValueTypeAndReadBack) {
    ZTDBTable t;
    db.OpenTable(t, S("Layer"));
    // With this set, new number columns are declared with DEFAULT 0, while text, blob and untyped
    // columns keep DEFAULT NULL, as the schema checks below show.
    t.SetZeroDefault(1);
    ZTDBTableRow row;
    ASSERT_TRUE(t.AddRow(row));
    // The quotes, semicolon and comment dashes would break or cut short a statement that had the
    // text pasted into it.
    const ZTString name("Layer \"1\"; --");
    const char bytes[3] = {0, 1, 2};
    row.SetValue(S("A"), ZTDBVariant(int64_t(-5)));
    row.SetValue(S("B"), ZTDBVariant(name));
    row.SetValue(S("R"), ZTDBVariant(2.5));
    row.SetValue(S("Bin"), ZTDBVariant(bytes, 3));
    // A variant without a value still creates its column, declared with the type NULL.
    row.SetValue(S("N"), ZTDBVariant());
    EXPECT_TRUE(row.WriteValues());
    EXPECT_EQ(row.GetReadResult(S("A")), 1);
    ASSERT_TRUE(db.Close());

    const std::string schema = testkit::Sqlite3(file.host, ".schema Layer\n");
    EXPECT_NE(schema.find("\"A\" INTEGER DEFAULT 0"), std::string::npos) << schema;
    EXPECT_NE(schema.find("\"B\" TEXT DEFAULT NULL"), std::string::npos) << schema;
    EXPECT_NE(schema.find("\"R\" REAL DEFAULT 0"), std::string::npos) << schema;
    EXPECT_NE(schema.find("\"Bin\" BLOB DEFAULT NULL"), std::string::npos) << schema;
    EXPECT_NE(schema.find("\"N\" NULL DEFAULT NULL"), std::string::npos) << schema;
    // hex() makes the leading zero byte of the blob visible, and IS NULL prints 1 for the column
    // written without a value.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT A, B, R, hex(Bin), N IS NULL FROM Layer;\n"),
              "-5|Layer \"1\"; --|2.5|000102|1\n");
    EXPECT_EQ(testkit::Sqlite3(file.host, "PRAGMA integrity_check;\n"), "ok\n");

    db.Open(kDBKindSQLite, file.path, 1);
    ZTDBTable again;
    ASSERT_TRUE(db.OpenExistingTable(again, S("Layer")));
    ZTDBTableRow r;
    ASSERT_TRUE(again.FindFirstRow(r));
    int32_t a = 0;
    ZTString b;
    double real = 0;
    ZTData bin;
    // The odd starting values show whether a receiver was touched: a NULL cell and an absent
    // column must both leave theirs alone.
    int32_t n = 77, missing = 88;
    r.GetValue(S("A"), &a);
    r.GetValue(S("B"), &b);
    r.GetValue(S("R"), &real);
    r.GetValue(S("Bin"), &bin);
    r.GetValue(S("N"), &n);
    r.GetValue(S("Missing"), &missing);
    // One undelivered column is enough to make the whole read return false, yet the other columns
    // still arrive and nothing is thrown.
    EXPECT_FALSE(r.ReadValues());
    EXPECT_EQ(a, -5);
    EXPECT_EQ(b.GetView(), name.GetView());
    EXPECT_EQ(real, 2.5);
    EXPECT_EQ(bin.GetSize(), 3);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(missing, 88);
    // The four answers differ: 1 for a delivered value, -11 for a NULL cell, -10 for a column the
    // table lacks, and 0 for a column that was not requested.
    EXPECT_EQ(r.GetReadResult(S("A")), 1);
    EXPECT_EQ(r.GetReadResult(S("N")), -11);
    EXPECT_EQ(r.GetReadResult(S("Missing")), -10);
    EXPECT_EQ(r.GetReadResult(S("Never")), 0);
}

TEST_F(TablesTest, ATooSmallBufferReceiverCountsAsNotDelivered) {
    ZTDBTable t;
    ZTDBTableRow row;
    AddElevenBytesRow(t, row);
    uint8_t buffer[10] = {};
    row.GetValue(S("B"), ZTDBRecvVariant(buffer, 10));
    // Unlike a NULL cell or an absent column, a buffer that is too small makes ReadValues throw.
    // The column's own answer is then -1.
    EXPECT_EQ(CodeOfDBException([&] { row.ReadValues(); }), 0);
    EXPECT_EQ(row.GetReadResult(S("B")), -1);
}

TEST_F(TablesTest, AColumnQueuedTwiceAnswersWithItsFirstRequest) {
    ZTDBTable t;
    ZTDBTableRow row;
    AddElevenBytesRow(t, row);
    row.SetValue(S("A"), ZTDBVariant(int64_t(4)));
    ASSERT_TRUE(row.WriteValues());
    row.ClearRequests();
    ZTData whole;
    int64_t a = 0;
    uint8_t buffer[10] = {};
    row.GetValue(S("B"), &whole);
    row.GetValue(S("A"), &a);
    // The third request cannot succeed, as eleven bytes do not fit ten. ReadValues throws for it,
    // but "B" still answers 1 because its first request, into whole, was met.
    row.GetValue(S("B"), ZTDBRecvVariant(buffer, 10));
    EXPECT_EQ(CodeOfDBException([&] { row.ReadValues(); }), 0);
    // Asked in any order, before or after the other column.
    EXPECT_EQ(row.GetReadResult(S("A")), 1);
    EXPECT_EQ(row.GetReadResult(S("B")), 1);
    EXPECT_EQ(row.GetReadResult(S("A")), 1);
    EXPECT_EQ(row.GetReadResult(S("B")), 1);
    EXPECT_EQ(row.GetReadResult(S("C")), 0);
}

TEST_F(TablesTest, FindAddSelectAndDelete) {
    ZTDBTable t;
    db.OpenTable(t, S("Item"));
    ZTDBTableRow row;
    EXPECT_FALSE(t.FindFirstRow(row));
    for (int32_t i = 1; i <= 3; ++i) {
        ASSERT_TRUE(t.AddRow(row));
        EXPECT_EQ(row.GetRowId(), i);
        // Rows 1, 2 and 3 get the keys 10, 20 and 30 and the groups 1, 0 and 1, so the condition
        // below leaves rows 1 and 3.
        row.SetValue(S("Key"), ZTDBVariant(i * 10));
        row.SetValue(S("Group"), ZTDBVariant(i % 2));
        ASSERT_TRUE(row.WriteValues());
    }
    t.SetCondition(ZTDBConditional(S("Group"), 0, ZTDBVariant(1)));
    // A table with a condition set refuses new rows.
    EXPECT_FALSE(t.AddRow(row));
    EXPECT_EQ(t.CountRows(), 2);
    t.AddOrder(S("Key"), 1);
    ASSERT_TRUE(t.SelectRows(row));
    // SelectRows has already placed the handle on the first row, so its id is taken before NextRow
    // is called. With this order key 30 comes before key 10, which gives rows 3 and 1.
    std::vector<int64_t> visited{row.GetRowId()};
    while (t.NextRow(row)) visited.push_back(row.GetRowId());
    EXPECT_EQ(visited, (std::vector<int64_t>{3, 1}));
    EXPECT_FALSE(t.NextRow(row));
    // Selecting again throws while the earlier selection is still held, even though its rows have
    // all been visited. ClearRowList drops it.
    EXPECT_EQ(CodeOfDBException([&] { t.SelectRows(row); }), 0);
    t.ClearRowList();
    // True does not mean that a row went away: row 2 is in group 0, outside the condition, and is
    // listed again below.
    EXPECT_TRUE(t.DeleteRowById(2));  // outside the terms: stays
    EXPECT_TRUE(t.DeleteRowById(3));
    t.ClearConditions();
    std::vector<int64_t> ids;
    EXPECT_EQ(t.GetRowIds(ids), 2);
    EXPECT_EQ(ids, (std::vector<int64_t>{2, 1}));  // the order stays with the table
    t.SetCondition(ZTDBConditional(S("Key"), 3, ZTDBVariant(100)));
    // No match is reported as -1 rather than 0, and the ids left in the vector by the previous
    // call are removed.
    EXPECT_EQ(t.GetRowIds(ids), -1);
    EXPECT_TRUE(ids.empty());
    t.ClearConditions();
    EXPECT_TRUE(t.DeleteRows());
    EXPECT_EQ(t.CountRows(), 0);
}

TEST_F(TablesTest, QueuesAreOneKindAndRowsNeedAttaching) {
    ZTDBTable t;
    db.OpenTable(t, S("T"));
    ZTDBTableRow row;
    int32_t v = 0;
    // Queuing a request already throws when the handle has no row, before any read or write is
    // tried.
    EXPECT_EQ(CodeOfDBException([&] { row.GetValue(S("A"), &v); }), 0);
    EXPECT_EQ(CodeOfDBException([&] { row.SetValue(S("A"), ZTDBVariant(1)); }), 0);
    ASSERT_TRUE(t.AddRow(row));
    row.SetValue(S("A"), ZTDBVariant(1));
    // The queue holds a write, so reading it throws. Queuing a read behind that write is accepted,
    // but the mixed queue then cannot be written either.
    EXPECT_EQ(CodeOfDBException([&] { row.ReadValues(); }), 0);
    row.GetValue(S("A"), &v);
    EXPECT_EQ(CodeOfDBException([&] { row.WriteValues(); }), 0);
    row.ClearRequests();
    // An empty queue is no misuse: it returns false instead of throwing.
    EXPECT_FALSE(row.WriteValues());  // empty queue
    ZTDBTable unbound;
    EXPECT_EQ(CodeOfDBException([&] { unbound.FindFirstRow(row); }), 0);
    // A table object that is already open cannot be opened a second time, even on the same table.
    EXPECT_EQ(CodeOfDBException([&] { db.OpenTable(t, S("T")); }), 0);
}

TEST_F(TablesTest, ReadCallbacksSeeEveryRow) {
    ZTDBTable t;
    db.OpenTable(t, S("T"));
    ZTDBTableRow row;
    for (const char* name : {"one", "two", "three"}) {
        ASSERT_TRUE(t.AddRow(row));
        row.SetValue(S("Name"), TextValue(name));
        ASSERT_TRUE(row.WriteValues());
    }
    std::vector<std::string> seen;
    // The order fixes the sequence of the callbacks: by name, "three" comes before "two", although
    // it was added last.
    t.AddOrder(S("Name"), 0);
    t.AddReadCallback(S("T"), S("Name"),
                      [](const ZTString&, const ZTString&, const std::shared_ptr<ZTString>& value, void* data) {
                          // The vector travels as an untyped pointer, so this cast must match the
                          // type of the address passed below, and the vector must outlive
                          // ReadValues.
                          static_cast<std::vector<std::string>*>(data)->push_back(Narrow(*value));
                      },
                      &seen);
    EXPECT_TRUE(t.ReadValues());
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "three", "two"}));
}

TEST_F(TablesTest, LargeValuesMoveInPiecesAndReadBackWhole) {
    ZTDBTable t;
    db.OpenTable(t, S("Big"));
    ZTDBTableRow row;
    // The sizes lie on and just past multiples of 1048576, where an error in splitting or joining
    // pieces would lose or repeat bytes. The last one is 3145733.
    const int32_t sizes[] = {1048576, 1048577, 2097152, 3 * 1048576 + 5};
    std::vector<int64_t> rows;
    for (int32_t size : sizes) {
        ASSERT_TRUE(t.AddRow(row));
        rows.push_back(row.GetRowId());
        // The check after reopening builds the same data again from the same size and seed, so the
        // originals need not be kept.
        const ZTData data = Pattern(size, uint32_t(size));
        row.SetValue(S("Data"), ZTDBVariant(data));
        ASSERT_TRUE(row.WriteValues()) << size;
    }
    ASSERT_TRUE(db.Close());
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT group_concat(length(Data)) FROM Big;\n"),
              "1048576,1048577,2097152,3145733\n");
    db.Open(kDBKindSQLite, file.path, 1);
    ZTDBTable again;
    ASSERT_TRUE(db.OpenExistingTable(again, S("Big")));
    for (size_t i = 0; i < rows.size(); ++i) {
        // Attaching also has to leave the queue empty. The handle still held a write before the
        // first turn, and on later turns it held requests pointing at locals of the turn before.
        again.AttachRow(row, rows[i]);
        ZTData back;
        row.GetValue(S("Data"), &back);
        auto stream = std::make_shared<ZTDataStream>();
        // The same column is asked for twice in one read, once as data and once as a stream. Both
        // receivers must be filled, although the column has a single read result.
        row.GetValue(S("Data"), std::static_pointer_cast<ZTStream>(stream));
        ASSERT_TRUE(row.ReadValues());
        EXPECT_TRUE(Same(back, Pattern(sizes[i], uint32_t(sizes[i])))) << sizes[i];
        ZTData streamed;
        stream->SwapData(streamed);
        EXPECT_TRUE(Same(streamed, back)) << sizes[i];
    }
}

TEST_F(TablesTest, StreamValuesAreWritten) {
    ZTDBTable t;
    db.OpenTable(t, S("S"));
    ZTDBTableRow row;
    const ZTData data = Pattern(1048576 * 2 + 3, 5);
    // One size is tiny and the other is 2097155, three bytes past two times 1048576, so both short
    // and long streams are covered.
    for (int32_t size : {10, 1048576 * 2 + 3}) {
        auto stream = std::make_shared<ZTDataStream>();
        stream->Write(data.GetBytes(), size);
        ASSERT_TRUE(t.AddRow(row));
        row.SetValue(S("Data"), ZTDBVariant(std::static_pointer_cast<ZTStream>(stream)));
        ASSERT_TRUE(row.WriteValues());
        row.ClearRequests();
        ZTData back;
        row.GetValue(S("Data"), &back);
        ASSERT_TRUE(row.ReadValues());
        // The stream got only the first size bytes of data, so the comparison is with that prefix.
        EXPECT_TRUE(Same(back, ZTData(data.GetBytes(), size)));
    }
}

TEST_F(TablesTest, BlobReadAndWriteStopAtTheEnd) {
    ZTDBTable t;
    db.OpenTable(t, S("B"));
    ZTDBTableRow row;
    ASSERT_TRUE(t.AddRow(row));
    const ZTData hundred = Pattern(100, 1);
    row.SetValue(S("Data"), ZTDBVariant(hundred));
    ASSERT_TRUE(row.WriteValues());
    std::unique_ptr<ZTDBBlobSource> blob(db.GetSource()->CreateBlob());
    // A blob that has not been opened reports size 0, but reading from it throws.
    EXPECT_EQ(blob->GetSize(), 0);
    uint8_t buffer[10];
    EXPECT_EQ(CodeOfDBException([&] { blob->Read(buffer, 10); }), 0);
    // The last argument is the read-only flag: the write further down works with false and has no
    // effect with true.
    blob->Open(S("B"), S("Data"), row.GetRowId(), false);
    EXPECT_EQ(blob->GetSize(), 100);
    blob->SetPosition(95);
    // Only five bytes remain after position 95, so a request for ten returns 5 and moves to 100.
    // The next read returns 0 rather than failing.
    EXPECT_EQ(blob->Read(buffer, 10), 5);
    EXPECT_EQ(blob->GetPosition(), 100);
    EXPECT_EQ(blob->Read(buffer, 10), 0);
    blob->SetPosition(95);
    const uint8_t ones[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // A write cannot make the blob longer: five of the ten ones land at 95 to 99, and the position
    // stops at 100.
    blob->Write(ones, 10);
    EXPECT_EQ(blob->GetPosition(), 100);
    blob->Close();
    blob->Open(S("B"), S("Data"), row.GetRowId(), true);
    blob->SetPosition(0);
    const uint8_t twos[2] = {2, 2};
    blob->Write(twos, 2);  // read-only: silently nothing
    EXPECT_EQ(blob->GetPosition(), 0);
    uint8_t all[100];
    EXPECT_EQ(blob->Read(all, 100), 100);
    EXPECT_EQ(all[0], hundred.GetBytes()[0]);
    // Byte 99 is one of those written through the earlier handle, so this shows that the write
    // reached the row.
    EXPECT_EQ(all[99], 1);
    // Reads never pass the buffer's length, whatever remains of the blob, nor the blob's end.
    for (const auto& [position, length, read] : {std::tuple{0, 7, 7}, {93, 7, 7}, {96, 7, 4}, {100, 7, 0}, {120, 7, 0}}) {
        uint8_t guarded[16];
        // The fill value reveals any byte written beyond the requested length. Position 96 with
        // length 7 yields 4 bytes, and position 120, past the end, yields none.
        std::memset(guarded, 0xEE, sizeof guarded);
        blob->SetPosition(position);
        EXPECT_EQ(blob->Read(guarded, length), read) << position;
        for (size_t i = size_t(length); i < sizeof guarded; ++i) EXPECT_EQ(guarded[i], 0xEE) << position << " byte " << i;
    }
    EXPECT_EQ(CodeOfDBException([&] { blob->Open(S("B"), S("Nope"), row.GetRowId(), true); }), 0);
}

TEST_F(TablesTest, JoinedTablesQualifyTheirColumns) {
    ZTDBTable a, b;
    db.OpenTable(a, S("A"));
    db.OpenTable(b, S("B"));
    ZTDBTableRow row;
    ASSERT_TRUE(a.AddRow(row));
    row.SetValue(S("Key"), ZTDBVariant(7));
    row.SetValue(S("Name"), TextValue("seven"));
    ASSERT_TRUE(row.WriteValues());
    // The same handle moves on to the other table; its queue from the first one must not be
    // written here.
    ASSERT_TRUE(b.AddRow(row));
    row.SetValue(S("Key"), ZTDBVariant(7));
    ASSERT_TRUE(row.WriteValues());
    ZTDBTable joined;
    // Both tables have a "Key" column, so the join term names the table on each side. The bare
    // "Name" read below must still be found in the joined row.
    db.OpenTableWithJoin(joined, S("A"),
                         {std::make_shared<const ZTDBConditional>(S("A"), S("Key"), 0, S("B"), S("Key"))});
    EXPECT_EQ(joined.CountRows(), 1);
    ASSERT_TRUE(joined.FindFirstRow(row));
    ZTString name;
    row.GetValue(S("Name"), &name);
    ASSERT_TRUE(row.ReadValues());
    EXPECT_EQ(name.GetView(), u"seven");
}

TEST_F(TablesTest, RowIdsBeyond32BitsKeepAllTheirBits) {
    // This is 4294967297. Cut to 32 bits it would be 1, the id of the row "near", so lost bits
    // would hit an existing row instead of going unnoticed.
    constexpr int64_t kFar = (int64_t(1) << 32) + 1;
    ZTDBTable t;
    db.OpenTable(t, S("Far"));
    ZTDBTableRow row;
    ASSERT_TRUE(t.AddRow(row));
    row.SetValue(S("Name"), TextValue("near"));
    ASSERT_TRUE(row.WriteValues());
    ASSERT_TRUE(db.Close());
    // The far row comes from outside because AddRow would simply have given the second row the id
    // 2.
    testkit::Sqlite3(file.host, "INSERT INTO Far(ROWID, Name) VALUES(" + std::to_string(kFar) + ", 'far');\n");

    db.Open(kDBKindSQLite, file.path, 0);
    ZTDBTable again;
    db.OpenTable(again, S("Far"));
    std::vector<int64_t> ids;
    ASSERT_EQ(again.GetRowIds(ids), 2);
    EXPECT_EQ(ids, (std::vector<int64_t>{1, kFar}));
    again.AttachRow(row, kFar);
    row.SetValue(S("Name"), TextValue("far, updated"));
    // The final listing must still show "near" in row 1, which proves that the update went to the
    // far row.
    ASSERT_TRUE(row.WriteValues());
    ASSERT_TRUE(again.AddRow(row));
    // The new id follows the largest one in the table, so it lies beyond 32 bits as well.
    EXPECT_EQ(row.GetRowId(), kFar + 1);
    row.SetValue(S("Name"), TextValue("added"));
    ASSERT_TRUE(row.WriteValues());
    ASSERT_TRUE(db.Close());
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT ROWID || ':' || coalesce(Name, '-') FROM Far ORDER BY ROWID;\n"),
              "1:near\n" + std::to_string(kFar) + ":far, updated\n" + std::to_string(kFar + 1) + ":added\n");
}

// SQLite lets a column named like a row-id alias shadow that alias; the table must still find its rows.
TEST_F(TablesTest, ColumnsNamedLikeTheRowIdAliasKeepTheirRows) {
    // The cases shadow one, two and then all three of SQLite's row-id aliases, in mixed case
    // because SQLite compares column names without regard to case.
    const std::vector<std::vector<const char*>> cases = {
        {"rowid"}, {"RowId", "_rowid_"}, {"rowid", "_ROWID_", "oid"}};
    int32_t index = 0;
    for (const auto& shadows : cases) {
        const std::string tableName = "Shadow" + std::to_string(index++);
        const ZTString table = S(tableName.c_str());
        // The index has already been advanced, so the trace shows 1 for the table Shadow0.
        SCOPED_TRACE(index);
        {
            ZTDBTable t;
            db.OpenTable(t, table);
            ZTDBTableRow row;
            for (int32_t i = 1; i <= 2; ++i) {
                ASSERT_TRUE(t.AddRow(row));
                EXPECT_EQ(row.GetRowId(), i);
                // The values 100 and 200 differ from the row ids 1 and 2, so a lookup that used
                // the shadowing column would find no row.
                for (const char* name : shadows) row.SetValue(S(name), ZTDBVariant(i * 100));
                row.SetValue(S("Name"), TextValue(i == 1 ? "one" : "two"));
                ASSERT_TRUE(row.WriteValues());
                // Written again with the same columns, through the text kept from the first write.
                row.ClearRequests();
                // Only the first shadowing column is rewritten, to 101 and 201. The others keep
                // 100 and 200, which is why the expected line has 201 once and then 200 for each
                // further column.
                row.SetValue(S(shadows[0]), ZTDBVariant(i * 100 + 1));
                row.SetValue(S("Name"), TextValue(i == 1 ? "one" : "two"));
                ASSERT_TRUE(row.WriteValues());
            }
            std::vector<int64_t> ids;
            EXPECT_EQ(t.GetRowIds(ids), 2);
            EXPECT_EQ(ids, (std::vector<int64_t>{1, 2}));
            t.SetDistinct(1);
            // Counting distinct rows must still see both of them.
            EXPECT_EQ(t.CountRows(), 2);
            t.SetDistinct(0);
            t.AttachRow(row, 2);
            ZTString name;
            int32_t shadow = 0;
            row.GetValue(S("Name"), &name);
            row.GetValue(S(shadows[0]), &shadow);
            ASSERT_TRUE(row.ReadValues());
            EXPECT_EQ(name.GetView(), u"two");
            EXPECT_EQ(shadow, 201);
            EXPECT_TRUE(t.DeleteRowById(1));
            EXPECT_EQ(t.CountRows(), 1);
        }
        ASSERT_TRUE(db.Close());
        // The id is read as _ZT_ID, since the alias names now mean ordinary columns. With three
        // shadowing columns the single remaining row prints 2|201|200|200|two.
        std::string select = "SELECT _ZT_ID";
        for (const char* name : shadows) select += std::string(", \"") + name + "\"";
        select += ", Name FROM " + tableName + ";\n";
        std::string expected = "2|201";
        for (size_t k = 1; k < shadows.size(); ++k) expected += "|200";
        EXPECT_EQ(testkit::Sqlite3(file.host, select), expected + "|two\n");
        db.Open(kDBKindSQLite, file.path, 0);
        ZTDBTable again;
        ASSERT_TRUE(db.OpenExistingTable(again, table));
        ZTDBTableRow first;
        ASSERT_TRUE(again.FindFirstRow(first));
        // After reopening, the id must again be 2, not the 201 or 200 held by the columns named
        // like it.
        EXPECT_EQ(first.GetRowId(), 2);
    }
}

// One row handle walked over rows and tables, reading changing sets of columns: each read gets the values
// of its own row, table and columns, whatever the handle read before.
TEST_F(TablesTest, ARowHandleReadsTheColumnsAndRowItIsAskedFor) {
    ZTDBTable first, second;
    db.OpenTable(first, S("First"));
    db.OpenTable(second, S("Second"));
    ZTDBTableRow row;
    for (int32_t i = 1; i <= 3; ++i) {
        ASSERT_TRUE(first.AddRow(row));
        row.SetValue(S("A"), ZTDBVariant(i));
        row.SetValue(S("B"), ZTDBVariant(i * 10));
        ASSERT_TRUE(row.WriteValues());
        // The handle goes to the other table next, and the requests for this one are done with.
        row.ClearRequests();
        ASSERT_TRUE(second.AddRow(row));
        row.SetValue(S("A"), ZTDBVariant(i * 100));
        row.SetValue(S("C"), ZTDBVariant(i * 1000));
        ASSERT_TRUE(row.WriteValues());
        row.ClearRequests();
    }
    // One step of the walk: where the handle is attached, which columns it asks for in which
    // order, and what must arrive.
    struct Read {
        ZTDBTable* table;
        int64_t rowId;
        std::vector<const char*> columns;
        std::vector<int32_t> expected;  // -1: not delivered
    };
    // Neighbouring steps change one or more things: the row with the same columns, the number of
    // columns, their order, or the table. "Second" has no "B", so that value stays at -1 while "A"
    // still gives 100.
    const Read reads[] = {
        {&first, 1, {"A"}, {1}},          {&first, 2, {"A"}, {2}},           {&first, 3, {"A", "B"}, {3, 30}},
        {&first, 1, {"B", "A"}, {10, 1}}, {&second, 1, {"B", "A"}, {-1, 100}}, {&second, 2, {"A"}, {200}},
        {&first, 2, {"A"}, {2}},          {&second, 3, {"A", "C"}, {300, 3000}}, {&first, 3, {"A", "B"}, {3, 30}},
    };
    for (const Read& r : reads) {
        r.table->AttachRow(row, r.rowId);
        std::vector<int32_t> got(r.columns.size(), -1);
        for (size_t k = 0; k < r.columns.size(); ++k) row.GetValue(S(r.columns[k]), &got[k]);
        // The result is not checked, because the step with the absent column rightly returns
        // false.
        row.ReadValues();
        // The queued requests point into got, which ends with this turn, so they must not stay in
        // the queue.
        row.ClearRequests();
        EXPECT_EQ(got, r.expected) << r.rowId << " " << r.columns.size();
    }
}

// A handle that read and wrote a row before another handle added a column named "rowid" finds the row again.
TEST_F(TablesTest, KeptRowStatementsFollowAColumnThatTakesTheRowIdAlias) {
    ZTDBTable t;
    db.OpenTable(t, S("Late"));
    ZTDBTableRow row, other;
    ASSERT_TRUE(t.AddRow(row));
    row.SetValue(S("Name"), TextValue("first"));
    ASSERT_TRUE(row.WriteValues());
    row.ClearRequests();
    ZTString name;
    row.GetValue(S("Name"), &name);
    // By now the handle has both written and read the row, so any statements it keeps date from
    // before the column "rowid" exists.
    ASSERT_TRUE(row.ReadValues());
    row.ClearRequests();
    ASSERT_TRUE(t.AddRow(other));
    // The value is chosen to mislead: it equals the first row's id. A kept statement looking for
    // rowid 1 would now find this second row and change or read the wrong one.
    other.SetValue(S("rowid"), ZTDBVariant(int64_t(1)));
    ASSERT_TRUE(other.WriteValues());
    row.SetValue(S("Name"), TextValue("again"));
    ASSERT_TRUE(row.WriteValues());
    row.ClearRequests();
    // Emptying the text makes sure that "again" comes from this read and not from an earlier one.
    name = ZTString();
    row.GetValue(S("Name"), &name);
    ASSERT_TRUE(row.ReadValues());
    EXPECT_EQ(name.GetView(), u"again");
    ASSERT_TRUE(db.Close());
    // Only row 1 may carry the new name. Its "rowid" cell is NULL, printed as a dash, while row 2
    // holds 1 there and has no name.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT _ZT_ID, coalesce(\"rowid\", '-'), coalesce(Name, '-') FROM Late;\n"),
              "1|-|again\n2|1|-\n");
}

TEST_F(TablesTest, RawTermsBindTheirValues) {
    ZTDBTable t;
    db.OpenTable(t, S("Tag"));
    ZTDBTableRow row;
    // The texts hold quotes, a comment mark, pattern characters and a question mark, each of which
    // would change the statement or the match if it were not bound as a plain value.
    const char* titles[] = {"plain", "x') OR 1=1 --", "it's", "100%_", "q?"};
    for (const char* title : titles) {
        ASSERT_TRUE(t.AddRow(row));
        row.SetValue(S("Title"), ZTDBVariant(std::make_shared<ZTString>(S(title))));
        row.SetValue(S("Size"), ZTDBVariant(int32_t(std::strlen(title))));
        ASSERT_TRUE(row.WriteValues());
    }
    // Each hostile text matches itself and nothing else.
    for (const char* title : titles) {
        // The values fill the placeholders from left to right. Each text has a length above 0, so
        // the second term excludes none and the title alone decides.
        t.SetCondition(ZTDBConditional(S("\"Title\" = ? AND \"Size\" > ?"),
                                       {ZTDBVariant(std::make_shared<ZTString>(S(title))), ZTDBVariant(0)}));
        EXPECT_EQ(t.CountRows(), 1) << title;
    }
    // A "?" inside a literal or an identifier of the text is no placeholder.
    t.SetCondition(ZTDBConditional(S("(\"Title\" = 'q?' OR \"Title\" = ?)"),
                                   {ZTDBVariant(std::make_shared<ZTString>(S("plain")))}));
    // The rows "plain", through the bound value, and "q?", through the literal, both match.
    EXPECT_EQ(t.CountRows(), 2);
    // Mixed with column terms, in order; a NULL value is bound as NULL.
    ZTDBComplexConditional both(ZTDBConditional(S("Size"), 3, ZTDBVariant(2)));
    both.And(ZTDBConditional(S("\"Title\" IS NOT ? AND \"Size\" < ?"), {ZTDBVariant(), ZTDBVariant(5)}));
    // Of the lengths 5, 13, 4, 5 and 2, only 4 passes both size terms. The term with the bound
    // NULL keeps rows that have a title, which all of them do.
    t.SetConditionGroup(both);
    EXPECT_EQ(t.CountRows(), 1) << "it's alone is longer than 2 and shorter than 5";
    t.ClearConditions();
    // The count of values must be that of the placeholders.
    EXPECT_EQ(CodeOfDBException([] { ZTDBConditional(S("a = ? AND b = ?"), {ZTDBVariant(1)}); }), 0);
    EXPECT_EQ(CodeOfDBException([] { ZTDBConditional(S("a = '?'"), {ZTDBVariant(1)}); }), 0);
}

TEST_F(TablesTest, AColumnQueuedTwiceInALongRowAnswersWithItsFirstRequest) {
    ZTDBTable t;
    ZTDBTableRow row;
    const std::vector<ZTString> others = AddLongRow(t, row);
    const ZTString b = S("B");
    // The same text object queued twice, and an equal text of its own.
    for (bool wholeFirst : {true, false})
        for (bool sameObject : {true, false}) {
            // On the first pass this drops the writes left by AddLongRow; on later passes it drops
            // reads that point at locals of the pass before.
            row.ClearRequests();
            ZTData whole;
            uint8_t buffer[10] = {};
            int64_t values[20] = {};
            for (size_t i = 0; i < others.size(); ++i) row.GetValue(others[i], &values[i]);
            const ZTString other = S("B");
            // The second request for "B" uses either the very same text object or another object
            // with equal text, so a repeat has to be recognised by its content and not by its
            // address.
            const ZTString& second = sameObject ? b : other;
            if (wholeFirst) {
                row.GetValue(b, &whole);
                row.GetValue(second, ZTDBRecvVariant(buffer, 10));
            } else {
                row.GetValue(b, ZTDBRecvVariant(buffer, 10));
                row.GetValue(second, &whole);
            }
            // One of the two requests has the short buffer in either order, so the read throws
            // every time. What the order changes is the answer: 1 when the whole value was asked
            // for first, -1 when the short buffer was.
            EXPECT_EQ(CodeOfDBException([&] { row.ReadValues(); }), 0);
            const int32_t first = wholeFirst ? 1 : -1;
            EXPECT_EQ(row.GetReadResult(b), first) << wholeFirst << sameObject;
            EXPECT_EQ(row.GetReadResult(second), first) << wholeFirst << sameObject;
            EXPECT_EQ(row.GetReadResult(others[19]), 1);
            // The exception does not cost the other columns their values: the last of the twenty
            // has arrived.
            EXPECT_EQ(values[19], 7);
            // "Missing" was not requested in this test, hence 0 and not the -10 of a requested
            // column that does not exist.
            EXPECT_EQ(row.GetReadResult(S("Missing")), 0);
        }
}

// Rows read with lists of one length, one repeating a column under an equal text of its own and one not, in
// turn: each list's repeat answers with its first request.
TEST_F(TablesTest, ListsOfOneLengthReadInTurnEachAnswerTheirOwnRepeats) {
    ZTDBTable t;
    ZTDBTableRow row;
    const std::vector<ZTString> others = AddLongRow(t, row);
    const ZTString b = S("B");
    for (bool repeat : {false, true, false, true}) {
        row.ClearRequests();
        ZTData whole;
        uint8_t buffer[10] = {};
        int64_t values[20] = {};
        for (size_t i = 0; i < others.size(); ++i) row.GetValue(others[i], &values[i]);
        // Either name gives a list of 22 requests, so the length cannot tell the two lists apart.
        // Taking turns shows whether anything remembered from one list leaks into the next.
        const ZTString second = S(repeat ? "B" : "Missing");
        row.GetValue(b, &whole);
        row.GetValue(second, ZTDBRecvVariant(buffer, 10));
        // Eleven bytes do not fit the buffer of the repeat.
        EXPECT_EQ(CodeOfDBException([&] { row.ReadValues(); }), repeat ? 0 : -1);
        // As a repeat, the second name answers 1 from the first request, although its own buffer
        // was not filled. As an absent column it answers -10.
        EXPECT_EQ(row.GetReadResult(second), repeat ? 1 : -10) << repeat;
        EXPECT_EQ(row.GetReadResult(b), 1) << repeat;
        EXPECT_EQ(values[19], 7);
    }
}

// Texts are kept as the file's UTF-8 whatever their units: plain letters, none, a NUL inside, letters beyond
// ASCII and long runs, written and found again by a condition on them.
TEST_F(TablesTest, TextsOfEveryKindAreKeptAsTheirUTF8Bytes) {
    // A text and the hex digits of the UTF-8 bytes that the file must hold for it.
    struct Case {
        std::u16string text;
        std::string hex;
    };
    const std::u16string longRun(300, u'a');
    std::string longHex;
    for (int i = 0; i < 300; ++i) longHex += "61";
    // The NUL case passes its length, since the literal alone would end at the NUL. The long cases
    // lie around 256: 256 letters give 256 bytes, while 255 letters and an accented one are also
    // 256 units but take 257 bytes.
    const Case cases[] = {
        {u"layer 1", "6C617965722031"},
        {u"", ""},
        {std::u16string(u"a\0b", 3), "610062"},
        {u"\u00e9t\u00e9", "C3A974C3A9"},
        {u"\U0001F600", "F09F9880"},
        {longRun, longHex},
        {longRun.substr(0, 256), longHex.substr(0, 512)},
        {longRun.substr(0, 255) + u"\u00e9", longHex.substr(0, 510) + "C3A9"},
    };
    ZTDBTable t;
    db.OpenTable(t, S("Texts"));
    for (const Case& c : cases) {
        ZTDBTableRow row;
        ASSERT_TRUE(t.AddRow(row));
        const ZTString text(c.text);
        row.SetValue(S("Text"), ZTDBVariant(text));
        ASSERT_TRUE(row.WriteValues());
    }
    for (const Case& c : cases) {
        const ZTString text(c.text);
        t.SetCondition(ZTDBConditional(S("Text"), 0, ZTDBVariant(text)));
        // Exactly one row may match each text: the empty text must be found as itself, and the
        // runs of 300 and 256 letters must not be taken for one another.
        EXPECT_EQ(t.CountRows(), 1) << c.hex;
        t.ClearConditions();
    }
    ASSERT_TRUE(db.Close());
    std::string expected;
    // The type is checked as well, so the empty text has to be stored as text and not as NULL.
    for (const Case& c : cases) expected += c.hex + "|text\n";
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT hex(Text), typeof(Text) FROM Texts ORDER BY rowid;\n"), expected);
}

// Every stored value through every integer receiver: a value the receiver holds arrives, anything else
// (text, bytes, a real past the range, an integer past it) is told apart from a number and leaves the
// receiver as it was; a link reads 0 only for 0 and a cell no id can be read from as a link to no row.
TEST_F(TablesTest, IntegerReceiversTellEveryStoredValueTheyCannotHoldFromANumber) {
    ZTDBTable t;
    db.OpenTable(t, S("T"));
    ZTDBTableRow row;
    ASSERT_TRUE(t.AddRow(row));
    row.SetValue(S("V"), ZTDBVariant(int64_t(1)));
    ASSERT_TRUE(row.WriteValues());
    const int64_t rowId = row.GetRowId();
    ASSERT_TRUE(db.Close());
    for (const auto& value : testkit::StoredValues()) {
        SCOPED_TRACE(value.sql);
        // The value is written from outside, so the cell can hold kinds of content that the row's
        // own SetValue calls here would not produce.
        testkit::Sqlite3(file.host, std::string("UPDATE T SET V = ") + value.sql + ";\n");
        db.Open(kDBKindSQLite, file.path, 1);
        ZTDBTable again;
        ASSERT_TRUE(db.OpenExistingTable(again, S("T")));
        ZTDBTableRow r;
        ASSERT_TRUE(again.FindFirstRow(r));
        ASSERT_EQ(r.GetRowId(), rowId);
        constexpr int8_t k8 = 77;
        // Every receiver starts at 77. One that cannot hold the stored value must still show 77
        // afterwards.
        int8_t i8 = k8;
        uint16_t u16 = 77;
        int32_t i32 = 77;
        uint32_t u32 = 77, link = 77, optional = 77, word = 77;
        int64_t i64 = 77;
        constexpr double kUntouched = 77.0;
        double real = kUntouched;
        // All these requests name one column, and each receiver is judged by its own content.
        // GetReadResult could only speak for the first of them.
        r.GetValue(S("V"), ZTDBRecvVariant(&i8));
        r.GetValue(S("V"), ZTDBRecvVariant(&u16));
        r.GetValue(S("V"), &i32);
        r.GetValue(S("V"), &u32);
        r.GetValue(S("V"), &i64);
        r.GetValue(S("V"), ZTDBRecvVariant::Link(&link));
        r.GetValue(S("V"), ZTDBRecvVariant::Link(&optional, true));
        r.GetValue(S("V"), ZTDBRecvVariant::Whole(&word));
        r.GetValue(S("V"), &real);
        r.ReadValues();
        const bool null = std::string(value.sql) == "NULL";
        // Works out what a receiver must show: the stored integer converted to the receiver's type
        // when it lies within the range, and otherwise the untouched 77.
        const auto expect = [&](auto got, int64_t lo, int64_t hi) {
            const bool held = value.integer && *value.integer >= lo && *value.integer <= hi;
            using T = decltype(got);
            EXPECT_EQ(got, held ? T(*value.integer) : T(77)) << "range " << lo << " .. " << hi;
        };
        // The ranges run from the signed minimum to the unsigned maximum whatever the receiver's
        // sign, so bit patterns are kept: 200 fits an int8_t receiver and reads as -56, while 256
        // does not fit.
        expect(i8, INT8_MIN, UINT8_MAX);
        expect(u16, INT16_MIN, UINT16_MAX);
        expect(i32, INT32_MIN, UINT32_MAX);
        expect(u32, INT32_MIN, UINT32_MAX);
        expect(i64, INT64_MIN, INT64_MAX);
        EXPECT_EQ(link, value.link);
        // The optional link differs for NULL alone, which it reads as 0; for other values it must
        // agree with the plain link.
        EXPECT_EQ(optional, null ? 0u : value.link);
        // A whole word takes no fraction; a real receiver takes every number and nothing else.
        const bool wordHeld = value.whole && *value.whole >= INT32_MIN && *value.whole <= int64_t(UINT32_MAX);
        EXPECT_EQ(word, wordHeld ? uint32_t(*value.whole) : 77u);
        if (value.number) EXPECT_NE(real, kUntouched);
        else EXPECT_EQ(real, kUntouched);
        // The 64-bit receiver's answer: held, NULL, or not held.
        ZTDBTableRow alone;
        // A fresh handle with a single request is needed, because on r the column would answer
        // with the result of the 8-bit receiver.
        ASSERT_TRUE(again.FindFirstRow(alone));
        int64_t wide = 0;
        alone.GetValue(S("V"), &wide);
        alone.ReadValues();
        EXPECT_EQ(alone.GetReadResult(S("V")), value.integer ? 1 : null ? -11 : kDBReadNotHeld);
        ZTDBTableRow realAlone;
        ASSERT_TRUE(again.FindFirstRow(realAlone));
        // The variable may still hold a number from the read above; only the result code is
        // checked here.
        realAlone.GetValue(S("V"), &real);
        realAlone.ReadValues();
        EXPECT_EQ(realAlone.GetReadResult(S("V")), value.number ? 1 : null ? -11 : kDBReadNotHeld);
        ASSERT_TRUE(db.Close());
    }
}
