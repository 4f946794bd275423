// The import commands around their conversions: the default folder each dialog opens with, a cancel that
// touches nothing, the product's folder-tag branch written before the runs, runs over folders that hold
// nothing, and the collections' folder checks with their alerts; then each product's import end to end, its
// catalog rows and markers. The dialog and the alerts are answered through scripted modal loops; the
// program's own package gives the layouts and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "hub/app/RDApplication.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/tests/ApplicationCommandKit.h"
#include "hub/tests/ConversionKit.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "hub/tests/SourceFolderDialogKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"
#include "testkit/TestModels.h"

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

// The application menu's five import commands reach their imports through the main window: each opens
// its source folder dialog (cancelled here).
TEST_F(InfoAreaImportCommands, TheMenusImportCommandsOpenTheirDialogsThroughTheMainWindow) {
    RDApplication application(nullptr);
    auto main = CreateMainViewController();
    auto view = main->GetView();
    view->SetFrame(SRect{0, 0, 800, 600});
    window_->AddSubview(view);
    application.SetMainViewController(main);
    Pump();
    {
        testkit::ScriptedModal script;
        const std::pair<const char*, uint32_t> commands[] = {{"filematerialconvertillust", 0x20005},
                                                             {"filematerialconvertcomic4", 0x2000B},
                                                             {"filematerialconvertcomic3", 0x2000F},
                                                             {"filematerialconverttone", 0x20013},
                                                             {"filematerialconvert3d", 0x20017}};
        for (const auto& [name, box] : commands) {
            SCOPED_TRACE(name);
            const size_t before = shown_.size();
            Dialog(script, box, "", false);
            hubtest::ExecuteCommand(application, name);
            EXPECT_EQ(shown_.size(), before + 1) << "the import's dialog did not open";
        }
    }
    EXPECT_TRUE(alerted_.empty());
    view->RemoveFromParent();
    application.SetMainViewController(nullptr);
}

// Each import's dialog cancelled with its own Cancel button, over a source the import would take:
// the dialog ends and nothing is imported.
TEST_F(InfoAreaImportCommands, EachDialogsCancelButtonImportsNothing) {
    auto c = ControllerWithModel();
    const std::string titlesBefore = StoreTitles();
    const std::string source = testkit::CurrentPrefix() + "/drive_c/Source";
    fs::create_directories(source + "/Material");
    fs::create_directories(source + "/QUILVANE");
    const struct {
        const char* import;
        void (RDInfoAreaController::*run)();
        uint32_t box;
    } cases[] = {{"Tessard", &RDInfoAreaController::ImportTAMaterials, 0x20005},
                 {"Moldrin 4", &RDInfoAreaController::ImportMO4Materials, 0x2000B},
                 {"Moldrin 3", &RDInfoAreaController::ImportMO3Materials, 0x2000F},
                 {"tone collection", &RDInfoAreaController::ImportToneCollection, 0x20013},
                 {"3D collection", &RDInfoAreaController::Import3DCollection, 0x20017}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.import);
        bool ended = false;
        {
            testkit::ScriptedModal script;
            script.Then([&](Legacy::SPlatformWindow* record) {
                auto window = ZTWindow::FromPlatformWindow(record);
                ASSERT_TRUE(window);
                SetEditBoxText(window->FindViewById(k.box), browsertest::WinPath(source));
                ended = hubtest::ClickSourceFolderCancel(record, [this] { Pump(); });
            });
            ((*c).*k.run)();
            Pump();
        }
        EXPECT_TRUE(ended) << "the Cancel button left the dialog running";
        EXPECT_EQ(StoreTitles(), titlesBefore) << "nothing imported";
    }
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

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

// Where a case's source lies: below a special folder of the user, as the command's default, or below the test's
// drive, typed into the dialog.
constexpr int32_t kTypedFolder = -1;

struct SPlugInCopy {
    const char* name;
    const char* extension;
    std::vector<std::string> script;  // "{layer}" stands for a picture written for the plug-in
};

struct SProductCase {
    const char* name;
    void (RDInfoAreaController::*command)();
    uint32_t box;
    int32_t place;
    // In the texts below, "{3D}" stands for the 3D collection folder's name.
    const char* folder;  // below the place
    // The source writer's lines, paths relative to the folder; "{models}" stands for Debian's test models.
    std::vector<std::string> sources;
    std::vector<SPlugInCopy> plugIns;
    const char* rows;  // the catalog's material rows
    std::vector<std::string> markers;  // every marker left below the folder, relative
    std::vector<uint32_t> alerts;
    // Escape is held down from the moment this file stands below the folder; empty: never.
    const char* escapeOnce;
};

void PrintTo(const SProductCase& c, std::ostream* out) { *out << c.name; }

// The file whose arrival presses Escape for the progress of the runs.
std::string g_escapeOnce;
bool IsEscapeDown() { return !g_escapeOnce.empty() && fs::exists(g_escapeOnce); }

std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
    for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += by.size()) text.replace(at, mark.size(), by);
    return text;
}

// The import commands end to end over the controller's own material manager: the converters' layer kinds and
// the scripted file plug-in set up around it, the sources written where each command looks for them, the dialog
// accepted, then the catalog read row by row, the markers beside the sources and the alerts.
class InfoAreaImportRuns : public InfoAreaImportCommands, public ::testing::WithParamInterface<SProductCase> {
protected:
    void SetUp() override {
        InfoAreaImportCommands::SetUp();
        previousVersion_ = GetCurrentCatalogVersion();
        SetCurrentCatalogVersion(Z("2.1.1"));
        // The packer's brief folders live below it.
        SetUpTemporaryRoot(ZTString("{2F6A9D13-58C4-4B07-A3E9-7D1B0C5E46F2}"));
        kinds_.emplace();
        plugIns_.emplace();
        g_escapeOnce.clear();
        SProgressHooks hooks;
        hooks.isEscapeDown = &IsEscapeDown;
        SetProgressHooks(hooks);
    }
    void TearDown() override {
        // The material lists go before the kinds their materials were made with.
        controller_.reset();
        model_.reset();
        SetProgressHooks(SProgressHooks{});
        plugIns_.reset();
        kinds_.reset();
        ReleaseTemporaryRoot();
        SetCurrentCatalogVersion(previousVersion_);
        InfoAreaImportCommands::TearDown();
    }
    static std::string Expanded(const std::string& text) {
        return Replaced(Replaced(text, "{3D}", U(GetHubModuleText(0x1008B))), "{models}", testkit::kAssimpModels);
    }
    std::string SourceFolder(const SProductCase& c) const {
        const std::string base = c.place == kTypedFolder ? testkit::CurrentPrefix() + "/drive_c" : Special(c.place);
        return base + "/" + Expanded(c.folder);
    }
    // The markers below the folder, relative, sorted, with the package paths they hold.
    static std::vector<std::pair<std::string, std::string>> Markers(const std::string& folder) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file() || name.rfind("preConversion", 0) != 0 || e.path().extension() != ".pcf") continue;
            std::ifstream in(e.path());
            out.emplace_back(fs::relative(e.path(), folder).string(),
                             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    std::optional<importtest::ConversionKinds> kinds_;
    std::optional<importtest::TestFilePlugIns> plugIns_;
    ZTString previousVersion_;
};

TEST_P(InfoAreaImportRuns, TheAcceptedFolderBecomesOneRowAndOneMarkerPerSource) {
    const SProductCase& c = GetParam();
    auto controller = ControllerWithModel();
    const std::string folder = SourceFolder(c);
    const std::string layer = testkit::CurrentPrefix() + "/layer.png";
    std::vector<std::string> lines{"picture|" + layer + "|40|30|0|0|0"};
    for (const std::string& source : c.sources) {
        if (source.find("{models}") != std::string::npos && !fs::exists(testkit::kAssimpModels))
            GTEST_SKIP() << "Debian's assimp-testmodels are not installed";
        const size_t bar = source.find('|');
        lines.push_back(source.substr(0, bar + 1) + folder + "/" + Expanded(source.substr(bar + 1)));
    }
    ASSERT_EQ(testkit::RunPython(importtest::kSourceWriter, lines), std::vector<std::string>{"ok"});
    for (const SPlugInCopy& p : c.plugIns) {
        std::vector<std::string> script;
        for (const std::string& line : p.script) script.push_back(Replaced(line, "{layer}", layer));
        plugIns_->Add(p.name, p.extension, script);
    }
    plugIns_->Start();

    if (*c.escapeOnce) g_escapeOnce = folder + "/" + c.escapeOnce;
    testkit::ScriptedModal script;
    const bool typed = c.place == kTypedFolder;
    Dialog(script, c.box, typed ? folder : "");
    for (size_t i = 0; i < c.alerts.size(); ++i) Alert(script);
    ((*controller).*c.command)();

    EXPECT_EQ(shown_, std::vector<std::string>{typed ? "" : U(browsertest::WinPath(folder))}) << "the default folder";
    std::vector<std::string> alerts;
    for (uint32_t id : c.alerts) alerts.push_back(U(GetHubModuleText(id)));
    EXPECT_EQ(alerted_, alerts);
    const std::string catalog = ConfiguredDataRoot::Folder(MaterialDBFolder) + "/CatalogMaterial.cmdb";
    EXPECT_EQ(importtest::MaterialRows(catalog), Expanded(c.rows));
    // Each package named by exactly one marker beside its source, and no marker without a package.
    const auto markers = Markers(folder);
    std::vector<std::string> names, named;
    for (const auto& [name, package] : markers) {
        names.push_back(name);
        named.push_back(package);
    }
    std::vector<std::string> expected;
    for (const std::string& marker : c.markers) expected.push_back(Expanded(marker));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    std::vector<std::string> packages;
    for (const std::string& p : importtest::PackageFolders(ConfiguredDataRoot::Folder(MaterialFolder)))
        packages.push_back(U(browsertest::WinPath(p)));
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, packages);
}

const std::vector<SPlugInCopy> kPlugIns{{"tone", "tne", {"raster dots {layer}"}},
                                        {"comic", "mfd", {"raster a {layer}", "raster b {layer}"}},
                                        {"page", "mpz", {"frame f1"}}};

const SProductCase kProductCases[] = {
    // Every run of the product, the family's two included; a tone's tag keeps every folder below the run's
    // folder, an information file's drops its own; the family runs write materials that may not be uploaded.
    {"Tessard", &RDInfoAreaController::ImportTAMaterials, 0x20005, kSpecialFolderDocumentsAlias, "Tessard",
     {"tone|Tone/網/dots.tne|網点", "tone|Tone/plain.tne|plain", "info|Material/Set/表紙/info.mfd|8|表紙|cover.png",
      "picture|Material/Set/表紙/cover.png|64|32|10|120|240", "info|QUILVANE/Quilvane素材/fam/info.mfd|8|家族|f.png",
      "picture|QUILVANE/Quilvane素材/fam/f.png|16|16|1|2|3", "tone|QUILVANE/Quilvane素材/tones/t.tne|famtone"},
     kPlugIns,
     "famtone|image|0|1|Resizable|Tessard:Quilvane素材:tones\n"
     "plain|image|1|1|Resizable|Tessard:トーン\n"
     "家族|image|0|1|Resizable|Tessard:Quilvane素材\n"
     "網点|image|1|1|Resizable|Tessard:トーン:網\n"
     "表紙|image|1|1|Resizable|Tessard:素材:Set\n",
     {"Tone/網/preConversion_dots.pcf", "Tone/preConversion_plain.pcf", "Material/Set/表紙/preConversion.pcf",
      "QUILVANE/Quilvane素材/fam/preConversion.pcf", "QUILVANE/Quilvane素材/tones/preConversion_t.pcf"},
     {},
     ""},
    // A comic material read by the plug-in, a page template, a damaged information file told once at the end.
    {"Moldrin4", &RDInfoAreaController::ImportMO4Materials, 0x2000B, kSpecialFolderDocumentsAlias, "Moldrin",
     {"tone|Tone/a.tne|トーンA", "info|Material/コマ素材/info.mfd|4|二枚|", "text|Material/damaged/info.mfd|damaged",
      "page|Page/p/p.mpz|コマ", "tone|QUILVANE/Quilvane素材/x.tne|家族トーン"},
     kPlugIns,
     "コマ|frame_template|1|1|LayerMaskClipping,PageTemplate,Panel,VectorLayer|Moldrin 4:ページ\n"
     "トーンA|image|1|1|Resizable|Moldrin 4:トーン\n"
     "二枚|image|1|1|MultiLayer,OtherLayer|Moldrin 4:素材\n"
     "家族トーン|image|0|1|Resizable|Moldrin 4:Quilvane素材\n",
     {"Tone/preConversion_a.pcf", "Material/コマ素材/preConversion.pcf", "Page/p/preConversion.pcf",
      "QUILVANE/Quilvane素材/preConversion_x.pcf"},
     {0x160083},
     ""},
    // The page run fails at an empty page: told, no package for it, the family runs never start.
    {"Moldrin4StoppedByAFailingPage", &RDInfoAreaController::ImportMO4Materials, 0x2000B,
     kSpecialFolderDocumentsAlias, "Moldrin",
     {"tone|Tone/a.tne|a", "info|Material/m/info.mfd|8|m|m.png", "picture|Material/m/m.png|20|10|5|5|5",
      "page|Page/blank/q.mpz|", "tone|QUILVANE/Quilvane素材/x.tne|x"},
     {{"tone", "tne", {"raster dots {layer}"}}, {"blank", "mpz", {"canvas 64 48"}}},
     "a|image|1|1|Resizable|Moldrin 4:トーン\n"
     "m|image|1|1|Resizable|Moldrin 4:素材\n",
     {"Tone/preConversion_a.pcf", "Material/m/preConversion.pcf"},
     {0x160082},
     ""},
    // Cancelled in the material run, after the tone run: silent, the tone stays, no later run starts.
    {"Moldrin4CancelledInItsMaterialRun", &RDInfoAreaController::ImportMO4Materials, 0x2000B,
     kSpecialFolderDocumentsAlias, "Moldrin",
     {"tone|Tone/a.tne|a", "info|Material/m/info.mfd|8|m|m.png", "picture|Material/m/m.png|20|10|5|5|5",
      "page|Page/p/p.mpz|p", "tone|QUILVANE/Quilvane素材/x.tne|x"},
     kPlugIns,
     "a|image|1|1|Resizable|Moldrin 4:トーン\n",
     {"Tone/preConversion_a.pcf"},
     {},
     "Tone/preConversion_a.pcf"},
    // No family runs for this version, whatever its folder holds.
    {"Moldrin3", &RDInfoAreaController::ImportMO3Materials, 0x2000F, kSpecialFolderRoamingAppData,
     "VANDREL/Moldrin/KX/3.0/Settings",
     {"tone|Tone/t/t3.tne|t3", "info|Material/m/info.mfd|8|絵|e.png", "picture|Material/m/e.png|30|20|9|8|7",
      "page|Page/p.mpz|頁", "tone|QUILVANE/Quilvane素材/no.tne|no"},
     kPlugIns,
     "t3|image|1|1|Resizable|Moldrin 3:トーン:t\n"
     "絵|image|1|1|Resizable|Moldrin 3:素材\n"
     "頁|frame_template|1|1|LayerMaskClipping,PageTemplate,Panel,VectorLayer|Moldrin 3:ページ\n",
     {"Tone/t/preConversion_t3.pcf", "Material/m/preConversion.pcf", "Page/preConversion.pcf"},
     {},
     ""},
    // The whole "MakerTone" folder once a "SAM" folder stands in it; nothing outside it.
    {"ToneCollection", &RDInfoAreaController::ImportToneCollection, 0x20013, kTypedFolder, "Collections/Tones",
     {"tone|Material/Settings/Tone/MakerTone/SAM/網/s.tne|SAM網", "tone|Material/Settings/Tone/MakerTone/OTHER/o.tne|other",
      "tone|Material/Settings/Tone/outside.tne|outside"},
     kPlugIns,
     "SAM網|image|0|1|Resizable|トーンコレクション:SAM:網\n"
     "other|image|0|1|Resizable|トーンコレクション:OTHER\n",
     {"Material/Settings/Tone/MakerTone/SAM/網/preConversion_s.pcf",
      "Material/Settings/Tone/MakerTone/OTHER/preConversion_o.pcf"},
     {},
     ""},
    // Only the collection's model files: no OBJ model.
    {"Collection3D", &RDInfoAreaController::Import3DCollection, 0x20017, kTypedFolder, "Collections/Models",
     {"copy|Material/Settings/{3D}/car/boxuv.lwo|{models}/LWO/LWO2/boxuv.lwo",
      "copy|Material/Settings/{3D}/simple_cube.lwo|{models}/LWS/simple_cube.lwo", "obj|Material/Settings/{3D}/box.obj"},
     {},
     "boxuv|other_3dmodel|0|1|3DItem|3Dコレクション:car\n"
     "simple_cube|other_3dmodel|0|1|3DItem|3Dコレクション\n",
     {"Material/Settings/{3D}/car/preConversion_boxuv.pcf", "Material/Settings/{3D}/preConversion_simple_cube.pcf"},
     {},
     ""},
};

INSTANTIATE_TEST_SUITE_P(Products, InfoAreaImportRuns, ::testing::ValuesIn(kProductCases),
                         [](const ::testing::TestParamInfo<SProductCase>& info) { return std::string(info.param.name); });

} // namespace
