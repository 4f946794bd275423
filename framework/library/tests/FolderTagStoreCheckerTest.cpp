// The folder-tag store checker against stores the managers wrote, which must pass, and against stores damaged
// by hand with the sqlite3 tool or plain file operations, one row per invariant.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tests/FolderTagTestKit.h"
#include "testkit/CheckerFindings.h"
#include "testkit/FolderTagStoreChecker.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace foldertagtest;

class FolderTagStoreCheckerTest : public FolderTagManagersTest {
protected:
    // Both sides' default trees written by their managers, a user's folder below the material root.
    void WriteBothStores() {
        ZTFolderTagTrees defaults;
        BuildDefaultMaterialFolderTagTrees(defaults);
        materials->SetFolderTagTrees(defaults);
        RefreshFolderTagTree(materials, false, false);
        ZTFolderTagDBTrees forest;
        ASSERT_EQ(materials->LoadFolderTags(forest), 1);
        forest[0]->children[0]->children.push_back(NewUserFolderTagDBItem(ZTString("Mine")));
        ASSERT_TRUE(materials->SaveFolderTags(forest));
        ZTFolderTagTrees documentDefaults;
        BuildDefaultDocumentFolderTagTrees(documentDefaults);
        documents->SetFolderTagTrees(documentDefaults);
        SaveDocumentFolderTagTreesOnExit(documents);
    }
    static std::string Findings(const std::string& store) {
        return testkit::JoinedFindings(testkit::CheckFolderTagStore(store));
    }
    // The material store made by hand: its table, ParentId of the given type ("" none), holding rows (SQL
    // values), then loaded into forest.
    void WriteAndLoad(const std::string& parentType, const std::string& rows, ZTFolderTagDBTrees& forest) {
        testkit::Sqlite3(materialStore, "CREATE TABLE TagCloudList (_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentId " +
                                            parentType + ", Title TEXT, IsRoot INTEGER, IsEditable INTEGER, IsSystem "
                                            "INTEGER, IconId TEXT, Uuid BLOB);\nINSERT INTO TagCloudList VALUES " +
                                            rows + ";\n");
        ASSERT_EQ(materials->LoadFolderTags(forest), 1);
    }
};

TEST_F(FolderTagStoreCheckerTest, StoresTheManagersWroteAreWhole) {
    EXPECT_EQ(Findings(materialStore), "") << "no store holds no tree";
    WriteBothStores();
    ASSERT_TRUE(fs::exists(materialStore));
    ASSERT_TRUE(fs::exists(documentStore));
    EXPECT_GT(std::stoi(testkit::Sqlite3(materialStore, "SELECT count(*) FROM TagCloudList;\n")), 100);
    EXPECT_EQ(Findings(materialStore), "");
    EXPECT_EQ(Findings(documentStore), "");
    // An empty forest saved leaves the table without rows.
    ASSERT_TRUE(materials->SaveFolderTags({}));
    EXPECT_EQ(Findings(materialStore), "");
}

// Each row damages the material store the managers wrote in one way; the checker tells it at its place.
TEST_F(FolderTagStoreCheckerTest, EveryDamagedRowIsToldAtItsPlace) {
    struct Damage {
        const char* what;
        std::function<void(const std::string& store)> damage;
        const char* told;
    };
    const auto sql = [](const char* statements) {
        return [statements](const std::string& store) { testkit::Sqlite3(store, std::string(statements) + "\n"); };
    };
    const Damage table[] = {
        {"a parent that names no row", sql("UPDATE TagCloudList SET ParentId = 99999 WHERE _ZT_ID = 5;"),
         "row 5: its ParentId 99999 names no row written before it"},
        {"a parent written after its child", sql("UPDATE TagCloudList SET ParentId = 7 WHERE _ZT_ID = 3;"),
         "row 3: its ParentId 7 names no row written before it"},
        {"a row its own parent", sql("UPDATE TagCloudList SET ParentId = 4 WHERE _ZT_ID = 4;"),
         "row 4: its ParentId 4 names no row written before it"},
        {"a text parent", sql("UPDATE TagCloudList SET ParentId = '1' WHERE _ZT_ID = 2;"),
         "row 2: its ParentId is no row id"},
        {"an id no parent link can name",
         sql("INSERT INTO TagCloudList (_ZT_ID, Title, IsRoot, IsEditable, IsSystem) VALUES (5000000000, 'far', 1, 0, 0);"),
         "row 5000000000: its id is one no parent link can name"},
        {"an identifier of 15 bytes", sql("UPDATE TagCloudList SET Uuid = zeroblob(15) WHERE _ZT_ID = 2;"),
         "row 2: its Uuid is not 16 bytes"},
        {"an identifier as text", sql("UPDATE TagCloudList SET Uuid = hex(randomblob(8)) WHERE _ZT_ID = 2;"),
         "row 2: its Uuid is not 16 bytes"},
        {"a title as bytes", sql("UPDATE TagCloudList SET Title = x'00ff' WHERE _ZT_ID = 3;"),
         "row 3: its Title is no text"},
        {"an icon as bytes", sql("UPDATE TagCloudList SET IconId = x'0102' WHERE _ZT_ID = 3;"),
         "row 3: its IconId is no text"},
        {"a flag of no value", sql("UPDATE TagCloudList SET IsRoot = NULL WHERE _ZT_ID = 1;"),
         "row 1: its IsRoot is no 32-bit unsigned integer"},
        {"a negative flag", sql("UPDATE TagCloudList SET IsEditable = -1 WHERE _ZT_ID = 2;"),
         "row 2: its IsEditable is no 32-bit unsigned integer"},
        {"a flag wider than 32 bits", sql("UPDATE TagCloudList SET IsSystem = 4294967296 WHERE _ZT_ID = 2;"),
         "row 2: its IsSystem is no 32-bit unsigned integer"},
        {"a flag column gone", sql("ALTER TABLE TagCloudList DROP COLUMN IsSystem;"),
         "row 1: its IsSystem is no 32-bit unsigned integer"},
        {"a file cut short",
         [](const std::string& store) { fs::resize_file(store, fs::file_size(store) / 2); },
         "not a sound database"},
        {"a file of other bytes",
         [](const std::string& store) { std::ofstream(store, std::ios::binary | std::ios::trunc) << "not a store"; },
         "the folder-tag store " },
    };
    WriteBothStores();
    const std::string whole = root + "/whole.mfta";
    fs::copy_file(materialStore, whole);
    for (const Damage& d : table) {
        SCOPED_TRACE(d.what);
        fs::copy_file(whole, materialStore, fs::copy_options::overwrite_existing);
        ASSERT_EQ(Findings(materialStore), "");
        d.damage(materialStore);
        const std::string told = Findings(materialStore);
        EXPECT_NE(told.find(d.told), std::string::npos) << told;
    }
    fs::copy_file(whole, materialStore, fs::copy_options::overwrite_existing);
}

// A loaded tree keeps a chain only so deep: the row below the deepest level kept is read as a root, not where
// its stored link puts it.
TEST_F(FolderTagStoreCheckerTest, AChainDeeperThanALoadedTreeKeepsIsToldWhereItIsCut) {
    LeaveFolderTagStoresNotWhole("the store is made too deep on purpose");
    testkit::Sqlite3(materialStore,
                     "CREATE TABLE TagCloudList (_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentId INTEGER, "
                     "Title TEXT, IsRoot INTEGER, IsEditable INTEGER, IsSystem INTEGER, IconId TEXT, Uuid BLOB);\n"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                     "INSERT INTO TagCloudList SELECT i, CASE WHEN i = 1 THEN NULL ELSE i - 1 END, 'n' || i, 0, 1, "
                     "0, '', NULL FROM n;\n");
    const std::vector<std::string> told = testkit::CheckFolderTagStore(materialStore);
    ASSERT_EQ(told.size(), 1u) << testkit::JoinedFindings(told);
    EXPECT_NE(told[0].find("row 257: "), std::string::npos) << told[0];
}

// An outside tool may number rows from below one: any id a 32-bit link names (all but the one that means no
// parent) is linked by the loader, so a store of such ids is whole; an id no 32-bit link names is told.
TEST_F(FolderTagStoreCheckerTest, IdsBelowOneThatLinksNameAreWholeAndOnlyIdsNoLinkNamesAreTold) {
    const std::string table =
        "CREATE TABLE TagCloudList (_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentId INTEGER, Title TEXT, "
        "IsRoot INTEGER, IsEditable INTEGER, IsSystem INTEGER, IconId TEXT, Uuid BLOB);\n";
    testkit::Sqlite3(materialStore, table + "INSERT INTO TagCloudList VALUES (-2147483647, NULL, 'low', 1, 0, 1, '', "
                                            "NULL), (-1, -2147483647, 'minus', 0, 1, 0, '', NULL), (0, -1, 'zero', 0, "
                                            "1, 0, '', NULL), (1, 0, 'one', 0, 1, 0, '', NULL);\n");
    ZTFolderTagDBTrees forest;
    ASSERT_EQ(materials->LoadFolderTags(forest), 1);
    ASSERT_EQ(forest.size(), 1u) << "each row below the one before it";
    ASSERT_EQ(forest[0]->children.size(), 1u);
    ASSERT_EQ(forest[0]->children[0]->children.size(), 1u);
    ASSERT_EQ(forest[0]->children[0]->children[0]->children.size(), 1u);
    EXPECT_EQ(Findings(materialStore), "");
    fs::remove(materialStore);
    testkit::Sqlite3(materialStore, table + "INSERT INTO TagCloudList VALUES (-2147483648, NULL, 'none', 1, 0, 1, '', "
                                            "NULL), (2147483648, NULL, 'far', 1, 0, 1, '', NULL);\n");
    const std::string told = Findings(materialStore);
    EXPECT_NE(told.find("row -2147483648: its id is one no parent link can name"), std::string::npos) << told;
    EXPECT_NE(told.find("row 2147483648: its id is one no parent link can name"), std::string::npos) << told;
    fs::remove(materialStore);
}

// A root written with the id that means no parent in its ParentId, as the save passes it to the row, instead
// of null: the loader reads it as a root, and the store is whole.
TEST_F(FolderTagStoreCheckerTest, ARootWhoseParentIsTheNoParentIdIsWhole) {
    ZTFolderTagDBTrees forest;
    ASSERT_NO_FATAL_FAILURE(WriteAndLoad("INTEGER", "(1, NULL, 'first', 1, 0, 1, '', NULL), (2, -2147483648, "
                                         "'second', 1, 0, 1, '', NULL), (3, 2, 'below', 0, 1, 0, '', NULL)", forest));
    ASSERT_EQ(forest.size(), 2u) << "two roots";
    EXPECT_EQ(forest[1]->children.size(), 1u) << "below under the second root";
    EXPECT_EQ(Findings(materialStore), "");
}

// A ParentId stored as a real: a whole one links as the integer it equals, as the loader (and SQL) reads it,
// the no-parent id among them; a fraction links nothing, which is told.
TEST_F(FolderTagStoreCheckerTest, AWholeRealParentIdLinksAsTheLoaderReadsIt) {
    ZTFolderTagDBTrees forest;
    ASSERT_NO_FATAL_FAILURE(WriteAndLoad("", "(1, NULL, 'first', 1, 0, 1, '', NULL), (2, 1.0, 'below', 0, 1, 0, '', "
                                         "NULL), (3, -2147483648.0, 'second', 1, 0, 1, '', NULL)", forest));
    ASSERT_EQ(forest.size(), 2u) << "two roots";
    EXPECT_EQ(forest[0]->children.size(), 1u) << "below under the first root";
    EXPECT_EQ(Findings(materialStore), "");
    testkit::Sqlite3(materialStore, "INSERT INTO TagCloudList VALUES (4, 1.5, 'cut', 0, 1, 0, '', NULL);\n");
    ASSERT_EQ(materials->LoadFolderTags(forest), 1);
    EXPECT_EQ(forest.size(), 3u) << "the fraction read as a root";
    EXPECT_NE(Findings(materialStore).find("row 4: its ParentId is no row id"), std::string::npos)
        << Findings(materialStore);
    fs::remove(materialStore);
}

// The loader links a row to any row read before it: a store another program wrote level by level, or with
// a row added under a folder after the folder's subtree, reads as it was stored and is whole.
TEST_F(FolderTagStoreCheckerTest, AStoreWrittenLevelByLevelIsWhole) {
    testkit::Sqlite3(materialStore,
                     "CREATE TABLE TagCloudList (_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentId INTEGER, "
                     "Title TEXT, IsRoot INTEGER, IsEditable INTEGER, IsSystem INTEGER, IconId TEXT, Uuid BLOB);\n"
                     "INSERT INTO TagCloudList VALUES (1, NULL, 'root', 1, 0, 1, '', NULL), (2, 1, 'a', 0, 1, 0, '', "
                     "NULL), (3, 1, 'b', 0, 1, 0, '', NULL), (4, 2, 'a1', 0, 1, 0, '', NULL), (5, 3, 'b1', 0, 1, 0, "
                     "'', NULL), (6, 2, 'a2', 0, 1, 0, '', NULL);\n");
    ZTFolderTagDBTrees forest;
    ASSERT_EQ(materials->LoadFolderTags(forest), 1);
    ASSERT_EQ(forest.size(), 1u);
    ASSERT_EQ(forest[0]->children.size(), 2u);
    EXPECT_EQ(forest[0]->children[0]->children.size(), 2u) << "a1 and a2 under a";
    EXPECT_EQ(forest[0]->children[1]->children.size(), 1u) << "b1 under b";
    EXPECT_EQ(Findings(materialStore), "");
}

} // namespace
