// The material catalog made anew from the packages of the material folder, read back with the sqlite3
// tool: path types by place, flags from the marker files, collections and their members, the skipped
// packages and the error list; a rebuild that cannot finish leaves the old catalog as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace infoareatest;

class InfoAreaMaterialRebuild : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        root_ = std::make_unique<ConfiguredDataRoot>();
    }
    void TearDown() override {
        controller_.reset();
        model_.reset();
        root_.reset();
        InfoAreaTest::TearDown();
    }
    std::string Materials() const { return ConfiguredDataRoot::Folder(MaterialFolder); }
    void Package(const std::string& relative, const std::string& uuid, int32_t typeCode, const std::string& contentId) {
        SPackageSpec spec;
        spec.uuid = uuid;
        spec.name = uuid;
        spec.typeCode = typeCode;
        spec.groupType = typeCode == 1 ? "material" : "image";
        spec.itemType = "image";
        spec.groupUuid = "g-" + uuid;
        spec.itemUuid = "i-" + uuid;
        const std::string dir = Materials() + "/" + relative;
        MakePackage(dir, spec);
        if (contentId.empty()) return;
        ZTCatalogData d;
        ZTString folder = browsertest::WinPath(dir);
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        d.GetCatalogElement()->contentId = Z(contentId);
        d.GetCatalogElement()->uploadable = 1;
        ASSERT_TRUE(d.Save());
    }
    void Marker(const std::string& relative, const char* name) {
        browsertest::WriteText(Materials() + "/" + relative + "/" + name, "");
    }
    std::string CatalogPath() const {
        ZTString path;
        controller_->GetMaterialManageModel()->GetManager()->GetCatalogPath(path);
        return w32c::ToUnixPath(path.GetView(), true);
    }
    // One line per row: path|path type|in catalog|downloaded|created|uploaded|cloud sync error.
    std::string Rows() const {
        return testkit::Sqlite3(CatalogPath(),
                                "SELECT m.Path, c.MaterialAlias, c.InCatalog, c.Downloaded, c.Created, c.Uploaded, "
                                "c.CloudSyncError FROM MaterialModifier m JOIN CatalogMetaData c ON c.ModifierID = "
                                "m._ZT_ID ORDER BY m.Path, c.InCatalog;\n");
    }

    std::unique_ptr<ConfiguredDataRoot> root_;
};

TEST_F(InfoAreaMaterialRebuild, PackagesByPlaceAndMarkers) {
    auto c = ControllerWithModel();
    Package("plain", "plain", 0, "");
    Marker("plain", "cloud_collision.dat");
    Marker("plain", "cloud_lost.dat");
    Package("cloudy", "cloudy", 0, "42");
    Marker("cloudy", "uploaded2.dat");
    Package("Alias/copy", "copy", 0, "");
    Package("shelf/MyAlias/other", "other", 0, "");
    Package("Install/shadowed", "shadowed", 0, "7");
    Package("Install2/set/shadowed", "shadowed2", 0, "7");
    Package("Install/solo", "solo", 0, "8");
    Package("coll", "coll", 1, "9");
    Marker("coll", "downloaded.dat");
    Marker("coll", "cloud_husk.dat");
    std::filesystem::create_directories(Materials() + "/broken");
    browsertest::WriteText(Materials() + "/broken/catalog.xml", "<not a catalog");

    auto errors = std::make_shared<ZTStringList>();
    ASSERT_EQ(c->RebuildMaterialCatalog(nullptr, errors, true), 1);
    ASSERT_EQ(errors->size(), 1u);
    EXPECT_TRUE(ResolvesToSamePath(*errors->front(), browsertest::WinPath(Materials() + "/broken")));
    // The Alias folder and the Install package that Install2 holds too are not registered (a folder that only
    // holds the word is a package like any other); a content
    // id of 0 marks the package created; the lost marker wins over the collision; the collection's husk
    // makes it and its member cloud placeholders (path type 101, the member in the catalog as one).
    EXPECT_EQ(Rows(),
              ".:Install2:set:shadowed|3|0|0|0|0|0\n"
              ".:Install:solo|2|0|0|0|0|0\n"
              ".:cloudy|0|0|0|0|1|0\n"
              ".:coll|101|0|1|0|0|0\n"
              ".:coll|101|2|1|0|0|0\n"
              ".:plain|0|0|0|1|0|2\n"
              ".:shelf:MyAlias:other|0|0|0|1|0|0\n");
    // The collection's member took the root's downloaded state and left no marker files of its own.
    EXPECT_FALSE(std::filesystem::exists(Materials() + "/coll/created.dat"));
    // The collection is uploadable and writable: it is a local catalog of the material page.
    ASSERT_EQ(c->GetLocalCatalogs().size(), 1u);
    EXPECT_EQ(U(c->GetLocalCatalogs().front().label), "coll(1)");
    EXPECT_EQ(c->GetLocalCatalogs().front().contentId, 9);
    std::ifstream list(ConfiguredDataRoot::Folder(MaterialDBFolder) + "/LocalCatalogList.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    const std::string uuid = U(c->GetLocalCatalogs().front().uuid);
    auto text = [](const std::string& t) { return std::string{0, 0, 0, char(t.size())} + t; };
    EXPECT_EQ(bytes, std::string({0, 0, 0, 1, 0, 0, 0, 1}) + text(uuid) + text("9") + text("coll(1)"));
}

// Only a component named "Alias" (any case) below the material folder marks an alias copy: the word in a
// package's name, in a folder above it or in the data folder's own path (a login such as "dalias") does not.
TEST_F(InfoAreaMaterialRebuild, OnlyAnAliasFolderBelowTheMaterialFolderIsLeftOut) {
    auto c = ControllerWithModel();
    const std::string data = testkit::CurrentPrefix() + "/Users/dalias/Aliases/Material";
    std::filesystem::create_directories(data);
    SetNamedString(MaterialFolder.Get(), browsertest::WinPath(data));
    ASSERT_EQ(Materials(), data);
    for (const char* relative : {"dalias", "shelf/MyAlias/other", "Aliases/kept", "Alias/copy", "shelf/ALIAS/deep",
                                 "a/alias/b/c"})
        Package(relative, std::filesystem::path(relative).filename().string(), 0, "");
    ASSERT_EQ(c->RebuildMaterialCatalog(nullptr, nullptr, false), 1);
    EXPECT_EQ(Rows(),
              ".:Aliases:kept|0|0|0|1|0|0\n"
              ".:dalias|0|0|0|1|0|0\n"
              ".:shelf:MyAlias:other|0|0|0|1|0|0\n");
}

// An empty material folder gives an empty catalog; while the catalog is open for writing elsewhere in
// the process, the rebuild is refused and the old rows stay.
TEST_F(InfoAreaMaterialRebuild, EmptyFolderAndRefusedRebuild) {
    auto c = ControllerWithModel();
    ASSERT_EQ(c->RebuildMaterialCatalog(nullptr, nullptr, false), 1);
    EXPECT_TRUE(std::filesystem::exists(CatalogPath()));
    EXPECT_EQ(testkit::Sqlite3(CatalogPath(), "SELECT count(*) FROM sqlite_master WHERE name = 'MaterialModifier';\n"),
              "0\n");
    EXPECT_TRUE(c->GetLocalCatalogs().empty());

    Package("kept", "kept", 0, "");
    ASSERT_EQ(c->RebuildMaterialCatalog(nullptr, nullptr, false), 1);
    const std::string before = Rows();
    ASSERT_EQ(before, ".:kept|0|0|0|1|0|0\n");
    Package("later", "later", 0, "");
    const auto manager = c->GetMaterialManageModel()->GetManager();
    ASSERT_EQ(manager->OpenWritable(), 1);
    EXPECT_EQ(c->RebuildMaterialCatalog(nullptr, nullptr, false), 0);
    manager->CloseWritable();
    EXPECT_EQ(Rows(), before);
}

// Every column a rebuild writes (the times aside), row by row in the order written, for a collection whose
// two members share their uuid (one identity met twice), two single packages and one that cannot be read.
TEST_F(InfoAreaMaterialRebuild, EveryRowAndColumnOfARebuild) {
    auto c = ControllerWithModel();
    Package("a/first", "first", 0, "");
    Marker("a/first", "editing.dat");
    Package("b/second", "second", 0, "5");
    Package("coll", "coll", 1, "9");
    {
        ZTCatalogData d;
        ZTString folder = browsertest::WinPath(Materials() + "/coll");
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        auto* group = d.GetGroupAt(nullptr, 0);
        ASSERT_NE(group, nullptr);
        d.AddItem(group, Z("twin"), Z("image"), true)->uuid = Z("i-coll");
        ASSERT_TRUE(d.Save());
    }
    std::filesystem::create_directories(Materials() + "/a/broken");
    browsertest::WriteText(Materials() + "/a/broken/catalog.xml", "<not a catalog");

    auto errors = std::make_shared<ZTStringList>();
    ASSERT_EQ(c->RebuildMaterialCatalog(nullptr, errors, false), 1);
    ASSERT_EQ(errors->size(), 1u);
    EXPECT_TRUE(ResolvesToSamePath(*errors->front(), browsertest::WinPath(Materials() + "/a/broken")));
    EXPECT_EQ(testkit::Sqlite3(CatalogPath(),
                               "SELECT _ZT_ID, MaterialName, NatMaterialName, CatalogUuid, CatalogContentId, "
                               "CatalogUserId, MaterialUuid, MaterialContentId, MaterialUserId, ParentUuid, PathType, "
                               "Path FROM MaterialModifier ORDER BY _ZT_ID;\n"
                               "SELECT * FROM CatalogMetaData ORDER BY _ZT_ID;\n"
                               "SELECT * FROM MaterialInterpret ORDER BY _ZT_ID;\n"
                               "SELECT type, name FROM sqlite_master ORDER BY name;\n"),
              "1|first|first|first|0|0|i-first|0|0||0|.:a:first\n"
              "2|second|second|second|5|0|i-second|0|0||0|.:b:second\n"
              "3|coll|coll|coll|9|0||0|0||0|.:coll\n"
              "4|coll|coll|coll|9|0|i-coll|0|0||0|.:coll\n"
              "1|1|||||0|0|1|0|0|0|0|0|0|0|0|0|1|0|0|0|1|0\n"
              "2|2|||||0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0\n"
              // The collection, which names no kind, is registered under its type.
              "3|3||catalog|||0|0|1|0|0|0|0|0|0|1|0|0|0|0|0|0|0|0\n"
              "4|4|||||0|0|1|0|0|0|0|0|0|1|0|0|0|1|0|0|0|0\n"
              "1|1|first\n2|2|second\n3|3|coll\n4|4|coll\n"
              // The indexes an old catalog holds: the rebuilt one's tag writes and next registrations use them.
              "table|CatalogMetaData\ntable|FolderTag\nindex|FolderTagByTitle\ntable|MaterialInterpret\n"
              "table|MaterialModifier\nindex|MaterialModifierByPath\ntable|SystemTag\nindex|SystemTagByTitle\n"
              "table|TableFolderTagElementMap\nindex|TableFolderTagElementMapByElementId\n"
              "index|TableFolderTagElementMapByTagId\ntable|TableSystemTagElementMap\n"
              "index|TableSystemTagElementMapByElementId\nindex|TableSystemTagElementMapByTagId\n"
              "table|TableTagElementMap\nindex|TableTagElementMapByElementId\nindex|TableTagElementMapByTagId\n"
              "table|Tag\nindex|TagByTitle\ntable|sqlite_sequence\n");
}

// No other process of the family answers, so a "runningjob" marker can only be a job's of the hub's list:
// a package a running job works on is left to that job; a marker whose job is gone, paused, ended or not
// yet started was left behind (a job killed mid-install): it is deleted and the package registered.
TEST_F(InfoAreaMaterialRebuild, AMarkerNoRunningJobHoldsIsClearedAndAJobsPackageLeftToIt) {
    const SHubAlone alone;
    auto c = ControllerWithModel();
    const auto jobs = c->GetJobManagementController();
    const auto model = jobs ? jobs->GetTypedModel() : nullptr;
    ASSERT_TRUE(model);
    struct SCase {
        const char* name;
        int32_t state;  // of the material job on the package, -1 for none
        bool keptOut;
    };
    const SCase cases[] = {
        {"orphan", -1, false},        {"downloading", kJobDownloading, true}, {"preparing", kJobPreparing, true},
        {"pausing", kJobPausing, true}, {"cancelling", kJobCancelling, true},   {"paused", kJobPaused, false},
        {"failed", kJobFailed, false},  {"completed", kJobCompleted, false},   {"waiting", kJobWaiting, false},
    };
    for (const SCase& one : cases) {
        Package(one.name, one.name, 0, "");
        Marker(one.name, "runningjob");
        if (one.state < 0) continue;
        auto job = std::make_shared<ZTJobInfo>();
        job->material = std::make_shared<ZTMaterialJobInfo>();
        job->material->packageFolder = browsertest::WinPath(Materials() + "/" + one.name);
        job->SetState(one.state);
        model->AddJob(job);
    }
    Package("unmarked", "unmarked", 0, "");

    ASSERT_EQ(c->RebuildMaterialCatalog(nullptr, nullptr, false), 1);
    EXPECT_EQ(Rows(),
              ".:completed|0|0|0|1|0|0\n"
              ".:failed|0|0|0|1|0|0\n"
              ".:orphan|0|0|0|1|0|0\n"
              ".:paused|0|0|0|1|0|0\n"
              ".:unmarked|0|0|0|1|0|0\n"
              ".:waiting|0|0|0|1|0|0\n");
    for (const SCase& one : cases)
        EXPECT_EQ(std::filesystem::exists(Materials() + "/" + one.name + "/runningjob"), one.keptOut) << one.name;
    while (model->GetCount() > 0) model->RemoveJobAt(0);
}

} // namespace
