// The folder-tag store's table "TagCloudList": forests saved here, read back by Python's sqlite3 and
// rebuilt by an independent model of the table; stores written by the sqlite3 tool, odd ones included,
// loaded here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/ZTTagTables.h"
#include "testkit/CheckerFindings.h"
#include "testkit/FolderTagStoreChecker.h"
#include "testkit/PythonOracle.h"
#include "testkit/SqliteTool.h"
#include "testkit/StoredValues.h"

namespace {

using namespace Zantor;
using dbtest::DBFile;
using dbtest::FileInRoot;
using dbtest::Narrow;
using dbtest::Wide;
using testkit::Sqlite3;

// A null argument stays a null pointer and is not turned into an empty string; Show keeps the two
// apart for forests not yet stored, as "~" against "''".
std::shared_ptr<ZTString> Text(const char* utf8) { return utf8 ? std::make_shared<ZTString>(Wide(utf8)) : nullptr; }

// Sixteen bytes that depend on the seed, taken modulo 256: Id(1) starts 11 2e 4b. The seeds 1 to 8
// used below already differ in their first byte, so an identifier that lands on the wrong folder
// shows up in the text.
std::shared_ptr<ZTUuid> Id(uint8_t seed) {
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(seed * 17 + i * 29);
    return std::make_shared<ZTUuid>(bytes, 16);
}

// Title, icon and uuid may each be null, which stands for a value left unset. The flags are taken
// as they are, so a test can pass numbers other than 0 and 1.
std::shared_ptr<SFolderTagTreeDBItem> Node(const char* title, const char* icon, int32_t root, int32_t editable,
                                           int32_t system, std::shared_ptr<ZTUuid> uuid,
                                           ZTFolderTagDBTrees children = {}) {
    auto n = std::make_shared<SFolderTagTreeDBItem>();
    n->Title = Text(title);
    n->IconId = Text(icon);
    n->IsRoot = root;
    n->IsEditable = editable;
    n->IsSystem = system;
    n->Uuid = std::move(uuid);
    n->children = std::move(children);
    return n;
}

// One canonical text per forest, the same as the Python model prints. As loaded, a null text is an empty
// one, a missing identifier the nil one, and a folder without a title cannot be edited.
std::string Show(const SFolderTagTreeDBItem& n, bool asLoaded);
// Null entries are skipped at each level without leaving a separator, so a forest holding them
// prints the same as the one read back without them. Sibling order is part of the text, so a
// reordered forest does not compare equal.
std::string Show(const ZTFolderTagDBTrees& forest, bool asLoaded) {
    std::string out;
    for (const auto& n : forest) {
        if (!n) continue;
        if (!out.empty()) out += " ";
        out += Show(*n, asLoaded);
    }
    return out;
}
std::string Show(const SFolderTagTreeDBItem& n, bool asLoaded) {
    auto text = [&](const std::shared_ptr<ZTString>& s) {
        return s ? "'" + Narrow(*s) + "'" : asLoaded ? std::string("''") : std::string("~");
    };
    // An identifier left unset prints as "~" in the stored form and as 32 zeros in the loaded
    // form; a present one replaces either with its hex digits.
    std::string uuid = asLoaded ? std::string(32, '0') : "~";
    if (n.Uuid) {
        uuid.clear();
        for (uint8_t b : n.Uuid->GetBytes()) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", b);
            uuid += hex;
        }
    }
    const bool untitled = !n.Title || n.Title->GetLength() == 0;
    // Loading clears the editable flag of an untitled folder, so the expected text does too:
    // Node(nullptr, nullptr, 0, 1, 0, ...) reads 0,1,0 as stored but 0,0,0 as loaded.
    const int32_t editable = asLoaded && untitled ? 0 : n.IsEditable;
    // Flags print as unsigned numbers because the model prints the integer found in the column: an
    // IsRoot of -1 has to be stored as 4294967295 for the two texts to agree.
    return "(" + text(n.Title) + "|" + text(n.IconId) + "|" + std::to_string(uint32_t(n.IsRoot)) + "," +
           std::to_string(uint32_t(editable)) + "," + std::to_string(uint32_t(n.IsSystem)) + "|" + uuid + "[" +
           Show(n.children, asLoaded) + "])";
}

// Rebuilds each file's forest from its rows: parent links by row id, children in row order; and checks
// the written form (roots without a parent, parents written before their children, 16-byte blobs).
const char* const kModel = R"PY(
import sqlite3, sys
def text(v):
    return "~" if v is None else "'" + v + "'"
for line in sys.stdin:
    path = line.rstrip("\n")
    db = sqlite3.connect(path)
    # A column comes into being with its first value that is not null: one never written reads as null.
    have = set(r[1] for r in db.execute("PRAGMA table_info(TagCloudList)"))
    def col(name):
        return name if name in have else "NULL"
    wanted = ["ParentId", "Title", "IconId", "IsRoot", "IsEditable", "IsSystem", "Uuid"]
    rows = db.execute("SELECT _ZT_ID, " + ", ".join(col(c) for c in wanted) + ", typeof(" + col("ParentId") +
                      "), typeof(" + col("IsRoot") + "), typeof(" + col("Uuid") + ") FROM TagCloudList ORDER BY _ZT_ID").fetchall()
    extra = sorted(have - set(wanted) - {"_ZT_ID"})
    db.close()
    nodes, roots, faults = {}, [], []
    for rid, parent, title, icon, r, e, s, uuid, ptype, rtype, utype in rows:
        node = {"show": "(" + text(title) + "|" + text(icon) + "|%d,%d,%d|" % (r, e, s) +
                        ("~" if uuid is None else bytes(uuid).hex()), "children": []}
        if utype not in ("blob", "null") or (uuid is not None and len(uuid) != 16):
            faults.append("uuid of row %d" % rid)
        if rtype not in ("integer", "null") or ptype not in ("integer", "null"):
            faults.append("types of row %d" % rid)
        nodes[rid] = node
        if parent is None:
            roots.append(node)
        elif parent in nodes and parent < rid:
            nodes[parent]["children"].append(node)
        else:
            faults.append("row %d names parent %s" % (rid, parent))
    def show(n):
        return n["show"] + "[" + " ".join(show(c) for c in n["children"]) + "])"
    print(" ".join(show(n) for n in roots) + " #" + ",".join(extra) + " #" + ";".join(faults))
)PY";

// Save and Load each open and close a database of their own, so Load sees what reached the file
// and not what a live handle still holds. Stores written directly through the sqlite3 tool are not
// recorded here and escape the check at the end, which lets tests build malformed ones.
class FolderTagStoreTableTest : public dbtest::DBTest {
protected:
    // Every store the test saved is whole.
    void TearDown() override {
        // EXPECT and not ASSERT: one broken store does not hide the others, and the base class
        // still gets its TearDown.
        for (const std::string& store : saved_)
            EXPECT_EQ(testkit::JoinedFindings(testkit::CheckFolderTagStore(store), "\n  "), "")
                << "the folder-tag store the test saved is not whole";
        dbtest::DBTest::TearDown();
    }
    void Save(const DBFile& f, const ZTFolderTagDBTrees& forest) {
        ZTDB db;
        db.Open(kDBKindSQLite, f.path, 0);
        SaveFolderTagTree(db, forest);
        db.Close();
        // Two names for one file: ZTDB opens f.path, while the tools outside it (checker, Python,
        // sqlite3) are given f.host.
        saved_.push_back(f.host);
    }
    std::vector<std::string> saved_;
    // The result is what LoadFolderTagTree returns: true when folders were loaded, false for an
    // empty or absent table.
    bool Load(const DBFile& f, ZTFolderTagDBTrees& forest) {
        ZTDB db;
        db.Open(kDBKindSQLite, f.path, 1);
        const bool any = LoadFolderTagTree(db, forest);
        db.Close();
        return any;
    }
};

TEST_F(FolderTagStoreTableTest, SavedForestsAreWhatAnIndependentReaderRebuilds) {
    // The first forest goes four levels deep and mixes in null entries, null and empty texts, a
    // missing identifier and flags outside 0 and 1. The second is a single folder with hardly
    // anything set, and the third has no folders at all.
    const ZTFolderTagDBTrees forests[] = {
        {Node("素材", "All", 1, 0, 1, Id(1),
              {Node("カラー", "Color", 0, 0, 1, Id(2),
                    {Node("Mine", "", 0, 1, 0, Id(3)), Node("Second", nullptr, 0, 1, 0, nullptr,
                                                            {Node(nullptr, nullptr, 0, 1, 0, Id(4))})}),
               Node("Tail", "x", 0, 1, 0, Id(5))}),
         Node("Other root", "All", -1, 7, 2, Id(6)), nullptr,
         Node("Third", nullptr, 1, 1, 1, Id(7), {nullptr, Node("Only", "", 0, 0, 0, Id(8))})},
        {Node("Alone", nullptr, 0, 0, 0, nullptr)},
        {},
    };
    std::vector<std::string> paths;
    // The model also reports columns beyond the seven and rows that break the written form.
    std::vector<DBFile> files;
    for (size_t i = 0; i < std::size(forests); ++i) {
        files.push_back(FileInRoot("store" + std::to_string(i) + ".mfta"));
        paths.push_back(files.back().host);
        // A first, larger save shows that saving replaces the table.
        Save(files.back(), forests[0]);
        // For i = 0 the same forest is saved twice, so a save that appended would show every
        // folder doubled.
        Save(files.back(), forests[i]);
    }
    // One Python run handles all stores and prints one line for each path, in order. The size is
    // asserted because the loop below indexes the lines by forest.
    const std::vector<std::string> model = testkit::RunPython(kModel, paths);
    ASSERT_EQ(model.size(), std::size(forests));
    for (size_t i = 0; i < std::size(forests); ++i) {
        // The two bare marks mean no extra columns and no faults. For the empty forest the line is
        // just " # #", and the model's SELECT needs the table, so saving nothing must still leave
        // one.
        EXPECT_EQ(model[i], Show(forests[i], false) + " # #") << "forest " << i;
        // Starts with a folder that is not in the store: loading must replace the caller's forest,
        // and must clear it even when it returns false for the empty one.
        ZTFolderTagDBTrees loaded{Node("stale", nullptr, 0, 0, 0, nullptr)};
        EXPECT_EQ(Load(files[i], loaded), !forests[i].empty()) << "forest " << i;
        EXPECT_EQ(Show(loaded, true), Show(forests[i], true)) << "forest " << i;
    }
}

class OddStoreTest : public FolderTagStoreTableTest {
protected:
    // The counter gives each call a fresh file, so CREATE TABLE never meets the table of an
    // earlier case.
    std::string LoadWritten(const std::string& sql, bool& any) {
        const DBFile f = FileInRoot("odd" + std::to_string(count++) + ".mfta");
        Sqlite3(f.host, sql);
        ZTFolderTagDBTrees forest;
        any = Load(f, forest);
        return Show(forest, true);
    }
    int count = 0;
};

// The INSERTs below give values by position, so this column order matters. IconId comes after the
// flags here but before them in Show: (1, NULL, 'R', 1, 0, 1, 'All', NULL) prints as
// ('R'|'All'|1,0,1|...).
constexpr const char* kTable =
    "CREATE TABLE TagCloudList (_ZT_ID INTEGER PRIMARY KEY, ParentId INTEGER, Title TEXT, IsRoot INTEGER, "
    "IsEditable INTEGER, IsSystem INTEGER, IconId TEXT, Uuid BLOB);";

TEST_F(OddStoreTest, StoresOfOtherWritersLoadSafely) {
    const std::string nil(32, '0');
    const std::string uuid16 = "000102030405060708090a0b0c0d0e0f";
    struct Case {
        const char* what;
        std::string rows;
        bool any;
        std::string shape;
    };
    // One rule decides the shapes: a row goes below its parent only if that parent was read before
    // it, in row id order; otherwise it becomes a root at its own place in that order. In the
    // first case row 3 finds row 1 and goes below it, while 99, -2147483648 and 5000000001 name no
    // row, giving the roots R, O1, O2, O3. A row naming itself has not been read yet either, so it
    // is a root too.
    const Case cases[] = {
        {"orphan parents become roots in row order",
         "INSERT INTO TagCloudList VALUES (1, NULL, 'R', 1, 0, 1, 'All', NULL), (2, 99, 'O1', 0, 1, 0, '', NULL),"
         " (3, 1, 'C', 0, 1, 0, '', NULL), (4, -2147483648, 'O2', 0, 1, 0, '', NULL),"
         " (5, 5000000001, 'O3', 0, 1, 0, '', NULL);",
         true,
         "('R'|'All'|1,0,1|" + nil + "[('C'|''|0,1,0|" + nil + "[])]) ('O1'|''|0,1,0|" + nil + "[]) ('O2'|''|0,1,0|" +
             nil + "[]) ('O3'|''|0,1,0|" + nil + "[])"},
        // A names B, read after it, so A is a root; B names A, read before it, so B goes below A.
        {"two rows naming each other and one naming itself",
         "INSERT INTO TagCloudList VALUES (1, 2, 'A', 0, 1, 0, '', NULL), (2, 1, 'B', 0, 1, 0, '', NULL),"
         " (3, 3, 'S', 0, 1, 0, '', NULL), (4, 2, 'under B', 0, 1, 0, '', NULL);",
         true,
         "('A'|''|0,1,0|" + nil + "[('B'|''|0,1,0|" + nil + "[('under B'|''|0,1,0|" + nil + "[])])]) ('S'|''|0,1,0|" +
             nil + "[])"},
        {"a parent after its child",
         "INSERT INTO TagCloudList VALUES (1, 3, 'early', 0, 1, 0, '', NULL), (3, NULL, 'late', 1, 0, 1, '', NULL);",
         true, "('early'|''|0,1,0|" + nil + "[]) ('late'|''|1,0,1|" + nil + "[])"},
        {"only sixteen bytes make an identifier",
         "INSERT INTO TagCloudList VALUES (1, NULL, 'three', 0, 0, 0, '', x'010203'),"
         " (2, NULL, 'twenty', 0, 0, 0, '', x'0102030405060708090a0b0c0d0e0f1011121314'),"
         " (3, NULL, 'sixteen', 0, 0, 0, '', x'" + uuid16 + "'), (4, NULL, 'empty', 0, 0, 0, '', x''),"
         " (5, NULL, 'text', 0, 0, 0, '', 'u-root');",
         true,
         "('three'|''|0,0,0|" + nil + "[]) ('twenty'|''|0,0,0|" + nil + "[]) ('sixteen'|''|0,0,0|" + uuid16 +
             "[]) ('empty'|''|0,0,0|" + nil + "[]) ('text'|''|0,0,0|" + nil + "[])"},
        {"a folder without a title loads as one that cannot be edited",
         "INSERT INTO TagCloudList VALUES (1, NULL, 'R', 1, 0, 1, 'All', NULL), (2, 1, NULL, 0, 1, 0, '', NULL),"
         " (3, 1, '', 0, 1, 0, '', NULL), (4, 1, 'named', 0, 1, 0, '', NULL);",
         true,
         "('R'|'All'|1,0,1|" + nil + "[(''|''|0,0,0|" + nil + "[]) (''|''|0,0,0|" + nil + "[]) ('named'|''|0,1,0|" +
             nil + "[])])"},
        {"null columns read as their presets",
         "INSERT INTO TagCloudList VALUES (1, NULL, NULL, NULL, NULL, NULL, NULL, NULL);", true,
         "(''|''|0,0,0|" + nil + "[])"},
        {"an empty table", "", false, ""},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a flag that was never set fails the
        // check.
        bool any = !c.any;
        EXPECT_EQ(LoadWritten(std::string(kTable) + c.rows, any), c.shape) << c.what;
        EXPECT_EQ(any, c.any) << c.what;
    }
    bool any = true;
    EXPECT_EQ(LoadWritten("CREATE TABLE Other (_ZT_ID INTEGER PRIMARY KEY);", any), "");
    EXPECT_FALSE(any) << "no table";
}

TEST_F(OddStoreTest, ADeepChainIsCutAtTheDepthLimit) {
    bool any = false;
    const DBFile f = FileInRoot("deep.mfta");
    // Row i is titled "n" plus i and names row i - 1, so each parent is read before its child and
    // only the depth can break the chain.
    Sqlite3(f.host, std::string(kTable) +
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                        "INSERT INTO TagCloudList SELECT i, CASE WHEN i = 1 THEN NULL ELSE i - 1 END, 'n' || i, 0, 1, 0, "
                        "'', NULL FROM n;");
    ZTFolderTagDBTrees forest;
    any = Load(f, forest);
    ASSERT_TRUE(any);
    // With a limit of 256, row 257 would be the 257th level, so it becomes a root and its own
    // descendants count from one again. The trees hold 256, 256 and 600 - 512 = 88 folders.
    ASSERT_EQ(forest.size(), 3u) << "rows 257 and 513 start trees of their own";
    // Follows the first child only, which is enough for a chain, and leaves the title of the
    // deepest folder in last.
    auto depth = [](std::shared_ptr<SFolderTagTreeDBItem> n, std::string& last) {
        int d = 0;
        for (; n; n = n->children.empty() ? nullptr : n->children[0]) {
            ++d;
            last = Narrow(*n->Title);
        }
        return d;
    };
    std::string last;
    EXPECT_EQ(depth(forest[0], last), kFolderTagTreeDepthLimit);
    EXPECT_EQ(last, "n256");
    EXPECT_EQ(Narrow(*forest[1]->Title), "n257");
    EXPECT_EQ(depth(forest[1], last), kFolderTagTreeDepthLimit);
    EXPECT_EQ(depth(forest[2], last), 600 - 2 * kFolderTagTreeDepthLimit);
    EXPECT_EQ(last, "n600");
    // What was loaded saves and loads again with the same shape.
    const DBFile again = FileInRoot("again.mfta");
    // Each tree is now within the limit, so saving and loading must not cut it a second time. This
    // store also goes through the check in TearDown.
    Save(again, forest);
    ZTFolderTagDBTrees reloaded;
    ASSERT_TRUE(Load(again, reloaded));
    EXPECT_EQ(Show(reloaded, true), Show(forest, true));
}

TEST_F(FolderTagStoreTableTest, ARowIdBeyondThirtyTwoBitsEndsTheSave) {
    const DBFile f = FileInRoot("far.mfta");
    // SQLite gives a new row the highest id plus one, so the next row would be 5000000001, which
    // does not fit in 32 bits.
    Sqlite3(f.host, std::string(kTable) + "INSERT INTO TagCloudList VALUES (5000000000, NULL, 'far', 0, 0, 0, '', NULL);");
    ZTDB db;
    db.Open(kDBKindSQLite, f.path, 0);
    ZTDBTable table;
    db.OpenTable(table, ZTString("TagCloudList"));
    // Stays -1 if the write returns normally, so a missing exception fails the check as well as a
    // wrong code.
    int code = -1;
    try {
        WriteFolderTagTreeItem(table, *Node("next", nullptr, 0, 0, 0, nullptr), kNoTagId);
    } catch (const ZTException& e) {
        code = e.GetCode();
    }
    EXPECT_EQ(code, 101) << "its children could not name it";
    db.SetRollbackOnClose(true);
    db.Close();
}

} // namespace

namespace {

// A folder's parent link through every stored value: the folder goes below the first row (id 2) only when
// SQL compares its link equal to that row's id; a fraction, text, bytes or a wider number names no row.
TEST_F(OddStoreTest, AParentLinkThroughEveryStoredValueNamesOnlyTheRowSqlWouldJoin) {
    for (const auto& v : testkit::StoredValues()) {
        SCOPED_TRACE(v.sql);
        const DBFile f = FileInRoot("parent" + std::to_string(count++) + ".mfta");
        Sqlite3(f.host, std::string(kTable) + "INSERT INTO TagCloudList VALUES (2, NULL, 'R', 1, 0, 1, '', NULL), "
                                              "(3, " + v.sql + ", 'C', 0, 1, 0, '', NULL);");
        // Asks about the value as stored, not as written: the INTEGER column turns a text such as
        // '2' into the number 2 on insertion. IS yields 0 for a null link, where = would yield
        // null.
        const bool below = Sqlite3(f.host, "SELECT ParentId IS 2 FROM TagCloudList WHERE _ZT_ID = 3;") == "1\n";
        ZTFolderTagDBTrees forest;
        ASSERT_TRUE(Load(f, forest));
        // Asserted before forest[0] is used. Row 2 is read first, so it is the first root whether
        // or not row 3 goes below it.
        ASSERT_EQ(forest.size(), below ? 1u : 2u);
        EXPECT_EQ(forest[0]->children.size(), below ? 1u : 0u);
    }
}

} // namespace
