// The folder-tag title conversion of the material side: rewrites of the materials under a folder tag read
// back from the catalog with the sqlite3 tool, and the reset of the folder-tag store with a sibling
// reading the store meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/material/FolderTagTitleRewrite.h"
#include "framework/library/tests/FolderTagTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/ChildProcess.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace foldertagtest;

// Holds the shared side of the material folder-tag store's lock until its input ends.
QV_CHILD_MAIN(folder_tag_store_reader) {
    RegisterProcessLocks(ZTString("VANDREL"));
    ZTInterProcessLock lock{ZTString("ReadFolderDBProcessLock")};
    testkit::ChildSend(lock.TimedLock(true, ZTTimeSecond(int64_t(1000))) ? "held" : "refused");
    testkit::ChildReceive();
    return 0;
}

class FolderTagTitleRewriteTest : public FolderTagManagersTest {
protected:
    void SetUp() override {
        FolderTagManagersTest::SetUp();
        fs::create_directories(root + "/pref");
        SetNamedString(PreferenceFolder.Get(), Win(root + "/pref"));
        SetNamedString(MaterialDBFolder.Get(), Win(root + "/mdb"));
        CreatePreferenceManager();
        materials = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(materialStore), Win(common), Win(material));
        materials->Initialize();
        rebuilt = materials->ConnectEvent(FolderTagsRebuiltEvent.Get(), [this](ZTEvent&) { return ++rebuilds, 0u; });
    }
    void TearDown() override {
        rebuilt.disconnect();
        ResetLanguageForTesting();
        materials.reset();
        DestroyPreferenceManager();
        FolderTagManagersTest::TearDown();
    }
    // A registered material whose package carries the folder tags in this order.
    void Material(const std::string& name, const std::vector<std::string>& tags) {
        const std::string dir = material + "/Plain/" + name;
        MakePackage(dir, name);
        EditFacts(dir, [&](SCatalogInfo& info) {
            info.folderTags = std::make_shared<ZTStringList>();
            for (const auto& t : tags) info.folderTags->push_back(std::make_shared<ZTString>(U16(t)));
        });
        ASSERT_TRUE(materials->AddMaterial(Win(dir), FactsOf(dir), 1, 0, 0, 0, 0, 0, 0));
    }
    // "material:title" of every folder-tag mapping, in order.
    std::string Mapped() {
        return testkit::Sqlite3(catalog,
                                "SELECT m.CatalogUuid || ':' || t.Title FROM TableFolderTagElementMap e JOIN FolderTag t "
                                "ON e.TagId = t._ZT_ID JOIN MaterialModifier m ON m._ZT_ID = e.ElementId ORDER BY 1;\n");
    }
    static void UseLanguage(int32_t code) {
        ResetLanguageForTesting();
        SetDefaultLanguage(code);
    }

    boost::signals2::connection rebuilt;
    int rebuilds = 0;
};

TEST_F(FolderTagTitleRewriteTest, TitlesAreRewrittenOnceEachAndOnlyWhereTheFirstTagChanges) {
    Material("m1", {"Shelf"});
    Material("m2", {"Shelf:Shelf"});
    Material("m3", {"Other", "Shelf:Sub"});
    Material("m4", {"Shelf:Sub"});
    struct Case {
        const char* oldText;
        const char* newText;
        bool tree;
        int32_t changed;
        const char* mapped;
    } cases[] = {
        // Only the tag itself: the title equal to the old text becomes exactly the new one.
        {"Shelf", "MyShelf", false, 1, "m1:MyShelf\nm2:Shelf:Shelf\nm3:Other\nm3:Shelf:Sub\nm4:Shelf:Sub\n"},
        // The tags below it too: both occurrences replaced; m3 matches through its second tag and stays.
        {"Shelf", "Rack", true, 2, "m1:MyShelf\nm2:Rack:Rack\nm3:Other\nm3:Shelf:Sub\nm4:Rack:Sub\n"},
        // A new text holding the old one is inserted once per occurrence, never searched again.
        {"Rack", "BigRack", true, 2, "m1:MyShelf\nm2:BigRack:BigRack\nm3:Other\nm3:Shelf:Sub\nm4:BigRack:Sub\n"},
        // The replacement is case-sensitive: whatever the search meets, nothing changes.
        {"bigrack", "x", true, 0, "m1:MyShelf\nm2:BigRack:BigRack\nm3:Other\nm3:Shelf:Sub\nm4:BigRack:Sub\n"},
        {"Nowhere", "x", true, 0, "m1:MyShelf\nm2:BigRack:BigRack\nm3:Other\nm3:Shelf:Sub\nm4:BigRack:Sub\n"},
    };
    for (const Case& c : cases) {
        int32_t changed = -1;
        EXPECT_EQ(RewriteMaterialFolderTags(changed, materials, U16(c.oldText), U16(c.newText), c.tree, nullptr), 1)
            << c.oldText;
        EXPECT_EQ(changed, c.changed) << c.oldText;
        EXPECT_EQ(Mapped(), c.mapped) << c.oldText;
        EXPECT_FALSE(materials->IsWritableOpen());
    }
    // The package keeps the rewritten title too.
    ZTCatalogData d;
    const ZTString path = Win(material + "/Plain/m2");
    ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
    SCatalogInfo info;
    ASSERT_EQ(InitCatalogInfo(info), 1);
    ASSERT_EQ(d.ReadCatalogInfo(info, ZTString()), 1);
    ASSERT_TRUE(info.folderTags && !info.folderTags->empty());
    EXPECT_EQ(U8(*info.folderTags->front()), "BigRack:BigRack");
}

// With another program reading the catalog the moves are not stored: the run ends as failed, so that the
// caller does not record the conversion as done.
TEST_F(FolderTagTitleRewriteTest, MovesTheCatalogDoesNotTakeFailTheRun) {
    Material("q1", {"Tones"});
    const std::string before = Mapped();
    // A reader keeps the moves out; a writer the search for the materials as well.
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "reader" : "writer");
        ZTInterProcessLock other{ZTString("ReadDBProcessLock")};
        ASSERT_TRUE(other.TimedLock(shared, ZTTimeSecond(0.0)));
        int32_t changed = -1;
        EXPECT_EQ(RewriteMaterialFolderTags(changed, materials, U16("Tones"), U16("Screens"), false, nullptr), 0);
        other.Unlock(shared);
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(Mapped(), before);
    }
}

TEST_F(FolderTagTitleRewriteTest, TheProgressFollowsTheMatchesAndNoManagerGivesZero) {
    Material("p1", {"Tones"});
    Material("p2", {"Tones"});
    Material("p3", {"Tones"});
    const auto progress = ZTProgress::Create(0, true);
    int32_t changed = -1;
    EXPECT_EQ(RewriteMaterialFolderTags(changed, materials, U16("Tones"), U16("Screens"), false, progress), 1);
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(progress->GetTotal(), 3);
    EXPECT_EQ(progress->GetPosition(), 3);
    EXPECT_FALSE(progress->IsCancellable());
    changed = -1;
    EXPECT_EQ(RewriteMaterialFolderTags(changed, nullptr, U16("Screens"), U16("Tones"), false, nullptr), 0);
    EXPECT_EQ(changed, 0);
}

TEST_F(FolderTagTitleRewriteTest, TheStoreIsResetForTheTraditionalChineseInterfaceOnly) {
    Write(materialStore, "stored tree");
    UseLanguage(3);
    ResetMaterialFolderTagStore(materials, nullptr, nullptr);
    EXPECT_EQ(Read(materialStore), "stored tree") << "another language leaves the store";
    EXPECT_EQ(rebuilds, 0);

    UseLanguage(kFolderTagResetLanguage);
    ResetMaterialFolderTagStore(materials, nullptr, nullptr);
    EXPECT_FALSE(fs::exists(materialStore));
    EXPECT_EQ(rebuilds, 1) << "the tree is made again from the packages";

    // A folder where the store would be is not a store: nothing is deleted, the tree is still rebuilt.
    fs::create_directories(materialStore);
    LeaveFolderTagStoresNotWhole("a folder stands where the material store would be");
    ResetMaterialFolderTagStore(materials, nullptr, nullptr);
    EXPECT_TRUE(fs::is_directory(materialStore));
    EXPECT_EQ(rebuilds, 2);
}

TEST_F(FolderTagTitleRewriteTest, WhileASiblingReadsTheStoreTheResetWaitsAndLeavesItIntact) {
    Write(materialStore, "stored tree");
    UseLanguage(kFolderTagResetLanguage);
    testkit::ChildProcess sibling("folder_tag_store_reader", {});
    ASSERT_EQ(sibling.Expect(), "held");
    const uint64_t start = w32c::clock::MonotonicMs();
    EXPECT_THROW(ResetMaterialFolderTagStore(materials, nullptr, nullptr), ZTException);
    EXPECT_GE(w32c::clock::MonotonicMs() - start, 10000u) << "it waited for the reader";
    EXPECT_EQ(Read(materialStore), "stored tree");
    EXPECT_EQ(rebuilds, 0);
    sibling.Send("end");
    EXPECT_EQ(sibling.Wait(), 0);
    ResetMaterialFolderTagStore(materials, nullptr, nullptr);
    EXPECT_FALSE(fs::exists(materialStore));
    EXPECT_EQ(rebuilds, 1);
}

} // namespace
