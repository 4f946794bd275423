// Folder-tag tree services: the title switch, the document side's built-in titles from the framework
// package, and the stored trees of either side, read from stores that Python's sqlite3 made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/library/catalog/FolderTagTreeServices.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/CheckerFindings.h"
#include "testkit/ChildProcess.h"
#include "testkit/FolderTagStoreChecker.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// Loads and rewrites folder-tag stores on disk, with a second process holding a lock in one test,
// and checks the title lookups beside them. The title tests go through the language settings and
// the resource manager. The store fixture builds one material and one document store under its
// root; its tests load them into a forest, turn that into one line of text to compare, then
// remove, damage, lock or update the files. Parent and child process both register this family
// before they use the lock named ReadFolderDBProcessLock.
const ZTString kTagFamily("VANDREL");

// Holds the exclusive side of a folder-tag lock until its input ends.
QV_CHILD_MAIN(FolderTagLockHolder) {
    RegisterProcessLocks(kTagFamily);
    ZTInterProcessLock lock{ZTString(args.at(0).c_str())};
    // The answer goes out after the lock attempt has ended, so a parent that has read "held" can
    // rely on the lock being taken.
    testkit::ChildSend(lock.TimedLock(false, ZTTimeSecond(int64_t(1000))) ? "held" : "refused");
    // Blocks while the lock is still in scope. It goes out of scope at the return, so the parent
    // decides how long the lock is held.
    testkit::ChildReceive();
    return 0;
}

int32_t g_tagLanguage = 3;
int32_t TagLanguage() { return g_tagLanguage; }

// Writes a node as title, icon, the root, editable and system digits and the first four uuid
// digits, then calls itself for the children in brackets. A root that is a system tag but not
// editable, with a uuid starting a0 a1, gives "Root,All,101,a0a1[]". Siblings follow one another
// without a separator. Title, IconId and Uuid are dereferenced, so a node must have all three.
std::string ShowTrees(const ZTFolderTagDBTrees& forest) {
    std::string out;
    for (const auto& n : forest) {
        ZTString text;
        n->Uuid->ToString(text);
        out += U8(*n->Title) + "," + U8(*n->IconId) + "," + std::to_string(n->IsRoot) + std::to_string(n->IsEditable) +
               std::to_string(n->IsSystem) + "," + U8(text).substr(0, 4) + "[" + ShowTrees(n->children) + "]";
    }
    return out;
}

TEST(FolderTagTitles, TheSwitchFollowsTheInterfaceLanguage) {
    EXPECT_EQ(GetFolderTagTitleSwitch(), 1) << "before the first update";
    // Language 2 comes first and last: 1 is also the value before any update, so only the last
    // pair shows that the switch returns to 1 after it was 0.
    for (const auto& [language, expected] : {std::pair{2, 1}, std::pair{3, 0}, std::pair{1, 0}, std::pair{2, 1}}) {
        ResetLanguageForTesting();
        SetDefaultLanguage(language);
        UpdateFolderTagTitleLanguage();
        EXPECT_EQ(GetFolderTagTitleSwitch(), expected) << language;
    }
    ResetLanguageForTesting();
}

// The language callback is installed before the resource manager is created and removed after it
// is destroyed, so the manager does not outlive its language source.
class BuiltInTitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(&TagLanguage);
        ZTResourceManager::Create();
    }
    void TearDown() override {
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
    }
    // The title starts out as the before text, so a lookup without a match shows up as that text
    // coming back.
    static std::string Title(const char* text, const char* before = "") {
        ZTString title = U16(before);
        GetDocumentFolderTitleFromAlternate(title, U16(text));
        return U8(title);
    }
};

TEST_F(BuiltInTitleTest, AlternativeTitlesGiveTheTitlesOfTheirPosition) {
    EXPECT_EQ(Title("Materials"), "素材");
    EXPECT_EQ(Title("Favorites"), "お気に入り");
    EXPECT_EQ(Title("Downloads", "old"), "ダウンロード");
    // Case and blanks count; no match leaves what the title held.
    EXPECT_EQ(Title("favorites"), "");
    EXPECT_EQ(Title("Favorites "), "");
    EXPECT_EQ(Title("Nothing", "kept"), "kept");
    EXPECT_EQ(Title("お気に入り", "kept"), "kept") << "a title is no alternative title";
}

TEST_F(BuiltInTitleTest, WithoutThePackageTheCallThrowsAndTheTitleStays) {
    // TearDown destroys the manager a second time after this, so DestroyResourceManager has to
    // accept a call when there is none.
    DestroyResourceManager();
    ZTString title = U16("kept");
    EXPECT_ANY_THROW(GetDocumentFolderTitleFromAlternate(title, U16("Favorites")));
    EXPECT_EQ(U8(title), "kept");
}

class FolderTagStoreTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        dbtest::RegisterPlainSources();
        w32c::clock::EnableTestClock();
        ForgetInterProcessFolderForTests();
        RegisterProcessLocks(kTagFamily);
        SetNamedString(MaterialDBFolder.Get(), Win(root + "/mdb"));
        SetNamedString(DocumentDBFolder.Get(), Win(root + "/ddb"));
        // sqlite3.connect creates a missing file but not a missing folder, so both folders must
        // exist before the script runs.
        fs::create_directories(root + "/mdb");
        fs::create_directories(root + "/ddb");
        std::string out;
        // Rows 2 and 3 name row 1 as their parent and a None parent marks a root, so the material
        // store reads as Root with Tones and Brushes below it. The uuid bytes run upwards from a
        // different start in each row, which makes the first four digits enough to tell the rows
        // apart.
        ASSERT_EQ(ziptest::Python(R"PY(
import sqlite3, sys
def store(path, rows):
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE TagCloudList (_ZT_ID INTEGER PRIMARY KEY, ParentId INTEGER, Title TEXT, "
               "IsRoot INTEGER, IsEditable INTEGER, IsSystem INTEGER, IconId TEXT, Uuid BLOB)")
    db.executemany("INSERT INTO TagCloudList VALUES (?, ?, ?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()
store(sys.argv[1] + "/mdb/MaterialFolderTag.mfta", [(1, None, "Root", 1, 0, 1, "All", bytes(range(0xa0, 0xb0))),
    (2, 1, "Tones", 0, 1, 0, "", bytes(range(0xb0, 0xc0))), (3, 1, "Brushes", 0, 1, 0, "", bytes(range(16)))])
store(sys.argv[1] + "/ddb/DocumentFolderTag.mfta", [(5, None, "Books", 1, 1, 0, "All", bytes(range(0xc0, 0xd0)))])
)PY", {root}, out), 0) << out;
    }
    // A single reason given through LeaveStoresNotWhole skips the check for both stores, not just
    // the one it names.
    void TearDown() override {
        // The stores a test left are whole, unless it says by name why they may not be.
        if (m_storesNotWhole.empty()) {
            for (const char* store : {"/mdb/MaterialFolderTag.mfta", "/ddb/DocumentFolderTag.mfta"})
                EXPECT_EQ(testkit::JoinedFindings(testkit::CheckFolderTagStore(root + store), "\n  "), "")
                    << "the folder-tag store the test left is not whole";
        }
        ReleaseProcessLocks();
        w32c::clock::DisableTestClock();
        DestroyDBSourceRegistry();
        PackageTest::TearDown();
    }
    // The stores the test leaves are not checked, for the reason given.
    void LeaveStoresNotWhole(const char* why) { m_storesNotWhole = why; testkit::NoteLeftNotWhole(why); }

private:
    std::string m_storesNotWhole;
};

TEST_F(FolderTagStoreTest, EachSideReadsItsOwnStore) {
    ZTFolderTagDBTrees forest;
    ASSERT_EQ(LoadFolderTagTree(forest, std::make_shared<ZTMaterialManager>()), 1);
    EXPECT_EQ(ShowTrees(forest), "Root,All,101,a0a1[Tones,,010,b0b1[]Brushes,,010,0001[]]");
    // The same forest is passed again on purpose: had the load appended, Root would still stand
    // before Books in the text.
    ASSERT_EQ(LoadFolderTagTree(forest, std::make_shared<ZTDocumentManager>()), 1);
    EXPECT_EQ(ShowTrees(forest), "Books,All,110,c0c1[]") << "the forest is emptied first";
}

TEST_F(FolderTagStoreTest, NoManagerNoStoreOrNoLockGiveZeroAndLeaveTheForest) {
    // One default item serves as a marker. A refused load that emptied or refilled the forest
    // would change the size checked below.
    ZTFolderTagDBTrees rows = {std::make_shared<SFolderTagTreeDBItem>()};
    EXPECT_EQ(LoadFolderTagTree(rows, std::shared_ptr<ZTMaterialManager>()), 0);
    EXPECT_EQ(LoadFolderTagTree(rows, std::shared_ptr<ZTDocumentManager>()), 0);
    fs::remove(root + "/ddb/DocumentFolderTag.mfta");
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTDocumentManager>()), 0);
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTMaterialManager>(
                                          Win(root + "/mdb/MaterialFolderTag.mfta"), nullptr)),
              0);
    EXPECT_EQ(rows.size(), 1u);
    Write(root + "/ddb/DocumentFolderTag.mfta", "not a database");
    // The text file stays at the document path until TearDown, whose check would otherwise report
    // it.
    LeaveStoresNotWhole("a file that is no database stands at the document store");
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTDocumentManager>()), 0);
    // A store whose table holds no tree has nothing to give either.
    std::string out;
    ASSERT_EQ(ziptest::Python("import sqlite3, sys\n"
                              "db = sqlite3.connect(sys.argv[1])\n"
                              "db.execute('DELETE FROM TagCloudList')\n"
                              "db.commit()\n",
                              {root + "/mdb/MaterialFolderTag.mfta"}, out),
              0)
        << out;
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTMaterialManager>()), 0);
}

TEST_F(FolderTagStoreTest, AWriterInAnotherProcessHoldsTheReadOffForTenSeconds) {
    testkit::ChildProcess sibling("FolderTagLockHolder", {"ReadFolderDBProcessLock"});
    // Waiting for the answer ensures that the lock is taken before the start time is read.
    ASSERT_EQ(sibling.Expect(), "held");
    ZTFolderTagDBTrees rows;
    const uint64_t start = w32c::clock::MonotonicMs();
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTMaterialManager>()), 0);
    // The load has to wait the full ten seconds before it gives up, and the upper bound leaves one
    // second for the rest of the call.
    EXPECT_GE(w32c::clock::MonotonicMs() - start, 10000u);
    EXPECT_LT(w32c::clock::MonotonicMs() - start, 11000u);
    // The other side's lock is another one.
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTDocumentManager>()), 1);
    sibling.Send("end");
    // The child's exit is awaited before the next load, so its lock is gone by then and the load
    // succeeds.
    EXPECT_EQ(sibling.Wait(), 0);
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTMaterialManager>()), 1);
}

// Only a file that is no database is written over; a store another program holds is left as it is and
// nothing is changed.
TEST_F(FolderTagStoreTest, AnUpdateReplacesOnlyAFileThatIsNoDatabase) {
    dbtest::NoBusyWait quick;
    const std::string path = root + "/mdb/MaterialFolderTag.mfta";
    const std::string kept = "Root\nTones\nBrushes\n";
    struct Case {
        const char* name;
        // When set, a second connection holds the store during the update; the update must then
        // return false without calling the callback.
        bool busy;
        const char* content;  // written over the store when not null
        bool updated;
        std::string titlesAfter;
    };
    const Case cases[] = {
        {"busy", true, nullptr, false, kept},
        {"no database", false, "not a database at all, long enough for a header", true, "Fresh\n"},
        {"readable", false, nullptr, true, "Fresh\n"},
    };
    auto lock = MakeFolderTagLock(ZTString("ReadFolderDBProcessLock"));
    ASSERT_TRUE(lock);
    fs::copy_file(path, path + ".first");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the untouched copy, because an earlier one may have left the store
        // holding only Fresh.
        fs::copy_file(path + ".first", path, fs::copy_options::overwrite_existing);
        if (c.content) Write(path, c.content);
        std::unique_ptr<testkit::Sqlite3Holder> holder;
        if (c.busy) {
            holder = std::make_unique<testkit::Sqlite3Holder>(path);
            ASSERT_TRUE(holder->IsHeld());
        }
        int calls = 0;
        // The callback replaces the whole forest and returns true to have it stored. Clearing it
        // first is why the readable case ends with Fresh alone and not with Fresh after the three
        // old titles.
        const bool done = UpdateFolderTagStore(Win(path), lock.get(), true, [&](ZTFolderTagDBTrees& forest, bool) {
            ++calls;
            forest.clear();
            forest.push_back(NewUserFolderTagDBItem(ZTString("Fresh")));
            return true;
        });
        // The holder lets go before the titles are read back, so the reads below do not meet its
        // lock.
        holder.reset();
        EXPECT_EQ(done, c.updated);
        EXPECT_EQ(calls, c.updated ? 1 : 0);
        EXPECT_EQ(testkit::Sqlite3(path, "SELECT Title FROM TagCloudList ORDER BY _ZT_ID;\n"), c.titlesAfter);
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckFolderTagStore(path), "\n  "), "") << "the store after it";
    }
}

} // namespace
