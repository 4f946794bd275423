// The folder-tag tree builders of both sides: default trees, merges of a stored tree, loads and syncs
// against stores written and read by Python's sqlite3, a sync racing another process's write, and a
// sync from a job thread whose replacement reaches the trees on the UI thread only.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "framework/foundation/ZTUuid.h"
#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tags/FolderTagTreeLookups.h"
#include "framework/library/tests/FolderTagTestKit.h"
#include "testkit/ChildProcess.h"

namespace {

using namespace foldertagtest;

std::string Hex(const std::shared_ptr<ZTUuid>& uuid) {
    if (!uuid) return "-";
    std::string out;
    for (uint8_t b : uuid->GetBytes()) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
    return out;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t Count(const ZTFolderTagTrees& trees) {
    size_t n = 0;
    for (const auto& t : trees)
        if (t) n += 1 + Count(t->children);
    return n;
}

class FolderTagBuildersTest : public FolderTagManagersTest {
protected:
    // The document default root's title and its built-in child's.
    void SetUp() override {
        FolderTagManagersTest::SetUp();
        all = Module(0x130001);
        favorites = Module(0x130003);
    }
    std::string all, favorites;
    int changedEvents = 0;
    void CountDocumentEvents() {
        connection = documents->ConnectEvent(ZTDocumentManager::FolderTagsChangedEvent.Get(), [this](ZTEvent&) {
            ++changedEvents;
            return 0u;
        });
    }
    boost::signals2::scoped_connection connection;
};

TEST_F(FolderTagBuildersTest, DefaultTreesHoldTheBuiltInEntriesOfEachSide) {
    ZTFolderTagTrees material;
    BuildDefaultMaterialFolderTagTrees(material);
    ASSERT_EQ(material.size(), 1u);
    EXPECT_EQ(Count(material), 109u);
    const auto& root = material.front();
    EXPECT_EQ(root->IsRoot, 1);
    EXPECT_EQ(U8(*root->IconId), "All");
    ASSERT_EQ(root->children.size(), 6u);
    // Titles used twice are entries of their own, each with its own identifier.
    auto basic = root->children[1]->children[0], gradation = root->children[1]->children[1];
    ASSERT_EQ(basic->children.size(), 3u);
    EXPECT_EQ(U8(*basic->children[0]->title), U8(*gradation->children[0]->title));
    EXPECT_NE(Hex(basic->children[0]->uuid), Hex(gradation->children[0]->uuid));
    EXPECT_EQ(U8(*basic->children[0]->IconId), "MonochromeBasic") << "braced children carry the parent's icon";
    auto download = root->children[5];
    EXPECT_EQ(U8(*download->title), Module(0x180085));
    ASSERT_EQ(download->children.size(), 1u);
    EXPECT_FALSE(download->children[0]->IconId) << "the marker folder has no picture";
    for (const auto& child : root->children) EXPECT_EQ(child->IsSystem, 1);

    ZTFolderTagTrees document;
    BuildDefaultDocumentFolderTagTrees(document);
    EXPECT_EQ(ShowItems(document), Module(0x130002) + "*," + Module(0x130004) + "*," + all + "*[" + favorites + "*]");
    EXPECT_EQ(document[0]->kind, 1);
    EXPECT_EQ(document[0]->IsRoot, 1);
    EXPECT_EQ(document[1]->kind, 2);
    ZTFolderTagDBTrees stored;
    DocumentFolderTagDBTreesOf(stored, document);
    EXPECT_EQ(ShowDB(stored), all + "*[" + favorites + "*]") << "the fixed entries are never stored";
}

// Source rows "title|IsSystem" below a root, merged into a target root of built-ins.
std::shared_ptr<SFolderTagTreeDBItem> DB(const std::string& title, int32_t system,
                                         std::vector<std::shared_ptr<SFolderTagTreeDBItem>> kids = {}) {
    auto n = NewUserFolderTagDBItem(U16(title));
    n->IsSystem = system;
    n->IsEditable = system == 1 ? 0 : 1;
    n->children = std::move(kids);
    return n;
}

TEST_F(FolderTagBuildersTest, MergesKeepTheBuiltInsAndPutUserFoldersBackInTheirPlaces) {
    const std::string color = Module(0x18001B), mono = Module(0x180028), comic = Module(0x18003E);
    const struct {
        const char* what;
        std::vector<std::shared_ptr<SFolderTagTreeDBItem>> source;
        bool changed;
        std::string result;  // target's children after the merge
    } cases[] = {
        {"the same built-ins", {DB(color, 1), DB(mono, 1)}, false, color + "*," + mono + "*," + comic + "*"},
        {"a user folder between two built-ins returns before the second",
         {DB(color, 1), DB("A", 0), DB(comic, 1)}, true, color + "*," + mono + "*,A," + comic + "*"},
        {"a last user folder goes to the end", {DB(color, 1), DB("Z", 0)}, true,
         color + "*," + mono + "*," + comic + "*,Z"},
        {"user folders in a row keep their order", {DB("P", 0), DB("Q", 0), DB(mono, 1)}, true,
         color + "*,P,Q," + mono + "*," + comic + "*"},
        {"a built-in stored under its alternate title is matched", {DB(Module(0x19001B), 1)}, true,
         color + "*," + mono + "*," + comic + "*"},
        {"a vanished built-in is dropped", {DB("Gone", 1)}, false, color + "*," + mono + "*," + comic + "*"},
        {"a known user folder merges its children", {DB("COLOR-ish", 2)}, false,
         color + "*," + mono + "*," + comic + "*"},
        {"a user folder matched by title in other case", {DB(color, 1, {DB("Mine", 0)})}, true,
         color + "*[Mine]," + mono + "*," + comic + "*"},
    };
    for (const auto& c : cases) {
        auto target = DB("root", 1, {DB(color, 1), DB(mono, 1), DB(comic, 1)});
        auto source = DB("root", 1, c.source);
        EXPECT_EQ(MergeMaterialFolderTagDBTree(*target, *source), c.changed) << c.what;
        EXPECT_EQ(ShowDB(target->children), c.result) << c.what;
    }
    // A matched entry takes the stored identifier.
    auto target = DB("root", 1, {DB(color, 1)});
    auto stored = DB(Module(0x19001B), 1);
    auto source = DB("root", 1, {stored});
    MergeMaterialFolderTagDBTree(*target, *source);
    EXPECT_EQ(Hex(target->children[0]->Uuid), Hex(stored->Uuid));
}

TEST_F(FolderTagBuildersTest, LoadingMergesTheStoreAndRewritesItOnlyWhenItChanged) {
    // No store: false and the manager untouched; a sync with save then writes the defaults.
    EXPECT_FALSE(LoadDocumentFolderTagTrees(documents));
    EXPECT_TRUE(documents->GetFolderTagTrees().empty());
    ZTFolderTagTrees defaults;
    BuildDefaultDocumentFolderTagTrees(defaults);
    documents->SetFolderTagTrees(defaults);
    EXPECT_FALSE(SyncDocumentFolderTagTrees(documents, false, true));
    EXPECT_EQ(Stored(documentStore), all + "*[" + favorites + "*]");

    // Only the defaults stored: loading does not write.
    const auto before = fs::last_write_time(documentStore);
    const std::string bytes = ReadBytes(documentStore);
    ASSERT_TRUE(LoadDocumentFolderTagTrees(documents));
    EXPECT_EQ(ReadBytes(documentStore), bytes);
    EXPECT_EQ(fs::last_write_time(documentStore), before);
    EXPECT_EQ(ShowItems(documents->GetFolderTagTrees()),
              Module(0x130002) + "*," + Module(0x130004) + "*," + all + "*[" + favorites + "*]");

    // Another program stored a user folder before the built-in child, and the child under its alternate
    // title, plus a vanished built-in: the load puts the folder back, matches the child, drops the other,
    // and rewrites the store with the current titles.
    WriteStore(documentStore, "1|0|" + all + "|1|1;2|1|Comics|0|0;3|2|2024|0|0;4|1|" + Module(0x140003) +
                                  "|1|0;5|1|OldBuiltIn|1|0");
    ASSERT_TRUE(LoadDocumentFolderTagTrees(documents));
    EXPECT_EQ(ShowItems(documents->GetFolderTagTrees()),
              Module(0x130002) + "*," + Module(0x130004) + "*," + all + "*[Comics[2024]," + favorites + "*]");
    EXPECT_EQ(Stored(documentStore), all + "*[Comics[2024]," + favorites + "*]");
    auto child = documents->FindFolderTagByPath(U16(favorites));
    ASSERT_TRUE(child);
    std::string fours;
    for (int i = 0; i < 16; ++i) fours += "04";
    EXPECT_EQ(Hex(child->uuid), fours) << "the stored identifier carried over";
}

TEST_F(FolderTagBuildersTest, SyncsMergeTheStoreAndAlwaysWriteWithSave) {
    CountDocumentEvents();
    ZTFolderTagTrees defaults;
    BuildDefaultDocumentFolderTagTrees(defaults);
    documents->SetFolderTagTrees(defaults);
    ASSERT_FALSE(SyncDocumentFolderTagTrees(documents, false, true));
    // Equal store and list: no replacement and no event, the list written anyway.
    const std::string bytes = ReadBytes(documentStore);
    EXPECT_FALSE(SyncDocumentFolderTagTreesAndNotify(documents, true));
    EXPECT_EQ(changedEvents, 0);
    EXPECT_NE(ReadBytes(documentStore), bytes) << "written again";

    // Another program added a folder: the sync takes it in, replaces the list and tells.
    WriteStore(documentStore, "1|0|" + all + "|1|1;2|1|" + favorites + "|1|0;3|1|Theirs|0|0");
    auto held = documents->GetFolderTagTrees()[2];
    EXPECT_TRUE(SyncDocumentFolderTagTreesAndNotify(documents, true));
    EXPECT_EQ(changedEvents, 1);
    EXPECT_NE(documents->GetFolderTagTrees()[2], held) << "a new list";
    EXPECT_EQ(ShowItems({documents->GetFolderTagTrees()[2]}), all + "*[" + favorites + "*,Theirs]");
    EXPECT_EQ(Stored(documentStore), all + "*[" + favorites + "*,Theirs]");

    // Reload without save reads but writes nothing; a last stored folder goes to the end.
    WriteStore(documentStore, "1|0|" + all + "|1|1;2|1|" + favorites + "|1|0;3|1|Theirs|0|0;5|1|Other|0|0");
    const std::string before = ReadBytes(documentStore);
    EXPECT_TRUE(SyncDocumentFolderTagTrees(documents, true, false));
    EXPECT_EQ(ReadBytes(documentStore), before);
    EXPECT_EQ(ShowItems({documents->GetFolderTagTrees()[2]}), all + "*[" + favorites + "*,Theirs,Other]");

    // Save on exit merges and writes without an event.
    SaveDocumentFolderTagTreesOnExit(documents);
    EXPECT_EQ(changedEvents, 1);
    EXPECT_EQ(Stored(documentStore), all + "*[" + favorites + "*,Theirs,Other]");
}

TEST_F(FolderTagBuildersTest, TheMaterialSideLoadsSyncsAndRefreshes) {
    int rebuilt = 0;
    boost::signals2::scoped_connection c =
        materials->ConnectEvent(FolderTagsRebuiltEvent.Get(), [&](ZTEvent&) { return ++rebuilt, 0u; });
    EXPECT_FALSE(LoadMaterialFolderTagTrees(materials));
    ZTFolderTagTrees defaults;
    BuildDefaultMaterialFolderTagTrees(defaults);
    materials->SetFolderTagTrees(defaults);
    RefreshFolderTagTree(materials, false, false);
    EXPECT_EQ(rebuilt, 0) << "without rebuild the tree is only written";
    const std::string stored = Stored(materialStore);
    EXPECT_EQ(stored.rfind(Module(0x180018) + "*[" + Module(0x18001B) + "*[", 0), 0u) << stored;
    EXPECT_FALSE(NeedsMaterialFolderTagResync(materials));

    // A folder another program filed below "Color" arrives with a rebuild.
    ZTFolderTagDBTrees forest;
    ASSERT_EQ(materials->LoadFolderTags(forest), 1);
    forest[0]->children[0]->children.push_back(NewUserFolderTagDBItem(ZTString("Mine")));
    materials->SaveFolderTags(forest);
    RefreshFolderTagTree(materials, true, false);
    EXPECT_EQ(rebuilt, 1);
    auto mine = materials->FindFolderTagItemByPath(U16(Module(0x18001B) + ":Mine"));
    ASSERT_TRUE(mine);
    EXPECT_EQ(materials->GetTopFolderTagItem(), materials->GetFolderTagTreeRoots().front());
    ASSERT_TRUE(LoadMaterialFolderTagTrees(materials));
    EXPECT_TRUE(materials->FindFolderTagItemByPath(U16(Module(0x19001B) + ":Mine"))) << "by alternate title";
}

// Waits for "go", then adds "Theirs" below the stored root under one hold of the store's lock and answers
// whether the tree it read already held "Ours".
QV_CHILD_MAIN(folder_tag_store_writer) {
    dbtest::RegisterPlainSources();
    RegisterProcessLocks(ZTString("VANDREL"));
    auto lock = MakeFolderTagLock(ZTString("ReadFolderDBProcessLockD"));
    if (testkit::ChildReceive() != "go") return 2;
    testkit::ChildSend("locking");
    bool sawOurs = false;
    const bool done = UpdateFolderTagStore(U16(args.at(0)), lock.get(), false, [&](ZTFolderTagDBTrees& forest, bool read) {
        if (!read || forest.empty()) return false;
        sawOurs = FindFolderTagDBChild(*forest.front(), ZTString("Ours")) != nullptr;
        forest.front()->children.push_back(NewUserFolderTagDBItem(ZTString("Theirs")));
        return true;
    });
    testkit::ChildSend(std::string(done ? "done" : "failed") + (sawOurs ? " saw-ours" : " missed-ours"));
    ReleaseProcessLocks();
    DestroyDBSourceRegistry();
    return 0;
}

TEST_F(FolderTagBuildersTest, AnotherProcessWritingDuringASyncLosesNothing) {
    ZTFolderTagTrees defaults;
    BuildDefaultDocumentFolderTagTrees(defaults);
    documents->SetFolderTagTrees(defaults);
    ASSERT_FALSE(SyncDocumentFolderTagTrees(documents, false, true));
    // Our own new folder, in memory only.
    auto ours = CreateDocumentFolderTagTreeItem(nullptr, 0, 0);
    ours->title = std::make_shared<ZTString>("Ours");
    ours->alternateTitle = ours->title;
    ours->IsSystem = 0;
    documents->GetFolderTagTrees()[2]->children.push_back(ours);

    testkit::ChildProcess child("folder_tag_store_writer", {U8(Win(documentStore))});
    std::string answer;
    SetFolderTagStoreHeldHook([&] {
        // Our read is done and the hold lasts: the other process starts its write now.
        child.Send("go");
        answer = child.Expect();
    });
    EXPECT_FALSE(SyncDocumentFolderTagTreesAndNotify(documents, true));
    SetFolderTagStoreHeldHook(nullptr);
    EXPECT_EQ(answer, "locking");
    EXPECT_EQ(child.Expect(), "done saw-ours") << "the other process waited for our hold";
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(Stored(documentStore), all + "*[" + favorites + "*,Ours,Theirs]");
    EXPECT_TRUE(SyncDocumentFolderTagTreesAndNotify(documents, true));
    EXPECT_TRUE(documents->FindFolderTagByPath(ZTString("Theirs")));
}

TEST_F(FolderTagBuildersTest, AJobThreadSyncReplacesTheTreesOnTheUIThread) {
    CountDocumentEvents();
    ZTFolderTagTrees defaults;
    BuildDefaultDocumentFolderTagTrees(defaults);
    documents->SetFolderTagTrees(defaults);
    ASSERT_FALSE(SyncDocumentFolderTagTrees(documents, false, true));
    WriteStore(documentStore, "1|0|" + all + "|1|1;2|1|" + favorites + "|1|0;3|1|FromJob|0|0");

    std::atomic<bool> finished{false};
    bool replaced = false;
    std::thread job([&] {
        replaced = SyncDocumentFolderTagTreesAndNotify(documents, true);
        finished = true;
    });
    // The UI thread walks the trees meanwhile; the job thread neither reads nor writes them.
    size_t walked = 0;
    while (!finished) {
        ZTFolderTagTrees entries;
        for (const auto& tree : documents->GetFolderTagTrees()) CollectFolderTagItems(tree, entries);
        walked += entries.size();
        std::this_thread::yield();
    }
    job.join();
    EXPECT_TRUE(replaced);
    EXPECT_GT(walked, 0u);
    EXPECT_FALSE(documents->FindFolderTagByPath(ZTString("FromJob"))) << "not before the UI thread runs the post";
    EXPECT_EQ(changedEvents, 0);
    window->PumpUntil([&] { return changedEvents == 1; }, "the posted replacement");
    EXPECT_TRUE(documents->FindFolderTagByPath(ZTString("FromJob")));
    EXPECT_EQ(Stored(documentStore), all + "*[" + favorites + "*,FromJob]");
}

} // namespace
