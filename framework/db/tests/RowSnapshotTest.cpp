// Reads answered from a table's one ordered pass inside a row-snapshot scope: the same values, results and
// failures as the row's own statement for every stored class and receiver, and the file's state after
// writes, rollbacks and added columns inside the scope.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/db/tests/DBTestKit.h"

using namespace dbtest;

namespace {

// Opens a file whose Layer table has one row with a column for each stored class, plus edge cases
// such as empty text, a zero-length blob, NULL and a 10000-byte blob. The tests read that row
// through rowId, with and without a snapshot scope on the same connection.
class RowSnapshotTest : public DBTest {
protected:
    void SetUp() override {
        DBTest::SetUp();
        file = FileInRoot("snapshot.db");
        db.Open(kDBKindSQLite, file.path, 0);
        ZTDBTable t;
        db.OpenTable(t, S("Layer"));
        ZTDBTableRow row;
        ASSERT_TRUE(t.AddRow(row));
        row.SetValue(S("I"), ZTDBVariant(int64_t(-7)));
        row.SetValue(S("R"), ZTDBVariant(2.5));
        row.SetValue(S("T"), TextValue("caf\xc3\xa9 \"x\""));
        row.SetValue(S("E"), TextValue(""));
        row.SetValue(S("A"), TextValue("plain ASCII, 0123 ~"));
        const char bytes[3] = {0, 1, 2};
        row.SetValue(S("B"), ZTDBVariant(bytes, 3));
        // Length 0 stores an empty blob, which is a different value from the NULL in N.
        row.SetValue(S("Z"), ZTDBVariant(bytes, 0));
        row.SetValue(S("N"), ZTDBVariant());
        const ZTData large = Pattern(10000, 5);
        row.SetValue(S("L"), ZTDBVariant(large));
        ASSERT_TRUE(row.WriteValues());
        rowId = row.GetRowId();
        for (int32_t i = 0; i < 3; ++i) {
            ZTDBTableRow more;
            ASSERT_TRUE(t.AddRow(more));
            more.SetValue(S("I"), ZTDBVariant(int64_t(i)));
            ASSERT_TRUE(more.WriteValues());
        }
    }

    // Every column through one receiver kind: the values as text and each result.
    std::string ReadAs(const std::function<ZTDBRecvVariant(int32_t)>& receiver) {
        static const char* const kColumns[] = {"I", "R", "T", "E", "B", "Z", "N", "L", "i", "A"};
        ZTDBTable t;
        db.OpenTable(t, S("Layer"));
        ZTDBTableRow row;
        t.AttachRow(row, rowId);
        for (int32_t k = 0; k < 10; ++k) row.GetValue(S(kColumns[k]), receiver(k));
        std::string results;
        // A failed conversion throws. It is noted in the text instead of ending the test, so that
        // a scope read has to fail exactly where the plain statement fails; the results of the
        // columns are collected either way.
        try {
            row.ReadValues();
        } catch (const ZTDBException&) {
            results += "failed ";
        }
        for (const char* c : kColumns) results += std::to_string(row.GetReadResult(S(c))) + " ";
        return results;
    }

    DBFile file;
    ZTDB db;
    int64_t rowId = 0;
};

} // namespace

TEST_F(RowSnapshotTest, EveryClassAndReceiverReadsAsTheRowStatementReadsIt) {
    // One receiver type to try: make builds the receiver for slot k, and shown turns what arrived
    // there into text for comparison. Blobs are shown by their size.
    struct Kind {
        const char* name;
        std::function<ZTDBRecvVariant(int32_t)> make;
        std::function<std::string(int32_t)> shown;
    };
    int64_t integers[10] = {};
    uint8_t bytes[10] = {};
    double reals[10] = {};
    ZTString texts[10];
    ZTData blobs[10];
    // Eight bytes are too few for several of the stored values, such as the 19-character text in
    // A, so the handling of a short buffer is compared as well.
    char buffers[10][8] = {};
    const std::vector<Kind> kinds = {
        {"int64", [&](int32_t k) { return ZTDBRecvVariant(&integers[k]); },
         [&](int32_t k) { return std::to_string(integers[k]); }},
        {"uint8", [&](int32_t k) { return ZTDBRecvVariant(&bytes[k]); },
         [&](int32_t k) { return std::to_string(bytes[k]); }},
        {"double", [&](int32_t k) { return ZTDBRecvVariant(&reals[k]); },
         [&](int32_t k) { return std::to_string(reals[k]); }},
        {"text", [&](int32_t k) { return ZTDBRecvVariant(&texts[k]); }, [&](int32_t k) { return Narrow(texts[k]); }},
        {"blob", [&](int32_t k) { return ZTDBRecvVariant(&blobs[k]); },
         [&](int32_t k) { return std::to_string(blobs[k].GetSize()); }},
        {"buffer", [&](int32_t k) { return ZTDBRecvVariant(buffers[k], 8); },
         [&](int32_t k) { return std::string(buffers[k], 8); }},
    };
    for (const Kind& kind : kinds) {
        auto run = [&] {
            // Known marker values go in before a read, so a slot that received nothing shows its
            // marker and not what the previous run left there.
            for (auto& v : integers) v = 99;
            for (auto& v : reals) v = 99;
            for (auto& v : texts) v = S("-");
            for (auto& v : blobs) v = ZTData();
            std::memset(buffers, 'x', sizeof(buffers));
            std::string out = ReadAs(kind.make);
            for (int32_t k = 0; k < 10; ++k) out += "|" + kind.shown(k);
            return out;
        };
        // The reference has to be taken before the scope opens, while reads still go through the
        // row's own statement.
        const std::string plain = run();
        std::string passed;
        {
            ZTDBRowSnapshotScope scope(db, {S("Layer")});
            passed = run();
            // A second read comes from the pass as well.
            EXPECT_EQ(run(), passed) << kind.name;
        }
        EXPECT_EQ(passed, plain) << kind.name;
    }
}

// Asks the source directly. Comparing values alone could not tell a read answered from the pass
// from one that fell back to the statement.
TEST_F(RowSnapshotTest, TheScopesTablesAreAnsweredFromThePass) {
    ZTDBRowSnapshotScope scope(db, {S("Layer")});
    const ZTString table("Layer"), column("I");
    int64_t value = 0;
    ZTDBRecvVariant receiver(&value);
    std::vector<ZTDBReadEntry> reads(1);
    // The entry holds plain pointers, so the names and the receiver have to outlive the call.
    reads[0].table = &table;
    reads[0].column = &column;
    reads[0].receiver = &receiver;
    // True means that the pass settled the question; whether a value was delivered is told by the
    // entry's own result.
    ASSERT_TRUE(db.GetSource()->ReadSnapshotRow(table, rowId, reads));
    EXPECT_EQ(reads[0].result, 1);
    EXPECT_EQ(value, -7);
    // A row the table does not hold is answered too: nothing delivered.
    reads[0].result = 0;
    // The fixture adds four rows, so rowId + 100 does not exist. The pass knows this and answers
    // true, with the result left at 0, so no statement is needed to find out.
    EXPECT_TRUE(db.GetSource()->ReadSnapshotRow(table, rowId + 100, reads));
    EXPECT_EQ(reads[0].result, 0);
}

TEST_F(RowSnapshotTest, TextsOfEveryKindReadFromThePassAsTheStatementReadsThem) {
    ZTDBTable t;
    db.OpenTable(t, S("Texts"));
    // The values cover plain ASCII, empty text, control characters, bytes above 0x7F, and lengths
    // on both sides of 2048. The one with a zero inside gets its length of 10 explicitly, as it
    // would otherwise end after "nul".
    const std::vector<std::string> values = {"plain ASCII, 0123 ~", "", "caf\xc3\xa9", std::string("nul\0inside", 10),
                                             std::string(2047, 'a'), std::string(2049, 'b'), "\x7f\x01", "\xe2\x82\xac"};
    std::vector<int64_t> rows;
    for (const std::string& value : values) {
        ZTDBTableRow row;
        ASSERT_TRUE(t.AddRow(row));
        std::u16string units;
        // Each byte becomes one UTF-16 unit without decoding: "caf\xc3\xa9" gives five units, the
        // last two being U+00C3 and U+00E9's second byte U+00A9. The unsigned type matters, since
        // a signed 0xC3 would widen to 0xFFC3.
        for (unsigned char c : value) units.push_back(char16_t(c));
        row.SetValue(S("T"), ZTDBVariant(std::make_shared<ZTString>(std::u16string_view(units))));
        ASSERT_TRUE(row.WriteValues());
        rows.push_back(row.GetRowId());
    }
    auto readAll = [&] {
        std::vector<std::u16string> out;
        for (int64_t id : rows) {
            ZTDBTableRow row;
            t.AttachRow(row, id);
            ZTString text;
            row.GetValue(S("T"), &text);
            row.ReadValues();
            // The result code is appended as a digit, so a text that arrives with a different
            // result also counts as a difference.
            out.push_back(std::u16string(text.GetView()) + u"|" + char16_t(u'0' + row.GetReadResult(S("T"))));
        }
        return out;
    };
    const auto plain = readAll();
    ZTDBRowSnapshotScope scope(db, {S("Texts")});
    EXPECT_EQ(readAll(), plain);
    // The short ones came from the pass.
    const ZTString table("Texts"), column("T");
    ZTString text;
    ZTDBRecvVariant receiver(&text);
    std::vector<ZTDBReadEntry> reads(1);
    reads[0].table = &table;
    reads[0].column = &column;
    reads[0].receiver = &receiver;
    // rows[0] is the plain ASCII text. A true answer shows that the comparison above did not rest
    // on the statement alone.
    ASSERT_TRUE(db.GetSource()->ReadSnapshotRow(table, rows[0], reads));
    EXPECT_EQ(Narrow(text), values[0]);
}

TEST_F(RowSnapshotTest, WritesRollbacksAndNewColumnsInsideTheScopeAreRead) {
    ZTDBRowSnapshotScope scope(db, {S("Layer")});
    // Any result other than 1 is turned into -1000, a value this test does not write, so a missing
    // row or column cannot be mistaken for a stored number.
    auto read = [&](const char* column) {
        ZTDBTable t;
        db.OpenTable(t, S("Layer"));
        ZTDBTableRow row;
        t.AttachRow(row, rowId);
        int64_t v = 0;
        row.GetValue(S(column), &v);
        row.ReadValues();
        return row.GetReadResult(S(column)) == 1 ? v : -1000;
    };
    // The lambda returns nothing because ASSERT_TRUE needs that. A failed assertion leaves only
    // the lambda, and the reads that follow then show the wrong value.
    auto write = [&](const char* column, int64_t value) {
        ZTDBTable t;
        db.OpenTable(t, S("Layer"));
        ZTDBTableRow row;
        t.AttachRow(row, rowId);
        row.SetValue(S(column), ZTDBVariant(value));
        ASSERT_TRUE(row.WriteValues());
    };
    // This first read happens before any write, so values read from here on must not be the -7
    // already seen.
    EXPECT_EQ(read("I"), -7);
    write("I", 11);
    EXPECT_EQ(read("I"), 11);
    const int64_t token = db.BeginNested();
    write("I", 12);
    // Enough reads for the changed table to be passed over again before the rollback.
    for (int32_t i = 0; i < 40; ++i) ASSERT_EQ(read("I"), 12);
    // The rollback has to undo what the pass has picked up too: the answer is 11 from before the
    // nested unit, neither 12 nor the original -7.
    db.RollbackNested(token);
    EXPECT_EQ(read("I"), 11);
    // The fixture's table has no such column. Writing it adds the column while the scope is open,
    // and the next read has to find it although earlier reads saw a narrower table.
    write("Added", 5);
    EXPECT_EQ(read("Added"), 5);
    // A row deleted inside the scope is gone for the reads after it.
    ZTDBTable t;
    db.OpenTable(t, S("Layer"));
    // With the row gone the read delivers nothing, which the read lambda reports as -1000.
    ASSERT_TRUE(t.DeleteRowById(rowId));
    EXPECT_EQ(read("I"), -1000);
}

// The fixture does not create a table Other, yet it counts as a snapshot table: the answer follows
// the names given to the scope.
TEST_F(RowSnapshotTest, OnlyTheNamedTablesAreReadInPasses) {
    ZTDBRowSnapshotScope scope(db, {S("Other")});
    auto* source = db.GetSource();
    EXPECT_FALSE(source->IsSnapshotTable(S("Layer")));
    EXPECT_TRUE(source->IsSnapshotTable(S("Other")));
    std::vector<ZTDBReadEntry> none;
    // False sends the caller to the row's own statement, even while a scope is open for another
    // table.
    EXPECT_FALSE(source->ReadSnapshotRow(S("Layer"), rowId, none));
}
