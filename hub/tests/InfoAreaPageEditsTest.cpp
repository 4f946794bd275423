// Saving the detail pages' edits into real packages: the modified flags and the record in the package's
// catalog, the description archive read back with Python's tarfile, the thumbnail copied or decoded, the
// catalog rows read with the sqlite3 tool, the cloud synchronisation queued or refused, the refusals of a
// busy package, and the save sent by the page itself through the page bridge.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/raster/ZTVOffscreen.h"
#include "hub/documents/RDDocumentDetailPage.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"
#include "testkit/TextFiles.h"

namespace {

using namespace infoareatest;

class InfoAreaPageEdits : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        for (const char* page : {"material_detail.html", "material_edit.html", "material_index.html"})
            browsertest::WriteText(pages_ + "/" + page, "<html></html>");
        InstallStrings(true, {{0x160008, "a-save-failed"}, {0x160005, "a-job"}, {0x1600D0, "a-catalog-in-use"}});
    }
    std::string Materials() const { return ConfiguredDataRoot::Folder(MaterialFolder); }
    static ZTString Win(const std::string& path) { return browsertest::WinPath(path); }

    // A plain material, uploadable and writable, with the tags given and a description page.
    std::string Package(const std::string& name, std::initializer_list<const char*> tags, bool description) {
        const std::string dir = Materials() + "/" + name;
        SPackageSpec spec;
        spec.uuid = "cat-" + name;
        spec.name = "Old " + name;
        spec.groupUuid = "g-" + name;
        spec.itemUuid = "i-" + name;
        if (description) spec.description = "<p>old</p>";
        MakePackage(dir, spec);
        ZTCatalogData d;
        ZTString folder = Win(dir);
        EXPECT_EQ(d.Open(&folder, 1, ZTString()), 1);
        d.GetCatalogElement()->uploadable = 1;
        SCatalogInfo info;
        EXPECT_TRUE(InitCatalogInfo(info) && d.ReadCatalogInfo(info, ZTString()));
        info.tags = std::make_shared<ZTStringList>(Texts(tags));
        info.lead = std::make_shared<ZTString>(Z("lead"));
        EXPECT_TRUE(d.WriteCatalogInfo(info, ZTString()));
        EXPECT_TRUE(d.Save());
        return dir;
    }
    // The package registered and opened on its edit page; the page then answers what the test scripts.
    std::shared_ptr<ProbeController> OnEditPage(const std::string& dir) {
        auto c = controller_ ? controller_ : ControllerWithModel();
        const auto manager = c->GetMaterialManageModel()->GetManager();
        EXPECT_TRUE(manager->FindOrCreateModel(Win(dir), ZTString(), 1, 0));
        WorkOn(*c, dir, "");
        EXPECT_EQ(c->OpenMaterialDetailPage(1), 1);
        Pump();
        SetMaterialDetailPageReady(c->GetPageView(), 1);
        return c;
    }
    // The page's answers: an unchanged page says what the package holds.
    void PageSays(const std::string& title, const std::string& tags, const std::string& description,
                  const std::string& files = "") {
        bridge_.Answer("getTitle", title);
        bridge_.Answer("getLead", "lead");
        bridge_.Answer("getUpdateHistory", "");
        bridge_.Answer("getTagList", tags);
        bridge_.Answer("getDescription", description);
        bridge_.Answer("getDescriptionFileList", files);
    }
    struct SSaved {
        std::string name, tags;
        int flags = 0;  // name 1, description 2, thumbnail 4, info 8
        size_t descriptions = 0;
    };
    static SSaved Saved(const std::string& dir) {
        ZTCatalogData d;
        ZTString folder = Win(dir);
        SSaved out;
        EXPECT_EQ(d.Open(&folder, 1, ZTString()), 1);
        const Q4TCatalogElement* e = d.GetCatalogElement();
        out.flags = (e->modifyName ? 1 : 0) | (e->modifyDescription ? 2 : 0) | (e->modifyThumbnail ? 4 : 0) |
                    (e->modifyInfo ? 8 : 0);
        SCatalogInfo info;
        EXPECT_TRUE(InitCatalogInfo(info) && d.ReadCatalogInfo(info, ZTString()));
        out.name = info.name ? U(*info.name) : "";
        if (info.tags)
            for (const auto& t : *info.tags) out.tags += (out.tags.empty() ? "" : ",") + U(*t);
        // The element the page shows: the package's main element.
        auto refs = std::make_shared<ZTStringList>();
        d.CollectFileRefs(refs, d.FindElement(nullptr, *info.uuid), 2);
        out.descriptions = refs->size();
        return out;
    }
    std::string UpdateList() const {
        std::vector<std::shared_ptr<ZTString>> lines;
        ReadCatalogCloudUpdateList(lines, false);
        std::string out;
        for (const auto& l : lines) out += (out.empty() ? "" : ",") + U(*l);
        return out;
    }
    size_t Jobs() const {
        const auto jobs = controller_->GetJobManagementController();
        return jobs && jobs->GetTypedModel() ? size_t(jobs->GetTypedModel()->GetCount()) : 0;
    }
    std::string CatalogPath() const {
        ZTString path;
        controller_->GetMaterialManageModel()->GetManager()->GetCatalogPath(path);
        return w32c::ToUnixPath(path.GetView(), true);
    }
    void Sync(uint32_t materials) {
        StoreConfig([&](SAppConfig& c) {
            c.useCloudSync = 1;
            c.useCloudSyncMaterial = materials;
        });
    }
};

// The modified flags and what is queued, by what the page changed.
TEST_F(InfoAreaPageEdits, FlagsAndQueueingFollowWhatThePageChanged) {
    Sync(1);
    const auto rows = CaseTable(R"([
      {"case": "unchanged page", "record": "", "page": "", "title": "Old p0", "description": "<p>old</p>", "flags": 0, "saved": ""},
      {"case": "title changed", "record": "", "page": "", "title": "New", "description": "<p>old</p>", "flags": 1, "saved": ""},
      {"case": "tags sent set the info flag", "record": "a,b", "page": "a,b", "title": "Old p2", "description": "<p>old</p>", "flags": 8, "saved": "a,b"},
      {"case": "empty list clears the tags", "record": "a,b", "page": "", "title": "Old p3", "description": "<p>old</p>", "flags": 8, "saved": ""},
      {"case": "description changed", "record": "", "page": "", "title": "Old p4", "description": "<p>new</p>", "flags": 2, "saved": ""}
    ])");
    int n = 0;
    for (auto row : rows) {
        SCOPED_TRACE(row["case"]);
        const std::string name = "p" + std::to_string(n++);
        const std::string dir = row["record"].empty() ? Package(name, {}, true) : Package(name, {"a", "b"}, true);
        auto c = OnEditPage(dir);
        PageSays(row["title"], row["page"], row["description"]);
        DeleteCatalogCloudUpdateList();
        ASSERT_EQ(c->CommitMaterialEdit(0, ZTString(), 0), 1);
        const SSaved saved = Saved(dir);
        EXPECT_EQ(saved.flags, std::stoi(row["flags"]));
        EXPECT_EQ(saved.name, row["title"]);
        EXPECT_EQ(saved.tags, row["saved"]);
        EXPECT_EQ(UpdateList(), saved.flags != 0 ? "cat-" + name : "") << "a changed package is queued";
        EXPECT_EQ(Jobs(), 0u);
    }
}

// A record without tags stays unflagged by an empty list; one with tags loses them.
TEST_F(InfoAreaPageEdits, AnEmptyTagListClearsOnlyTagsThatWereThere) {
    for (const bool had : {false, true}) {
        SCOPED_TRACE(had);
        const std::string dir = Package(had ? "had" : "none", had ? std::initializer_list<const char*>{"x"}
                                                                  : std::initializer_list<const char*>{},
                                        false);
        auto c = OnEditPage(dir);
        PageSays(had ? "Old had" : "Old none", "", "");
        ASSERT_EQ(c->CommitMaterialEdit(0, ZTString(), 0), 1);
        EXPECT_EQ(Saved(dir).flags, had ? 8 : 0);
        EXPECT_EQ(Saved(dir).tags, "");
    }
}

// The description page goes into the item's archive: the page's unlisted images are dropped, index.html is
// the page's text; an empty description clears the reference and leaves the archive file alone.
TEST_F(InfoAreaPageEdits, TheDescriptionIsPackedIntoTheArchiveAndAnEmptyOneClearsTheReference) {
    const std::string dir = Package("desc", {}, true);
    auto c = OnEditPage(dir);
    const std::string folder = w32c::ToUnixPath(c->localPageFolder.GetView(), true);
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    std::filesystem::create_directories(folder + "/img");
    browsertest::WriteText(folder + "/img/kept.png", "kept");
    browsertest::WriteText(folder + "/img/dropped.png", "dropped");
    PageSays("Old desc", "", "<p>n\xc3\xa9w</p><img src=\"img/kept.png\">", "\"img/kept.png\"");
    ASSERT_EQ(c->CommitMaterialEdit(1, ZTString(), 0), 1);
    const auto listing = testkit::RunPython(
        "import sys, tarfile\n"
        "with tarfile.open(sys.stdin.readline().rstrip('\\n')) as t:\n"
        "    for m in sorted(t.getmembers(), key=lambda m: m.name):\n"
        "        if m.isfile():\n"
        "            print(m.name.replace('\\\\', '/'), t.extractfile(m).read().decode('utf-8'))\n",
        {dir + "/description.tar"});
    EXPECT_EQ(listing, (std::vector<std::string>{"img/kept.png kept",
                                                 "index.html <p>n\xc3\xa9w</p><img src=\"img/kept.png\">"}));
    EXPECT_EQ(Saved(dir).flags, 2);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the generated page was removed";

    auto again = OnEditPage(dir);
    PageSays("Old desc", "", "");
    ASSERT_EQ(again->CommitMaterialEdit(0, ZTString(), 0), 1);
    EXPECT_EQ(Saved(dir).descriptions, 0u);
    EXPECT_TRUE(std::filesystem::exists(dir + "/description.tar"));
}

// The page's folder is taken only when it is the area's own or a fresh one the archive choice made in the
// temporary folder: a folder named anywhere else keeps its files and is never packed.
TEST_F(InfoAreaPageEdits, OnlyTheAreasOwnPageFoldersAreTaken) {
    ZTString temporary;
    GetSpecialFolderPath(temporary, 5);
    const std::string temp = w32c::ToUnixPath(temporary.GetView(), true);
    const std::string elsewhere = Materials() + "/elsewhere", chosen = temp + "/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    for (const std::string& folder : {elsewhere, chosen}) {
        std::filesystem::create_directories(folder + "/img");
        browsertest::WriteText(folder + "/img/unlisted.png", "u");
        browsertest::WriteText(folder + "/secret.txt", "s");
    }
    const std::string dir = Package("foreign", {}, true);
    auto c = OnEditPage(dir);
    SetMaterialDetailMaterialPath(c->GetPageView(), Win(elsewhere));
    PageSays("Old foreign", "", "<p>mine</p>");
    ASSERT_EQ(c->CommitMaterialEdit(0, ZTString(), 0), 1);
    EXPECT_TRUE(std::filesystem::exists(elsewhere + "/img/unlisted.png")) << "a foreign folder is left alone";
    const auto names = [&] {
        return testkit::RunPython("import sys, tarfile\n"
                                  "with tarfile.open(sys.stdin.readline().rstrip('\\n')) as t:\n"
                                  "    print(','.join(sorted(m.name.replace('\\\\', '/') for m in t.getmembers() if m.isfile())))\n",
                                  {dir + "/description.tar"});
    };
    EXPECT_EQ(names(), std::vector<std::string>{"index.html"}) << "the area's own folder was packed";

    auto again = OnEditPage(dir);
    SetMaterialDetailMaterialPath(again->GetPageView(), Win(chosen));
    PageSays("Old foreign", "", "<p>chosen</p>");
    ASSERT_EQ(again->CommitMaterialEdit(0, ZTString(), 0), 1);
    EXPECT_EQ(names(), std::vector<std::string>{"index.html,secret.txt"}) << "the archive choice's folder is packed";
    EXPECT_FALSE(std::filesystem::exists(chosen + "/img/unlisted.png")) << "its unlisted images are dropped";

    // A scratch folder of the framework looks the same but keeps brief files: not the page's.
    const std::string scratch = temp + "/1A2B3C4D-5E6F-7A8B-9C0D-1E2F3A4B5C6D";
    std::filesystem::create_directories(scratch + "/img");
    browsertest::WriteText(scratch + "/brief_folder.txt", "");
    browsertest::WriteText(scratch + "/img/kept.png", "k");
    auto third = OnEditPage(dir);
    SetMaterialDetailMaterialPath(third->GetPageView(), Win(scratch));
    PageSays("Old foreign", "", "<p>third</p>");
    ASSERT_EQ(third->CommitMaterialEdit(0, ZTString(), 0), 1);
    EXPECT_TRUE(std::filesystem::exists(scratch + "/img/kept.png"));
    // The area's folder holds what the last save packed; nothing of the scratch folder joins it.
    EXPECT_EQ(names(), std::vector<std::string>{"index.html,secret.txt"});
}

// A catalog list that cannot be applied ends the save with 0; the record written before stays written.
TEST_F(InfoAreaPageEdits, AnArrangementThatCannotBeAppliedFailsAfterTheRecord) {
    const std::string dir = Package("arranged", {}, false);
    auto c = OnEditPage(dir);
    PageSays("Renamed first", "", "");
    EXPECT_EQ(c->CommitMaterialEdit(0, Z("Group,no-such-group"), 0), 0);
    EXPECT_EQ(Saved(dir).name, "Renamed first");
}

// A new description on an item without one gets "description/description.tar" and a reference to it.
TEST_F(InfoAreaPageEdits, AFirstDescriptionMakesItsArchiveAndReference) {
    const std::string dir = Package("first", {}, false);
    auto c = OnEditPage(dir);
    PageSays("Old first", "", "<p>first</p>");
    ASSERT_EQ(c->CommitMaterialEdit(0, ZTString(), 0), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/description/description.tar"));
    EXPECT_EQ(Saved(dir).descriptions, 1u);
}

// A thumbnail of the thumbnail's own kind is copied over it; a JPEG for the PNG is decoded and written
// through the model. A path the page names outside the temporary folder is not taken.
TEST_F(InfoAreaPageEdits, ThumbnailsAreCopiedOrDecodedAndOnlyTheChoicesOwnAreTaken) {
    ZTString temporary;
    GetSpecialFolderPath(temporary, 5);
    const std::string temp = w32c::ToUnixPath(temporary.GetView(), true);
    std::filesystem::create_directories(temp);
    auto picture = ZTVOffscreen::Create();
    picture->InitColor(240, 240, 1);
    const std::string png = temp + "/chosen.png", jpg = temp + "/chosen.jpg", outside = Materials() + "/x.png";
    ASSERT_TRUE(WriteImageFile(Win(png), picture, 33, 1, 72.0, false));
    ASSERT_TRUE(WriteImageFile(Win(jpg), picture, 33, 1, 72.0, false));
    ASSERT_TRUE(WriteImageFile(Win(outside), picture, 33, 1, 72.0, false));
    const struct {
        const char* name;
        std::string chosen;
        int flags;
        bool copied;
        bool changed;
    } cases[] = {{"same kind", png, 4, true, true}, {"decoded", jpg, 4, false, true}, {"outside", outside, 0, false, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string dir = Package(std::string("t-") + k.name, {}, false);
        const auto before = testkit::ReadBytes(dir + "/thumb.png");
        auto c = OnEditPage(dir);
        PageSays("Old t-" + std::string(k.name), "", "");
        SetMaterialDetailThumbnailPath(c->GetPageView(), Win(k.chosen));
        ASSERT_EQ(c->CommitMaterialEdit(0, ZTString(), 0), 1);
        EXPECT_EQ(Saved(dir).flags, k.flags);
        const auto after = testkit::ReadBytes(dir + "/thumb.png");
        EXPECT_EQ(after != before, k.changed);
        EXPECT_EQ(after == testkit::ReadBytes(k.chosen), k.copied);
        if (k.changed) {
            auto written = ReadImageFileWithDefaults(Win(dir + "/thumb.png"));
            ASSERT_TRUE(written) << "still a readable PNG";
        }
    }
}

// The catalog rows take the new name; a package outside the install folders is marked as being edited.
TEST_F(InfoAreaPageEdits, TheCatalogRowsTakeTheEdits) {
    const std::string dir = Package("rows", {}, false);
    auto c = OnEditPage(dir);
    PageSays("Renamed", "t1,t2", "");
    ASSERT_EQ(c->CommitMaterialEdit(0, ZTString(), 0), 1);
    EXPECT_EQ(testkit::Sqlite3(CatalogPath(), "SELECT m.MaterialName, c.Editing FROM MaterialModifier m JOIN CatalogMetaData c "
                                              "ON c.ModifierID = m._ZT_ID WHERE m.Path LIKE '%rows%';\n"),
              "Renamed|1\n");
}

// An editing flag the catalog refuses after the edit was saved is the user's to hear of; the edit stays.
TEST_F(InfoAreaPageEdits, AnEditingFlagTheCatalogRefusesIsTold) {
    const std::string dir = Package("refused", {}, false);
    auto c = OnEditPage(dir);
    PageSays("Renamed", "", "");
    testkit::Sqlite3(CatalogPath(), "CREATE TRIGGER refuse BEFORE UPDATE OF Editing ON CatalogMetaData WHEN NEW.Editing = 1 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    std::vector<std::string> told;
    {
        testkit::ScriptedModal script;
        script.Then([&](Legacy::SPlatformWindow* record) {
            told.push_back(hubwebviewtest::AlertBoxes::Text(record));
            Legacy::EndModalLoop(record, intptr_t(OkCommand.Get()));
        });
        EXPECT_EQ(c->CommitMaterialEdit(0, ZTString(), 0), 1);
    }
    EXPECT_EQ(told, std::vector<std::string>{"a-catalog-in-use"});
    EXPECT_EQ(testkit::Sqlite3(CatalogPath(), "SELECT m.MaterialName, c.Editing FROM MaterialModifier m JOIN CatalogMetaData c "
                                              "ON c.ModifierID = m._ZT_ID WHERE m.Path LIKE '%refused%';\n"),
              "Renamed|0\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/editing.dat"));
}

// Synchronising at once needs a sign-in: cancelled, the save still answers 1 and nothing is queued; signed
// in, a download and an upload job follow.
TEST_F(InfoAreaPageEdits, SyncNowWithoutASignInSavesAndQueuesNothing) {
    Sync(1);
    const std::string dir = Package("now", {}, false);
    auto c = OnEditPage(dir);
    PageSays("Changed", "", "");
    DeleteCatalogCloudUpdateList();
    EXPECT_EQ(c->CommitMaterialEdit(0, ZTString(), 1), 1);
    EXPECT_EQ(Jobs(), 0u);
    EXPECT_EQ(UpdateList(), "");
    EXPECT_EQ(Saved(dir).name, "Changed");

    SignedIn();
    auto again = OnEditPage(dir);
    PageSays("Changed again", "", "");
    EXPECT_EQ(again->CommitMaterialEdit(0, ZTString(), 1), 1);
    EXPECT_EQ(Jobs(), 2u);
}

// A package a job works on, or whose markers a living family window (the test's own) confirms, is refused
// before anything is read or written.
TEST_F(InfoAreaPageEdits, ABusyPackageIsRefusedUntouched) {
    const std::string dir = Package("busy", {}, false);
    auto c = OnEditPage(dir);
    PageSays("Not saved", "", "");
    const auto jobs = c->GetJobManagementController();
    ASSERT_TRUE(jobs->AddCloudUploadJob(Z("cat-busy"), 0));
    const auto job = jobs->GetTypedModel()->GetJobAt(0);
    ASSERT_TRUE(job && job->upload);
    job->upload->currentFolder = Win(dir);
    EXPECT_EQ(c->CommitMaterialEdit(0, ZTString(), 0), 2);
    EXPECT_EQ(Saved(dir).name, "Old busy");
    EXPECT_EQ(Saved(dir).flags, 0);
    jobs->GetTypedModel()->RemoveJobAt(0);

    for (const auto& [marker, answer] : std::vector<std::pair<std::string, int32_t>>{{"uuid.txt", 3}, {"runningedit", 4}}) {
        browsertest::WriteText(dir + "/" + marker, "other");
        EXPECT_EQ(c->CommitMaterialEdit(0, ZTString(), 0), answer) << marker;
        EXPECT_EQ(Saved(dir).name, "Old busy");
        std::filesystem::remove(dir + "/" + marker);
    }
    EXPECT_EQ(c->CommitMaterialEdit(0, ZTString(), 0), 1);
    EXPECT_EQ(Saved(dir).name, "Not saved");
    c->workCatalog.reset();
    EXPECT_EQ(c->CommitMaterialEdit(0, ZTString(), 0), 0);
}

// The document page's edits: the record and the description into the package, and a synchronised
// document recorded for the periodic synchronisation.
TEST_F(InfoAreaPageEdits, TheDocumentPagesEditsAreSavedAndASynchronisedDocumentIsQueued) {
    Sync(1);
    browsertest::WriteText(pages_ + "/project_edit.html", "<html></html>");
    const std::string dir = testkit::CurrentPrefix() + "/drive_c/docs/story";
    SPackageSpec spec;
    spec.uuid = "doc-story";
    spec.name = "Story";
    spec.typeCode = 2;
    spec.groupType = "document";
    spec.itemType = "velmorapage";
    spec.groupUuid = "g-story";
    spec.itemUuid = "i-story";
    spec.dataFile = true;
    spec.description = "<p>old</p>";
    MakePackage(dir, spec);
    browsertest::WriteText(dir + "/cloud_sync.dat", "");
    auto c = ControllerWithModel();
    WorkOn(*c, dir, "");
    c->pageMode = 7;
    ASSERT_EQ(c->OpenDocumentDetailPage(), 1);
    ASSERT_EQ(c->pageMode, 6);
    SetDocumentDetailPageReady(c->GetPageView(), 1);
    PageSays("Story renamed", "t", "<p>new</p>");
    DeleteCatalogCloudUpdateList();
    ASSERT_EQ(c->CommitDocumentEdit(1, 0), 1);
    const SSaved saved = Saved(dir);
    EXPECT_EQ(saved.name, "Story renamed");
    EXPECT_EQ(saved.tags, "t");
    EXPECT_EQ(saved.flags, 1 | 2 | 8);
    const auto listing = testkit::RunPython(
        "import sys, tarfile\n"
        "with tarfile.open(sys.stdin.readline().rstrip('\\n')) as t:\n"
        "    print(t.extractfile('index.html').read().decode('utf-8'))\n",
        {dir + "/description.tar"});
    EXPECT_EQ(listing, std::vector<std::string>{"<p>new</p>"});
    EXPECT_EQ(UpdateList(), "doc-story");
}

// The page's own save: "saveMaterial" through the page bridge saves the package and shows the material
// window with no current item.
TEST_F(InfoAreaPageEdits, ThePagesSaveCommandSavesThroughThePageBridge) {
    const std::string dir = Package("bridge", {}, false);
    auto c = OnEditPage(dir);
    PageSays("From the page", "p,q", "");
    const int32_t board = PageBoard();
    ASSERT_NE(board, 0);
    EXPECT_EQ(bridge_.Notify(board, "willNavigate callzel://saveMaterial/clcnt/0",
                             PageUrl("material_edit.html").c_str()),
              "cancel");
    Pump();
    const SSaved saved = Saved(dir);
    EXPECT_EQ(saved.name, "From the page");
    EXPECT_EQ(saved.tags, "p,q");
    EXPECT_FALSE(c->workCatalog) << "no current item after the save";
    EXPECT_EQ(c->pageMode, 0);
    EXPECT_EQ(c->GetShownPage(), kPageMaterials);
}

} // namespace
