#pragma once
// Adding folders to a stored folder-tag tree: ":" paths, built-in children by title id, and the folder
// tree of a disk folder. Titles are matched with case folded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/FolderTagTree.h"

namespace Zantor {

// A folder of the user's: editable, not built in, an empty IconId and a new UUID.
std::shared_ptr<SFolderTagTreeDBItem> NewUserFolderTagDBItem(const ZTString& title);
// The first child of item titled title (case folded), or null.
std::shared_ptr<SFolderTagTreeDBItem> FindFolderTagDBChild(const SFolderTagTreeDBItem& item, const ZTString& title);

// The first stored tree with IsRoot set.
std::shared_ptr<SFolderTagTreeDBItem> FirstStoredFolderTagRoot(const ZTFolderTagDBTrees& stored);
// root itself when titled parentTitle, else its first child so titled (case folded).
std::shared_ptr<SFolderTagTreeDBItem> FindFolderTagDBParent(const std::shared_ptr<SFolderTagTreeDBItem>& root,
                                                            const ZTString& parentTitle);
// Makes the ":" path exist below parent; a folder made right below parent goes to placeBelowParent
// (appended when negative or past the end), deeper ones are appended. True when a folder was made.
bool EnsureFolderTagDBPath(const std::shared_ptr<SFolderTagTreeDBItem>& parent, const ZTString& path,
                           std::ptrdiff_t placeBelowParent);

// Walks the path's titles down from item, adding what is missing; false for an empty path.
bool AddDocumentFolderTagPath(const std::shared_ptr<SFolderTagTreeDBItem>& item, const ZTString& path);
// As above; a title that names no child is read as an alternate title below a parent of itemTitle
// before a new folder is made.
bool AddMaterialFolderTagPath(const std::shared_ptr<SFolderTagTreeDBItem>& item, const ZTString& path,
                              const ZTString& itemTitle);

// Adds many paths below one tree: each folder's children are indexed by folded title the first time a
// title is looked up below it, so that a batch costs as its paths' pieces, not as their count times each
// folder's children. While it lives, the folders it has looked below are changed only through it.
class ZTFolderTagPathAdder {
public:
    bool AddDocumentPath(const std::shared_ptr<SFolderTagTreeDBItem>& item, const ZTString& path);
    bool AddMaterialPath(const std::shared_ptr<SFolderTagTreeDBItem>& item, const ZTString& path,
                         const ZTString& itemTitle);
    // The first child of parent titled title (case folded), as FindFolderTagDBChild answers.
    std::shared_ptr<SFolderTagTreeDBItem> Find(const SFolderTagTreeDBItem& parent, const ZTString& title);
    // That child, or a new user folder appended to parent's children.
    std::shared_ptr<SFolderTagTreeDBItem> FindOrAdd(const std::shared_ptr<SFolderTagTreeDBItem>& parent,
                                                    const ZTString& title);

private:
    using ChildrenByTitle = std::unordered_map<std::u16string, std::shared_ptr<SFolderTagTreeDBItem>>;
    ChildrenByTitle& ChildrenOf(const SFolderTagTreeDBItem& parent);
    bool AddBelow(const std::shared_ptr<SFolderTagTreeDBItem>& item, const ZTString& path, const ZTString* itemTitle,
                  int32_t depth);

    std::unordered_map<const SFolderTagTreeDBItem*, ChildrenByTitle> m_children;
};

// A child titled by the module string of titleId, added when missing (built in when system is set).
void FindOrAddFolderTagDBChild(const std::shared_ptr<SFolderTagTreeDBItem>& item, uint32_t titleId,
                               const ZTString& iconName, bool system);

using ZTFolderMarkerList = std::vector<std::shared_ptr<ZTString>>;
// The folders below folder as folder tags below parent (the folder itself too unless parentIsFolder). A
// folder holding a marker file (by name with matchByName, else by extension) adds nothing; hidden folders,
// links and the folders "Object" and "Objects" are left out. False for a missing folder or no parent.
bool AddFolderTagsFromDiskFolder(const std::shared_ptr<SFolderTagTreeDBItem>& parent, const ZTString& folder,
                                 const ZTFolderMarkerList* markers, bool matchByName, bool parentIsFolder);

} // namespace Zantor
