#pragma once
// The document side of the folder-tag trees: loading and syncing the manager's trees with its store and
// adding folders to them.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/SFolderTagTreeItem.h"

namespace Zantor {

class ZTDocumentManager;
using ZTDocumentManagerPtr = std::shared_ptr<ZTDocumentManager>;

// Every operation answers false without effect for an empty manager. The two fixed entries never reach
// the store.
bool GetDocumentFolderTagDBTrees(ZTFolderTagDBTrees& out, const ZTDocumentManagerPtr& manager);
// The default trees with the store merged in, set on the manager; the store is rewritten (in the same
// hold of its lock) when the merge changed something. False, the manager untouched, without a stored tree.
bool LoadDocumentFolderTagTrees(const ZTDocumentManagerPtr& manager);
// As above; without a stored tree the default trees are set on the manager and written to a store that
// reads as holding none. A store that cannot be read now is kept and the manager left without trees, so
// that none are saved over it; it is read later.
bool LoadDocumentFolderTagTreesOrDefaults(const ZTDocumentManagerPtr& manager);
// Merges the store into the manager's trees (reload) and writes them back (save), reading, merging and
// writing under one hold of the store's lock. True when the manager's trees were replaced.
bool SyncDocumentFolderTagTrees(const ZTDocumentManagerPtr& manager, bool reload, bool save);
// As above with save, ending with FolderTagsChangedEvent when the trees were replaced.
bool SyncDocumentFolderTagTreesAndNotify(const ZTDocumentManagerPtr& manager, bool reload);
bool RefreshDocumentFolderTagTrees(const ZTDocumentManagerPtr& manager, bool reload);
// As SyncDocumentFolderTagTreesAndNotify; true when the store was written. False when its commit failed or
// its lock was not had: the trees keep what the store lacks, and the next write carries it.
bool WriteDocumentFolderTagTrees(const ZTDocumentManagerPtr& manager, bool reload);
void SaveDocumentFolderTagTreesOnExit(const ZTDocumentManagerPtr& manager);

// Adds every path below the stored root, sets the merged trees on the manager and syncs them; false,
// nothing applied, when the store cannot be read or one path fails.
bool AddDocumentFolderTagPaths(const ZTDocumentManagerPtr& manager, const ZTStringList& paths);
// Makes path exist below the root's child titled parentTitle (or the root itself when so titled) and
// announces the new trees; the store is not written (the caller syncs when added).
bool EnsureDocumentFolderTagPath(bool& added, const ZTDocumentManagerPtr& manager, const ZTString& parentTitle,
                                 const ZTString& path);

} // namespace Zantor
