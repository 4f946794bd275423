// The import commands around their conversions: the default folder each dialog opens with, a cancel that
// touches nothing, the product's folder-tag branch written before the runs, runs over folders that hold
// nothing, and the collections' folder checks with their alerts. The dialog and the alerts are answered
// through scripted modal loops; the program's own package gives the layouts and texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

class InfoAreaImportCommands : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        root_.emplace();
        const char* bin = std::getenv("QV_TEST_BIN_DIR");
        ASSERT_TRUE(bin) << "QV_TEST_BIN_DIR is not set";
        DestroyResourceManager();
        InstallResourceServices();
        ZTResourceManager::Create(browsertest::WinPath(std::string(bin) + "/resource"));
        alerts_.emplace();
        CreateApplicationGrayout();
        CreateTimerList();
        CreateViewFactory();
        CreateViewAttachmentFactory();
        CreateWindowFactory();
        CreateWindowAttachmentFactory();
        RegisterStandardViewClasses();
        SetAppPreferenceLocation(PreferenceFolder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("Message"));
    }
    void TearDown() override {
        controller_.reset();
        model_.reset();
        ClearAppPreferenceLocation();
        DestroyWindowFactory();
        DestroyWindowAttachmentFactory();
        DestroyViewAttachmentFactory();
        DestroyViewFactory();
        DestroyTimerList();
        DestroyApplicationGrayout();
        alerts_.reset();
        root_.reset();
        InfoAreaTest::TearDown();
    }
    static std::string Special(int32_t kind) {
        ZTString folder;
        GetSpecialFolderPath(folder, kind);
        return w32c::ToUnixPath(folder.GetView(), true);
    }
    // The dialog answered: its box read, then replaced by the folder (kept when empty) and OK pressed, or
    // cancelled.
    void Dialog(testkit::ScriptedModal& script, uint32_t box, const std::string& folder, bool ok = true) {
        script.Then([this, box, folder, ok](Legacy::SPlatformWindow* record) {
            auto window = ZTWindow::FromPlatformWindow(record);
            ASSERT_TRUE(window);
            ZTString text;
            GetEditBoxText(window->FindViewById(box), text);
            shown_.push_back(U(text));
            if (!folder.empty()) SetEditBoxText(window->FindViewById(box), browsertest::WinPath(folder));
            window->GetFrameView()->SendCommand((ok ? OkCommand : CancelCommand).Get(), 0);
        });
    }
    void Alert(testkit::ScriptedModal& script) {
        script.Then([this](Legacy::SPlatformWindow* record) {
            alerted_.push_back(hubwebviewtest::AlertBoxes::Text(record));
            Legacy::EndModalLoop(record, 1);
        });
    }
    std::string StoreTitles() const {
        const std::string store = ConfiguredDataRoot::Folder(MaterialDBFolder) + "/MaterialFolderTag.mfta";
        if (!fs::exists(store)) return "(none)";
        return testkit::Sqlite3(store, "SELECT group_concat(Title, ',') FROM (SELECT Title FROM TagCloudList ORDER BY _ZT_ID);\n");
    }

    std::optional<ConfiguredDataRoot> root_;
    std::optional<hubwebviewtest::AlertBoxes> alerts_;
    std::vector<std::string> shown_, alerted_;
};

TEST_F(InfoAreaImportCommands, TheDialogsOpenOnTheProductsDefaultFolders) {
    auto c = ControllerWithModel();
    // The material window's attachment may already have written the default tree.
    const std::string titlesBefore = StoreTitles();
    testkit::ScriptedModal script;
    const std::string documents = Special(kSpecialFolderDocumentsAlias);
    const std::string roaming = Special(kSpecialFolderRoamingAppData) + "/VANDREL/Moldrin";
    // Moldrin 3: the first edition folder there, in the order KX, Tor, Fledge.
    fs::create_directories(roaming + "/Fledge/3.0/Settings");
    Dialog(script, 0x2000F, "", false);
    c->ImportMO3Materials();
    fs::create_directories(roaming + "/Tor/3.0/Settings");
    Dialog(script, 0x2000F, "", false);
    c->ImportMO3Materials();
    fs::remove_all(roaming);
    Dialog(script, 0x2000F, "", false);
    c->ImportMO3Materials();
    Dialog(script, 0x20005, "", false);
    c->ImportTAMaterials();
    Dialog(script, 0x2000B, "", false);
    c->ImportMO4Materials();
    Dialog(script, 0x20013, "", false);
    c->ImportToneCollection();
    Dialog(script, 0x20017, "", false);
    c->Import3DCollection();
    const auto w = [](const std::string& unix) { return U(browsertest::WinPath(unix)); };
    EXPECT_EQ(shown_, (std::vector<std::string>{w(roaming + "/Fledge/3.0/Settings"), w(roaming + "/Tor/3.0/Settings"), "",
                                                w(documents + "/Tessard"), w(documents + "/Moldrin"), "", ""}));
    EXPECT_EQ(StoreTitles(), titlesBefore) << "a cancelled dialog touches no folder tag";
    EXPECT_TRUE(alerted_.empty());
}

TEST_F(InfoAreaImportCommands, TessardPreparesItsBranchAndRunsOverEmptyFoldersSilently) {
    auto c = ControllerWithModel();
    testkit::ScriptedModal script;
    const std::string source = testkit::CurrentPrefix() + "/drive_c/Tessard";
    fs::create_directories(source + "/Material");
    fs::create_directories(source + "/QUILVANE");
    Dialog(script, 0x20005, source);
    c->ImportTAMaterials();
    EXPECT_TRUE(alerted_.empty()) << alerted_.front();
    const std::string titles = StoreTitles();
    EXPECT_NE(titles.find("Tessard"), std::string::npos) << titles;
    EXPECT_NE(titles.find("Quilvane"), std::string::npos) << "the family category of the branch: " << titles;
}

// A damaged source is skipped and told once after the last run; a tone that no file plug-in reads fails
// its run, which is told and stops the import before the next run.
TEST_F(InfoAreaImportCommands, SkippedSourcesAreToldAtTheEndAndAFailingRunStopsTheImport) {
    auto c = ControllerWithModel();
    testkit::ScriptedModal script;
    const std::string source = testkit::CurrentPrefix() + "/drive_c/Tessard";
    fs::create_directories(source + "/Tone");
    fs::create_directories(source + "/Material/m");
    std::ofstream(source + "/Tone/bad.tne") << "damaged";
    std::ofstream(source + "/Material/m/info.mfd") << "damaged";
    Dialog(script, 0x20005, source);
    Alert(script);
    c->ImportTAMaterials();
    EXPECT_EQ(alerted_, std::vector<std::string>{U(GetHubModuleText(0x160083))}) << "one notice after both runs";
    // A tone file of the earlier product's form, which needs the missing plug-in.
    const auto written = testkit::RunPython(R"(import struct, sys
path = sys.stdin.readline().strip()
def ls(s):
    b = s.encode('cp932')
    return struct.pack('<H', len(b)) + b
def chunk(body):
    return struct.pack('<I', len(body)) + body
sub = chunk(struct.pack('<I', 7))
open(path, 'wb').write(struct.pack('<IH', 0x00030001, 0) + chunk(struct.pack('<i', 1) + sub) + chunk(ls('dots') + struct.pack('<II', 1, 2)))
print('ok')
)",
                                            {source + "/Tone/good.tne"});
    ASSERT_EQ(written, std::vector<std::string>{"ok"});
    fs::remove(source + "/Tone/bad.tne");
    alerted_.clear();
    Dialog(script, 0x20005, source);
    Alert(script);
    c->ImportTAMaterials();
    EXPECT_EQ(alerted_, std::vector<std::string>{U(GetHubModuleText(0x160082))})
        << "the material run's skipped source is never reached";
}

TEST_F(InfoAreaImportCommands, TheCollectionsFoldersAreCheckedBeforeAnyRun) {
    auto c = ControllerWithModel();
    testkit::ScriptedModal script;
    const std::string base = testkit::CurrentPrefix() + "/drive_c/col";
    const std::string tone = base + "/Material/Settings/Tone/MakerTone";
    // No "MakerTone" folder; then one holding only another maker.
    fs::create_directories(base);
    Dialog(script, 0x20013, base);
    Alert(script);
    c->ImportToneCollection();
    fs::create_directories(tone + "/OTHER");
    Dialog(script, 0x20013, base);
    Alert(script);
    c->ImportToneCollection();
    // With "SAM" the run walks the whole folder: nothing there, no alert.
    fs::create_directories(tone + "/SAM");
    Dialog(script, 0x20013, base);
    c->ImportToneCollection();
    // 3D: a folder inside one named in another case is refused; the exact name is taken.
    const std::string name = U(GetHubModuleText(0x1008B));
    ASSERT_FALSE(name.empty());
    std::string lower = name;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    ASSERT_NE(lower, name);
    fs::create_directories(base + "/" + lower + "/inner");
    Dialog(script, 0x20017, base + "/" + lower + "/inner");
    Alert(script);
    c->Import3DCollection();
    fs::create_directories(base + "/" + name + "/inner");
    Dialog(script, 0x20017, base + "/" + name + "/inner");
    c->Import3DCollection();
    ASSERT_EQ(alerted_.size(), 3u);
    EXPECT_EQ(alerted_[0], U(GetHubModuleText(0x160085)));
    EXPECT_EQ(alerted_[1], U(GetHubModuleText(0x160085)));
    EXPECT_EQ(alerted_[2], U(GetHubModuleText(0x160087)));
}

} // namespace
