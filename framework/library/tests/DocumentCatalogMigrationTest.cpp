// Catalogs of an earlier release (the current rows with the newer columns dropped by the sqlite3 tool):
// the column check and the migration that rewrites the rows through the current writers.
#include <gtest/gtest.h>

#include "framework/graphics/ZTProgress.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/tests/CatalogMigrationTestKit.h"

namespace {

using namespace documenttest;

class DocumentCatalogMigrationTest : public migrationtest::CatalogMigrationTest {
protected:
    std::string Sql(const std::string& sql) { return CatalogMigrationTest::Sql(documentCatalog, sql); }
    void Register(const std::string& name) { RegisterDocument(name, false); }
};

TEST_F(DocumentCatalogMigrationTest, AnOldCatalogIsRewrittenRowByRowAndReadsCurrentAfterwards) {
    LeaveLibraryNotWhole("an old catalog is made by hand, with rows of packages that are gone or no database");
    Register("kept");
    Register("gone");
    EXPECT_EQ(documentManager->CheckCatalogColumns(), 1) << "a current catalog";
    Sql(migrationtest::kOldDocumentLayout);
    EXPECT_EQ(documentManager->CheckCatalogColumns(), 0);
    // A package deleted since: its rows are left, counted in the progress.
    fs::remove_all(documents + "/gone");
    auto progress = ZTProgress::Create(0, true);
    documentManager->MigrateCatalog(progress);
    EXPECT_EQ(ProgressGetRange(progress), 4) << "two rows in each pass";
    EXPECT_EQ(ProgressGetPosition(progress), 4);
    EXPECT_FALSE(progress->IsCancellable());
    EXPECT_EQ(documentManager->CheckCatalogColumns(), 1);
    EXPECT_EQ(Sql("SELECT DocumentName, NatDocumentName IS NULL FROM DocumentModifier ORDER BY _ZT_ID;"),
              "Doc kept|0\nDoc gone|1\n");
    EXPECT_EQ(Sql("SELECT Favorite, ExportNetPrint FROM CatalogMetaData ORDER BY _ZT_ID;"), "0|0\n0|0\n");
    EXPECT_FALSE(documentManager->IsWritableOpen());
}

TEST_F(DocumentCatalogMigrationTest, OnlyTheMissingPassRunsAndNamesInAnyCaseCount) {
    Register("one");
    Sql("ALTER TABLE DocumentModifier DROP COLUMN NatDocumentName;\n"
        "ALTER TABLE CatalogMetaData RENAME COLUMN Favorite TO favorite;");
    EXPECT_EQ(documentManager->CheckCatalogColumns(), 0);
    auto progress = ZTProgress::Create(0, false);
    documentManager->MigrateCatalog(progress);
    EXPECT_EQ(ProgressGetRange(progress), 1) << "the metadata pass is not due";
    EXPECT_EQ(documentManager->CheckCatalogColumns(), 1);
    EXPECT_EQ(Sql("SELECT NatDocumentName IS NULL FROM DocumentModifier;"), "0\n");
}

TEST_F(DocumentCatalogMigrationTest, ACatalogWithoutItsTablesOrWithEveryPackageGoneStaysAsItWas) {
    LeaveLibraryNotWhole("an old catalog is made by hand, with rows of packages that are gone or no database");
    EXPECT_EQ(documentManager->CheckCatalogColumns(), -1) << "a fresh, empty catalog";
    documentManager->MigrateCatalog(nullptr);
    EXPECT_EQ(documentManager->CheckCatalogColumns(), -1);
    Register("lost");
    Sql(migrationtest::kOldDocumentLayout);
    fs::remove_all(documents + "/lost");
    documentManager->MigrateCatalog(nullptr);
    EXPECT_EQ(documentManager->CheckCatalogColumns(), 0) << "no row rewritten, no column added: the next start migrates again";
}

TEST_F(DocumentCatalogMigrationTest, AWriterKilledInItsTransactionLeavesTheDocumentsListedAndTheMigrationDue) {
    for (const char* name : {"a", "b", "c"}) Register(name);
    Sql(migrationtest::kOldDocumentLayout);
    ASSERT_EQ(testkit::KillSqliteWriterInTransaction(documentCatalog, "DELETE FROM CatalogMetaData;DELETE FROM DocumentModifier"),
              "-9 True");
    // The next start: a new manager over the catalog the killed writer left.
    documentManager = std::make_shared<ZTDocumentManager>(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                          Win(documents));
    documentManager->Initialize();
    {
        ZTDocumentEnumerator list(documentManager);
        list.SetAttribute(ZTDocumentSetAttribute());
        std::vector<int32_t> ids;
        EXPECT_TRUE(list.GetPageIds(ids, true));
        EXPECT_EQ(ids.size(), 3u) << "the last committed rows";
    }
    EXPECT_FALSE(fs::exists(documentCatalog + "-journal")) << "rolled back";
    ASSERT_EQ(documentManager->CheckCatalogColumns(), 0);
    documentManager->MigrateCatalog(nullptr);
    EXPECT_EQ(documentManager->CheckCatalogColumns(), 1);
    EXPECT_EQ(Sql("SELECT count(*) FROM DocumentModifier WHERE NatDocumentName IS NOT NULL;"), "3\n");
}

TEST_F(DocumentCatalogMigrationTest, ACatalogThatCannotBeReadIsToldFromOneWithoutTables) {
    LeaveLibraryNotWhole("an old catalog is made by hand, with rows of packages that are gone or no database");
    EXPECT_EQ(documentManager->CheckCatalogColumns(), -1) << "no tables";
    documentManager.reset();
    ziptest::WriteFile(documentCatalog, std::string(4096, 'x'));
    documentManager = std::make_shared<ZTDocumentManager>(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                          Win(documents));
    documentManager->Initialize();
    EXPECT_EQ(documentManager->CheckCatalogColumns(), -2) << "no database";
}

TEST_F(DocumentCatalogMigrationTest, ARowWhoseIdDoesNotFit32BitsIsLeftAndNoOtherDocumentsFlagsReachIt) {
    RegisterDocument("a", true);
    Register("b");
    Sql(migrationtest::kOldDocumentLayout);
    Sql("UPDATE DocumentModifier SET _ZT_ID = 4294967297 WHERE _ZT_ID = 2;\n"
        "UPDATE CatalogMetaData SET ModifierID = 4294967297 WHERE ModifierID = 2;");
    ASSERT_EQ(documentManager->CheckCatalogColumns(), 0);
    documentManager->MigrateCatalog(nullptr);
    EXPECT_EQ(Sql("SELECT d._ZT_ID, d.NatDocumentName IS NULL, m.Favorite FROM DocumentModifier d JOIN CatalogMetaData m "
                  "ON m.ModifierID = d._ZT_ID ORDER BY d._ZT_ID;"),
              "1|0|1\n4294967297|1|0\n")
        << "a's row migrated; b's left as it was, a's favourite not given to it";
}

// A metadata row's document link through every stored value: the row takes a document's values only from the
// document its link names as SQL compares it, as every search joins it, and a fraction names none.
TEST_F(DocumentCatalogMigrationTest, AMetaDataLinkTakesOnlyTheDocumentItNamesForEveryStoredValue) {
    Register("a");
    RegisterDocument("b", true);
    Register("c");
    Sql(migrationtest::kOldDocumentLayout);
    LeaveLibraryNotWhole("the third metadata row is given every stored value as its link, most of which name no row");
    ForEachThirdMetaDataLink(documentCatalog, "Favorite", [&] {
        ASSERT_EQ(documentManager->CheckCatalogColumns(), 0);
        documentManager->MigrateCatalog(nullptr);
    });
}

} // namespace
