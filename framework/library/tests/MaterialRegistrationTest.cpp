// The manager's registration of materials: the rows of a new package and its state values, models made
// from folders and records, rewrites after a package changed, and a unit that fails midway, all read
// back with the sqlite3 tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <xercesc/util/PlatformUtils.hpp>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTEvent.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/MaterialKinds.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/jobs/CloudFolderTags.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"
#include "framework/net/CloudFeature.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/ChildProcess.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/DataRoot.h"

using namespace Zantor;
using namespace materialpackage;

namespace {

// One writer of the kill loop: registers the packages "<args[1]>/Plain/<args[3]><i>" (i below args[4])
// with the catalog args[2] in units of their own, removes every second one again, and reports each
// operation once it returned: "added <i>", "removed <i>", then "done". The writers wait for each other
// on the catalog's lock (the real clock: a lock is taken as soon as the other lets it go).
QV_CHILD_MAIN(material_catalog_writer) {
    // The writer is a process of its own and shares no state with the test, so it repeats the
    // setup it needs. Xerces has to be initialised before the first XML is read.
    xercesc::XMLPlatformUtils::Initialize("en_US");
    SetUpTemporaryRoot(ZTString("{6C1F3A90-2B4D-4E8F-9A71-05D3C2B8E4F6}"));
    ZTIdentifierRegistry::Create();
    CreateNamedStrings();
    dbtest::RegisterPlainSources();
    RegisterProcessLocks(ZTString("VANDREL"));
    SetCurrentCatalogVersion(ZTString("2.0.5"));
    const std::string root = args.at(0), material = args.at(1);
    SetNamedString(MaterialFolder.Get(), ziptest::Win(material));
    ZTMaterialManager manager(1, ziptest::Win(args.at(2)), ziptest::Win(root + "/mdb/MaterialFolderTag.mfta"),
                              ziptest::Win(root + "/Common/Material"), ziptest::Win(material));
    manager.Initialize();
    constexpr int kTries = 3;
    const int count = std::stoi(args.at(4));
    for (int i = 0; i < count; ++i) {
        const ZTString folder = ziptest::Win(material + "/Plain/" + args.at(3) + std::to_string(i));
        std::shared_ptr<ZTMaterialModel> model;
        // Up to three tries. If none gives a model the child ends with exit code 2; a removal that
        // fails three times ends it with 3.
        for (int t = 0; !model && t < kTries; ++t) model = manager.FindOrCreateModel(folder, ZTString(), 1, 0);
        if (!model) return 2;
        // Sent after the call has returned, so a reported registration is one that was stored. A
        // kill between the two leaves a row nobody reported.
        testkit::ChildSend("added " + std::to_string(i));
        // Even numbers stay, odd ones go: with a count of 6, packages 0, 2 and 4 remain.
        if (i % 2 == 0) continue;
        ZTString uuid;
        // Read while the model is still at hand; the removal below identifies the material by
        // folder and uuid alone.
        model->GetMaterialUuid(uuid);
        std::vector<std::shared_ptr<ZTMaterialModel>> drop{model};
        model.reset();
        manager.ReleaseModels(drop);
        bool removed = false;
        for (int t = 0; !removed && t < kTries; ++t) removed = manager.RemoveMaterialFolder(folder, uuid, 1, 0);
        if (!removed) return 3;
        testkit::ChildSend("removed " + std::to_string(i));
    }
    testkit::ChildSend("done");
    return 0;
}

// Gives each test a manager on a fresh catalog and collects its notices: addedPaths and masks get
// one entry per notice, so their sizes count notices as well.
class MaterialRegistrationTest : public MaterialCatalogTest {
protected:
    void SetUp() override {
        MaterialCatalogTest::SetUp();
        manager = MakeManager(1);
        added = manager->ConnectEvent(MaterialAddedEvent.Get(), [this](ZTEvent& e) {
            ZTString path;
            // A notice without a path parameter leaves the string empty, so it shows up in the
            // list as "".
            e.GetParameters().GetStringValue(MaterialPathParameter.Get(), path);
            addedPaths.push_back(packagetest::U8(path));
            return 1u;
        });
        changed = manager->ConnectEvent(MaterialChangedEvent.Get(), [this](ZTEvent& e) {
            uint32_t mask = 0;
            e.GetParameters().GetUIntValue(ChangeMaskParameter.Get(), mask);
            masks.push_back(mask);
            return 1u;
        });
    }
    // The handlers capture this fixture, so they are disconnected first. The manager goes next,
    // before the base class takes down what it was built on.
    void TearDown() override {
        added.disconnect();
        changed.disconnect();
        manager.reset();
        MaterialCatalogTest::TearDown();
    }
    // With flag 0 the manager registers nothing and makes no rows; models from given records still
    // work.
    std::shared_ptr<ZTMaterialManager> MakeManager(int32_t metadataFlag) {
        auto m = std::make_shared<ZTMaterialManager>(metadataFlag, Win(catalog),
                                                     Win(root + "/mdb/MaterialFolderTag.mfta"), Win(common),
                                                     Win(material));
        m->Initialize();
        return m;
    }
    // A package whose facts carry tags, system tags and folder tags.
    void MakeTaggedPackage(const std::string& dir, const std::string& uuid) {
        MakePackage(dir, uuid);
        EditFacts(dir, [&](SCatalogInfo& info) {
            // Uuid "u0" gives the titles tag-u0 and Shelf:u0, so a row can be traced to its
            // package. The system tag is the same for all packages.
            info.tags->push_back(std::make_shared<ZTString>(U16("tag-" + uuid)));
            info.systemTags->push_back(std::make_shared<ZTString>(U16("ToneEffect")));
            info.folderTags->push_back(std::make_shared<ZTString>(U16("Shelf:" + uuid)));
        });
    }
    // The tool reads the file from outside the manager, so it sees what was committed and not what
    // an open unit has pending.
    std::string Sql(const std::string& sql) { return testkit::Sqlite3(catalog, sql + "\n"); }
    // Every row of every table, and the tables' columns, in a stable order.
    std::string Everything() {
        // The schema is part of the text, so a new index, table or trigger makes two snapshots
        // differ just as a changed row does.
        return Sql(".schema\n.dump");
    }
    std::vector<std::string> Markers(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".dat") names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::shared_ptr<ZTMaterialManager> manager;
    boost::signals2::connection added, changed;
    std::vector<std::string> addedPaths;
    std::vector<uint32_t> masks;
};

TEST_F(MaterialRegistrationTest, AddMaterialWritesTheStateValuesAndMarkers) {
    struct Case {
        const char* name;
        // Alias 403 leaves the marker cloud_husk.dat, alias 201 leaves none for itself. The last
        // three flags each have a marker of their own, but a 1 for downloaded beside alias 201
        // leaves no file.
        int32_t alias, inCatalog, created, downloaded, notYet;
        // InCatalog is not simply the flag passed in. With the flag at 1, aliases 403 and 201 are
        // stored as 2, aliases 2 and 0 as 1; with the flag at 0, the column is 0.
        const char* stored;  // MaterialAlias|InCatalog|Uploaded|Downloaded|Editing|Created|DownloadNotYet
        std::vector<std::string> markers;
    } cases[] = {
        {"placeholder, not in a catalog", 403, 0, 0, 0, 0, "403|0|0|0|0|0|0", {"cloud_husk.dat"}},
        {"placeholder in a catalog", 403, 1, 0, 0, 0, "403|2|0|0|0|0|0", {"cloud_husk.dat"}},
        {"install in a catalog", 2, 1, 0, 0, 0, "2|1|0|0|0|0|0", {}},
        {"created in a catalog", 0, 1, 1, 0, 0, "0|1|0|0|0|1|0", {}},
        {"kept placeholder in a catalog", 201, 1, 0, 1, 0, "201|2|0|1|0|0|0", {}},
        {"all three markers", 0, 0, 1, 1, 1, "0|0|0|1|0|1|1", {"created.dat", "downloaded.dat", "downloadnotyet.dat"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dir = material + "/Plain/p" + std::to_string(n);
        const std::string uuid = "u" + std::to_string(n++);
        MakeTaggedPackage(dir, uuid);
        // Fields the operation does not own keep what the package's catalog material says.
        Write(dir + "/uploaded2.dat", "");
        addedPaths.clear();
        // The 1 after the facts asks for a unit of the call's own, the last 1 for the notice. With
        // 0 in the first place, a failure is thrown to the caller instead of being answered with
        // an empty model.
        auto model = manager->AddMaterial(Win(dir), FactsOf(dir), 1, c.alias, c.inCatalog, c.created, c.downloaded,
                                          c.notYet, 1);
        ASSERT_TRUE(model) << c.name;
        const std::string id = std::to_string(model->GetModifier()->GetRecordId());
        EXPECT_EQ(Sql("SELECT MaterialAlias, InCatalog, Uploaded, Downloaded, Editing, Created, DownloadNotYet FROM "
                      "CatalogMetaData WHERE ModifierID = " + id + ";"),
                  std::string(c.stored) + "\n")
            << c.name;
        auto markers = Markers(dir);
        // This file was put there by the test itself. Without it the list holds just the markers
        // the registration wrote.
        markers.erase(std::remove(markers.begin(), markers.end(), "uploaded2.dat"), markers.end());
        EXPECT_EQ(markers, c.markers) << c.name;
        ZTCatalogMaterialDBItem item;
        ASSERT_EQ(model->GetDBItem(item), 1);
        EXPECT_EQ(item.GetMaterialAlias(), c.alias) << "the model holds what was written";
        EXPECT_EQ(addedPaths, std::vector<std::string>{""}) << c.name << ": one notice without parameters";
        EXPECT_EQ(manager->FindModel(Win(dir), SMaterialModelTraits::Uuid(*model)), model) << c.name;
        // The whole row set, keyed by the record id.
        EXPECT_EQ(Sql("SELECT Tag.Title FROM Tag JOIN TableTagElementMap ON TagId = Tag._ZT_ID WHERE ElementId = " +
                      id + "; SELECT SystemTag.Title FROM SystemTag JOIN TableSystemTagElementMap ON TagId = "
                           "SystemTag._ZT_ID WHERE ElementId = " + id + "; SELECT FolderTag.Title FROM FolderTag "
                           "JOIN TableFolderTagElementMap ON TagId = FolderTag._ZT_ID WHERE ElementId = " + id +
                      "; SELECT COUNT(*) FROM MaterialInterpret WHERE ModifierID = " + id + ";"),
                  "tag-" + uuid + "\nToneEffect\nShelf:" + uuid + "\n1\n")
            << c.name;
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier; SELECT COUNT(*) FROM CatalogMetaData;"), "6\n6\n");
    // Every registration above opened a unit of its own; none may have left the writable
    // connection open.
    EXPECT_EQ(manager->IsWritableOpen(), 0);
    // An equal model already managed stays the managed one; the new model is still answered.
    const std::string dir = material + "/Plain/p0";
    const ZTString uuid = *FactsOf(dir).uuid;
    auto managed = manager->FindModel(Win(dir), uuid);
    ASSERT_TRUE(managed);
    // Package p0 is stored already, so its row is rewritten and the count stays at 6. The call
    // answers with a second model object, which does not take the managed one's place.
    auto again = manager->AddMaterial(Win(dir), FactsOf(dir), 1, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(again);
    EXPECT_NE(again, managed);
    EXPECT_EQ(manager->FindModel(Win(dir), uuid), managed);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier;"), "6\n") << "the same row, rewritten";
}

// A rebuild hands its own open of the package to the registration: what is stored and what the model
// holds are those of a registration that reads the package itself.
TEST_F(MaterialRegistrationTest, RegisteringFromTheCallersOpenCatalogStoresWhatAnOwnReadingWould) {
    const std::string dir = material + "/Plain/shared";
    MakeTaggedPackage(dir, "shared");
    Write(dir + "/uploaded2.dat", "");
    Write(dir + "/Editing.DAT", "");
    std::string stored[2];
    ZTCatalogMaterialDBItem items[2];
    // Pass 0 lets the registration read the package itself, pass 1 hands it the catalog opened
    // here.
    for (int pass = 0; pass < 2; ++pass) {
        added.disconnect();
        changed.disconnect();
        // The manager goes before its file is deleted, and the next one starts from an empty
        // catalog. Both passes therefore begin in the same state, which is what makes the two
        // dumps comparable as text.
        manager.reset();
        fs::remove(catalog);
        manager = MakeManager(1);
        ZTCatalogData data;
        const ZTString folder = Win(dir);
        ASSERT_NE(data.Open(&folder, 1, ZTString()), 0);
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info));
        ASSERT_TRUE(data.ReadCatalogInfo(info, ZTString()));
        auto model = manager->AddMaterial(folder, info, 1, 0, 0, 0, 0, 0, 0, pass ? &data : nullptr);
        ASSERT_TRUE(model) << pass;
        ASSERT_EQ(model->GetDBItem(items[pass]), 1);
        stored[pass] = Everything();
    }
    EXPECT_EQ(stored[1], stored[0]);
    EXPECT_EQ(items[1].GetUploaded(), items[0].GetUploaded());
    EXPECT_EQ(items[1].GetEditing(), items[0].GetEditing());
    EXPECT_EQ(items[1].GetMaterialAlias(), items[0].GetMaterialAlias());
    EXPECT_EQ(items[1].GetFlags(), items[0].GetFlags());
}

TEST_F(MaterialRegistrationTest, ContentIdsFromTwoToTheThirtyFirstOnAreFoundByTheirSearchText) {
    const std::string dir = material + "/Plain/big";
    MakePackage(dir, "big");
    SCatalogInfo info = FactsOf(dir);
    // 3000000000 does not fit an int32_t and becomes -1294967296; 0xFFFFFFF9 becomes -7. Row and
    // search must turn such a number into the same text, or the material could be stored but not
    // found.
    info.contentId = int32_t(3000000000u);
    info.elementId = int32_t(0xFFFFFFF9u);
    ASSERT_TRUE(manager->AddMaterial(Win(dir), info, 1, 0, 0, 0, 0, 0, 0));
    ZTMaterialSetAttribute search;
    search.SetCatalogContentId(int32_t(3000000000u));
    // The counterpart of elementId above: the element's id is stored in the column
    // MaterialContentId.
    search.SetMaterialContentId(-7);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier WHERE CatalogContentId = '" +
                  packagetest::U8(*search.GetCatalogContentId()) + "' AND MaterialContentId = '" +
                  packagetest::U8(*search.GetMaterialContentId()) + "';"),
              "1\n");
}

TEST_F(MaterialRegistrationTest, WithoutMetadataRowsNothingIsRegistered) {
    // A second manager on the same catalog, beside the fixture's, which has the flag set.
    auto plain = MakeManager(0);
    const std::string dir = material + "/Plain/none";
    MakeTaggedPackage(dir, "none");
    // All state flags are set on purpose: had the call gone ahead, marker files would lie in the
    // folder.
    EXPECT_FALSE(plain->AddMaterial(Win(dir), FactsOf(dir), 1, 403, 0, 1, 1, 1, 1));
    EXPECT_FALSE(plain->FindOrCreateModel(Win(dir), ZTString(), 1, 1));
    EXPECT_TRUE(Markers(dir).empty());
    // The fixture's manager has already been initialised on this file, so this also shows that the
    // tables are made by the first registration and not by opening the catalog.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM sqlite_master WHERE name = 'MaterialModifier';"), "0\n");
    // Models of records are made whatever the flag.
    auto record = std::make_shared<ZTMaterialModifier>(1);
    record->SetPath(Win(dir), 0);
    EXPECT_TRUE(plain->MakeModel(record, 0));
}

TEST_F(MaterialRegistrationTest, MakeModelResolvesRecordPathsAndManagesOneModel) {
    // The same subfolder exists under the material and the common folder, so the path type alone
    // decides which one a record means.
    fs::create_directories(material + "/Plain/mine");
    fs::create_directories(common + "/Plain/mine");
    fs::create_directories(root + "/Elsewhere/abs");
    struct Case {
        const char* path;
        // Type 1 starts from the common folder. The other values tried here, 0 and 7, start from
        // the material folder.
        int32_t pathType;
        std::string folder;  // empty: no model
    } cases[] = {
        {".\\Plain\\mine", 0, material + "/Plain/mine"},
        {".\\Plain\\mine", 1, common + "/Plain/mine"},
        {".\\Plain\\.\\x\\..\\mine", 7, material + "/Plain/mine"},
        {"..\\Material\\Plain\\mine", 0, material + "/Plain/mine"},
        {"", 0, ""},
        {".\\Plain\\gone", 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto record = std::make_shared<ZTMaterialModifier>(1);
        record->SetPath(U16(c.path), c.pathType);
        // Three of the cases lead to the same folder. A catalog uuid of its own (c0, c1 and so on)
        // keeps their models apart, so each brings its own notice instead of being answered with
        // the one already managed.
        record->SetCatalogIds(std::make_shared<ZTString>(U16("c" + std::to_string(n++))), 0, 0, nullptr, 0, 0,
                              nullptr);
        addedPaths.clear();
        auto model = manager->MakeModel(record, 1);
        // An empty path and a folder that does not exist both end without a model, and then no
        // notice may go out either.
        if (c.folder.empty()) {
            EXPECT_FALSE(model) << c.path;
            EXPECT_TRUE(addedPaths.empty()) << c.path;
            continue;
        }
        ASSERT_TRUE(model) << c.path;
        ZTString path;
        model->GetPath(path);
        EXPECT_EQ(packagetest::U8(path), packagetest::U8(Win(c.folder))) << c.path;
        EXPECT_EQ(addedPaths.size(), 1u) << c.path;
    }
    // Taken after the table's cases and compared further down, so it covers the absolute path and
    // the repeated request.
    const std::string rows = Everything();
    // An absolute stored path is used as it stands.
    auto record = std::make_shared<ZTMaterialModifier>(1);
    record->SetPath(Win(root + "/Elsewhere/abs"), 0);
    addedPaths.clear();
    auto first = manager->MakeModel(record, 1);
    ASSERT_TRUE(first);
    ZTString path;
    first->GetPath(path);
    EXPECT_EQ(packagetest::U8(path), packagetest::U8(Win(root + "/Elsewhere/abs")));
    EXPECT_EQ(first->GetModifier()->GetRecordId(), record->GetRecordId());
    EXPECT_NE(first->GetModifier(), record) << "the model keeps a copy of the record";
    // The same record again: the managed model, no second notice.
    EXPECT_EQ(manager->MakeModel(record, 1), first);
    EXPECT_EQ(addedPaths.size(), 1u);
    EXPECT_EQ(Everything(), rows) << "making models writes nothing";

    // RegisterModel: an equal model changes nothing.
    auto twin = ZTMaterialModel::Create(Win(root + "/Elsewhere/abs"), SMaterialCatalogIds());
    manager->RegisterModel(twin, 1);
    EXPECT_EQ(addedPaths.size(), 1u);
    // The folder is the one of earlier models, but those have a catalog uuid and this one has
    // none, so it counts as new. The twin above had neither and matched the managed model for its
    // folder.
    auto fresh = ZTMaterialModel::Create(Win(material + "/Plain/mine"), SMaterialCatalogIds());
    manager->RegisterModel(fresh, 1);
    EXPECT_EQ(addedPaths.size(), 2u);
}

TEST_F(MaterialRegistrationTest, FindOrCreateStoresOnceAndNamesTheFolder) {
    const std::string dir = material + "/Plain/found";
    MakeTaggedPackage(dir, "found");
    auto model = manager->FindOrCreateModel(Win(dir), ZTString(), 1, 1);
    ASSERT_TRUE(model);
    // Unlike the notice of AddMaterial, which comes without parameters, this one carries the
    // folder's path.
    EXPECT_EQ(addedPaths, std::vector<std::string>{packagetest::U8(Win(dir))});
    EXPECT_EQ(Sql("SELECT MaterialName FROM MaterialModifier; SELECT COUNT(*) FROM CatalogMetaData; SELECT Title "
                  "FROM FolderTag;"),
              "Item found\n1\nShelf:found\n");
    const std::string before = Everything();
    // Asked with the uuid of the stored material, the manager answers with the very same object
    // and sends nothing.
    EXPECT_EQ(manager->FindOrCreateModel(Win(dir), SMaterialModelTraits::Uuid(*model), 1, 1), model);
    EXPECT_EQ(addedPaths.size(), 1u);
    EXPECT_EQ(Everything(), before) << "a managed model writes nothing";
    EXPECT_FALSE(manager->FindOrCreateModel(Win(material + "/Plain/missing"), ZTString(), 1, 1));
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

TEST_F(MaterialRegistrationTest, UpdateAndReplaceRewriteTheRows) {
    const std::string dir = material + "/Plain/upd";
    MakeTaggedPackage(dir, "upd");
    auto model = manager->FindOrCreateModel(Win(dir), ZTString(), 1, 0);
    ASSERT_TRUE(model);
    // Every rewrite below must end in this row; a new id would mean that a second row took its
    // place.
    const int32_t id = model->GetModifier()->GetRecordId();
    Write(dir + "/cloudSyncAlready", "5");
    EditFacts(dir, [](SCatalogInfo& info) {
        info.name = std::make_shared<ZTString>(U16("Renamed"));
        info.folderTags->clear();
        info.folderTags->push_back(std::make_shared<ZTString>(U16("Moved")));
    });
    // Opened after the edit, so the catalog and the facts read next both carry the new name and
    // folder tag.
    auto data = OpenCatalogData(Win(dir), 1, ZTString());
    ASSERT_TRUE(data);
    SCatalogInfo info = FactsOf(dir);
    struct Case {
        // Decides which notice follows: 0 sends mask 0x23 and 1 sends 0x08, while -1 and 2 send
        // none. The call answers 1 in all four cases.
        int32_t kind;
        std::vector<uint32_t> masks;
    } cases[] = {{-1, {}}, {0, {0x23}}, {1, {0x08}}, {2, {}}};
    int runs = 0;
    for (const Case& c : cases) {
        masks.clear();
        EXPECT_EQ(manager->UpdateMaterial(model, data, info, 1, c.kind), 1) << c.kind;
        ++runs;
        EXPECT_EQ(masks, c.masks) << c.kind;
    }
    // The package had the folder tag Shelf:upd before. Its title must be gone from the table, not
    // just unlinked from the material.
    EXPECT_EQ(Sql("SELECT _ZT_ID, MaterialName FROM MaterialModifier; SELECT Title FROM FolderTag;"),
              std::to_string(id) + "|Renamed\nMoved\n");
    // Each update takes one from the number in the file: four runs turn 5 into 1.
    EXPECT_EQ(Read(dir + "/cloudSyncAlready"), std::to_string(5 - runs));
    ZTString name;
    model->GetName(name);
    EXPECT_EQ(packagetest::U8(name), "Renamed");

    // Replace: the row the old record finds takes the new identity.
    auto old = std::make_shared<ZTMaterialModifier>(*model->GetModifier());
    // The copy of the record was made before this change. It still has the stored identity and can
    // find the row, while info carries the identity the row is to take.
    info.catalogUuid = std::make_shared<ZTString>(U16("new-catalog"));
    masks.clear();
    EXPECT_EQ(manager->ReplaceMaterial(model, data, info, old, 1, 0), 1);
    EXPECT_EQ(Sql("SELECT _ZT_ID, CatalogUuid FROM MaterialModifier;"), std::to_string(id) + "|new-catalog\n");
    EXPECT_EQ(packagetest::U8(SMaterialModelTraits::Uuid(*model)), packagetest::U8(*info.uuid));
    ZTString catalogUuid;
    model->GetCatalogUuid(catalogUuid);
    EXPECT_EQ(packagetest::U8(catalogUuid), "new-catalog");
    EXPECT_EQ(masks, std::vector<uint32_t>{0x23});

    // An old record that finds no row: nothing is written, nothing keyed by the id of no record.
    auto stranger = std::make_shared<ZTMaterialModifier>(1);
    // No stored row has this catalog uuid, so the replacement has no target and must answer 0,
    // although model itself is stored.
    stranger->SetCatalogIds(std::make_shared<ZTString>(U16("nobody")), 0, 0, nullptr, 0, 0, nullptr);
    const std::string before = Everything();
    masks.clear();
    EXPECT_EQ(manager->ReplaceMaterial(model, data, info, stranger, 1, 0), 0);
    EXPECT_EQ(Everything(), before);
    EXPECT_TRUE(masks.empty());
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialInterpret WHERE ModifierID = -2147483648;"), "0\n");
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

TEST_F(MaterialRegistrationTest, AWriteThatFailsMidwayLeavesNothingBehind) {
    // One stored material, so that every table exists, then a trigger that refuses folder-tag mappings.
    const std::string first = material + "/Plain/first";
    MakeTaggedPackage(first, "first");
    ASSERT_TRUE(manager->FindOrCreateModel(Win(first), ZTString(), 1, 0));
    // RAISE(ABORT) undoes the refused statement but leaves SQLite's transaction open with its
    // earlier changes. Nothing is left behind only if the unit itself rolls back.
    Sql("CREATE TRIGGER refuse AFTER INSERT ON TableFolderTagElementMap BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END;");
    // A writable open indexes the tables the first registration made: from here on nothing may change.
    ASSERT_EQ(manager->OpenWritable(), 1);
    ASSERT_EQ(manager->CloseWritable(), 1);
    // Taken once trigger and indexes are in place. The failed calls below are measured against
    // this text.
    const std::string before = Everything();
    ASSERT_NE(before.find("refuse"), std::string::npos);

    const std::string dir = material + "/Plain/second";
    MakeTaggedPackage(dir, "second");
    addedPaths.clear();
    // Its own unit: rolled back whole; no marker, no model, no notice.
    EXPECT_FALSE(manager->AddMaterial(Win(dir), FactsOf(dir), 1, 403, 0, 1, 1, 0, 1));
    EXPECT_EQ(Everything(), before);
    // A rollback cannot take files back, so markers may be written only after the commit. The
    // arguments above would have left three of them.
    EXPECT_TRUE(Markers(dir).empty());
    EXPECT_FALSE(manager->FindModel(Win(dir), *FactsOf(dir).uuid));
    EXPECT_TRUE(addedPaths.empty());
    EXPECT_EQ(manager->IsWritableOpen(), 0);
    EXPECT_FALSE(manager->FindOrCreateModel(Win(dir), ZTString(), 1, 1));
    EXPECT_EQ(Everything(), before);

    // A folder-tag move and a row removal in their own units: nothing half done either.
    auto model = manager->FindModel(Win(first), *FactsOf(first).uuid);
    ASSERT_TRUE(model);
    // The move has to insert a mapping for the new folder and so meets the trigger. The model in
    // memory may change only if the rows did.
    EXPECT_FALSE(manager->MoveFolderTag(*model, U16("Shelf:first"), U16("Elsewhere"), 1, 1));
    EXPECT_EQ(Everything(), before);
    EXPECT_TRUE(masks.empty());
    EXPECT_EQ(model->HasFolderTag(U16("Shelf:first")), 1) << "the model keeps the folder it is stored in";
    EXPECT_EQ(model->HasFolderTag(U16("Elsewhere")), 0);

    // A removal refused at its free words: the tag mappings it took out first come back.
    Sql("CREATE TRIGGER keep BEFORE DELETE ON MaterialInterpret BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    // The second trigger is part of the schema, so the earlier snapshot no longer fits and a new
    // one is needed.
    const std::string withBoth = Everything();
    manager->RemoveMaterialRows(*model->GetModifier(), 1);
    EXPECT_EQ(Everything(), withBoth);
    // Removing the trigger brings the schema back to the earlier snapshot, which is compared again
    // below.
    Sql("DROP TRIGGER keep;");

    // Inside the caller's unit the failure reaches the caller, who decides.
    ASSERT_EQ(manager->OpenWritable(), 1);
    EXPECT_ANY_THROW(manager->AddMaterial(Win(dir), FactsOf(dir), 0, 0, 0, 0, 0, 0, 1));
    // The failed call must not close what it did not open: the caller's unit still counts as one.
    EXPECT_EQ(manager->GetConnections().GetWritableCount(), 1);
    // Without this request the close would commit the rows written before the failure. The caller
    // has to decide that, since the exception left the unit open.
    manager->GetWritableConnection().SetRollbackOnClose(true);
    manager->CloseWritable();
    EXPECT_EQ(Everything(), before);

    // Once the trigger is gone the same call stores the material, in a unit that commits.
    Sql("DROP TRIGGER refuse;");
    EXPECT_TRUE(manager->AddMaterial(Win(dir), FactsOf(dir), 1, 0, 0, 0, 0, 0, 1));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier; SELECT COUNT(*) FROM TableFolderTagElementMap;"),
              "2\n2\n");
}

// Removal, with the hub's configuration in a preference folder of the data root.
class MaterialRemovalTest : public MaterialRegistrationTest {
protected:
    // The preference folder is made and named before the preference manager is created, and
    // Configure needs that manager's setup to be done.
    void SetUp() override {
        MaterialRegistrationTest::SetUp();
        fs::create_directories(root + "/pref");
        SetNamedString(PreferenceFolder.Get(), Win(root + "/pref"));
        SetNamedString(DefaultDataFolder.Get(), Win(root));
        SetConfigWriterFlag(1);
        SetCloudFeatureOn(true);
        CreatePreferenceManager();
        // Turns one notice into one text, with an entry serial@path#uuid per model and commas
        // between them. The two lists run in parallel and the loop ends with the shorter; a
        // missing list gives an empty text.
        removed = manager->ConnectEvent(MaterialsRemovedEvent.Get(), [this](ZTEvent& e) {
            std::shared_ptr<std::vector<int32_t>> serials;
            std::shared_ptr<std::vector<std::shared_ptr<SMaterialStorageLocation>>> locations;
            e.GetParameters().GetValue(ModelSerialsParameter.Get(), serials);
            e.GetParameters().GetValue(StorageLocationsParameter.Get(), locations);
            std::string text;
            for (size_t i = 0; serials && locations && i < serials->size() && i < locations->size(); ++i)
                text += (text.empty() ? "" : ",") + std::to_string((*serials)[i]) + "@" +
                        packagetest::U8((*locations)[i]->path) + "#" + packagetest::U8((*locations)[i]->uuid);
            events.push_back(text);
            return 1u;
        });
    }
    // Undoes the setup in reverse. The handler is disconnected while the manager, which the base
    // class resets, still exists.
    void TearDown() override {
        removed.disconnect();
        DestroyPreferenceManager();
        SetCloudFeatureOn(false);
        SetConfigWriterFlag(0);
        MaterialRegistrationTest::TearDown();
    }
    void Configure(uint32_t material, uint32_t backup) {
        auto record = std::make_shared<SAppConfig>();
        // The main switch follows from the other two: Configure(0, 1) turns it on for the backup
        // alone, Configure(0, 0) turns it off.
        record->useCloudSync = material || backup;
        record->useCloudSyncMaterial = material;
        record->useCloudSyncPrefBackup = backup;
        WriteAppConfig(record);
    }
    // A stored material at dir; cloud names the content id of its cloud data (none when empty).
    std::shared_ptr<ZTMaterialModel> Stored(const std::string& dir, const std::string& cloud, int32_t typeCode = 0,
                                            const std::function<void(SCatalogInfo&)>& facts = nullptr) {
        MakePackage(dir, fs::path(dir).filename().string(), typeCode);
        // Facts and cloud data have to be in the package before it is registered, since the facts
        // passed on below are read at that moment.
        if (facts) EditFacts(dir, facts);
        if (!cloud.empty()) Write(dir + "/cloud.xml", "<cloud><cloudcontentid>" + cloud + "</cloudcontentid></cloud>");
        return manager->AddMaterial(Win(dir), FactsOf(dir), 1, 0, 0, 0, 0, 0, 0);
    }
    // Two results in a row: the count, then the alias if there is a metadata row. A kept material
    // reads "1\n302\n"; one that is gone reads "0\n", because the second query returns no line.
    std::string RowsOf(int32_t id) {
        return Sql("SELECT COUNT(*) FROM MaterialModifier WHERE _ZT_ID = " + std::to_string(id) +
                   "; SELECT MaterialAlias FROM CatalogMetaData WHERE ModifierID = " + std::to_string(id) + ";");
    }
    // Builds the same text as the fixture's handler, so a notice can be compared with models noted
    // down before their removal.
    static std::string Location(ZTMaterialModel& m) {
        return std::to_string(m.GetSerialNumber()) + "@" + packagetest::U8(SMaterialModelTraits::Path(m)) + "#" +
               packagetest::U8(SMaterialModelTraits::Uuid(m));
    }

    boost::signals2::connection removed;
    std::vector<std::string> events;
};

// Runs one material per case through a removal and compares three results that vary separately:
// the rows, the package folder and the notice. An install keeps its row with a code while its
// package goes; a kept placeholder keeps both; the others lose both.
TEST_F(MaterialRemovalTest, EachMaterialEitherGoesOrStaysWithItsCode) {
    auto type = [](const char* t) {
        // The inner function keeps just the pointer, so the text must outlive it, as a string
        // literal does.
        return [t](SCatalogInfo& info) { info.type = std::make_shared<ZTString>(U16(t)); };
    };
    auto systemTag = [](const char* t) {
        return [t](SCatalogInfo& info) { info.systemTags->push_back(std::make_shared<ZTString>(U16(t))); };
    };
    struct Case {
        const char* name;
        const char* folder;
        const char* cloud;
        // 1 makes a catalog of catalogs, which is kept with code 201 where a plain package gets
        // 200.
        int32_t typeCode;
        std::function<void(SCatalogInfo&)> facts;
        // With material sync on, cloud data and the keep flag are enough for a placeholder. With
        // the backup alone it must also be a frame template or carry the tag PaperTexture, in
        // exactly this spelling.
        uint32_t syncMaterial, syncBackup;
        int32_t keep;
        const char* rows;  // what the sqlite3 tool finds: "1\n<alias>\n" or "0\n"
        bool recycled;
    } cases[] = {
        {"plain user material", "Plain", "", 0, nullptr, 1, 0, 1, "0\n", true},
        {"install without cloud data", "Install", "", 0, nullptr, 0, 0, 0, "1\n302\n", true},
        {"install with cloud data", "Install", "c-1", 0, nullptr, 0, 0, 0, "1\n503\n", true},
        {"second install folder", "Install2", "", 0, nullptr, 0, 0, 0, "1\n503\n", true},
        {"kept placeholder", "Plain", "c-2", 0, nullptr, 1, 0, 1, "1\n200\n", false},
        {"kept catalog of catalogs", "Plain", "c-3", 1, nullptr, 1, 0, 1, "1\n201\n", false},
        {"placeholder not asked for", "Plain", "c-4", 0, nullptr, 1, 0, 0, "0\n", true},
        {"no sync setting: the flag does nothing", "Plain", "c-5", 0, nullptr, 0, 0, 1, "0\n", true},
        {"content id 0 is no identity", "Plain", "0", 0, nullptr, 1, 0, 1, "0\n", true},
        {"backup of a frame template", "Plain", "c-6", 0, type("frame_template"), 0, 1, 1, "1\n200\n", false},
        {"backup of a paper texture", "Plain", "c-7", 0, systemTag("PaperTexture"), 0, 1, 1, "1\n200\n", false},
        {"letter case of the tag counts", "Plain", "c-8", 0, systemTag("papertexture"), 0, 1, 1, "0\n", true},
        {"backup of another kind", "Plain", "c-9", 0, type("tone"), 0, 1, 1, "0\n", true},
    };
    int n = 0;
    std::vector<std::string> recycled;
    for (const Case& c : cases) {
        // The folder name carries the case's position, so the recycle bin can be checked by name
        // at the end.
        const std::string name = "m" + std::to_string(n++);
        const std::string dir = material + "/" + c.folder + "/" + name;
        // The configuration is stored and would carry over from the case before, so it is written
        // anew each time.
        Configure(c.syncMaterial, c.syncBackup);
        auto model = Stored(dir, c.cloud, c.typeCode, c.facts);
        ASSERT_TRUE(model) << c.name;
        const int32_t id = model->GetModifier()->GetRecordId();
        // Noted before the removal, with which the notice has to agree.
        const std::string location = Location(*model);
        std::vector<std::shared_ptr<ZTMaterialModel>> list{model};
        events.clear();
        EXPECT_EQ(manager->RemoveMaterials(list, 1, 1, c.keep), 1) << c.name;
        // The list gives up its entry, but the local pointer keeps the model alive for the checks
        // that follow.
        EXPECT_FALSE(list[0]) << c.name << ": the entry is cleared";
        EXPECT_FALSE(manager->FindModel(Win(dir), SMaterialModelTraits::Uuid(*model))) << c.name;
        EXPECT_EQ(RowsOf(id), c.rows) << c.name;
        // Row and package are judged apart: a case may keep its row and still have its folder
        // moved to the bin.
        EXPECT_EQ(Exists(dir), !c.recycled) << c.name;
        if (c.recycled) recycled.push_back(name);
        EXPECT_EQ(events, std::vector<std::string>{location}) << c.name;
        EXPECT_EQ(manager->IsWritableOpen(), 0) << c.name;
    }
    // The recycle bin holds exactly the recycled packages.
    std::sort(recycled.begin(), recycled.end());
    // The names are sorted as text, so m11 and m12 come before m2. The expected list is m0 m1 m11
    // m12 m2 m3 m6 m7 m8.
    std::string names;
    for (const auto& name : recycled) names += (names.empty() ? "" : " ") + name;
    EXPECT_EQ(Recycled(), names);
}

TEST_F(MaterialRemovalTest, ARunThatStopsStillReportsWhatItRemoved) {
    Configure(0, 0);
    auto a = Stored(material + "/Plain/a", "");
    auto b = Stored(material + "/Plain/b", "");
    auto c = Stored(material + "/Plain/c", "");
    ASSERT_TRUE(a && b && c);
    // A model whose material has no rows in the catalog.
    MakePackage(material + "/Plain/stray", "stray");
    // Gives a model read from the folder without storing anything, so the removal will look for
    // rows that do not exist.
    auto stray = manager->ReadFolderRecord(Win(material + "/Plain/stray"), ZTString());
    ASSERT_TRUE(stray);
    const std::string expected = Location(*a) + "," + Location(*b);
    // The order is the point: two materials that can go, the one that stops the run, and one that
    // must not be reached.
    std::vector<std::shared_ptr<ZTMaterialModel>> list{a, b, stray, c};
    // The answer is 0 for the run as a whole, yet a and b are gone for good and have to be
    // reported.
    EXPECT_EQ(manager->RemoveMaterials(list, 1, 1, 0), 0);
    EXPECT_EQ(events, std::vector<std::string>{expected}) << "the views drop the two that are gone";
    EXPECT_FALSE(list[0]);
    EXPECT_FALSE(list[1]);
    EXPECT_FALSE(list[2]);
    EXPECT_EQ(list[3], c) << "the model after the stop is not handled";
    // The catalog stores the path relative to the material folder and with colons as separators:
    // .\Plain\c reads .:Plain:c.
    EXPECT_EQ(Sql("SELECT Path FROM MaterialModifier;"), ".:Plain:c\n");
    EXPECT_FALSE(Exists(material + "/Plain/a"));
    EXPECT_TRUE(Exists(material + "/Plain/c"));
    EXPECT_EQ(manager->IsWritableOpen(), 0);
    // Without the notify flag nothing is sent.
    events.clear();
    std::vector<std::shared_ptr<ZTMaterialModel>> last{c};
    EXPECT_EQ(manager->RemoveMaterials(last, 1, 0, 0), 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier;"), "0\n");
}

// A member of a catalog of catalogs is removed by taking its element out of the catalog: its own file goes,
// a file that another member names stays, whether it goes from a list of models or, kept with a code as
// an installed one, by its folder.
TEST_F(MaterialRemovalTest, AMembersRemovalKeepsTheFilesAnotherMemberNames) {
    Configure(0, 0);
    for (const bool byFolder : {false, true}) {
        SCOPED_TRACE(byFolder ? "by folder" : "from a list");
        const std::string name = byFolder ? "pairb" : "paira";
        const std::string dir = material + (byFolder ? "/Install/" : "/Plain/") + name;
        MakePackage(dir, name, 1);
        {
            // The scope ends the test's own access to the package after saving, before the manager
            // opens it to take the member out.
            ZTCatalogData d;
            const ZTString path = Win(dir);
            ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
            auto* first = d.FindElement(nullptr, U16("it-" + name));
            ASSERT_TRUE(first);
            Q4TCatalogGroup* group = d.AddGroup(nullptr, U16("Other"), U16("material"), false);
            group->uuid = U16("g2-" + name);
            Q4TCatalogItem* second = d.AddItem(group, U16("Second"), U16("tone"), false);
            second->uuid = U16("two-" + name);
            Write(dir + "/own.bin", "own");
            // This file is named by the first member alone, so it has to go with it.
            ASSERT_EQ(d.AddFileRefs(first, 1, List({".\\own.bin"}), 0), 1);
            // The second member names data.bin too, which is why removing the first must leave
            // that file in place.
            ASSERT_EQ(d.AddFileRefs(second, 0, List({".\\data.bin"}), 0), 1);
            ASSERT_TRUE(d.Save());
        }
        SCatalogInfo member = FactsOf(dir);
        // With the member's uuid in place of the package's own, the registration is for the
        // element inside the catalog.
        member.uuid = std::make_shared<ZTString>(U16("it-" + name));
        auto model = manager->AddMaterial(Win(dir), member, 1, 0, 1, 0, 0, 0, 0);
        ASSERT_TRUE(model);
        if (byFolder) {
            std::vector<std::shared_ptr<ZTMaterialModel>> drop{model};
            model.reset();
            // Once the model is released the manager no longer has one for this member, so the
            // removal has to work from the folder. A managed model would be sent through the list
            // removal, which the other pass covers.
            manager->ReleaseModels(drop);
            EXPECT_EQ(manager->RemoveMaterial(Win(dir), U16("it-" + name), 1, 0, 0), 1);
        } else {
            std::vector<std::shared_ptr<ZTMaterialModel>> list{model};
            model.reset();
            EXPECT_EQ(manager->RemoveMaterials(list, 1, 0, 0), 1);
        }
        EXPECT_FALSE(Exists(dir + "/own.bin"));
        EXPECT_TRUE(Exists(dir + "/data.bin")) << "the other member's file stays";
        // A fresh open reads what the removal saved to disk: the first element must be gone and
        // the second still there.
        ZTCatalogData after;
        const ZTString path = Win(dir);
        ASSERT_EQ(after.Open(&path, 1, ZTString()), 1);
        EXPECT_EQ(after.FindElement(nullptr, U16("it-" + name)), nullptr);
        EXPECT_NE(after.FindElement(nullptr, U16("two-" + name)), nullptr);
    }
}

TEST_F(MaterialRemovalTest, OneMaterialByFolderAndAFolderWithoutSpecialCases) {
    Configure(1, 0);
    // Unregistered: read from the folder; an install keeps its rows with 302.
    const std::string install = material + "/Install/inst";
    auto model = Stored(install, "");
    ASSERT_TRUE(model);
    const int32_t id = model->GetModifier()->GetRecordId();
    // Needed after the model has been released, so it is read here.
    const ZTString uuid = SMaterialModelTraits::Uuid(*model);
    std::vector<std::shared_ptr<ZTMaterialModel>> drop{model};
    model.reset();
    manager->ReleaseModels(drop);
    // Material sync is on and the last flag asks to keep a placeholder, but the package has no
    // cloud data. The rule for installs applies and gives 302.
    EXPECT_EQ(manager->RemoveMaterial(Win(install), uuid, 1, 1, 1), 1);
    EXPECT_EQ(RowsOf(id), "1\n302\n");
    EXPECT_FALSE(Exists(install));
    ASSERT_EQ(events.size(), 1u);
    // The removal makes its own model from the folder, whose serial the test cannot know. The uuid
    // part of the notice is therefore searched for on its own.
    EXPECT_NE(events[0].find("#" + packagetest::U8(uuid)), std::string::npos) << events[0];
    // Nothing stored for the folder: 0 and no event.
    events.clear();
    MakePackage(material + "/Plain/never", "never");
    // Tells the two meanings of a 0 answer apart: it turns true when no row was found, and stays
    // false when the catalog could not be written.
    bool nothingStored = false;
    EXPECT_EQ(manager->RemoveMaterial(Win(material + "/Plain/never"), ZTString(), 1, 1, 0, &nothingStored), 0);
    EXPECT_TRUE(nothingStored);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Exists(material + "/Plain/never"));

    // A kept placeholder through the folder path: rows stay with 200, files stay.
    const std::string synced = material + "/Plain/synced";
    auto kept = Stored(synced, "c-1");
    const int32_t keptId = kept->GetModifier()->GetRecordId();
    EXPECT_EQ(manager->RemoveMaterial(Win(synced), SMaterialModelTraits::Uuid(*kept), 1, 0, 1), 1)
        << "a managed model goes through the list removal";
    EXPECT_EQ(RowsOf(keptId), "1\n200\n");
    EXPECT_TRUE(Exists(synced));

    // The folder removal has no special cases: an install's rows go too.
    const std::string other = material + "/Install/other";
    auto second = Stored(other, "");
    const int32_t secondId = second->GetModifier()->GetRecordId();
    events.clear();
    // The same kind of folder kept its row with 302 above. This call ignores that rule and takes
    // row and package away.
    EXPECT_TRUE(manager->RemoveMaterialFolder(Win(other), SMaterialModelTraits::Uuid(*second), 1, 1));
    EXPECT_EQ(RowsOf(secondId), "0\n");
    EXPECT_FALSE(Exists(other));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(manager->RemoveMaterialFolder(Win(material + "/Plain/none"), ZTString(), 1, 1));
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

// Keeps the order of the titles, because the label depends on it: BrushTool before PageTemplate
// gives L9D, the reverse order L8F.
ZTSystemTagItemList Tags(std::initializer_list<const char*> titles) {
    ZTSystemTagItemList tags;
    for (const char* t : titles) {
        auto item = std::make_shared<ZTSystemTagCloudItem>();
        item->SetName(U16(t));
        tags.push_back(item);
    }
    return tags;
}

class MaterialKindsTest : public MaterialRegistrationTest {
protected:
    void SetUp() override {
        MaterialRegistrationTest::SetUp();
        // Each label id reads "L" and its last two hexadecimal digits.
        std::map<uint32_t, std::string> strings;
        char text[8];
        for (uint32_t id = 0x1B008F; id <= 0x1B00A9; ++id) {
            // For example 0x1B008F becomes L8F and 0x1B00A9 becomes LA9. The label table can then
            // name ids without depending on any real wording.
            std::snprintf(text, sizeof text, "L%02X", unsigned(id & 0xFF));
            strings[id] = text;
        }
        nettest::InstallFrameworkStrings(strings);
    }
    void TearDown() override {
        nettest::UninstallFrameworkStrings();
        MaterialRegistrationTest::TearDown();
    }
    // Keeps a kind that is not set at all, shown as <null>, apart from one that is set but empty.
    static std::string KindOf(const std::string& dir) {
        SCatalogInfo info = FactsOf(dir);
        return info.materialKind ? packagetest::U8(*info.materialKind) : "<null>";
    }
};

TEST_F(MaterialKindsTest, KindNamesAndLabelsOfTagLists) {
    struct Case {
        std::initializer_list<const char*> tags;
        // A name needs tags that agree: PageTemplate alone gives frame_template, together with
        // ToneEffect it gives none. Letter case does not matter here, so layertemplate is still
        // recognised.
        const char* name;
        // The label has rules of its own. It can exist where there is no name, as for BrushTool,
        // and it does respect letter case: layertemplate falls back to L9B, the label of an empty
        // list.
        const char* label;
    } cases[] = {
        {{}, "", "L9B"},
        {{"PageTemplate"}, "frame_template", "L8F"},
        {{"PageTemplate", "ToneEffect"}, "", "L8F"},
        {{"LayerTemplate"}, "layer_template", "L90"},
        {{"layertemplate"}, "layer_template", "L9B"},
        {{"Balloon", "VectorLayer"}, "balloon", "L99"},
        {{"Balloon"}, "balloon", "L99"},
        {{"Balloon", "Gradation"}, "image", "L9B"},
        {{"Balloon", "Gradation", "Resizable"}, "image", "L9A"},
        {{"BrushTool", "PageTemplate"}, "", "L9D"},
        {{"PageTemplate", "BrushTool"}, "", "L8F"},
        {{"PaperTexture", "BrushPattern"}, "", "L9A (L97/L98)"},
        {{"BrushPattern", "ToneEffect"}, "", "L9A (L98)"},
        {{"Animation", "Motion"}, "animation", "L9C"},
        {{"3DItem"}, "other_3dmodel", "L92"},
        {{"3DItem", "3DPose"}, "", "L92"},
        {{"3dbg"}, "room", "L9B"},
        {{"3DBodyProportion"}, "proportion", "L96"},
        {{"ToneScreening_3", "Resizable"}, "image", "L9A"},
        {{"x_ToneLine_60", "Monochrome"}, "image", "L9B"},
        {{"Catalog"}, "", "LA9"},
        {{"WorkSpace", "3DModel"}, "", "LA5"},
        {{"Sky"}, "", "L9B"},
    };
    for (const Case& c : cases) {
        const ZTSystemTagItemList tags = Tags(c.tags);
        std::string list;
        for (const char* t : c.tags) list += std::string(t) + " ";
        // Both functions must overwrite the output. Even when there is no kind and the answer is
        // 0, the name has to end up empty rather than keep the old text.
        ZTString name("left over"), label("left over");
        EXPECT_EQ(GetMaterialKindName(name, tags), *c.name ? 1 : 0) << list;
        EXPECT_EQ(packagetest::U8(name), c.name) << list;
        MakeMaterialKindLabel(label, tags);
        EXPECT_EQ(packagetest::U8(label), c.label) << list;
    }
    EXPECT_EQ(HasSystemTag(Tags({"a", "PaperTexture"}), U16("papertexture")), 1);
    EXPECT_EQ(HasSystemTag(Tags({}), U16("PaperTexture")), 0);
}

TEST_F(MaterialKindsTest, ApplyMaterialKindRewritesThePackageAndTheRows) {
    LeaveLibraryNotWhole("a package is deleted by hand behind the catalog");
    const std::string dir = material + "/Plain/kind";
    MakePackage(dir, "kind");
    // The tag is in the package before it is registered, but registering alone names no kind: the
    // row holds NULL and the package an empty text.
    EditFacts(dir, [](SCatalogInfo& info) { info.systemTags->push_back(std::make_shared<ZTString>(U16("PageTemplate"))); });
    auto model = manager->FindOrCreateModel(Win(dir), ZTString(), 1, 0);
    ASSERT_TRUE(model);
    EXPECT_EQ(Sql("SELECT MaterialKind IS NULL FROM CatalogMetaData;"), "1\n") << "no kind named yet";
    EXPECT_EQ(KindOf(dir), "");
    masks.clear();
    // Derives the kind from the tags, here frame_template from PageTemplate, and writes it to both
    // places: the package's files and the material's row.
    ApplyMaterialKind(manager, model);
    EXPECT_EQ(KindOf(dir), "frame_template");
    EXPECT_NE(Read(dir + "/zeldata/layerData.xml").find("<data>frame_template</data>"), std::string::npos);
    EXPECT_EQ(Sql("SELECT MaterialKind FROM CatalogMetaData;"), "frame_template\n");
    EXPECT_EQ(masks, std::vector<uint32_t>{0x23}) << "the rewrite's notice";
    EXPECT_EQ(manager->IsWritableOpen(), 0);

    // Tags that give no kind: nothing is touched.
    const std::string plain = material + "/Plain/nokind";
    MakePackage(plain, "nokind");
    auto other = manager->FindOrCreateModel(Win(plain), ZTString(), 1, 0);
    ASSERT_TRUE(other);
    const std::string before = Read(plain + "/catalog.xml") + Read(plain + "/zeldata/layerData.xml");
    const std::string rows = Everything();
    ApplyMaterialKind(manager, other);
    // A missing model is accepted and changes nothing.
    ApplyMaterialKind(manager, nullptr);
    EXPECT_EQ(Read(plain + "/catalog.xml") + Read(plain + "/zeldata/layerData.xml"), before);
    EXPECT_EQ(Everything(), rows);
    // A package that is gone: the failure reaches the caller.
    fs::remove_all(dir);
    EXPECT_ANY_THROW(ApplyMaterialKind(manager, model));
}

// A catalog of catalogs that names no kind is registered under its type, so that searches leaving a kind
// out still find it; the package itself keeps naming none. A named kind wins, and a plain package
// without one stays NULL.
TEST_F(MaterialKindsTest, ACatalogOfCatalogsWithoutAKindIsRegisteredUnderItsType) {
    struct Case {
        const char* name;
        int32_t typeCode;
        const char* kind;
        const char* row;
    } cases[] = {{"collection", 1, "", "catalog"}, {"named", 1, "tone", "tone"}, {"plain", 0, "", "<null>"}};
    for (const Case& c : cases) {
        const std::string dir = material + "/Plain/" + c.name;
        MakePackage(dir, c.name, c.typeCode);
        if (*c.kind) EditFacts(dir, [&](SCatalogInfo& info) { info.materialKind = std::make_shared<ZTString>(U16(c.kind)); });
        // Read before the registration, so the comparison at the end shows that the kind put into
        // the row did not find its way into the files.
        const std::string files = Read(dir + "/catalog.xml") + Read(dir + "/zeldata/layerData.xml");
        ASSERT_TRUE(manager->FindOrCreateModel(Win(dir), ZTString(), 1, 0)) << c.name;
        // The row is found by the end of its stored path, which is the case's name. IFNULL makes a
        // NULL visible as text, so it cannot be mistaken for an empty kind.
        EXPECT_EQ(Sql(std::string("SELECT IFNULL(k.MaterialKind, '<null>') FROM CatalogMetaData k JOIN MaterialModifier m "
                                  "ON k.ModifierID = m._ZT_ID WHERE m.Path LIKE '%") + c.name + "';"),
                  std::string(c.row) + "\n")
            << c.name;
        EXPECT_EQ(KindOf(dir), c.kind) << c.name;
        EXPECT_EQ(Read(dir + "/catalog.xml") + Read(dir + "/zeldata/layerData.xml"), files) << c.name;
    }
}

TEST_F(MaterialKindsTest, WhichCatalogsMayBeEdited) {
    auto readOnly = [](SCatalogInfo& info) { info.readOnly = 1; };
    struct Case {
        const char* folder;
        std::function<void(SCatalogInfo&)> facts;
        // A read-only package is still editable as a frame or layer template or with the tag
        // PaperTexture or BrushPattern. The kind's spelling counts, so Frame_Template does not
        // qualify. In the two install folders the answer is 0, even for a frame template.
        int32_t editable;
    } cases[] = {
        {"Plain/w", nullptr, 1},
        {"Plain/ro", readOnly, 0},
        {"Plain/frame", [&](SCatalogInfo& i) { readOnly(i); i.materialKind = std::make_shared<ZTString>(U16("frame_template")); }, 1},
        {"Plain/layer", [&](SCatalogInfo& i) { readOnly(i); i.materialKind = std::make_shared<ZTString>(U16("layer_template")); }, 1},
        {"Plain/kindcase", [&](SCatalogInfo& i) { readOnly(i); i.materialKind = std::make_shared<ZTString>(U16("Frame_Template")); }, 0},
        {"Plain/paper", [&](SCatalogInfo& i) { readOnly(i); i.systemTags->push_back(std::make_shared<ZTString>(U16("PaperTexture"))); }, 1},
        {"Plain/brush", [&](SCatalogInfo& i) { readOnly(i); i.systemTags->push_back(std::make_shared<ZTString>(U16("BrushPattern"))); }, 1},
        {"Install/frame", [](SCatalogInfo& i) { i.materialKind = std::make_shared<ZTString>(U16("frame_template")); }, 0},
        {"Install2/w", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::string dir = material + "/" + c.folder;
        MakePackage(dir, fs::path(dir).filename().string());
        if (c.facts) EditFacts(dir, c.facts);
        ZTCatalogData data;
        const ZTString path = Win(dir);
        ASSERT_EQ(data.Open(&path, 1, ZTString()), 1);
        EXPECT_EQ(IsCatalogEditable(data), c.editable) << c.folder;
        // The model must come to the same answer as the direct question on the open catalog.
        auto model = ZTMaterialModel::Create(path, SMaterialCatalogIds());
        EXPECT_EQ(model->IsCatalogEditable(), c.editable) << c.folder;
    }
    auto missing = ZTMaterialModel::Create(Win(material + "/Plain/none"), SMaterialCatalogIds());
    // With no package to ask, the answer is no.
    EXPECT_EQ(missing->IsCatalogEditable(), 0);
}

TEST_F(MaterialRegistrationTest, ADownloadedFolderIsRegisteredOnceThenUpdatedOrTakesItsNewIdentity) {
    const std::string dir = material + "/Plain/cloud";
    MakeTaggedPackage(dir, "cloud");
    // Content id 7 is the identity the job expects; further down the folder is presented with 8.
    EditFacts(dir, [](SCatalogInfo& info) { info.contentId = 7; });
    Write(dir + "/cloudSyncAlready", "3");
    ZTJobInfo job;
    job.download = std::make_shared<ZTCloudDownloadJobInfo>();
    // The job keeps the facts as they are now. They are not refreshed when the package is renamed
    // below.
    job.download->catalogInfo = FactsOf(dir);
    auto data = OpenCatalogData(Win(dir), 1, ZTString());
    ASSERT_TRUE(data);

    std::shared_ptr<ZTMaterialModel> model;
    bool created = false;
    RegisterDownloadedMaterial(model, created, manager, job, data, FactsOf(dir));
    ASSERT_TRUE(model);
    EXPECT_TRUE(created);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier;"), "1\n");
    // The first registration takes one from the number in the file, from 3 to 2.
    EXPECT_EQ(Read(dir + "/cloudSyncAlready"), "2");
    const int32_t id = model->GetModifier()->GetRecordId();

    // The same content downloaded again: the row is rewritten, nothing new is made.
    EditFacts(dir, [](SCatalogInfo& info) { info.name = std::make_shared<ZTString>(U16("Renamed")); });
    // The package was edited after the first open, so it is opened again to hand over the new
    // name.
    data = OpenCatalogData(Win(dir), 1, ZTString());
    std::shared_ptr<ZTMaterialModel> again;
    RegisterDownloadedMaterial(again, created, manager, job, data, FactsOf(dir));
    EXPECT_EQ(again, model);
    // The flag still holds true from the first call, so the second call has to set it back itself.
    EXPECT_FALSE(created);
    EXPECT_EQ(Sql("SELECT _ZT_ID, MaterialName FROM MaterialModifier;"), std::to_string(id) + "|Renamed\n");

    // The cloud item now holds other content: the kept model's row takes the downloaded identity.
    job.download->currentMaterialModel = model;
    SCatalogInfo other = FactsOf(dir);
    // Content id and catalog uuid both differ from the stored row, so only the model kept in the
    // job leads to the row that is to be changed.
    other.contentId = 8;
    other.catalogUuid = std::make_shared<ZTString>(U16("other-content"));
    std::shared_ptr<ZTMaterialModel> replaced;
    RegisterDownloadedMaterial(replaced, created, manager, job, data, other);
    EXPECT_EQ(replaced, model);
    EXPECT_FALSE(created);
    EXPECT_EQ(Sql("SELECT _ZT_ID, CatalogUuid FROM MaterialModifier;"), std::to_string(id) + "|other-content\n");

    // Without a kept model, or without a download record, nothing is registered.
    job.download->currentMaterialModel.reset();
    RegisterDownloadedMaterial(replaced, created, manager, job, data, other);
    // The variable still held the model of the call before, so the function has to empty its
    // output as well as register nothing.
    EXPECT_FALSE(replaced);
    ZTJobInfo bare;
    RegisterDownloadedMaterial(replaced, created, manager, bare, data, other);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

// Refuses the folder-tag mappings of every material after the first two rows, so that in a unit that
// adds two materials the second one fails midway.
constexpr const char* kRefuseThird =
    "CREATE TRIGGER refuse BEFORE INSERT ON TableFolderTagElementMap WHEN (SELECT COUNT(*) FROM MaterialModifier) "
    ">= 3 BEGIN SELECT RAISE(ABORT, 'refused'); END;";

TEST_F(MaterialRegistrationTest, AFailedOperationInsideTheCallersOpenUndoesItselfAlone) {
    const std::string first = material + "/Plain/first", a = material + "/Plain/a", b = material + "/Plain/b";
    MakeTaggedPackage(first, "first");
    MakeTaggedPackage(a, "a");
    MakeTaggedPackage(b, "b");
    ASSERT_TRUE(manager->FindOrCreateModel(Win(first), ZTString(), 1, 0));
    // Row first is stored. Adding a brings the count to 2 and its mapping passes; adding b makes
    // it 3, so b fails after its own row has already gone in.
    Sql(kRefuseThird);
    ASSERT_EQ(manager->OpenWritable(), 1);
    // Asks for a unit of its own inside the one opened above, so it can be undone alone while the
    // commit still waits for the outer close.
    auto kept = manager->AddMaterial(Win(a), FactsOf(a), 1, 0, 0, 1, 0, 0, 1);
    EXPECT_TRUE(kept);
    addedPaths.clear();
    EXPECT_FALSE(manager->AddMaterial(Win(b), FactsOf(b), 1, 0, 0, 1, 0, 0, 1));
    EXPECT_TRUE(addedPaths.empty());
    EXPECT_TRUE(Markers(b).empty());
    // The caller's unit keeps what came before the failure, and its close says it committed.
    EXPECT_EQ(manager->CloseWritable(), 1);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MaterialModifier; SELECT COUNT(*) FROM TableFolderTagElementMap;"),
              "2\n2\n");
    // Rows, managed model and marker of the first addition have all survived the failure of the
    // second.
    EXPECT_TRUE(manager->FindModel(Win(a), *FactsOf(a).uuid));
    EXPECT_EQ(Markers(a), std::vector<std::string>{"created.dat"});

    // A rollback asked for is no commit: the close says so.
    ASSERT_EQ(manager->OpenWritable(), 1);
    manager->GetWritableConnection().SetRollbackOnClose(true);
    EXPECT_EQ(manager->CloseWritable(), 0);
    // The request for a rollback holds for one unit and must not stick to the connection.
    EXPECT_EQ(manager->OpenWritable(), 1) << "the next unit commits again";
    EXPECT_EQ(manager->CloseWritable(), 1);
}

TEST_F(MaterialRegistrationTest, ACommitRefusedByAReaderIsAFailure) {
    const std::string first = material + "/Plain/first", dir = material + "/Plain/second";
    MakeTaggedPackage(first, "first");
    MakeTaggedPackage(dir, "second");
    auto model = manager->AddMaterial(Win(first), FactsOf(first), 1, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(model);
    const std::string before = Everything();
    // Takes away the wait for a busy database, so a refused commit comes back at once instead of
    // holding the test up.
    dbtest::NoBusyWait quick;
    {
        dbtest::ReadingSibling reader(catalog);
        // If the reader held no lock, the writes would go through and the checks below would say
        // nothing about a refused commit.
        ASSERT_TRUE(reader.IsReading());
        addedPaths.clear();
        masks.clear();
        // SQLite lets the changes be prepared beside a reader; it is the commit that needs the
        // file to itself. The refusal therefore comes last, after all statements have succeeded.
        EXPECT_FALSE(manager->AddMaterial(Win(dir), FactsOf(dir), 1, 0, 0, 1, 1, 0, 1));
        EXPECT_TRUE(Markers(dir).empty()) << "no marker for a row that is not there";
        EXPECT_FALSE(manager->FindModel(Win(dir), *FactsOf(dir).uuid));
        EXPECT_FALSE(manager->FindOrCreateModel(Win(dir), ZTString(), 1, 1));
        EXPECT_TRUE(addedPaths.empty());
        // These three answer nothing the test looks at. That they failed shows in the folder,
        // where no marker may appear.
        manager->SetCreated(*model, 1, 1, 1);
        manager->SetCloudHusk(*model, 1, 1, 1);
        manager->SetCloudSyncError(*model, 2, 1, 1);
        EXPECT_TRUE(Markers(first).empty());
        EXPECT_EQ(manager->SetMaterialAlias(*model, 403, 1, 1), 0);
        auto data = OpenCatalogData(Win(first), 1, ZTString());
        ASSERT_TRUE(data);
        EXPECT_EQ(manager->UpdateMaterial(model, data, FactsOf(first), 1, 0), 0);
        // Neither the update nor the setters may announce a change that was not stored.
        EXPECT_TRUE(masks.empty());
        EXPECT_EQ(manager->IsWritableOpen(), 0);
    }
    EXPECT_EQ(Everything(), before);
    // Once the reader is gone the same calls commit.
    EXPECT_TRUE(manager->AddMaterial(Win(dir), FactsOf(dir), 1, 0, 0, 1, 1, 0, 1));
    EXPECT_EQ(Markers(dir), (std::vector<std::string>{"created.dat", "downloaded.dat"}));
    // The same setter on the same model works now, so the refusal left nothing behind in the model
    // that would block it.
    manager->SetCreated(*model, 1, 1, 1);
    EXPECT_EQ(Markers(first), std::vector<std::string>{"created.dat"});
}

TEST_F(MaterialRemovalTest, ARemovalWhoseCommitIsRefusedKeepsRowAndPackage) {
    Configure(0, 0);
    const std::string dir = material + "/Plain/r", single = material + "/Plain/s";
    auto model = Stored(dir, "");
    auto other = Stored(single, "");
    ASSERT_TRUE(model && other);
    const ZTString otherUuid = SMaterialModelTraits::Uuid(*other);
    std::vector<std::shared_ptr<ZTMaterialModel>> drop{other};
    other.reset();
    // One material is released and the other stays managed, so the removals below go by folder for
    // the first and by list for the second.
    manager->ReleaseModels(drop);
    const std::string before = Everything();
    dbtest::NoBusyWait quick;
    {
        dbtest::ReadingSibling reader(catalog);
        ASSERT_TRUE(reader.IsReading());
        std::vector<std::shared_ptr<ZTMaterialModel>> list{model};
        // Rows go first and the package follows after their commit. With the commit refused, the
        // run stops before the folder is touched.
        EXPECT_EQ(manager->RemoveMaterials(list, 1, 1, 0), 0);
        EXPECT_EQ(list[0], model) << "the entry was not handled";
        EXPECT_TRUE(manager->FindModel(Win(dir), SMaterialModelTraits::Uuid(*model))) << "its model stays managed";
        bool nothingStored = false;
        EXPECT_EQ(manager->RemoveMaterial(Win(single), otherUuid, 1, 1, 0, &nothingStored), 0);
        EXPECT_FALSE(nothingStored) << "a catalog that cannot be written is no proof that no row is there";
        EXPECT_FALSE(manager->RemoveMaterialFolder(Win(single), otherUuid, 1, 1));
        EXPECT_TRUE(events.empty());
    }
    EXPECT_EQ(Everything(), before);
    EXPECT_TRUE(Exists(dir)) << "no row without its package, no package in the bin under a row";
    EXPECT_TRUE(Exists(single));
    EXPECT_EQ(Recycled(), "");
}

TEST_F(MaterialRegistrationTest, TwoWritersKilledAtRandomLeaveNoGhostAndLoseNoRegistration) {
    constexpr int kRounds = 4, kPackages = 6;
    // Drawn anew for each run, so the messages below print it along with the package that failed.
    const uint32_t seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < kRounds; ++round) {
        // Round and letter make the names unique, for example r0a3. The rounds share one catalog
        // and their packages must not clash.
        const std::string a = "r" + std::to_string(round) + "a", b = "r" + std::to_string(round) + "b";
        for (const std::string& prefix : {a, b})
            for (int i = 0; i < kPackages; ++i)
                MakePackage(material + "/Plain/" + prefix + std::to_string(i), prefix + std::to_string(i));
        // What each writer reported: a registration stays unless its removal followed.
        std::map<std::string, bool> kept;
        {
            testkit::ChildProcess first("material_catalog_writer",
                                        {root, material, catalog, a, std::to_string(kPackages)});
            testkit::ChildProcess second("material_catalog_writer",
                                         {root, material, catalog, b, std::to_string(kPackages)});
            // Killed after a random number of reported operations of both, counted, not timed.
            const int lines = std::uniform_int_distribution<int>(0, 2 * kPackages)(random);
            bool open[2] = {true, true};
            // The reads alternate between the writers. At most 12 lines are taken, 6 from each,
            // while a writer that finishes sends 10: six added, three removed and done.
            for (int n = 0; n < lines && (open[0] || open[1]); ++n) {
                const int which = n % 2;
                if (!open[which]) continue;
                std::string line;
                testkit::ChildProcess& child = which == 0 ? first : second;
                if (!child.Receive(line, 30000) || line == "done") {
                    open[which] = false;
                    continue;
                }
                const size_t space = line.find(' ');
                // The key is the package's name: "removed 3" from the first writer sets r0a3 to
                // false. The search from position 0 tests whether the line begins with "added".
                kept[(which == 0 ? a : b) + line.substr(space + 1)] = line.rfind("added", 0) == 0;
            }
            // Both are killed before either is waited for, and both have ended before the catalog
            // is read.
            first.Kill();
            second.Kill();
            first.Wait();
            second.Wait();
        }
        // No row names a package that is gone, and every registration reported kept has its row. Writers
        // killed before either made the catalog's tables leave none.
        const bool hasRows = Sql("SELECT count(*) FROM sqlite_master WHERE name = 'MaterialModifier';") == "1\n";
        const std::string paths = hasRows ? Sql("SELECT Path FROM MaterialModifier;") : std::string();
        std::istringstream rows(paths);
        std::set<std::string> named;
        for (std::string path; std::getline(rows, path);) {
            ASSERT_EQ(path.rfind(".:Plain:", 0), 0u) << path;
            // 8 is the length of the prefix .:Plain: checked above, so the rest is the package's
            // folder name.
            const std::string name = path.substr(8);
            named.insert(name);
            EXPECT_TRUE(Exists(material + "/Plain/" + name)) << "a ghost row: " << name << ", seed " << seed;
        }
        for (const auto& [name, stays] : kept) {
            if (!stays) continue;
            EXPECT_TRUE(named.count(name)) << "a reported registration lost: " << name << ", seed " << seed;
        }
    }
}

} // namespace
