// The tag, system-tag and folder-tag tables inside a catalog: what the wrappers and store operations write,
// read back with the sqlite3 tool, and what they make of tables the tool wrote.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/db/tests/DBTestKit.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/library/tags/ZTTagTables.h"
#include "testkit/StoredValues.h"

namespace {

using namespace Zantor;
using dbtest::DBFile;
using dbtest::FileInRoot;
using dbtest::Narrow;
using dbtest::S;
using testkit::Sqlite3;

// Writes tag, system-tag and folder-tag tables through the wrappers and store operations, then
// compares what the database holds with literal rows or with values read back. Run opens the
// catalog file, passes it to a lambda and closes it, and the sqlite3 tool looks at the same file
// between runs, so a step's writes must be committed before the next check. Other tests go the
// opposite way: the tool creates rows the store would not write itself, such as null titles,
// duplicates and ids wider than 32 bits, and the wrappers read them. Expected ids depend on
// insertion order, so moving one call shifts the literals after it.
class TagTablesTest : public dbtest::DBTest {
protected:
    void SetUp() override {
        DBTest::SetUp();
        file = FileInRoot("CatalogMaterial.cmdb");
    }
    // Runs f on the catalog opened writable (or read-only) and commits.
    void Run(const std::function<void(ZTDB&)>& f, int32_t readOnly = 0) {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, readOnly);
        f(db);
        // Closing comes before any look from outside: the sqlite3 tool uses its own connection and
        // sees committed rows only.
        db.Close();
    }
    // Gives the tag rows as id|title, a line with "-", then the map rows as tag|element. Map rows
    // are sorted by their own row id, so the text also shows the order in which the mappings were
    // made. An empty title prints as "3|", and a null one looks the same.
    std::string Tables(const char* tags, const char* map) {
        return Sqlite3(file.host, std::string("SELECT _ZT_ID, Title FROM ") + tags + " ORDER BY _ZT_ID; SELECT '-';" +
                                      "SELECT TagId, ElementId FROM " + map + " ORDER BY _ZT_ID;");
    }
    // One file under two names: path is what ZTDB opens, host is what the sqlite3 tool is given.
    DBFile file;
};

// TagItemTitle hides that the item classes name their text differently (SetName on a system tag,
// SetTitle on a folder tag), so one template serves the three kinds.
template <class Item>
std::vector<std::string> Titles(const std::vector<std::shared_ptr<Item>>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(Narrow(TagItemTitle(*item)));
    return out;
}

TEST_F(TagTablesTest, UserTagsAreOneRowPerExactTitleAndLiveWhileMapped) {
    Run([](ZTDB& db) {
        // Five calls make three tags and four mappings: the repeated Sky/1 adds nothing, "sky"
        // differs from "Sky" by case and gets id 2, and the empty title is a tag like the others
        // with id 3.
        AddElementToTag(db, S("Sky"), 1);
        AddElementToTag(db, S("Sky"), 2);
        AddElementToTag(db, S("Sky"), 1);
        AddElementToTag(db, S("sky"), 1);
        AddElementToTag(db, S(""), 3);
    });
    EXPECT_EQ(Tables("Tag", "TableTagElementMap"), "1|Sky\n2|sky\n3|\n-\n1|1\n1|2\n2|1\n3|3\n");
    Run([](ZTDB& db) {
        std::vector<std::shared_ptr<ZTTagCloudItem>> items{std::make_shared<ZTTagCloudItem>()};
        EXPECT_EQ(GetTagsOfElement(db, items, 1), 3) << "appended after what the vector held";
        EXPECT_EQ(Titles(items), (std::vector<std::string>{"", "Sky", "sky"}));
        EXPECT_EQ(GetTagsOfElement(db, items, 77), 3) << "an element without tags adds nothing";
        // Takes out the pairs 1|1 and 2|1. Tag 1 keeps its pair with element 2 and stays; tag 2
        // has no pair left, so its row goes too. Element 77 has no pairs and the call for it
        // changes nothing.
        RemoveElementFromAllTags(db, 1);
        RemoveElementFromAllTags(db, 77);
    });
    EXPECT_EQ(Tables("Tag", "TableTagElementMap"), "1|Sky\n3|\n-\n1|2\n3|3\n")
        << "the tag still mapped to element 2 survives, the one only element 1 had goes";
}

TEST_F(TagTablesTest, FolderTagsFollowTheirStoreOperations) {
    Run([](ZTDB& db) {
        AddElementToFolderTag(db, S("A"), 1);
        AddElementToFolderTag(db, S("B"), 1);
        AddElementToFolderTag(db, S("B"), 2);
        AddElementToFolderTag(db, S("C:D"), 1);
        AddElementToFolderTag(db, S("b"), 3);
    });
    EXPECT_EQ(Tables("FolderTag", "TableFolderTagElementMap"), "1|A\n2|B\n3|C:D\n4|b\n-\n1|1\n2|1\n2|2\n3|1\n4|3\n");
    Run([](ZTDB& db) {
        RemoveElementFromFolderTag(db, S("Nothing"), 1);
        RemoveElementFromFolderTag(db, S("c:d"), 1);
    });
    EXPECT_EQ(Tables("FolderTag", "TableFolderTagElementMap"), "1|A\n2|B\n3|C:D\n4|b\n-\n1|1\n2|1\n2|2\n3|1\n4|3\n")
        << "an unknown title and a case variant change nothing";
    Run([](ZTDB& db) {
        // Unlike the removal from all tags, taking an element out of one folder tag leaves the tag
        // row even when that was its last element.
        RemoveElementFromFolderTag(db, S("C:D"), 1);
        // Both slots hold the same object, since the vector copies one shared pointer, so a path
        // set through items[0] shows in items[1] as well. The read appends new items behind them:
        // 2 held plus A and B makes 4.
        std::vector<std::shared_ptr<ZTFolderTagCloudItem>> items(2, std::make_shared<ZTFolderTagCloudItem>());
        items[0]->SetPath(S("kept"));
        EXPECT_EQ(GetFolderTagsOfElement(db, items, 1), 4);
        EXPECT_EQ(Titles(items), (std::vector<std::string>{"", "", "A", "B"}));
        EXPECT_EQ(Narrow(items[0]->GetPath()), "kept");
        EXPECT_EQ(Narrow(items[3]->GetPath()), "") << "a read tag has no path";
    });
    EXPECT_EQ(Tables("FolderTag", "TableFolderTagElementMap"), "1|A\n2|B\n3|C:D\n4|b\n-\n1|1\n2|1\n2|2\n4|3\n")
        << "the tag row stays without elements";
    // Element 1 is now mapped to A and B. A loses its last pair and is deleted, B lives on through
    // element 2, and C:D stays although it has no elements, because element 1 was no longer mapped
    // to it.
    Run([](ZTDB& db) { RemoveElementFromAllFolderTags(db, 1); });
    EXPECT_EQ(Tables("FolderTag", "TableFolderTagElementMap"), "2|B\n3|C:D\n4|b\n-\n2|2\n4|3\n");
    Run([](ZTDB& db) { DeleteFolderTag(db, S("B")); });
    EXPECT_EQ(Tables("FolderTag", "TableFolderTagElementMap"), "3|C:D\n4|b\n-\n4|3\n");
}

TEST_F(TagTablesTest, DeletingAFolderTagTakesEveryRowOfThatExactTitle) {
    Sqlite3(file.host, "CREATE TABLE FolderTag (_ZT_ID INTEGER PRIMARY KEY, Title TEXT);"
                       "CREATE TABLE TableFolderTagElementMap (_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);"
                       "INSERT INTO FolderTag VALUES (4, 'Dup'), (6, 'dup'), (9, 'Dup'), (11, NULL);"
                       "INSERT INTO TableFolderTagElementMap VALUES (1, 4, 1), (2, 6, 1), (3, 9, 2), (4, 9, 3), (5, 11, 1);");
    Run([](ZTDB& db) {
        ZTFolderTagDB tags(db);
        EXPECT_EQ(tags.FindTagId(S("Dup")), 4) << "the first row wins";
        // The 99 shows that the id vector is emptied even when no title matches, in contrast to
        // the item vectors, which are appended to.
        std::vector<int32_t> ids{99};
        tags.DeleteTagsByTitle(ids, S("Nothing"));
        EXPECT_TRUE(ids.empty());
        // Rows 4 and 9 go together with their pairs 4|1, 9|2 and 9|3. The case variant 6 and the
        // null title 11 keep both their row and their pair.
        DeleteFolderTag(db, S("Dup"));
    });
    EXPECT_EQ(Tables("FolderTag", "TableFolderTagElementMap"), "6|dup\n11|\n-\n6|1\n11|1\n");
}

TEST_F(TagTablesTest, RowsWrittenByTheToolReadAsTheTablesSay) {
    Sqlite3(file.host, "CREATE TABLE SystemTag (_ZT_ID INTEGER PRIMARY KEY, Title TEXT);"
                       "CREATE TABLE TableSystemTagElementMap (_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);"
                       "INSERT INTO SystemTag VALUES (3, 'Tone'), (5, NULL), (7, 'Tone');"
                       "INSERT INTO TableSystemTagElementMap VALUES (1, 7, 1), (2, 5, 1), (3, 3, NULL), (4, 3, 1),"
                       " (5, 3, 5000000000), (6, 3, 2);"
                       "CREATE TABLE Tag (_ZT_ID INTEGER PRIMARY KEY, Title TEXT);");
    // Run twice, read-only and then writable, and must hold both times. The read-only pass has to
    // come first, because the writable one creates the missing TableTagElementMap.
    auto check = [](ZTDB& db) {
        ZTSystemTagDB tags(db);
        EXPECT_EQ(tags.FindTagId(S("Tone")), 3);
        EXPECT_EQ(tags.FindTagId(S("")), kNoTagId) << "a null title is no empty title";
        ZTSystemTagCloudItem item;
        item.SetName(S("kept"));
        tags.ReadTag(item, 5);
        EXPECT_EQ(Narrow(item.GetName()), "kept") << "a null title leaves the name";
        tags.ReadTag(item, 42);
        EXPECT_EQ(Narrow(item.GetName()), "kept") << "so does a missing row";
        tags.ReadTag(item, 7);
        EXPECT_EQ(Narrow(item.GetName()), "Tone");

        ZTSystemTagElementMapDB map(db);
        ZTTagElementPairs pairs{{1, 1}};
        // Tag 3 has four map rows, with elements NULL, 1, 5000000000 and 2; 1 and 2 remain. The
        // pair put in beforehand is gone, so the pair vector is replaced, not extended.
        map.GetElementsOfTag(pairs, 3);
        ASSERT_EQ(pairs.size(), 2u) << "a null element and one outside 32 bits are skipped";
        EXPECT_EQ(pairs[0].tagId, 3);
        EXPECT_EQ(pairs[0].elementId, 1);
        EXPECT_EQ(pairs[1].elementId, 2);
        map.GetTagsOfElement(pairs, 1);
        ASSERT_EQ(pairs.size(), 3u);
        EXPECT_EQ(pairs[0].tagId, 7) << "tag id first, in row order";
        EXPECT_EQ(pairs[0].elementId, 1);
        EXPECT_EQ(pairs[2].tagId, 3);

        ZTTagDB empty(db);
        EXPECT_EQ(empty.FindTagId(S("Tone")), kNoTagId);
        ZTTagElementMapDB missing(db);
        pairs = {{1, 1}};
        missing.GetTagsOfElement(pairs, 1);
        EXPECT_TRUE(pairs.empty()) << "an absent table reads as empty";
        std::vector<std::shared_ptr<ZTSystemTagCloudItem>> items;
        // Map rows 1, 2 and 4 lead to tags 7, 5 and 3. Tag 5 still yields an item, with an empty
        // title, because its row exists and just its title is null.
        EXPECT_EQ(GetSystemTagsOfElement(db, items, 1), 3);
        EXPECT_EQ(Titles(items), (std::vector<std::string>{"Tone", "", "Tone"}));
    };
    Run(check, 1);
    EXPECT_EQ(Sqlite3(file.host, "SELECT count(*) FROM sqlite_master WHERE name = 'TableTagElementMap';"), "0\n")
        << "a read-only open makes no table";
    Run(check);
    EXPECT_EQ(Sqlite3(file.host, "SELECT count(*) FROM sqlite_master WHERE name = 'TableTagElementMap';"), "1\n")
        << "a writable one binds its tables";
}

TEST_F(TagTablesTest, TheWrappersAnswerWithTheirOutArguments) {
    Run([](ZTDB& db) {
        ZTFolderTagDB folders(db);
        EXPECT_EQ(folders.FindTagId(S("A")), kNoTagId) << "an empty table";
        ZTFolderTagCloudItem item;
        item.SetTitle(S("A"));
        int32_t id = 0;
        EXPECT_EQ(folders.FindOrAddTag(&id, item), 0);
        EXPECT_EQ(id, 1);
        // The id pointer may be null. The title already exists, so no row is added and B below
        // gets id 2, not 3.
        EXPECT_EQ(folders.FindOrAddTag(nullptr, item), 0);
        item.SetTitle(S("B"));
        EXPECT_EQ(folders.FindOrAddTag(&id, item), 0);
        EXPECT_EQ(id, 2);
        ZTFolderTagCloudItem read;
        read.SetPath(S("p"));
        folders.ReadTag(read, 2);
        EXPECT_EQ(Narrow(read.GetTitle()), "B");
        EXPECT_EQ(Narrow(read.GetPath()), "p");

        ZTFolderTagElementMapDB map(db);
        int32_t row = 0;
        EXPECT_EQ(map.AddMapping(&row, {2, 10}), 0);
        EXPECT_EQ(row, 1);
        EXPECT_EQ(map.AddMapping(&row, {1, 10}), 0);
        EXPECT_EQ(row, 2);
        EXPECT_EQ(map.AddMapping(&row, {2, 10}), 0);
        EXPECT_EQ(row, 1) << "an existing pair answers its row";
        map.RemoveTag(2);
        ZTTagElementPairs pairs;
        map.GetTagsOfElement(pairs, 10);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].tagId, 1);

        ZTSystemTagElementMapDB system(db);
        system.AddMapping(nullptr, {5, 1});
        system.AddMapping(nullptr, {5, 2});
        system.RemoveMapping(5, 1);
        // pairs still holds {1, 10} from the folder map, so a size of 1 also proves that the old
        // content was dropped.
        system.GetElementsOfTag(pairs, 5);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].elementId, 2);
    });
}

TEST_F(TagTablesTest, RowIdsBeyondThirtyTwoBitsAreRefused) {
    Sqlite3(file.host, "CREATE TABLE Tag (_ZT_ID INTEGER PRIMARY KEY, Title TEXT);"
                       "CREATE TABLE TableTagElementMap (_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);"
                       "INSERT INTO Tag VALUES (5000000000, 'Far'), (2147483647, 'Last');");
    // Turns a thrown ZTException into its code, and gives -1 when nothing is thrown, so a call
    // that wrongly succeeds fails the comparison with 101.
    auto code = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const ZTException& e) {
            return int(e.GetCode());
        }
        return -1;
    };
    Run([&](ZTDB& db) {
        EXPECT_EQ(ZTTagDB(db).FindTagId(S("Last")), 2147483647);
        EXPECT_EQ(code([&] { ZTTagDB(db).FindTagId(S("Far")); }), 101);
        // SQLite gives a new row the highest row id plus one, so the far row already in the table
        // pushes the next id out of range.
        EXPECT_EQ(code([&] { AddElementToTag(db, S("New"), 1); }), 101) << "the next row id would be 5000000001";
        db.SetRollbackOnClose(true);
    });
    // The bounds are not those of int32_t: -2147483648 would fit in 32 bits and is still refused,
    // along with 2147483648 and -2147483649.
    for (int64_t id : {int64_t(0x80000000), int64_t(-0x80000000LL), int64_t(-0x80000001LL)})
        EXPECT_EQ(code([&] { TagTableId(id); }), 101) << id;
    EXPECT_EQ(TagTableId(-5), -5);
    EXPECT_EQ(TagTableId(0x7FFFFFFF), 0x7FFFFFFF);
}

// The tables a catalog makes ahead of its first tag write are those the store's first writes make, column
// for column: a table made either way reads and is written alike. A second call changes nothing.
TEST_F(TagTablesTest, TablesMadeAheadAreTheTablesTheFirstWritesMake) {
    const DBFile ahead = FileInRoot("Ahead.cmdb");
    auto write = [](ZTDB& db) {
        AddElementToTag(db, S("Sky"), 1);
        AddElementToSystemTag(db, S("tone"), 1);
        AddElementToFolderTag(db, S("Top:Sub"), 1);
    };
    Run(write);
    {
        ZTDB db;
        db.Open(kDBKindSQLite, ahead.path, 0);
        EnsureTagTables(db);
        EnsureTagTables(db);
        write(db);
        db.Close();
    }
    // Compares the stored CREATE statements as text, so column order, types and quoting must
    // agree. Sorting by name keeps the order in which the tables were made out of it.
    const std::string tables = "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name;"
                               "SELECT * FROM Tag; SELECT * FROM SystemTag; SELECT * FROM FolderTag;"
                               "SELECT * FROM TableTagElementMap; SELECT * FROM TableFolderTagElementMap;";
    const std::string written = Sqlite3(file.host, tables);
    // Guards the comparison below, which two equally empty or broken outputs would also pass.
    ASSERT_NE(written.find("\"TagId\" INTEGER"), std::string::npos) << written;
    EXPECT_EQ(Sqlite3(ahead.host, tables), written);
    EXPECT_EQ(Sqlite3(ahead.host, "SELECT count(*) FROM sqlite_master WHERE type = 'index';"), "9\n");
}

} // namespace

namespace {

// A map row's element link through every stored value: an element is read only from a whole number of 32
// bits, the ids SQL compares equal to a row's; a fraction, text, bytes, NULL or a wider number names none.
TEST_F(TagTablesTest, AMapsElementLinkThroughEveryStoredValueNamesOnlyTheRowSqlWouldJoin) {
    std::string sql = "CREATE TABLE TableTagElementMap (_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);";
    std::vector<int32_t> expected;
    for (const auto& v : testkit::StoredValues()) {
        // ElementId has integer affinity, so SQLite converts a value such as '7' or 7.0 to the
        // integer 7 while storing it; the map reads the converted value.
        sql += std::string("INSERT INTO TableTagElementMap (TagId, ElementId) VALUES (3, ") + v.sql + ");";
        // Expected values are gathered in insertion order, which is also row id order, so the
        // comparison checks the order of the result too. Both ends of the 32-bit range count as
        // elements here.
        if (v.whole && *v.whole >= INT32_MIN && *v.whole <= INT32_MAX) expected.push_back(int32_t(*v.whole));
    }
    Sqlite3(file.host, sql);
    Run(
        [&](ZTDB& db) {
            ZTTagElementMapDB map(db);
            ZTTagElementPairs pairs;
            map.GetElementsOfTag(pairs, 3);
            std::vector<int32_t> elements;
            for (const auto& p : pairs) elements.push_back(p.elementId);
            EXPECT_EQ(elements, expected);
        },
        1);
}

} // namespace
