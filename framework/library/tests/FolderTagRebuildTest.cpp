// Folder-tag trees made anew from the package folders: the material manager's rebuild and the document
// manager's remake, over packages written by the catalog writer.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tests/FolderTagTestKit.h"
#include "framework/settings/ZTPreferenceManager.h"

namespace {

using namespace foldertagtest;

// Writes real packages to disk, has a manager build its folder tree from them, and checks which
// folder tags became folders. Package makes a package and sets its type and tags; the managers
// then walk their root folders, drop the types on the leave-out list and add the first tag of each
// remaining package to a default tree. The two sides end differently: the material rebuild leaves
// the store alone, while the document remake writes it once. A failed remake must leave both store
// and tree unchanged.
class FolderTagRebuildTest : public FolderTagManagersTest {
protected:
    // The base set-up comes first because the paths used here hang on its root folder. The
    // preference folder is named before the preference manager is created, and that manager exists
    // before the two library managers are initialized. Both managers are replaced by ones that
    // look at this test's own package folders.
    void SetUp() override {
        FolderTagManagersTest::SetUp();
        fs::create_directories(root + "/pref");
        SetNamedString(PreferenceFolder.Get(), Win(root + "/pref"));
        CreatePreferenceManager();
        materials = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(materialStore), Win(common), Win(material));
        materials->Initialize();
        documentRoot = root + "/Document";
        fs::create_directories(documentRoot);
        SetNamedString(DocumentFolder.Get(), Win(documentRoot));
        documents = std::make_shared<ZTDocumentManager>(Win(root + "/ddb/CatalogDocument.cmdb"), Win(documentStore),
                                                        Win(documentRoot));
        documents->Initialize();
    }
    // Reverse of the set-up: the library managers go before the preference manager, and the base
    // fixture clears up last.
    void TearDown() override {
        documents.reset();
        materials.reset();
        DestroyPreferenceManager();
        FolderTagManagersTest::TearDown();
    }
    // A package at dir whose own entry has the type and folder tags given.
    void Package(const std::string& dir, const std::string& type, const std::vector<std::string>& tags,
                 int32_t typeCode = 0) {
        // The number runs on across tests in one process, so each package gets its own id: pk1,
        // pk2 and so on.
        static int serial = 0;
        MakePackage(dir, "pk" + std::to_string(++serial), typeCode);
        EditFacts(dir, [&](SCatalogInfo& info) {
            info.type = std::make_shared<ZTString>(U16(type));
            info.folderTags = std::make_shared<ZTStringList>();
            for (const auto& t : tags) info.folderTags->push_back(std::make_shared<ZTString>(U16(t)));
        });
    }
    // The user folders below the material root, in order.
    std::string UserFolders() {
        std::string out;
        for (const auto& top : materials->GetFolderTagTreeRoots().front()->children)
            if (top->IsSystem != 1) out += (out.empty() ? "" : ",") + ShowItems({top});
        return out;
    }
    std::string documentRoot;
};

TEST_F(FolderTagRebuildTest, PackageFoldersAreCollectedDepthFirstSkippingSpecialFoldersUnlessAllAreWanted) {
    // The folder name without its leading slash, d + 1, is also the package's name. Install and
    // install are two folders here, so the test needs a file system that tells case apart.
    for (const char* d : {"/A", "/A/Nested", "/Install/I", "/install/i", "/Update/U"}) MakePackage(material + d, d + 1);
    fs::create_directories(material + "/Plain");
    auto some = std::make_shared<ZTStringList>();
    ZTMaterialManager::CollectPackageFolders(Win(material), some, 0);
    std::string shown;
    for (const auto& p : *some) shown += U8(*p).substr(U8(Win(material)).size()) + ";";
    // Without the flag Install and Update are skipped by exact name, so the lower-case install is
    // still walked. Nested is found although it lies inside package A, and Plain gives nothing as
    // it holds no package. With the flag all five packages are listed.
    EXPECT_EQ(shown, "\\A;\\A\\Nested;\\install\\i;");
    auto all = std::make_shared<ZTStringList>();
    ZTMaterialManager::CollectPackageFolders(Win(material), all, 1);
    EXPECT_EQ(all->size(), 5u);
    std::vector<std::shared_ptr<ZTString>> types;
    List3DItemTypes(types);
    ASSERT_EQ(types.size(), 12u);
    EXPECT_EQ(U8(*types[8]), "3dmodel");
}

TEST_F(FolderTagRebuildTest, TheMaterialTreeIsRebuiltFromTheFirstFolderTagOfEachPackage) {
    Package(material + "/p1", "tone", {"Shared", "Ignored"});
    Package(material + "/p2", "tone", {"Shared"});
    Package(material + "/p3", "tone", {"SHARED"});
    Package(material + "/p4", "character", {"Chars"});
    // This package and the next are characters below folders whose names start with Install.
    // Install2 counts as an install folder as well, so both give no folder, while the character in
    // p4 gives Chars.
    Package(material + "/Install/p5", "character", {"InstalledChars"});
    Package(material + "/Install2/p6", "character", {"Installed2Chars"});
    Package(material + "/p7", "3dmodel", {"Models"});
    Package(material + "/p8", "tone", {});
    // The tag starts with the alternate name of a system folder, so Mine is created inside that
    // folder and is missing from the user folders listed below; the lookup by path finds it.
    Package(material + "/p9", "tone", {Module(0x19001B) + ":Mine"});
    Package(material + "/p10", "tone", {Module(0x180018)});
    int rebuilt = 0;
    boost::signals2::scoped_connection c =
        materials->ConnectEvent(FolderTagsRebuiltEvent.Get(), [&](ZTEvent&) { return ++rebuilt, 0u; });
    auto leaveOut = std::make_shared<ZTStringList>();
    leaveOut->push_back(std::make_shared<ZTString>("3dmodel"));
    ASSERT_EQ(materials->RebuildFolderTagTree(materials, leaveOut, nullptr), 1);
    EXPECT_EQ(rebuilt, 1);
    // In the order the walk meets them; install-folder characters and left-out types give nothing, the
    // alternate path lands below its folder, the root's name makes no folder. "SHARED" is a text of its
    // own but names the same folder, titles being matched ignoring case.
    EXPECT_EQ(UserFolders(), "Shared,Chars");
    EXPECT_TRUE(materials->FindFolderTagItemByPath(U16(Module(0x18001B) + ":Mine")));
    EXPECT_FALSE(materials->FindFolderTagItemByPath(ZTString("Ignored")));
    EXPECT_FALSE(materials->IsWritableOpen());
    EXPECT_EQ(Stored(materialStore), "(none)") << "the rebuild sets the tree; saving is the caller's";
}

TEST_F(FolderTagRebuildTest, MembersOfACatalogOfCatalogsAreReadEvenWhenThePackageIsLeftOut) {
    const std::string dir = material + "/collection";
    // Type code 1 makes a catalog that holds other catalogs. The edit below is aimed at the member
    // "it-col" and not at the package's own entry, so the tag FromMember belongs to the member
    // alone.
    MakePackage(dir, "col", 1);
    EditFacts(
        dir,
        [](SCatalogInfo& info) {
            info.type = std::make_shared<ZTString>("3dmodel");
            info.folderTags = std::make_shared<ZTStringList>();
            info.folderTags->push_back(std::make_shared<ZTString>("FromMember"));
        },
        "it-col");
    auto leaveOut = std::make_shared<ZTStringList>();
    // Leaving out tone drops the package itself, yet its member of type 3dmodel is still read and
    // gives the folder. When 3dmodel is left out too, the folder of the first rebuild must vanish,
    // since each rebuild starts from a new tree.
    leaveOut->push_back(std::make_shared<ZTString>("tone"));
    ASSERT_EQ(materials->RebuildFolderTagTree(materials, leaveOut, nullptr), 1);
    EXPECT_EQ(UserFolders(), "FromMember");
    leaveOut->push_back(std::make_shared<ZTString>("3dmodel"));
    ASSERT_EQ(materials->RebuildFolderTagTree(materials, leaveOut, nullptr), 1);
    EXPECT_EQ(UserFolders(), "") << "a member of a left-out type gives nothing";
}

TEST_F(FolderTagRebuildTest, TheDocumentRemakeStoresTheDefaultsAndTheCollectedPathsOnce) {
    auto doc = [&](const std::string& dir, const std::string& type, const std::vector<std::string>& tags) {
        Package(documentRoot + dir, type, tags);
    };
    doc("/d1", "document", {"Comics:2024", "Other"});
    doc("/d2", "document", {"Comics:2024"});
    doc("/d3", "document", {"comics:2024"});
    // The tag starts with the alternate title of the built-in folder 0x130003. On the document
    // side it leads to no new folder, so Inside must not be found afterwards.
    doc("/d4", "document", {Module(0x140003) + ":Inside"});
    doc("/d5", "skipme", {"Skipped"});
    // The user's folders stored before: the remake replaces them with what the packages hold.
    WriteStore(documentStore, "1|0|" + Module(0x130001) + "|1|1;2|1|OnlyStored|0|0");
    int changed = 0;
    boost::signals2::scoped_connection c = documents->ConnectEvent(
        ZTDocumentManager::FolderTagsChangedEvent.Get(), [&](ZTEvent&) { return ++changed, 0u; });
    auto skip = std::make_shared<ZTStringList>();
    skip->push_back(std::make_shared<ZTString>("skipme"));
    ASSERT_EQ(documents->RemakeFolderTags(documents, skip, nullptr), 1);
    EXPECT_EQ(changed, 1);
    // The text first lists both spellings, then the comparison cuts it at ",comics" and closes the
    // bracket again. The search is case-sensitive and passes over ",Comics", so what is expected
    // is the root with the built-in folder and one Comics[2024].
    const std::string expected = Module(0x130001) + "*[" + Module(0x130003) + "*,Comics[2024],comics[2024]]";
    EXPECT_EQ(Stored(documentStore), expected.substr(0, expected.find(",comics")) + "]")
        << "paths differing in case go to one folder, titles being matched ignoring case";
    EXPECT_TRUE(documents->FindFolderTagByPath(ZTString("Comics:2024")));
    EXPECT_FALSE(documents->FindFolderTagByPath(ZTString("Other"))) << "only the first folder tag counts";
    EXPECT_FALSE(documents->FindFolderTagByPath(ZTString("OnlyStored")));
    EXPECT_FALSE(documents->FindFolderTagByPath(ZTString("Skipped")));
    EXPECT_FALSE(documents->FindFolderTagByPath(ZTString("Inside")));
    EXPECT_EQ(documents->GetFolderTagTrees().size(), 3u) << "with the fixed entries";
    EXPECT_FALSE(documents->IsWritableOpen());
}

TEST_F(FolderTagRebuildTest, ARemakeThatFailsBeforeItsOneWriteLeavesTheStoredFolders) {
    Package(documentRoot + "/d1", "document", {"FromPackage"});
    WriteStore(documentStore, "1|0|" + Module(0x130001) + "|1|1;2|1|UsersOwn|0|0");
    // Loading first puts UsersOwn into the manager's tree as well, so the test can tell that a
    // failed remake keeps the tree in memory and not just the store.
    ASSERT_TRUE(LoadDocumentFolderTagTrees(documents));
    const std::string before = Stored(documentStore);
    // The hook throws while the remake holds the store, before anything is written. The remake has
    // to catch this and report 0. The hook is taken out right after the call, so that later store
    // accesses do not throw too.
    SetFolderTagStoreHeldHook([] { throw std::runtime_error("the store failed"); });
    EXPECT_EQ(documents->RemakeFolderTags(documents, nullptr, nullptr), 0);
    SetFolderTagStoreHeldHook(nullptr);
    EXPECT_EQ(Stored(documentStore), before);
    EXPECT_NE(before.find("UsersOwn"), std::string::npos);
    EXPECT_TRUE(documents->FindFolderTagByPath(ZTString("UsersOwn"))) << "the trees are left as they were";
    EXPECT_FALSE(documents->IsWritableOpen());
}

TEST_F(FolderTagRebuildTest, FolderTagPathsOfDocumentEntries) {
    ZTFolderTagTrees defaults;
    BuildDefaultDocumentFolderTagTrees(defaults);
    documents->SetFolderTagTrees(defaults);
    // The fixed entries come before the root in the list, so index 2 is the root and its first
    // child the built-in folder. The paths returned leave the root out: a folder directly below it
    // has just its own title and alternate title, with no separator.
    auto favorites = documents->GetFolderTagTrees()[2]->children[0];
    ZTString title, alternate;
    ASSERT_EQ(documents->GetFolderTagPaths(favorites, title, alternate), 1);
    EXPECT_EQ(U8(title), Module(0x130003)) << "directly below the root: its own names";
    EXPECT_EQ(U8(alternate), Module(0x140003));
}

} // namespace
