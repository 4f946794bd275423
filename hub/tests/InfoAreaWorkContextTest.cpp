// The information area's work context and upload form: the form check on the material and document pages'
// values, the tag merge, the folder tags of a real catalog kept and put back, the generated local page's
// files and the e-book previewer without a configured path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "hub/documents/RDDocumentManagerModel.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "win32compat/kernel/Paths.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "hub/documents/RDDocumentDetailPage.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "hub/tests/InfoAreaPackageKit.h"

namespace {

using namespace infoareatest;

// Puts a tag list into one comparable text, "a|b" for two tags. A null entry shows as "<null>"
// instead of being dereferenced, and an empty list gives an empty text.
std::string Joined(const ZTStringList& list) {
    std::string out;
    for (const auto& t : list) out += (out.empty() ? "" : "|") + (t ? U(*t) : std::string("<null>"));
    return out;
}

class InfoAreaWorkContextTest : public InfoAreaTest {
protected:
    // An empty catalog is enough here: the form check refuses a controller that has none, whatever
    // the form holds, so the tests that expect a pass need it.
    std::shared_ptr<ProbeController> WithPage() {
        auto c = Controller();
        c->ReplacePageView(c->GetView());
        c->workCatalog = std::make_shared<ZTCatalogData>();
        return c;
    }

    // The host's path of the test drive. Files are made through it, while the controller is given
    // the same place through WinPath.
    std::string Drive() const { return testkit::CurrentPrefix() + "/drive_c"; }
    // The content is a single letter, not a picture, so a test using this file can rely on its
    // existence and its extension but not on decoding it. The host path is returned.
    std::string MakeFile(const std::string& name) {
        const std::string path = Drive() + "/" + name;
        browsertest::WriteText(path, "x");
        return path;
    }

    // A catalog of catalogs on disk with one material group of two items.
    std::shared_ptr<ZTCatalogData> CatalogOfCatalogs(const std::string& folder) {
        // Creates one level only, so the parent of the folder has to exist already.
        mkdir(folder.c_str(), 0700);
        auto catalog = std::make_shared<ZTCatalogData>();
        EXPECT_TRUE(catalog->CreateCatalog(WinPath(folder), Z("cat-uuid"), 1, Z("Cat"), Z("1.0.0")));
        auto* group = catalog->AddGroup(nullptr, Z("Mat"), Z("material"), true);
        // Fixed uuids, so that the tests can address the items by name as catalog members
        // ("item-a", "item-b").
        group->uuid = Z("matgroup");
        catalog->AddItem(group, Z("A"), Z("material"), true)->uuid = Z("item-a");
        catalog->AddItem(group, Z("B"), Z("material"), true)->uuid = Z("item-b");
        return catalog;
    }
    // Replaces one member's folder tags; an empty member name means the catalog's root. It returns
    // void because the ASSERT macros can only be used in functions that return nothing.
    static void SetFolderTags(ZTCatalogData& catalog, const char* member, std::initializer_list<const char*> tags) {
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info));
        // The stored record is read before it is written back, so the tags are the only part this
        // helper changes.
        ASSERT_TRUE(catalog.ReadCatalogInfo(info, Z(member)));
        info.folderTags = std::make_shared<ZTStringList>(Texts(tags));
        ASSERT_TRUE(catalog.WriteCatalogInfo(info, Z(member)));
    }
    // A member without a tag list and one with an empty list both give an empty text, so a test
    // cannot tell them apart through this helper.
    static std::string FolderTags(ZTCatalogData& catalog, const char* member) {
        SCatalogInfo info;
        EXPECT_TRUE(InitCatalogInfo(info) && catalog.ReadCatalogInfo(info, Z(member)));
        return info.folderTags ? Joined(*info.folderTags) : "";
    }
    static ZTString WinPath(const std::string& p) { return browsertest::WinPath(p); }
};

// Each row fills one page's form (material in page modes 1 and 3, the document page otherwise).
TEST_F(InfoAreaWorkContextTest, UploadFormTable) {
    // The area's own thumbnail is deliberately a PNG. The table refuses an existing PNG elsewhere,
    // so its row passes only because the path equals temporaryFilePath.
    const std::string ownThumbnail = MakeFile("own.png");
    const std::string jpgUpper = MakeFile("x.JPG"), jpeg = MakeFile("y.jpeg"), png = MakeFile("x.png");
    // The "missing" file is named but never created. Its row passes in spite of the PNG extension,
    // while the existing x.png is refused.
    const std::map<std::string, std::string> files{{"own", ownThumbnail}, {"JPG", jpgUpper}, {"jpeg", jpeg},
                                                   {"png", png},          {"missing", Drive() + "/none.png"}};
    // Title and lead are lengths, not texts; tags are separated by commas; thumb is a key of the
    // file map above, or empty for none; ok is the expected result of the check. The rows sit on
    // both sides of each limit: a title of 1 to 40 units, a lead of up to 500 and tags of up to
    // 20. In the material row with the tag of 21 the long tag comes second, so a check of the
    // first tag alone would miss it.
    const auto rows = CaseTable(R"([
      {"case": "title of 40 units", "mode": 1, "title": 40, "lead": 0, "tags": "", "thumb": "", "ok": 1},
      {"case": "title of 41 units", "mode": 1, "title": 41, "lead": 0, "tags": "", "thumb": "", "ok": 0},
      {"case": "empty title", "mode": 3, "title": 0, "lead": 0, "tags": "", "thumb": "", "ok": 0},
      {"case": "lead of 500", "mode": 3, "title": 5, "lead": 500, "tags": "", "thumb": "", "ok": 1},
      {"case": "lead of 501", "mode": 1, "title": 5, "lead": 501, "tags": "", "thumb": "", "ok": 0},
      {"case": "lead not read on the document page", "mode": 6, "title": 5, "lead": 501, "tags": "", "thumb": "", "ok": 1},
      {"case": "tag of 20", "mode": 1, "title": 5, "lead": 0, "tags": "aaaaaaaaaaaaaaaaaaaa", "thumb": "", "ok": 1},
      {"case": "tag of 21", "mode": 1, "title": 5, "lead": 0, "tags": "a,aaaaaaaaaaaaaaaaaaaaa", "thumb": "", "ok": 0},
      {"case": "document tag of 21", "mode": 6, "title": 5, "lead": 0, "tags": "aaaaaaaaaaaaaaaaaaaaa", "thumb": "", "ok": 0},
      {"case": "thumbnail JPG in capitals", "mode": 1, "title": 5, "lead": 0, "tags": "", "thumb": "JPG", "ok": 1},
      {"case": "thumbnail jpeg", "mode": 6, "title": 5, "lead": 0, "tags": "", "thumb": "jpeg", "ok": 1},
      {"case": "thumbnail png", "mode": 1, "title": 5, "lead": 0, "tags": "", "thumb": "png", "ok": 0},
      {"case": "document thumbnail png", "mode": 6, "title": 5, "lead": 0, "tags": "", "thumb": "png", "ok": 0},
      {"case": "thumbnail missing", "mode": 1, "title": 5, "lead": 0, "tags": "", "thumb": "missing", "ok": 1},
      {"case": "the area's own thumbnail", "mode": 1, "title": 5, "lead": 0, "tags": "", "thumb": "own", "ok": 1}
    ])");
    // A table that cannot be read comes back empty, and the loop below would then check nothing.
    ASSERT_EQ(rows.size(), 15u);
    // Taken by value because the map's index operator needs a row that is not const.
    for (auto row : rows) {
        SCOPED_TRACE(row["case"]);
        // Each row gets a fresh controller, so no title, tag or thumbnail carries over from the
        // row before.
        auto c = WithPage();
        c->temporaryFilePath = WinPath(ownThumbnail);
        c->pageMode = std::stoi(row["mode"]);
        const std::shared_ptr<ZTView> page = c->GetPageView();
        const ZTString title = Z(std::string(std::stoul(row["title"]), 't'));
        const ZTString lead = Z(std::string(std::stoul(row["lead"]), 'l'));
        ZTStringList tags;
        // An empty cell must give no tags at all: a list that starts with an empty tag skips the
        // tag check, as a later test shows.
        if (!row["tags"].empty()) ZTString::Split(tags, Z(row["tags"]), Z(","), 0);
        const ZTString thumb = row["thumb"].empty() ? ZTString() : WinPath(files.at(row["thumb"]));
        // The mode decides which page's fields the check reads. In mode 6 the form goes to the
        // document page, which has no lead here, so the row with a lead of 501 passes.
        const bool material = c->pageMode == 1 || c->pageMode == 3;
        if (material) {
            RegisterMaterialDetailPage(page);
            SetMaterialDetailTitle(page, title);
            SetMaterialDetailLead(page, lead);
            for (const auto& t : tags) AddMaterialDetailTag(page, *t);
            if (!IsEmpty(thumb)) SetMaterialDetailThumbnailPath(page, thumb);
        } else {
            RegisterDocumentDetailPage(page);
            SetDocumentDetailPageTitle(page, title);
            for (const auto& t : tags) AddDocumentDetailPageTag(page, *t);
            if (!IsEmpty(thumb)) SetDocumentDetailPageThumbnailPath(page, thumb);
        }
        EXPECT_EQ(c->CheckUploadForm(), std::stoi(row["ok"]));
    }
}

TEST_F(InfoAreaWorkContextTest, UploadFormWithoutWorkCatalogIsRefused) {
    auto c = WithPage();
    c->pageMode = 1;
    SetMaterialDetailTitle(c->GetPageView(), Z("fine"));
    // The same form passes first, so the refusal below can only come from the missing catalog.
    EXPECT_EQ(c->CheckUploadForm(), 1);
    c->workCatalog.reset();
    EXPECT_EQ(c->CheckUploadForm(), 0);
}

TEST_F(InfoAreaWorkContextTest, AnEmptyFirstTagSkipsTheTagCheck) {
    auto c = WithPage();
    c->pageMode = 6;
    const std::shared_ptr<ZTView> page = c->GetPageView();
    SetDocumentDetailPageTitle(page, Z("fine"));
    AddDocumentDetailPageTag(page, ZTString());
    // This tag is over the limit of 20 and would be refused on its own; the empty tag ahead of it
    // is what lets the form pass.
    AddDocumentDetailPageTag(page, Z("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    EXPECT_EQ(c->CheckUploadForm(), 1);
}

TEST_F(InfoAreaWorkContextTest, ServerTagsAppendOnlyTheNewOnesCaseCounting) {
    ZTStringList merged;
    RDInfoAreaController::MergeTagLists(merged, Texts({"b", "a"}), Texts({"a", "B"}));
    // "a" is already on the page and is not repeated; "B" differs from "b" in case and so counts
    // as new.
    EXPECT_EQ(Joined(merged), "b|a|B");
    RDInfoAreaController::MergeTagLists(merged, Texts({}), Texts({"x", "x"}));
    // The target still held "b|a|B" before this call: the merge replaces its content. A tag the
    // server lists twice is added once.
    EXPECT_EQ(Joined(merged), "x");
}

// A reply brings at most kServerTagLimit new tags, however many it lists; the page's own all stay.
TEST_F(InfoAreaWorkContextTest, AReplyBringsAtMostTheTagLimit) {
    ZTStringList page, server, merged;
    for (int i = 0; i < 3; ++i) page.push_back(std::make_shared<ZTString>(Z("p" + std::to_string(i))));
    // Three times the limit in entries, but only twice the limit in distinct names, so both the
    // repeats and the surplus are exercised.
    for (size_t i = 0; i < 3 * RDInfoAreaController::kServerTagLimit; ++i)
        server.push_back(std::make_shared<ZTString>(Z("s" + std::to_string(i % (2 * RDInfoAreaController::kServerTagLimit)))));
    // A tag the page already has, placed first: it must not use up one of the places for new tags.
    server.insert(server.begin(), std::make_shared<ZTString>(Z("p1")));
    RDInfoAreaController::MergeTagLists(merged, page, server);
    // With the page's three tags in front, the new ones start at index 3 with "s0" and end at "s"
    // plus the limit less one.
    ASSERT_EQ(merged.size(), 3 + RDInfoAreaController::kServerTagLimit);
    EXPECT_EQ(U(*merged[2]), "p2");
    EXPECT_EQ(U(*merged[3]), "s0");
    EXPECT_EQ(U(*merged.back()), "s" + std::to_string(RDInfoAreaController::kServerTagLimit - 1));
}

TEST_F(InfoAreaWorkContextTest, MergeWithoutWorkCatalogChangesNothing) {
    auto c = WithPage();
    c->workCatalog.reset();
    EXPECT_EQ(c->MergeServerTags(), 0);
}

TEST_F(InfoAreaWorkContextTest, FolderTagsAreCollectedAndPutBack) {
    auto c = Controller();
    auto catalog = CatalogOfCatalogs(Drive() + "/pkg");
    SetFolderTags(*catalog, "", {"root"});
    SetFolderTags(*catalog, "item-a", {"a", "b"});
    SetFolderTags(*catalog, "item-b", {});
    ZTFolderTagsByItem kept;
    ASSERT_EQ(c->CollectFolderTags(kept, *catalog), 1);
    // The items under their uuids; this package's root carries no uuid, so nothing is kept for it.
    EXPECT_EQ(kept.size(), 2u);
    // Kept tags are one text joined by commas. An item without tags still gets an entry, an empty
    // one, which is why two entries are counted above.
    EXPECT_EQ(U(kept[Z("item-a")]), "a,b");
    EXPECT_EQ(U(kept[Z("item-b")]), "");

    // A download rewrote the items' tags.
    SetFolderTags(*catalog, "item-a", {"lost"});
    // Item-b had no tags when they were collected, so this new tag shows whether an empty entry
    // overwrites what is there.
    SetFolderTags(*catalog, "item-b", {"other"});
    for (const char* member : {"item-a", "item-b"}) {
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info) && catalog->ReadCatalogInfo(info, Z(member)));
        // The kept tags are keyed by uuid, so the record is given its member's uuid before the
        // restore. Without it there would be nothing certain to find the entry by.
        info.uuid = std::make_shared<ZTString>(Z(member));
        // The result is 1 for both items, though only item-a gets its tags back; it does not tell
        // whether anything was restored.
        EXPECT_EQ(c->RestoreFolderTags(*catalog, info, kept), 1) << member;
    }
    EXPECT_EQ(FolderTags(*catalog, "item-a"), "a|b");
    // Nothing kept for it: the item keeps what it has.
    EXPECT_EQ(FolderTags(*catalog, "item-b"), "other");
}

TEST_F(InfoAreaWorkContextTest, LocalPageFilesImagesFirstFoldersSkipped) {
    auto c = Controller();
    // The stale entry shows that the list is emptied even when no local page folder is set.
    ZTStringList files{std::make_shared<ZTString>(Z("stale"))};
    c->ListLocalPageFiles(files);
    EXPECT_TRUE(files.empty());
    const std::string folder = Drive() + "/page-folder";
    // The order matters: mkdir makes one level at a time, so the folder itself (the empty suffix)
    // comes first and "/img" before "/img/sub".
    for (const char* sub : {"", "/img", "/page", "/img/sub"}) mkdir((folder + sub).c_str(), 0700);
    browsertest::WriteText(folder + "/page/index.html", "p");
    browsertest::WriteText(folder + "/img/a.png", "i");
    // A file directly in the page folder. It is missing from the expected list, which holds the
    // files of "img" and "page" only.
    browsertest::WriteText(folder + "/top.txt", "t");
    c->localPageFolder = WinPath(folder);
    c->ListLocalPageFiles(files);
    ASSERT_EQ(files.size(), 2u);
    // The paths are compared by the file they resolve to, so a different spelling of the same path
    // does not matter. The image comes first although the page was written before it.
    EXPECT_TRUE(ResolvesToSamePath(*files[0], WinPath(folder + "/img/a.png")));
    EXPECT_TRUE(ResolvesToSamePath(*files[1], WinPath(folder + "/page/index.html")));
}

// The hub's configuration store on the data root.
class InfoAreaWorkContextConfigured : public InfoAreaWorkContextTest {
protected:
    void SetUp() override {
        InfoAreaWorkContextTest::SetUp();
        root_ = std::make_unique<ConfiguredDataRoot>();
    }
    void TearDown() override {
        // The controller and model are let go while the data root still exists. The base fixture
        // resets both again, which does nothing to empty pointers.
        controller_.reset();
        model_.reset();
        root_.reset();
        InfoAreaWorkContextTest::TearDown();
    }
    // A document package: one item with its data file and a 64 x 32 PNG thumbnail.
    void MakeDocument(const std::string& dir) {
        SPackageSpec spec;
        spec.uuid = "doc-uuid";
        // This name is what the test later reads back from the fanzine page's name field.
        spec.name = "My comic";
        spec.typeCode = 2;
        spec.groupType = "document";
        spec.itemType = "page";
        spec.groupUuid = "g-doc";
        spec.itemUuid = "it-doc";
        spec.groupWithInfo = false;
        spec.dataFile = true;
        MakePackage(dir, spec);
    }

    std::unique_ptr<ConfiguredDataRoot> root_;
};

// The fanzine page of a real package: its thumbnail written as a 240 x 240 JPEG under a fresh name (the
// previous one gone), its values handed to the page, the page file opened, and the page to return to kept.
TEST_F(InfoAreaWorkContextConfigured, FanzinePageOpensFromARealPackage) {
    browsertest::WriteText(pages_ + "/project_fanzine.html", "<html></html>");
    const std::string dir = Drive() + "/docs/comic";
    MakeDocument(dir);
    auto c = ControllerWithModel();
    // The work context is set by hand: the folder and a catalog opened from it have to belong
    // together, as the page is filled from this package.
    c->workPath = WinPath(dir);
    c->workCatalog = std::make_shared<ZTCatalogData>();
    ZTString folder = WinPath(dir);
    ASSERT_EQ(c->workCatalog->Open(&folder, 1, ZTString()), 1);
    // A real file stands as the previous thumbnail, so that its removal can be observed.
    const std::string old = MakeFile("old-thumbnail.jpg");
    c->temporaryFilePath = WinPath(old);
    // The mode before the call is the page to return to: opening page 8 from mode 7 leaves
    // pageMode 8 and pageSubMode 7.
    c->pageMode = 7;
    // Cleared so that the jumps read below belong to this opening alone.
    bridge_.ClearRecord();
    ASSERT_EQ(c->OpenProjectPage(8, 0, ZTString()), 1);
    Pump();
    EXPECT_FALSE(std::filesystem::exists(old));
    const ZTString thumbnail = c->temporaryFilePath;
    ZTString extension;
    GetExtension(extension, thumbnail);
    EXPECT_EQ(U(extension), "jpg");
    // Reading the file back proves that it really is an image and that the 64 x 32 source came out
    // at the square size.
    auto written = ReadImageFileWithDefaults(thumbnail);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->GetWidth(), 240);
    EXPECT_EQ(written->GetHeight(), 240);
    EXPECT_EQ(Jumps(), std::vector<std::string>{LocalPageUrl("project_fanzine.html")});
    EXPECT_EQ(c->pageMode, 8);
    EXPECT_EQ(c->pageSubMode, 7);
    const std::shared_ptr<ZTView> page = c->GetPageView();
    EXPECT_EQ(U(GetPageText(page, ProjectFanzineNameId)), "My comic");
    EXPECT_EQ(U(GetPageText(page, ProjectFanzineThumbnailPathId)), U(thumbnail));
    EXPECT_EQ(U(GetPageText(page, ProjectFanzineOutputTimeId)), "");

    // Opened again with the keep flag: the page to return to stays, the thumbnail is renewed.
    c->pageSubMode = 7;
    // The mode is already 8 here, so an opening without the flag would store 8 as the page to
    // return to. The flag keeps the 7, and the call after it, without the flag, does store 8.
    ASSERT_EQ(c->OpenProjectPage(8, 1, ZTString()), 1);
    EXPECT_EQ(c->pageSubMode, 7);
    // This is the name from the first opening: each successful opening writes a new file and
    // removes the one before.
    EXPECT_FALSE(PathExists(thumbnail));
    ASSERT_EQ(c->OpenProjectPage(8, 0, ZTString()), 1);
    EXPECT_EQ(c->pageSubMode, 8);

    // A kind without a page writes the thumbnail and leaves the page as it was.
    const auto before = c->GetPageView();
    EXPECT_EQ(c->OpenProjectPage(10, 0, ZTString()), 0);
    EXPECT_EQ(c->GetPageView(), before);
    EXPECT_EQ(c->pageMode, 8);

    // The main data gone: 7.
    std::filesystem::remove(dir + "/page.qvd");
    // Here 7 is a result code, not the page mode used above, and it is distinct from the 0 for a
    // kind without a page.
    EXPECT_EQ(c->OpenProjectPage(8, 0, ZTString()), 7);
}

TEST_F(InfoAreaWorkContextConfigured, KindlePreviewNeedsTheWorkCatalogAndAPreviewer) {
    auto c = Controller();
    // Without a work catalog the result is 0; with one but no previewer configured it is 2, so a
    // caller can tell the two cases apart.
    EXPECT_EQ(c->OpenKindlePreview(), 0);
    auto catalog = CatalogOfCatalogs(Drive() + "/doc");
    c->workCatalog = catalog;
    c->workPath = WinPath(Drive() + "/doc");
    EXPECT_EQ(c->OpenKindlePreview(), 2);
}

TEST_F(InfoAreaWorkContextTest, ReopenNeedsAWorkCatalogAndFolder) {
    auto c = Controller();
    EXPECT_EQ(c->ReopenWorkCatalog(), 0);
    auto catalog = CatalogOfCatalogs(Drive() + "/pkg2");
    // Saved before the reopening, which has only the folder in workPath to read the catalog from.
    ASSERT_TRUE(catalog->Save());
    c->workCatalog = catalog;
    c->workPath = WinPath(Drive() + "/pkg2");
    ASSERT_EQ(c->ReopenWorkCatalog(), 1);
    // Reopening puts a new object in place, so a pointer taken earlier still refers to the old
    // catalog. The new one is again a catalog of catalogs, so its type was read back from disk.
    EXPECT_NE(c->workCatalog, catalog);
    EXPECT_TRUE(c->workCatalog->IsTypeCatalog());
}

} // namespace
