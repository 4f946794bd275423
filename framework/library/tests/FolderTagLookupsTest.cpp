// Lookups, paths and small edits of the in-memory folder-tag trees, through both managers, which share
// one body for each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/FolderTagTreeLookups.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/settings/ZTInterProcessLock.h"

namespace {

using namespace Zantor;
using dbtest::Narrow;
using dbtest::Wide;
using Item = std::shared_ptr<SFolderTagTreeItem>;

// An entry titled title with alternate title alternate (the title again when null); "" leaves the title
// empty.
Item Node(const char* title, const char* alternate, std::vector<Item> children = {}, int32_t root = 0) {
    // The title pointer stays null for an untitled entry, while the alternate title is set in each
    // case, if only to an empty text. An entry built with a null alternate answers to the same
    // name twice, which the long chain further down relies on.
    auto item = std::make_shared<SFolderTagTreeItem>();
    if (title && *title) item->title = std::make_shared<ZTString>(Wide(title));
    item->alternateTitle = std::make_shared<ZTString>(Wide(alternate ? alternate : title ? title : ""));
    item->IsRoot = root;
    item->children = std::move(children);
    return item;
}

// Keeps three outcomes apart in one text: "-" for no entry, "<untitled>" for an entry without a
// title, otherwise the title. The tables can so state a failed lookup as plainly as a found one.
std::string Title(const Item& item) { return item ? (item->title ? Narrow(*item->title) : "<untitled>") : "-"; }

// The document's example tree: All (marked root) > Comics (alternate "Manga") > 2024 > Drafts, All > Notes,
// and an untitled entry holding "Hidden".
struct STrees {
    // Each entry keeps a handle of its own, so tests can pass it to a manager or look at its
    // children after an edit without searching for it first.
    Item all, comics, year, drafts, notes, untitled, hidden;
    ZTFolderTagTrees trees;
    STrees() {
        // Built from the leaves up, since an entry takes its children when it is made. Only All
        // carries the root mark, and only All goes into the list of trees.
        drafts = Node("Drafts", "Brouillons");
        year = Node("2024", nullptr, {drafts});
        comics = Node("Comics", "Manga", {year});
        notes = Node("Notes", nullptr);
        hidden = Node("Hidden", nullptr);
        untitled = Node("", "Nameless", {hidden});
        all = Node("All", "Everything", {comics, notes, untitled}, 1);
        trees = {all};
    }
};

class FolderTagLookupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests set and query trees in memory and call no load or sync, so the store paths
        // needn't exist and no lock is given.
        documents = std::make_shared<ZTDocumentManager>(ZTString("/nowhere/DocumentFolderTag.mfta"), nullptr);
        materials = std::make_shared<ZTMaterialManager>(ZTString("/nowhere/MaterialFolderTag.mfta"), nullptr);
        // Both managers get the same entries through shared pointers. An edit made through one
        // manager therefore shows in t, and a fresh fixture for each test undoes it.
        documents->SetFolderTagTrees(t.trees);
        materials->SetFolderTagTrees(t.trees);
    }
    STrees t;
    std::shared_ptr<ZTDocumentManager> documents;
    std::shared_ptr<ZTMaterialManager> materials;
};

TEST_F(FolderTagLookupsTest, PathsFindEntriesLevelByLevelByTitleOrAlternateTitleOnBothSides) {
    const struct {
        const char* path;
        const char* found;      // by path
        // The second kind of lookup differs in one row: it also accepts the root's title, so "All"
        // finds the root. The root's alternate title "everything" finds nothing either way, and
        // "All:Comics" fails in both because paths start below the marked root.
        const char* foundOrRoot;
    } cases[] = {
        {"Comics:2024", "2024", "2024"},
        {"COMICS:2024", "2024", "2024"},
        {"Manga:2024:Drafts", "Drafts", "Drafts"},
        {"comics:2024:brouillons", "Drafts", "Drafts"},
        {"Comics", "Comics", "Comics"},
        {"All:Comics", "-", "-"},
        {"All", "-", "All"},
        {"everything", "-", "-"},
        {"Hidden", "-", "-"},
        {"Nameless:Hidden", "-", "-"},
        {"2024", "-", "-"},
        {"", "-", "-"},
    };
    // One table serves both managers, so a difference between the two sides shows as a failure of
    // one of them.
    for (const auto& c : cases) {
        const ZTString path(Wide(c.path));
        EXPECT_EQ(Title(documents->FindFolderTagByPath(path)), c.found) << c.path;
        EXPECT_EQ(Title(materials->FindFolderTagItemByPath(path)), c.found) << c.path;
        EXPECT_EQ(Title(documents->FindFolderTagOrRoot(path)), c.foundOrRoot) << c.path;
        EXPECT_EQ(Title(materials->FindFolderTagItem(path)), c.foundOrRoot) << c.path;
    }
    // A tree without the mark is itself the first level of its paths.
    auto loose = Node("Loose", nullptr, {Node("Leaf", nullptr)});
    // The second tree carries no root mark, so its own title is the first level: "Loose:Leaf" is
    // found, where the marked tree's paths leave out "All".
    documents->SetFolderTagTrees({t.all, loose});
    EXPECT_EQ(Title(documents->FindFolderTagByPath(ZTString("Loose:Leaf"))), "Leaf");
    EXPECT_EQ(Title(documents->FindFolderTagByPath(ZTString("Loose"))), "Loose");
    // The third argument is a leading level that the path must carry and the tree does not. After
    // "X" is taken off, "Comics:2024" is followed from the comics entry itself.
    EXPECT_EQ(Title(FindFolderTagNode(ZTString("X:Comics:2024"), t.comics, ZTString("X"))), "2024");
}

// Title and alternate title mix level by level, in any case; a path that leaves the tree finds nothing,
// and a chain whose entries name themselves twice is followed once.
TEST_F(FolderTagLookupsTest, LookupsFollowOnlyTheBranchesThePathNames) {
    // Decoys stand in front of the entries looked for. The first "Mid" has no children, so
    // "Top:Mid:Leaf" is found only if the search goes on to the next sibling of that title.
    const Item leaf = Node("Leaf", "Blatt");
    const Item mid = Node("Mid", "Mitte", {Node("Leaf", "Other"), leaf});
    const Item top = Node("Top", "Oben", {Node("Mid", "Elsewhere"), mid});
    // The failing rows fix the edges of a level: an empty one, as in "Top:" or "Top::Mid", matches
    // nothing, and a title must match the whole level, so "TopX" does not find "Top".
    const struct {
        const char* path;
        std::string found;
    } cases[] = {{"Top", "Top"},          {"oben", "Top"},         {"Top:Mitte", "Mid"},  {"Oben:Mid:Blatt", "Leaf"},
                 {"TOP:MITTE:blatt", "Leaf"}, {"Top:Mid:Leaf", "Leaf"}, {"Top:Mid:Nope", "-"}, {"Top:", "-"},
                 {"Top::Mid", "-"},       {"TopX", "-"},           {"Top:MidX", "-"}};
    for (const auto& c : cases) EXPECT_EQ(Title(FindFolderTagNode(Wide(c.path), top, ZTString())), c.found) << c.path;
    // The leading level is compared in any case, "X" against "x"; a different one, as in the line
    // after, makes the whole lookup fail.
    EXPECT_EQ(Title(FindFolderTagNode(Wide("X:Top:Mitte"), top, Wide("x"))), "Mid");
    EXPECT_EQ(Title(FindFolderTagNode(Wide("Y:Top:Mitte"), top, Wide("X"))), "-");

    // Builds a single line of 200 entries, L0 down to L199, together with its full path. Title and
    // alternate title are equal, so each level matches in two ways; following both would double
    // the work at every level, and a failing search could not end in reasonable time.
    Item chain, at;
    std::string path;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "L" + std::to_string(i);
        Item item = Node(name.c_str(), nullptr);
        if (at) at->children.push_back(item);
        else chain = item;
        at = item;
        path += (path.empty() ? "" : ":") + name;
    }
    EXPECT_EQ(FindFolderTagNode(Wide(path.c_str()), chain, ZTString()), at);
    // A missing entry at the end of a short chain (its cost over the length is the benchmark's).
    std::string shortPath = "L0";
    // Sixteen levels, L0 to L15, are enough for a lookup that fails at its last step. Following
    // both names would mean up to 2^16 = 65536 walks, which still ends.
    for (int i = 1; i < 16; ++i) shortPath += ":L" + std::to_string(i);
    EXPECT_EQ(FindFolderTagNode(Wide((shortPath + ":Missing").c_str()), chain, ZTString()), nullptr);
}

TEST_F(FolderTagLookupsTest, ACloudItemIsFoundByItsTitleThenByItsPath) {
    ZTFolderTagCloudItem tag;
    // No entry has this title, so the lookup falls back to the path, whose first level is an
    // alternate title.
    tag.SetTitle(ZTString("Nothing"));
    tag.SetPath(ZTString("Manga:2024"));
    EXPECT_EQ(Title(documents->FindFolderTagForItem(tag)), "2024");
    EXPECT_EQ(Title(materials->FindFolderTagItemForTag(tag)), "2024");
    // The path still names 2024, yet the result is Notes: a title that matches takes precedence
    // over the path.
    tag.SetTitle(ZTString("Notes"));
    EXPECT_EQ(Title(documents->FindFolderTagForItem(tag)), "Notes");
}

TEST_F(FolderTagLookupsTest, ParentsTopEntriesAndRemoval) {
    // A null start means the only tree of the list, which works here because each manager holds
    // just one.
    EXPECT_EQ(Title(documents->FindFolderTagParent(nullptr, t.drafts)), "2024");
    EXPECT_EQ(Title(materials->FindParentFolderTagItem(nullptr, t.comics)), "All");
    EXPECT_EQ(Title(documents->GetFirstRootFolderTag()), "All");
    EXPECT_EQ(Title(materials->GetTopFolderTagItem()), "All");

    // Two trees: no start, no parent.
    auto second = Node("Second", nullptr, {}, 1);
    // With two trees a null start is ambiguous and finds no parent; naming the tree to search
    // still works. Only the document manager gets the second tree, so the material manager keeps
    // its single one.
    documents->SetFolderTagTrees({t.all, second});
    EXPECT_EQ(Title(documents->FindFolderTagParent(nullptr, t.drafts)), "-");
    EXPECT_EQ(Title(documents->FindFolderTagParent(t.all, t.drafts)), "2024");

    // A tree of the list has no parent; an inner entry goes with its subtree, the others keep their order.
    EXPECT_FALSE(documents->RemoveFolderTagItem(t.all));
    EXPECT_EQ(materials->RemoveFolderTagItem(t.all), 0);
    EXPECT_EQ(documents->GetFolderTagTrees().size(), 2u);
    EXPECT_EQ(materials->DetachFolderTagItem(t.comics), 1);
    // The detached entry was the first child, so the two left move up in their old order. The size
    // is asserted before they are indexed.
    ASSERT_EQ(t.all->children.size(), 2u);
    EXPECT_EQ(Title(t.all->children[0]), "Notes");
    EXPECT_EQ(Title(t.all->children[1]), "<untitled>");
    EXPECT_EQ(t.comics->children.size(), 1u) << "the removed entry keeps its own subtree";
    // No parent holds the entry after the first removal, so removing it again reports 0 rather
    // than failing in some other way.
    EXPECT_EQ(materials->RemoveFolderTagItem(t.comics), 0) << "already out";
}

TEST_F(FolderTagLookupsTest, TitlePathsAndAlternatePathsLeaveMarkedRootsOut) {
    const struct {
        // A pointer to member, because the table names an entry while the entries themselves
        // belong to the fixture's own t; t.*c.item joins the two.
        Item STrees::*item;
        const char* title;
        const char* alternate;
    } cases[] = {
        {&STrees::comics, "Comics", "Manga"},
        {&STrees::drafts, "Comics:2024:Drafts", "Manga:2024:Brouillons"},
        {&STrees::all, "All", "Everything"},
    };
    // Drafts lies at All > Comics > 2024 > Drafts and gives "Comics:2024:Drafts", as the marked
    // root drops out. The root asked for itself still gives its own title, not an empty path.
    for (const auto& c : cases) {
        ZTString title, alternate;
        ASSERT_EQ(documents->GetFolderTagPaths(t.*c.item, title, alternate), 1);
        EXPECT_EQ(Narrow(title), c.title);
        EXPECT_EQ(Narrow(alternate), c.alternate);
        ZTString title2, path2;
        ASSERT_EQ(materials->GetFolderTagPath(t.*c.item, title2, path2), 1);
        EXPECT_EQ(Narrow(title2), c.title);
        EXPECT_EQ(Narrow(path2), c.alternate);
    }
    // Filled beforehand to show that a refused call, for an untitled or a null entry, leaves the
    // caller's strings as they were.
    ZTString untouched("keep"), other("keep");
    EXPECT_EQ(documents->GetFolderTagPaths(t.untitled, untouched, other), 0);
    EXPECT_EQ(Narrow(untouched), "keep");
    EXPECT_EQ(documents->GetFolderTagPaths(nullptr, untouched, other), 0);

    // Below a root without the mark, the root is the first level.
    auto leaf = Node("Leaf", nullptr);
    auto b = Node("B", nullptr, {leaf});
    auto a = Node("A", nullptr, {b});
    // None of these three has the root mark, so nothing is left out and the path of the leaf
    // begins with "A".
    materials->SetFolderTagTrees({a});
    ZTString title, path;
    ASSERT_EQ(materials->GetFolderTagPath(leaf, title, path), 1);
    EXPECT_EQ(Narrow(title), "A:B:Leaf");
}

TEST_F(FolderTagLookupsTest, CollectionsGoDepthFirstParentsFirstAndSkipUntitledSubtrees) {
    ZTStringList titles, alternates;
    ASSERT_EQ(documents->CollectFolderTagPaths(t.all, titles, alternates), 1);
    std::string joined;
    for (const auto& p : titles) joined += Narrow(*p) + ";";
    EXPECT_EQ(joined, "All;Comics;Comics:2024;Comics:2024:Drafts;Notes;");
    // The two lists run in parallel: index 3 is Drafts in both, once by titles and once by
    // alternate titles.
    EXPECT_EQ(alternates.size(), titles.size());
    EXPECT_EQ(Narrow(*alternates[3]), "Manga:2024:Brouillons");
    ZTStringList none, none2;
    EXPECT_EQ(materials->CollectFolderTagPaths(t.untitled, none, none2), 0);
    EXPECT_TRUE(none.empty());

    // Collecting entries follows other rules than collecting paths: the starting entry is left
    // out, while the untitled one and Hidden below it are included.
    ZTFolderTagTrees items;
    documents->CollectFolderTagItems(t.all, items);
    std::string order;
    for (const auto& i : items) order += Title(i) + ";";
    EXPECT_EQ(order, "Comics;2024;Drafts;Notes;<untitled>;Hidden;");
    // Emptied first, so that an empty list afterwards shows the leaf itself contributed nothing.
    items.clear();
    documents->CollectFolderTagItems(t.drafts, items);
    EXPECT_TRUE(items.empty()) << "a leaf adds nothing";
}

TEST_F(FolderTagLookupsTest, InsertionsAndTitleClashes) {
    auto parent = Node("P", nullptr);
    auto first = Node("First", nullptr);
    auto last = Node("Last", nullptr);
    // Put-first on an empty parent appends; the parent is marked expanded.
    EXPECT_EQ(materials->AddChildFolderTagItem(parent, last, 1), 1);
    EXPECT_EQ(parent->expanded, 1);
    EXPECT_EQ(AddFolderTagChild(parent, first, true), 1);
    auto middle = Node("Middle", nullptr);
    EXPECT_EQ(materials->InsertFolderTagItem(parent, first, middle), 1);
    auto after = Node("After", nullptr);
    EXPECT_EQ(materials->InsertFolderTagItem(parent, last, after), 1) << "after the last child appends";
    auto stray = Node("Stray", nullptr);
    EXPECT_EQ(materials->InsertFolderTagItem(parent, t.notes, stray), 1) << "a sibling elsewhere appends";
    auto before = Node("Before", nullptr);
    EXPECT_EQ(InsertFolderTagChildBefore(parent, middle, before), 1);
    std::string order;
    for (const auto& c : parent->children) order += Title(c) + ";";
    EXPECT_EQ(order, "First;Before;Middle;Last;After;Stray;");
    // A null parent or a null child is refused with 0 instead of being dereferenced.
    EXPECT_EQ(materials->InsertFolderTagItem(nullptr, first, middle), 0);
    EXPECT_EQ(AddFolderTagChild(parent, nullptr, false), 0);

    EXPECT_EQ(materials->IsTitleUsedAmongChildren(t.all, ZTString("NOTES"), nullptr), 1);
    EXPECT_EQ(materials->IsTitleUsedAmongChildren(t.all, ZTString("manga"), nullptr), 1) << "alternate title";
    // Leaving out the entry itself lets a folder keep its own title in a clash check; without the
    // exclusion, the same title was reported as used two checks earlier.
    EXPECT_EQ(materials->IsTitleUsedAmongChildren(t.all, ZTString("Notes"), t.notes), 0) << "the excluded entry";
    EXPECT_EQ(materials->IsTitleUsedAmongChildren(nullptr, ZTString("Notes"), nullptr), 0);
}

} // namespace
