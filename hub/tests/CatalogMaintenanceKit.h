/*
 * Gives catalog maintenance tests a fixture that builds its main view controller on first use and
 * lets them check a command from two sides. A test queues box answers first, asks for the
 * information area, runs a command, then compares the recorded alerts with what the catalog files
 * on disk hold. The managers are reached through that controller, so they exist only after the
 * area was asked for. Setup and teardown mirror each other, because the controller depends on the
 * data root, the strings and the progress registry.
 */
#pragma once
// The information area of a main view controller on a configured data root, for the catalog maintenance
// commands: real packages and catalogs (read back with the sqlite3 tool), the hub's and the framework's
// strings of the commands, alert boxes answered by script (their texts recorded, and whether a progress
// window still blocked the commands when each one showed), the progress window registry, and the test
// clock moved on whenever a catalog write begins, so that the three-second progress windows open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/tests/DrainAnswersKit.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Clock.h"

namespace infoareatest {

namespace fs = std::filesystem;

// One alert as it showed.
struct SShownAlert {
    std::string text;
    // Sampled while the box is still up, before its modal loop is ended, so it tells the state at
    // that moment and not after the command.
    bool progressOpen = false;
};

class CatalogMaintenanceTest : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        root_.emplace();
        alerts_.emplace();
        auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:1");
        // These entries are laid over the base strings, so an id present in both takes the text
        // given here.
        for (const auto& [id, text] : std::map<uint32_t, std::string>{
                 {0x100a6, "q-material-rebuild"}, {0x100a7, "material-rebuild-failed"},
                 {0x100a8, "Rebuilding materials"}, {0x100a9, "material-rebuilt"},
                 {0x100aa, "material-rebuilt-with-errors"}, {0x100af, "q-document-rebuild"},
                 {0x100b0, "document-rebuild-failed"}, {0x100b1, "Rebuilding documents"},
                 {0x100b2, "document-rebuilt"}, {0x100b3, "document-rebuilt-with-errors"},
                 {0x100b4, "q-document-folders"}, {0x100b5, "document-folders-failed"},
                 {0x100b6, "Remaking document folders"}, {0x100b7, "document-folders-remade"},
                 {0x100b8, "q-initialize"}, {0x100b9, "initialize-failed"}, {0x100ba, "Initializing"},
                 {0x100ab, "q-material-folders"}, {0x100ac, "material-folders-failed"},
                 {0x100ad, "Remaking material folders"}, {0x100ae, "material-folders-remade"},
                 {0x160078, "Choose a backup"}, {0x10087, "Backup|*.tar"}, {0x160079, "Unpacking"},
                 {0x16007a, "q-restore"}, {0x16007b, "restore-failed"}, {0x16008c, "Migrating"},
                 {0x16008d, "Choose where to back up"}, {0x16008e, "Packing"}, {0x16008f, "backup-failed"},
                 {0x160090, "backup-written"}, {0x1600E1, "backup-uncarried %d"},
                 {0x160060, "main-data-missing"}})
            strings[id] = text;
        browsertest::InstallPackages({}, strings);
        // The framework's own package: the default folder-tag trees need its names and pictures.
        const std::string common = testkit::CurrentPrefix() + "/resource/other";
        // QV_TEST_BIN_DIR must be set, as a std::string cannot be built from a null pointer.
        // Without overwrite_existing the copy would throw when the target is already there.
        fs::copy_file(std::string(std::getenv("QV_TEST_BIN_DIR")) + "/resource/other/" + kFrameworkModuleGuid,
                      common + "/" + kFrameworkModuleGuid, fs::copy_options::overwrite_existing);
        // The manager is replaced only after the package is copied, so the new one starts on the
        // completed resource folder.
        DestroyResourceManager();
        InstallResourceServices();
        ZTResourceManager::Create(browsertest::WinPath(testkit::CurrentPrefix() + "/resource"));
        ZTProgressWindow::Create();
    }
    void TearDown() override {
        // Disconnected first, so that a catalog write begun during teardown no longer moves the
        // clock.
        writeBegins_.disconnect();
        controller_.reset();
        // main_ is null when a test never called Area(). The view leaves the window before its
        // controller is released.
        if (main_) main_->GetView()->RemoveFromParent();
        main_.reset();
        model_.reset();
        ZTProgressWindow::Destroy();
        alerts_.reset();
        root_.reset();
        InfoAreaTest::TearDown();
    }

    // The main view controller in the window; its information area works on the data root's catalogs.
    RDInfoAreaController& Area() {
        // Built once per test: later calls return the same controller, and the clock handler is
        // not connected a second time.
        if (!main_) {
            main_ = CreateMainViewController();
            main_->GetView()->SetFrame(SRect{0, 0, 1000, 700});
            window_->AddSubview(main_->GetView());
            Pump();
            // Materials() reads main_, so this works only after the assignment above. With no
            // manager the clock handler is simply not connected.
            const auto manager = Materials();
            if (manager)
                writeBegins_ = manager->ConnectEvent(CatalogWriteBeginEvent.Get(), [](ZTEvent&) {
                    // Each write begun adds 4000, which passes the three-second limit by itself;
                    // two writes add 8000.
                    w32c::clock::Advance(4000);
                    return 0u;
                });
        }
        return *main_->GetInfoAreaController();
    }
    // Null before Area() has run or when there is no model. It is looked up on each call, so no
    // stale manager is kept.
    std::shared_ptr<ZTMaterialManager> Materials() {
        const auto model = main_ ? main_->GetInfoAreaController()->GetMaterialManageModel() : nullptr;
        return model ? model->GetManager() : nullptr;
    }
    std::shared_ptr<ZTDocumentManager> Documents() {
        const auto model = main_ ? main_->GetInfoAreaController()->GetDocumentManageModel() : nullptr;
        return model ? model->GetManager() : nullptr;
    }

    // Scripted answers, in order: each alert's text is recorded and the box ended with the command.
    void Answer(std::initializer_list<const ZTIdentifier*> commands) {
        // One step is queued per command, so two commands answer two boxes. The step keeps the
        // pointer, so the identifier must outlive it.
        for (const ZTIdentifier* command : commands)
            script_.Then([this, command](Legacy::SPlatformWindow* record) {
                // The text is read before the loop ends, while the box still exists.
                shown_.push_back({hubwebviewtest::AlertBoxes::Text(record), ZTCommandDispatcher::IsBlocked()});
                Legacy::EndModalLoop(record, intptr_t(command->Get()));
            });
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (const auto& alert : shown_) out.push_back(alert.text);
        return out;
    }

    static std::string MaterialRoot() { return ConfiguredDataRoot::Folder(MaterialFolder); }
    static std::string MaterialDB() { return ConfiguredDataRoot::Folder(MaterialDBFolder); }
    static std::string DocumentRoot() { return ConfiguredDataRoot::Folder(DocumentFolder); }
    static std::string DocumentsFolder() {
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderDocumentsAlias);
        return w32c::ToUnixPath(folder.GetView(), true);
    }
    // Needs Area() to have run, since the manager is used without a null check.
    std::string MaterialCatalog() {
        ZTString path;
        Materials()->GetCatalogPath(path);
        return w32c::ToUnixPath(path.GetView(), true);
    }
    // Takes the path from the configuration and not from a manager, so it also works before
    // Area().
    std::string DocumentCatalog() {
        ZTString common, catalog, tags;
        GetDocumentCatalogPaths(common, catalog, tags);
        return w32c::ToUnixPath(catalog.GetView(), true);
    }
    // Queries the file with a separate tool, so it sees what reached the disk, not what a manager
    // holds in memory.
    std::string MaterialSql(const std::string& sql) { return testkit::Sqlite3(MaterialCatalog(), sql + "\n"); }
    std::string DocumentSql(const std::string& sql) { return testkit::Sqlite3(DocumentCatalog(), sql + "\n"); }

    // A material package of one image item; a content id makes it a downloaded one.
    static void Material(const std::string& relative, const std::string& uuid, const std::string& contentId = "") {
        SPackageSpec spec;
        spec.uuid = uuid;
        spec.name = uuid;
        // Ids derive from the uuid: "m1" gives group "g-m1" and item "i-m1", so packages with
        // different uuids do not share them.
        spec.groupUuid = "g-" + uuid;
        spec.itemUuid = "i-" + uuid;
        MakePackage(MaterialRoot() + "/" + relative, spec);
        if (contentId.empty()) return;
        ZTCatalogData d;
        ZTString folder = browsertest::WinPath(MaterialRoot() + "/" + relative);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        d.GetCatalogElement()->contentId = Z(contentId);
        ASSERT_TRUE(d.Save());
    }
    // A folder the rebuilds cannot register.
    static void Broken(const std::string& dir) {
        fs::create_directories(dir);
        // An unclosed tag: the catalog file exists but is not well-formed XML.
        browsertest::WriteText(dir + "/catalog.xml", "<not a catalog");
    }
    // A missing file reads as an empty string, just like an empty one; FileState tells them apart.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string FileState(const std::string& path) {
        // Checked first, because exists() is also true for a folder.
        if (fs::is_directory(path)) return "folder";
        if (!fs::exists(path)) return "none";
        return Read(path);
    }

    std::optional<ConfiguredDataRoot> root_;
    std::optional<hubwebviewtest::AlertBoxes> alerts_;
    std::shared_ptr<RDMainViewController> main_;
    testkit::ScriptedModal script_;
    // Grows through the whole test and is not cleared between commands.
    std::vector<SShownAlert> shown_;
    boost::signals2::scoped_connection writeBegins_;
};

} // namespace infoareatest
