// Folder-tag tree services: the title switch, the built-in folders' titles from the framework package,
// and the stored rows of either side, read from stores that Python's sqlite3 made.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/library/catalog/FolderTagTreeServices.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace packagetest;

namespace {

const ZTString kTagFamily("VANDREL");

// Holds the exclusive side of a folder-tag lock until its input ends.
QV_CHILD_MAIN(FolderTagLockHolder) {
    RegisterProcessLocks(kTagFamily);
    ZTInterProcessLock lock{ZTString(args.at(0).c_str())};
    testkit::ChildSend(lock.TimedLock(false, ZTTimeSecond(int64_t(1000))) ? "held" : "refused");
    testkit::ChildReceive();
    return 0;
}

int32_t g_tagLanguage = 3;
int32_t TagLanguage() { return g_tagLanguage; }

std::string ShowRows(const ZTFolderTagRows& rows) {
    std::string out;
    for (const auto& r : rows)
        out += std::to_string(r->id) + ":" + std::to_string(r->parentId) + "," + std::to_string(r->iconId) + "," +
               U8(r->title) + "," + std::to_string(r->isRoot) + std::to_string(r->isEditable) +
               std::to_string(r->isSystem) + "," + U8(r->uuid) + " ";
    return out;
}

TEST(FolderTagTitles, TheSwitchFollowsTheInterfaceLanguage) {
    EXPECT_EQ(GetFolderTagTitleSwitch(), 1) << "before the first update";
    for (const auto& [language, expected] : {std::pair{2, 1}, std::pair{3, 0}, std::pair{1, 0}, std::pair{2, 1}}) {
        ResetLanguageForTesting();
        SetDefaultLanguage(language);
        UpdateFolderTagTitleLanguage();
        EXPECT_EQ(GetFolderTagTitleSwitch(), expected) << language;
    }
    ResetLanguageForTesting();
}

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
    static std::string Title(const char* text, const char* before = "") {
        ZTString title = U16(before);
        GetBuiltInFolderTitle(title, U16(text));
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
    DestroyResourceManager();
    ZTString title = U16("kept");
    EXPECT_ANY_THROW(GetBuiltInFolderTitle(title, U16("Favorites")));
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
        fs::create_directories(root + "/mdb");
        fs::create_directories(root + "/ddb");
        std::string out;
        ASSERT_EQ(ziptest::Python(R"PY(
import sqlite3, sys
def store(path, rows):
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE TagCloudList (Id INTEGER PRIMARY KEY, ParentId INTEGER, IconId INTEGER, Title TEXT, "
               "IsRoot INTEGER, IsEditable INTEGER, IsSystem INTEGER, Uuid TEXT)")
    db.executemany("INSERT INTO TagCloudList VALUES (?, ?, ?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()
store(sys.argv[1] + "/mdb/MaterialFolderTag.mfta", [(1, 0, 3, "Root", 1, 0, 1, "u-root"), (2, 1, 4, "Tones", 0, 1, 0, "u-tones")])
store(sys.argv[1] + "/ddb/DocumentFolderTag.mfta", [(5, 0, 9, "Books", 1, 1, 0, "u-books")])
)PY", {root}, out), 0) << out;
    }
    void TearDown() override {
        ReleaseProcessLocks();
        w32c::clock::DisableTestClock();
        DestroyDBSourceRegistry();
        PackageTest::TearDown();
    }
};

TEST_F(FolderTagStoreTest, EachSideReadsItsOwnStore) {
    ZTFolderTagRows rows;
    ASSERT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTMaterialManager>()), 1);
    EXPECT_EQ(ShowRows(rows), "1:0,3,Root,101,u-root 2:1,4,Tones,010,u-tones ");
    ASSERT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTDocumentManager>()), 1);
    EXPECT_EQ(ShowRows(rows), "5:0,9,Books,110,u-books ") << "the rows are emptied first";
}

TEST_F(FolderTagStoreTest, NoManagerNoStoreOrNoLockGiveZeroAndLeaveTheRows) {
    ZTFolderTagRows rows = {std::make_shared<SFolderTagTreeDBItem>()};
    EXPECT_EQ(LoadFolderTagTree(rows, std::shared_ptr<ZTMaterialManager>()), 0);
    EXPECT_EQ(LoadFolderTagTree(rows, std::shared_ptr<ZTDocumentManager>()), 0);
    fs::remove(root + "/ddb/DocumentFolderTag.mfta");
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTDocumentManager>()), 0);
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTMaterialManager>(
                                          Win(root + "/mdb/MaterialFolderTag.mfta"), nullptr)),
              0);
    EXPECT_EQ(rows.size(), 1u);
    Write(root + "/ddb/DocumentFolderTag.mfta", "not a database");
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTDocumentManager>()), 0);
}

TEST_F(FolderTagStoreTest, AWriterInAnotherProcessHoldsTheReadOffForTenSeconds) {
    testkit::ChildProcess sibling("FolderTagLockHolder", {"ReadFolderDBProcessLock"});
    ASSERT_EQ(sibling.Expect(), "held");
    ZTFolderTagRows rows;
    const uint64_t start = w32c::clock::MonotonicMs();
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTMaterialManager>()), 0);
    EXPECT_GE(w32c::clock::MonotonicMs() - start, 10000u);
    EXPECT_LT(w32c::clock::MonotonicMs() - start, 11000u);
    // The other side's lock is another one.
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTDocumentManager>()), 1);
    sibling.Send("end");
    EXPECT_EQ(sibling.Wait(), 0);
    EXPECT_EQ(LoadFolderTagTree(rows, std::make_shared<ZTMaterialManager>()), 1);
}

} // namespace
