#pragma once
// The material side of the folder-tag trees: loading and syncing the manager's tree with its store,
// adding folders to it, and the names and paths the material code files under.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/SFolderTagTreeItem.h"

namespace Zantor {

class ZTMaterialManager;
using ZTMaterialManagerPtr = std::shared_ptr<ZTMaterialManager>;

// Every operation answers false (0) without effect for an empty manager.
bool GetMaterialFolderTagDBTrees(ZTFolderTagDBTrees& out, const ZTMaterialManagerPtr& manager);
bool FolderTagDBTreesFromItems(ZTFolderTagDBTrees& out, const ZTFolderTagTrees& trees,
                               const ZTMaterialManagerPtr& manager);
// The default tree with the store merged in, set on the manager; the store is rewritten (in the same hold
// of its lock) when the merge changed something. False, the manager untouched, without a stored tree.
bool LoadMaterialFolderTagTrees(const ZTMaterialManagerPtr& manager);
// As above; without a stored tree the default tree is set on the manager and announced once written to a
// store that reads as holding none. A store that cannot be read now is kept and the manager left without
// a tree, so that none is saved over it; it is read later.
bool LoadMaterialFolderTagTreesOrDefaults(const ZTMaterialManagerPtr& manager);
// Merges the store into the manager's tree (reload) and writes the tree back (save), reading, merging and
// writing under one hold of the store's lock. True when the manager's tree was replaced.
bool SyncMaterialFolderTagTrees(const ZTMaterialManagerPtr& manager, bool reload, bool save);
// As above with save, ending with FolderTagsRebuiltEvent when the tree was replaced.
bool SyncMaterialFolderTagTreesAndNotify(const ZTMaterialManagerPtr& manager, bool reload);
void SaveMaterialFolderTagTreesOnExit(const ZTMaterialManagerPtr& manager);
// The sync with save and without reload; true when the store was written. A tree the store gained
// something in since the manager last read it is replaced without an event.
bool WriteMaterialFolderTagTrees(const ZTMaterialManagerPtr& manager);
bool NeedsMaterialFolderTagResync(const ZTMaterialManagerPtr& manager);
// The sync with save and FolderTagsRebuiltEvent on a replacement; with message, "RefreshFolderTagMessage"
// to the family's windows whatever the sync did.
void RefreshFolderTagTree(const ZTMaterialManagerPtr& manager, bool rebuild, bool message);

// The default tree with the texts added as paths below its root, set on the manager; 1, or 0 without one.
int32_t BuildMaterialFolderTagTree(const ZTMaterialManagerPtr& manager, const std::shared_ptr<ZTStringList>& texts);
// 1 or 3: use tag as it is; 2: use out; any other value: no folder tag.
int32_t NormalizeFolderTag(ZTString& out, const ZTString& tag);
// The twelve item types of 3D materials, appended.
void List3DItemTypes(std::vector<std::shared_ptr<ZTString>>& out);

// Adds every path below the stored root (the default tree stands in for an unreadable store), sets the
// merged tree on the manager and syncs it; false, nothing applied, when one path fails.
bool AddMaterialFolderTagPaths(const ZTMaterialManagerPtr& manager, const ZTStringList& paths);
// Makes path exist below the root's child titled parentTitle (or the root itself when so titled); the
// store is not written (the caller syncs when added). A new folder right below the parent goes first, or
// second (after the marker folder standing first) with afterMarker.
bool EnsureMaterialFolderTagPath(bool& added, const ZTMaterialManagerPtr& manager, const ZTString& parentTitle,
                                 const ZTString& path, bool notify, bool afterMarker);
// An edit that adds folders to the stored form: made on the store as read now with the manager's tree
// merged in as a write merges it, and put on the manager; nothing is written. edit answers false to give
// up and sets changed when it added something. False when the store does not read or edit gave up.
bool EditMaterialFolderTagTrees(const ZTMaterialManagerPtr& manager,
                                const std::function<bool(ZTFolderTagDBTrees& forest, bool& changed)>& edit);
// The folders of an import from one source (a title id of the import folders).
bool AddImportFolderTags(const ZTMaterialManagerPtr& manager, uint32_t titleId);
// The sub-folders of folder below the folder tag the titles name.
bool ImportDiskFolderIntoMaterialFolderTags(const ZTMaterialManagerPtr& manager, const ZTStringList& titles,
                                            const ZTString& folder, const ZTFolderMarkerList* markers,
                                            bool matchByName);

} // namespace Zantor
