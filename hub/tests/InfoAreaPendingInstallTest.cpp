// The packages waiting in the material install folders brought in through the invoker: registered in the
// catalog (read back with the sqlite3 tool) after the framework's notice, the lists told to reload once the
// progress window is gone, also when nothing waited; and the start's carry-over flag deciding which
// install folder counts as the user's.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTOperationRecord.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/SharedMaterialInstallation.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tags/FolderTagTreeLookups.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/settings/ZTAppRegistry.h"
#include "hub/import/RDInfoAreaInvokers.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/materials/RDSharedMaterialFolder.h"
#include "hub/services/RDServiceState.h"
#include "hub/tests/CatalogMaintenanceKit.h"

namespace {

using namespace infoareatest;

class InfoAreaPendingInstall : public CatalogMaintenanceTest {
protected:
    void SetUp() override {
        CatalogMaintenanceTest::SetUp();
        // The packed catalog documents are written through brief folders.
        SetUpTemporaryRoot(ZTString("{8D41C2A7-3E95-4B6F-A0D8-17C5E9B2F364}"));
        common_ = testkit::CurrentPrefix() + "/common/Install";
        fs::create_directories(common_ + "/Delete");
        SetNamedString(CommonInstallFolder.Get(), browsertest::WinPath(common_));
        SetNamedString(CommonInstallDeleteFolder.Get(), browsertest::WinPath(common_ + "/Delete"));
    }
    void TearDown() override {
        reloads_.disconnect();
        SetMaterialCatalogNew(0);
        CatalogMaintenanceTest::TearDown();
        ReleaseTemporaryRoot();
    }

    // The area with the reloads of its material lists counted, and whether a progress window still
    // blocked the commands at each.
    std::weak_ptr<ZTController> Watched() {
        RDInfoAreaController& area = Area();
        EXPECT_TRUE(Materials()) << "the area has its material manager";
        if (Materials())
            reloads_ = Materials()->ConnectEvent(MaterialsReloadEvent.Get(), [this](ZTEvent&) {
                reloadBlocked_.push_back(ZTCommandDispatcher::IsBlocked());
                return 0u;
            });
        return area.GetSelf();
    }
    // A package an installer left for every user, its documents packed.
    void Shared(const std::string& group, const std::string& uuid) {
        const std::string dir = common_ + "/" + group + "/" + uuid;
        fs::create_directories(dir);
        browsertest::WriteText(dir + "/data.bin", "payload " + uuid);
        ZTCatalogData d;
        ASSERT_TRUE(d.CreateCatalog(browsertest::WinPath(dir), Z(uuid), 0, Z("Cat " + uuid), Z("2.0.2")));
        Q4TCatalogGroup* g = d.AddGroup(nullptr, Z("Group"), Z("material"), false);
        g->uuid = Z("g-" + uuid);
        Q4TCatalogItem* item = d.AddItem(g, Z("Item " + uuid), Z("tone"), false);
        item->uuid = Z("i-" + uuid);
        auto data = std::make_shared<ZTStringList>();
        data->push_back(std::make_shared<ZTString>(Z(".\\data.bin")));
        ASSERT_EQ(d.AddFileRefs(item, 0, data, 0), 1);
        ASSERT_TRUE(d.Save());
        ZTCatalogData packed;
        const ZTString folder = browsertest::WinPath(dir);
        ASSERT_EQ(packed.Open(&folder, 1, ZTString()), 1);
        ASSERT_TRUE(packed.SavePacked());
    }
    // "catalog uuid|alias" of every row.
    std::string Rows() {
        const std::string out = testkit::Sqlite3(MaterialCatalog(),
                                                 "SELECT m.CatalogUuid || '|' || c.MaterialAlias FROM MaterialModifier m "
                                                 "JOIN CatalogMetaData c ON c.ModifierID = m._ZT_ID ORDER BY 1;\n",
                                                 true);
        return out.find("no such table") != std::string::npos ? "" : out;
    }
    static std::string Notice() {
        ZTString text;
        GetResourceString(text, 0x390001, GetFrameworkResource());
        return U(text);
    }

    // The shared folder the build put beside the program recorded as the family's common folder, and the
    // samples waiting there installed after the notice.
    void InstallShippedSamples() {
        ZTString program;
        GetSpecialFolderPath(program, kSpecialFolderProgramAlias);
        const std::string shared = w32c::ToUnixPath(program.GetView(), true) + "/Common";
        ASSERT_TRUE(fs::is_directory(shared + "/Material/Install/Samples")) << shared;
        EXPECT_EQ(U(GetProgramSharedFolder()), U(browsertest::WinPath(shared)));
        const ZTString registry(".:VANDREL:Quilvane:InstallPath");
        ASSERT_TRUE(RecordProgramSharedFolder(registry));
        EXPECT_TRUE(RecordProgramSharedFolder(registry)) << "a record that stands is kept";
        DestroyAppRegistry();
        CreateAppRegistry(registry);
        ZTString common;
        ASSERT_TRUE(GetCommonMaterialFolder(common));
        EXPECT_EQ(U(common), U(browsertest::WinPath(shared + "/Material")));
        // As the start registers the common folders from the registry.
        SetNamedString(CommonMaterialFolder.Get(), common);
        SetNamedString(CommonInstallFolder.Get(), browsertest::WinPath(shared + "/Material/Install"));
        SetNamedString(CommonInstallDeleteFolder.Get(), browsertest::WinPath(shared + "/Material/Install/Delete"));

        const auto area = Watched();
        Answer({&OkCommand});
        EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
        EXPECT_EQ(Shown(), std::vector<std::string>{Notice()});
    }

    std::string common_;
    boost::signals2::scoped_connection reloads_;
    std::vector<bool> reloadBlocked_;
};

TEST_F(InfoAreaPendingInstall, EmptyInstallFoldersShowNothingAndStillReloadTheLists) {
    const auto area = Watched();
    EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
    EXPECT_TRUE(Shown().empty()) << "no notice without work";
    EXPECT_EQ(reloadBlocked_, std::vector<bool>{false}) << "one reload";
    EXPECT_EQ(Rows(), "");
}

TEST_F(InfoAreaPendingInstall, AWaitingPackageIsRegisteredAfterTheNoticeAndTheListsReloadOnceItsWindowIsGone) {
    Shared("Tones", "aa01");
    Shared("Tones", "aa02");
    const auto area = Watched();
    Answer({&OkCommand});
    EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
    ASSERT_FALSE(Notice().empty());
    EXPECT_EQ(Shown(), std::vector<std::string>{Notice()});
    EXPECT_EQ(Rows(), "aa01|2\naa02|2\n");
    ZTString install;
    GetMaterialInstallFolder(install);
    EXPECT_TRUE(fs::exists(w32c::ToUnixPath(install.GetView(), true) + "/Tones/aa01/data.bin"));
    EXPECT_EQ(reloadBlocked_, std::vector<bool>{false}) << "the progress window closed before the reload";

    // Nothing waits any more: no notice, the same rows, the lists reloaded again.
    EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Rows(), "aa01|2\naa02|2\n");
    EXPECT_EQ(reloadBlocked_.size(), 2u);
}

TEST_F(InfoAreaPendingInstall, AfterTheStartCarriedAnOlderFolderOverTheDefaultDataFoldersGroupsCount) {
    Shared("Tones", "mm01");
    // The default data folder of an earlier choice, apart from the data folder in use.
    const std::string earlier = testkit::CurrentPrefix() + "/defaultdata";
    fs::create_directories(earlier + "/Material/Install/TONES");
    SetNamedString(DefaultDataFolder.Get(), browsertest::WinPath(earlier));
    auto config = std::make_shared<SAppConfig>();
    config->dataFolderPath = browsertest::WinPath(testkit::CurrentPrefix() + "/chosen");
    WriteAppConfig(config);
    const auto area = Watched();
    SetMaterialCatalogNew(1);
    EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
    EXPECT_EQ(Rows(), "") << "the group is in the default data folder's install folder";
    EXPECT_TRUE(Shown().empty());
    SetMaterialCatalogNew(0);
    Answer({&OkCommand});
    EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
    EXPECT_EQ(Rows(), "mm01|2\n") << "without the carry-over the user's own install folder decides";
    EXPECT_EQ(reloadBlocked_.size(), 2u);
}


// A close from outside while the waiting packages come in: the run stops between packages, each package it
// took is whole and registered, the group keeps its pending marker, and the next run brings in the rest.
TEST_F(InfoAreaPendingInstall, ACloseFromOutsideStopsTheInstallBetweenPackagesAndTheNextRunEndsIt) {
    SDrainAnswers drain;
    for (const char* uuid : {"bb01", "bb02", "bb03"}) Shared("Tones", uuid);
    const auto area = Watched();
    SDrainAnswers::answer = SDrainAnswers::kCloseWaits;
    Answer({&OkCommand});
    EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
    SDrainAnswers::answer = SDrainAnswers::kQueueEmpty;
    EXPECT_GT(SDrainAnswers::turns, 0) << "the install's window never turned the loop";
    EXPECT_EQ(Rows(), "bb01|2\n");
    ZTString install;
    GetMaterialInstallFolder(install);
    const std::string group = w32c::ToUnixPath(install.GetView(), true) + "/Tones";
    EXPECT_TRUE(fs::exists(group + "/GroupInstall.pending"));
    EXPECT_TRUE(fs::exists(group + "/bb01/data.bin"));
    EXPECT_FALSE(fs::exists(group + "/bb02"));

    Answer({&OkCommand});
    EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
    EXPECT_EQ(Rows(), "bb01|2\nbb02|2\nbb03|2\n");
    EXPECT_FALSE(fs::exists(group + "/GroupInstall.pending"));
}

// A start whose install was cut short by a kill: the next one puts the step right and, once the install is
// over, tells which (a copy cut part way undone and made again, a group folder made whole finished); an
// install with nothing left over tells nothing more than its notice.
TEST_F(InfoAreaPendingInstall, AnInstallCutShortIsPutRightAndToldOnceTheNextRunIsOver) {
    Shared("Tones", "dd01");
    ZTString install;
    GetMaterialInstallFolder(install);
    const std::string group = w32c::ToUnixPath(install.GetView(), true) + "/Tones";
    const ZTString record = SharedInstallSidePath(install, ZTString("MaterialInstall.record"));
    const auto leave = [&](const char* step, const std::string& copy) {
        ZTOperationRecord(record, "shared material install",
                          ZTOperationRecord::Line("step", step) +
                              ZTOperationRecord::Line("group", ZTOperationRecord::PathText(browsertest::WinPath(group))) +
                              ZTOperationRecord::Line("copy", copy.empty() ? "" : ZTOperationRecord::PathText(browsertest::WinPath(copy))) +
                              ZTOperationRecord::Line("source", ""));
    };
    const auto text = [](uint32_t id) {
        ZTString t;
        GetResourceString(t, id, GetFrameworkResource());
        return U(t);
    };
    const struct {
        const char* name;
        std::function<void()> cut;
        std::vector<std::string> told;
    } table[] = {
        {"a copy cut part way",
         [&] {
             fs::create_directories(group + "/dd01");
             browsertest::WriteText(group + "/GroupInstall.pending", "");
             browsertest::WriteText(group + "/dd01/data.bin", "pay");
             leave("copying", group + "/dd01");
         },
         {Notice(), text(kSharedInstallUndoneText)}},
        {"a group folder made without its marker",
         [&] {
             fs::create_directories(group);
             leave("group", "");
         },
         {Notice(), text(kSharedInstallFinishedText)}},
        {"nothing", [] {}, {Notice()}},
    };
    const auto area = Watched();
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        row.cut();
        shown_.clear();
        if (row.told.size() == 2) Answer({&OkCommand, &OkCommand});
        else Answer({&OkCommand});
        EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
        EXPECT_EQ(Shown(), row.told);
        EXPECT_EQ(Rows(), "dd01|2\n");
        EXPECT_EQ(browsertest::ReadText(group + "/dd01/data.bin"), "payload dd01");
        EXPECT_FALSE(fs::exists(w32c::ToUnixPath(record.GetView(), true)));
        fs::remove_all(group);
        ASSERT_EQ(testkit::Sqlite3(MaterialCatalog(), "DELETE FROM CatalogMetaData; DELETE FROM MaterialInterpret; "
                                                      "DELETE FROM MaterialModifier;\n"),
                  "");
    }
}

// A forced reinstallation cut short by a kill, its old copy parked (before the rows) or its new copy
// registered (after them): the next start's install, or the next reset, puts it right and, once its progress
// window is gone, tells which in one notice, with what the start put right of its own install beside it.
TEST_F(InfoAreaPendingInstall, AReinstallCutShortIsToldByTheNextStartOrResetOnceItsWindowIsGone) {
    Shared("Tones", "ee01");
    const auto area = Watched();
    Answer({&OkCommand});
    EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
    ASSERT_EQ(Rows(), "ee01|2\n");
    ZTString install;
    GetMaterialInstallFolder(install);
    const std::string installed = w32c::ToUnixPath(install.GetView(), true);
    const std::string group = installed + "/Tones", place = group + "/ee01", fresh = installed + "/Fresh";
    const std::string work = w32c::ToUnixPath(SharedInstallSidePath(install, ZTString("MaterialReinstall.work")).GetView(), true);
    const ZTString record = SharedInstallSidePath(install, ZTString("MaterialReinstall.record"));
    const auto text = [](uint32_t id) {
        ZTString t;
        GetResourceString(t, id, GetFrameworkResource());
        return U(t);
    };
    // The old copy parked; after the rows the new one (the shared package's) stands at its place.
    const auto cut = [&](const char* step) {
        browsertest::WriteText(place + "/mine.txt", "the user's own");
        fs::create_directories(work + "/old0");
        fs::rename(place, work + "/old0/ee01");
        const bool rowsWritten = std::string(step) == "registered";
        if (rowsWritten) fs::copy(common_ + "/Tones/ee01", place, fs::copy_options::recursive);
        const std::string at = ZTOperationRecord::PathText(browsertest::WinPath(place));
        ZTOperationRecord(record, "shared material reinstall",
                          ZTOperationRecord::Line("step", step) + ZTOperationRecord::Line("target", at) +
                              ZTOperationRecord::Line("old", at) + ZTOperationRecord::Line("fresh", ""));
    };
    const auto installCut = [&] {
        fs::create_directories(common_ + "/Fresh");
        Shared("Fresh", "ef01");
        fs::create_directories(fresh);
        const std::string at = ZTOperationRecord::PathText(browsertest::WinPath(fresh));
        ZTOperationRecord(SharedInstallSidePath(install, ZTString("MaterialInstall.record")), "shared material install",
                          ZTOperationRecord::Line("step", "group") + ZTOperationRecord::Line("group", at) +
                              ZTOperationRecord::Line("copy", "") + ZTOperationRecord::Line("source", ""));
    };
    const struct {
        const char* name;
        std::function<void()> leave;
        bool reset;
        std::vector<std::string> told;
        bool userFileKept;
    } table[] = {
        {"before the rows, then a start", [&] { cut("parking"); }, false,
         {text(kSharedReinstallUndoneText)}, true},
        {"after the rows, then a start", [&] { cut("registered"); }, false,
         {text(kSharedReinstallFinishedText)}, false},
        {"before the rows with a start's install cut too",
         [&] {
             cut("parking");
             installCut();
         },
         false, {Notice(), text(kSharedReinstallUndoneText) + "\n\n" + text(kSharedInstallFinishedText)}, true},
        {"before the rows, then a reset", [&] { cut("parking"); }, true,
         {"q-initialize", text(kSharedReinstallUndoneText)}, false},
        {"after the rows, then a reset", [&] { cut("registered"); }, true,
         {"q-initialize", text(kSharedReinstallFinishedText)}, false},
        {"nothing, then a reset", [] {}, true, {"q-initialize"}, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        row.leave();
        shown_.clear();
        std::vector<const ZTIdentifier*> answers(row.told.size(), &OkCommand);
        for (const ZTIdentifier* answer : answers) Answer({answer});
        if (row.reset)
            main_->InitializeMaterials();
        else
            EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
        EXPECT_EQ(Shown(), row.told);
        for (const auto& alert : shown_) EXPECT_FALSE(alert.progressOpen) << alert.text;
        EXPECT_EQ(fs::exists(place + "/mine.txt"), row.userFileKept);
        EXPECT_EQ(browsertest::ReadText(place + "/data.bin"), "payload ee01");
        EXPECT_FALSE(fs::exists(work));
        EXPECT_FALSE(fs::exists(w32c::ToUnixPath(record.GetView(), true)));
        fs::remove(place + "/mine.txt");
        fs::remove_all(fresh);
        fs::remove_all(common_ + "/Fresh");
        ASSERT_EQ(testkit::Sqlite3(MaterialCatalog(), "DELETE FROM CatalogMetaData WHERE ModifierID IN (SELECT _ZT_ID "
                                                      "FROM MaterialModifier WHERE CatalogUuid <> 'ee01'); DELETE FROM "
                                                      "MaterialInterpret WHERE ModifierID IN (SELECT _ZT_ID FROM "
                                                      "MaterialModifier WHERE CatalogUuid <> 'ee01'); DELETE FROM "
                                                      "MaterialModifier WHERE CatalogUuid <> 'ee01';\n"), "");
    }
}

// A close from outside during the reset of the materials: it stops before the next package, the installed
// copies stay as they were, no failure is told, and the folder-tag marker stays for the next start.
TEST_F(InfoAreaPendingInstall, ACloseFromOutsideStopsTheResetWithTheCopiesAsTheyWere) {
    SDrainAnswers drain;
    Shared("Tones", "cc01");
    Shared("Tones", "cc02");
    const auto area = Watched();
    Answer({&OkCommand});
    EXPECT_EQ(InvokeInstallPendingMaterials(area), 1);
    ASSERT_EQ(Rows(), "cc01|2\ncc02|2\n");
    ZTString install;
    GetMaterialInstallFolder(install);
    const std::string copy = w32c::ToUnixPath(install.GetView(), true) + "/Tones/cc01/data.bin";
    browsertest::WriteText(copy, "the user's copy");
    const std::string marker = MaterialDB() + "/changeFolderTag";
    browsertest::WriteText(marker, "");
    shown_.clear();
    SDrainAnswers::answer = SDrainAnswers::kCloseWaits;
    SDrainAnswers::turns = 0;
    Answer({&OkCommand});
    main_->InitializeMaterials();
    SDrainAnswers::answer = SDrainAnswers::kQueueEmpty;
    EXPECT_GT(SDrainAnswers::turns, 0) << "the reset's window never turned the loop";
    EXPECT_EQ(Shown(), std::vector<std::string>{"q-initialize"}) << "no failure told";
    EXPECT_EQ(browsertest::ReadText(copy), "the user's copy");
    EXPECT_EQ(Rows(), "cc01|2\ncc02|2\n");
    EXPECT_TRUE(fs::exists(marker));

    Answer({&OkCommand});
    main_->InitializeMaterials();
    EXPECT_EQ(browsertest::ReadText(copy), "payload cc01") << "without the close the reset runs to its end";
    EXPECT_FALSE(fs::exists(marker));
}

// What the material window selects (its kind filter, the free words typed into its search box, the folder
// of its default tree chosen by its path): the materials' package folders in name order.
std::vector<std::string> WindowFolders(const std::shared_ptr<ZTMaterialManager>& manager, const char* words,
                                       const char* treeFolder = "") {
    ZTMaterialSetAttribute attribute;
    ApplyHubMaterialFilter(attribute);
    if (*words) attribute.AddFreeWord(ZTString(words), true);
    if (*treeFolder) {
        ZTFolderTagTrees trees;
        BuildDefaultMaterialFolderTagTrees(trees);
        const auto node = FindFolderTagByPathIn(trees, Z(treeFolder));
        EXPECT_TRUE(node) << treeFolder;
        ZTString title, path;
        if (!node || !GetFolderTagPathsIn(trees, node, title, path)) return {"<no folder>"};
        ZTFolderTagCloudItem folder;
        folder.SetTitle(title);
        folder.SetPath(path);
        attribute.AddFolderTag(folder);
    }
    ZTMaterialEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    std::vector<std::string> folders;
    for (ZTMaterialModifier record(1); enumerator.Next(record, true);) {
        const std::string path = U(*record.GetPathText());
        folders.push_back(path.substr(path.find_last_of(":\\") + 1));
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

// The record the hub writes for the program's own shared folder: one left empty by a kill, or naming a
// shared folder that is gone, is written again; one that names a folder that stands, or an installer's
// (another folder, or another extension), is kept.
TEST_F(InfoAreaPendingInstall, TheProgramsCommonRecordIsRewrittenWhenItNamesNoFolder) {
    ZTString program, base;
    GetSpecialFolderPath(program, kSpecialFolderProgramAlias);
    GetSpecialFolderPath(base, kSpecialFolderCommonAppData);
    const std::string shared = U(program) + "\\Common";
    const std::string registry = w32c::ToUnixPath(base.GetView(), true) + "/VANDREL/Quilvane/InstallPath";
    const std::string elsewhere = testkit::CurrentPrefix() + "/drive_c/Elsewhere";
    fs::create_directories(elsewhere);
    const std::string recorded = "\"CommonPath\"=\"" + shared + "\";\r\n";
    const std::string standing = "\"CommonPath\"=\"" + U(browsertest::WinPath(elsewhere)) + "\";\r\n";
    const struct {
        const char* file;
        std::string before, after;
    } cases[] = {
        {"common.txt", "", recorded},
        {"common.txt", "\"CommonPath\"=\"C:\\Moved\\Common\";\r\n", recorded},
        {"common.txt", standing, standing},
        // An installer's record naming a folder without materials.
        {"common.txt", "\"CommonPath\"=\"C:\\NoSharedMaterials\";\r\n", "\"CommonPath\"=\"C:\\NoSharedMaterials\";\r\n"},
        {"common.reg", "\"CommonPath\"=\"C:\\Moved\\Common\";\r\n", "\"CommonPath\"=\"C:\\Moved\\Common\";\r\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.file) + ": " + k.before);
        fs::remove_all(registry);
        fs::create_directories(registry);
        browsertest::WriteText(registry + "/" + k.file, k.before);
        EXPECT_TRUE(RecordProgramSharedFolder(ZTString(".:VANDREL:Quilvane:InstallPath")));
        EXPECT_EQ(browsertest::ReadText(registry + "/" + k.file), k.after);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(registry)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{k.file}) << "no side file stays";
    }
}

// A fresh data root of a program that ships its sample materials: the program records its shared folder as
// the family's common folder, and the installation of waiting materials brings the samples into the
// library, where the material window lists them with their thumbnails, kinds and tags.
TEST_F(InfoAreaPendingInstall, TheSampleMaterialsShippedWithTheProgramReachAFreshLibrary) {
    ASSERT_NO_FATAL_FAILURE(InstallShippedSamples());
    const std::string rows = testkit::Sqlite3(
        MaterialCatalog(),
        "SELECT c.MaterialKind || '|' || c.MaterialAlias, count(*) FROM MaterialModifier m JOIN CatalogMetaData c "
        "ON c.ModifierID = m._ZT_ID GROUP BY 1 ORDER BY 1;\n");
    EXPECT_EQ(rows, "brush|2|3\nimage|2|6\n") << "three brushes, three tones and three images, installed";
    DestroyAppRegistry();

    const auto manager = Materials();
    EXPECT_EQ(WindowFolders(manager, ""),
              (std::vector<std::string>{"brush-hard-round", "brush-pencil", "brush-soft-round", "image-balloon",
                                        "image-sky", "image-star", "tone-dots-10", "tone-dots-30", "tone-lines"}));
    EXPECT_EQ(WindowFolders(manager, "tone"), (std::vector<std::string>{"tone-dots-10", "tone-dots-30", "tone-lines"}));
    EXPECT_EQ(WindowFolders(manager, "Dots"), (std::vector<std::string>{"tone-dots-10", "tone-dots-30"}))
        << "found by a tag";
    EXPECT_EQ(WindowFolders(manager, "balloon"), std::vector<std::string>{"image-balloon"}) << "found by its name";
    // Each installed copy carries its thumbnail, a picture the list can draw.
    ZTString install;
    GetMaterialInstallFolder(install);
    const std::string samples = w32c::ToUnixPath(install.GetView(), true) + "/Samples";
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(samples)) {
        const auto picture = ReadImageFileWithDefaults(browsertest::WinPath(entry.path().string() + "/thumbnail.png"));
        EXPECT_TRUE(picture && picture->GetWidth() > 0) << entry.path();
        ++pictures;
    }
    EXPECT_EQ(pictures, 9);
}

// The default tree's folders list the samples filed in them, at each depth, whatever the tree's language.
TEST_F(InfoAreaPendingInstall, TheDefaultTreesFoldersListTheSamplesFiledInThem) {
    ASSERT_NO_FATAL_FAILURE(InstallShippedSamples());
    DestroyAppRegistry();
    const auto manager = Materials();
    using Folders = std::vector<std::string>;
    const Folders tones{"tone-dots-10", "tone-dots-30", "tone-lines"};
    const struct {
        const char* folder;
        Folders listed;
    } cases[] = {
        {"Color", {"image-sky", "image-star"}},
        {"Color:Color Backgrounds", {"image-sky"}},
        {"Color:Color Backgrounds:Outdoors", {"image-sky"}},
        {"Color:Color Effects:Light", {"image-star"}},
        {"Monochrome", tones},
        {"Monochrome:Basic", tones},
        {"Monochrome:Basic:Dots", {"tone-dots-10", "tone-dots-30"}},
        {"Monochrome:Basic:Lines", {"tone-lines"}},
        {"Comic", {"image-balloon"}},
        {"Comic:Balloons:Round", {"image-balloon"}},
        {"Images", {"brush-hard-round", "brush-pencil", "brush-soft-round", "image-sky", "image-star"}},
        {"Images:Illustrations", {"image-sky", "image-star"}},
        {"Images:Brush Patterns", {"brush-hard-round", "brush-pencil", "brush-soft-round"}},
        {"3D", {}},
    };
    for (const auto& k : cases) EXPECT_EQ(WindowFolders(manager, "", k.folder), k.listed) << k.folder;
    // The title form of the same folder (the tree's own language) selects the same.
    ZTFolderTagTrees trees;
    BuildDefaultMaterialFolderTagTrees(trees);
    ZTString title, path;
    ASSERT_TRUE(GetFolderTagPathsIn(trees, FindFolderTagByPathIn(trees, Z("Monochrome:Basic:Dots")), title, path));
    EXPECT_EQ(WindowFolders(manager, "", U(title).c_str()), (Folders{"tone-dots-10", "tone-dots-30"}));
}

} // namespace
