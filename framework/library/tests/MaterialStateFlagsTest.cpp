// The manager's state flags: the model, the marker files of the package and the catalog rows in step,
// read back with the sqlite3 tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"
#include "framework/library/tests/MarkerBlockKit.h"
#include "framework/library/tests/SiblingHoldKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace materialpackage;

namespace {

// Sets one material's state flags and folder tags through the manager and compares three views of
// the outcome: the model in memory, the marker files in the package folder and the catalog rows.
// Row() and Markers() read the disk without going through the manager, so a value that was only
// cached can't pass for a stored one. The fourth thing watched is masks, which gains one entry for
// each change event and is cleared by the tests between steps.
class MaterialStateFlagsTest : public MaterialCatalogTest {
protected:
    // The base set-up runs first because catalog, root, common and material come from it. Reading
    // the folder makes a model but stores no catalog row; the first setter that stores does that,
    // which is why several tests begin with one.
    void SetUp() override {
        MaterialCatalogTest::SetUp();
        manager = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(root + "/mdb/MaterialFolderTag.mfta"),
                                                      Win(common), Win(material));
        manager->Initialize();
        dir = material + "/Plain/flags";
        MakePackage(dir, "flags");
        model = manager->ReadFolderRecord(Win(dir), ZTString());
        ASSERT_TRUE(model);
        // Connected last, so nothing sent while the package was read ends up in masks. An event
        // without the mask parameter is recorded as 0 and so still shows up in a comparison.
        changed = manager->ConnectEvent(MaterialChangedEvent.Get(), [this](ZTEvent& e) {
            uint32_t mask = 0;
            e.GetParameters().GetUIntValue(ChangeMaskParameter.Get(), mask);
            masks.push_back(mask);
            return 1u;
        });
    }
    void TearDown() override {
        // The handler captures this and appends to masks, so it is cut off before anything it
        // could report on is released.
        changed.disconnect();
        model.reset();
        manager.reset();
        MaterialCatalogTest::TearDown();
    }
    // There is no WHERE clause: the tool prints one line per stored material, with columns
    // separated by "|". Expected values therefore end in "\n" and rely on a single material being
    // stored.
    std::string Row(const char* columns) {
        return testkit::Sqlite3(catalog, std::string("SELECT ") + columns + " FROM CatalogMetaData;\n");
    }
    // Directory order is unspecified, so the names are sorted before they are joined, as in
    // "created.dat,downloaded.dat". A folder gets a trailing "/" so that it can't be mistaken for
    // a marker file, and no markers give an empty string.
    std::string Markers() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (n.find(".dat") != std::string::npos) names.push_back(n + (e.is_directory() ? "/" : ""));
        }
        std::sort(names.begin(), names.end());
        std::string out;
        for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
        return out;
    }

    std::string dir;
    std::shared_ptr<ZTMaterialManager> manager;
    std::shared_ptr<ZTMaterialModel> model;
    boost::signals2::connection changed;
    std::vector<uint32_t> masks;
};

// The cases share one model and run in order, so each marker list includes what earlier cases left
// behind: downloaded.dat, once made, appears in every later list. Inserting or moving a case means
// adjusting the lists after it.
TEST_F(MaterialStateFlagsTest, EachFlagKeepsModelMarkersAndRowsInStep) {
    using Op = bool (ZTMaterialManager::*)(ZTMaterialModel&, int32_t, int32_t, int32_t);
    // The signature shared by the state setters, which lets one table drive them all. After the
    // value come two switches: the first is 0 when the caller already has the catalog open for
    // writing, and the second asks for the change notice.
    struct Case {
        const char* name;
        Op op;
        int32_t value;
        const char* markers;
        const char* column;
        const char* stored;
        uint32_t mask;
    } cases[] = {
        {"uploaded", &ZTMaterialManager::SetUploaded, 1, "uploaded2.dat", "Uploaded", "1", 0x20},
        {"uploaded again", &ZTMaterialManager::SetUploaded, 1, "uploaded2.dat", "Uploaded", "1", 0x20},
        {"not uploaded", &ZTMaterialManager::SetUploaded, 0, "", "Uploaded", "0", 0x20},
        {"updated, no marker", &ZTMaterialManager::SetUpdated, 1, "", "Updated", "1", 0x20},
        {"downloaded", &ZTMaterialManager::SetDownloaded, 1, "downloaded.dat", "Downloaded", "1", 0x20},
        {"created", &ZTMaterialManager::SetCreated, 1, "created.dat,downloaded.dat", "Created", "1", 0x20},
        {"editing", &ZTMaterialManager::SetEditing, 1, "created.dat,downloaded.dat,editing.dat", "Editing", "1",
         0x20},
        {"lost", &ZTMaterialManager::SetCloudSyncError, 2, "cloud_lost.dat,created.dat,downloaded.dat,editing.dat",
         "CloudSyncError", "2", 0x100},
        {"collision after lost", &ZTMaterialManager::SetCloudSyncError, 1,
         "cloud_collision.dat,created.dat,downloaded.dat,editing.dat", "CloudSyncError", "1", 0x100},
        {"3 touches no file", &ZTMaterialManager::SetCloudSyncError, 3,
         "cloud_collision.dat,created.dat,downloaded.dat,editing.dat", "CloudSyncError", "3", 0x100},
        {"no sync error", &ZTMaterialManager::SetCloudSyncError, 0, "created.dat,downloaded.dat,editing.dat",
         "CloudSyncError", "0", 0x100},
        {"husk", &ZTMaterialManager::SetCloudHusk, 1, "cloud_husk.dat,created.dat,downloaded.dat,editing.dat",
         "MaterialAlias", "100", 0x80},
        {"no husk", &ZTMaterialManager::SetCloudHusk, 0, "created.dat,downloaded.dat,editing.dat", "MaterialAlias",
         "0", 0x80},
    };
    for (const Case& c : cases) {
        masks.clear();
        // Setting a value that is already set still answers true and still sends its notice, as
        // "uploaded again" shows.
        EXPECT_TRUE(((*manager).*(c.op))(*model, c.value, 1, 1)) << c.name;
        // The sync error has two markers that exclude each other: going from 2 to 1 swaps
        // cloud_lost.dat for cloud_collision.dat. Value 3 changes the row only, so the collision
        // marker stays until 0 removes it.
        EXPECT_EQ(Markers(), c.markers) << c.name;
        EXPECT_EQ(Row(c.column), std::string(c.stored) + "\n") << c.name;
        // Comparing the whole vector checks the number of notices as well as the mask: exactly one
        // per call.
        EXPECT_EQ(masks, std::vector<uint32_t>{c.mask}) << c.name;
        EXPECT_EQ(manager->IsWritableOpen(), 0) << c.name << ": the open count is as before";
    }
    // The older writers' marker is cleared with the one the setter writes.
    for (const std::vector<const char*>& names :
         {std::vector<const char*>{"uploaded.dat"}, std::vector<const char*>{"uploaded.dat", "uploaded2.dat"}}) {
        // The first round leaves only the older name, the second both, so clearing must not depend
        // on uploaded2.dat being there.
        for (const char* m : names) std::ofstream(dir + "/" + m).put('\0');
        EXPECT_TRUE(manager->SetUploaded(*model, 0, 1, 0));
        // The text "uploaded" occurs in both marker names but not in downloaded.dat, which is
        // still in the folder from the cases above.
        EXPECT_EQ(Markers().find("uploaded"), std::string::npos) << Markers();
    }
    // A folder of a marker's name is not deleted.
    fs::create_directories(dir + "/uploaded2.dat");
    // The answer is deliberately not compared; what counts is that the folder survives the call.
    manager->SetUploaded(*model, 0, 1, 0);
    EXPECT_TRUE(fs::is_directory(dir + "/uploaded2.dat"));
    EXPECT_EQ(Row("COUNT(*)"), "1\n") << "one row per material";
}

// A marker that cannot be deleted or made: every state setter answers false and leaves the marker, the row,
// the model and the notices as they were.
TEST_F(MaterialStateFlagsTest, AMarkerThatCannotChangeLeavesTheFlagAsItWas) {
    using Op = bool (ZTMaterialManager::*)(ZTMaterialModel&, int32_t, int32_t, int32_t);
    using Item = ZTCatalogMaterialDBItem;
    // on is the value that calls for the marker, 2 for cloud_lost.dat and 1 for the others. get
    // reads the model's side of the same flag; for the husk that is InCatalog, although the row
    // column checked above is MaterialAlias.
    struct Case {
        const char* name;
        Op op;
        const char* marker;
        int32_t on;
        int32_t (*get)(const Item&);
    } cases[] = {
        {"uploaded", &ZTMaterialManager::SetUploaded, "uploaded2.dat", 1, [](const Item& i) { return i.GetUploaded(); }},
        {"downloaded", &ZTMaterialManager::SetDownloaded, "downloaded.dat", 1,
         [](const Item& i) { return i.GetDownloaded(); }},
        {"created", &ZTMaterialManager::SetCreated, "created.dat", 1, [](const Item& i) { return i.GetCreated(); }},
        {"not yet downloaded", &ZTMaterialManager::SetDownloadNotYet, "downloadnotyet.dat", 1,
         [](const Item& i) { return i.GetDownloadNotYet(); }},
        {"editing", &ZTMaterialManager::SetEditing, "editing.dat", 1, [](const Item& i) { return i.GetEditing(); }},
        {"husk", &ZTMaterialManager::SetCloudHusk, "cloud_husk.dat", 1,
         [](const Item& i) { return int32_t(i.GetInCatalog()); }},
        {"collision", &ZTMaterialManager::SetCloudSyncError, "cloud_collision.dat", 1,
         [](const Item& i) { return i.GetCloudSyncError(); }},
        {"lost", &ZTMaterialManager::SetCloudSyncError, "cloud_lost.dat", 2,
         [](const Item& i) { return i.GetCloudSyncError(); }},
    };
    for (const Case& c : cases)
        markerblock::TryEveryBlock(
            dir + "/" + c.marker, c.name, c.on,
            [&](int32_t value, bool notify) { return ((*manager).*(c.op))(*model, value, 1, notify ? 1 : 0); },
            [&] {
                // One text for everything that must stay put: all columns of the row, the model's
                // value and the notices since the previous look. Clearing masks here is what makes
                // that count start afresh each time.
                Item item;
                model->GetDBItem(item);
                const std::string look = Row("*") + "model " + std::to_string(c.get(item)) + ", notices " +
                                         std::to_string(masks.size());
                masks.clear();
                return look;
            });
}

TEST_F(MaterialStateFlagsTest, InsideACallersOpenAndWhenTheCatalogIsBusy) {
    // The caller's open must outlive the setter: the count is still 1 after the call, so the
    // setter neither closed it nor left a second one behind.
    ASSERT_EQ(manager->OpenWritable(), 1);
    manager->SetDownloaded(*model, 1, 0, 0);
    EXPECT_EQ(manager->GetConnections().GetWritableCount(), 1);
    manager->CloseWritable();
    EXPECT_EQ(Row("Downloaded"), "1\n");
    EXPECT_TRUE(masks.empty());
    // Another holder of the exclusive side: neither the model, the row nor the marker changes, and the
    // answer says so.
    ZTInterProcessLock other{ZTString("ReadDBProcessLock")};
    // A zero wait makes this a single try. It is asserted because the refusal below means nothing
    // unless the lock is really held.
    ASSERT_TRUE(other.TimedLock(false, ZTTimeSecond(0.0)));
    // The flag is 1 in the model, the row and the marker at this point, so asking for 0 would
    // leave a trace in whichever of them changed too early.
    EXPECT_FALSE(manager->SetDownloaded(*model, 0, 1, 1));
    other.Unlock(false);
    EXPECT_TRUE(Exists(dir + "/downloaded.dat"));
    ZTCatalogMaterialDBItem item;
    model->GetDBItem(item);
    EXPECT_EQ(item.GetDownloaded(), 1);
    EXPECT_EQ(Row("Downloaded"), "1\n");
    EXPECT_TRUE(masks.empty()) << "no notice for a busy catalog";
}

// Another program holding the catalog's read side: every state and folder-tag change answers that it was
// not stored and leaves the rows, the model, the markers and the notices as they were. Once it lets go
// the change is stored, and only its own rows and columns: another program's rename of the record and its
// other columns stay.
TEST_F(MaterialStateFlagsTest, ChangesAreStoredOrAnsweredUnstoredAndKeepASiblingsRename) {
    ASSERT_TRUE(manager->SetCreated(*model, 1, 1, 0));  // stores the rows
    // Each entry gives a name, the change, a query and the value it must return once stored. The
    // order matters: "folder move" starts from the Shelf tag that "folder" adds. The inner join
    // lists mapped titles only, so a tag row that the move leaves without elements doesn't show.
    const std::vector<siblingtest::SStoredChange> changes = {
        {"uploaded", [&] { return manager->SetUploaded(*model, 1, 1, 1); }, "SELECT Uploaded FROM CatalogMetaData;",
         "1"},
        {"editing", [&] { return manager->SetEditing(*model, 1, 1, 1); }, "SELECT Editing FROM CatalogMetaData;", "1"},
        {"husk", [&] { return manager->SetCloudHusk(*model, 1, 1, 1); }, "SELECT MaterialAlias FROM CatalogMetaData;",
         "100"},
        {"collision", [&] { return manager->SetCloudSyncError(*model, 1, 1, 1); },
         "SELECT CloudSyncError FROM CatalogMetaData;", "1"},
        {"folder", [&] { return manager->AddFolderTag(*model, U16("Shelf"), 1, 1); },
         "SELECT group_concat(t.Title) FROM FolderTag t JOIN TableFolderTagElementMap m ON m.TagId = t._ZT_ID;",
         "Shelf"},
        {"folder move", [&] { return manager->MoveFolderTag(*model, U16("Shelf"), U16("Shelf:Inner"), 1, 1); },
         "SELECT group_concat(t.Title) FROM FolderTag t JOIN TableFolderTagElementMap m ON m.TagId = t._ZT_ID;",
         "Shelf:Inner"},
    };
    // With uploaded set and editing clear the text begins "10 ", followed by the alias, the sync
    // error, a " /title" for each folder tag and the marker names, so a partial change in any of
    // them alters it.
    const auto modelState = [&] {
        ZTCatalogMaterialDBItem item;
        model->GetDBItem(item);
        std::string out = std::to_string(item.GetUploaded()) + std::to_string(item.GetEditing()) + " " +
                          std::to_string(item.GetMaterialAlias()) + " " + std::to_string(item.GetCloudSyncError());
        ZTFolderTagItemList folders;
        model->GetFolderTags(folders);
        for (const auto& folder : folders) out += " /" + U8(folder->GetTitle());
        return out + " " + Markers();
    };
    // Reading empties the list, so each call reports only what came since the last one. Masks
    // print in decimal: 0x20 appears as "32 ".
    const auto notices = [this] {
        std::string out;
        for (uint32_t mask : masks) out += std::to_string(mask) + " ";
        masks.clear();
        return out;
    };
    // The lock name is the one the busy-catalog test takes, and the column named after it is the
    // one the sibling renames.
    siblingtest::CheckChangesAgainstASibling({catalog, "ReadDBProcessLock", "MaterialModifier.MaterialName", modelState,
                                              notices},
                                             changes);
}

TEST_F(MaterialStateFlagsTest, AliasCodesMoveInCatalogBetweenItsTwoStates) {
    // Without a stored row the call answers 0 instead of creating one, unlike the state setters.
    EXPECT_EQ(manager->SetMaterialAlias(*model, 201, 1, 1), 0) << "no stored row yet";
    // Even a value of 0 creates the rows, which makes this a way to store them without raising a
    // flag.
    manager->SetUploaded(*model, 0, 1, 0);  // stores the rows
    // Codes 201 and 403 take InCatalog from 1 to 2, while 5 and 3 take it from 2 back to 1. A
    // material at 0 stays at 0 whatever the code, here 201.
    struct Case {
        int32_t inCatalog, alias, inCatalogAfter;
    } cases[] = {{1, 201, 2}, {2, 5, 1}, {0, 201, 0}, {1, 403, 2}, {2, 3, 1}};
    for (const auto& c : cases) {
        ZTCatalogMaterialDBItem item;
        model->GetDBItem(item);
        // Each case sets its own starting state, since the one before may have ended elsewhere:
        // the third starts at 0 although the second finished at 1.
        item.SetInCatalog(c.inCatalog);
        model->SetDBItem(item);
        masks.clear();
        // Another program's column stays.
        testkit::Sqlite3(catalog, "UPDATE CatalogMetaData SET Lead = 'theirs " + std::to_string(c.alias) + "';\n");
        EXPECT_EQ(manager->SetMaterialAlias(*model, c.alias, 1, 1), 1);
        EXPECT_EQ(Row("MaterialAlias, InCatalog, Lead"), std::to_string(c.alias) + "|" +
                                                              std::to_string(c.inCatalogAfter) + "|theirs " +
                                                              std::to_string(c.alias) + "\n");
        EXPECT_EQ(masks, std::vector<uint32_t>{0x80u});
    }
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

} // namespace

namespace {

// Adds a view of the folder tag tables to the same fixture. The inherited flag tests are bound to
// their own class and don't run again here.
class MaterialTagRowsTest : public MaterialStateFlagsTest {
protected:
    // The left join keeps tags that no material uses and prints them with an empty id, as in
    // "TONES|". That makes a leftover tag distinguishable from a deleted one.
    std::string Mapped() {
        return testkit::Sqlite3(catalog, "SELECT FolderTag.Title, TableFolderTagElementMap.ElementId FROM FolderTag "
                                         "LEFT JOIN TableFolderTagElementMap ON TagId = FolderTag._ZT_ID "
                                         "ORDER BY FolderTag.Title, ElementId;\n");
    }
    // The record id is what the mapping table holds as ElementId. A model without a modifier gives
    // -1.
    int32_t Id(ZTMaterialModel& m) { return m.GetModifier() ? m.GetModifier()->GetRecordId() : -1; }
};

TEST_F(MaterialTagRowsTest, OneFolderTagAtATime) {
    MakePackage(material + "/Plain/other", "other");
    auto other = manager->ReadFolderRecord(Win(material + "/Plain/other"), ZTString());
    ASSERT_TRUE(other);
    // Titles differing only in letter case count as one tag in the model but as two rows in the
    // catalog, both mapped to this material. The third call asks for no notice, hence two masks
    // for three calls.
    manager->AddFolderTag(*model, U16("Tones"), 1, 1);
    manager->AddFolderTag(*model, U16("TONES"), 1, 1);
    manager->AddFolderTag(*other, U16("Tones"), 1, 0);
    EXPECT_EQ(masks, (std::vector<uint32_t>{0x08u, 0x08u}));
    ZTFolderTagItemList tags;
    EXPECT_EQ(model->GetFolderTags(tags), 1) << "no second folder tag in another letter case";
    const std::string a = std::to_string(Id(*model)), b = std::to_string(Id(*other));
    EXPECT_EQ(Mapped(), "TONES|" + a + "\nTones|" + a + "\nTones|" + b + "\n");
    EXPECT_EQ(manager->IsWritableOpen(), 0);

    // Removing a material's mapping leaves the tag that another material still has.
    manager->RemoveFolderTag(*model, U16("TONES"), 1, 0);
    // Removing single tags deletes mappings only: TONES stays as a row without elements. Replacing
    // a whole list behaves differently, as the next test shows.
    manager->RemoveFolderTag(*model, U16("Tones"), 1, 0);
    EXPECT_EQ(Mapped(), "TONES|\nTones|" + b + "\n");

    // Starts from 3 so that the 2 read back afterwards must have been written by the move.
    Write(material + "/Plain/other/cloudSyncAlready", "3");
    masks.clear();
    // The target tag is created on the way and takes over the mapping, while the source row stays
    // behind empty.
    manager->MoveFolderTag(*other, U16("Tones"), U16("Brushes:Round"), 1, 1);
    EXPECT_EQ(Mapped(), "Brushes:Round|" + b + "\nTONES|\nTones|\n");
    EXPECT_EQ(Read(material + "/Plain/other/cloudSyncAlready"), "2");
    EXPECT_EQ(masks, std::vector<uint32_t>{0x08u});
    // The lookup ignores letter case, so the lower-case title finds "Brushes:Round".
    EXPECT_EQ(other->HasFolderTag(U16("brushes:round")), 1);
    EXPECT_EQ(other->HasFolderTag(U16("Tones")), 0);
    EXPECT_EQ(testkit::Sqlite3(catalog, "SELECT FreeWord FROM MaterialInterpret WHERE ModifierID = " + b + ";\n"),
              "item other\n");
}

TEST_F(MaterialTagRowsTest, ReplacementsAndRowRemoval) {
    manager->SetUploaded(*model, 1, 1, 0);  // stores the rows
    auto record = model->GetModifier();
    ASSERT_TRUE(record);
    auto folder = [](const char* t) {
        auto i = std::make_shared<ZTFolderTagCloudItem>();
        i->SetTitle(U16(t));
        return i;
    };
    auto system = [](const char* t) {
        auto i = std::make_shared<ZTSystemTagCloudItem>();
        i->SetName(U16(t));
        return i;
    };
    // These setters take no switch for opening the catalog, so the caller's open spans the whole
    // group.
    ASSERT_EQ(manager->OpenWritable(), 1);
    manager->SetFolderTags(*record, {folder("A"), folder("B")});
    manager->SetSystemTags(*record, {system("ToneEffect")});
    // The new list replaces the old one: B keeps its mapping, and A, now used by no material, is
    // deleted along with its own.
    manager->SetFolderTags(*record, {folder("B")});
    manager->CloseWritable();
    const std::string id = std::to_string(record->GetRecordId());
    EXPECT_EQ(Mapped(), "B|" + id + "\n") << "the tag left without elements is gone";
    ASSERT_EQ(manager->OpenWritable(), 1);
    // An empty list clears every folder tag of the record; the system tag set earlier is not
    // affected.
    manager->SetFolderTags(*record, {});
    manager->CloseWritable();
    EXPECT_EQ(Mapped(), "");
    EXPECT_EQ(testkit::Sqlite3(catalog, "SELECT Title FROM SystemTag;\n"), "ToneEffect\n");

    // A manager without metadata rows keeps the CatalogMetaData row; the one with them deletes it.
    ZTMaterialManager plain(0, Win(catalog), Win(root + "/mdb/MaterialFolderTag.mfta"), Win(common), Win(material));
    plain.Initialize();
    // The modifier and its system tag go while the metadata row stays, so the three counts read 0,
    // 0 and 1.
    plain.RemoveMaterialRows(*record, 1);
    EXPECT_EQ(testkit::Sqlite3(catalog, "SELECT COUNT(*) FROM MaterialModifier; SELECT COUNT(*) FROM SystemTag; "
                                        "SELECT COUNT(*) FROM CatalogMetaData;\n"),
              "0\n0\n1\n");
    // The modifier row is already gone by now, and the metadata row is still found and deleted
    // from the same record.
    manager->RemoveMaterialRows(*record, 1);
    EXPECT_EQ(testkit::Sqlite3(catalog, "SELECT COUNT(*) FROM CatalogMetaData;\n"), "0\n");
    EXPECT_EQ(manager->IsWritableOpen(), 0);
}

} // namespace
