// Catalogs of an earlier release (the current rows with the newer columns dropped by the sqlite3 tool):
// the column check and the migration that rewrites the rows through the current writers.
#include <gtest/gtest.h>

#include "framework/graphics/ZTProgress.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentCatalogDB.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/tests/DocumentTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace documenttest;

class DocumentCatalogMigrationTest : public DocumentPackageTest {
protected:
    void SetUp() override {
        DocumentPackageTest::SetUp();
        fs::create_directories(root + "/pref");
        SetNamedString(PreferenceFolder.Get(), Win(root + "/pref"));
        CreatePreferenceManager();
        manager = std::make_shared<ZTDocumentManager>(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                      Win(documents));
        manager->Initialize();
    }
    void TearDown() override {
        manager.reset();
        DestroyPreferenceManager();
        DocumentPackageTest::TearDown();
    }
    std::string Sql(const std::string& sql) { return testkit::Sqlite3(documentCatalog, sql + "\n"); }
    // A document's rows as a registration writes them.
    void Register(const std::string& name) {
        const std::string dir = documents + "/" + name;
        MakeDocument(dir, name);
        EditFacts(dir, [&](SCatalogInfo& info) { info.name = std::make_shared<ZTString>(U16("Doc 10 " + name)); });
        auto model = manager->ReadFolderRecord(Win(dir), ZTString());
        ASSERT_TRUE(model);
        ASSERT_EQ(manager->OpenWritable(), 1);
        auto record = model->MakeModifier();
        AddDocumentRow(manager->GetWritableConnection(), *record);
        ZTCatalogDocumentDBItem item;
        model->GetCatalogMetaData(item);
        SetDocumentMetaData(manager->GetWritableConnection(), record->GetElementId(), item);
        ASSERT_EQ(manager->CloseWritable(), 1);
    }
    std::shared_ptr<ZTDocumentManager> manager;
};

const char kDropNewColumns[] =
    "ALTER TABLE DocumentModifier DROP COLUMN NatDocumentName;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN CloudSyncError;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN CloudSync;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN Favorite;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN ExportFanzine;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN ExportKindle;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN ExportEpub;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN ExportNetPrint;";

TEST_F(DocumentCatalogMigrationTest, AnOldCatalogIsRewrittenRowByRowAndReadsCurrentAfterwards) {
    Register("kept");
    Register("gone");
    EXPECT_EQ(manager->CheckCatalogColumns(), 1) << "a current catalog";
    Sql(kDropNewColumns);
    EXPECT_EQ(manager->CheckCatalogColumns(), 0);
    // A package deleted since: its rows are left, counted in the progress.
    fs::remove_all(documents + "/gone");
    auto progress = ZTProgress::Create(0, true);
    manager->MigrateCatalog(progress);
    EXPECT_EQ(ProgressGetRange(progress), 4) << "two rows in each pass";
    EXPECT_EQ(ProgressGetPosition(progress), 4);
    EXPECT_FALSE(progress->IsCancellable());
    EXPECT_EQ(manager->CheckCatalogColumns(), 1);
    EXPECT_EQ(Sql("SELECT DocumentName, NatDocumentName IS NULL FROM DocumentModifier ORDER BY _ZT_ID;"),
              "Doc 10 kept|0\nDoc 10 gone|1\n");
    EXPECT_EQ(Sql("SELECT Favorite, ExportNetPrint FROM CatalogMetaData ORDER BY _ZT_ID;"), "0|0\n0|0\n");
    EXPECT_FALSE(manager->IsWritableOpen());
}

TEST_F(DocumentCatalogMigrationTest, OnlyTheMissingPassRunsAndNamesInAnyCaseCount) {
    Register("one");
    Sql("ALTER TABLE DocumentModifier DROP COLUMN NatDocumentName;\n"
        "ALTER TABLE CatalogMetaData RENAME COLUMN Favorite TO favorite;");
    EXPECT_EQ(manager->CheckCatalogColumns(), 0);
    auto progress = ZTProgress::Create(0, false);
    manager->MigrateCatalog(progress);
    EXPECT_EQ(ProgressGetRange(progress), 1) << "the metadata pass is not due";
    EXPECT_EQ(manager->CheckCatalogColumns(), 1);
    EXPECT_EQ(Sql("SELECT NatDocumentName IS NULL FROM DocumentModifier;"), "0\n");
}

TEST_F(DocumentCatalogMigrationTest, ACatalogWithoutItsTablesOrWithEveryPackageGoneStaysAsItWas) {
    EXPECT_EQ(manager->CheckCatalogColumns(), -1) << "a fresh, empty catalog";
    manager->MigrateCatalog(nullptr);
    EXPECT_EQ(manager->CheckCatalogColumns(), -1);
    Register("lost");
    Sql(kDropNewColumns);
    fs::remove_all(documents + "/lost");
    manager->MigrateCatalog(nullptr);
    EXPECT_EQ(manager->CheckCatalogColumns(), 0) << "no row rewritten, no column added: the next start migrates again";
}

} // namespace
