// The information area's page openers on real packages of the data root: the project index with its
// sibling offers and cloud status, the material index, detail, edit and growth pages, the document detail
// page, and the local copy of a cloud item found through the material catalog.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/MaterialFolders.h"
#include "testkit/ScriptedModal.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "framework/foundation/ZTShownPath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/settings/ZTPreference.h"
#include "hub/documents/RDDocumentDetailPage.h"
#include "hub/documents/RDProjectIndexPage.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/materials/RDGrowthDetailPage.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "hub/materials/RDMaterialIndexPage.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "framework/settings/ZTPreference.h"

namespace {

using namespace infoareatest;

class InfoAreaPageOpenersTest : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        root_ = std::make_unique<ConfiguredDataRoot>();
        for (const char* page : {"project_index.html", "material_index.html", "material_detail.html",
                                 "material_edit.html", "material_growth.html", "project_edit.html"})
            browsertest::WriteText(pages_ + "/" + page, "<html></html>");
    }
    void TearDown() override {
        controller_.reset();
        model_.reset();
        root_.reset();
        InfoAreaTest::TearDown();
    }
    std::string Materials() const { return ConfiguredDataRoot::Folder(MaterialFolder); }
    std::string Documents() const { return testkit::CurrentPrefix() + "/drive_c/docs"; }
    static std::string Stored(const std::shared_ptr<ZTView>& page, const ZTIdentifier& key) {
        return U(GetPageText(page, key.Get()));
    }
    static uint32_t StoredFlag(const std::shared_ptr<ZTView>& page, const ZTIdentifier& key) {
        return GetPageUInt(page, key.Get());
    }
    // The PNG thumbnail became a fresh 240 x 240 page thumbnail.
    static void ExpectPageThumbnail(const ZTString& path) {
        auto written = ReadImageFileWithDefaults(path);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->GetWidth(), 240);
        EXPECT_EQ(written->GetHeight(), 240);
    }
    SPackageSpec Document(const std::string& uuid, const std::string& kind) const {
        SPackageSpec spec;
        spec.uuid = uuid;
        spec.name = "Doc " + uuid;
        spec.typeCode = 2;
        spec.groupType = "document";
        spec.itemType = kind;
        spec.groupUuid = "g-" + uuid;
        spec.itemUuid = "i-" + uuid;
        spec.dataFile = true;
        return spec;
    }
    SPackageSpec Material(const std::string& uuid, const std::string& type) const {
        SPackageSpec spec;
        spec.uuid = uuid;
        spec.name = "Mat " + uuid;
        spec.groupType = type;
        spec.itemType = type;
        spec.groupUuid = "g-" + uuid;
        spec.itemUuid = "i-" + uuid;
        return spec;
    }

    std::unique_ptr<ConfiguredDataRoot> root_;
};

// Each document kind offers its sibling applications; the markers give the cloud status.
TEST_F(InfoAreaPageOpenersTest, ProjectIndexTable) {
    const auto rows = CaseTable(R"([
      {"case": "work of the page tool", "kind": "velmorawork", "velmora": 1, "brisel": 1, "ostrane": 0,
       "sync": 0, "husk": 0, "status": 0},
      {"case": "a page of the page tool", "kind": "velmorapage", "velmora": 1, "brisel": 0, "ostrane": 0,
       "sync": 1, "husk": 0, "status": 1},
      {"case": "an object of the 3D tool", "kind": "ostraneobject", "velmora": 0, "brisel": 0, "ostrane": 1,
       "sync": 1, "husk": 1, "status": 1},
      {"case": "another kind", "kind": "Velmorawork", "velmora": 0, "brisel": 0, "ostrane": 0,
       "sync": 0, "husk": 1, "status": 0}
    ])");
    ASSERT_EQ(rows.size(), 4u);
    auto c = ControllerWithModel();
    int n = 0;
    for (auto row : rows) {
        SCOPED_TRACE(row["case"]);
        // Each package has uuids of its own: the document catalog keeps one row per document uuid.
        const std::string uuid = "doc-" + std::to_string(++n), dir = Documents() + "/" + uuid;
        MakePackage(dir, Document(uuid, row["kind"]));
        if (row["sync"] == "1") CreateMarkerFile(browsertest::WinPath(dir), ZTString("cloud_sync.dat"));
        if (row["husk"] == "1") CreateMarkerFile(browsertest::WinPath(dir), ZTString("cloud_husk.dat"));
        WorkOn(*c, dir, "");
        c->pageMode = 4;
        c->pageSubMode = 5;
        bridge_.ClearRecord();
        ASSERT_EQ(c->OpenProjectPage(7, 0, ZTString()), 1);
        Pump();
        EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("project_index.html")});
        EXPECT_EQ(c->pageMode, 7);
        EXPECT_EQ(c->pageSubMode, 5);
        const std::shared_ptr<ZTView> page = c->GetPageView();
        EXPECT_EQ(U(GetPageText(page, ProjectIndexNameKey)), "Doc " + uuid);
        EXPECT_EQ(U(GetPageText(page, ProjectIndexDocumentTypeKey)), row["kind"]);
        EXPECT_EQ(U(GetPageText(page, ProjectIndexThumbnailKey)), U(c->temporaryFilePath));
        ExpectPageThumbnail(c->temporaryFilePath);
        EXPECT_EQ(GetPageUInt(page, ProjectIndexStartupVelmoraKey.Get()), uint32_t(std::stoi(row["velmora"])));
        EXPECT_EQ(GetPageUInt(page, ProjectIndexStartupBriselKey.Get()), uint32_t(std::stoi(row["brisel"])));
        EXPECT_EQ(GetPageUInt(page, ProjectIndexStartupOstraneKey.Get()), uint32_t(std::stoi(row["ostrane"])));
        int32_t status = -1;
        ZTString stamp;
        GetProjectIndexCloudStatus(page, status, stamp);
        EXPECT_EQ(status, std::stoi(row["status"]));
    }
}

// A thumbnail that cannot be read (cut short, gone, text in its place, or none referenced) opens every
// page without a picture.
TEST_F(InfoAreaPageOpenersTest, PagesOpenWithoutAThumbnailThatCannotBeRead) {
    const struct {
        const char* name;
        std::function<void(const std::string& dir)> spoil;  // null: no thumbnail referenced
    } states[] = {
        {"cut short", [](const std::string& dir) { std::filesystem::resize_file(dir + "/thumb.png", 20); }},
        {"gone", [](const std::string& dir) { std::filesystem::remove(dir + "/thumb.png"); }},
        {"text in its place", [](const std::string& dir) { browsertest::WriteText(dir + "/thumb.png", "no picture"); }},
        {"none referenced", nullptr},
    };
    auto c = ControllerWithModel();
    ASSERT_TRUE(c->GetJobManagementController());
    int n = 0;
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        const std::string id = std::to_string(n++);
        auto make = [&](const std::string& dir, SPackageSpec spec) {
            spec.thumbnail = state.spoil != nullptr;
            MakePackage(dir, spec);
            if (state.spoil) state.spoil(dir);
        };
        const std::string document = Documents() + "/spoilt" + id;
        make(document, Document("spoilt-doc" + id, "velmorapage"));
        for (const int32_t kind : {7, 8, 11, 14, 16}) {
            SCOPED_TRACE(kind);
            WorkOn(*c, document, "");
            EXPECT_EQ(c->OpenProjectPage(kind, 0, ZTString()), 1);
            EXPECT_EQ(c->pageMode, kind);
            EXPECT_EQ(U(c->temporaryFilePath), "");
            if (kind == 7) {
                EXPECT_EQ(U(GetPageText(c->GetPageView(), ProjectIndexThumbnailKey)), "");
            }
        }
        WorkOn(*c, document, "");
        EXPECT_EQ(c->OpenDocumentDetailPage(), 1);
        ZTString thumbnail;
        GetDocumentDetailPageThumbnailPath(c->GetPageView(), thumbnail);
        EXPECT_EQ(U(thumbnail), "");
        const std::string material = Materials() + "/spoilt" + id;
        make(material, Material("spoilt-mat" + id, "image"));
        WorkOn(*c, material, "");
        EXPECT_EQ(c->OpenMaterialDetailPage(0), 1);
        EXPECT_EQ(Stored(c->GetPageView(), ParamMaterialDetailThumbnailPath), "");
    }
}

// A placeholder without its data opens, with empty dates; without the marker the missing data gives 7.
TEST_F(InfoAreaPageOpenersTest, PlaceholderWithoutDataOpens) {
    auto c = ControllerWithModel();
    const std::string dir = Documents() + "/husk";
    MakePackage(dir, Document("husk-doc", "velmorapage"));
    std::filesystem::remove(dir + "/page.qvd");
    WorkOn(*c, dir, "");
    EXPECT_EQ(c->OpenProjectPage(8, 0, ZTString()), 7);
    CreateMarkerFile(browsertest::WinPath(dir), ZTString("cloud_husk.dat"));
    ASSERT_EQ(c->OpenProjectPage(8, 0, ZTString()), 1);
    EXPECT_EQ(U(GetPageText(c->GetPageView(), ProjectFanzineTimeId)), "");
    EXPECT_EQ(c->pageMode, 8);
}

// The index page of a material: its values, no content id for 0; another kind writes the thumbnail and
// leaves the page.
TEST_F(InfoAreaPageOpenersTest, MaterialIndexPage) {
    auto c = ControllerWithModel();
    const std::string dir = Materials() + "/chara";
    MakePackage(dir, Material("mat-chara", "character_v2"));
    WorkOn(*c, dir, "g-mat-chara");
    c->pageMode = 1;
    const auto before = c->GetPageView();
    const std::string old = U(c->temporaryFilePath);
    EXPECT_EQ(c->OpenMaterialIndexPage(3), 0);
    EXPECT_EQ(c->GetPageView(), before);
    EXPECT_EQ(c->pageMode, 1);
    EXPECT_NE(U(c->temporaryFilePath), old);
    EXPECT_TRUE(PathExists(c->temporaryFilePath));

    bridge_.ClearRecord();
    ASSERT_EQ(c->OpenMaterialIndexPage(2), 1);
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("material_index.html")});
    EXPECT_EQ(c->pageMode, 2);
    const std::shared_ptr<ZTView> page = c->GetPageView();
    ZTString name, date, type, id;
    MaterialIndexGetMaterial(page, name, date);
    MaterialIndexGetMaterialType(page, type);
    EXPECT_EQ(U(name), "Mat mat-chara");
    EXPECT_EQ(U(type), "character");
    ExpectPageThumbnail(c->temporaryFilePath);
    EXPECT_EQ(MaterialIndexGetGulvaneMode(page), 1u);
    EXPECT_EQ(MaterialIndexGetOstraneMode(page), 0u);
    EXPECT_EQ(Stored(page, ParamMaterialIndexContentId), "");
    EXPECT_EQ(PreinstalledCloudMaterialFlag(), 0);
}

// The detail page of a material: the description archive unpacked and its page handed over as text, the
// first setters' values, one thumbnail without a movie; the edit page of a member of a catalog of
// catalogs opens with the member's uuid.
TEST_F(InfoAreaPageOpenersTest, MaterialDetailAndEditPages) {
    auto c = ControllerWithModel();
    ASSERT_TRUE(c->GetJobManagementController());
    const std::string dir = Materials() + "/tone";
    SPackageSpec spec = Material("mat-tone", "image");
    spec.description = "<p>Dots &amp; lines</p>";
    MakePackage(dir, spec);
    WorkOn(*c, dir, "");
    bridge_.ClearRecord();
    ASSERT_EQ(c->OpenMaterialDetailPage(0), 1);
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("material_detail.html")});
    EXPECT_EQ(c->pageMode, 1);
    const std::shared_ptr<ZTView> page = c->GetPageView();
    EXPECT_EQ(Stored(page, ParamMaterialDetailContentId), "");
    EXPECT_EQ(Stored(page, ParamMaterialDetailMaterialType), "image");
    EXPECT_EQ(Stored(page, ParamMaterialDetailDescription), "<p>Dots &amp; lines</p>");
    EXPECT_EQ(U(c->descriptionText), "<p>Dots &amp; lines</p>");
    const std::string folder = Stored(page, ParamMaterialDetailMaterialPath);
    EXPECT_TRUE(PathExists(Z(folder)));
    EXPECT_EQ(Stored(page, ParamMaterialDetailMovieThumbnailPath), "");
    EXPECT_EQ(Stored(page, ParamMaterialDetailThumbnailPath), U(c->temporaryFilePath));
    ExpectPageThumbnail(c->temporaryFilePath);
    EXPECT_EQ(StoredFlag(page, ParamMaterialDetailModeGoOstrane), 0u);
    EXPECT_EQ(StoredFlag(page, ParamMaterialDetailMode3dData), 0u);

    // The next page takes a description folder of its own; the previous one is removed.
    ASSERT_EQ(c->OpenMaterialDetailPage(1), 1);
    EXPECT_EQ(c->pageMode, 3);
    EXPECT_FALSE(PathExists(Z(folder)));

    // A member of a catalog of catalogs, with a second thumbnail: the movie thumbnail and "?uuid=".
    const std::string collection = Materials() + "/collection";
    SPackageSpec member = Material("mat-coll", "smallobject");
    member.typeCode = 1;
    member.secondThumbnail = true;
    MakePackage(collection, member);
    WorkOn(*c, collection, "g-mat-coll");
    bridge_.ClearRecord();
    ASSERT_EQ(c->OpenMaterialDetailPage(1), 1);
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("material_edit.html") + "?uuid=g-mat-coll"});
    const std::shared_ptr<ZTView> edit = c->GetPageView();
    ZTString movie;
    ASSERT_TRUE(c->ResolveItemFile(movie, ZTString(".\\movie.gif"), c->workPath));
    EXPECT_EQ(Stored(edit, ParamMaterialDetailMovieThumbnailPath), U(movie));
    EXPECT_EQ(StoredFlag(edit, ParamMaterialDetailMode3dData), 1u);
    EXPECT_EQ(StoredFlag(edit, ParamMaterialDetailModeGoGulvane), 1u);
    EXPECT_EQ(c->pageMode, 3);
}

// A package in use or being edited is refused before the page is replaced.
// The member's uuid goes into the page's query encoded: a uuid of the catalog cannot add parameters of its
// own or end the query.
TEST_F(InfoAreaPageOpenersTest, TheMemberUuidIsEncodedInThePagesQuery) {
    auto c = ControllerWithModel();
    const std::string collection = Materials() + "/collection";
    SPackageSpec member = Material("m&page=other#x", "smallobject");
    member.typeCode = 1;
    MakePackage(collection, member);
    WorkOn(*c, collection, "g-m&page=other#x");
    bridge_.ClearRecord();
    ASSERT_EQ(c->OpenMaterialDetailPage(1), 1);
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("material_edit.html") + "?uuid=g-m%26page%3dother%23x"});
}

TEST_F(InfoAreaPageOpenersTest, MaterialDetailRefusals) {
    auto c = ControllerWithModel();
    const std::string dir = Materials() + "/busy";
    MakePackage(dir, Material("mat-busy", "image"));
    WorkOn(*c, dir, "");
    const auto before = c->GetPageView();
    browsertest::WriteText(dir + "/runningedit", "");
    const int32_t running = c->OpenMaterialDetailPage(0);
    std::filesystem::remove(dir + "/runningedit");
    EXPECT_EQ(c->GetPageView(), before);
    c->workCatalog.reset();
    EXPECT_EQ(c->OpenMaterialDetailPage(0), 0);
    EXPECT_EQ(c->GetPageView(), before);
    // The marker counts only when it is confirmed; either way nothing was replaced.
    EXPECT_TRUE(running == 5 || running == 1) << running;
}

// The document page: its values, the page to return to, 7 without the data.
TEST_F(InfoAreaPageOpenersTest, DocumentDetailPage) {
    auto c = ControllerWithModel();
    const std::string dir = Documents() + "/story";
    SPackageSpec spec = Document("story-doc", "velmorapage");
    spec.description = "About the story";
    MakePackage(dir, spec);
    WorkOn(*c, dir, "");
    c->pageMode = 7;
    bridge_.ClearRecord();
    ASSERT_EQ(c->OpenDocumentDetailPage(), 1);
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("project_edit.html")});
    EXPECT_EQ(c->pageMode, 6);
    EXPECT_EQ(c->pageSubMode, 7);
    const std::shared_ptr<ZTView> page = c->GetPageView();
    ZTString title, kind, flag, description, thumbnail;
    GetDocumentDetailPageTitle(page, title);
    GetDocumentDetailPageDocumentType(page, kind, flag);
    GetDocumentDetailPageDescription(page, description);
    GetDocumentDetailPageThumbnailPath(page, thumbnail);
    EXPECT_EQ(U(title), "Doc story-doc");
    EXPECT_EQ(U(kind), "velmorapage");
    EXPECT_EQ(U(flag), "0");
    EXPECT_EQ(U(description), "About the story");
    EXPECT_EQ(U(thumbnail), U(c->temporaryFilePath));
    ASSERT_EQ(c->OpenDocumentDetailPage(), 1);
    EXPECT_EQ(c->pageSubMode, 6);

    std::filesystem::remove(dir + "/page.qvd");
    EXPECT_EQ(c->OpenDocumentDetailPage(), 7);
    EXPECT_EQ(c->pageMode, 6);
}

// The growth page needs a catalog shared for editing; without a content id nothing is asked of the service.
TEST_F(InfoAreaPageOpenersTest, GrowthDetailPage) {
    auto c = ControllerWithModel();
    const std::string dir = Materials() + "/growth";
    MakePackage(dir, Material("mat-growth", "room_v2"));
    WorkOn(*c, dir, "g-mat-growth");
    const auto before = c->GetPageView();
    EXPECT_EQ(c->OpenGrowthDetailPage(ZTString()), 6);
    EXPECT_EQ(c->GetPageView(), before);

    // A downloaded material shared for editing.
    c->workCatalog->GetCatalogElement()->shareEdit = 1;
    c->workCatalog->GetCatalogElement()->readonly = 1;
    ASSERT_TRUE(c->workCatalog->Save());
    WorkOn(*c, dir, "g-mat-growth");
    bridge_.ClearRecord();
    ASSERT_EQ(c->OpenGrowthDetailPage(ZTString()), 1);
    Pump();
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("material_growth.html")});
    EXPECT_EQ(c->pageMode, 5);
    const std::shared_ptr<ZTView> page = c->GetPageView();
    ZTString type;
    GetStoredGrowthDetailMaterialType(page, type);
    EXPECT_EQ(U(type), "room");
    EXPECT_EQ(Stored(page, ParamGrowthDetailContentId), "");
    EXPECT_EQ(GetStoredGrowthDetailMode3dData(page), 1u);
    EXPECT_EQ(GetStoredGrowthDetailModeGoGulvane(page), 0u);

    // A target with a growth entry waiting to be sent: 3 after the modes, the fresh page without its file;
    // "character_v3" is shown as it is.
    const std::string waiting = Materials() + "/waiting";
    MakePackage(waiting, Material("mat-wait", "character_v3"));
    WorkOn(*c, waiting, "g-mat-wait");
    c->workCatalog->GetCatalogElement()->shareEdit = 1;
    c->workCatalog->GetCatalogElement()->readonly = 1;
    AsCatalogEntry(c->workCatalog->FindElement(nullptr, Z("i-mat-wait")))->reserveWait = 1;
    ASSERT_TRUE(c->workCatalog->Save());
    WorkOn(*c, waiting, "g-mat-wait");
    bridge_.ClearRecord();
    EXPECT_EQ(c->OpenGrowthDetailPage(ZTString()), 3);
    Pump();
    EXPECT_TRUE(Jumps().empty());
    EXPECT_NE(c->GetPageView(), page);
    EXPECT_EQ(c->pageMode, 5) << "the page kind stays the one shown before";
    GetStoredGrowthDetailMaterialType(c->GetPageView(), type);
    EXPECT_EQ(U(type), "character_v3");
    EXPECT_EQ(GetStoredGrowthDetailModeGoGulvane(c->GetPageView()), 1u);
}

// "getLocalItem" for an item installed only as an ordinary package: the second query finds it and the
// work uuid comes from its catalog; a content id that is no number leaves the context.
TEST_F(InfoAreaPageOpenersTest, LocalCopyLookups) {
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    const std::string dir = Materials() + "/downloaded";
    MakePackage(dir, Material("cloud-cat", "image"));
    {
        ZTCatalogData d;
        ZTString folder = browsertest::WinPath(dir);
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        d.GetCatalogElement()->contentId = ZTString("4711");
        ASSERT_TRUE(d.Save());
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info) && d.ReadCatalogInfo(info, ZTString()));
        ASSERT_TRUE(manager->AddMaterial(folder, info, 1, 0, 0, 0, 1, 0, 0));
    }
    c->workPath = ZTString("untouched");
    EXPECT_EQ(c->OpenLocalCopy(Z("cloud-cat"), ZTString(), Z("47x1")), 0);
    EXPECT_EQ(U(c->workPath), "untouched");
    EXPECT_EQ(c->OpenLocalCopy(Z("cloud-cat"), ZTString(), Z("4712")), 0);
    EXPECT_EQ(U(c->workPath), "untouched");

    ASSERT_EQ(c->OpenLocalCopy(Z("cloud-cat"), ZTString(), Z("4711")), 1);
    EXPECT_TRUE(ResolvesToSamePath(c->workPath, browsertest::WinPath(dir)));
    ASSERT_TRUE(c->workCatalog);
    SCatalogInfo own;
    ASSERT_TRUE(InitCatalogInfo(own) && c->workCatalog->ReadCatalogInfo(own, ZTString()));
    EXPECT_EQ(U(c->workUuid), U(*own.uuid));
    EXPECT_FALSE(IsEmpty(c->workUuid));

    // By catalog and by content alone the ordinary row comes first.
    c->ResetWorkContext();
    ASSERT_EQ(c->OpenLocalCopyOfCatalog(Z("cloud-cat"), Z("4711")), 1);
    EXPECT_EQ(U(c->workUuid), U(*own.uuid));
    c->ResetWorkContext();
    ASSERT_EQ(c->OpenLocalCopyOfContent(Z("4711")), 1);
    EXPECT_TRUE(ResolvesToSamePath(c->workPath, browsertest::WinPath(dir)));
    EXPECT_EQ(c->OpenLocalCopyOfContent(Z("-4711")), 0);
}

} // namespace

namespace {

// The pages driven as a user does, through their page commands: the document page from the project
// index and back, the material detail page from the material index and back, the index rebuilt in place.
TEST_F(InfoAreaPageOpenersTest, PageCommandsOpenThePagesAndBackReturns) {
    auto c = ControllerWithModel();
    const std::string doc = Documents() + "/walk";
    MakePackage(doc, Document("walk-doc", "velmorawork"));
    WorkOn(*c, doc, "");
    ASSERT_EQ(c->OpenProjectPage(7, 0, ZTString()), 1);
    auto call = [&](const std::string& command) {
        const int32_t board = PageBoard();
        EXPECT_GT(board, 0) << command;
        bridge_.ClearRecord();
        bridge_.Notify(board, "willNavigate callzel://" + command, PageUrl("project_index.html").c_str());
        Pump();
        return Jumps();
    };
    EXPECT_EQ(call("editProject"), std::vector<std::string>{LocalPageUrl("project_edit.html")});
    EXPECT_EQ(c->pageMode, 6);
    EXPECT_EQ(c->pageSubMode, 7);
    // Closing the document page asks first unless the user switched the question off.
    SetAppPreferenceLocation(PreferenceFolder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("Message"));
    WriteAppPreferenceInt(ZTString("savecatalogconfirmation"), 0);
    EXPECT_EQ(call("closeDocument"), std::vector<std::string>{LocalPageUrl("project_index.html")});
    ClearAppPreferenceLocation();
    EXPECT_EQ(c->pageMode, 7);
    // "backDataIndex" on the project index builds it again.
    const std::string before = U(c->temporaryFilePath);
    EXPECT_EQ(call("backDataIndex"), std::vector<std::string>{LocalPageUrl("project_index.html")});
    EXPECT_NE(U(c->temporaryFilePath), before);

    const std::string material = Materials() + "/walk";
    MakePackage(material, Material("walk-mat", "image"));
    WorkOn(*c, material, "");
    ASSERT_EQ(c->OpenMaterialIndexPage(2), 1);
    EXPECT_EQ(call("goMaterialDetail"), std::vector<std::string>{LocalPageUrl("material_detail.html")});
    EXPECT_EQ(c->pageMode, 1);
    // Leaving the detail page asks first unless the user switched the question off.
    SetAppPreferenceLocation(PreferenceFolder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("Message"));
    WriteAppPreferenceInt(ZTString("savecatalogconfirmation"), 0);
    EXPECT_EQ(call("detailMaterial"), std::vector<std::string>{LocalPageUrl("material_index.html")});
    ClearAppPreferenceLocation();
    EXPECT_EQ(c->pageMode, 2);
}

} // namespace

namespace {

// The upload-setting page of a package with a cloud content id: a content the service answers with state
// 4 is uploaded anew (no "contentid"), one in state 1 is updated (with it, and the id kept).
TEST_F(InfoAreaPageOpenersTest, UploadSettingPageByTheContentsState) {
    testkit::LoopbackServer server("loopback_http_server.py");
    setenv("QUILVANE_CA_FILE", server.CAFile().c_str(), 1);
    auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:8443");
    strings[0x220005] = server.Url(testkit::LoopbackServer::kHttps, "/app/uploadsetting");
    strings[0x220008] = server.Url(testkit::LoopbackServer::kHttps, "/svc/getmetadata.xml");
    browsertest::InstallPackages({}, strings);
    auto c = ControllerWithModel();
    EXPECT_EQ(c->OpenMaterialUploadSettingPage(), 0) << "no package";
    const std::string dir = Materials() + "/upload";
    MakePackage(dir, Material("up-cat", "image"));
    {
        ZTCatalogData d;
        ZTString folder = browsertest::WinPath(dir);
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        d.GetCatalogElement()->contentId = ZTString("77");
        ASSERT_TRUE(d.Save());
    }
    WorkOn(*c, dir, "");
    const std::string page = server.Url(testkit::LoopbackServer::kHttps, "/app/uploadsetting");
    const struct {
        const char* status;
        std::string address;
        int32_t kept;
    } cases[] = {{"OK", page, 0}, {"ok", page + "?contentid=77", 77}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.status);
        server.SetRoutes(std::string("{\"/svc/getmetadata.xml\": {\"responses\": [{\"xml\": \"<?xml version=\\\"1.0\\\"?>"
                                     "<r errno=\\\"0\\\"><item><status>") +
                         row.status + "</status></item></r>\"}]}}");
        c->editContentId = 0;
        c->pageMode = 1;
        bridge_.ClearRecord();
        ASSERT_EQ(c->OpenMaterialUploadSettingPage(), 1);
        Pump();
        EXPECT_EQ(Jumps(), std::vector<std::string>{row.address});
        EXPECT_EQ(c->editContentId, row.kept);
        EXPECT_EQ(c->pageMode, 4);
    }
    ASSERT_FALSE(server.Captures().empty());
    EXPECT_EQ(server.Captures().front().query, "contentid=77");
    unsetenv("QUILVANE_CA_FILE");
}

TEST_F(InfoAreaPageOpenersTest, ASignInsUploadServiceAddressGivesWayToTheCurrentMaterialsUploadSettingPage) {
    testkit::LoopbackServer server("loopback_http_server.py");
    setenv("QUILVANE_CA_FILE", server.CAFile().c_str(), 1);
    const std::string page = server.Url(testkit::LoopbackServer::kHttps, "/app/uploadsetting");
    const std::string second = server.Url(testkit::LoopbackServer::kHttps, "/app/uploadsetting/confirm");
    auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:8443");
    strings[0x220005] = page;
    strings[0x220006] = second;
    strings[0x220008] = server.Url(testkit::LoopbackServer::kHttps, "/svc/getmetadata.xml");
    browsertest::InstallPackages({}, strings);
    server.SetRoutes("{\"/svc/getmetadata.xml\": {\"responses\": [{\"xml\": \"<?xml version=\\\"1.0\\\"?>"
                     "<r errno=\\\"0\\\"><item><status>OK</status></item></r>\"}]}}");
    auto c = ControllerWithModel();
    const std::string dir = Materials() + "/upload";
    MakePackage(dir, Material("up-cat", "image"));
    auto jump = [&](const std::string& address) {
        c->ReplacePageView(c->GetView());
        ZTEvent event;
        event.GetParameters().SetStringValue(ParamJumpUrl, Z(address));
        bridge_.ClearRecord();
        c->GetPageView()->NotifyWith(kCmdJumpToUrl.Get(), event);
        Pump();
        return Jumps();
    };
    const std::string named = server.Url(testkit::LoopbackServer::kHttps, "/app/uploadsetting?from=login");
    // Without a current material the address the sign-in named is shown.
    EXPECT_EQ(jump(named), std::vector<std::string>{named});
    // The material's own page, its detail page, asks for the sign-in.
    WorkOn(*c, dir, "");
    c->pageMode = 1;
    ASSERT_TRUE(c->workCatalog);
    EXPECT_EQ(jump(named), std::vector<std::string>{page}) << "the material's upload-setting page takes its place";
    EXPECT_EQ(c->pageMode, 4);
    // The upload service's second page, and any other address, are shown as named.
    EXPECT_EQ(jump(second), std::vector<std::string>{second});
    const std::string other = server.Url(testkit::LoopbackServer::kHttps, "/app/profile");
    EXPECT_EQ(jump(other), std::vector<std::string>{other});
    unsetenv("QUILVANE_CA_FILE");
}

} // namespace

namespace {

// The document type flag: collaboration files make a work of the page tool "1", the external link "2"
// (tested after, so it wins); a page of the page tool keeps "0" with collaboration files.
TEST_F(InfoAreaPageOpenersTest, DocumentTypeFlagTable) {
    const auto rows = CaseTable(R"([
      {"case": "work with collaboration files", "kind": "velmorawork2", "collabo": 1, "link": 0, "flag": "1"},
      {"case": "work with collaboration files and a link", "kind": "velmorawork2", "collabo": 1, "link": 1, "flag": "2"},
      {"case": "page with collaboration files", "kind": "velmorapage", "collabo": 1, "link": 0, "flag": "0"},
      {"case": "work without them", "kind": "velmorawork", "collabo": 0, "link": 0, "flag": "0"}
    ])");
    auto c = ControllerWithModel();
    int n = 0;
    for (auto row : rows) {
        SCOPED_TRACE(row["case"]);
        const std::string uuid = "flag-" + std::to_string(++n), dir = Documents() + "/" + uuid;
        MakePackage(dir, Document(uuid, row["kind"]));
        if (row["collabo"] == "1") browsertest::WriteText(dir + "/CollaborateLocal.tclo", "c");
        if (row["link"] == "1") WriteExternalLinkId(browsertest::WinPath(dir), 1);
        WorkOn(*c, dir, "");
        ASSERT_EQ(c->OpenDocumentDetailPage(), 1);
        ZTString kind, flag;
        GetDocumentDetailPageDocumentType(c->GetPageView(), kind, flag);
        EXPECT_EQ(U(kind), row["kind"]);
        EXPECT_EQ(U(flag), row["flag"]);
    }
}

// An image material whose system tags classify it as a balloon is shown as one; a locally created
// material without cloud content shows the cloud status "still".
TEST_F(InfoAreaPageOpenersTest, BalloonKindAndLocallyCreatedStatus) {
    auto c = ControllerWithModel();
    const auto manager = c->GetMaterialManageModel()->GetManager();
    const std::string dir = Materials() + "/balloon";
    MakePackage(dir, Material("balloon-cat", "image"));
    ZTString folder = browsertest::WinPath(dir);
    {
        ZTCatalogData d;
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info) && d.ReadCatalogInfo(info, ZTString()));
        info.systemTags = std::make_shared<ZTStringList>(Texts({"Balloon"}));
        ASSERT_TRUE(d.WriteCatalogInfo(info, ZTString()));
        ASSERT_TRUE(d.Save());
        ASSERT_TRUE(InitCatalogInfo(info) && d.ReadCatalogInfo(info, ZTString()));
        ASSERT_TRUE(manager->AddMaterial(folder, info, 1, 0, 0, 1, 0, 0, 0));
    }
    CreateMarkerFile(folder, ZTString("cloud_sync.dat"));
    WorkOn(*c, dir, "");
    ASSERT_EQ(c->OpenMaterialDetailPage(0), 1);
    EXPECT_EQ(Stored(c->GetPageView(), ParamMaterialDetailMaterialType), "balloon");
    ASSERT_EQ(c->OpenMaterialIndexPage(2), 1);
    ZTString type, stamp;
    int32_t status = -1;
    MaterialIndexGetMaterialType(c->GetPageView(), type);
    MaterialIndexGetCloudStatus(c->GetPageView(), status, stamp);
    EXPECT_EQ(U(type), "image") << "the index page shows the catalog's own kind";
    EXPECT_EQ(status, 1);
}

} // namespace

namespace {

// A 3D material whose update entry is kept: without its update files and without a signed-in user the
// read-only page answers 3; the edit page never asks for them.
TEST_F(InfoAreaPageOpenersTest, UpdateFilesOfA3DMaterial) {
    auto c = ControllerWithModel();
    const std::string dir = Materials() + "/three";
    MakePackage(dir, Material("three-cat", "character"));
    const std::string update = ConfiguredDataRoot::Folder(MaterialUpdateFolder);
    std::filesystem::create_directories(update + "/three-cat");
    WorkOn(*c, dir, "");
    EXPECT_EQ(c->OpenMaterialDetailPage(0), 3);
    EXPECT_FALSE(c->workItem);
    ASSERT_EQ(c->OpenMaterialDetailPage(1), 1);
    EXPECT_FALSE(c->workItem);
    EXPECT_EQ(c->pageMode, 3);
}

// A kept pair of update files that does not load is deleted, so that the next opening fetches it anew
// instead of failing on it every time.
TEST_F(InfoAreaPageOpenersTest, UpdateFilesThatDoNotLoadAreDeleted) {
    auto c = ControllerWithModel();
    const std::string dir = Materials() + "/three";
    MakePackage(dir, Material("three-cat", "character"));
    const std::string update = ConfiguredDataRoot::Folder(MaterialUpdateFolder);
    std::filesystem::create_directories(update + "/three-cat");
    browsertest::WriteText(update + "/three-cat_catalog.xml", "<r errno=\"3\"/>");
    std::filesystem::copy_file(dir + "/info.xml", update + "/three-cat_info.xml");
    WorkOn(*c, dir, "");
    c->OpenMaterialDetailPage(0);
    EXPECT_FALSE(std::filesystem::exists(update + "/three-cat_catalog.xml"));
    EXPECT_FALSE(std::filesystem::exists(update + "/three-cat_info.xml"));
    EXPECT_TRUE(std::filesystem::exists(update + "/three-cat")) << "the update entry itself stays";
}

// A 3D collection read through its cache whose catalog document does not read (damaged where it lies, its
// time kept): the service's newest catalog, which could not take the user's unsent entries from it, is not
// shown, and the user is told which document it is.
TEST_F(InfoAreaPageOpenersTest, ANewestCatalogThatCannotTakeTheCopysEntriesIsToldWithTheDocument) {
    auto hub = browsertest::TestHubStrings();
    hub[0x1600EB] = "not merged:";
    browsertest::InstallPackages({}, hub);
    auto c = ControllerWithModel();
    const std::string collection = Materials() + "/collection", document = collection + "/catalog.xml";
    SPackageSpec spec = Material("coll-cat", "character");
    spec.typeCode = 1;
    MakePackage(collection, spec);
    const std::string update = ConfiguredDataRoot::Folder(MaterialUpdateCatalogFolder);
    std::filesystem::create_directories(update + "/coll-cat");
    std::filesystem::copy_file(document, update + "/coll-cat_catalog.xml");
    std::filesystem::copy_file(collection + "/info.xml", update + "/coll-cat_info.xml");
    WorkOn(*c, collection, "");
    WorkOn(*c, collection, "");
    ASSERT_EQ(c->workCatalog->openedFromCache, 1) << "the second opening reads the cache the first left";
    const auto stamp = std::filesystem::last_write_time(document);
    const std::string whole = browsertest::ReadText(document);
    browsertest::WriteText(document, whole.substr(0, whole.size() / 2));
    std::filesystem::last_write_time(document, stamp);

    const hubwebviewtest::AlertBoxes boxes;
    const testkit::ScriptedModal script;
    std::vector<std::string> shown;
    testkit::ModalScript().push_back([&](Legacy::SPlatformWindow* record) {
        shown.push_back(hubwebviewtest::AlertBoxes::Text(record));
        Legacy::EndModalLoop(record, intptr_t(OkCommand.Get()));
    });
    EXPECT_NE(c->OpenMaterialDetailPage(0), 1);
    testkit::ModalScript().clear();
    EXPECT_FALSE(c->workItem) << "no newest catalog without the user's entries";
    ASSERT_EQ(shown.size(), 1u) << "the user is told";
    EXPECT_NE(shown[0].find("not merged:"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find(U(ShownPath(browsertest::WinPath(document)))), std::string::npos) << shown[0];
}

} // namespace
