// A downloaded document folder put into the document catalog: registered once, then updated; the rows
// read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/jobs/CloudFolderTags.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/tests/DocumentTestKit.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/SqliteTool.h"

using namespace documenttest;

namespace {

// Drives RegisterDownloadedDocument against a real catalog file and a document folder on disk. The
// fixture names the preference folder, then creates the preference manager and the document
// manager over the catalog, and lets go of them in reverse. The test reads the catalog facts once
// and passes them, with the opened data, through each call, checking the returned model, the
// created flag and the stored rows.
class DownloadedDocumentRegistrationTest : public DocumentPackageTest {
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
    // The tool prints each row with a line end, so a count of one comes back as "1\n".
    std::string Sql(const std::string& sql) { return testkit::Sqlite3(documentCatalog, sql + "\n"); }
    static SCatalogInfo FactsOf(ZTCatalogData& data) {
        SCatalogInfo info;
        EXPECT_EQ(InitCatalogInfo(info), 1);
        EXPECT_EQ(data.ReadCatalogInfo(info, ZTString()), 1);
        return info;
    }

    std::shared_ptr<ZTDocumentManager> manager;
};

TEST_F(DownloadedDocumentRegistrationTest, RegisteredOnceThenUpdated) {
    const std::string dir = documents + "/cloud";
    MakeDocument(dir, "cloud");
    Write(dir + "/cloudSyncAlready", "3");
    const ZTString folder = Win(dir);
    auto data = std::make_shared<ZTCatalogData>();
    ASSERT_EQ(data->Open(&folder, 1, ZTString()), 1);
    SCatalogInfo info = FactsOf(*data);

    std::shared_ptr<ZTDocumentModel> model;
    bool created = false;
    RegisterDownloadedDocument(model, created, manager, folder, data, info);
    ASSERT_TRUE(model);
    EXPECT_TRUE(created);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM DocumentModifier;"), "1\n");
    EXPECT_EQ(Read(dir + "/cloudSyncAlready"), "2");

    // Only the facts change here, not the document on disk, so the new name in the row can have
    // come only from info.
    info.name = std::make_shared<ZTString>(U16("Renamed"));
    std::shared_ptr<ZTDocumentModel> again;
    // created still holds true from the first call, so the check below also shows that it is
    // written again on an update.
    RegisterDownloadedDocument(again, created, manager, folder, data, info);
    EXPECT_EQ(again, model);
    EXPECT_FALSE(created);
    EXPECT_EQ(Sql("SELECT DocumentName FROM DocumentModifier;"), "Renamed\n");

    // A folder that does not exist and a null manager each leave the model empty.
    std::shared_ptr<ZTDocumentModel> none;
    RegisterDownloadedDocument(none, created, manager, Win(documents + "/missing"), data, info);
    EXPECT_FALSE(none);
    EXPECT_FALSE(created);
    RegisterDownloadedDocument(none, created, nullptr, folder, data, info);
    EXPECT_FALSE(none);
}

} // namespace
