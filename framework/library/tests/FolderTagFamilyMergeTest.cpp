// Two processes of the family over one folder-tag store, each with its own manager: what one deletes or
// renames stays so when the other writes after it, and what each adds is kept.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "framework/foundation/ZTFilePath.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTUuid.h"

#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/jobs/CloudFolderTags.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tags/FolderTagTreeMerge.h"
#include "framework/library/tags/ImportFolderTags.h"
#include "framework/library/tags/MaterialFolderNames.h"
#include "framework/library/tests/FileSizeLimit.h"
#include "framework/library/tests/FolderTagTestKit.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace foldertagtest;

// Puts two sets of folder-tag managers over the same two stores, so that one test can interleave
// the writes of two processes. The base fixture supplies documents and materials; otherDocuments
// and otherMaterials stand for the second process. The two sides are separate objects, so what one
// changes has to reach the other through the store, when the other loads, syncs or writes. The
// order of the load, edit and write calls is therefore the substance of each scenario and can't be
// rearranged freely.
class FolderTagFamilyMergeTest : public FolderTagManagersTest {
protected:
    void SetUp() override {
        FolderTagManagersTest::SetUp();
        // The titles come from the module's strings, so the stores written below and the expected
        // texts are built from the same values and hold whatever the wording is.
        all = Module(0x130001);
        favorites = Module(0x130003);
        // The second process: its own managers over the same stores and locks.
        otherDocuments = std::make_shared<ZTDocumentManager>(Win(documentStore),
                                                             MakeFolderTagLock(ZTString("ReadFolderDBProcessLockD")));
        otherMaterials = std::make_shared<ZTMaterialManager>(Win(materialStore),
                                                             MakeFolderTagLock(ZTString("ReadFolderDBProcessLock")));
    }
    // The second managers go first, while what the base fixture set up for the stores still
    // stands.
    void TearDown() override {
        otherDocuments.reset();
        otherMaterials.reset();
        FolderTagManagersTest::TearDown();
    }

    // Shows the one tree the document tests compare, the third in the manager's list, where the
    // stored root row ends up. With fewer than three trees it answers a text that matches no
    // expectation, so the check fails readably instead of reading past the end.
    std::string DocumentRoot(const std::shared_ptr<ZTDocumentManager>& manager) {
        const auto& trees = manager->GetFolderTagTrees();
        return trees.size() > 2 ? ShowItems({trees[2]}) : "(no root)";
    }

    std::string all, favorites;
    std::shared_ptr<ZTDocumentManager> otherDocuments;
    std::shared_ptr<ZTMaterialManager> otherMaterials;
};

TEST_F(FolderTagFamilyMergeTest, ADeletionOrRenameInOneProcessSurvivesTheOthersNextWrite) {
    // Rows are separated by semicolons, and each starts with its own number, its parent's number
    // (0 for the root) and its title. The 1 after the title marks the entries that the expected
    // texts show with "*". So row 3 is "Gone", an ordinary folder below row 1.
    WriteStore(documentStore, "1|0|" + all + "|1|1;2|1|" + favorites + "|1|0;3|1|Gone|0|0;4|1|Kept|0|0");
    ASSERT_TRUE(LoadDocumentFolderTagTrees(documents));
    ASSERT_TRUE(LoadDocumentFolderTagTrees(otherDocuments));

    // One deletes a folder and writes; the other adds one and writes after it.
    ASSERT_TRUE(documents->RemoveFolderTagItem(documents->FindFolderTagByPath(ZTString("Gone"))));
    SyncDocumentFolderTagTreesAndNotify(documents, true);
    // otherDocuments loaded before the deletion and still holds "Gone" here. Its next write has to
    // tell a folder it merely still remembers from one it added itself, or "Gone" would return
    // along with "Added".
    AddUserFolder(otherDocuments->GetFolderTagTrees()[2], "Added");
    SyncDocumentFolderTagTreesAndNotify(otherDocuments, true);
    EXPECT_EQ(Stored(documentStore), all + "*[" + favorites + "*,Kept,Added]") << "the deleted folder stays deleted";
    EXPECT_EQ(DocumentRoot(otherDocuments), all + "*[" + favorites + "*,Kept,Added]");
    // The first manager hasn't seen "Added" yet; this sync brings it into its trees, which the
    // rename below starts from.
    SyncDocumentFolderTagTreesAndNotify(documents, true);
    EXPECT_EQ(DocumentRoot(documents), all + "*[" + favorites + "*,Kept,Added]");

    // One renames a folder and writes; the other adds one and writes after it.
    Rename(documents->FindFolderTagByPath(ZTString("Kept")), "Renamed");
    SyncDocumentFolderTagTreesAndNotify(documents, true);
    AddUserFolder(otherDocuments->GetFolderTagTrees()[2], "More");
    SyncDocumentFolderTagTreesAndNotify(otherDocuments, true);
    EXPECT_EQ(Stored(documentStore), all + "*[" + favorites + "*,Renamed,Added,More]") << "no old name back";
    // The first manager last synced before "More" was stored. Saving on exit must merge like the
    // other writes: "More" has to appear in its trees and must not be dropped from the store.
    SaveDocumentFolderTagTreesOnExit(documents);
    EXPECT_EQ(DocumentRoot(documents), all + "*[" + favorites + "*,Renamed,Added,More]");
    EXPECT_EQ(Stored(documentStore), all + "*[" + favorites + "*,Renamed,Added,More]");
}

TEST_F(FolderTagFamilyMergeTest, TheMaterialSideMergesTheSameWayWhicheverWriteComesLast) {
    // Each row is a way for the second process to write last. The helper calls the function at its
    // own point of the scenario, so the lambdas only hold the call and run nothing while the table
    // is built.
    const struct {
        const char* what;
        std::function<void()> write;
    } writers[] = {
        {"sync on exit", [this] { SaveMaterialFolderTagTreesOnExit(otherMaterials); }},
        {"refresh", [this] { RefreshMaterialFolderTags(otherMaterials, 0, 0); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(MaterialFoldersAfterTwoWrites(otherMaterials, w.write), "Renamed,Added");
        // The helper's answer covers one view only, so both managers are synced and asked by path.
        // A folder deleted or renamed must be gone from the trees of the process that made the
        // change and from those of the other.
        for (const auto& manager : {materials, otherMaterials}) {
            SyncMaterialFolderTagTrees(manager, true, false);
            // The title of the entry under which the scenario's folders lie; the paths below start
            // with it, as in color + ":Renamed".
            const std::string color = Module(0x18001B);
            EXPECT_FALSE(manager->FindFolderTagItemByPath(U16(color + ":Gone")));
            EXPECT_FALSE(manager->FindFolderTagItemByPath(U16(color + ":Kept")));
            EXPECT_TRUE(manager->FindFolderTagItemByPath(U16(color + ":Renamed")));
            EXPECT_TRUE(manager->FindFolderTagItemByPath(U16(color + ":Added")));
        }
    }
}

// Writers that add folders of their own: each keeps what the other process deleted or renamed since the
// writer's manager last read the store, and what that manager held and had not written yet.
struct SAddingWriter {
    const char* what;
    // Run by the scenario's helper between the other process's writes and the final look at the
    // folders; ExpectTheWritesMerged doesn't call it directly.
    std::function<void()> write;
    std::string folders;  // the folders the scenario's helper answers
    // Kept apart from folders because the writer's folder may land outside the list the helper
    // answers: the material writers put "New" elsewhere, so their list stays "Renamed,Added" while
    // the store must still contain "New".
    std::string made;     // the writer's own folder, found in the store
};

// Takes the scenario and the store's text as functions so that both run under the trace that names
// the writer, and in the right order: the scenario performs the writes, and only then is the store
// read.
void ExpectTheWritesMerged(const SAddingWriter& w, const std::function<std::string()>& scenario,
                           const std::function<std::string()>& store) {
    SCOPED_TRACE(w.what);
    EXPECT_EQ(scenario(), w.folders) << "nothing deleted or renamed comes back, nothing added is lost";
    const std::string stored = store();
    // These look for a title anywhere in the store's text, at whatever depth. A folder that other
    // rows or writers use must therefore not contain "Gone" or "Kept" in its title.
    EXPECT_EQ(stored.find("Gone"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("Kept"), std::string::npos) << stored;
    EXPECT_NE(stored.find(w.made), std::string::npos) << stored;
}

// A list of a single path. It is shared because a catalog's folderTags field takes the pointer as
// it is; callers that need the list itself dereference the result.
std::shared_ptr<ZTStringList> Paths(const char* path) {
    auto list = std::make_shared<ZTStringList>();
    list->push_back(std::make_shared<ZTString>(path));
    return list;
}

TEST_F(FolderTagFamilyMergeTest, TheMaterialWritersThatAddFoldersMergeWithTheStore) {
    const std::string color = Module(0x18001B);
    // The folder given to the disk import, holding one subfolder. The import turns the subfolder
    // into an entry, which is why that row expects "Disk" beside "Renamed" and "Added".
    const std::string disk = root + "/disk";
    fs::create_directories(disk + "/Disk");
    const auto& other = otherMaterials;
    // The lambdas refer to color, disk and other instead of copying them, so those must be
    // declared before the table and live as long as it does.
    const SAddingWriter writers[] = {
        {"a downloaded package's folder tags reconciled",
         [&] {
             ZTCloudDownloadJobInfo record;
             ZTCatalogData data;
             // The record and the catalog data stay as constructed; the folder tags in info are
             // the only input this row fills in.
             SCatalogInfo info;
             info.folderTags = Paths("New");
             ReconcileAndSaveMaterialFolderTags(record, other, data, info);
         },
         "Renamed,Added", "New"},
        {"a job's path made sure of, then synced",
         [&] {
             ZTString download;
             GetMaterialDownloadFolderTitle(download);
             // Expecting added to be true demands that "New" was not there before. The row passes
             // only if the scenario starts without it, although earlier rows stored a folder of
             // that title too.
             bool added = false;
             EXPECT_TRUE(EnsureMaterialFolderTagPath(added, other, download, ZTString("New"), false, true));
             EXPECT_TRUE(added);
             SyncMaterialFolderTagTrees(other, false, true);
         },
         "Renamed,Added", "New"},
        {"paths added", [&] { EXPECT_TRUE(AddMaterialFolderTagPaths(other, *Paths("New"))); }, "Renamed,Added",
         "New"},
        {"an import's folders, then synced",
         [&] {
             // The import is told its folder by the number of a module string, so the folder to
             // look for in the store is that string's text, as the last field has it.
             EXPECT_TRUE(AddImportFolderTags(other, 0x180089));
             SyncMaterialFolderTagTrees(other, true, true);
         },
         "Renamed,Added", Module(0x180089)},
        {"a disk folder's folders, then refreshed",
         [&] {
             // The titles name the entry that receives the disk folder's content. As this is the
             // scenario's own parent, "Disk" shows up in the answered list, unlike the other
             // writers' folders.
             ZTStringList titles{std::make_shared<ZTString>(U16(color))};
             EXPECT_TRUE(ImportDiskFolderIntoMaterialFolderTags(other, titles, Win(disk), nullptr, false));
             RefreshFolderTagTree(other, true, false);
         },
         "Renamed,Added,Disk", "Disk"},
        {"an imported archive's store merged in",
         [&] {
             // A separate store file beside the shared one plays the archive's. Its rows have the
             // same form, so "New" lies below the root entry of that file.
             WriteStore(root + "/brought.mfta", "1|0|root|1|1;2|1|New|0|0");
             MergeImportedMaterialFolderTags(other, Win(root + "/brought.mfta"));
         },
         "Renamed,Added", "New"},
    };
    // Every writer runs the whole scenario again on the same fixture and is held to its own two
    // expectations. The second function reads the store only after the first has finished writing.
    for (const auto& w : writers)
        ExpectTheWritesMerged(w, [&] { return MaterialFoldersAfterTwoWrites(other, w.write); },
                              [&] { return Stored(materialStore); });
}

TEST_F(FolderTagFamilyMergeTest, TheDocumentWritersThatAddFoldersMergeWithTheStore) {
    const auto& other = otherDocuments;
    // On the document side the new folder goes directly below the root that also holds the
    // scenario's folders, so here each answered list ends in "New".
    const SAddingWriter writers[] = {
        {"a downloaded package's folder tags reconciled",
         [&] {
             SCatalogInfo info;
             info.folderTags = Paths("New");
             // Starts false so that the check below proves the call set it. No sync follows in
             // this row: reconciling has to bring the folder to the store by itself.
             bool storeChanged = false;
             ReconcileDocumentFolderTags(storeChanged, other, info);
             EXPECT_TRUE(storeChanged);
         },
         "Renamed,Added,New", "New"},
        {"a job's path made sure of, then synced",
         [&] {
             bool added = false;
             EXPECT_TRUE(EnsureDocumentFolderTagPath(added, other, U16(all), ZTString("New")));
             EXPECT_TRUE(added);
             SyncDocumentFolderTagTrees(other, false, true);
         },
         "Renamed,Added,New", "New"},
        {"paths added", [&] { EXPECT_TRUE(AddDocumentFolderTagPaths(other, *Paths("New"))); }, "Renamed,Added,New",
         "New"},
    };
    for (const auto& w : writers)
        ExpectTheWritesMerged(w, [&] { return DocumentFoldersAfterTwoWrites(other, w.write); },
                              [&] { return Stored(documentStore); });
}

// The writer's addition reads the store after the other process added a folder and before it deletes it
// again: the folder stays deleted at the writer's write.
// A write whose commit fails, on a full disk (a file-size limit) or under a reader outside the family's
// lock that holds the store past the busy wait, is answered unwritten; the folders it carried stay in the
// trees, outlive the other program's write in between and reach the store with the next write.
TEST_F(FolderTagFamilyMergeTest, AFolderWrittenOnAFullDiskIsAnsweredUnwrittenAndStoredByTheNextWrite) {
    WriteStore(documentStore, "1|0|" + all + "|1|1;2|1|" + favorites + "|1|0;3|1|Kept|0|0");
    ASSERT_TRUE(LoadDocumentFolderTagTrees(documents));
    ASSERT_TRUE(LoadDocumentFolderTagTrees(otherDocuments));
    // One ordinary write before the first limit shows that the store can be written at all, so a
    // refusal in the rounds comes from the hold or the limit.
    ASSERT_TRUE(WriteDocumentFolderTagTrees(documents, true));
    // A limit above the store's size at the round's start (the journal fits, the grown store does not), or
    // kHold for the reader; enough folders per round that the store grows by several pages.
    constexpr int64_t kHold = -1;
    constexpr int kFoldersPerRound = 40;
    // Whether a given limit lets the write through isn't fixed here: each round accepts either
    // answer and checks what it implies. Small steps make it likely that some limit falls inside
    // the store's growth, while the last, 1 << 20 = 1048576 bytes, leaves ample room.
    const int64_t offsets[] = {kHold, 0, 1024, 2048, 3072, 4096, 6144, 8192, 12288, 16384, 32768, 1 << 20};
    // The busy timeout is set for the class as a whole, so the value found here has to be put back
    // after the reader's round.
    const auto busyWait = ZTDBSQLite::GetBusyTimeout();
    // Left without its closing bracket so that each round can append its folders; the comparisons
    // add the "]". Round 1 appends ",Round 1 folder 0 of the user" and 39 more after those of
    // round 0.
    std::string expected = all + "*[" + favorites + "*,Kept";
    int refused = 0;
    for (size_t k = 0; k < std::size(offsets); ++k) {
        for (int i = 0; i < kFoldersPerRound; ++i) {
            const std::string name = "Round " + std::to_string(k) + " folder " + std::to_string(i) + " of the user";
            AddUserFolder(documents->GetFolderTagTrees()[2], name.c_str());
            expected += "," + name;
        }
        const std::string what = offsets[k] == kHold ? "a reader's hold" : "limit +" + std::to_string(offsets[k]);
        bool written = false;
        if (offsets[k] == kHold) {
            // Declared outside the hook so that the hold lasts beyond the hook's return, through
            // the commit. It ends with this block, before the other process writes.
            std::unique_ptr<testkit::Sqlite3Holder> reader;
            // With no wait the commit meets the reader's hold and gives up at once, instead of
            // spending the usual timeout.
            ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
            SetFolderTagStoreHeldHook([&] { reader = std::make_unique<testkit::Sqlite3Holder>(documentStore, true); });
            written = WriteDocumentFolderTagTrees(documents, true);
            // The hook refers to the local reader, and left in place it would take a new hold
            // during the next write. Hook and timeout are both reset before the assertion, which
            // may leave the test.
            SetFolderTagStoreHeldHook(nullptr);
            ZTDBSQLite::SetBusyTimeout(busyWait);
            ASSERT_TRUE(reader && reader->IsHeld());
        } else {
            // Measured anew each round because the store grows. A store of 20480 bytes with offset
            // 1024 may grow to 21504 bytes. The object's scope ends the limit before the writes
            // that must succeed.
            fulldisktest::FileSizeLimit full(rlim_t(fs::file_size(documentStore)) + rlim_t(offsets[k]));
            written = WriteDocumentFolderTagTrees(documents, true);
        }
        // An answer of "written" commits to the full content being in the store; a refusal is only
        // counted here, and the lines below check what became of its folders.
        if (written)
            EXPECT_EQ(Stored(documentStore), expected + "]") << "answered written with " << what;
        else
            ++refused;
        // The other manager writes from trees that lack the refused folders. If the failed write
        // had already become the base of the next merge, their absence from the store would look
        // like a deletion by this process, and the user's 40 folders would vanish.
        SyncDocumentFolderTagTreesAndNotify(otherDocuments, true);
        EXPECT_TRUE(WriteDocumentFolderTagTrees(documents, true)) << what;
        EXPECT_EQ(DocumentRoot(documents), expected + "]") << what;
        EXPECT_EQ(Stored(documentStore), expected + "]") << what;
    }
    // The reader's hold can account for one refusal at most, so more than one means that a size
    // limit stopped a write as well.
    EXPECT_GT(refused, 1) << "the hold and some limit refuse a write";
}

// Covers a writer that works in two steps, first making sure of a path and later syncing. The
// other process deletes "Brief" between the two, so the writer's trees may still hold it at the
// sync, which must not take it for an addition of its own.
TEST_F(FolderTagFamilyMergeTest, AFolderDeletedBetweenAnAdditionAndItsWriteStaysDeleted) {
    const std::string color = Module(0x18001B);
    const struct {
        const char* what;
        // The fields aren't in calling order: the loop runs load, add, ensure, remove, write. The
        // lambdas return nothing because ASSERT macros leave them with a plain return.
        std::function<void()> load, add, remove, ensure, write;
        std::string store;
    } sides[] = {
        {"material",
         [&] {
             // The material side starts from the default trees, which one manager writes and both
             // then load, so the two begin with the same content and the entry titled color
             // exists.
             ZTFolderTagTrees defaults;
             BuildDefaultMaterialFolderTagTrees(defaults);
             materials->SetFolderTagTrees(defaults);
             SyncMaterialFolderTagTrees(materials, false, true);
             ASSERT_TRUE(LoadMaterialFolderTagTrees(materials));
             ASSERT_TRUE(LoadMaterialFolderTagTrees(otherMaterials));
         },
         [&] {
             AddUserFolder(materials->FindFolderTagItemByPath(U16(color)), "Brief");
             SyncMaterialFolderTagTrees(materials, true, true);
         },
         [&] {
             materials->RemoveFolderTagItem(materials->FindFolderTagItemByPath(U16(color + ":Brief")));
             SyncMaterialFolderTagTrees(materials, true, true);
         },
         [&] {
             ZTString download;
             GetMaterialDownloadFolderTitle(download);
             bool added = false;
             EXPECT_TRUE(EnsureMaterialFolderTagPath(added, otherMaterials, download, ZTString("New"), false, true));
         },
         [&] { SyncMaterialFolderTagTrees(otherMaterials, false, true); }, materialStore},
        {"document",
         [&] {
             WriteStore(documentStore, "1|0|" + all + "|1|1;2|1|" + favorites + "|1|0");
             ASSERT_TRUE(LoadDocumentFolderTagTrees(documents));
             ASSERT_TRUE(LoadDocumentFolderTagTrees(otherDocuments));
         },
         [&] {
             AddUserFolder(documents->GetFolderTagTrees()[kDocumentDefaultRootIndex], "Brief");
             SyncDocumentFolderTagTrees(documents, true, true);
         },
         [&] {
             // The path is the bare title because the marked root is left out of paths; on the
             // material side the parent's title comes first.
             documents->RemoveFolderTagItem(documents->FindFolderTagByPath(ZTString("Brief")));
             SyncDocumentFolderTagTrees(documents, true, true);
         },
         [&] {
             bool added = false;
             EXPECT_TRUE(EnsureDocumentFolderTagPath(added, otherDocuments, U16(all), ZTString("New")));
         },
         [&] { SyncDocumentFolderTagTrees(otherDocuments, false, true); }, documentStore},
    };
    for (const auto& side : sides) {
        SCOPED_TRACE(side.what);
        side.load();
        side.add();
        // Shows that "Brief" really reached the store. Without this, and the matching check after
        // the removal, its absence at the end would prove nothing about the merge.
        ASSERT_NE(Stored(side.store).find("Brief"), std::string::npos);
        // Must stay between add and remove: earlier, the writer could not have met "Brief"; later,
        // it would read a store from which the folder is already gone.
        side.ensure();
        side.remove();
        ASSERT_EQ(Stored(side.store).find("Brief"), std::string::npos);
        side.write();
        const std::string stored = Stored(side.store);
        EXPECT_EQ(stored.find("Brief"), std::string::npos) << "no deleted folder back: " << stored;
        EXPECT_NE(stored.find("New"), std::string::npos) << stored;
    }
}

// A forest written "Title#n[children]", n the byte its identifier repeats (0: the nil identifier, none:
// no identifier); "Title*" for a built-in entry.
ZTFolderTagDBTrees ParseForest(const std::string& text, size_t& at) {
    // Reads one level of siblings and calls itself for children. The position is shared by
    // reference, so the caller goes on where the inner call stopped. "R#1[A#2,B#3]" gives one
    // entry R with the children A and B.
    ZTFolderTagDBTrees out;
    // Stops at "]" without passing it; the level that opened the bracket steps over it.
    while (at < text.size() && text[at] != ']') {
        auto node = std::make_shared<SFolderTagTreeDBItem>();
        std::string title;
        while (at < text.size() && std::string("#*[],").find(text[at]) == std::string::npos) title += text[at++];
        node->Title = std::make_shared<ZTString>(U16(title));
        node->IsEditable = 1;
        // The star is read before the "#", so a built-in entry with an identifier has to be
        // written "S*#9", not "S#9*".
        if (at < text.size() && text[at] == '*') node->IsSystem = 1, node->IsEditable = 0, ++at;
        if (at < text.size() && text[at] == '#') {
            // Digits add up in decimal, "12" giving 1 * 10 + 2 = 12, and the result is narrowed to
            // a byte, so numbers up to 255 stay distinct. "#5" becomes sixteen bytes of value 5;
            // without a "#" the identifier pointer stays null.
            int n = 0;
            for (++at; at < text.size() && isdigit(static_cast<unsigned char>(text[at])); ++at) n = n * 10 + (text[at] - '0');
            const std::vector<uint8_t> bytes(16, uint8_t(n));
            node->Uuid = std::make_shared<ZTUuid>(bytes.data(), 16);
        }
        if (at < text.size() && text[at] == '[') {
            node->children = ParseForest(text, ++at);
            ++at;  // ']'
        }
        out.push_back(node);
        if (at < text.size() && text[at] == ',') ++at;
    }
    return out;
}

ZTFolderTagDBTrees Forest(const std::string& text) {
    size_t at = 0;
    return ParseForest(text, at);
}

// Each case merges two descendants of one base. A folder missing on one side and unchanged on the
// other counts as deleted; one the other side changed, or added to, is kept. Where both changed
// the same thing, ours wins. Folders match by identifier, or by title where they have none; new
// folders of one title under one parent become one, ignoring case.
TEST(FolderTagTreeMerge, MergesThreeWaysAgainstTheBase) {
    const struct {
        const char* what;
        const char* base;
        const char* ours;
        const char* theirs;
        // Written without identifiers, so these texts check titles, nesting and order; the next
        // test compares identifiers and fields.
        const char* merged;
        // Whether the result differs from ours, not from the base. With base and theirs
        // "R#1[A#2,B#3]" and ours "R#1[B#3]", the merge gives R[B], which ours already is, so the
        // value is false; with ours and theirs swapped it is true.
        bool changed;
    } cases[] = {
        {"nothing changed", "R#1[A#2,B#3]", "R#1[A#2,B#3]", "R#1[A#2,B#3]", "R[A,B]", false},
        {"theirs deleted a folder", "R#1[A#2,B#3]", "R#1[A#2,B#3]", "R#1[B#3]", "R[B]", true},
        {"ours deleted a folder", "R#1[A#2,B#3]", "R#1[B#3]", "R#1[A#2,B#3]", "R[B]", false},
        {"a deleted folder takes its subtree along", "R#1[A#2[C#4],B#3]", "R#1[A#2[C#4],B#3]", "R#1[B#3]", "R[B]",
         true},
        {"both deleted the same folder", "R#1[A#2,B#3]", "R#1[B#3]", "R#1[B#3]", "R[B]", false},
        {"theirs added a folder in front", "R#1[A#2]", "R#1[A#2]", "R#1[N#5,A#2]", "R[N,A]", true},
        {"theirs added a folder between two", "R#1[A#2,B#3]", "R#1[A#2,B#3]", "R#1[A#2,N#5,B#3]", "R[A,N,B]", true},
        {"both added at the end", "R#1[A#2]", "R#1[A#2,O#6]", "R#1[A#2,T#7]", "R[A,O,T]", true},
        {"ours added, theirs deleted another", "R#1[A#2,B#3]", "R#1[A#2,B#3,O#6]", "R#1[B#3]", "R[B,O]", true},
        {"theirs renamed a folder", "R#1[A#2,B#3]", "R#1[A#2,B#3]", "R#1[A2#2,B#3]", "R[A2,B]", true},
        {"ours renamed a folder", "R#1[A#2,B#3]", "R#1[A1#2,B#3]", "R#1[A#2,B#3]", "R[A1,B]", false},
        {"both renamed one folder: ours", "R#1[A#2]", "R#1[A1#2]", "R#1[A2#2]", "R[A1]", false},
        {"ours renamed, theirs renamed another", "R#1[A#2,B#3]", "R#1[A1#2,B#3]", "R#1[A#2,B2#3]", "R[A1,B2]", true},
        {"theirs renamed a folder ours deleted: kept", "R#1[A#2,B#3]", "R#1[B#3]", "R#1[A2#2,B#3]", "R[A2,B]",
         true},
        {"ours added below a folder theirs deleted: kept with it", "R#1[A#2[C#4,D#8],B#3]",
         "R#1[A#2[C#4,D#8,N#5],B#3]", "R#1[B#3]", "R[A[N],B]", true},
        {"theirs renamed below a folder ours deleted", "R#1[A#2[C#4,D#8],B#3]", "R#1[B#3]",
         "R#1[A#2[C2#4,D#8],B#3]", "R[A[C2],B]", true},
        {"theirs moved a folder", "R#1[A#2,B#3[C#4]]", "R#1[A#2,B#3[C#4]]", "R#1[A#2[C#4],B#3]", "R[A[C],B]", true},
        {"moves crossed: ours' parents", "R#1[A#2,B#3]", "R#1[A#2[B#3]]", "R#1[B#3[A#2]]", "R[A[B]]", false},
        {"moves crossed: only the loop takes ours' parents, a folder moved out of a deleted one stays",
         "R#1[B#2[A#3],X#4,Y#5]", "R#1[B#2[A#3],Y#5[X#4]]", "R#1[A#3,X#4[Y#5]]", "R[Y[X],A]", true},
        {"both added a folder of one title: one folder", "R#1[A#2]", "R#1[A#2,N#5]", "R#1[A#2,n#6]", "R[A,N]", false},
        {"both added one title with children: one folder holding both's", "R#1[A#2]", "R#1[A#2,N#5[C#7]]",
         "R#1[A#2,N#6[D#8]]", "R[A,N[C,D]]", true},
        {"one title added under two parents: two folders", "R#1[A#2]", "R#1[A#2[N#5]]", "R#1[A#2,N#6]",
         "R[A[N],N]", true},
        {"no base: nothing is merged away", "", "R#1[A#2]", "R#1[B#3]", "R[A,B]", true},
        {"folders without identifiers by title", "R#1[A#0,B]", "R#1[A#0,B]", "R#1[B]", "R[B]", true},
        {"a built-in entry changed by theirs", "R#1[S*#9]", "R#1[S*#9]", "R#1[S2*#9]", "R[S2*]", true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a merge that leaves it unset fails in
        // every case.
        bool changed = !c.changed;
        const ZTFolderTagDBTrees merged = MergeFolderTagDBForests(Forest(c.base), Forest(c.ours), Forest(c.theirs), changed);
        EXPECT_EQ(ShowDB(merged), c.merged) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
    }
}

TEST(FolderTagTreeMerge, KeepsTheFieldsAndIdentifiersOfTheSideItTakes) {
    // Ours equals the base, so each difference comes from theirs and the merge has to end up equal
    // to theirs. The icon set below changes A without touching its title, which a comparison by
    // title would miss.
    auto base = Forest("R#1[A#2]"), ours = Forest("R#1[A#2]"), theirs = Forest("R#1[A#2,N#5]");
    theirs[0]->children[0]->IconId = std::make_shared<ZTString>("Icon");
    bool changed = false;
    const auto merged = MergeFolderTagDBForests(base, ours, theirs, changed);
    // Both sizes are asserted before the indexing that depends on them.
    ASSERT_EQ(merged.size(), 1u);
    ASSERT_EQ(merged[0]->children.size(), 2u);
    EXPECT_EQ(U8(*merged[0]->children[0]->IconId), "Icon") << "a field theirs changed";
    EXPECT_TRUE(AreSameFolderTagDBTrees(merged, theirs)) << "identifiers and fields as theirs hold them";
    // The counterpart shows that the comparison does tell these forests apart, so the match with
    // theirs carries weight.
    EXPECT_FALSE(AreSameFolderTagDBTrees(merged, ours));
}

} // namespace
