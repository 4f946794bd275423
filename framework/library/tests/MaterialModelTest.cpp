// Material models: serials, the catalog material loaded on demand, forwarded questions, identifiers and
// the records made from a model.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"

using namespace Zantor;
using namespace materialpackage;

namespace {

// A null argument leaves the shared uuid pointer unset, so a missing uuid stays distinct from an
// empty one. The default number ids all differ (5 to 8), which lets a swapped field show up in a
// comparison.
SMaterialCatalogIds Ids(const char* catalogUuid, const char* materialUuid, uint32_t contentId = 5) {
    SMaterialCatalogIds ids;
    if (catalogUuid) ids.catalogUuid = std::make_shared<ZTString>(catalogUuid);
    ids.catalogContentId = contentId;
    ids.catalogUserId = 6;
    if (materialUuid) ids.materialUuid = std::make_shared<ZTString>(materialUuid);
    ids.materialContentId = 7;
    ids.materialUserId = 8;
    return ids;
}

class MaterialModelTest : public MaterialPackageTest {};

TEST_F(MaterialModelTest, SerialsAreConsecutive) {
    auto a = ZTMaterialModel::Create(Win(material + "/x"), Ids("c", "m"));
    auto b = ZTMaterialModel::Create(Win(material + "/y"), Ids("c", "m"));
    // The gap is checked exactly, the first value only from below: the test counts on consecutive
    // numbers, not on a count that starts at 1.
    EXPECT_EQ(b->GetSerialNumber(), a->GetSerialNumber() + 1);
    EXPECT_GE(a->GetSerialNumber(), 1);
    EXPECT_EQ(a->IsCatalogEntry(), 1);
    EXPECT_EQ(a->GetMaterialFile(), nullptr);
    // 42 is a sentinel: an answer of 0 must leave the output untouched.
    int32_t type = 42;
    EXPECT_EQ(a->GetMaterialFileContentType(type), 0);
    EXPECT_EQ(type, 42);
}

TEST_F(MaterialModelTest, RelativePathsFromTheMaterialFolder) {
    struct Case {
        std::string path;
        std::string relative;
    } cases[] = {
        {material, "."},
        {material + "/Plain/p1", ".\\Plain\\p1"},
        {root + "/Other/p2", "..\\Other\\p2"},
    };
    // The material folder lies directly under root, so one step up is enough for a sibling:
    // root/Other/p2 becomes ..\Other\p2.
    for (const Case& c : cases) {
        auto m = ZTMaterialModel::Create(Win(c.path), Ids(nullptr, nullptr));
        ZTString relative;
        m->GetRelativePath(relative);
        EXPECT_EQ(U8(relative), c.relative) << c.path;
    }
    auto other = ZTMaterialModel::Create(ZTString("Z:\\elsewhere\\p3"), Ids(nullptr, nullptr));
    ZTString relative;
    other->GetRelativePath(relative);
    EXPECT_EQ(U8(relative), "Z:\\elsewhere\\p3") << "another drive keeps its absolute path";
}

TEST_F(MaterialModelTest, TheCatalogMaterialIsLoadedOnTheFirstQuestion) {
    const std::string dir = material + "/Plain/q";
    MakePackage(dir, "q");
    auto m = ZTMaterialModel::Create(Win(dir), Ids("q", nullptr));
    // At level 0 the model holds no catalog material. The two questions below answer from what is
    // held and must leave the level there.
    EXPECT_EQ(m->GetLoadLevel(), 0);
    EXPECT_EQ(m->IsCatalogMaterialMissing(), 1);
    EXPECT_EQ(m->CanUpload(), 0) << "held questions do not load";
    EXPECT_EQ(m->GetLoadLevel(), 0);
    ZTString name;
    // The name has to come from the package, so this call raises the level to 1. Asked any
    // earlier, it would spoil the level 0 checks above.
    EXPECT_EQ(m->GetName(name), 1);
    EXPECT_EQ(U8(name), "Item q");
    EXPECT_EQ(m->GetLoadLevel(), 1);
    EXPECT_EQ(m->IsLoaded(), 1);
    EXPECT_EQ(m->SetUploaded(1), 1);
    ZTCatalogMaterialDBItem item;
    ASSERT_EQ(m->GetDBItem(item), 1);
    EXPECT_EQ(item.GetUploaded(), 1);
    // The item is filled anew after the change, where the state shows as material alias 100.
    EXPECT_EQ(m->SetCloudHusk(1), 1);
    m->GetDBItem(item);
    EXPECT_EQ(item.GetMaterialAlias(), 100);
    EXPECT_EQ(m->AddFolderTag(U16("Tones")), 1);
    EXPECT_EQ(m->HasFolderTag(U16("TONES")), 1);
    std::vector<std::shared_ptr<ZTString>> words;
    m->CollectSearchWords(words);
    // The folder tag added above is no search word: the name is the single entry.
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(U8(*words[0]), "Item q");
}

TEST_F(MaterialModelTest, AModelWhoseFolderWasDeleted) {
    auto m = ZTMaterialModel::Create(Win(material + "/Plain/gone"), Ids(nullptr, nullptr));
    EXPECT_EQ(m->GetCatalogMaterial(), nullptr);
    ZTString name("untouched");
    EXPECT_EQ(m->GetName(name), 0);
    EXPECT_EQ(U8(name), "untouched");
    // The seven setters share one signature, so member pointers run them in turn; with no catalog
    // material to change, each must answer 0.
    for (auto setter : {&ZTMaterialModel::SetUploaded, &ZTMaterialModel::SetDownloaded, &ZTMaterialModel::SetCreated,
                        &ZTMaterialModel::SetUpdated, &ZTMaterialModel::SetDownloadNotYet,
                        &ZTMaterialModel::SetEditing, &ZTMaterialModel::SetCloudSyncError})
        EXPECT_EQ(((*m).*setter)(1), 0);
    ZTString path;
    m->GetPath(path);
    EXPECT_EQ(U8(path), U8(Win(material + "/Plain/gone")));
    ZTString uuid("kept");
    m->GetCatalogUuid(uuid);
    EXPECT_EQ(U8(uuid), "kept") << "no catalog uuid leaves the text";
    // The record is built from the path and identifiers the model holds itself, so a deleted
    // folder does not prevent it. The name would have to come from the package and stays unset.
    auto record = m->MakeModifier();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetRecordId(), kMaterialNoRecord);
    ZTString recordPath;
    ASSERT_TRUE(record->GetPath(recordPath));
    EXPECT_EQ(U8(recordPath), ".\\Plain\\gone");
    EXPECT_EQ(record->GetPathType(), 0);
    EXPECT_EQ(record->CatalogIds().materialContentId, 7u);
    EXPECT_EQ(record->GetName(name), 0);
}

TEST_F(MaterialModelTest, IdentifiersAreCopiedWhenSet) {
    auto m = ZTMaterialModel::Create(Win(material + "/Plain/ids"), Ids("c", "m"));
    SMaterialCatalogIds ids = Ids("c2", nullptr, 9);
    // The caller's string is overwritten right after this call; reading c2 afterwards proves that
    // the model holds a string of its own and not the caller's pointer.
    m->SetCatalogIds(ids);
    *ids.catalogUuid = ZTString("changed by the caller");
    ZTString text;
    m->GetCatalogUuid(text);
    EXPECT_EQ(U8(text), "c2");
    text = ZTString("kept");
    m->GetMaterialUuid(text);
    EXPECT_EQ(U8(text), "kept") << "an empty uuid cleared the field";
    EXPECT_EQ(m->GetCatalogContentId(), 9u);
}

} // namespace
