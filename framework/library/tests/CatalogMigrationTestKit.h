#pragma once
// Catalogs of an earlier release for the migration tests: both catalog managers over the test's data root,
// registrations as the current writers make them, and the statements that turn a current catalog into an
// old one with the sqlite3 tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentCatalogDB.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tests/DocumentTestKit.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/SqliteTool.h"
#include "testkit/StoredValues.h"

namespace migrationtest {

using namespace documenttest;

// What turns a current catalog into one of an earlier release: the newer columns dropped.
inline constexpr char kOldDocumentLayout[] =
    "ALTER TABLE DocumentModifier DROP COLUMN NatDocumentName;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN CloudSyncError;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN CloudSync;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN Favorite;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN ExportFanzine;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN ExportKindle;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN ExportEpub;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN ExportNetPrint;\n";

inline constexpr char kOldMaterialLayout[] =
    "ALTER TABLE MaterialModifier DROP COLUMN CreateTime;\n"
    "ALTER TABLE MaterialModifier DROP COLUMN UpdateTime;\n"
    "ALTER TABLE MaterialModifier DROP COLUMN NatMaterialName;\n"
    "ALTER TABLE CatalogMetaData DROP COLUMN CloudSyncError;\n";

class CatalogMigrationTest : public DocumentPackageTest {
protected:
    void SetUp() override {
        DocumentPackageTest::SetUp();
        fs::create_directories(root + "/pref");
        SetNamedString(PreferenceFolder.Get(), Win(root + "/pref"));
        CreatePreferenceManager();
        documentManager = std::make_shared<ZTDocumentManager>(
            Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"), Win(documents));
        documentManager->Initialize();
        materialManager = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(root + "/mdb/MaterialFolderTag.mfta"),
                                                              Win(common), Win(material));
        materialManager->Initialize();
    }
    void TearDown() override {
        documentManager.reset();
        materialManager.reset();
        DestroyPreferenceManager();
        DocumentPackageTest::TearDown();
    }

    // A document's rows as a registration writes them; its package lists the system tag "Favorite" when asked.
    int32_t RegisterDocument(const std::string& name, bool favorite) {
        const std::string dir = documents + "/" + name;
        MakeDocument(dir, name);
        EditFacts(dir, [&](SCatalogInfo& info) {
            info.name = std::make_shared<ZTString>(U16("Doc " + name));
            if (favorite) info.systemTags = List({"Favorite"});
        });
        auto model = documentManager->ReadFolderRecord(Win(dir), ZTString());
        EXPECT_TRUE(model);
        if (!model) return 0;
        EXPECT_EQ(documentManager->OpenWritable(), 1);
        auto record = model->MakeModifier();
        AddDocumentRow(documentManager->GetWritableConnection(), *record);
        ZTCatalogDocumentDBItem item;
        model->GetCatalogMetaData(item);
        SetDocumentMetaData(documentManager->GetWritableConnection(), record->GetElementId(), item);
        EXPECT_EQ(documentManager->CloseWritable(), 1);
        return record->GetElementId();
    }
    void RegisterMaterial(const std::string& dir, const std::string& uuid) {
        MakePackage(dir, uuid);
        ZTCatalogData d;
        const ZTString path = Win(dir);
        SCatalogInfo info;
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        ASSERT_EQ(InitCatalogInfo(info), 1);
        ASSERT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
        ASSERT_TRUE(materialManager->AddMaterial(Win(dir), info, 1, 0, 0, 0, 0, 0, 0));
    }
    static std::string Sql(const std::string& file, const std::string& sql) { return testkit::Sqlite3(file, sql + "\n"); }
    // The third metadata row's link through every stored value, each from the file as it is now: after
    // migrate, `column` reads 0 and 1 in the first two rows, and 1 in the third only when SQL compares its
    // link equal to the second row's owner (2), else 0.
    void ForEachThirdMetaDataLink(const std::string& file, const char* column, const std::function<void()>& migrate) {
        const std::string pristine = file + ".pristine";
        std::filesystem::copy_file(file, pristine);
        for (const auto& v : testkit::StoredValues()) {
            SCOPED_TRACE(v.sql);
            std::filesystem::copy_file(pristine, file, std::filesystem::copy_options::overwrite_existing);
            Sql(file, std::string("UPDATE CatalogMetaData SET ModifierID = ") + v.sql + " WHERE ModifierID = 3;");
            migrate();
            EXPECT_EQ(Sql(file, "SELECT group_concat(" + std::string(column) +
                                    ", ',') FROM (SELECT * FROM CatalogMetaData ORDER BY rowid);"),
                      Sql(file, std::string("SELECT '0,1,' || coalesce(") + v.sql + " = 2, 0);"))
                << "the second row's value reaches the third only when the third names the second's owner";
        }
    }
    std::string Snapshot(const std::string& file, const std::string& name) {
        const std::string copy = root + "/" + name;
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    std::shared_ptr<ZTDocumentManager> documentManager;
    std::shared_ptr<ZTMaterialManager> materialManager;
};

} // namespace migrationtest
