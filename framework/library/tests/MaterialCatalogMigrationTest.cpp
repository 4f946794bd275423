// Material catalogs of an earlier release (current rows with the newer columns dropped by the sqlite3
// tool): the check and the upgrade that rewrites the rows from the packages.
#include <gtest/gtest.h>

#include "framework/graphics/ZTProgress.h"
#include "framework/library/tests/CatalogMigrationTestKit.h"

namespace {

using namespace materialpackage;

class MaterialCatalogMigrationTest : public migrationtest::CatalogMigrationTest {
protected:
    // Changes the catalog behind the live manager. The tests count on IsCatalogCurrent looking at
    // the file again on each call.
    std::string Sql(const std::string& sql) { return CatalogMigrationTest::Sql(catalog, sql); }
    void Register(const std::string& dir, const std::string& uuid) { RegisterMaterial(dir, uuid); }
};

TEST_F(MaterialCatalogMigrationTest, AnOldCatalogIsUpgradedFromThePackagesOfBothFolders) {
    LeaveLibraryNotWhole("an old catalog is made by hand, with rows of packages that are gone or no database");
    Register(material + "/mine", "mine");
    Register(common + "/shared", "shared");
    Register(material + "/gone", "gone");
    // Shows that the catalog starts out current, so the 0 below comes from the old layout alone.
    EXPECT_EQ(materialManager->IsCatalogCurrent(), 1);
    Sql(migrationtest::kOldMaterialLayout);
    // As an earlier release stored a package of the common folder: relative, path type 1.
    Sql("UPDATE MaterialModifier SET Path = '.\\shared', PathType = 1 WHERE _ZT_ID = 2;");
    ASSERT_EQ(Sql("SELECT Path FROM MaterialModifier WHERE _ZT_ID = 2;"), ".\\shared\n");
    EXPECT_EQ(materialManager->IsCatalogCurrent(), 0);
    // Removed only after it was registered, so its row remains with no package to read from.
    fs::remove_all(material + "/gone");
    auto progress = ZTProgress::Create(0, true);
    materialManager->UpgradeCatalog(progress);
    // Three rows in each of two passes, records and metadata; the row without a package is counted
    // too.
    EXPECT_EQ(ProgressGetRange(progress), 6);
    EXPECT_EQ(ProgressGetPosition(progress), 6);
    // Current although the deleted package's row still has nulls: the check goes by the columns
    // present, not by their values.
    EXPECT_EQ(materialManager->IsCatalogCurrent(), 1);
    EXPECT_EQ(Sql("SELECT PathType, CreateTime IS NULL, NatMaterialName IS NULL FROM MaterialModifier ORDER BY _ZT_ID;"),
              "0|0|0\n1|0|0\n0|1|1\n")
        << "the common package resolved under the common folder; the deleted one left";
    EXPECT_EQ(Sql("SELECT CloudSyncError FROM CatalogMetaData ORDER BY _ZT_ID;"), "0\n0\n0\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM MaterialModifier;"), "3\n") << "no row deleted";
}

TEST_F(MaterialCatalogMigrationTest, OnlyTheMetadataPassRunsWhenTheRecordsAreCurrent) {
    Register(material + "/one", "one");
    // Only the metadata lacks a column. The rename changes nothing but letter case; if it made the
    // record pass due, the range below would be 2 instead of 1.
    Sql("ALTER TABLE CatalogMetaData DROP COLUMN CloudSyncError;\n"
        "ALTER TABLE MaterialModifier RENAME COLUMN NatMaterialName TO natmaterialname;");
    EXPECT_EQ(materialManager->IsCatalogCurrent(), 0);
    auto progress = ZTProgress::Create(0, false);
    materialManager->UpgradeCatalog(progress);
    EXPECT_EQ(ProgressGetRange(progress), 1) << "names in another case count as present";
    EXPECT_EQ(materialManager->IsCatalogCurrent(), 1);
}

// With neither table there is nothing to upgrade: the answer is -1, not the 0 of an old layout,
// and the upgrade must not create the tables. It also runs without a progress object.
TEST_F(MaterialCatalogMigrationTest, AnEmptyCatalogHasNeitherTable) {
    EXPECT_EQ(materialManager->IsCatalogCurrent(), -1);
    materialManager->UpgradeCatalog(nullptr);
    EXPECT_EQ(materialManager->IsCatalogCurrent(), -1);
}

TEST_F(MaterialCatalogMigrationTest, AWriterKilledInItsTransactionLeavesTheUpgradeDue) {
    Register(material + "/one", "one");
    Register(material + "/two", "two");
    Sql(migrationtest::kOldMaterialLayout);
    // The writer dies before its commit, so both deletes must be rolled back from the journal it
    // leaves behind.
    ASSERT_EQ(testkit::KillSqliteWriterInTransaction(catalog, "DELETE FROM CatalogMetaData;DELETE FROM MaterialModifier"), "-9 True");
    // A new manager takes the place of the one that knew the catalog before the kill, as after a
    // restart.
    materialManager = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(root + "/mdb/MaterialFolderTag.mfta"),
                                                          Win(common), Win(material));
    materialManager->Initialize();
    ASSERT_EQ(materialManager->IsCatalogCurrent(), 0) << "read as its last commit left it";
    EXPECT_FALSE(fs::exists(catalog + "-journal"));
    materialManager->UpgradeCatalog(nullptr);
    EXPECT_EQ(materialManager->IsCatalogCurrent(), 1);
    // Both rows are back and upgraded; had the deletes held, the count would be 0.
    EXPECT_EQ(Sql("SELECT count(*) FROM MaterialModifier WHERE CreateTime IS NOT NULL;"), "2\n");
}

TEST_F(MaterialCatalogMigrationTest, ACatalogThatCannotBeReadIsNeitherCurrentNorWithoutTables) {
    LeaveLibraryNotWhole("an old catalog is made by hand, with rows of packages that are gone or no database");
    // The manager is let go before its file is overwritten.
    materialManager.reset();
    // These bytes lack the SQLite header, so the file cannot be opened as a database. The answer
    // must be -2 and not -1, or a damaged catalog would pass for an empty one.
    ziptest::WriteFile(catalog, std::string(4096, 'x'));
    materialManager = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(root + "/mdb/MaterialFolderTag.mfta"),
                                                          Win(common), Win(material));
    materialManager->Initialize();
    EXPECT_EQ(materialManager->IsCatalogCurrent(), -2);
}

TEST_F(MaterialCatalogMigrationTest, ARowWhoseIdDoesNotFit32BitsIsLeftAsItWas) {
    LeaveLibraryNotWhole("an old catalog is made by hand, with rows of packages that are gone or no database");
    Register(material + "/one", "one");
    Register(material + "/two", "two");
    Sql(migrationtest::kOldMaterialLayout);
    // 4294967297 is 2^32 + 1, so cut to 32 bits it becomes 1, the id of the first row. The
    // metadata link is changed along with it to keep the pair joined.
    Sql("UPDATE MaterialModifier SET _ZT_ID = 4294967297 WHERE _ZT_ID = 2;\n"
        "UPDATE CatalogMetaData SET ModifierID = 4294967297 WHERE ModifierID = 2;");
    // The first material's package tells of a sync collision; the other's row must not take it.
    ziptest::WriteFile(material + "/one/cloud_collision.dat", "");
    ASSERT_EQ(materialManager->IsCatalogCurrent(), 0);
    materialManager->UpgradeCatalog(nullptr);
    // The collision file gives the first row a CloudSyncError of 1. A shortened id would show as a
    // 1 or a create time in the second row.
    EXPECT_EQ(Sql("SELECT r._ZT_ID, r.CreateTime IS NULL, m.CloudSyncError FROM MaterialModifier r JOIN "
                  "CatalogMetaData m ON m.ModifierID = r._ZT_ID ORDER BY r._ZT_ID;"),
              "1|0|1\n4294967297|1|0\n")
        << "the first row migrated; the other left with the new column's default";
}

// A metadata row's material link through every stored value: the row takes a material's state only from the
// material its link names as SQL compares it; a fraction names none.
TEST_F(MaterialCatalogMigrationTest, AMetaDataLinkTakesOnlyTheMaterialItNamesForEveryStoredValue) {
    // Three materials are needed: the third one's metadata link is varied, and only the second has
    // a collision, so a CloudSyncError of 1 can be traced to the material it came from.
    Register(material + "/one", "one");
    Register(material + "/two", "two");
    Register(material + "/three", "three");
    Sql(migrationtest::kOldMaterialLayout);
    // The second material's package tells of a sync collision.
    ziptest::WriteFile(material + "/two/cloud_collision.dat", "");
    LeaveLibraryNotWhole("the third metadata row is given every stored value as its link, most of which name no row");
    // The callback runs once for each link value, and the catalog must be due for an upgrade every
    // time, or the values after the first would test nothing.
    ForEachThirdMetaDataLink(catalog, "CloudSyncError", [&] {
        ASSERT_EQ(materialManager->IsCatalogCurrent(), 0);
        materialManager->UpgradeCatalog(nullptr);
    });
}

} // namespace
