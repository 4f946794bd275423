/*
 * Finds folders by path, builds paths and edits child lists on folder-tag trees in memory. A path
 * is the titles from the top down joined by a colon, with a top-level root adding no part, and
 * each folder also has a second path made of alternate titles. Nodes hold no link to their parent,
 * so whatever needs one searches down from the top of a tree and compares pointers. Results are
 * the tree's own nodes, not copies, so changing one changes the tree. Nothing here takes a lock,
 * so the caller has to keep other threads away from the trees.
 */
#include "framework/library/tags/FolderTagTreeLookups.h"

#include <algorithm>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

namespace {

const ZTString kLookupSeparator(":");

// The path lookups pass over an item without a title together with everything below it.
bool LookupHasTitle(const SFolderTagTreeItem& item) { return item.title && !IsEmpty(*item.title); }

ZTString LookupText(const std::shared_ptr<ZTString>& text) { return text ? *text : ZTString(); }

// Depth first, comparing pointers and not titles, so a folder of the same name elsewhere is not
// mistaken for target. Null when target is start itself, since start's own parent is not known
// here.
std::shared_ptr<SFolderTagTreeItem> LookupParentBelow(const std::shared_ptr<SFolderTagTreeItem>& start,
                                                    const std::shared_ptr<SFolderTagTreeItem>& target,
                                                    int32_t depth) {
    if (!start || depth > kFolderTagTreeDepthLimit) return nullptr;
    for (const auto& child : start->children) {
        if (!child) continue;
        if (child == target) return start;
        if (auto hit = LookupParentBelow(child, target, depth + 1)) return hit;
    }
    return nullptr;
}

// An offset of 0 puts child before sibling and 1 behind it. When sibling is null or not among the
// children, child is appended at the end, and a null parent or child ends in 0 through the same
// fallback.
int32_t LookupInsertNextTo(const std::shared_ptr<SFolderTagTreeItem>& parent,
                     const std::shared_ptr<SFolderTagTreeItem>& sibling,
                     const std::shared_ptr<SFolderTagTreeItem>& child, size_t offset) {
    if (parent && child && sibling) {
        auto& kids = parent->children;
        const auto at = std::find(kids.begin(), kids.end(), sibling);
        if (at != kids.end()) {
            kids.insert(at + std::ptrdiff_t(offset), child);
            // Only the value 0 is changed, so any other state of expanded is kept.
            if (parent->expanded == 0) parent->expanded = 1;
            return 1;
        }
    }
    return AddFolderTagChild(parent, child, false);
}

// The paths below an item follow from its own: a child's is the item's and its title, or its title alone
// below a root. Carried down the walk, so that collecting a tree's paths does not search the tree for
// every item's parents.
void LookupCollectPaths(const std::shared_ptr<SFolderTagTreeItem>& item, const ZTString& title,
                        const ZTString& alternate, ZTStringList& titles, ZTStringList& alternates, int32_t depth) {
    // Both lists grow together, so the same index in each belongs to the same item.
    titles.push_back(std::make_shared<ZTString>(title));
    alternates.push_back(std::make_shared<ZTString>(alternate));
    for (const auto& child : item->children) {
        if (!child || !LookupHasTitle(*child) || depth + 1 > kFolderTagTreeDepthLimit) continue;
        ZTString childTitle = LookupText(child->title), childAlternate = LookupText(child->alternateTitle);
        // Below a root the child's title stands alone; otherwise Rock below Music becomes
        // Music:Rock.
        if (!item->IsRoot) {
            ZTString::Join(childTitle, {std::make_shared<ZTString>(title), child->title}, kLookupSeparator);
            ZTString::Join(childAlternate, {std::make_shared<ZTString>(alternate), child->alternateTitle},
                           kLookupSeparator);
        }
        LookupCollectPaths(child, childTitle, childAlternate, titles, alternates, depth + 1);
    }
}

} // namespace

namespace {

// The units of path from at on begin with text, case folded as paths compare.
bool LookupMatchesAt(std::u16string_view path, size_t at, std::u16string_view text) {
    // at must not exceed path.size(), or the unsigned subtraction wraps round. LookupStep checks
    // this before it asks for at + 1.
    return path.size() - at >= text.size() &&
           IsSamePathText(ZTString(path.substr(at, text.size())), ZTString(text));
}

// Where the path would stand after the entry's name joined to the part matched up to at (0: nothing
// matched, the name stands alone), or npos when the path does not go on so.
size_t LookupStep(std::u16string_view path, size_t at, const std::shared_ptr<ZTString>& name) {
    const std::u16string_view text = name ? name->GetView() : std::u16string_view();
    if (at == 0) return LookupMatchesAt(path, 0, text) ? text.size() : std::u16string_view::npos;
    // The separator is checked when the next name is joined, not when a name ends. For Music:Rock
    // the name Music gives 5, then the colon at 5 and Rock from 6 give 10, the full length. For
    // Musical the name Music also gives 5, but no child can follow because there is no colon
    // there. Names are compared whole and the path is never split, so a title that itself contains
    // a colon still matches.
    if (at >= path.size() || path[at] != u':' || !LookupMatchesAt(path, at + 1, text))
        return std::u16string_view::npos;
    return at + 1 + text.size();
}

// A branch is entered only when the path goes on with its entry's name: a lookup follows one line of the
// tree (two where title and alternate title both fit) instead of every branch twice.
std::shared_ptr<SFolderTagTreeItem> LookupBelow(std::u16string_view path, size_t at,
                                                const std::shared_ptr<SFolderTagTreeItem>& item) {
    if (!item || !LookupHasTitle(*item)) return nullptr;
    const size_t byTitle = LookupStep(path, at, item->title);
    // Equal titles are followed once; otherwise each such level would search the same children
    // twice.
    const bool sameNames = ZTString::IsEqual(*item->title, LookupText(item->alternateTitle));
    const size_t byAlternate = sameNames ? std::u16string_view::npos : LookupStep(path, at, item->alternateTitle);
    // The path is used up exactly at this item, so it is the one looked for, by either of its
    // names.
    if (byTitle == path.size() || byAlternate == path.size()) return item;
    // The branch reached by title is tried before the one reached by alternate title, and the two
    // kinds of name may be mixed along one path.
    for (const size_t next : {byTitle, byAlternate}) {
        if (next == std::u16string_view::npos || next >= path.size()) continue;
        for (const auto& child : item->children)
            if (auto hit = LookupBelow(path, next, child)) return hit;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<SFolderTagTreeItem> FindFolderTagNode(const ZTString& path,
                                                      const std::shared_ptr<SFolderTagTreeItem>& item,
                                                      const ZTString& prefix) {
    const std::u16string_view text = path.GetView();
    if (IsEmpty(prefix)) return LookupBelow(text, 0, item);
    // Every entry's path below begins with the prefix.
    if (!LookupMatchesAt(text, 0, prefix.GetView())) return nullptr;
    // The search starts as if the prefix were already matched, so a colon must follow it; a path
    // that is nothing but the prefix finds no item.
    return LookupBelow(text, size_t(prefix.GetLength()), item);
}

std::shared_ptr<SFolderTagTreeItem> FindFolderTagByPathIn(const ZTFolderTagTrees& trees, const ZTString& path) {
    if (IsEmpty(path)) return nullptr;
    const ZTString none;
    for (const auto& tree : trees) {
        if (!tree || !LookupHasTitle(*tree)) continue;
        // A root's title is not part of any path, so its children are tried as the first part and
        // the root itself is never the result.
        if (tree->IsRoot) {
            for (const auto& child : tree->children)
                if (auto hit = FindFolderTagNode(path, child, none)) return hit;
        } else if (auto hit = FindFolderTagNode(path, tree, none)) {
            return hit;
        }
    }
    return nullptr;
}

// A folder with the given path wins over a root of that name. A root without a title is compared
// by its alternate title here, although the path lookup skips such a tree.
std::shared_ptr<SFolderTagTreeItem> FindFolderTagOrRootIn(const ZTFolderTagTrees& trees, const ZTString& path) {
    if (auto hit = FindFolderTagByPathIn(trees, path)) return hit;
    for (const auto& tree : trees) {
        if (!tree || !tree->IsRoot) continue;
        const ZTString name = LookupHasTitle(*tree) ? *tree->title : LookupText(tree->alternateTitle);
        if (!IsEmpty(name) && IsSamePathText(name, path)) return tree;
    }
    return nullptr;
}

// The item's title is itself tried as a path first; its path counts only when that finds nothing.
std::shared_ptr<SFolderTagTreeItem> FindFolderTagForItemIn(const ZTFolderTagTrees& trees,
                                                           const ZTFolderTagCloudItem& item) {
    if (auto hit = FindFolderTagByPathIn(trees, item.GetTitle())) return hit;
    return FindFolderTagByPathIn(trees, item.GetPath());
}

std::shared_ptr<SFolderTagTreeItem> GetFirstRootFolderTagIn(const ZTFolderTagTrees& trees) {
    for (const auto& tree : trees)
        if (tree && LookupHasTitle(*tree) && tree->IsRoot) return tree;
    return nullptr;
}

std::shared_ptr<SFolderTagTreeItem> FindFolderTagParentIn(const ZTFolderTagTrees& trees,
                                                          const std::shared_ptr<SFolderTagTreeItem>& start,
                                                          const std::shared_ptr<SFolderTagTreeItem>& target) {
    std::shared_ptr<SFolderTagTreeItem> from = start;
    // A null start stands for the only tree there is. With none or several the choice would be
    // unclear, so the answer is null.
    if (!from) {
        if (trees.size() != 1) return nullptr;
        from = trees.front();
    }
    return LookupParentBelow(from, target, 0);
}

// Only children can be removed: a top-level tree has no parent to be found and gives false. The
// node is just detached and lives on while someone holds a pointer to it.
bool RemoveFolderTagItemIn(const ZTFolderTagTrees& trees, const std::shared_ptr<SFolderTagTreeItem>& target) {
    if (!target) return false;
    for (const auto& tree : trees) {
        if (!tree) continue;
        auto parent = LookupParentBelow(tree, target, 0);
        if (!parent) continue;
        auto& kids = parent->children;
        // The find cannot miss, because the parent was chosen for holding target among its
        // children.
        kids.erase(std::find(kids.begin(), kids.end(), target));
        return true;
    }
    return false;
}

// Appends the descendants, without item itself, to whatever out already holds, parents before
// their children.
void CollectFolderTagItems(const std::shared_ptr<SFolderTagTreeItem>& item, ZTFolderTagTrees& out) {
    if (!item) return;
    // Explicit stack: a tree read from another program may be as deep as the store allows.
    std::vector<std::shared_ptr<SFolderTagTreeItem>> pending(item->children.rbegin(), item->children.rend());
    while (!pending.empty()) {
        auto next = pending.back();
        pending.pop_back();
        if (!next) continue;
        out.push_back(next);
        // Children are pushed in reverse so that the first is popped first: A with child A1,
        // followed by B, comes out as A, A1, B.
        pending.insert(pending.end(), next->children.rbegin(), next->children.rend());
    }
}

// Gives 0 and leaves both strings alone for a null or untitled item.
int32_t GetFolderTagPathsIn(const ZTFolderTagTrees& trees, const std::shared_ptr<SFolderTagTreeItem>& item,
                            ZTString& titlePath, ZTString& alternatePath) {
    if (!item || !LookupHasTitle(*item)) return 0;
    std::vector<std::shared_ptr<SFolderTagTreeItem>> chain;
    for (const auto& tree : trees) {
        if (!tree) continue;
        auto parent = LookupParentBelow(tree, item, 0);
        if (!parent) continue;
        // Collects the ancestors from the nearest upwards and stops below the root, with a new
        // search from the top of the tree for each step.
        while (parent && !parent->IsRoot && chain.size() <= size_t(kFolderTagTreeDepthLimit)) {
            chain.push_back(parent);
            parent = LookupParentBelow(tree, parent, 0);
        }
        break;
    }
    // No ancestors means a top-level item, a child of a root or an item in none of the trees; its
    // own titles are then the whole path.
    if (chain.empty()) {
        titlePath = LookupText(item->title);
        alternatePath = LookupText(item->alternateTitle);
        return 1;
    }
    ZTStringList titles, alternates;
    // The chain runs upwards, so it is read backwards: for Bebop below Jazz below Music it holds
    // Jazz, Music and the path becomes Music:Jazz:Bebop.
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        titles.push_back((*at)->title);
        alternates.push_back((*at)->alternateTitle);
    }
    titles.push_back(item->title);
    alternates.push_back(item->alternateTitle);
    ZTString::Join(titlePath, titles, kLookupSeparator);
    ZTString::Join(alternatePath, alternates, kLookupSeparator);
    return 1;
}

// Only the item's own path needs a search for parents; those of its descendants are built from it
// on the way down. Results are appended to both lists.
int32_t CollectFolderTagPathsIn(const ZTFolderTagTrees& trees, const std::shared_ptr<SFolderTagTreeItem>& item,
                                ZTStringList& titlePaths, ZTStringList& alternatePaths) {
    ZTString title, alternate;
    if (!item || !GetFolderTagPathsIn(trees, item, title, alternate)) return 0;
    LookupCollectPaths(item, title, alternate, titlePaths, alternatePaths, 0);
    return 1;
}

int32_t AddFolderTagChild(const std::shared_ptr<SFolderTagTreeItem>& parent,
                          const std::shared_ptr<SFolderTagTreeItem>& child, bool atFront) {
    if (!parent || !child) return 0;
    if (atFront && !parent->children.empty())
        parent->children.insert(parent->children.begin(), child);
    else
        parent->children.push_back(child);
    if (parent->expanded == 0) parent->expanded = 1;
    return 1;
}

int32_t InsertFolderTagChildAfter(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                  const std::shared_ptr<SFolderTagTreeItem>& sibling,
                                  const std::shared_ptr<SFolderTagTreeItem>& child) {
    return LookupInsertNextTo(parent, sibling, child, 1);
}

int32_t InsertFolderTagChildBefore(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                   const std::shared_ptr<SFolderTagTreeItem>& sibling,
                                   const std::shared_ptr<SFolderTagTreeItem>& child) {
    return LookupInsertNextTo(parent, sibling, child, 0);
}

// Looks at direct children only and compares both of their titles with case folded. Passing the
// item being renamed as excluded keeps it from clashing with its own name.
int32_t IsTitleUsedAmongChildren(const std::shared_ptr<SFolderTagTreeItem>& parent, const ZTString& name,
                                 const std::shared_ptr<SFolderTagTreeItem>& excluded) {
    if (!parent) return 0;
    for (const auto& child : parent->children) {
        if (!child || child == excluded) continue;
        if ((child->title && ZTString::IsEqual(*child->title, name, kStringFoldCase)) ||
            (child->alternateTitle && ZTString::IsEqual(*child->alternateTitle, name, kStringFoldCase)))
            return 1;
    }
    return 0;
}

} // namespace Zantor
