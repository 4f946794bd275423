#pragma once
// A registered document catalog for the tests of the document set and list controllers: the preference
// store, the event pool, a message window that runs posted handlers, the job thread and a document manager
// over the catalog, with documents registered as the manager's registration writes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/tests/DocumentTestKit.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/SqliteTool.h"

namespace documenttest {

class DocumentCatalogTest : public DocumentPackageTest {
protected:
    // Drops what holds jobs or the manager, before the job thread ends.
    virtual void ReleaseControllers() {}
    void SetUp() override {
        DocumentPackageTest::SetUp();
        fs::create_directories(root + "/pref");
        SetNamedString(PreferenceFolder.Get(), Win(root + "/pref"));
        CreatePreferenceManager();
        CreateEventPool();
        window = std::make_unique<apptest::TestMessageWindow>();
        window->runPostedHandlers = true;
        ZTJobThread::Create();
        manager = std::make_shared<ZTDocumentManager>(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                      Win(documents));
        manager->Initialize();
    }
    void TearDown() override {
        ReleaseControllers();
        if (ZTJobThread::Exists()) {
            ZTJobThread::RequestQuit();
            window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
            ZTJobThread::Destroy();
        }
        manager.reset();
        window.reset();
        DestroyEventPool();
        DestroyPreferenceManager();
        DocumentPackageTest::TearDown();
    }

    // Registers the package "<name>" below the documents root with its tags, system tags and folder-tag
    // paths.
    void AddDocument(const std::string& name, const std::vector<std::string>& tags = {},
                     const std::vector<std::string>& systemTags = {}, const std::vector<std::string>& folders = {}) {
        const std::string dir = documents + "/" + name;
        MakeDocument(dir, name);
        EditFacts(dir, [&](SCatalogInfo& info) {
            info.name = std::make_shared<ZTString>(U16(name));
            info.tags = std::make_shared<ZTStringList>();
            for (const auto& t : tags) info.tags->push_back(std::make_shared<ZTString>(U16(t)));
            info.systemTags = std::make_shared<ZTStringList>();
            for (const auto& t : systemTags) info.systemTags->push_back(std::make_shared<ZTString>(U16(t)));
            if (folders.empty()) return;
            info.folderTags = std::make_shared<ZTStringList>();
            for (const auto& f : folders) info.folderTags->push_back(std::make_shared<ZTString>(U16(f)));
        });
        SCatalogInfo info;
        InitCatalogInfo(info);
        info.catalogUuid = std::make_shared<ZTString>(U16(name));
        info.uuid = std::make_shared<ZTString>("");
        ASSERT_TRUE(manager->AddDocument(Win(dir), Win(dir + "/page.qvd"), info, true, 1, false, true, true, false,
                                         false))
            << name;
    }
    void AddDocuments(int count) {
        for (int i = 0; i < count; ++i) AddDocument("d" + std::to_string(i));
    }
    std::string Sql(const std::string& sql) { return testkit::Sqlite3(documentCatalog, sql + "\n"); }

    std::unique_ptr<apptest::TestMessageWindow> window;
    std::shared_ptr<ZTDocumentManager> manager;
};

} // namespace documenttest
