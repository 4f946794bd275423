#pragma once
// The hub's document window over a real document catalog, in the process's own resource packages, at a
// chosen screen scale: the document controller with its window, documents registered and filed under
// folder tags, a headless window to show it in, and scripted answers for its menus and boxes.
#include <gtest/gtest.h>

// The library's catalog kit reads its oracle from there; nothing here runs it.
#ifndef QV_LIBRARY_TESTS_DIR
#define QV_LIBRARY_TESTS_DIR "framework/library/tests"
#endif

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tests/DocumentSetTestKit.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/ui/tests/AlertTestKit.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "hub/documents/RDDocumentController.h"
#include "hub/documents/RDDocumentFeatureController.h"
#include "hub/documents/RDDocumentManagerModel.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/testing/TestInput.h"

namespace documentwindowtest {

using namespace Zantor;
using namespace Zantor::Rhodane;
using packagetest::U16;
using packagetest::U8;
namespace ti = w32c::testinput;

// The screen's dots per inch: 96 gives the scale 1, 144 the scale 1.5.
class DocumentWindowTest : public documenttest::DocumentCatalogTest {
protected:
    explicit DocumentWindowTest(int32_t dpi = 96) : dpi_(dpi) {}

    void SetUp() override {
        DocumentCatalogTest::SetUp();
        ti::SetDesktop(("1600x1000@" + std::to_string(dpi_)).c_str());
        app.applicationId = ZTString(u"{5A3C1E27-6C84-4D0A-9B13-72E5A8C4F691}");
        Legacy::SetPlatformApplication(&app);
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        CreateModalModeManager();
        ZTWindowRegistry::Create();
        alerttest::SetUpAlertServices();
        texttest::EnsureTestFace();
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        InstallResourceServices();
        InstallResourceImageServices();
        // The program folder's packages: the hub's and the framework's own.
        ZTResourceManager::Create();
        catalog = ZTDocumentManageModel::Create(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                Win(documents));
        manager = catalog->GetManager();
        // Last: the services installed above bring the desktop's own resolution.
        SPlatformServices services = GetPlatformServices();
        if (dpi_ == 144)
            services.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(144, 96); };
        else
            services.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(96, 96); };
        SetPlatformServices(services);
        ResetScreenScaleForTesting();
    }
    void ReleaseControllers() override {
        if (shown) shown->Close();
        shown.reset();
        if (controller) controller->SetModel(nullptr);
        controller.reset();
        kept.clear();
        catalog.reset();
        if (ZTWindowRegistry* registry = ZTWindowRegistry::Get()) {
            const auto windows = registry->GetAllWindows();
            for (auto it = windows.rbegin(); it != windows.rend(); ++it)
                if ((*it)->GetPlatformWindow()) Legacy::DestroyPlatformWindow((*it)->GetPlatformWindow(), false);
        }
    }
    void TearDown() override {
        DocumentCatalogTest::TearDown();
        alerttest::TearDownAlertServices();
        ZTWindowRegistry::Destroy();
        SetCurrentModalMode(nullptr);
        DestroyModalModeManager();
        DestroyResourceManager();
        SetResourceImageServices(SResourceImageServices{});
        DeleteFontManager();
        SetProgressHooks(SProgressHooks{});
        ResetScreenScaleForTesting();
        Legacy::SetPlatformApplication(nullptr);
        ti::Reset();
    }

    // X(n), Y(n) of the test's own scale.
    int32_t S(int32_t n) const { return int32_t(double(n) * dpi_ / 96.0 + 0.5); }

    // The controller, its window at the size given, its catalog set.
    void MakeWindow(int32_t width = 1000, int32_t height = 700) {
        controller = RDDocumentController::Create();
        controller->GetView()->SetFrame(SRect{0, 0, width, height});
        controller->SetModel(catalog);
        feature = controller->GetFeatureController().get();
    }
    // The documents "<name>" filed under the folder paths given (an empty list files none), registered
    // after the folder trees were made from them.
    void Register(const std::vector<std::pair<std::string, std::vector<std::string>>>& documents_) {
        for (const auto& [name, folders] : documents_) {
            const std::string dir = documents + "/" + name;
            MakeDocument(dir, name);
            EditFacts(dir, [&](SCatalogInfo& info) {
                info.name = std::make_shared<ZTString>(U16(name));
                info.type = std::make_shared<ZTString>("document");
                if (folders.empty()) return;
                info.folderTags = std::make_shared<ZTStringList>();
                for (const auto& f : folders) info.folderTags->push_back(std::make_shared<ZTString>(U16(f)));
            });
        }
        ASSERT_EQ(manager->RemakeFolderTags(manager, nullptr, nullptr), 1);
        window->PumpUntil([&] { return manager->GetFirstRootFolderTag() != nullptr; }, "the new folder tree");
        for (const auto& entry : documents_) {
            const std::string dir = documents + "/" + entry.first;
            SCatalogInfo info;
            InitCatalogInfo(info);
            info.catalogUuid = std::make_shared<ZTString>(U16(entry.first));
            info.uuid = std::make_shared<ZTString>(U16("it-" + entry.first));
            auto document = manager->AddDocument(Win(dir), Win(dir + "/page.qvd"), info, true, 1, false, true, true,
                                                 false, false);
            ASSERT_TRUE(document) << entry.first;
            kept.push_back(document);
        }
    }
    // Searches everything and waits for the search to end with count matches; with loaded, shown in its
    // window, also until the list has loaded them for its cells.
    void Search(int32_t count, bool loaded = false) {
        controller->ApplySearch(ZTDocumentSetAttribute(), nullptr, 1);
        const auto& list = feature->GetDocumentListController();
        window->PumpUntil([&] { return list->GetRunningJobCount() == 0 && !list->IsRestartPending(); }, "the search");
        ASSERT_TRUE(list->GetFindMap());
        ASSERT_EQ(int32_t(list->GetFindMap()->size()), count);
        if (!loaded) return;
        std::vector<int32_t> positions;
        for (int32_t i = 0; i < count; ++i) positions.push_back(i);
        ASSERT_EQ(list->LoadItemsNow(positions, nullptr), 1);
        window->PumpUntil([&] { return controller->GetSetModel()->GetResultCount() == count; },
                          "the documents of the list's cells");
    }
    // Every folder of the tree opened, as a user who expanded the whole tree.
    void OpenTree() {
        const auto model = controller->GetSetModel();
        std::function<void(const ZTFolderTagTrees&)> open = [&](const ZTFolderTagTrees& items) {
            for (const auto& item : items) {
                model->SetTagOpened(item, true);
                open(item->children);
            }
        };
        open(manager->GetFolderTagTrees());
        feature->RebuildFolderTagTree();
        FolderTagTreeRelayout(feature->GetFolderTagTree());
    }
    // The window in a real window of the stand-in, shown headless.
    void ShowInWindow() {
        shown = ZTWindow::Create(SWindowDescription{1, 0x1, 1, 0});
        shown->SetFrame(SRect{100, 100, 1100, 800});
        const auto view = controller->GetView();
        view->SetFrame(shown->GetContentView()->GetBounds());
        shown->GetContentView()->AddSubview(view);
        shown->Show(true);
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 20 && ti::Pump() > 0; ++i) {
        }
        Legacy::DrainPendingMessages(&app);
    }
    // Asked from the window's own view, where its buttons' queries arrive.
    uint32_t Enabled(const ZTIdentifier& command) {
        return feature->GetView()->IsCommandEnabled(command.Get()) != 0 ? 1u : 0u;
    }
    void Execute(const std::shared_ptr<ZTView>& from, const ZTIdentifier& command) {
        from->SendSimpleCommand(command.Get());
    }

    int32_t dpi_;
    Legacy::SPlatformApplication app;
    testkit::ScriptedModal script;
    std::shared_ptr<ZTDocumentManageModel> catalog;
    std::shared_ptr<RDDocumentController> controller;
    RDDocumentFeatureController* feature = nullptr;
    std::vector<std::shared_ptr<ZTDocumentModel>> kept;
    std::shared_ptr<ZTWindow> shown;
};

} // namespace documentwindowtest
