/*
 * Grows a stored folder-tag tree in memory from ":" paths, module strings and the folders of a
 * disk. The path functions and the disk walk go through ZTFolderTagPathAdder, whose m_children
 * remembers a folder's children by folded title, while EnsureFolderTagDBPath and
 * FindOrAddFolderTagDBChild scan the child lists directly. Neither way tells the other of its
 * changes, so they must not be mixed on the same folders while an adder lives. A path or disk walk
 * that stops partway keeps the folders it has made, so false can still mean a changed tree.
 */
#include "framework/library/tags/FolderTagAdding.h"

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTCaseFold.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/tags/SFolderTagTreeItem.h"

namespace Zantor {

namespace {

const ZTString kAddingSeparator(":");

// Scans one level completely before descending, because a marker file may turn up after subfolders
// have been listed and then rules them out as well. With null markers no folder counts as marked.
// For a disk folder T holding A and B, with C inside B, the result is T below parent, A and B
// below T, and C below B.
bool AddDiskFolder(ZTFolderTagPathAdder& adder, const std::shared_ptr<SFolderTagTreeDBItem>& parent,
                   const ZTString& folder, const ZTFolderMarkerList* markers, bool matchByName, bool parentIsFolder,
                   int32_t depth) {
    // Depth 0 is the folder the caller named. A level past the limit, or a subfolder gone since it
    // was listed, fails the whole walk, since the recursion hands false straight up.
    if (!parent || !PathExists(folder) || depth > kFolderTagTreeDepthLimit) return false;
    std::vector<ZTString> folders;
    bool leaf = false;
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);) {
        // Links are dropped before the folder test, so a link to an ancestor cannot send the walk
        // round in a circle.
        if (IsLinkPath(path)) continue;
        ZTString name;
        GetFileName(name, path);
        if (IsFolder(path)) {
            // Only subfolders are tested here; the folder first passed in is walked even if it is
            // hidden or has one of these names. The name comparison is exact in case.
            if (IsFileHidden(path) || name.GetView() == u"Object" || name.GetView() == u"Objects") continue;
            folders.push_back(path);
            continue;
        }
        if (!markers) continue;
        for (const auto& marker : *markers) {
            if (!marker) continue;
            if (matchByName ? IsSamePathText(name, *marker) : HasExtension(path, *marker)) leaf = true;
        }
    }
    // True with nothing added lets the caller's loop go on to the next sibling.
    if (leaf) return true;
    std::shared_ptr<SFolderTagTreeDBItem> node = parent;
    // When parent already stands for this disk folder, the subfolders hang directly on it. The
    // recursion passes false, so this can apply only at depth 0.
    if (!parentIsFolder) {
        ZTString name;
        GetFileName(name, folder);
        node = adder.FindOrAdd(parent, name);
    }
    for (const auto& sub : folders)
        if (!AddDiskFolder(adder, node, sub, markers, matchByName, false, depth + 1)) return false;
    return true;
}

} // namespace

std::shared_ptr<SFolderTagTreeDBItem> NewUserFolderTagDBItem(const ZTString& title) {
    auto node = std::make_shared<SFolderTagTreeDBItem>();
    node->Title = std::make_shared<ZTString>(title);
    node->IsRoot = 0;
    node->IsEditable = 1;
    node->IsSystem = 0;
    node->IconId = std::make_shared<ZTString>();
    node->Uuid = std::make_shared<ZTUuid>();
    return node;
}

std::shared_ptr<SFolderTagTreeDBItem> FindFolderTagDBChild(const SFolderTagTreeDBItem& item, const ZTString& title) {
    for (const auto& child : item.children)
        if (child && child->Title && ZTString::IsEqual(*child->Title, title, kStringFoldCase)) return child;
    return nullptr;
}

std::shared_ptr<SFolderTagTreeDBItem> FirstStoredFolderTagRoot(const ZTFolderTagDBTrees& stored) {
    for (const auto& tree : stored)
        if (tree && tree->IsRoot) return tree;
    return nullptr;
}

std::shared_ptr<SFolderTagTreeDBItem> FindFolderTagDBParent(const std::shared_ptr<SFolderTagTreeDBItem>& root,
                                                            const ZTString& parentTitle) {
    if (!root) return nullptr;
    if (root->Title && ZTString::IsEqual(*root->Title, parentTitle, kStringFoldCase)) return root;
    return FindFolderTagDBChild(*root, parentTitle);
}

// Once one title is missing, the rest of the path is made too, because a new folder has no
// children to match. With children [x] and place 0, the path "a:b" gives [a, x] with b below a;
// running it again finds both and returns false.
bool EnsureFolderTagDBPath(const std::shared_ptr<SFolderTagTreeDBItem>& parent, const ZTString& path,
                           std::ptrdiff_t placeBelowParent) {
    if (!parent) return false;
    ZTStringList titles;
    ZTString::Split(titles, path, kAddingSeparator);
    bool added = false;
    std::shared_ptr<SFolderTagTreeDBItem> node = parent;
    for (const auto& title : titles) {
        if (!title || title->GetLength() == 0) continue;
        if (auto child = FindFolderTagDBChild(*node, *title)) {
            node = child;
            continue;
        }
        auto child = NewUserFolderTagDBItem(*title);
        auto& kids = node->children;
        // The sign is tested before the cast, since a negative place would become a huge size_t. A
        // place equal to the size is a valid insert at the end.
        if (node == parent && placeBelowParent >= 0 && size_t(placeBelowParent) <= kids.size())
            kids.insert(kids.begin() + placeBelowParent, child);
        else
            kids.push_back(child);
        node = child;
        added = true;
    }
    return added;
}

bool AddDocumentFolderTagPath(const std::shared_ptr<SFolderTagTreeDBItem>& item, const ZTString& path) {
    // The adder lasts for this one call, so its index cannot go stale when the tree is changed
    // between calls.
    return ZTFolderTagPathAdder().AddDocumentPath(item, path);
}

bool AddMaterialFolderTagPath(const std::shared_ptr<SFolderTagTreeDBItem>& item, const ZTString& path,
                              const ZTString& itemTitle) {
    return ZTFolderTagPathAdder().AddMaterialPath(item, path, itemTitle);
}

// The map is filled only when the parent's entry is new, and try_emplace keeps the first of
// several children with equal folded titles. The key is a bare address that keeps nothing alive,
// so the parent must outlive its use here. The returned reference stays good when other parents
// are added, as unordered_map does not move its elements.
ZTFolderTagPathAdder::ChildrenByTitle& ZTFolderTagPathAdder::ChildrenOf(const SFolderTagTreeDBItem& parent) {
    const auto [at, made] = m_children.try_emplace(&parent);
    if (made)
        for (const auto& child : parent.children)
            if (child && child->Title) at->second.try_emplace(FoldedCopy(child->Title->GetView()), child);
    return at->second;
}

std::shared_ptr<SFolderTagTreeDBItem> ZTFolderTagPathAdder::Find(const SFolderTagTreeDBItem& parent,
                                                                 const ZTString& title) {
    const ChildrenByTitle& children = ChildrenOf(parent);
    const auto found = children.find(FoldedCopy(title.GetView()));
    return found == children.end() ? nullptr : found->second;
}

std::shared_ptr<SFolderTagTreeDBItem> ZTFolderTagPathAdder::FindOrAdd(const std::shared_ptr<SFolderTagTreeDBItem>& parent,
                                                                      const ZTString& title) {
    ChildrenByTitle& children = ChildrenOf(*parent);
    // The lookup creates an empty slot for an unknown title; filling it and appending to the
    // parent together keeps index and tree in step.
    auto& slot = children[FoldedCopy(title.GetView())];
    if (!slot) {
        slot = NewUserFolderTagDBItem(title);
        parent->children.push_back(slot);
    }
    return slot;
}

// A null itemTitle marks a document path and turns the alternate reading off for the whole walk.
// For a material path "a:b" below an item titled R, "a" is tried as a title, then as an alternate
// below R; "b" is then tried the same way with "a" as its parent title.
bool ZTFolderTagPathAdder::AddBelow(const std::shared_ptr<SFolderTagTreeDBItem>& item, const ZTString& path,
                                    const ZTString* itemTitle, int32_t depth) {
    if (!item || path.GetLength() == 0 || depth > kFolderTagTreeDepthLimit) return false;
    ZTStringList split, pieces;
    ZTString::Split(split, path, kAddingSeparator);
    // An empty piece ("a::b", a leading or trailing ":") names no folder: a folder without a title has no path.
    for (const auto& piece : split)
        if (piece && piece->GetLength() != 0) pieces.push_back(piece);
    if (pieces.empty()) return false;
    std::shared_ptr<SFolderTagTreeDBItem> node = item;
    const ZTString* parentTitle = itemTitle;
    for (const auto& piece : pieces) {
        // The count goes up per piece, so a long path stops here after its earlier folders were
        // already added.
        if (depth++ > kFolderTagTreeDepthLimit) return false;
        auto child = Find(*node, *piece);
        // An exact title wins over an alternate one. If the alternate names no existing child
        // either, the new folder takes the piece as written, not the title it was read as.
        if (!child && parentTitle) {
            ZTString title;
            GetMaterialFolderTitleFromAlternate(title, *piece, *parentTitle);
            if (title.GetLength() != 0) child = Find(*node, title);
        }
        if (!child) child = FindOrAdd(node, *piece);
        node = child;
        // The next piece is read against the text in the path, even when the folder found has
        // another title. The pointer stays valid because pieces holds the string.
        if (parentTitle) parentTitle = piece.get();
    }
    return true;
}

bool ZTFolderTagPathAdder::AddDocumentPath(const std::shared_ptr<SFolderTagTreeDBItem>& item, const ZTString& path) {
    try {
        return AddBelow(item, path, nullptr, 0);
    } catch (...) {
        // A path that cannot be split or a folder that cannot be made: the caller's edit is not stored.
        return false;
    }
}

bool ZTFolderTagPathAdder::AddMaterialPath(const std::shared_ptr<SFolderTagTreeDBItem>& item, const ZTString& path,
                                           const ZTString& itemTitle) {
    try {
        return AddBelow(item, path, &itemTitle, 0);
    } catch (...) {
        // As for a document path.
        return false;
    }
}

void FindOrAddFolderTagDBChild(const std::shared_ptr<SFolderTagTreeDBItem>& item, uint32_t titleId,
                               const ZTString& iconName, bool system) {
    if (!item) return;
    const ZTString title = GetFolderTagModuleText(titleId);
    // A child with this title is left as it is, even if its icon or its system flag differs from
    // what was asked.
    if (FindFolderTagDBChild(*item, title)) return;
    auto node = NewUserFolderTagDBItem(title);
    node->IconId = std::make_shared<ZTString>(iconName);
    node->IsEditable = system ? 0 : 1;
    node->IsSystem = system ? 1 : 0;
    item->children.push_back(node);
}

bool AddFolderTagsFromDiskFolder(const std::shared_ptr<SFolderTagTreeDBItem>& parent, const ZTString& folder,
                                 const ZTFolderMarkerList* markers, bool matchByName, bool parentIsFolder) {
    // One adder serves the whole walk, so disk folders whose names differ only in case end up in
    // the same tag.
    ZTFolderTagPathAdder adder;
    return AddDiskFolder(adder, parent, folder, markers, matchByName, parentIsFolder, 0);
}

} // namespace Zantor
