// Material collections on real packages: a collection made under the default name, materials dropped on
// one through the material window's notification and copied into it (files, catalog, rows read with the
// sqlite3 tool, the window's label), the limits of count and 3D members, the version rules as a table, a
// drop whose folders lie, a cancelled batch, and a deleted collection.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "win32compat/kernel/Clock.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SiblingStates.h"
#include "testkit/SqliteTool.h"
#include "testkit/TextFiles.h"

namespace {

using namespace infoareatest;

class InfoAreaCollections : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        previousVersion_ = GetCurrentCatalogVersion();
        SetCurrentCatalogVersion(Z("2.0.9"));
        InstallStrings(true, {{0x16008A, "D"}, {0x16008B, "Group"}, {0x160071, "adding"}, {0x160030, "a-failed"},
                              {0x160032, "a-full"}, {0x160033, "a-3d"}, {0x16002f, "a-create"}, {0x160031, "a-held"},
                              {0x1600D0, "a-catalog-in-use"}});
        c_ = ControllerWithModel();
        material_ = RDMaterialController::Create();
        feature_ = RDMaterialFeatureController::Create();
        material_->SetFeatureController(feature_);
        c_->materialController = material_;
        manager_ = c_->GetMaterialManageModel()->GetManager();
        // Packed catalogs are written through scratch folders.
        ZTString temporary;
        GetSpecialFolderPath(temporary, 5);
        std::filesystem::create_directories(w32c::ToUnixPath(temporary.GetView(), true));
        SetUpTemporaryRoot(ZTString("{5B2E8C41-7D93-4A16-B0F5-3C9E1A6D27B8}"));
    }
    void TearDown() override {
        c_.reset();
        feature_.reset();
        material_.reset();
        manager_.reset();
        SetCurrentCatalogVersion(previousVersion_);
        ReleaseTemporaryRoot();
        InfoAreaServiceTest::TearDown();
    }
    std::string Materials() const { return ConfiguredDataRoot::Folder(MaterialFolder); }
    static ZTString Win(const std::string& p) { return browsertest::WinPath(p); }

    // A registered plain material (or a 3D one of the group type), uploadable, of the archive version.
    std::string Material(const std::string& name, const std::string& groupType = "image",
                         const std::string& version = "2.0.2", bool thumbnail = true) {
        const std::string dir = Materials() + "/m/" + name;
        SPackageSpec spec;
        spec.uuid = "cat-" + name;
        spec.name = name;
        spec.groupType = groupType;
        spec.itemType = groupType == "image" ? "image" : "smallobjectparts";
        spec.groupUuid = "g-" + name;
        spec.itemUuid = "i-" + name;
        spec.thumbnail = thumbnail;
        MakePackage(dir, spec);
        ZTCatalogData d;
        ZTString folder = Win(dir);
        EXPECT_EQ(d.Open(&folder, 1, ZTString()), 1);
        d.GetCatalogElement()->uploadable = 1;
        d.documents.GetArchive()->version = Z(version);
        EXPECT_TRUE(d.Save());
        EXPECT_TRUE(manager_->FindOrCreateModel(folder, ZTString(), 1, 0));
        return dir;
    }
    // A registered collection of the version, holding the 3D groups and the material items given.
    std::string Collection(const std::string& name, const std::string& version,
                           const std::vector<std::string>& modelGroups, int items, bool shareEdit = false) {
        const std::string dir = Materials() + "/c/" + name;
        std::filesystem::create_directories(dir);
        ZTCatalogData d;
        EXPECT_TRUE(d.CreateCatalog(Win(dir), Z("coll-" + name), 1, Z(name), Z(version)));
        // As a collection is made: its first group holds what joins it.
        auto* top = d.AddGroup(nullptr, Z("Group"), Z("group"), false);
        int n = 0;
        for (const auto& type : modelGroups)
            d.AddGroup(top, Z(type), Z(type), true)->uuid = Z(name + "-model-" + std::to_string(n++));
        if (items > 0) {
            auto* group = d.AddGroup(top, Z("items"), Z("material"), false);
            for (int i = 0; i < items; ++i) d.AddItem(group, Z("x"), Z("image"), true)->uuid = Z(name + "-item-" + std::to_string(i));
        }
        d.GetCatalogElement()->uploadable = 1;
        if (shareEdit) d.GetCatalogElement()->shareEdit = 1;
        EXPECT_TRUE(d.Save());
        EXPECT_TRUE(manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0));
        return dir;
    }
    std::shared_ptr<ZTMaterialModifier> Record(const std::string& dir) {
        const auto model = manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0);
        return model ? model->GetModifier() : nullptr;
    }
    // The drop as the collection list sends it, from a view inside the area.
    uint32_t Drop(const std::string& collection, const std::vector<std::pair<std::string, std::string>>& dropped,
                  uint32_t* added = nullptr) {
        auto paths = std::make_shared<DropTextList>(), uuids = std::make_shared<DropTextList>();
        for (const auto& [path, uuid] : dropped) {
            paths->push_back(std::make_shared<ZTString>(Win(path)));
            uuids->push_back(std::make_shared<ZTString>(Z(uuid)));
        }
        ZTEvent event;
        event.GetParameters().SetUnsignedValue(ParamCollectionAddResult, 0);
        event.GetParameters().SetValue(ParamCollectionEntry, Record(collection));
        event.GetParameters().SetValue(ParamCollectionDropList1, paths);
        event.GetParameters().SetValue(ParamCollectionDropList2, uuids);
        auto list = std::make_shared<ZTView>();
        c_->GetView()->AddSubview(list);
        list->NotifyWith(kCmdCollectionAddMaterials, event);
        list->RemoveFromParent();
        uint32_t result = 0;
        event.GetParameters().GetUIntValue(ParamCollectionAddResult, result);
        if (added) *added = result;
        return result;
    }
    // The material dropped alone, under the uuid its own row carries.
    int32_t Add(const std::string& collection, const std::string& material) {
        ZTString uuid;
        if (const auto model = manager_->FindOrCreateModel(Win(material), ZTString(), 1, 0)) model->GetMaterialUuid(uuid);
        return c_->AddMaterialsToCollection(Record(collection),
                                            std::make_shared<DropTextList>(DropTextList{std::make_shared<ZTString>(Win(material))}),
                                            std::make_shared<DropTextList>(DropTextList{std::make_shared<ZTString>(uuid)}));
    }
    std::string CatalogPath() const {
        ZTString path;
        manager_->GetCatalogPath(path);
        return w32c::ToUnixPath(path.GetView(), true);
    }
    static int Count(const std::string& dir) {
        ZTCatalogData d;
        ZTString folder = Win(dir);
        EXPECT_EQ(d.Open(&folder, 1, ZTString()), 1);
        return d.CountMaterials();
    }
    void Answer(testkit::ScriptedModal& script, const std::vector<intptr_t>& answers) {
        for (intptr_t answer : answers)
            script.Then([this, answer](Legacy::SPlatformWindow* record) {
                texts_.push_back(hubwebviewtest::AlertBoxes::Text(record));
                Legacy::EndModalLoop(record, answer);
            });
    }

    ZTString previousVersion_;
    std::shared_ptr<ProbeController> c_;
    std::shared_ptr<RDMaterialController> material_;
    std::shared_ptr<RDMaterialFeatureController> feature_;
    std::shared_ptr<ZTMaterialManager> manager_;
    std::vector<std::string> texts_;
};

// Without a name the collection takes the default name, numbered past the names in use; a given name is
// taken as it is. The collection is a packed catalog of catalogs registered as one.
TEST_F(InfoAreaCollections, ACollectionIsMadeUnderTheFirstFreeDefaultName) {
    for (const char* name : {"D", "D 2", "D 3"}) Material(name);
    ASSERT_EQ(c_->CreateMaterialCollection(ZTString(), 0), 1);
    ASSERT_EQ(feature_->GetLocationCount(), 1);
    SCatalogLocation entry;
    feature_->GetLocation(0, entry);
    EXPECT_EQ(U(entry.label), "D 4(0)");
    ZTCatalogData made;
    // The collection's folder is the uuid's, two levels below the material folder.
    const std::string rows = testkit::Sqlite3(CatalogPath(), "SELECT m.Path FROM MaterialModifier m WHERE m.MaterialName = 'D 4';\n");
    ASSERT_FALSE(rows.empty());
    std::string path = rows.substr(0, rows.find('\n'));
    EXPECT_NE(path.find(U(entry.uuid)), std::string::npos) << path;
    // Read the collection back from its folder under the material folder.
    bool found = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Materials())) {
        if (e.path().filename() != U(entry.uuid)) continue;
        found = true;
        ZTString f = Win(e.path().string());
        ASSERT_EQ(made.Open(&f, 1, ZTString()), 1);
        EXPECT_TRUE(std::filesystem::exists(e.path() / "catalog.zip"));
        EXPECT_TRUE(std::filesystem::is_directory(e.path() / "thumbnail"));
    }
    ASSERT_TRUE(found);
    EXPECT_TRUE(made.IsTypeCatalog());
    EXPECT_EQ(U(made.documents.GetArchive()->version), "2.0.2");
    SCatalogInfo info;
    ASSERT_TRUE(InitCatalogInfo(info) && made.ReadCatalogInfo(info, ZTString()));
    EXPECT_EQ(U(*info.name), "D 4");
    ASSERT_TRUE(info.systemTags && !info.systemTags->empty());
    EXPECT_EQ(U(*info.systemTags->back()), "Catalog");
    EXPECT_EQ(U(AsCatalogEntry(made.GetGroupAt(nullptr, 0))->name), "Group");

    ASSERT_EQ(c_->CreateMaterialCollection(Z("D"), 0), 1);
    feature_->GetLocation(1, entry);
    EXPECT_EQ(U(entry.label), "D(0)") << "a given name is taken even when it is in use";
}

// The must-show path: materials dropped on a collection are copied into it, files and all, registered as
// its members, and the window's entry shows the new count.
TEST_F(InfoAreaCollections, AMaterialDroppedOnACollectionIsCopiedIntoIt) {
    const std::string a = Material("alpha"), b = Material("beta");
    const std::string box = Collection("box", "2.0.2", {}, 0);
    SCatalogLocation entry;
    entry.uuid = Z("coll-box");
    entry.label = Z("box(0)");
    feature_->AddLocation(entry);
    // The first folder given is a lie: the catalog's own folder of the uuid is the one copied from.
    uint32_t added = 0;
    EXPECT_EQ(Drop(box, {{Materials() + "/m/beta", "i-alpha"}, {b, "i-beta"}}, &added), 1u);
    EXPECT_EQ(added, 1u);
    EXPECT_EQ(Count(box), 2);
    EXPECT_TRUE(std::filesystem::exists(box + "/i-alpha/thumb.png") || std::filesystem::exists(box + "/g-alpha/thumb.png"))
        << "the member's files are copied into its folder";
    SCatalogLocation after;
    feature_->GetLocation(0, after);
    EXPECT_EQ(U(after.label), "box(2)");
    const std::string members = testkit::Sqlite3(CatalogPath(),
        "SELECT count(*) FROM MaterialModifier m JOIN CatalogMetaData c ON c.ModifierID = m._ZT_ID WHERE c.InCatalog = 1;\n");
    EXPECT_EQ(members, "2\n");
    EXPECT_EQ(testkit::Sqlite3(CatalogPath(), "SELECT c.Editing FROM MaterialModifier m JOIN CatalogMetaData c ON "
                                              "c.ModifierID = m._ZT_ID WHERE m.Path LIKE '%box' AND c.InCatalog = 0;\n"),
              "1\n")
        << "the collection is marked as being edited";
    // Dropped again: the collection holds it already.
    testkit::ScriptedModal script;
    Answer(script, {1});
    EXPECT_EQ(Drop(box, {{a, "i-alpha"}}), 0u);
    EXPECT_EQ(texts_.size(), 1u) << "the refusal's alert";
    // Without either drop list nothing happens.
    ZTEvent incomplete;
    incomplete.GetParameters().SetValue(ParamCollectionEntry, Record(box));
    incomplete.GetParameters().SetValue(ParamCollectionDropList1, std::make_shared<DropTextList>());
    auto list = std::make_shared<ZTView>();
    c_->GetView()->AddSubview(list);
    list->NotifyWith(kCmdCollectionAddMaterials, incomplete);
    list->RemoveFromParent();
    EXPECT_FALSE(incomplete.GetParameters().Contains(ParamCollectionAddResult.Get()));
    EXPECT_EQ(Count(box), 2);
}

// A member's thumbnail copied into the collection is rendered anew there as the square item thumbnail;
// the material's own stays as it was, and a material without a thumbnail joins all the same.
TEST_F(InfoAreaCollections, AJoiningMembersThumbnailIsRenderedInTheCollection) {
    const std::string pictured = Material("pictured"), bare = Material("bare", "image", "2.0.2", false);
    const std::string box = Collection("frames", "2.0.2", {}, 0);
    ASSERT_EQ(Add(box, pictured), 1);
    std::vector<std::filesystem::path> copies;
    for (const auto& e : std::filesystem::recursive_directory_iterator(box))
        if (e.path().filename() == "thumb.png") copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);
    const auto rendered = ReadImageFileWithDefaults(Win(copies[0].string()));
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->GetWidth(), 240);
    EXPECT_EQ(rendered->GetHeight(), 240);
    EXPECT_EQ(testkit::ReadBytes(copies[0].string()).substr(1, 3), "PNG") << "the format its name gives";
    const auto own = ReadImageFileWithDefaults(Win(pictured + "/thumb.png"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetWidth(), 64);
    EXPECT_EQ(own->GetHeight(), 32);

    EXPECT_EQ(Add(box, bare), 1);
    EXPECT_EQ(Count(box), 2);
}

// The positional form: the collection of the window's entry at the position; a position past the list
// gives 0.
TEST_F(InfoAreaCollections, MaterialsJoinTheCollectionAtAPositionOfTheWindowsList) {
    const std::string m = Material("placed");
    Collection("slot", "2.0.2", {}, 0);
    SCatalogLocation entry;
    entry.uuid = Z("coll-slot");
    entry.label = Z("slot(0)");
    feature_->AddLocation(entry);
    const auto model = manager_->FindOrCreateModel(Win(m), ZTString(), 1, 0);
    EXPECT_EQ(c_->AddMaterialsToCollectionAt(1, {model}), 0);
    EXPECT_EQ(c_->AddMaterialsToCollectionAt(0, {model}), 1);
    EXPECT_EQ(Count(Materials() + "/c/slot"), 1);
    feature_->GetLocation(0, entry);
    EXPECT_EQ(U(entry.label), "slot(1)");
}

// After items were taken out, each named collection's entry shows its count again; a path that is gone
// ends the refresh.
TEST_F(InfoAreaCollections, EntriesAreRelabelledAfterItemsWereTakenOut) {
    const std::string first = Collection("one", "2.0.2", {}, 3), second = Collection("two", "2.0.2", {}, 2);
    for (const char* uuid : {"coll-one", "coll-two"}) {
        SCatalogLocation entry;
        entry.uuid = Z(uuid);
        entry.label = Z("stale");
        feature_->AddLocation(entry);
    }
    auto removed = std::make_shared<ZTStringList>(Texts({first.c_str(), (Materials() + "/c/gone").c_str(), second.c_str()}));
    for (auto& path : *removed) *path = Win(U(*path));
    ZTEvent event;
    event.GetParameters().SetValue(ParamRemovedPaths.Get(), removed);
    auto view = std::make_shared<ZTView>();
    c_->GetView()->AddSubview(view);
    view->NotifyWith(kCmdCollectionItemsRemoved, event);
    view->RemoveFromParent();
    SCatalogLocation one, two;
    feature_->GetLocation(0, one);
    feature_->GetLocation(1, two);
    EXPECT_EQ(U(one.label), "one(3)");
    EXPECT_EQ(U(two.label), "stale") << "the refresh stopped at the missing folder";
}

// The 200th material joins; the 201st is refused. Five 3D members refuse a 3D package but not a plain one.
TEST_F(InfoAreaCollections, CountAnd3DMemberLimits) {
    const std::string full = Collection("full", "2.0.2", {}, 199);
    EXPECT_EQ(Add(full, Material("two-hundredth")), 1);
    EXPECT_EQ(Add(full, Material("one-more")), 3);
    EXPECT_EQ(Count(full), 200);
    const std::string models = Collection("models", "2.0.2", {"smallobject", "smallobject", "room", "room", "smallobject_v4"}, 0);
    EXPECT_EQ(Add(models, Material("chair", "smallobject")), 6);
    EXPECT_EQ(Add(models, Material("plain")), 1);
}

// The version rules between material and collection, in their order.
TEST_F(InfoAreaCollections, VersionRules) {
    const auto rows = CaseTable(R"([
      {"case": "major versions differ", "material": "1.0.0", "collection": "2.0.2", "share": 0, "groups": "", "type": "image", "result": 13},
      {"case": "newer than a shared collection", "material": "2.0.5", "collection": "2.0.2", "share": 1, "groups": "", "type": "image", "result": 12},
      {"case": "newer, collection not shared", "material": "2.0.5", "collection": "2.0.2", "share": 0, "groups": "", "type": "image", "result": 1},
      {"case": "older 3D kind into a 2.0.8 collection", "material": "2.0.2", "collection": "2.0.8", "share": 0, "groups": "", "type": "smallobject", "result": 14},
      {"case": "2.0.8 material, collection holds character_v3", "material": "2.0.8", "collection": "2.0.2", "share": 0, "groups": "character_v3", "type": "image", "result": 15},
      {"case": "2.0.8 material, collection holds only v4", "material": "2.0.8", "collection": "2.0.2", "share": 0, "groups": "character_v4", "type": "image", "result": 1}
    ])");
    int n = 0;
    for (auto row : rows) {
        SCOPED_TRACE(row["case"]);
        const std::string id = std::to_string(n++);
        std::vector<std::string> groups;
        if (!row["groups"].empty()) groups.push_back(row["groups"]);
        const std::string box = Collection("v" + id, row["collection"], groups, 0, row["share"] == "1");
        EXPECT_EQ(Add(box, Material("mv" + id, row["type"], row["material"])), std::stoi(row["result"]));
    }
}

// The user presses Escape once the first material is in the collection.
struct SCancelAfterFirst {
    static inline std::string memberFolder;
    static bool Escape() {
        w32c::clock::Advance(200);
        return !memberFolder.empty() && std::filesystem::exists(memberFolder);
    }
};

// A batch cancelled after the first material keeps what was copied, and the entry and the cloud update
// list show it.
TEST_F(InfoAreaCollections, ACancelledBatchKeepsWhatWasCopiedAndSaysSo) {
    StoreConfig([](SAppConfig& c) {
        c.useCloudSync = 1;
        c.useCloudSyncMaterial = 1;
    });
    const std::string a = Material("first"), b = Material("second");
    const std::string box = Collection("halted", "2.0.2", {}, 0);
    SCatalogLocation entry;
    entry.uuid = Z("coll-halted");
    entry.label = Z("halted(0)");
    feature_->AddLocation(entry);
    DeleteCatalogCloudUpdateList();
    SProgressHooks hooks;
    hooks.isEscapeDown = &SCancelAfterFirst::Escape;
    SetProgressHooks(hooks);
    SCancelAfterFirst::memberFolder = box + "/i-first";
    const uint32_t answer = Drop(box, {{a, "i-first"}, {b, "i-second"}});
    SetProgressHooks(SProgressHooks{});
    SCancelAfterFirst::memberFolder.clear();
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(Count(box), 1) << "the second material was not copied";
    feature_->GetLocation(0, entry);
    EXPECT_EQ(U(entry.label), "halted(1)");
    std::vector<std::shared_ptr<ZTString>> queued;
    ReadCatalogCloudUpdateList(queued, false);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(U(*queued[0]), "coll-halted");
}

// A package's second item dropped on a collection: that item joins, with its own file and row, and the
// package's first item stays out.
TEST_F(InfoAreaCollections, TheDroppedItemOfAPackageIsTheOneThatJoins) {
    const std::string pair = Material("pair");
    {
        ZTCatalogData d;
        ZTString folder = Win(pair);
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        auto* second = d.AddItem(d.GetGroupAt(nullptr, 0), Z("second"), Z("image"), true);
        second->uuid = Z("i2-pair");
        browsertest::WriteText(pair + "/second.dat", "second");
        auto files = std::make_shared<ZTStringList>();
        files->push_back(std::make_shared<ZTString>(Z(".\\second.dat")));
        ASSERT_EQ(d.AddFileRefs(second, 0, files, 0), 1);
        ASSERT_TRUE(d.Save());
        ASSERT_TRUE(manager_->FindOrCreateModel(folder, Z("i2-pair"), 1, 0));
    }
    const std::string box = Collection("pairbox", "2.0.2", {}, 0);
    testkit::ScriptedModal noAlert;
    EXPECT_EQ(Drop(box, {{pair, "i2-pair"}}), 1u);
    ZTCatalogData d;
    ZTString folder = Win(box);
    ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
    EXPECT_NE(d.FindElement(nullptr, Z("i2-pair")), nullptr) << "the item dropped";
    EXPECT_EQ(d.FindElement(nullptr, Z("i-pair")), nullptr) << "not the package's first";
    EXPECT_EQ(d.CountMaterials(), 1);
    EXPECT_EQ(testkit::ReadBytes(box + "/i2-pair/second.dat"), "second");
    EXPECT_EQ(testkit::Sqlite3(CatalogPath(), "SELECT count(*) FROM MaterialModifier m JOIN CatalogMetaData c ON "
                                              "c.ModifierID = m._ZT_ID WHERE c.InCatalog = 1;\n"),
              "1\n")
        << "the member has its row";
}

// The member cannot be registered after its copy was saved: the collection is put back as it was, its
// files go, and the user is told it failed.
TEST_F(InfoAreaCollections, AMemberThatCannotBeRegisteredIsTakenOutAgain) {
    const std::string a = Material("unlisted");
    const std::string box = Collection("backout", "2.0.2", {}, 0);
    const std::string before = testkit::ReadBytes(box + "/catalog.xml");
    testkit::Sqlite3(CatalogPath(), "CREATE TRIGGER refuse BEFORE INSERT ON MaterialModifier "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    testkit::ScriptedModal script;
    Answer(script, {1});
    EXPECT_NE(Drop(box, {{a, "i-unlisted"}}), 1u);
    EXPECT_EQ(texts_.size(), 1u) << "the failure's alert";
    testkit::Sqlite3(CatalogPath(), "DROP TRIGGER refuse;\n");
    EXPECT_EQ(Count(box), 0);
    ZTCatalogData d;
    ZTString folder = Win(box);
    ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
    EXPECT_EQ(d.FindElement(nullptr, Z("i-unlisted")), nullptr);
    EXPECT_EQ(testkit::ReadBytes(box + "/catalog.xml").find("unlisted"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(box + "/i-unlisted/thumb.png")) << "the copied files go";
    EXPECT_EQ(testkit::Sqlite3(CatalogPath(), "SELECT count(*) FROM MaterialModifier m JOIN CatalogMetaData c ON "
                                              "c.ModifierID = m._ZT_ID WHERE m.Path LIKE '%backout' AND c.Editing = 1;\n"),
              "0\n")
        << "nothing joined: the collection is not marked as edited";
}

// The collection's editing mark refused by the catalog after its members were stored: they stay, and the
// user hears once in the batch that the catalog is in use.
TEST_F(InfoAreaCollections, AnEditingMarkTheCatalogRefusesIsToldOnceAndTheMembersStay) {
    const std::string a = Material("first"), b = Material("second");
    const std::string box = Collection("unmarked", "2.0.2", {}, 0);
    testkit::Sqlite3(CatalogPath(), "CREATE TRIGGER refuse BEFORE UPDATE OF Editing ON CatalogMetaData WHEN NEW.Editing = 1 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    uint32_t added = 0;
    {
        testkit::ScriptedModal script;
        Answer(script, {1});
        EXPECT_EQ(Drop(box, {{a, "i-first"}, {b, "i-second"}}, &added), 1u);
    }
    EXPECT_EQ(added, 1u);
    EXPECT_EQ(texts_, std::vector<std::string>{"a-catalog-in-use"});
    EXPECT_EQ(Count(box), 2);
    EXPECT_EQ(testkit::Sqlite3(CatalogPath(), "SELECT c.Editing FROM MaterialModifier m JOIN CatalogMetaData c ON "
                                              "c.ModifierID = m._ZT_ID WHERE m.Path LIKE '%unmarked' AND c.InCatalog = 0;\n"),
              "0\n");
}

// A batch that stops at a refused material keeps the ones copied before it, and the cloud hears of the
// collection as it does after a cancel.
TEST_F(InfoAreaCollections, ABatchStoppedByARefusalIsRecordedForTheCloud) {
    StoreConfig([](SAppConfig& c) {
        c.useCloudSync = 1;
        c.useCloudSyncMaterial = 1;
    });
    const std::string a = Material("kept"), b = Material("old", "image", "1.0.0");
    const std::string box = Collection("stopped", "2.0.2", {}, 0);
    DeleteCatalogCloudUpdateList();
    testkit::ScriptedModal noAlert;
    EXPECT_EQ(Drop(box, {{a, "i-kept"}, {b, "i-old"}}), 0u);
    EXPECT_EQ(Count(box), 1) << "the first stays copied";
    std::vector<std::shared_ptr<ZTString>> queued;
    ReadCatalogCloudUpdateList(queued, false);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(U(*queued[0]), "coll-stopped");
}

// A member the arrangement of the edit page drops leaves the catalog before the new arrangement is saved:
// under every state of the catalog either the member is gone from its rows and the package's catalog and the
// edit answers 1, or the edit answers 0 and both still hold it; a removal the catalog refuses is no success.
TEST_F(InfoAreaCollections, AMemberTheArrangementDropsLeavesRowsAndCatalogTogether) {
    root_->LeaveLibraryNotWhole("a member row is deleted by hand, as another program might");
    for (const char* page : {"material_detail.html", "material_edit.html", "material_index.html"})
        browsertest::WriteText(pages_ + "/" + page, "<html></html>");
    const std::string a = Material("alpha"), b = Material("beta");
    const auto members = [&](const std::string& box) {
        ZTCatalogData d;
        ZTString folder = Win(box);
        EXPECT_EQ(d.Open(&folder, 1, ZTString()), 1);
        std::string inCatalog;
        for (const char* uuid : {"i-alpha", "i-beta"})
            if (d.FindElement(nullptr, Z(uuid))) inCatalog += std::string(inCatalog.empty() ? "" : ",") + uuid;
        const std::string rows = testkit::Sqlite3(
            CatalogPath(), "SELECT m.MaterialUuid FROM MaterialModifier m JOIN CatalogMetaData c ON c.ModifierID = m._ZT_ID "
                           "WHERE c.InCatalog = 1 AND m.Path LIKE '%" + box.substr(box.rfind('/') + 1) +
                               "' ORDER BY m.MaterialUuid;\n");
        return inCatalog + " | " + rows;
    };
    const auto edit = [&](const std::string& box) {
        ZTCatalogData d;
        ZTString folder = Win(box);
        EXPECT_EQ(d.Open(&folder, 1, ZTString()), 1);
        const Q4TCatalogEntry* top = AsCatalogEntry(d.GetGroupAt(nullptr, 0));
        EXPECT_TRUE(top);
        WorkOn(*c_, box, "");
        EXPECT_EQ(c_->OpenMaterialDetailPage(1), 1);
        Pump();
        SetMaterialDetailPageReady(c_->GetPageView(), 1);
        bridge_.Answer("getTitle", box.substr(box.rfind('/') + 1));
        bridge_.Answer("getLead", "");
        bridge_.Answer("getUpdateHistory", "");
        bridge_.Answer("getTagList", "");
        bridge_.Answer("getDescription", "");
        bridge_.Answer("getDescriptionFileList", "");
        return c_->CommitMaterialEdit(0, Z("Group," + U(top ? top->uuid : ZTString()) + ",[\"i-alpha\"]"), 0);
    };
    int n = 0;
    for (const auto& row : testkit::kCatalogStates) {
        SCOPED_TRACE(row.name);
        const std::string box = Collection("box" + std::to_string(n++), "2.0.2", {}, 0);
        ASSERT_EQ(Drop(box, {{a, "i-alpha"}, {b, "i-beta"}}), 1u);
        ASSERT_EQ(members(box), "i-alpha,i-beta | i-alpha\ni-beta\n");
        int32_t answer = -1;
        {
            testkit::ScriptedModal script;
            testkit::CatalogStateHold state(row, testkit::MaterialCatalogPlace("VANDREL", CatalogPath()));
            answer = edit(box);
        }
        if (row.state == testkit::CatalogState::kFree) {
            EXPECT_EQ(answer, 1);
        }
        EXPECT_EQ(members(box), answer == 1 ? "i-alpha | i-alpha\n" : "i-alpha,i-beta | i-alpha\ni-beta\n");
    }
    // The catalog refuses the dropped member's rows alone: the edit fails and keeps the old arrangement.
    const std::string box = Collection("refusing", "2.0.2", {}, 0);
    ASSERT_EQ(Drop(box, {{a, "i-alpha"}, {b, "i-beta"}}), 1u);
    testkit::Sqlite3(CatalogPath(), "CREATE TRIGGER refuse BEFORE DELETE ON MaterialModifier WHEN OLD.MaterialUuid = 'i-beta' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    EXPECT_EQ(edit(box), 0);
    EXPECT_EQ(members(box), "i-alpha,i-beta | i-alpha\ni-beta\n");
    testkit::Sqlite3(CatalogPath(), "DROP TRIGGER refuse;\n");
    EXPECT_EQ(edit(box), 1) << "the same edit once the catalog lets go";
    EXPECT_EQ(members(box), "i-alpha | i-alpha\n");

    // A dropped member that never had a row is nothing the catalog keeps: the edit drops it and answers 1.
    const std::string rowless = Collection("rowless", "2.0.2", {}, 1);
    ASSERT_EQ(Drop(rowless, {{a, "i-alpha"}}), 1u);
    EXPECT_EQ(edit(rowless), 1);
    ZTCatalogData after;
    ZTString folder = Win(rowless);
    ASSERT_EQ(after.Open(&folder, 1, ZTString()), 1);
    EXPECT_FALSE(after.FindElement(nullptr, Z("rowless-item-0"))) << "the arrangement was saved";
    EXPECT_TRUE(after.FindElement(nullptr, Z("i-alpha")));

    // So is a member whose rows another program removed while this one still knows it.
    const std::string gone = Collection("gone", "2.0.2", {}, 0);
    ASSERT_EQ(Drop(gone, {{a, "i-alpha"}, {b, "i-beta"}}), 1u);
    testkit::Sqlite3(CatalogPath(), "DELETE FROM MaterialModifier WHERE MaterialUuid = 'i-beta' AND Path LIKE '%gone';\n");
    EXPECT_EQ(edit(gone), 1);
    EXPECT_EQ(members(gone), "i-alpha | i-alpha\n");

    // A refusal after another dropped member went: the edit fails, the one removed is gone from the rows,
    // and the same edit once the catalog lets go drops the rest.
    const std::string g = Material("gamma");
    const std::string later = Collection("later", "2.0.2", {}, 0);
    ASSERT_EQ(Drop(later, {{a, "i-alpha"}, {b, "i-beta"}, {g, "i-gamma"}}), 1u);
    const auto stored = [&] {
        return testkit::Sqlite3(CatalogPath(), "SELECT MaterialUuid FROM MaterialModifier WHERE Path LIKE '%later' AND "
                                               "MaterialUuid <> '' ORDER BY MaterialUuid;\n");
    };
    ASSERT_EQ(stored(), "i-alpha\ni-beta\ni-gamma\n");
    testkit::Sqlite3(CatalogPath(), "CREATE TRIGGER refuse BEFORE DELETE ON MaterialModifier WHEN OLD.MaterialUuid = 'i-gamma' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    EXPECT_EQ(edit(later), 0);
    testkit::Sqlite3(CatalogPath(), "DROP TRIGGER refuse;\n");
    EXPECT_EQ(stored(), "i-alpha\ni-gamma\n");
    EXPECT_EQ(edit(later), 1) << "the member removed before is nothing left to keep";
    EXPECT_EQ(stored(), "i-alpha\n");
    ZTCatalogData kept;
    ZTString keptFolder = Win(later);
    ASSERT_EQ(kept.Open(&keptFolder, 1, ZTString()), 1);
    for (const char* uuid : {"i-beta", "i-gamma"}) EXPECT_FALSE(kept.FindElement(nullptr, Z(uuid))) << uuid;
    EXPECT_TRUE(kept.FindElement(nullptr, Z("i-alpha")));
}

// A deleted collection leaves its folder on disk; its row goes and the list hears of it.
TEST_F(InfoAreaCollections, ACollectionIsDeletedAfterTheQuestionAndItsFolderStays) {
    StoreConfig([](SAppConfig& c) { c.useCloudSyncMaterial = 0; });
    feature_->SetSetModel(ZTMaterialSetModel::Create(manager_, ZTMaterialSetAttribute()));
    const std::string box = Collection("gone", "2.0.2", {}, 0);
    ZTEvent event;
    event.GetParameters().SetValue(ParamCollectionEntry, Record(box));
    testkit::ScriptedModal script;
    Answer(script, {intptr_t(OkCommand.Get())});
    auto list = std::make_shared<ZTView>();
    c_->GetView()->AddSubview(list);
    list->NotifyWith(kCmdCollectionDelete, event);
    list->RemoveFromParent();
    uint32_t deleted = 0;
    EXPECT_TRUE(event.GetParameters().GetUIntValue(ParamCollectionDeleteResult, deleted));
    EXPECT_EQ(deleted, 1u);
    EXPECT_TRUE(std::filesystem::exists(box + "/catalog.xml"));
    EXPECT_EQ(testkit::Sqlite3(CatalogPath(), "SELECT count(*) FROM MaterialModifier WHERE Path LIKE '%gone';\n"), "0\n");
}

} // namespace
