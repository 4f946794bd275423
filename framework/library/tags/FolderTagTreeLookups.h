#pragma once
// The lookups and small edits both catalog managers run on their in-memory folder-tag trees. A folder-tag
// path is the titles (or, level by level, the alternate titles) from the first level below a marked root
// down to an entry, joined with ":"; a marked root (IsRoot) never takes part in a path. Titles are
// compared with case folded.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/SFolderTagTreeItem.h"

namespace Zantor {

class ZTFolderTagCloudItem;

// The entry of item's subtree whose title path or alternate path, each begun with prefix, is path.
std::shared_ptr<SFolderTagTreeItem> FindFolderTagNode(const ZTString& path,
                                                      const std::shared_ptr<SFolderTagTreeItem>& item,
                                                      const ZTString& prefix);
// The first entry of the trees named by path; the children of a marked root are searched, never the root.
std::shared_ptr<SFolderTagTreeItem> FindFolderTagByPathIn(const ZTFolderTagTrees& trees, const ZTString& path);
// As above, else the first marked root whose title (alternate title when it has none) is path.
std::shared_ptr<SFolderTagTreeItem> FindFolderTagOrRootIn(const ZTFolderTagTrees& trees, const ZTString& path);
// By the cloud item's title, then by its path.
std::shared_ptr<SFolderTagTreeItem> FindFolderTagForItemIn(const ZTFolderTagTrees& trees,
                                                           const ZTFolderTagCloudItem& item);
// The first tree with a title and IsRoot set.
std::shared_ptr<SFolderTagTreeItem> GetFirstRootFolderTagIn(const ZTFolderTagTrees& trees);
// The entry whose children hold target, searched below start; an empty start means the only tree.
std::shared_ptr<SFolderTagTreeItem> FindFolderTagParentIn(const ZTFolderTagTrees& trees,
                                                          const std::shared_ptr<SFolderTagTreeItem>& start,
                                                          const std::shared_ptr<SFolderTagTreeItem>& target);
// Takes target out of its parent's children; false for a tree of the list and an entry found nowhere.
bool RemoveFolderTagItemIn(const ZTFolderTagTrees& trees, const std::shared_ptr<SFolderTagTreeItem>& target);
// Appends every descendant of item, depth first, parents before their children.
void CollectFolderTagItems(const std::shared_ptr<SFolderTagTreeItem>& item, ZTFolderTagTrees& out);
// The item's title path and alternate path; 0 and nothing written for an empty item or one without a title.
int32_t GetFolderTagPathsIn(const ZTFolderTagTrees& trees, const std::shared_ptr<SFolderTagTreeItem>& item,
                            ZTString& titlePath, ZTString& alternatePath);
// The paths of item and of every titled entry below it, appended parent first.
int32_t CollectFolderTagPathsIn(const ZTFolderTagTrees& trees, const std::shared_ptr<SFolderTagTreeItem>& item,
                                ZTStringList& titlePaths, ZTStringList& alternatePaths);
// Puts child first (when atFront and the parent has children) or last, and marks the parent expanded.
int32_t AddFolderTagChild(const std::shared_ptr<SFolderTagTreeItem>& parent,
                          const std::shared_ptr<SFolderTagTreeItem>& child, bool atFront);
// child right after sibling, or appended when sibling is not one of parent's children.
int32_t InsertFolderTagChildAfter(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                  const std::shared_ptr<SFolderTagTreeItem>& sibling,
                                  const std::shared_ptr<SFolderTagTreeItem>& child);
// child right before sibling, or appended when sibling is not one of parent's children.
int32_t InsertFolderTagChildBefore(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                   const std::shared_ptr<SFolderTagTreeItem>& sibling,
                                   const std::shared_ptr<SFolderTagTreeItem>& child);
// 1 when a child of parent other than excluded has name as its title or alternate title (case folded).
int32_t IsTitleUsedAmongChildren(const std::shared_ptr<SFolderTagTreeItem>& parent, const ZTString& name,
                                 const std::shared_ptr<SFolderTagTreeItem>& excluded);

} // namespace Zantor
