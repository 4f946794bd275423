// Catalog materials loaded from package folders: alias and state codes from the folder's place and marker
// files, the queries, the setters and the facts written back into the package's catalog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"

using namespace Zantor;
using namespace materialpackage;

namespace {

ZTCatalogMaterialDBItem ItemOf(ZTCatalogMaterial& m) {
    ZTCatalogMaterialDBItem item;
    m.GetDBItem(item);
    return item;
}

class CatalogMaterialTest : public MaterialPackageTest {};

TEST_F(CatalogMaterialTest, AliasAndStateRulesOfTheFolderAndItsMarkers) {
    struct Case {
        const char* name;
        const char* place;  // under the material folder
        int32_t typeCode;
        bool member;
        bool cloud;
        std::vector<const char*> markers;
        int32_t alias, inCatalog, uploaded, updated, downloadNotYet, editing, syncError, created, downloaded;
        int32_t uploadAllowed;
    };
    const Case cases[] = {
        {"plain", "Plain", 0, false, false, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"install", "Install/P", 0, false, false, {}, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"install with cloud", "Install/P", 0, false, true, {}, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"install with cloud, husk", "Install/P", 0, false, true, {"cloud_husk.dat"}, 403, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"install2", "Install2/P", 0, false, false, {}, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"husk", "Plain", 0, false, false, {"cloud_husk.dat"}, 100, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"states", "Plain", 0, false, false,
         {"uploaded2.dat", "downloadnotyet.dat", "editing.dat", "created.dat", "downloaded.dat", "cloud_collision.dat"},
         0, 0, 1, 0, 1, 1, 1, 1, 1, 1},
        {"lost beats collision", "Plain", 0, false, false, {"cloud_lost.dat", "cloud_collision.dat"}, 0, 0, 0, 0, 0,
         0, 2, 0, 0, 1},
        {"uuid marker", "Plain", 0, false, false, {"uuid.txt"}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"catalog of catalogs", "Plain", 1, false, false, {"uploaded.dat"}, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        {"member never uploaded", "Plain", 1, true, false,
         {"uploaded.dat", "uploaded2.dat", "downloadnotyet.dat", "editing.dat", "created.dat"}, 1, 1, 0, 0, 0, 0, 0,
         1, 0, 0},
        {"member of a husk", "Plain", 1, true, false, {"cloud_husk.dat"}, 101, 2, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string uuid = "u" + std::to_string(n++);
        const std::string dir = material + "/" + c.place + "/" + uuid;
        MakePackage(dir, uuid, c.typeCode);
        if (c.cloud) Write(dir + "/cloud.xml", "<cloud><cloudcontentid>c-42</cloudcontentid></cloud>");
        for (const char* marker : c.markers) Write(dir + "/" + marker, "");
        auto m = MakeCatalogMaterial(Win(dir), c.member ? U16("g-" + uuid) : ZTString(), 1);
        ASSERT_TRUE(m) << c.name;
        const ZTCatalogMaterialDBItem item = ItemOf(*m);
        EXPECT_EQ(item.GetMaterialAlias(), c.alias) << c.name;
        EXPECT_EQ(item.GetInCatalog(), c.inCatalog) << c.name;
        EXPECT_EQ(item.GetUploaded(), c.uploaded) << c.name;
        EXPECT_EQ(item.GetUpdated(), c.updated) << c.name;
        EXPECT_EQ(item.GetDownloadNotYet(), c.downloadNotYet) << c.name;
        EXPECT_EQ(item.GetEditing(), c.editing) << c.name;
        EXPECT_EQ(item.GetCloudSyncError(), c.syncError) << c.name;
        EXPECT_EQ(item.GetCreated(), c.created) << c.name;
        EXPECT_EQ(item.GetDownloaded(), c.downloaded) << c.name;
        EXPECT_EQ(ZTCatalogMaterial::IsUploadAllowed(m), c.uploadAllowed) << c.name;
        EXPECT_EQ(ZTCatalogMaterial::HasCloudContent(m), c.cloud ? 1 : 0) << c.name;
        EXPECT_EQ(ZTCatalogMaterial::IsInstalled(m), c.alias == 2 || c.alias == 3 || c.alias == 403 ? 1 : 0)
            << c.name;
        ZTString title;
        m->GetCatalogTitle(title);
        EXPECT_EQ(U8(title), c.member ? "Cat " + uuid : "") << c.name;
    }
}

TEST_F(CatalogMaterialTest, AnEntryInTheUpdateFolderMarksUpdated) {
    const std::string dir = material + "/Plain/upd";
    MakePackage(dir, "upd");
    fs::create_directories(material + "/Update/upd");
    auto m = MakeCatalogMaterial(Win(dir), ZTString(), 1);
    ASSERT_TRUE(m);
    EXPECT_EQ(ItemOf(*m).GetUpdated(), 1);
    // A catalog of catalogs looks into its own update folder.
    MakePackage(material + "/Plain/coc", "coc", 1);
    fs::create_directories(material + "/Update/coc");
    auto c = MakeCatalogMaterial(Win(material + "/Plain/coc"), ZTString(), 1);
    ASSERT_TRUE(c);
    EXPECT_EQ(ItemOf(*c).GetUpdated(), 0);
    fs::create_directories(material + "/UpdateCatalog/coc");
    c->Reload();
    EXPECT_EQ(ItemOf(*c).GetUpdated(), 1);
}

TEST_F(CatalogMaterialTest, DataAndThumbnailPathsStayInsideThePackage) {
    const std::string dir = material + "/Plain/refs";
    MakePackage(dir, "refs");
    AddThumbnailRef(dir, ".\\thumbnail\\t.png");
    auto m = MakeCatalogMaterial(Win(dir), ZTString(), 1);
    ASSERT_TRUE(m);
    ZTString path;
    m->GetDataPath(path);
    EXPECT_EQ(U8(path), U8(Win(dir + "/data.bin")));
    m->GetThumbnailPath(path);
    EXPECT_EQ(U8(path), U8(Win(dir + "/thumbnail/t.png")));

    // A catalog that came from elsewhere names files outside its folder: they count as missing.
    const std::string evil = material + "/Plain/evil";
    MakePackage(evil, "evil");
    Write(material + "/Plain/secret.bin", "not the package's");
    {
        ZTCatalogData d;
        const ZTString p = Win(evil);
        ASSERT_EQ(d.Open(&p, 1, ZTString()), 1);
        Q4TCatalogItem* item = d.GetItemAt(nullptr, 0, 0);
        ASSERT_TRUE(item);
        ASSERT_EQ(d.ReplaceFileRefs(item, 0, List({"..\\secret.bin"}), 0, 0), 1);
        ASSERT_EQ(d.AddFileRefs(nullptr, 1, List({"../../Plain/secret.bin"}), 0), 1);
        ASSERT_TRUE(d.Save());
    }
    auto e = MakeCatalogMaterial(Win(evil), ZTString(), 1);
    ASSERT_TRUE(e);
    ZTString data("kept"), thumbnail("kept");
    e->GetDataPath(data);
    e->GetThumbnailPath(thumbnail);
    EXPECT_EQ(U8(data), "");
    EXPECT_EQ(U8(thumbnail), "");
}

TEST_F(CatalogMaterialTest, AnInstalledPackageFindsItsDataInTheCommonFolder) {
    const std::string dir = material + "/Install/inst";
    MakePackage(dir, "inst");
    fs::remove(dir + "/data.bin");
    Write(common + "/Install/inst/data.bin", "shared");
    auto m = MakeCatalogMaterial(Win(dir), ZTString(), 1);
    ASSERT_TRUE(m);
    ASSERT_EQ(ItemOf(*m).GetMaterialAlias(), 2);
    ZTString path;
    m->GetDataPath(path);
    EXPECT_EQ(U8(path), U8(Win(common + "/Install/inst/data.bin")));
}

TEST_F(CatalogMaterialTest, LoadLevelsAndMissingCatalogs) {
    const std::string dir = material + "/Plain/lv";
    MakePackage(dir, "lv");
    ZTCatalogMaterial m(Win(dir), ZTString());
    EXPECT_EQ(m.EnsureLoaded(0), 1);
    EXPECT_EQ(m.GetLoadLevel(), 0);
    ZTString version;
    m.GetCatalogVersion(version);
    EXPECT_EQ(U8(version), "1.0.0") << "before the catalog was read";
    EXPECT_EQ(m.EnsureLoaded(1), 1);
    EXPECT_EQ(m.EnsureLoaded(2), 1);
    EXPECT_EQ(m.GetLoadLevel(), 2);
    ZTString name;
    EXPECT_EQ(m.GetName(name), 1);
    EXPECT_EQ(U8(name), "Item lv");
    EXPECT_EQ(MakeCatalogMaterial(Win(material + "/Plain/none"), ZTString(), 1), nullptr);
    ZTCatalogMaterial missing(Win(material + "/Plain/none"), ZTString());
    missing.Reload();
    EXPECT_EQ(missing.GetLoadLevel(), 1) << "a failed reload still raises the level";
    EXPECT_EQ(ZTCatalogMaterial::IsSupported(std::shared_ptr<ZTCatalogMaterial>()), 0);
}

TEST_F(CatalogMaterialTest, CloudHuskMovesOnlyTheLoadedCodes) {
    struct Case {
        int32_t alias, inCatalog;
        bool on;
        int32_t aliasAfter, inCatalogAfter;
    } cases[] = {{0, 0, true, 100, 0},   {1, 1, true, 101, 2},   {3, 0, true, 403, 0},  {2, 0, true, 2, 0},
                 {100, 0, false, 0, 0},  {101, 2, false, 1, 1},  {403, 0, false, 3, 0}, {0, 0, false, 0, 0},
                 {200, 0, true, 200, 0}, {101, 2, true, 101, 2}};
    const std::string dir = material + "/Plain/husk";
    MakePackage(dir, "husk");
    auto m = MakeCatalogMaterial(Win(dir), ZTString(), 1);
    ASSERT_TRUE(m);
    for (const auto& c : cases) {
        ZTCatalogMaterialDBItem item = ItemOf(*m);
        item.SetMaterialAlias(c.alias);
        item.SetInCatalog(c.inCatalog);
        m->SetDBItem(item);
        m->SetCloudHusk(c.on);
        item = ItemOf(*m);
        EXPECT_EQ(item.GetMaterialAlias(), c.aliasAfter) << c.alias << " " << c.on;
        EXPECT_EQ(item.GetInCatalog(), c.inCatalogAfter) << c.alias << " " << c.on;
    }
}

TEST_F(CatalogMaterialTest, UploadTestsReadTheFlagWord) {
    using Item = ZTCatalogMaterialDBItem;
    struct Case {
        uint32_t flags;
        int32_t uploaded, alias, inCatalog;
        int32_t canUpload, canUploadAgain;
    } cases[] = {
        {Item::kFlagUploadable, 0, 0, 0, 1, 0},
        {Item::kFlagUploadable, 1, 0, 0, 1, 1},
        {Item::kFlagUploadable | Item::kFlagReadOnly, 1, 0, 0, 0, 0},
        {Item::kFlagUploadable | Item::kFlagReadOnly | Item::kFlagGrowth, 1, 0, 0, 1, 0},
        {0, 1, 0, 0, 0, 0},
        {Item::kFlagUploadable, 1, 2, 0, 0, 0},
        {Item::kFlagUploadable, 1, 0, 2, 0, 0},
    };
    const std::string dir = material + "/Plain/up";
    MakePackage(dir, "up");
    auto m = MakeCatalogMaterial(Win(dir), ZTString(), 1);
    ASSERT_TRUE(m);
    for (const auto& c : cases) {
        Item item = ItemOf(*m);
        item.SetFlags(c.flags);
        item.SetUploaded(c.uploaded);
        item.SetMaterialAlias(c.alias);
        item.SetInCatalog(c.inCatalog);
        m->SetDBItem(item);
        EXPECT_EQ(ZTCatalogMaterial::CanUpload(m), c.canUpload) << c.flags << " " << c.alias << " " << c.inCatalog;
        EXPECT_EQ(ZTCatalogMaterial::CanUploadAgain(m), c.canUploadAgain) << c.flags << " " << c.uploaded;
    }
    EXPECT_EQ(ZTCatalogMaterial::CanUpload(nullptr), 0);
    // A catalog written by a later program than this one is not supported, and not uploaded.
    SetCurrentCatalogVersion(ZTString("2.0.1"));
    m->Reload();
    EXPECT_EQ(ZTCatalogMaterial::IsSupported(m), 0);
    EXPECT_EQ(ZTCatalogMaterial::CanUpload(m), 0);
}

// Reads what a write-back left in the package, apart from the catalog code.
const char* kFactsReader = R"PY(
import sys, os
import xml.etree.ElementTree as ET
for line in sys.stdin:
    folder = line.strip()
    root = ET.parse(os.path.join(folder, 'catalog.xml')).getroot()
    names = [e.findtext('name') or '' for e in root.iter('item')]
    tags = []
    hub = os.path.join(folder, 'zeldata', 'layerData.xml')
    if os.path.exists(hub):
        for d in ET.parse(hub).getroot().iter('datalist'):
            if d.get('key') == 'foldertag':
                tags += [x.text or '' for x in d.findall('data')]
    print('|'.join(names) + ';' + '|'.join(tags))
    sys.stdout.flush()
)PY";

TEST_F(CatalogMaterialTest, UpdatesAreWrittenBackIntoThePackage) {
    const std::string dir = material + "/Plain/wb";
    MakePackage(dir, "wb");
    EditFacts(dir, [](SCatalogInfo& info) { info.folderTags->push_back(std::make_shared<ZTString>(U16("Tones"))); });
    auto m = MakeCatalogMaterial(Win(dir), ZTString(), 1);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->GetFolderTags().size(), 1u);

    m->SetName(U16("Renamed \xE7\xB4\xA0\xE6\x9D\x90"));
    const std::string hubBefore = Read(dir + "/zeldata/layerData.xml");
    m->AddFolderTag(U16("tones"));  // present already, compared ignoring case
    EXPECT_EQ(Read(dir + "/zeldata/layerData.xml"), hubBefore) << "nothing written for a present tag";
    m->AddFolderTag(U16("Brushes:Round"));
    m->AddFolderTag(U16("Extra"));
    m->RemoveFolderTag(U16("TONES"));
    const auto answers = testkit::RunPython(kFactsReader, {dir});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "Renamed \xE7\xB4\xA0\xE6\x9D\x90;Brushes:Round|Extra");
    const auto tags = m->GetFolderTags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(U8(tags[0]->GetTitle()), "Brushes:Round");
    // What was written is what a fresh load reads.
    auto again = MakeCatalogMaterial(Win(dir), ZTString(), 1);
    ZTString name;
    ASSERT_EQ(again->GetName(name), 1);
    EXPECT_EQ(U8(name), "Renamed \xE7\xB4\xA0\xE6\x9D\x90");
    EXPECT_EQ(again->GetFolderTags().size(), 2u);
}

TEST_F(CatalogMaterialTest, TagListsAndToneSettingsComeFromTheFacts) {
    const std::string dir = material + "/Plain/tags";
    MakePackage(dir, "tags");
    EditFacts(dir, [](SCatalogInfo& info) {
        info.tags->push_back(std::make_shared<ZTString>(U16("sky")));
        info.tags->push_back(std::make_shared<ZTString>(U16("cloud")));
        info.systemTags->push_back(std::make_shared<ZTString>(U16("ToneEffect")));
        info.systemTags->push_back(std::make_shared<ZTString>(U16("Monochrome")));
        info.tone = 1;
        info.toneLines = 65.5;
        info.toneKind = 7;
    });
    auto m = MakeCatalogMaterial(Win(dir), ZTString(), 1);
    ASSERT_TRUE(m);
    const auto tags = m->GetTags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(U8(tags[1]->GetName()), "cloud");
    EXPECT_EQ(ZTCatalogMaterial::IsMonochromeTone(m), 1);
    SCatalogToneSettings tone;
    m->GetToneSettings(tone);
    EXPECT_EQ(tone.tone, 1);
    EXPECT_DOUBLE_EQ(tone.toneLines, 65.5);
    EXPECT_EQ(tone.toneKind, 7);
}

TEST_F(CatalogMaterialTest, ToneKindsFromTheSystemTagsWithRulersPassedOver) {
    struct Case {
        const char* name;
        std::vector<const char*> tags;
        bool monochrome, gradation;
    } const cases[] = {
        {"monochrome tone", {"ToneEffect", "Monochrome", "ToneLine_60.0"}, true, false},
        {"with rulers and a clipping mask", {"Ruler", "ToneEffect", "PersRuler", "Monochrome", "LayerMaskClipping"}, true,
         false},
        {"gradation tone", {"Gradation", "ToneScreening_1", "ToneEffect", "SpecialRuler"}, false, true},
        {"tone alone", {"ToneEffect"}, false, false},
        {"another kind beside", {"ToneEffect", "Monochrome", "Resizable"}, false, false},
        {"no tags", {}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string uuid = "tone" + std::to_string(n++);
        const std::string dir = material + "/Plain/" + uuid;
        MakePackage(dir, uuid);
        EditFacts(dir, [&](SCatalogInfo& info) {
            for (const char* tag : c.tags) info.systemTags->push_back(std::make_shared<ZTString>(U16(tag)));
        });
        auto m = MakeCatalogMaterial(Win(dir), ZTString(), 1);
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(GetCatalogSystemTags(m).size(), c.tags.size()) << c.name;
        EXPECT_EQ(IsMonochromeToneCatalogMaterial(m), c.monochrome) << c.name;
        EXPECT_EQ(IsGradationToneCatalogMaterial(m), c.gradation) << c.name;
    }
    EXPECT_FALSE(IsMonochromeToneCatalogMaterial(std::shared_ptr<ZTCatalogMaterial>()));
    EXPECT_FALSE(IsGradationToneCatalogMaterial(std::shared_ptr<ZTCatalogMaterial>()));
    EXPECT_TRUE(GetCatalogSystemTags(std::shared_ptr<ZTCatalogMaterial>()).empty());
}

TEST_F(CatalogMaterialTest, RemovingAPackageRecyclesItButNeverAMember) {
    const std::string dir = material + "/Plain/gone";
    MakePackage(dir, "gone");
    MakePackage(material + "/Plain/keep", "keep", 1);
    auto member = MakeCatalogMaterial(Win(material + "/Plain/keep"), U16("g-keep"), 1);
    ASSERT_TRUE(member);
    member->RemovePackage();
    EXPECT_TRUE(Exists(material + "/Plain/keep/catalog.xml"));
    auto m = MakeCatalogMaterial(Win(dir), ZTString(), 1);
    ASSERT_TRUE(m);
    m->RemovePackage();
    EXPECT_FALSE(Exists(dir));
}

TEST_F(CatalogMaterialTest, CopyPackageToCopiesEveryReferencedFile) {
    const std::string dir = material + "/Plain/cp";
    MakePackage(dir, "cp");
    ZTCatalogData d;
    const ZTString p = Win(dir);
    ASSERT_EQ(d.Open(&p, 1, ZTString()), 1);
    ZTString copy;
    ASSERT_EQ(d.CopyPackageTo(copy, Win(root + "/out")), 1);
    EXPECT_EQ(U8(copy), U8(Win(root + "/out/cp")));
    EXPECT_EQ(Read(root + "/out/cp/data.bin"), "payload");
    EXPECT_TRUE(Exists(root + "/out/cp/catalog.xml"));
    ZTString base;
    d.GetBaseFolder(base);
    EXPECT_EQ(U8(base), U8(p));
    EXPECT_FALSE(d.IsSingle3DItem());
}

} // namespace
