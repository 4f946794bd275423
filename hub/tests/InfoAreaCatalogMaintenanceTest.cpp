// Catalog maintenance: catalogs of an earlier layout (made with the sqlite3 tool) brought up to date after
// the notice, current and unreadable ones left alone without a word; the old common data folder's
// "Material" and "Document" folders recycled only for its own name, after the notice, once a data-folder
// change happened in this run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

constexpr char kOldMaterialLayout[] = "ALTER TABLE MaterialModifier DROP COLUMN NatMaterialName;\n"
                                      "ALTER TABLE CatalogMetaData DROP COLUMN CloudSyncError;\n";
constexpr char kOldDocumentLayout[] = "ALTER TABLE DocumentModifier DROP COLUMN NatDocumentName;\n"
                                      "ALTER TABLE CatalogMetaData DROP COLUMN Favorite;\n";

class InfoAreaCatalogMaintenance : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        InstallStrings(true, {{0x16007C, "n-material"}, {0x16007D, "n-document"}, {0x1600BE, "a-recycle"},
                              {0x1600E3, "a-kept"},
                              {0x160076, "Upgrading materials"}, {0x160077, "Upgrading documents"}});
    }
    void Notice(testkit::ScriptedModal& script) {
        script.Then([this](Legacy::SPlatformWindow* record) {
            told_.push_back(hubwebviewtest::AlertBoxes::Text(record));
            Legacy::EndModalLoop(record, 1);
        });
    }
    static std::string Unix(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }
    std::vector<std::string> told_;
};

TEST_F(InfoAreaCatalogMaintenance, OnlyAnOlderLayoutIsUpgradedAfterItsNotice) {
    root_->LeaveLibraryNotWhole("both catalogs are overwritten by hand with bytes of no database");
    auto c = ControllerWithModel();
    const auto materials = c->GetMaterialManageModel()->GetManager();
    const auto documents = c->GetDocumentManageModel()->GetManager();
    SPackageSpec spec;
    MakePackage(ConfiguredDataRoot::Folder(MaterialFolder) + "/one", spec);
    ASSERT_EQ(c->RebuildMaterialCatalog(nullptr, nullptr, false), 1);
    const std::string docs = ConfiguredDataRoot::Folder(DocumentFolder);
    AddDocumentPackage(documents, docs + "/doc", "doc", browsertest::WinPath(docs + "/data"));
    ZTString materialPath, documentPath;
    materials->GetCatalogPath(materialPath);
    documents->GetCatalogPath(documentPath);
    ASSERT_EQ(materials->IsCatalogCurrent(), 1);
    ASSERT_EQ(documents->CheckCatalogColumns(), 1);
    testkit::ScriptedModal script;
    // Current: nothing shown.
    c->MigrateMaterialCatalog();
    c->MigrateDocumentCatalog();
    EXPECT_TRUE(told_.empty());
    // Older: the notice, then the columns are there.
    testkit::Sqlite3(Unix(materialPath), kOldMaterialLayout);
    testkit::Sqlite3(Unix(documentPath), kOldDocumentLayout);
    ASSERT_EQ(materials->IsCatalogCurrent(), 0);
    ASSERT_EQ(documents->CheckCatalogColumns(), 0);
    Notice(script);
    c->MigrateMaterialCatalog();
    Notice(script);
    c->MigrateDocumentCatalog();
    EXPECT_EQ(told_, (std::vector<std::string>{"n-material", "n-document"}));
    EXPECT_EQ(materials->IsCatalogCurrent(), 1);
    EXPECT_EQ(documents->CheckCatalogColumns(), 1);
    // Unreadable: nothing shown, nothing changed.
    for (const ZTString* path : {&materialPath, &documentPath}) std::ofstream(Unix(*path), std::ios::trunc) << "not a database";
    EXPECT_EQ(materials->IsCatalogCurrent(), -2) << "unreadable, told from a catalog without tables";
    EXPECT_EQ(documents->CheckCatalogColumns(), -2);
    c->MigrateMaterialCatalog();
    c->MigrateDocumentCatalog();
    EXPECT_EQ(told_.size(), 2u);
    EXPECT_EQ(std::ifstream(Unix(materialPath)).get(), 'n');
}

TEST_F(InfoAreaCatalogMaintenance, TheOldCommonFoldersAreRecycledOnlyUnderTheirOwnName) {
    auto c = ControllerWithModel();
    testkit::ScriptedModal script;
    const std::string base = testkit::CurrentPrefix() + "/drive_c/old";
    for (const char* name : {"quilvanecommon", "OtherCommon"})
        for (const char* part : {"Material", "Document", "Kept"}) fs::create_directories(base + "/" + name + "/" + part);
    // No data-folder change in this run: nothing asked, nothing moved.
    StoreConfig([&](SAppConfig& config) { config.oldDataFolderPath = browsertest::WinPath(base + "/quilvanecommon"); });
    EXPECT_EQ(c->RemoveOldCommonDataFolders(1), 1);
    EXPECT_TRUE(fs::exists(base + "/quilvanecommon/Material"));
    c->dataFolderMoveCount = 1;
    // What a move carried: the old place's folders as they stand.
    const auto carried = [&](const char* name) {
        c->carriedTrees.clear();
        for (const char* part : {"Material", "Document"}) {
            const ZTString root = browsertest::WinPath(base + "/" + name + "/" + part);
            c->carriedTrees.emplace_back(root, std::make_shared<const w32c::TreeRecord>(w32c::RecordTree(root.GetView())));
        }
    };
    carried("quilvanecommon");
    Notice(script);
    EXPECT_EQ(c->RemoveOldCommonDataFolders(1), 1);
    EXPECT_FALSE(fs::exists(base + "/quilvanecommon/Material"));
    EXPECT_FALSE(fs::exists(base + "/quilvanecommon/Document"));
    EXPECT_TRUE(fs::exists(base + "/quilvanecommon/Kept"));
    ASSERT_TRUE(c->currentConfig);
    EXPECT_EQ(U(c->currentConfig->oldDataFolderPath), U(browsertest::WinPath(base + "/quilvanecommon")));
    // Another name: nothing recycled, and the notice says they stay.
    StoreConfig([&](SAppConfig& config) { config.oldDataFolderPath = browsertest::WinPath(base + "/OtherCommon"); });
    carried("OtherCommon");
    Notice(script);
    EXPECT_EQ(c->RemoveOldCommonDataFolders(1), 1);
    for (const char* part : {"Material", "Document", "Kept"}) EXPECT_TRUE(fs::exists(base + "/OtherCommon/" + part)) << part;
    // The folders as the notice names them: the host's paths.
    const auto Win = [&](const std::string& rel) { return base + "/" + rel; };
    EXPECT_EQ(told_, (std::vector<std::string>{
                         "a-recycle\n" + Win("quilvanecommon/Material") + "\n" + Win("quilvanecommon/Document"),
                         "a-kept\n" + Win("OtherCommon/Material") + "\n" + Win("OtherCommon/Document")}));

    // A data folder moved into the old place's own folders: the folder that holds it stays.
    for (const char* part : {"Material", "Document"}) fs::create_directories(base + "/quilvanecommon/" + part);
    fs::create_directories(base + "/quilvanecommon/Material/QuilvaneData/Material");
    StoreConfig([&](SAppConfig& config) {
        config.oldDataFolderPath = browsertest::WinPath(base + "/quilvanecommon");
        config.dataFolderPath = browsertest::WinPath(base + "/quilvanecommon/Material/QuilvaneData");
    });
    carried("quilvanecommon");
    Notice(script);
    EXPECT_EQ(c->RemoveOldCommonDataFolders(1), 1);
    EXPECT_TRUE(fs::exists(base + "/quilvanecommon/Material/QuilvaneData/Material"));
    EXPECT_FALSE(fs::exists(base + "/quilvanecommon/Document"));
    EXPECT_EQ(told_.back(), "a-recycle\n" + Win("quilvanecommon/Document") + "\n\na-kept\n" +
                                Win("quilvanecommon/Material"));

    // The same when the data folder in use is reached from the old place's folders by a link.
    for (const char* part : {"Document", "Material"}) fs::create_directories(base + "/quilvanecommon/" + part);
    fs::create_directories(base + "/elsewhere");
    fs::create_directory_symlink(base + "/quilvanecommon/Document", base + "/elsewhere/QuilvaneData");
    StoreConfig([&](SAppConfig& config) {
        config.dataFolderPath = browsertest::WinPath(base + "/elsewhere/QuilvaneData");
    });
    carried("quilvanecommon");
    Notice(script);
    EXPECT_EQ(c->RemoveOldCommonDataFolders(1), 1);
    EXPECT_TRUE(fs::is_directory(base + "/quilvanecommon/Document"));
    EXPECT_EQ(told_.back(), "a-recycle\n" + Win("quilvanecommon/Material") + "\n\na-kept\n" +
                                Win("quilvanecommon/Document"));
}

} // namespace
