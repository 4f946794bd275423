// Names of the built-in material folders in their three forms, the folders materials are filed into,
// and the adding of folders to the stored trees of both sides: paths, ensured paths, import folders and
// the folder trees of disk folders.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/library/catalog/FolderTagTreeServices.h"
#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tags/FolderTagTreeLookups.h"
#include "framework/library/tags/MaterialFolderNames.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/library/tests/FolderTagTestKit.h"

namespace {

using namespace foldertagtest;

// Checks how folder names and ids turn into paths, and how those paths become folders in memory
// and in the stores. The earlier tests need no store: they compare results with texts read by id
// through Module, where 0x18, 0x19 and 0x1A ids with the same low digits are the title, the
// alternate name and the web name of one folder. The later tests share a pattern: build a default
// tree, set it on a manager, sync it so that a store exists, add folders, then compare the tree
// and the store as short texts such as "Root[A[B]]", where a star marks a system folder.
class FolderTagNamesTest : public FolderTagManagersTest {};

// The ids of a case are joined with ":" from the outermost folder down, so kind 1 expects the text
// of 0x18001B, a colon and the text of 0x180024. The whole path is held in the title and the tag's
// own path stays empty. A kind outside the table, such as 11 or -1, must leave the pointer null.
TEST_F(FolderTagNamesTest, KindFoldersAndDownloadFolders) {
    const struct {
        int32_t kind;
        std::vector<uint32_t> ids;
    } cases[] = {{0, {0x18001B}}, {1, {0x18001B, 0x180024}}, {5, {0x18003E, 0x180044}},
                 {7, {0x180059, 0x18005A}}, {10, {0x180063, 0x180068}}, {11, {}}, {-1, {}}};
    for (const auto& c : cases) {
        std::shared_ptr<ZTFolderTagCloudItem> tag;
        GetMaterialKindFolderTag(tag, materials, c.kind);
        if (c.ids.empty()) {
            EXPECT_FALSE(tag) << c.kind;
            continue;
        }
        ASSERT_TRUE(tag) << c.kind;
        std::string expected;
        for (uint32_t id : c.ids) expected += (expected.empty() ? "" : ":") + Module(id);
        EXPECT_EQ(U8(tag->GetTitle()), expected) << c.kind;
        EXPECT_EQ(tag->GetPath().GetLength(), 0);
    }
    std::shared_ptr<ZTFolderTagCloudItem> tag;
    GetMaterialKindFolderTag(tag, nullptr, 0);
    EXPECT_FALSE(tag) << "no manager";
    ZTString title;
    GetMaterialDownloadFolderTitle(title);
    EXPECT_EQ(U8(title), Module(0x180085));
    GetMaterialDownloadSubfolderTitle(title);
    EXPECT_EQ(U8(title), Module(0x18008C));
}

// Ties the run of full-path texts to the walk order of the default tree: entry i must have text
// 0x18008E + i as its title path and 0x19008E + i as its alternate path, so the last of the 108
// entries, i = 107, uses 0x1800F9 and 0x1900F9. Adding, removing or moving a default folder shifts
// every later entry, so both runs of texts and the count have to change with it.
TEST_F(FolderTagNamesTest, TheFullPathTextsAreThePathsOfTheDefaultTree) {
    ZTFolderTagTrees trees;
    BuildDefaultMaterialFolderTagTrees(trees);
    ZTFolderTagTrees entries;
    CollectFolderTagItems(trees.front(), entries);
    ASSERT_EQ(entries.size(), 108u);
    for (size_t i = 0; i < entries.size(); ++i) {
        ZTString title, alternate;
        ASSERT_EQ(GetFolderTagPathsIn(trees, entries[i], title, alternate), 1);
        EXPECT_EQ(Module(0x18008E + uint32_t(i)), U8(title)) << i;
        EXPECT_EQ(Module(0x19008E + uint32_t(i)), U8(alternate)) << i;
    }
}

// Kind 4 is the root's name, 1 a path holding a known title path, 2 one that starts with an
// alternate path, and 3 any other path in the table. A match has to end at a colon or at the end
// of the text, which is why the alternate name followed by "ful" is kind 3. For kind 2 just the
// matched start is replaced: in the download case the first title changes and the subfolder keeps
// its alternate title.
TEST_F(FolderTagNamesTest, PathsAreClassifiedAndAlternatePathsRewrittenOnlyFromTheirStart) {
    const std::string color = Module(0x18001B), colorAlt = Module(0x19001B);
    const struct {
        std::string path;
        int32_t kind;
        std::string rewritten;  // for kind 2
    } cases[] = {
        {Module(0x180018), 4, ""},
        {Module(0x190018), 4, "" /* the root's alternate name is the root, not a folder */},
        {color, 1, ""},
        {color + ":" + Module(0x18001C) + ":Mine", 1, ""},
        {"Mine:" + color, 1, "" /* a title path anywhere in the text */},
        {colorAlt, 2, color},
        {colorAlt + ":Mine", 2, color + ":Mine"},
        {Module(0x190085) + ":" + Module(0x19008C), 2, Module(0x180085) + ":" + Module(0x19008C)},
        {"My" + colorAlt + ":Stuff", 3, "" /* holds an alternate path, but not from the start */},
        {colorAlt + "ful", 3, "" /* a longer name, not the folder */},
        {"Mine", 3, ""},
    };
    for (const auto& c : cases) {
        // The preset text shows whether the call wrote to its output: it has to survive for kinds
        // 1, 3 and 4, and be replaced for kind 2.
        ZTString out("untouched");
        EXPECT_EQ(ClassifyMaterialFolderTagPath(out, U16(c.path)), c.kind) << c.path;
        EXPECT_EQ(U8(out), c.kind == 2 ? c.rewritten : "untouched") << c.path;
        ZTString normal("untouched");
        EXPECT_EQ(NormalizeFolderTag(normal, U16(c.path)), c.kind);
    }
}

// Both maps are keyed by web names: the first by a single folder name, the second by the whole
// path below the root. Two folders may share a web name, so the name map cannot tell them apart,
// while the path map can because their parents are part of the key.
TEST_F(FolderTagNamesTest, NameMapsLeadFromTheWebNamesToTheAlternateNames) {
    ZTFolderNameMap names, paths;
    GetMaterialFolderNameMaps(names, paths);
    auto at = [](const ZTFolderNameMap& map, const std::string& key) {
        auto it = map.find(U16(key));
        return it == map.end() ? std::string("(none)") : U8(it->second);
    };
    EXPECT_EQ(at(names, Module(0x1A0018)), Module(0x190018));
    EXPECT_EQ(at(paths, Module(0x1A0018)), Module(0x190018)) << "the root's path is its own name";
    EXPECT_EQ(at(names, Module(0x1A0027)), Module(0x190027)) << "the fourth folder below the first top folder";
    EXPECT_EQ(at(paths, Module(0x1A001B) + ":" + Module(0x1A0027)), Module(0x19001B) + ":" + Module(0x190027));
    EXPECT_EQ(at(paths, Module(0x1A0028) + ":" + Module(0x1A002D) + ":" + Module(0x1A002E)),
              Module(0x190028) + ":" + Module(0x19002D) + ":" + Module(0x19002E));
    // One web name for two folders: one entry in the name map, both paths in the path map.
    ASSERT_EQ(Module(0x1A004A), Module(0x1A0051));
    EXPECT_EQ(names.count(U16(Module(0x1A004A))), 1u);
    EXPECT_EQ(at(paths, Module(0x1A003E) + ":" + Module(0x1A004F) + ":" + Module(0x1A0051)),
              Module(0x19003E) + ":" + Module(0x19004F) + ":" + Module(0x190051));
    EXPECT_EQ(at(names, Module(0x1A0085)), "(none)") << "the download folder is not walked";
    // A second call into fresh maps must give as many entries as the first, so the result does not
    // depend on a call made before.
    ZTFolderNameMap again, againPaths;
    GetMaterialFolderNameMaps(again, againPaths);
    EXPECT_EQ(again.size(), names.size());
    EXPECT_EQ(againPaths.size(), paths.size());

    // Each pair holds a child's alternate-name id and then its web-name id. The same vector is
    // passed to all three calls, so the function has to drop the old content: the three pairs of
    // the first call must be gone when an id without listed children is asked for. The root id
    // 0x190018 gives an empty list too.
    std::vector<std::pair<uint32_t, uint32_t>> kids;
    GetMaterialFolderChildIds(kids, 0x19002D);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0], std::make_pair(0x19002Eu, 0x1A002Eu));
    GetMaterialFolderChildIds(kids, 0x190085);
    EXPECT_TRUE(kids.empty());
    GetMaterialFolderChildIds(kids, 0x190018);
    EXPECT_TRUE(kids.empty());

    // The separator goes in only when the path already has text: "A" on an empty path gives "A",
    // and "B" after it gives "A:B".
    ZTString path;
    AppendFolderTagPathComponent(ZTString("A"), path);
    AppendFolderTagPathComponent(ZTString("B"), path);
    EXPECT_EQ(U8(path), "A:B");
}

TEST_F(FolderTagNamesTest, TheLanguageSwitchPicksStoredTitlesForTheJapaneseInterface) {
    // The language is state outside the fixture, so it is reset before each setting and once more
    // at the end, to keep this test's choice from reaching the tests after it.
    ResetLanguageForTesting();
    SetDefaultLanguage(3);
    SetFolderTagTitleLanguageSwitch();
    EXPECT_EQ(GetFolderTagTitleSwitch(), 0);
    ResetLanguageForTesting();
    SetDefaultLanguage(2);
    SetFolderTagTitleLanguageSwitch();
    EXPECT_EQ(GetFolderTagTitleSwitch(), 1);
    ResetLanguageForTesting();
}

TEST_F(FolderTagNamesTest, PathsAreAddedLevelByLevelReadingAlternateTitlesOnTheMaterialSide) {
    auto root = NewUserFolderTagDBItem(ZTString("Root"));
    root->children.push_back(NewUserFolderTagDBItem(ZTString("A")));
    // The lower-case "a" matches the existing "A", which keeps its spelling, so only "B" is
    // created. An empty path is refused with false.
    EXPECT_TRUE(AddDocumentFolderTagPath(root, ZTString("a:B")));
    EXPECT_EQ(ShowDB({root}), "Root[A[B]]") << "the first level exists, one folder made";
    EXPECT_FALSE(AddDocumentFolderTagPath(root, ZTString()));

    ZTFolderTagTrees defaults;
    BuildDefaultMaterialFolderTagTrees(defaults);
    ZTFolderTagDBTrees stored;
    MaterialFolderTagDBTreesOf(stored, defaults);
    // The first piece is the alternate title of a folder that the tree stores under its normal
    // title. The material side has to recognise it, otherwise a seventh folder would appear beside
    // the six below the root.
    ASSERT_TRUE(AddMaterialFolderTagPath(stored.front(), U16(Module(0x19001B) + ":Mine"), ZTString()));
    auto color = FindFolderTagDBChild(*stored.front(), U16(Module(0x18001B)));
    ASSERT_TRUE(color);
    EXPECT_TRUE(FindFolderTagDBChild(*color, ZTString("Mine"))) << "filed below the folder its alternate title names";
    EXPECT_EQ(stored.front()->children.size(), 6u) << "no folder made for the alternate title";
}

// Empty pieces between, before or after separators are dropped and the other pieces close up:
// "a:::b" splits into a, two empty pieces and b, and gives b directly below a. Both sides must
// agree. A path with nothing but separators returns false and leaves the tree as it was.
TEST_F(FolderTagNamesTest, AnEmptyPieceOfAPathMakesNoFolder) {
    const struct {
        const char* path;
        const char* shape;
    } cases[] = {
        {"Shelf::x", "Root[Shelf[x]]"},
        {":Shelf", "Root[Shelf]"},
        {"Shelf:", "Root[Shelf]"},
        {"a:::b", "Root[a[b]]"},
    };
    for (const auto& c : cases) {
        auto documentRoot = NewUserFolderTagDBItem(ZTString("Root"));
        EXPECT_TRUE(AddDocumentFolderTagPath(documentRoot, ZTString(c.path))) << c.path;
        EXPECT_EQ(ShowDB({documentRoot}), c.shape) << c.path;
        auto materialRoot = NewUserFolderTagDBItem(ZTString("Root"));
        EXPECT_TRUE(AddMaterialFolderTagPath(materialRoot, ZTString(c.path), ZTString())) << c.path;
        EXPECT_EQ(ShowDB({materialRoot}), c.shape) << c.path;
    }
    auto root = NewUserFolderTagDBItem(ZTString("Root"));
    EXPECT_FALSE(AddDocumentFolderTagPath(root, ZTString(":"))) << "only separators make no folder";
    EXPECT_EQ(ShowDB({root}), "Root");
}

TEST_F(FolderTagNamesTest, PathsAddedTogetherFindTheFoldersMadeBeforeThemInAnyCase) {
    // One batch: a later path finds the folders an earlier one made, and those the tree held, case folded.
    EXPECT_FALSE(AddDocumentFolderTagPaths(documents, {})) << "no store yet";
    ZTFolderTagTrees defaults;
    BuildDefaultDocumentFolderTagTrees(defaults);
    documents->SetFolderTagTrees(defaults);
    // The sync is what creates the store from the trees just set; adding paths fails before it and
    // works after it.
    SyncDocumentFolderTagTrees(documents, false, true);
    // Traced in order: the first text makes Comics and 2024, the second finds Comics and makes
    // 2025, the third finds both and makes x, the fourth makes Other and the last adds Y below it.
    // The spelling of the first maker is kept.
    const char* texts[] = {"Comics:2024", "comics:2025", "COMICS:2024:x", "Other", "other:Y"};
    ZTStringList paths;
    for (const char* text : texts) paths.push_back(std::make_shared<ZTString>(text));
    ASSERT_TRUE(AddDocumentFolderTagPaths(documents, paths));
    EXPECT_EQ(Stored(documentStore),
              Module(0x130001) + "*[" + Module(0x130003) + "*,Comics[2024[x],2025],Other[Y]]");

    // A disk folder whose sub-folders differ only in case, below a tree folder of another case.
    const std::string disk = root + "/Twins";
    // On a file system that tells case apart these are two top folders, Set and set, and two
    // folders A and a inside Set. All must merge: both top folders go into the existing SET, and
    // the content of A and a into one folder.
    for (const char* d : {"/Set/A/Deep", "/Set/a/Other", "/set/B"}) fs::create_directories(disk + d);
    auto parent = NewUserFolderTagDBItem(ZTString("Parent"));
    parent->children.push_back(NewUserFolderTagDBItem(ZTString("SET")));
    ASSERT_TRUE(AddFolderTagsFromDiskFolder(parent, Win(disk), nullptr, false, true));
    EXPECT_EQ(ShowDB({parent}), "Parent[SET[A[Deep,Other],B]]");
}

TEST_F(FolderTagNamesTest, AddingPathsToAStoreAppliesAllOrNothing) {
    // Document side: no store, no adding.
    ZTStringList paths{std::make_shared<ZTString>("Comics:2024"), std::make_shared<ZTString>()};
    EXPECT_FALSE(AddDocumentFolderTagPaths(documents, paths));
    ZTFolderTagTrees defaults;
    BuildDefaultDocumentFolderTagTrees(defaults);
    documents->SetFolderTagTrees(defaults);
    SyncDocumentFolderTagTrees(documents, false, true);
    EXPECT_FALSE(AddDocumentFolderTagPaths(documents, paths)) << "the second path is empty";
    EXPECT_FALSE(documents->FindFolderTagByPath(ZTString("Comics")));
    EXPECT_EQ(Stored(documentStore), Module(0x130001) + "*[" + Module(0x130003) + "*]");
    paths.pop_back();
    EXPECT_TRUE(AddDocumentFolderTagPaths(documents, paths));
    EXPECT_TRUE(documents->FindFolderTagByPath(ZTString("comics:2024")));
    EXPECT_EQ(Stored(documentStore), Module(0x130001) + "*[" + Module(0x130003) + "*,Comics[2024]]");

    // Material side: an unreadable store starts from the default tree.
    EXPECT_TRUE(AddMaterialFolderTagPaths(materials, {std::make_shared<ZTString>("Mine:Deeper")}));
    EXPECT_TRUE(materials->FindFolderTagItemByPath(ZTString("Mine:Deeper")));
    EXPECT_NE(Stored(materialStore).find("Mine[Deeper]"), std::string::npos);
}

TEST_F(FolderTagNamesTest, EnsuringPathsOnBothSides) {
    // The counter is declared before the connection, so the connection is destroyed first and no
    // event can reach a counter that is gone. The comma expression counts the event and returns 0
    // from the handler.
    int changed = 0;
    boost::signals2::scoped_connection c = documents->ConnectEvent(
        ZTDocumentManager::FolderTagsChangedEvent.Get(), [&](ZTEvent&) { return ++changed, 0u; });
    // Starts as true so that the false expected below must have been written by the call.
    bool added = true;
    // The path being edited is left alone, in any case, without reading the store (there is none).
    documents->SetEditingFolderTagPath(ZTString("Jobs:Done"));
    EXPECT_TRUE(EnsureDocumentFolderTagPath(added, documents, U16(Module(0x130001)), ZTString("JOBS:done")));
    EXPECT_FALSE(added);
    documents->SetEditingFolderTagPath(ZTString());
    // With the edited path cleared the call needs the store, and as none exists yet it fails.
    EXPECT_FALSE(EnsureDocumentFolderTagPath(added, documents, U16(Module(0x130001)), ZTString("Jobs:Done")));

    // Rows are separated by semicolons and begin with id, parent id (0 for the root) and title.
    // The fourth field is what the shape texts show as a star: 1 for the first two rows, 0 for
    // Jobs.
    WriteStore(documentStore, "1|0|" + Module(0x130001) + "|1|1;2|1|" + Module(0x130003) + "|1|0;3|1|Jobs|0|0");
    // Finds the stored Jobs in spite of its case and adds Done in the manager's tree, with one
    // change event. The store still shows Jobs without children, so keeping the new folder takes a
    // separate save.
    EXPECT_TRUE(EnsureDocumentFolderTagPath(added, documents, U16(Module(0x130001)), ZTString("jobs:Done")));
    EXPECT_TRUE(added);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(documents->FindFolderTagByPath(ZTString("Jobs:Done")));
    EXPECT_EQ(Stored(documentStore), Module(0x130001) + "*[" + Module(0x130003) + "*,Jobs]") << "not stored here";
    EXPECT_FALSE(EnsureDocumentFolderTagPath(added, documents, ZTString("Nowhere"), ZTString("X")));

    // Material downloads: the marker folder stands first below "Download".
    ZTString download;
    GetMaterialDownloadFolderTitle(download);
    // Each pass starts again from the default tree, so the two placements do not affect each
    // other. Without the flag New goes before the marker folder, with it right behind.
    for (const bool afterMarker : {false, true}) {
        ZTFolderTagTrees defaults;
        BuildDefaultMaterialFolderTagTrees(defaults);
        materials->SetFolderTagTrees(defaults);
        SyncMaterialFolderTagTrees(materials, false, true);
        ASSERT_TRUE(EnsureMaterialFolderTagPath(added, materials, download, ZTString("New:Inner"), false, afterMarker));
        EXPECT_TRUE(added);
        auto folder = materials->FindFolderTagItemByPath(download);
        ASSERT_TRUE(folder);
        EXPECT_EQ(ShowItems(folder->children), afterMarker ? Module(0x18008C) + "*,New[Inner]"
                                                           : "New[Inner]," + Module(0x18008C) + "*");
        // With the marker no longer first, a further folder goes first whatever the flag.
        SyncMaterialFolderTagTrees(materials, false, true);
        ASSERT_TRUE(EnsureMaterialFolderTagPath(added, materials, download, ZTString("Later"), false, true));
        folder = materials->FindFolderTagItemByPath(download);
        // Only the first pass has moved the marker from first place: its children are New and then
        // the marker, so Later must lead although the flag is now true. Searching backwards from
        // position 0 is a test that the text starts with "Later,New".
        if (!afterMarker) {
            EXPECT_EQ(ShowItems(folder->children).rfind("Later,New", 0), 0u);
        }
    }
}

TEST_F(FolderTagNamesTest, ImportFoldersAreMadeOnce) {
    ZTFolderTagTrees defaults;
    BuildDefaultMaterialFolderTagTrees(defaults);
    materials->SetFolderTagTrees(defaults);
    EXPECT_FALSE(AddImportFolderTags(materials, 0x180087)) << "no store yet";
    SyncMaterialFolderTagTrees(materials, false, true);
    ASSERT_TRUE(AddImportFolderTags(materials, 0x180087));
    auto source = materials->FindFolderTagItemByPath(U16(Module(0x180087)));
    ASSERT_TRUE(source);
    const std::string made = ShowItems(source->children);
    EXPECT_EQ(made, Module(0x18008B) + "," + Module(0x180017) + "," + Module(0x180019) + "," + Module(0x18001A));
    // Syncing between the two calls puts the folders just made into the store, so the second call
    // meets them there and must add none.
    SyncMaterialFolderTagTrees(materials, false, true);
    ASSERT_TRUE(AddImportFolderTags(materials, 0x180087));
    source = materials->FindFolderTagItemByPath(U16(Module(0x180087)));
    EXPECT_EQ(ShowItems(source->children), made) << "nothing made the second time";
    ASSERT_TRUE(AddImportFolderTags(materials, 0x180089));
    EXPECT_TRUE(materials->FindFolderTagItemByPath(U16(Module(0x180089))));
}

TEST_F(FolderTagNamesTest, DiskFoldersBecomeFolderTagsExceptLeavesAndObjectFolders) {
    const std::string disk = root + "/Collection";
    // Objects and objects must be two folders on disk, so this needs a file system that tells case
    // apart. Object and Objects are left out together with what is below them, while the
    // lower-case objects becomes a folder, so that comparison is exact.
    for (const char* d : {"/Set/Object/Inner", "/Set/Objects", "/Set/objects", "/Set/Kept/Deep", "/Leaf/Below"})
        fs::create_directories(disk + d);
    std::ofstream(disk + "/Leaf/model.mark") << "x";
    // Here the marker is a file extension: model.mark makes Leaf a leaf, and neither Leaf nor
    // Below becomes a folder. The disk folder passed in gives no folder of its own; its
    // sub-folders go directly below Parent.
    ZTFolderMarkerList markers{std::make_shared<ZTString>("mark")};
    auto parent = NewUserFolderTagDBItem(ZTString("Parent"));
    ASSERT_TRUE(AddFolderTagsFromDiskFolder(parent, Win(disk), &markers, false, true));
    EXPECT_EQ(ShowDB({parent}), "Parent[Set[Kept[Deep],objects]]");
    // By name, the marker file must be named so.
    auto byName = NewUserFolderTagDBItem(ZTString("Parent"));
    // With the by-name flag set the marker is compared with the whole file name, ignoring case, so
    // MODEL.MARK matches model.mark. This time the start folder itself is the leaf.
    ZTFolderMarkerList names{std::make_shared<ZTString>("MODEL.MARK")};
    ASSERT_TRUE(AddFolderTagsFromDiskFolder(byName, Win(disk + "/Leaf"), &names, true, false));
    EXPECT_EQ(ShowDB({byName}), "Parent") << "a leaf adds nothing, not even its sub-folders";
    EXPECT_FALSE(AddFolderTagsFromDiskFolder(byName, Win(root + "/Missing"), &names, true, false));
    EXPECT_FALSE(AddFolderTagsFromDiskFolder(nullptr, Win(disk), &names, true, false));

    // Into the material tree below a folder tag that the titles name.
    ZTFolderTagTrees defaults;
    BuildDefaultMaterialFolderTagTrees(defaults);
    materials->SetFolderTagTrees(defaults);
    SyncMaterialFolderTagTrees(materials, false, true);
    // The list holds one title per level, outermost first, and not a joined path; the disk folders
    // land below the folder that the last title names. If the titles lead to no folder, the import
    // returns false.
    ZTStringList titles{std::make_shared<ZTString>(U16(Module(0x180063))),
                        std::make_shared<ZTString>(U16(Module(0x180069)))};
    ASSERT_TRUE(ImportDiskFolderIntoMaterialFolderTags(materials, titles, Win(disk), &markers, false));
    EXPECT_TRUE(materials->FindFolderTagItemByPath(U16(Module(0x180063) + ":" + Module(0x180069) + ":Set:Kept")));
    ZTStringList missing{std::make_shared<ZTString>("Nothing")};
    EXPECT_FALSE(ImportDiskFolderIntoMaterialFolderTags(materials, missing, Win(disk), &markers, false));
}

} // namespace
