/*
 * Checks what the material catalog's record, metadata and search word writers store in an SQLite
 * file, and what the record reader makes of it. The tests mostly write through ZTDB, close it and
 * query the file with the sqlite3 tool, so they judge the stored values themselves; one goes the
 * other way and reads rows laid down by SQL. Two builders supply the records: catalog records
 * (kind 1) and file records (kind 0) share the MaterialModifier table but fill different columns.
 * A write puts the row's id into the record, and later reads and deletes use it. The path
 * conversion is tested at the end without a database.
 */
#include <gtest/gtest.h>

#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/tests/MaterialTestKit.h"

using namespace dbtest;
using materialtest::P;
using materialtest::U;

namespace {

class MaterialCatalogDBTest : public DBTest {
protected:
    void SetUp() override {
        DBTest::SetUp();
        // Only the path is set here. A test opens the database itself, because one of them must
        // first create the table by SQL.
        file = FileInRoot("CatalogMaterial.cmdb");
    }
    void Open() { db.Open(kDBKindSQLite, file.path, 0); }
    // Called only while db is closed, so the tool sees finished writes. The tool's output ends in
    // a newline, which the expected texts include.
    std::string Sql(const std::string& sql) { return testkit::Sqlite3(file.host, sql + "\n"); }

    DBFile file;
    ZTDB db;
};

// The name and path vary with the caller while the numbers stay fixed, so two records with the
// same materialUuid and path stand for the same material. The parent uuid stays null to show how a
// missing text is stored.
ZTMaterialModifier CatalogRecord(const char* name, const char* path, const char* materialUuid) {
    ZTMaterialModifier r(1);
    r.SetName(ZTString(name));
    r.SetPath(ZTString(path), 1);
    // The material's user id is above 2147483647 on purpose: passed through a signed 32-bit value,
    // 4000000000 would come back as -294967296.
    r.SetCatalogIds(P(u"cat-uuid"), 7, 8, materialUuid ? std::make_shared<ZTString>(materialUuid) : nullptr, 9,
                    4000000000u, nullptr);
    r.SetCreateTime(SDateTime{2020, 1, 2, 3, 4, 5}, false);
    r.SetUpdateTime(SDateTime{2021, 11, 12, 13, 14, 15}, false);
    return r;
}

// Sets neither catalog ids nor a create time, so those columns must stay null in its row. The
// sixteen uuid bytes all differ, so a swapped or lost byte shows in the hex text.
ZTMaterialModifier FileRecord(const char* name, const char* path) {
    ZTMaterialModifier r(0);
    r.SetName(ZTString(name));
    r.SetPath(ZTString(path), 0);
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    r.SetUuid(ZTUuid(bytes, 16));
    r.SetContentType(110);
    r.SetUpdateTime(SDateTime{2022, 4, 5, 6, 7, 8}, false);
    return r;
}

} // namespace

// The catalog record must be written first: the table takes its columns from it, and the file
// record then adds the two it lacks at the end, MaterialContentType and Uuid.
TEST_F(MaterialCatalogDBTest, TheFirstRecordSetsTheColumnOrderAndBothLayoutsReadBack) {
    Open();
    ZTMaterialModifierDB store;
    ZTMaterialModifier cat = CatalogRecord("Tone 12", "C:\\Materials\\tone", "mat-uuid");
    int32_t rowId = 0;
    EXPECT_EQ(store.WriteRecord(db, cat, &rowId), 0);
    EXPECT_EQ(cat.GetRecordId(), rowId);
    ZTMaterialModifier file = FileRecord("Brush", "D:\\x\\brush.mat");
    ZTMaterialModifierDB().WriteRecord(db, file);
    EXPECT_NE(file.GetRecordId(), cat.GetRecordId());
    ASSERT_TRUE(db.Close());

    // ParentUuid is listed without a type because the first value written to it was null.
    EXPECT_EQ(Sql("SELECT group_concat(name || ' ' || type, ',') FROM pragma_table_info('MaterialModifier');"),
              "_ZT_ID INTEGER,MaterialName TEXT,NatMaterialName TEXT,CatalogUuid TEXT,CatalogContentId INTEGER,"
              "CatalogUserId INTEGER,MaterialUuid TEXT,MaterialContentId INTEGER,MaterialUserId INTEGER,"
              "ParentUuid ,CreateTime TEXT,UpdateTime TEXT,PathType INTEGER,Path TEXT,"
              "MaterialContentType INTEGER,Uuid BLOB\n");
    // The natural name is lower-cased with its number padded to eight digits, so "Tone 2" would
    // sort before "Tone 12". Backslashes are stored as colons, which turns "C:\" into "C::". The
    // two kinds also write their times differently: fourteen digits for a catalog record, slashes
    // and colons for a file record.
    EXPECT_EQ(Sql("SELECT MaterialName, NatMaterialName, CatalogUuid, CatalogContentId, MaterialUserId, "
                  "ParentUuid IS NULL, CreateTime, UpdateTime, PathType, Path, Uuid IS NULL FROM MaterialModifier "
                  "ORDER BY _ZT_ID;"),
              "Tone 12|tone 00000012|cat-uuid|7|4000000000|1|20200102030405|20211112131415|1|C::Materials:tone|1\n"
              "Brush|||||1||2022/04/05 06:07:08|0|D::x:brush.mat|0\n");
    EXPECT_EQ(Sql("SELECT UpdateTime, MaterialContentType, hex(Uuid), NatMaterialName IS NULL, CatalogUuid IS NULL "
                  "FROM MaterialModifier WHERE _ZT_ID = " + std::to_string(file.GetRecordId()) + ";"),
              "2022/04/05 06:07:08|110|0102030405060708090A0B0C0D0E0F10|1|1\n");
    EXPECT_EQ(Sql("SELECT sql FROM sqlite_master WHERE name = 'MaterialModifier';").find("DEFAULT 0"),
              std::string::npos)
        << "columns of this table default to NULL";

    Open();
    // The kind given here must match that of the row, as it decides which columns a read asks for.
    ZTMaterialModifier readCat(1), readFile(0);
    ASSERT_EQ(store.ReadRecord(db, readCat, cat.GetRecordId()), 1);
    ZTString text;
    readCat.GetPath(text);
    EXPECT_EQ(text.GetView(), u"C:\\Materials\\tone") << "a drive stored as \"C::\" reads back as \"C:\\\"";
    readCat.GetNaturalName(text);
    EXPECT_EQ(text.GetView(), u"tone 00000012");
    EXPECT_EQ(readCat.CatalogIds().materialUserId, 4000000000u);
    EXPECT_EQ(readCat.CatalogIds().parentUuid, nullptr);
    SDateTime t;
    readCat.GetCreateTime(t, false);
    EXPECT_EQ(CompareDateTime(t, SDateTime{2020, 1, 2, 3, 4, 5}), 0);
    ASSERT_EQ(ZTMaterialModifierDB().ReadRecord(db, readFile, file.GetRecordId()), 1);
    readFile.GetPath(text);
    EXPECT_EQ(text.GetView(), u"D:\\x\\brush.mat");
    ZTData uuid;
    ASSERT_EQ(readFile.GetUuidData(uuid), 1);
    EXPECT_EQ(uuid.GetSize(), 16);
    EXPECT_EQ(readFile.GetContentType(), 110);
    readFile.GetUpdateTime(t, false);
    EXPECT_EQ(CompareDateTime(t, SDateTime{2022, 4, 5, 6, 7, 8}), 0);
    db.Close();
}

TEST_F(MaterialCatalogDBTest, RewritingACatalogRecordFindsItsRowEvenWithoutIdentityTexts) {
    Open();
    ZTMaterialModifier withIds = CatalogRecord("A", "C:\\a", "m1");
    // SetCatalogIds is not called, so the identity texts are null. In SQL a comparison with = NULL
    // is never true, so a lookup written that way would miss this row and the second pass would
    // add another B.
    ZTMaterialModifier noIds(1);
    noIds.SetName(ZTString("B"));
    noIds.SetPath(ZTString("C:\\b"), 0);
    ZTMaterialModifier file = FileRecord("F", "C:\\f.mat");
    // In the second pass the records already hold the ids of their rows, yet F is inserted again:
    // WriteRecord looks for the stored identity and does not go by the id in the record. The store
    // object is new for each call, so a match can only come from the table.
    for (int pass = 0; pass < 2; ++pass) {
        ZTMaterialModifierDB().WriteRecord(db, withIds);
        ZTMaterialModifierDB().WriteRecord(db, noIds);
        ZTMaterialModifierDB().WriteRecord(db, file);
    }
    ASSERT_TRUE(db.Close());
    // A file record stores no identity numbers, so its lookup never matches: the caller keeps its id.
    EXPECT_EQ(Sql("SELECT MaterialName, count(*) FROM MaterialModifier GROUP BY MaterialName;"), "A|1\nB|1\nF|2\n");
}

TEST_F(MaterialCatalogDBTest, RowsMissingTheirKeyColumnsOrWithBadTimesAreReadAsTheRulesSay) {
    // The table is new, so the four inserts get the ids 1 to 4 in this order, and the reads below
    // rely on that. Row 1 lacks MaterialUuid, row 2 has it but malformed times, row 3 is a file
    // row whose month has one digit, and row 4 lacks most of a file row's columns.
    Sql("CREATE TABLE MaterialModifier(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, MaterialName TEXT, "
        "NatMaterialName TEXT, CatalogUuid TEXT, CatalogContentId INTEGER, CatalogUserId INTEGER, MaterialUuid TEXT, "
        "MaterialContentId INTEGER, MaterialUserId INTEGER, ParentUuid TEXT, CreateTime TEXT, UpdateTime TEXT, "
        "PathType INTEGER, Path TEXT, MaterialContentType INTEGER, Uuid BLOB);"
        "INSERT INTO MaterialModifier(MaterialName, CatalogUuid, Path) VALUES('no uuid', 'c', 'C::a');"
        "INSERT INTO MaterialModifier(MaterialName, MaterialUuid, Path, CreateTime, UpdateTime) "
        "VALUES('bad times', 'm', 'rel:dir', 'x', '2020010203');"
        "INSERT INTO MaterialModifier(UpdateTime, MaterialContentType, MaterialName, Uuid, PathType, Path) "
        "VALUES('2020/1/02 03:04:05', 100, 'file', x'00112233445566778899AABBCCDDEEFF', 0, 'C::f.mat');"
        "INSERT INTO MaterialModifier(MaterialName, MaterialUuid, Path) VALUES('x', 'm', 'y');");
    Open();
    ZTMaterialModifier keep(1);
    // The name is set before the read to show that a refused row leaves the record's fields alone.
    keep.SetName(ZTString("kept"));
    EXPECT_EQ(ZTMaterialModifierDB().ReadRecord(db, keep, 1), 0);
    ZTString name;
    keep.GetName(name);
    EXPECT_EQ(name.GetView(), u"kept");
    EXPECT_EQ(keep.GetRecordId(), 1) << "the id is taken even from a row that is not accepted";

    SDateTime before, after, t;
    // A time that cannot be parsed is replaced by the current local time, which has no fixed value
    // to compare with. The clock is therefore read before and after both reads, and the result
    // must lie between the two, ends included.
    GetLocalDateTime(before);
    ZTMaterialModifier times(1), file(0);
    ASSERT_EQ(ZTMaterialModifierDB().ReadRecord(db, times, 2), 1);
    ASSERT_EQ(ZTMaterialModifierDB().ReadRecord(db, file, 3), 1);
    GetLocalDateTime(after);
    for (const ZTMaterialModifier* r : {&times, &file}) {
        r->GetUpdateTime(t, false);
        EXPECT_GE(CompareDateTime(t, before), 0);
        EXPECT_LE(CompareDateTime(t, after), 0);
    }
    ZTString path;
    times.GetPath(path);
    // "rel" is not a single drive letter, so its colon is just a separator.
    EXPECT_EQ(path.GetView(), u"rel\\dir");
    EXPECT_EQ(ZTMaterialModifierDB().ReadRecord(db, file, 4), 0) << "a file row needs every column";
    EXPECT_EQ(ZTMaterialModifierDB().ReadRecord(db, times, 99), 0);
    db.Close();
}

TEST_F(MaterialCatalogDBTest, FindReplaceUpdateAndDeleteGoByIdentityOrId) {
    Open();
    ZTMaterialModifierDB store;
    ZTMaterialModifier a = CatalogRecord("A", "C:\\a", "m1");
    ZTMaterialModifier b = CatalogRecord("B", "C:\\b", "m2");
    store.WriteRecord(db, a);
    store.WriteRecord(db, b);

    // The name is left empty to show that it plays no part in the lookup.
    ZTMaterialModifier probe = CatalogRecord("", "C:\\a", "m1");
    ASSERT_EQ(store.FindRecord(db, probe), 1);
    EXPECT_EQ(probe.GetRecordId(), a.GetRecordId());
    ZTMaterialModifier renamed = CatalogRecord("A2", "C:\\a", "m1");
    ZTMaterialModifier old = CatalogRecord("", "C:\\a", "m1");
    // The first record finds the row and the second supplies its new contents and receives its id.
    store.ReplaceRecord(db, old, renamed);
    EXPECT_EQ(renamed.GetRecordId(), a.GetRecordId());
    ZTMaterialModifier missing = CatalogRecord("", "C:\\zz", "m9");
    ZTMaterialModifier untouched = CatalogRecord("never", "C:\\zz", "m9");
    // With no row for the old record nothing is inserted either: the new one keeps
    // kMaterialNoRecord, and the query below finds only two rows.
    store.ReplaceRecord(db, missing, untouched);
    EXPECT_EQ(untouched.GetRecordId(), kMaterialNoRecord);

    ZTMaterialModifier current = CatalogRecord("", "C:\\b", "m2");
    ZTMaterialModifier moved = CatalogRecord("B2", "C:\\b2", "m2");
    store.UpdateRecord(db, current, moved);
    EXPECT_EQ(moved.GetRecordId(), b.GetRecordId());

    // Deleting a record that matches no row must leave the others in place.
    store.DeleteRecord(db, CatalogRecord("", "C:\\none", "m0"));
    ASSERT_TRUE(db.Close());
    EXPECT_EQ(Sql("SELECT MaterialName, Path FROM MaterialModifier ORDER BY _ZT_ID;"), "A2|C::a\nB2|C::b2\n");

    Open();
    // This record holds the id of its row; the one after it is freshly built without an id and is
    // found by its identity.
    store.DeleteRecord(db, moved);
    store.DeleteRecord(db, CatalogRecord("", "C:\\a", "m1"));
    ASSERT_TRUE(db.Close());
    EXPECT_EQ(Sql("SELECT count(*) FROM MaterialModifier;"), "0\n");
}

TEST_F(MaterialCatalogDBTest, MetadataRowsFollowTheItemColumnByColumn) {
    struct Case {
        const char* what;
        void (*fill)(ZTCatalogMaterialDBItem&);
        const char* row;
    };
    // The sqlite3 tool prints null and empty text alike, so the text columns are asked with IS
    // NULL. UseTool goes through quote(), which tells NULL from '' and also shows the tab between
    // two tools.
    const char* const columns =
        "CreateTool IS NULL, MaterialKind IS NULL, Lead IS NULL, quote(UseTool), ReadOnly, Growth, Uploadable, "
        "Antisocial, Ideology, Sexual, Violence, Gildo, Gold, MaterialAlias, Uploaded, Downloaded, Created, InCatalog, "
        "DownloadNotYet, Updated, Editing, CloudSyncError";
    // The default case must stay first: its null UseTool is what creates that column without a
    // type, as the schema check below expects.
    const Case cases[] = {
        {"default", [](ZTCatalogMaterialDBItem&) {}, "1|1|1|NULL|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0"},
        {"empty tool list",
         [](ZTCatalogMaterialDBItem& i) { i.SetUseTools(std::make_shared<ZTStringList>()); },
         "1|1|1|''|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0"},
        {"two tools and texts",
         [](ZTCatalogMaterialDBItem& i) {
             i.SetUseTools(std::make_shared<ZTStringList>(ZTStringList{P(u"Paint"), P(u"Anim")}));
             i.SetLead(P(u"lead"));
             i.SetCreateTool(P(u"tool"));
             i.SetMaterialKind(P(u"kind"));
         },
         "0|0|0|'Paint\tAnim'|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0"},
        {"bit 3 alone", [](ZTCatalogMaterialDBItem& i) { i.SetFlags(1u << 3); },
         "1|1|1|NULL|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0"},
        {"every flag and number",
         [](ZTCatalogMaterialDBItem& i) {
             // Eight bits are set but only seven flag columns follow, ReadOnly to Violence. Bit 3
             // has no column, which the case before shows by setting it alone.
             i.SetFlags(0xFFu);
             i.SetGildo(-3);
             i.SetGold(40);
             i.SetMaterialAlias(403);
             // Uploaded 7, Downloaded -1, Created 2, DownloadNotYet 5 and Editing 9 are all stored
             // as 1, so these columns hold only yes or no. InCatalog and CloudSyncError keep their
             // number, here 2.
             i.SetUploaded(7);
             i.SetDownloaded(-1);
             i.SetCreated(2);
             i.SetInCatalog(2);
             i.SetDownloadNotYet(5);
             i.SetUpdated(1);
             i.SetEditing(9);
             i.SetCloudSyncError(2);
         },
         "1|1|1|NULL|1|1|1|1|1|1|1|-3|40|403|1|1|1|2|1|1|1|2"},
    };
    Open();
    int32_t id = 10;
    for (const Case& c : cases) {
        ZTCatalogMaterialDBItem item;
        c.fill(item);
        ZTCatalogMetaDBItemDB().WriteRow(db, id, item);
        ZTCatalogMetaDBItemDB().WriteRow(db, id, item);  // a second write updates the same row
        ++id;
    }
    ASSERT_TRUE(db.Close());
    // Starts again at the first id, so that each case meets the row it wrote.
    id = 10;
    for (const Case& c : cases) {
        EXPECT_EQ(Sql("SELECT " + std::string(columns) + " FROM CatalogMetaData WHERE ModifierID = " +
                      std::to_string(id++) + ";"),
                  std::string(c.row) + "\n")
            << c.what;
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM CatalogMetaData;"), "5\n");
    const std::string schema = Sql("SELECT sql FROM sqlite_master WHERE name = 'CatalogMetaData';");
    EXPECT_NE(schema.find("\"Gildo\" INTEGER DEFAULT 0"), std::string::npos) << schema;
    EXPECT_NE(schema.find("\"UseTool\" NULL DEFAULT NULL"), std::string::npos)
        << "the first writer wrote a null value: the column has no type" << schema;

    Open();
    // The 10 is a ModifierID, not the row's own id.
    ZTCatalogMetaDBItemDB().DeleteRows(db, 10);
    ASSERT_TRUE(db.Close());
    EXPECT_EQ(Sql("SELECT count(*) FROM CatalogMetaData;"), "4\n");
}

TEST_F(MaterialCatalogDBTest, FreeWordsAreStoredInTheirSearchFormJoinedByTabs) {
    Open();
    // The full-width letters become "ab" and the hiragana becomes katakana. The empty and the null
    // word are skipped, so a single tab joins the two that remain; a list without words is stored
    // as empty text, not null.
    const std::vector<std::shared_ptr<ZTString>> words{P(u"\uFF21\uFF42"), P(u""), nullptr, P(u"\u3068\u30FC\u3093")};
    ZTMaterialInterpretDB().WriteRow(db, 5, words);
    ZTMaterialInterpretDB().WriteRow(db, 6, {});
    ZTMaterialInterpretDB().WriteRow(db, 5, words);
    ASSERT_TRUE(db.Close());
    EXPECT_EQ(Sql("SELECT ModifierID, quote(FreeWord) FROM MaterialInterpret ORDER BY ModifierID;"),
              "5|'ab\t\xE3\x83\x88\xE3\x83\xBC\xE3\x83\xB3'\n6|''\n");
    Open();
    ZTMaterialInterpretDB().DeleteRows(db, 5);
    ASSERT_TRUE(db.Close());
    EXPECT_EQ(Sql("SELECT count(*) FROM MaterialInterpret;"), "1\n");
}

TEST(MaterialPath, DriveColonsReadBackAsTheDrive) {
    // A colon stands for a backslash, except that a single letter before "::" is a drive and keeps
    // one colon: "D::x:y" gives D:\x\y. A digit is no drive, so "1::x" gets two backslashes, and a
    // leading "::" gives the start of a network path.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"D::x:y", u"D:\\x\\y"}, {u"d::", u"d:\\"}, {u"rel:dir", u"rel\\dir"}, {u"::server:share", u"\\\\server\\share"},
        {u"1::x", u"1\\\\x"},    {u"", u""},
    };
    for (const auto& [stored, path] : cases) {
        ZTString out;
        MaterialPathFromColons(out, U(stored));
        EXPECT_EQ(out.GetView(), path);
    }
}
