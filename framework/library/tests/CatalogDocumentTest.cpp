// Catalog documents loaded from package folders (entry kinds and states from the catalog and its marker
// files, tags, favourite, paths kept inside the package, thumbnails) and the document models over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/ZTImageFile.h"
#include "framework/library/document/ZTCatalogDocument.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tests/DocumentTestKit.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace documenttest;

namespace {

// The record is a copy taken at the time of the call, so the tests ask for it anew after each
// change to the document.
ZTCatalogDocumentDBItem ItemOf(ZTCatalogDocument& d) {
    ZTCatalogDocumentDBItem item;
    d.GetDBItem(item);
    return item;
}

// Joins the names in the order the document lists them, so the tests can check order and spelling
// along with presence.
std::string SystemTags(ZTCatalogDocument& d) {
    ZTSystemTagItemList tags;
    d.GetSystemTags(tags);
    std::string out;
    for (const auto& t : tags) out += (out.empty() ? "" : ",") + U8(t->GetName());
    return out;
}

std::shared_ptr<ZTString> S(const char* text) { return std::make_shared<ZTString>(U16(text)); }

class CatalogDocumentTest : public DocumentPackageTest {};

TEST_F(CatalogDocumentTest, EntryKindAndStatesFromTheCatalogAndItsMarkers) {
    // The name labels failures, typeCode and member choose how the package is made and opened, and
    // the numbers are the states expected in its record.
    struct Case {
        const char* name;
        int32_t typeCode;
        bool member;
        std::vector<const char*> markers;
        int32_t alias, inCatalog, uploaded, created, downloaded, downloadNotYet, editing, syncError, sync;
    };
    // The alias is 1 for type 2 and 0 for type 1, with 100 added when the husk marker is present,
    // hence 101 and 100. A member has inCatalog 1, or 2 as a husk. For the sync error a collision
    // counts 1 and a lost document 2, and lost wins when both markers exist.
    const Case cases[] = {
        {"plain", 2, false, {}, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"husk", 2, false, {"cloud_husk.dat"}, 101, 0, 0, 0, 0, 0, 0, 0, 0},
        {"states", 2, false,
         {"uploaded2.dat", "created.dat", "downloaded.dat", "downloadnotyet.dat", "editing.dat", "cloud_sync.dat"},
         1, 0, 1, 1, 1, 1, 1, 0, 1},
        {"lost beats collision", 2, false, {"cloud_lost.dat", "cloud_collision.dat"}, 1, 0, 0, 0, 0, 0, 0, 2, 0},
        {"collision", 2, false, {"cloud_collision.dat"}, 1, 0, 0, 0, 0, 0, 0, 1, 0},
        {"catalog of catalogs", 1, false, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"catalog of catalogs, husk", 1, false, {"cloud_husk.dat"}, 100, 0, 0, 0, 0, 0, 0, 0, 0},
        // Inside a catalog of catalogs the work markers are not read, "uploaded.dat" still is.
        {"member", 1, true, {"uploaded.dat", "downloadnotyet.dat", "editing.dat"}, 0, 1, 1, 0, 0, 0, 0, 0, 0},
        {"member of a husk", 1, true, {"cloud_husk.dat"}, 100, 2, 0, 0, 0, 0, 0, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A folder of its own for each case, so that markers of one case cannot count in the next.
        const std::string uuid = "u" + std::to_string(n++);
        const std::string dir = documents + "/" + uuid;
        MakeDocument(dir, uuid, c.typeCode);
        // The markers are empty files: being there is what counts. They are written before Create
        // so that the record made on loading can reflect them.
        for (const char* marker : c.markers) Write(dir + "/" + marker, "");
        // A uuid in the second argument opens the package as a member of a catalog of catalogs, an
        // empty one as a document by itself. The last argument is the load level, checked below.
        auto d = ZTCatalogDocument::Create(Win(dir), c.member ? U16("it-" + uuid) : ZTString(), 1);
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->GetLoadLevel(), 1) << c.name;
        const ZTCatalogDocumentDBItem item = ItemOf(*d);
        EXPECT_EQ(item.GetAlias(), c.alias) << c.name;
        EXPECT_EQ(item.GetInCatalog(), c.inCatalog) << c.name;
        EXPECT_EQ(item.GetUploaded(), c.uploaded) << c.name;
        EXPECT_EQ(item.GetCreated(), c.created) << c.name;
        EXPECT_EQ(item.GetDownloaded(), c.downloaded) << c.name;
        EXPECT_EQ(item.GetDownloadNotYet(), c.downloadNotYet) << c.name;
        EXPECT_EQ(item.GetEditing(), c.editing) << c.name;
        EXPECT_EQ(item.GetCloudSyncError(), c.syncError) << c.name;
        EXPECT_EQ(item.GetCloudSync(), c.sync) << c.name;
        ZTString title;
        d->GetMemberTitle(title);
        EXPECT_EQ(U8(title), c.member ? "Doc " + uuid : "") << c.name << ": the title of the catalog it is in";
    }
}

TEST_F(CatalogDocumentTest, PlaceholderSwitchesBackAndForth) {
    MakeDocument(documents + "/h", "h");
    Write(documents + "/h/cloud_husk.dat", "");
    auto d = ZTCatalogDocument::Create(Win(documents + "/h"), ZTString(), 1);
    EXPECT_EQ(ItemOf(*d).GetAlias(), 101);
    // Switching adds or takes away the 100 in the alias, and the record shows it at once without
    // loading the document again.
    d->SetCloudPlaceholder(false);
    EXPECT_EQ(ItemOf(*d).GetAlias(), 1);
    d->SetCloudPlaceholder(true);
    EXPECT_EQ(ItemOf(*d).GetAlias(), 101);

    MakeDocument(documents + "/m", "m", 1);
    auto member = ZTCatalogDocument::Create(Win(documents + "/m"), ZTString("it-m"), 1);
    member->SetCloudPlaceholder(true);
    EXPECT_EQ(ItemOf(*member).GetAlias(), 100);
    // For a member the switch moves inCatalog as well, between 2 as a placeholder and 1 otherwise.
    EXPECT_EQ(ItemOf(*member).GetInCatalog(), 2);
    member->SetCloudPlaceholder(false);
    EXPECT_EQ(ItemOf(*member).GetAlias(), 0);
    EXPECT_EQ(ItemOf(*member).GetInCatalog(), 1);
}

TEST_F(CatalogDocumentTest, ADocumentTaggedAsAToneMaterialAnswersTheToneTests) {
    const std::string dir = documents + "/tone";
    MakeDocument(dir, "tone");
    // The facts are edited in the package before Create, which reads the tags from there.
    EditFacts(dir, [](SCatalogInfo& info) {
        info.systemTags = std::make_shared<ZTStringList>(ZTStringList{S("ToneEffect"), S("Ruler"), S("Gradation")});
    });
    auto d = ZTCatalogDocument::Create(Win(dir), ZTString(), 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(GetCatalogSystemTags(d).size(), 3u);
    EXPECT_TRUE(IsGradationToneCatalogMaterial(d)) << "the ruler is passed over";
    EXPECT_FALSE(IsMonochromeToneCatalogMaterial(d));
    // A null document answers false in both tests.
    EXPECT_FALSE(IsGradationToneCatalogMaterial(std::shared_ptr<ZTCatalogDocument>()));
    EXPECT_FALSE(IsMonochromeToneCatalogMaterial(std::shared_ptr<ZTCatalogDocument>()));
}

TEST_F(CatalogDocumentTest, FavoriteFollowsTheSystemTagsWrittenBack) {
    const std::string dir = documents + "/f";
    MakeDocument(dir, "f");
    EditFacts(dir, [](SCatalogInfo& info) {
        info.systemTags = std::make_shared<ZTStringList>(ZTStringList{S("Favorite"), S("Other")});
        info.folderTags = std::make_shared<ZTStringList>(ZTStringList{S("Work")});
    });
    auto d = ZTCatalogDocument::Create(Win(dir), ZTString(), 1);
    EXPECT_EQ(SystemTags(*d), "Favorite,Other");
    EXPECT_EQ(ItemOf(*d).GetFavorite(), 1);
    // Tag names are compared without regard to case, both here and in the removal that follows, so
    // "FAVORITE" takes out "Favorite".
    d->AddSystemTag(ZTString("favorite"));
    EXPECT_EQ(SystemTags(*d), "Favorite,Other") << "an equal name ignoring case is not added";
    d->RemoveSystemTag(ZTString("FAVORITE"));
    EXPECT_EQ(ItemOf(*d).GetFavorite(), 0);
    // Added anew, the tag goes to the end and keeps the spelling given now, which is why the
    // package later reads "Other,favorite".
    d->AddSystemTag(ZTString("favorite"));
    EXPECT_EQ(ItemOf(*d).GetFavorite(), 1);
    d->AddFolderTag(ZTString("Work"));
    ZTFolderTagItemList folders;
    EXPECT_EQ(d->GetFolderTags(folders), 2) << "a folder tag added twice is listed twice";

    // What the package now holds.
    auto again = ZTCatalogDocument::Create(Win(dir), ZTString(), 1);
    // A second document object opened on the same folder shows what was written to disk and not
    // merely what the first object remembers.
    EXPECT_EQ(SystemTags(*again), "Other,favorite");
    EXPECT_EQ(ItemOf(*again).GetFavorite(), 1);
    EXPECT_EQ(again->GetFolderTags(folders), 2);

    // A package that cannot be written keeps the change in memory and leaves Favorite alone.
    fs::remove(dir + "/catalog.xml");
    fs::remove(dir + "/catalog.zip");
    // With both catalog files gone the write fails. The tag list in memory still changes, but the
    // favourite state follows only tags that were written back, so it stays 1.
    d->RemoveSystemTag(ZTString("favorite"));
    EXPECT_EQ(SystemTags(*d), "Other");
    EXPECT_EQ(ItemOf(*d).GetFavorite(), 1);
}

TEST_F(CatalogDocumentTest, ReferencesLeadingOutOfThePackageCountAsMissing) {
    const std::string dir = documents + "/out";
    MakeDocument(dir, "out");
    // The outside picture really exists, so the empty results below come from where it lies and
    // not from a file that is absent.
    WritePictures({root + "/outside.png 8 8", dir + "/thumbnail/thumbnail.png 8 8"});
    {
        // The inner block ends the life of this data object before the document is opened on the
        // saved package.
        ZTCatalogData data;
        const ZTString path = Win(dir);
        ASSERT_EQ(data.Open(&path, 1, ZTString()), 1);
        // Two folders up leads out of the package. The reference is set in two places, because the
        // thumbnail and the data file are resolved separately below.
        ASSERT_EQ(data.AddFileRefs(nullptr, 1, List({"..\\..\\outside.png"}), 0), 1);
        Q4TCatalogItem* item = data.GetItemAt(nullptr, 0, 0);
        ASSERT_EQ(data.ReplaceFileRefs(item, 0, List({"..\\..\\outside.png"}), 0, 0), 1);
        ASSERT_TRUE(data.Save());
    }
    auto d = ZTCatalogDocument::Create(Win(dir), ZTString(), 1);
    ZTString path;
    EXPECT_EQ(ZTCatalogDocument::GetDataFilePath(d, path), 0) << U8(path);
    d->GetThumbnailPath(path);
    EXPECT_EQ(U8(path), "");

    // Inside the package both resolve.
    MakeDocument(documents + "/in", "in");
    WritePictures({documents + "/in/thumbnail/thumbnail.png 8 8"});
    AddThumbnailRef(documents + "/in", ".\\thumbnail\\thumbnail.png");
    auto inside = ZTCatalogDocument::Create(Win(documents + "/in"), ZTString(), 1);
    ASSERT_EQ(ZTCatalogDocument::GetDataFilePath(inside, path), 1);
    // Compared by what the paths resolve to, as their spelling may differ in separators or in a
    // leading dot.
    EXPECT_TRUE(ResolvesToSamePath(path, Win(documents + "/in/page.qvd"))) << U8(path);
    inside->GetThumbnailPath(path);
    EXPECT_TRUE(ResolvesToSamePath(path, Win(documents + "/in/thumbnail/thumbnail.png"))) << U8(path);
}

TEST_F(CatalogDocumentTest, ThumbnailsAreCachedPerSizeAndReplacedInOneStep) {
    const std::string dir = documents + "/t";
    MakeDocument(dir, "t");
    WritePictures({dir + "/thumbnail/thumbnail.png 40 20", root + "/new.png 120 60"});
    AddThumbnailRef(dir, ".\\thumbnail\\thumbnail.png");
    auto d = ZTCatalogDocument::Create(Win(dir), ZTString(), 1);
    auto small = d->GetThumbnail(64, 64);
    ASSERT_TRUE(small && small->GetImage());
    // The image has the requested size although the file is 40 by 20: small pictures are brought
    // up to 64 here and to 96 below.
    EXPECT_EQ(small->GetImage()->GetWidth(), 64);
    EXPECT_EQ(d->GetThumbnail(64, 64), small) << "the same size is the cached one";
    auto large = d->GetThumbnail(96, 96);
    ASSERT_TRUE(large);
    EXPECT_NE(large, small);
    EXPECT_EQ(large->GetImage()->GetHeight(), 96);

    // An empty picture is no thumbnail: the old file stays as it was.
    const std::string before = Read(dir + "/thumbnail/thumbnail.png");
    d->SetThumbnail(ZTVOffscreen::Create());
    EXPECT_EQ(Read(dir + "/thumbnail/thumbnail.png"), before);

    d->SetThumbnail(ReadImageFileWithDefaults(Win(root + "/new.png")));
    // The script gets the folder as a line of input and prints width, height, mode and the number
    // of other files in it; the final 0 shows that replacing the picture left nothing behind.
    const auto answers = testkit::RunPython(R"PY(
import sys, os
from PIL import Image
for line in sys.stdin:
    folder = line.strip()
    im = Image.open(os.path.join(folder, 'thumbnail.png'))
    rest = sorted(n for n in os.listdir(folder) if n != 'thumbnail.png')
    print(im.size[0], im.size[1], im.mode, len(rest))
    sys.stdout.flush()
)PY",
                                            {dir + "/thumbnail"});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "300 300 RGBA 0") << "fitted to 300 x 300, no scratch file left";
    auto fresh = d->GetThumbnail(96, 96);
    ASSERT_TRUE(fresh);
    // large is still held at this point, so its address cannot have been reused and a different
    // pointer really means a new thumbnail.
    EXPECT_NE(fresh, large) << "a new picture drops the cache";
}

TEST_F(CatalogDocumentTest, UploadTestsFollowTheFlags) {
    MakeDocument(documents + "/up", "up");
    auto d = ZTCatalogDocument::Create(Win(documents + "/up"), ZTString(), 1);
    EXPECT_EQ(ZTCatalogDocument::IsVersionSupported(d), 1);
    // In these cases 0x2 permits the upload, 0x1 beside it forbids it, and 0x4 on top permits a
    // first upload again but no repeated one (0x7 gives 1 and 0). Repeating also needs uploaded to
    // be 1, and a document inside a catalog is refused both, whatever its flags.
    struct Case {
        uint32_t flags;
        int32_t inCatalog, uploaded;
        int32_t uploadable, reuploadable;
    } cases[] = {
        {0x2, 0, 0, 1, 0}, {0x2, 0, 1, 1, 1}, {0x3, 0, 1, 0, 0}, {0x7, 0, 1, 1, 0}, {0x0, 0, 1, 0, 0},
        {0x2, 1, 1, 0, 0}, {0x6, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The states are put in through the record, so no marker files are needed: take a copy,
        // change it, hand it back.
        ZTCatalogDocumentDBItem item = ItemOf(*d);
        item.SetFlags(c.flags);
        item.SetInCatalog(c.inCatalog);
        item.SetUploaded(c.uploaded);
        d->SetDBItem(item);
        EXPECT_EQ(ZTCatalogDocument::IsUploadable(d), c.uploadable) << c.flags << " " << c.inCatalog;
        EXPECT_EQ(ZTCatalogDocument::IsReuploadable(d), c.reuploadable) << c.flags << " " << c.inCatalog;
    }
    EXPECT_EQ(ZTCatalogDocument::IsUploadable(nullptr), 0);
    // Level 0 creates the document without loading it. The same package that passed the version
    // test above then answers 0.
    auto unloaded = ZTCatalogDocument::Create(Win(documents + "/up"), ZTString(), 0);
    EXPECT_EQ(unloaded->GetLoadLevel(), 0);
    EXPECT_EQ(ZTCatalogDocument::IsVersionSupported(unloaded), 0);
    EXPECT_EQ(ZTCatalogDocument::HasCloudRevision(d), 0) << "no cloud document";
}

// ---- Document models ----

class DocumentModelTest : public DocumentPackageTest {};

TEST_F(DocumentModelTest, RelativePathsIdentityAndRecords) {
    const std::string dir = documents + "/Sub/Doc";
    MakeDocument(dir, "doc");
    EditFacts(dir, [](SCatalogInfo& info) {
        info.name = S("Alpha");
        info.tags = std::make_shared<ZTStringList>(ZTStringList{S("red"), S("blue")});
        info.folderTags = std::make_shared<ZTStringList>(ZTStringList{S("WORK")});
        info.createdDate = SDateTime{2015, 4, 1, 0, 30, 0};
    });
    SDocumentIdentity ids;
    ids.catalogUuid = S("doc");
    ids.documentUuid = S("");
    auto model = ZTDocumentModel::Create(Win(dir), Win(dir + "/page.qvd"), ids);
    ZTString text;
    model->GetRelativePath(text);
    // The documents folder at the front is replaced by a dot. A folder outside it, such as D:\X
    // below, keeps its full path.
    EXPECT_EQ(U8(text), ".\\Sub\\Doc");
    auto elsewhere = ZTDocumentModel::Create(ZTString("D:\\X"), ZTString(), ids);
    elsewhere->GetRelativePath(text);
    EXPECT_EQ(U8(text), "D:\\X");
    EXPECT_GT(elsewhere->GetSerialNumber(), model->GetSerialNumber());

    EXPECT_EQ(model->IsUploadable(), 0);
    // Has to be asked before the folder tag, since that question loads the document, as the next
    // two checks show. IsUploadable above answers 0 without loading.
    EXPECT_EQ(model->IsCatalogDocumentUnloaded(), 1) << "the tests load nothing";
    EXPECT_EQ(model->HasFolderTag(ZTString("Work")), 1);
    EXPECT_EQ(model->IsCatalogDocumentLoaded(), 1);
    ZTStringList words;
    model->GetSearchWords(words);
    // The name comes first, then the tags in their order; the folder tag is not among the search
    // words.
    EXPECT_EQ(Joined(std::make_shared<ZTStringList>(words)), "Alpha|red|blue");

    auto record = model->MakeModifier();
    record->GetName(text);
    EXPECT_EQ(U8(text), "Alpha");
    record->GetPath(text);
    EXPECT_EQ(U8(text), ".\\Sub\\Doc");
    SDateTime created;
    record->GetCreateTime(created, true);
    // 2015 * 100 + 4. The stored time is half an hour into April, so any larger shift backwards
    // would show up as 201503.
    EXPECT_EQ(created.year * 100 + created.month, 201504);
    EXPECT_EQ(record->GetElementId(), kDocumentNoElement);

    fs::remove_all(dir);
    // The folder is gone, so the model drops its loaded document. The record below comes from a
    // new model on the same path, which finds no package.
    model->ResetCatalogDocument();
    auto gone = ZTDocumentModel::Create(Win(dir), Win(dir + "/page.qvd"), ids)->MakeModifier();
    EXPECT_EQ(gone->GetName(text), 0) << "no name without a package";
    // The document path was handed to Create and does not come from the package, so it is still
    // known; the name is not, and the dates stay zero.
    gone->GetDocumentPath(text);
    EXPECT_TRUE(ResolvesToSamePath(text, Win(dir + "/page.qvd")));
    SDateTime zero;
    gone->GetUpdateTime(zero, false);
    EXPECT_EQ(zero.year + zero.month + zero.day, 0);
}

} // namespace
