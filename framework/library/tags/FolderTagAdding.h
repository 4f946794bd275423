#pragma once
// Adding folders to a stored folder-tag tree: ":" paths, built-in children by title id, and the folder
// tree of a disk folder. Titles are matched with case folded.
#include <cstddef>
#include <cstdint>
#include <memory>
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
