/*
 * Keeps the manager's folder-tag trees in two forms, the live trees and the form that is stored,
 * and forwards most of the work to shared tag code, with DocumentSide supplying the
 * document-specific parts. The manager's lookups run on the live trees. RemakeFolderTags builds a
 * new tree from the packages on disk and replaces the stored one with it, whereas the free
 * functions load, sync or edit what is already stored. Edits are made on the stored form inside a
 * callback, which returns false to give up and sets a flag when it changed something.
 */
#include "framework/library/document/DocumentFolderTagTrees.h"

#include <string>
#include <unordered_set>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tags/FolderTagTreeBuilders.h"
#include "framework/library/tags/FolderTagTreeLookups.h"

namespace Zantor {

namespace {

using DocumentSide =
    folder_tag_builders::SFolderTagSide<ZTDocumentManager, kDocumentDefaultRootIndex, BuildDefaultDocumentFolderTagTrees,
                                        ReadDocumentFolderAlternate, DocumentFolderTagDBTreesOf,
                                        DocumentFolderTagTreesFromDBTrees>;

ZTFolderTagTrees MergedDocumentTrees(const ZTFolderTagDBTrees& stored) {
    return folder_tag_builders::MergedDefaults<DocumentSide>(stored);
}

// The first folder tag of a package as the remake keeps it: none when it starts in a built-in folder's
// alternate title.
bool RemakeCandidate(const SCatalogInfo& info, ZTString& out) {
    // The first entry that is neither null nor empty decides alone; later ones are not tried even
    // when it is turned down. From "", "Travel:2020" and "Work" the result is the whole text
    // "Travel:2020", but if "Travel" were a built-in alternate title the package would yield
    // nothing, despite "Work".
    if (!info.folderTags) return false;
    for (const auto& entry : *info.folderTags) {
        if (!entry || entry->GetLength() == 0) continue;
        ZTStringList parts;
        ZTString::Split(parts, *entry, ZTString(":"));
        if (!parts.empty() && parts.front()) {
            ZTString title;
            GetDocumentFolderTitleFromAlternate(title, *parts.front());
            if (title.GetLength() != 0) return false;
        }
        out = *entry;
        return true;
    }
    return false;
}

} // namespace

// ---- The manager's trees ----

void ZTDocumentManager::SetFolderTagTrees(const ZTFolderTagTrees& trees) {
    // The live trees and the stored form are set together, so that the form held by m_treeOwner
    // matches the trees just given.
    m_folderTagTrees = trees;
    ZTFolderTagDBTrees stored;
    DocumentFolderTagDBTreesOf(stored, trees);
    m_treeOwner.SetStoredForm(std::move(stored));
}

// Like the lookups after it, this hands the manager's own trees to a shared function that knows
// nothing of the manager, so the answer reflects the trees last set and not a fresh read of the
// store.
std::shared_ptr<SFolderTagTreeItem> ZTDocumentManager::FindFolderTagByPath(const ZTString& path) {
    return FindFolderTagByPathIn(m_folderTagTrees, path);
}

std::shared_ptr<SFolderTagTreeItem> ZTDocumentManager::FindFolderTagOrRoot(const ZTString& path) {
    return FindFolderTagOrRootIn(m_folderTagTrees, path);
}

std::shared_ptr<SFolderTagTreeItem> ZTDocumentManager::FindFolderTagForItem(const ZTFolderTagCloudItem& item) {
    return FindFolderTagForItemIn(m_folderTagTrees, item);
}

std::shared_ptr<SFolderTagTreeItem> ZTDocumentManager::GetFirstRootFolderTag() {
    return GetFirstRootFolderTagIn(m_folderTagTrees);
}

std::shared_ptr<SFolderTagTreeItem> ZTDocumentManager::FindFolderTagParent(
    const std::shared_ptr<SFolderTagTreeItem>& start, const std::shared_ptr<SFolderTagTreeItem>& target) {
    return FindFolderTagParentIn(m_folderTagTrees, start, target);
}

// Works on the live trees only: the stored form in m_treeOwner is not rebuilt here.
bool ZTDocumentManager::RemoveFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& target) {
    return RemoveFolderTagItemIn(m_folderTagTrees, target);
}

void ZTDocumentManager::CollectFolderTagItems(const std::shared_ptr<SFolderTagTreeItem>& item, ZTFolderTagTrees& out) {
    // The qualifier is needed: the member hides the free function of the same name, and an
    // unqualified call would call itself without end. The walk starts at item and does not use the
    // manager's trees.
    Zantor::CollectFolderTagItems(item, out);
}

int32_t ZTDocumentManager::GetFolderTagPaths(const std::shared_ptr<SFolderTagTreeItem>& item, ZTString& titlePath,
                                             ZTString& alternatePath) {
    return GetFolderTagPathsIn(m_folderTagTrees, item, titlePath, alternatePath);
}

int32_t ZTDocumentManager::CollectFolderTagPaths(const std::shared_ptr<SFolderTagTreeItem>& item,
                                                 ZTStringList& titlePaths, ZTStringList& alternatePaths) {
    return CollectFolderTagPathsIn(m_folderTagTrees, item, titlePaths, alternatePaths);
}

// Returns 1 once the new tree is stored and set on the manager, 0 when it was stopped or failed.
// self is this manager as a shared pointer and may be null, in which case the trees are set
// directly at the end.
int32_t ZTDocumentManager::RemakeFolderTags(const std::shared_ptr<ZTDocumentManager>& self,
                                            const std::shared_ptr<ZTStringList>& skipTypes,
                                            const std::shared_ptr<ZTProgress>& progress) {
    if (!OpenWritable()) return 0;
    ZTStringList paths;
    // The set only filters repeats; paths keeps the order in which the folders were walked, which
    // the set would lose. Candidates "A:B", "C", "A:B" leave "A:B", "C".
    std::unordered_set<std::u16string> held;  // the paths listed, each once
    try {
        ZTString root;
        GetNamedString(DocumentFolder.Get(), root);
        ZTStringList folders;
        CollectDocumentFolders(root, folders);
        if (progress) ProgressSetRange(progress, int64_t(folders.size()));
        int64_t number = 0;
        for (const auto& folder : folders) {
            // Counted before any skip, so that the position reaches the range: with 200 folders it
            // ends at 200 even if some cannot be read.
            ++number;
            if (progress) {
                ProgressSetPosition(progress, number);
                ProgressUpdate(progress);
            }
            // A stop (the hub closing) makes nothing of the walk: the store and the trees stay.
            if (ProgressIsStopRequested(progress)) {
                CloseWritable();
                return 0;
            }
            if (!folder) continue;
            ZTCatalogData data;
            SCatalogInfo info;
            // The order matters, as the info is read only from opened data into an initialised
            // structure. A package that fails here adds no path but does not fail the remake.
            if (data.Open(folder.get(), 1, ZTString()) == 0 || InitCatalogInfo(info) == 0 ||
                data.ReadCatalogInfo(info, ZTString()) == 0)
                continue;
            bool skipped = false;
            // A package that states no type cannot match the list and is kept.
            if (skipTypes && info.type)
                for (const auto& type : *skipTypes)
                    if (type && ZTString::IsEqual(*type, *info.type)) skipped = true;
            if (skipped) continue;
            ZTString candidate;
            if (!RemakeCandidate(info, candidate)) continue;
            if (held.emplace(candidate.GetView()).second) paths.push_back(std::make_shared<ZTString>(candidate));
        }
        // A unit that does not end well leaves the walk unvouched for: nothing is made of it.
        if (CloseWritable() != 1) return 0;
        // The whole tree is made in memory and stored once, so that a failure leaves the user's folders.
        ZTFolderTagTrees defaults;
        // The build starts from the defaults and not from the present trees, so a folder that
        // neither the defaults nor a package names is absent from the result.
        BuildDefaultDocumentFolderTagTrees(defaults);
        ZTFolderTagDBTrees stored;
        DocumentFolderTagDBTreesOf(stored, defaults);
        auto storedRoot = FirstStoredFolderTagRoot(stored);
        if (!storedRoot) return 0;
        ZTFolderTagPathAdder adder;
        for (const auto& path : paths)
            if (path && !adder.AddDocumentPath(storedRoot, *path)) return 0;
        // The merged trees are converted back to the stored form, so that the store and the
        // manager receive the same content.
        ZTFolderTagTrees trees = MergedDocumentTrees(stored);
        ZTFolderTagDBTrees final;
        DocumentFolderTagDBTreesOf(final, trees);
        // The callback ignores the forest it is handed and overwrites it, which makes this a
        // replacement and not a merge.
        if (!UpdateFolderTags(true, [&](ZTFolderTagDBTrees& forest, bool) {
                forest = final;
                return true;
            }))
            return 0;
        // The remade tree replaces the store's whole: it is the base of the next write.
        if (self) {
            folder_tag_builders::ApplyTrees(self, trees, true, &final);
        } else {
            // The trees and the base are both in place before the notification, so a listener that
            // reads the manager finds the new state.
            SetFolderTagTrees(trees);
            SetFolderTagBase(final);
            NotifyFolderTagsChanged();
        }
    } catch (...) {
        // The unit is already closed if the exception came from the building or storing steps,
        // hence the test before closing.
        if (IsWritableOpen()) CloseWritable();
        return 0;
    }
    return 1;
}

// ---- Builders ----

bool GetDocumentFolderTagDBTrees(ZTFolderTagDBTrees& out, const ZTDocumentManagerPtr& manager) {
    if (!manager) return false;
    DocumentFolderTagDBTreesOf(out, manager->GetFolderTagTrees());
    return true;
}

bool LoadDocumentFolderTagTrees(const ZTDocumentManagerPtr& manager) {
    return folder_tag_builders::Load<DocumentSide>(manager);
}

bool LoadDocumentFolderTagTreesOrDefaults(const ZTDocumentManagerPtr& manager) {
    return folder_tag_builders::LoadOrStoreDefaults<DocumentSide>(manager, false);
}

bool SyncDocumentFolderTagTrees(const ZTDocumentManagerPtr& manager, bool reload, bool save) {
    return folder_tag_builders::Sync<DocumentSide>(manager, reload, save, false);
}

bool SyncDocumentFolderTagTreesAndNotify(const ZTDocumentManagerPtr& manager, bool reload) {
    // Saving is fixed to true here; only the reload is left to the caller.
    return folder_tag_builders::Sync<DocumentSide>(manager, reload, true, true);
}

bool RefreshDocumentFolderTagTrees(const ZTDocumentManagerPtr& manager, bool reload) {
    return SyncDocumentFolderTagTreesAndNotify(manager, reload);
}

bool WriteDocumentFolderTagTrees(const ZTDocumentManagerPtr& manager, bool reload) {
    // Uses SyncTrees because its result tells whether the store was written, while Sync reports
    // whether the manager's trees were replaced.
    return folder_tag_builders::SyncTrees<DocumentSide>(manager, reload, true, true).written;
}

void SaveDocumentFolderTagTreesOnExit(const ZTDocumentManagerPtr& manager) {
    // Reloads before saving, so that what the store holds by now is merged in and not overwritten.
    // The result is dropped and no event is sent.
    folder_tag_builders::Sync<DocumentSide>(manager, true, true, false);
}

// ---- Adding folders ----

bool AddDocumentFolderTagPaths(const ZTDocumentManagerPtr& manager, const ZTStringList& paths) {
    if (!manager) return false;
    const bool edited =
        folder_tag_builders::EditTrees<DocumentSide>(manager, [&](ZTFolderTagDBTrees& stored, bool& changed) {
            auto root = FirstStoredFolderTagRoot(stored);
            if (!root) return false;
            try {
                // An exception is turned into false inside the callback, so a throw counts as a
                // failed edit just as a null or refused path does.
                ZTFolderTagPathAdder adder;
                for (const auto& path : paths)
                    if (!path || !adder.AddDocumentPath(root, *path)) return false;
            } catch (...) {
                return false;
            }
            // Set without comparing, so the edit counts as a change even when the paths were there
            // before.
            changed = true;
            return true;
        }, false);
    if (!edited) return false;
    // The result is not passed on: true from this function means that the edit was applied, not
    // that this sync replaced the trees.
    SyncDocumentFolderTagTrees(manager, true, true);
    return true;
}

bool EnsureDocumentFolderTagPath(bool& added, const ZTDocumentManagerPtr& manager, const ZTString& parentTitle,
                                 const ZTString& path) {
    added = false;
    if (!manager || path.GetLength() == 0) return false;
    ZTString editing;
    manager->GetEditingFolderTagPath(editing);
    // A path that is being edited counts as present: the call succeeds with added false and the
    // trees are left alone.
    if (editing.GetLength() != 0 && IsSamePathText(editing, path)) return true;
    return folder_tag_builders::EditTrees<DocumentSide>(manager, [&](ZTFolderTagDBTrees& stored, bool& changed) {
        auto root = FirstStoredFolderTagRoot(stored);
        if (!root) return false;
        auto parent = FindFolderTagDBParent(root, parentTitle);
        if (!parent) return false;
        // Success and change are reported apart. When the path already exists the function still
        // returns true, with added and changed both false.
        changed = added = EnsureFolderTagDBPath(parent, path, -1);
        return true;
    }, true);
}

} // namespace Zantor
