#pragma once
// The material window on a configured data root with the program's own resource packages (the window's
// texts, pictures, widths and the default folder tree): packages registered below the user's material
// folder, a window of its own in the test window, the interface language and the job thread the
// window's searches run on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/app/ZTJobThread.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/materials/RDMaterialFeatureController.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "win32compat/kernel/Clock.h"

namespace materialwindowtest {

using namespace infoareatest;

class MaterialWindow : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        UseProgramResources();
    }
    void TearDown() override {
        if (ZTJobThread::Exists()) {
            ZTJobThread::RequestQuit();
            if (messages_) WaitFor([this] { return messages_->jobThreadEnded; }, "the job thread's end");
            ZTJobThread::Destroy();
        }
        messages_.reset();
        DestroyAppRegistry();
        ResetLanguageForTesting();
        SetFolderTagConversion(nullptr);
        InfoAreaServiceTest::TearDown();
    }
    static void Language(int32_t code) {
        ResetLanguageForTesting();
        SetDefaultLanguage(code);
    }
    std::string Materials() const { return ConfiguredDataRoot::Folder(MaterialFolder); }
    static std::string CatalogFile() {
        ZTString common, material, catalog, tags;
        GetMaterialCatalogPaths(common, material, catalog, tags);
        return w32c::ToUnixPath(catalog.GetView(), true);
    }
    // A registered package below the user's material folder.
    std::shared_ptr<ZTMaterialModel> Material(const std::shared_ptr<ZTMaterialManager>& manager, const std::string& name) {
        const std::string dir = Materials() + "/m/" + name;
        SPackageSpec spec;
        spec.uuid = "cat-" + name;
        spec.name = name;
        spec.groupUuid = "g-" + name;
        spec.itemUuid = "i-" + name;
        MakePackage(dir, spec);
        return manager->FindOrCreateModel(browsertest::WinPath(dir), ZTString(), 1, 0);
    }
    // A material window of its own, attached to a container view in the window.
    std::shared_ptr<RDMaterialFeatureController> Feature() {
        auto feature = RDMaterialFeatureController::Create();
        auto view = feature->GetView();
        view->SetFrame(SRect{0, 0, 760, 560});
        window_->AddSubview(view);
        return feature;
    }
    std::optional<apptest::TestMessageWindow> messages_;
    static int32_t Enabled(const std::shared_ptr<ZTPushButton>& button) { return button && button->IsEnabled() ? 1 : 0; }
    // Handles the thread's messages until the predicate holds; past the limit on the stand-in's clock the
    // test fails, naming what it waited for.
    // Handles the thread's messages until the predicate holds or the limit passes (then the test fails,
    // naming what it waited for). The job thread's work is real, so the wait runs on the real clock.
    bool WaitFor(const std::function<bool()>& done, const char* awaited, uint64_t limitMs = 30000) {
        if (!messages_) StartJobThread();
        return messages_->PumpUntil(
            [&] {
                Pump();
                return done();
            },
            awaited, limitMs);
    }
    // The job thread, its reports delivered through an application window of the test's own.
    void StartJobThread() {
        // The searches' jobs run on real threads: their waits are on the real clock.
        w32c::clock::DisableTestClock();
        if (!messages_) {
            messages_.emplace();
            messages_->runPostedHandlers = true;
        }
        if (!ZTJobThread::Exists()) ZTJobThread::Create();
    }
    // The program's packages with the hub's module switch set as given.
    static void UseProgramResourcesWithModuleSwitch(bool on) {
        const char* bin = std::getenv("QV_TEST_BIN_DIR");
        const char* source = std::getenv("QV_SOURCE_DIR");
        ASSERT_TRUE(bin && source) << "QV_TEST_BIN_DIR and QV_SOURCE_DIR are needed";
        const std::string root = testkit::CurrentPrefix(), target = root + "/switched-resource", hub = root + "/hub-src";
        std::filesystem::remove_all(target);
        std::filesystem::remove_all(hub);
        std::filesystem::copy(std::string(bin) + "/resource", target, std::filesystem::copy_options::recursive);
        std::filesystem::copy(std::string(source) + "/resources/hub", hub, std::filesystem::copy_options::recursive);
        std::string strings = browsertest::ReadText(hub + "/common/strings.txt");
        const std::string line = "0x200001 = 1";
        const size_t at = strings.find(line);
        ASSERT_NE(at, std::string::npos) << "the hub's strings hold the module switch";
        strings.replace(at, line.size(), on ? "0x200001 = 1" : "0x200001 = 0");
        browsertest::WriteText(hub + "/common/strings.txt", strings);
        ASSERT_TRUE(testkit::RunProgram({std::string(bin) + "/respack", hub, target})) << "respack failed";
        DestroyResourceManager();
        InstallResourceServices();
        ZTResourceManager::Create(browsertest::WinPath(target));
    }
};

} // namespace materialwindowtest
