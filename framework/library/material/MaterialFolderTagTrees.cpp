#include "framework/library/material/MaterialFolderTagTrees.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tags/FolderTagTreeBuilders.h"
#include "framework/library/tags/FolderTagTreeLookups.h"
#include "framework/library/tags/MaterialFolderNames.h"

namespace Zantor {

namespace {

using MaterialSide =
    folder_tag_builders::SFolderTagSide<ZTMaterialManager, kMaterialDefaultRootIndex, BuildDefaultMaterialFolderTagTrees,
                                        ReadMaterialFolderAlternate, MaterialFolderTagDBTreesOf,
                                        MaterialFolderTagTreesFromDBTrees>;

ZTString MaterialModuleText(uint32_t id) { return GetFolderTagModuleText(id); }

// The stored trees merged into a new default list and set on the manager.
void ApplyStoredTrees(const ZTMaterialManagerPtr& manager, const ZTFolderTagDBTrees& stored, bool notify) {
    folder_tag_builders::ApplyTrees(manager, folder_tag_builders::MergedDefaults<MaterialSide>(stored), notify);
}

template <class Edit>
bool EditStoredTrees(const ZTMaterialManagerPtr& manager, bool notify, const ZTFolderTagDBTrees* fallback,
                     Edit&& edit) {
    return folder_tag_builders::EditTrees<MaterialSide>(manager, std::forward<Edit>(edit), notify, fallback);
}

bool IsSpecialMaterialFolder(const ZTString& name) {
    static const char16_t* const kNames[] = {u"Install", u"Install2", u"Alias", u"Update", u"UpdateCatalog"};
    for (const char16_t* special : kNames)
        if (name.GetView() == special) return true;
    return false;
}

// A folder's entries as its listing saw them; a folder that cannot be listed fails as its listing does.
struct SListedEntry {
    ZTString path;
    bool folder = false;
    bool link = false;
};

std::vector<SListedEntry> ListFolder(const ZTString& folder) {
    std::vector<SListedEntry> entries;
    ZTFilePathEnumerator listing(folder);
    for (ZTString path; listing.Next(path);) entries.push_back({path, listing.IsEntryFolder(), listing.IsEntryLink()});
    return entries;
}

bool HoldsCatalogFile(const std::vector<SListedEntry>& entries) {
    static const ZTString kZip("catalog.zip"), kXml("catalog.xml");
    for (const SListedEntry& entry : entries)
        if (IsEntryNamed(entry.path, kZip) || IsEntryNamed(entry.path, kXml)) return true;
    return false;
}

// Each subfolder is listed once: the listing tells whether it holds a catalog and is then walked.
void CollectPackagesIn(const std::vector<SListedEntry>& entries, const std::shared_ptr<ZTStringList>& list,
                       int32_t includeAll, const std::shared_ptr<ZTProgress>* progress) {
    for (const SListedEntry& entry : entries) {
        if (progress && *progress) ProgressUpdate(*progress);
        if (entry.link || !entry.folder) continue;
        ZTString name;
        GetFileName(name, entry.path);
        if (!includeAll && IsSpecialMaterialFolder(name)) continue;
        const std::vector<SListedEntry> inside = ListFolder(entry.path);
        if (HoldsCatalogFile(inside)) list->push_back(std::make_shared<ZTString>(entry.path));
        CollectPackagesIn(inside, list, includeAll, progress);
    }
}

void CollectPackages(const ZTString& folder, const std::shared_ptr<ZTStringList>& list, int32_t includeAll,
                     const std::shared_ptr<ZTProgress>* progress) {
    if (!list || !PathExists(folder)) return;
    CollectPackagesIn(ListFolder(folder), list, includeAll, progress);
}

bool HoldsText(const std::vector<std::shared_ptr<ZTString>>& list, const ZTString& text) {
    for (const auto& entry : list)
        if (entry && ZTString::IsEqual(*entry, text)) return true;
    return false;
}

bool HoldsText(const ZTStringList* list, const ZTString& text) {
    if (!list) return false;
    for (const auto& entry : *list)
        if (entry && ZTString::IsEqual(*entry, text)) return true;
    return false;
}

// The first folder tag of info, normalised, into tags unless empty or already there (held: the texts of
// tags, so that a remake of many packages does not scan the tags taken for each).
void TakeFirstFolderTag(const SCatalogInfo& info, ZTStringList& tags, std::unordered_set<std::u16string>& held) {
    if (!info.folderTags) return;
    for (const auto& entry : *info.folderTags) {
        if (!entry) continue;
        ZTString normal;
        const int32_t kind = NormalizeFolderTag(normal, *entry);
        const ZTString text = kind == 2 ? normal : (kind == 1 || kind == 3) ? *entry : ZTString();
        if (text.GetLength() != 0 && held.emplace(text.GetView()).second) tags.push_back(std::make_shared<ZTString>(text));
        return;
    }
}

bool StartsWithFolded(const ZTString& path, const ZTString& folder) {
    if (folder.GetLength() == 0 || path.GetLength() < folder.GetLength()) return false;
    return ZTString::IsEqual(ZTString(path.GetView().substr(0, size_t(folder.GetLength()))), folder, kStringFoldCase);
}

} // namespace

// ---- The manager's lookups and edits ----

std::shared_ptr<SFolderTagTreeItem> ZTMaterialManager::GetTopFolderTagItem() {
    return GetFirstRootFolderTagIn(m_folderTagRoots);
}

std::shared_ptr<SFolderTagTreeItem> ZTMaterialManager::FindFolderTagItemByPath(const ZTString& path) {
    return FindFolderTagByPathIn(m_folderTagRoots, path);
}

std::shared_ptr<SFolderTagTreeItem> ZTMaterialManager::FindFolderTagItem(const ZTString& path) {
    return FindFolderTagOrRootIn(m_folderTagRoots, path);
}

std::shared_ptr<SFolderTagTreeItem> ZTMaterialManager::FindFolderTagItemForTag(const ZTFolderTagCloudItem& tag) {
    return FindFolderTagForItemIn(m_folderTagRoots, tag);
}

std::shared_ptr<SFolderTagTreeItem> ZTMaterialManager::FindParentFolderTagItem(
    const std::shared_ptr<SFolderTagTreeItem>& start, const std::shared_ptr<SFolderTagTreeItem>& item) {
    return FindFolderTagParentIn(m_folderTagRoots, start, item);
}

int32_t ZTMaterialManager::RemoveFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& item) {
    return RemoveFolderTagItemIn(m_folderTagRoots, item) ? 1 : 0;
}

int32_t ZTMaterialManager::IsTitleUsedAmongChildren(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                                    const ZTString& name,
                                                    const std::shared_ptr<SFolderTagTreeItem>& excluded) {
    return Zantor::IsTitleUsedAmongChildren(parent, name, excluded);
}

int32_t ZTMaterialManager::GetFolderTagPath(const std::shared_ptr<SFolderTagTreeItem>& item, ZTString& titlePath,
                                            ZTString& path) {
    return GetFolderTagPathsIn(m_folderTagRoots, item, titlePath, path);
}

int32_t ZTMaterialManager::CollectFolderTagPaths(const std::shared_ptr<SFolderTagTreeItem>& item,
                                                 ZTStringList& titlePaths, ZTStringList& paths) {
    return CollectFolderTagPathsIn(m_folderTagRoots, item, titlePaths, paths);
}

int32_t ZTMaterialManager::InsertFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                               const std::shared_ptr<SFolderTagTreeItem>& sibling,
                                               const std::shared_ptr<SFolderTagTreeItem>& item) {
    if (!parent || !item) return 0;
    return InsertFolderTagChildAfter(parent, sibling, item);
}

int32_t ZTMaterialManager::AddChildFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                                 const std::shared_ptr<SFolderTagTreeItem>& item, int32_t putFirst) {
    return AddFolderTagChild(parent, item, putFirst != 0);
}

void ZTMaterialManager::CollectPackageFolders(const ZTString& folder, const std::shared_ptr<ZTStringList>& list,
                                              int32_t includeAll) {
    CollectPackages(folder, list, includeAll, nullptr);
}

void ZTMaterialManager::CollectPackageFoldersWithProgress(const ZTString& folder,
                                                          const std::shared_ptr<ZTStringList>& list,
                                                          int32_t includeAll,
                                                          const std::shared_ptr<ZTProgress>& progress) {
    CollectPackages(folder, list, includeAll, &progress);
}

int32_t ZTMaterialManager::RebuildFolderTagTree(const std::shared_ptr<ZTMaterialManager>& self,
                                                const std::shared_ptr<ZTStringList>& leaveOut,
                                                const std::shared_ptr<ZTProgress>& progress) {
    if (!OpenWritable()) return 0;
    auto tags = std::make_shared<ZTStringList>();
    std::unordered_set<std::u16string> held;
    try {
        auto packages = std::make_shared<ZTStringList>();
        ZTString materialFolder, installFolder;
        GetMaterialFolder(materialFolder);
        GetMaterialInstallFolder(installFolder);
        CollectPackageFolders(materialFolder, packages, 1);
        if (progress) ProgressSetRange(progress, int64_t(packages->size()));
        std::vector<std::shared_ptr<ZTString>> types3D;
        List3DItemTypes(types3D);
        int64_t number = 0;
        for (const auto& package : *packages) {
            ++number;
            if (progress) {
                ProgressSetPosition(progress, number);
                ProgressUpdate(progress);
            }
            // A stop (the hub closing) makes nothing of the walk: the tree stays.
            if (ProgressIsStopRequested(progress)) {
                CloseWritable();
                return 0;
            }
            if (!package) continue;
            ZTCatalogData data;
            SCatalogInfo info;
            if (data.Open(package.get(), 1, ZTString()) == 0 || InitCatalogInfo(info) == 0 ||
                data.ReadCatalogInfo(info, ZTString()) == 0)
                continue;
            bool ownTag = true;
            if (info.type && info.type->GetLength() != 0) {
                if (HoldsText(leaveOut.get(), *info.type))
                    ownTag = false;
                else if (StartsWithFolded(*package, installFolder) && HoldsText(types3D, *info.type))
                    ownTag = false;
            }
            if (ownTag) TakeFirstFolderTag(info, *tags, held);
            if (!data.IsTypeCatalog()) continue;
            auto members = std::make_shared<ZTStringList>();
            if (!data.ListItemFolders(members, 0)) continue;
            for (const auto& member : *members) {
                if (!member) continue;
                SCatalogInfo memberInfo;
                if (InitCatalogInfo(memberInfo) == 0 || data.ReadCatalogInfo(memberInfo, *member) == 0) break;
                if (memberInfo.type && HoldsText(leaveOut.get(), *memberInfo.type)) continue;
                TakeFirstFolderTag(memberInfo, *tags, held);
            }
        }
        // A unit that does not end well leaves the walk unvouched for: nothing is made of it.
        if (CloseWritable() != 1) return 0;
    } catch (...) {
        if (IsWritableOpen()) CloseWritable();
        return 0;
    }
    BuildMaterialFolderTagTree(self, tags);
    SendFolderTagsRebuiltEvent();
    return 1;
}

// ---- Builders ----

bool GetMaterialFolderTagDBTrees(ZTFolderTagDBTrees& out, const ZTMaterialManagerPtr& manager) {
    if (!manager) return false;
    MaterialFolderTagDBTreesOf(out, manager->GetFolderTagTrees());
    return true;
}

bool FolderTagDBTreesFromItems(ZTFolderTagDBTrees& out, const ZTFolderTagTrees& trees,
                               const ZTMaterialManagerPtr& manager) {
    if (!manager) return false;
    MaterialFolderTagDBTreesOf(out, trees);
    return true;
}

bool LoadMaterialFolderTagTrees(const ZTMaterialManagerPtr& manager) {
    return folder_tag_builders::Load<MaterialSide>(manager);
}

bool LoadMaterialFolderTagTreesOrDefaults(const ZTMaterialManagerPtr& manager) {
    return folder_tag_builders::LoadOrStoreDefaults<MaterialSide>(manager, true);
}

bool SyncMaterialFolderTagTrees(const ZTMaterialManagerPtr& manager, bool reload, bool save) {
    return folder_tag_builders::Sync<MaterialSide>(manager, reload, save, false);
}

bool SyncMaterialFolderTagTreesAndNotify(const ZTMaterialManagerPtr& manager, bool reload) {
    return folder_tag_builders::Sync<MaterialSide>(manager, reload, true, true);
}

void SaveMaterialFolderTagTreesOnExit(const ZTMaterialManagerPtr& manager) {
    folder_tag_builders::Sync<MaterialSide>(manager, true, true, false);
}

bool WriteMaterialFolderTagTrees(const ZTMaterialManagerPtr& manager) {
    return folder_tag_builders::SyncTrees<MaterialSide>(manager, false, true, false).written;
}

bool NeedsMaterialFolderTagResync(const ZTMaterialManagerPtr&) { return false; }

void RefreshFolderTagTree(const ZTMaterialManagerPtr& manager, bool rebuild, bool message) {
    if (manager) folder_tag_builders::Sync<MaterialSide>(manager, rebuild, true, true);
    if (message) PostRefreshFolderTagMessage();
}

int32_t BuildMaterialFolderTagTree(const ZTMaterialManagerPtr& manager, const std::shared_ptr<ZTStringList>& texts) {
    if (!manager) return 0;
    ZTFolderTagTrees defaults;
    BuildDefaultMaterialFolderTagTrees(defaults);
    ZTFolderTagDBTrees stored;
    MaterialFolderTagDBTreesOf(stored, defaults);
    if (texts && !stored.empty()) {
        ZTFolderTagPathAdder adder;
        for (const auto& text : *texts)
            if (text) adder.AddMaterialPath(stored.front(), *text, ZTString());
    }
    ApplyStoredTrees(manager, stored, false);
    return 1;
}

int32_t NormalizeFolderTag(ZTString& out, const ZTString& tag) { return ClassifyMaterialFolderTagPath(out, tag); }

void List3DItemTypes(std::vector<std::shared_ptr<ZTString>>& out) {
    static const char* const kTypes[] = {"character",          "character_v2",        "character_v3",
                                         "smallobject",        "smallobject_v3",      "room",
                                         "room_v2",            "room_v3",             "3dmodel",
                                         "characterparts_face", "characterparts_body", "characterparts_hair"};
    for (const char* type : kTypes) out.push_back(std::make_shared<ZTString>(type));
}

// ---- Adding folders ----

bool AddMaterialFolderTagPaths(const ZTMaterialManagerPtr& manager, const ZTStringList& paths) {
    if (!manager) return false;
    try {
        ZTFolderTagTrees defaults;
        BuildDefaultMaterialFolderTagTrees(defaults);
        ZTFolderTagDBTrees fallback;
        MaterialFolderTagDBTreesOf(fallback, defaults);
        const bool edited = EditStoredTrees(manager, false, &fallback, [&](ZTFolderTagDBTrees& stored, bool& changed) {
            auto root = FirstStoredFolderTagRoot(stored);
            if (!root) return false;
            ZTFolderTagPathAdder adder;
            for (const auto& path : paths)
                if (!path || !adder.AddMaterialPath(root, *path, ZTString())) return false;
            changed = true;
            return true;
        });
        if (!edited) return false;
    } catch (...) {
        return false;
    }
    SyncMaterialFolderTagTrees(manager, true, true);
    return true;
}

bool EnsureMaterialFolderTagPath(bool& added, const ZTMaterialManagerPtr& manager, const ZTString& parentTitle,
                                 const ZTString& path, bool notify, bool afterMarker) {
    added = false;
    if (!manager || path.GetLength() == 0) return false;
    ZTString editing;
    manager->GetEditingFolderTagPath(editing);
    if (editing.GetLength() != 0 && IsSamePathText(editing, path)) return true;
    return EditStoredTrees(manager, notify, nullptr, [&](ZTFolderTagDBTrees& stored, bool& changed) {
        auto root = FirstStoredFolderTagRoot(stored);
        if (!root) return false;
        auto parent = FindFolderTagDBParent(root, parentTitle);
        if (!parent) return false;
        // Below the parent a new folder goes first, or right after the marker folder standing first.
        const ZTString marker = MaterialModuleText(0x18008C);
        const auto& first = parent->children.empty() ? nullptr : parent->children.front();
        const bool markerFirst = first && first->Title && ZTString::IsEqual(*first->Title, marker);
        changed = added = EnsureFolderTagDBPath(parent, path, afterMarker && markerFirst ? 1 : 0);
        return true;
    });
}

bool EditMaterialFolderTagTrees(const ZTMaterialManagerPtr& manager,
                                const std::function<bool(ZTFolderTagDBTrees& forest, bool& changed)>& edit) {
    return EditStoredTrees(manager, false, nullptr, edit);
}

bool AddImportFolderTags(const ZTMaterialManagerPtr& manager, uint32_t titleId) {
    if (!manager) return false;
    return EditStoredTrees(manager, false, nullptr, [&](ZTFolderTagDBTrees& stored, bool& changed) {
        changed = true;
        if (auto root = FirstStoredFolderTagRoot(stored)) {
            const ZTString none;
            auto belowEach = [&]() {
                const ZTString title = MaterialModuleText(titleId);
                for (const auto& child : root->children) {
                    if (!child || !child->Title || !ZTString::IsEqual(*child->Title, title, kStringFoldCase)) continue;
                    FindOrAddFolderTagDBChild(child, 0x18008B, none, false);
                    FindOrAddFolderTagDBChild(child, 0x180017, none, false);
                    if (titleId == 0x180087 || titleId == 0x180088)
                        FindOrAddFolderTagDBChild(child, 0x180019, none, false);
                    if (titleId == 0x180087 || titleId == 0x180086)
                        FindOrAddFolderTagDBChild(child, 0x18001A, none, false);
                }
            };
            if (titleId == 0x180086 || titleId == 0x180087 || titleId == 0x180088) {
                FindOrAddFolderTagDBChild(root, titleId, none, false);
                belowEach();
            } else if (titleId == 0x180089) {
                FindOrAddFolderTagDBChild(root, titleId, none, false);
            } else {
                FindOrAddFolderTagDBChild(root, 0x18008A, none, false);
                if (titleId != 0x18008A) belowEach();
            }
        }
        return true;
    });
}

bool ImportDiskFolderIntoMaterialFolderTags(const ZTMaterialManagerPtr& manager, const ZTStringList& titles,
                                            const ZTString& folder, const ZTFolderMarkerList* markers,
                                            bool matchByName) {
    if (!manager) return false;
    return EditStoredTrees(manager, false, nullptr, [&](ZTFolderTagDBTrees& stored, bool& changed) {
        auto node = FirstStoredFolderTagRoot(stored);
        if (!node) return false;
        std::shared_ptr<SFolderTagTreeDBItem> target;
        for (size_t i = 0; i < titles.size(); ++i) {
            if (!titles[i]) continue;
            auto child = FindFolderTagDBChild(*node, *titles[i]);
            if (!child) continue;
            if (i + 1 == titles.size()) target = child;
            else node = child;
        }
        if (!target) return false;
        if (!AddFolderTagsFromDiskFolder(target, folder, markers, matchByName, true)) return false;
        changed = true;
        return true;
    });
}

} // namespace Zantor
