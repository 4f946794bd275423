#include "framework/library/tags/ImportFolderTags.h"

#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/settings/ZTInterProcessLock.h"

namespace Zantor {

namespace {

constexpr uint32_t kToneTag = 0x18008B, kMaterialTag = 0x180017, kPageTag = 0x180019, kFamilyTag = 0x18001A;

// The category tags the product's runs file their materials under.
std::vector<uint32_t> CategoriesOf(uint32_t nameId) {
    switch (nameId) {
    case 0x180086: return {kToneTag, kMaterialTag, kFamilyTag};
    case 0x180087: return {kToneTag, kMaterialTag, kPageTag, kFamilyTag};
    case 0x180088: return {kToneTag, kMaterialTag, kPageTag};
    default: return {};
    }
}

} // namespace

int32_t PrepareImportFolderTags(const std::shared_ptr<ZTMaterialManager>& manager, uint32_t nameId) {
    if (!manager) return 0;
    try {
        ZTString store;
        manager->GetFolderTagPath(store);
        if (!LoadMaterialFolderTagTrees(manager)) {
            // A store that is there but does not read is not replaced by the defaults.
            if (!IsEmpty(store) && PathExists(store)) return 0;
            BuildMaterialFolderTagTree(manager, nullptr);
        }
        ZTFolderTagDBTrees trees;
        if (!GetMaterialFolderTagDBTrees(trees, manager)) return 0;
        const auto root = FirstStoredFolderTagRoot(trees);
        if (!root) return 0;
        FindOrAddFolderTagDBChild(root, nameId, ZTString(), false);
        ZTString name;
        GetResourceString(name, nameId, GetFrameworkResource());
        const auto branch = FindFolderTagDBChild(*root, name);
        if (!branch) return 0;
        for (uint32_t category : CategoriesOf(nameId)) FindOrAddFolderTagDBChild(branch, category, ZTString(), false);
        ZTFolderTagTrees items;
        if (!MaterialFolderTagTreesFromDBTrees(items, trees)) return 0;
        manager->SetFolderTagTrees(items);
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t RefreshMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager, int32_t, int32_t broadcast) {
    if (!manager) return 0;
    bool written = false;
    try {
        written = WriteMaterialFolderTagTrees(manager);
        if (written) manager->NotifyFolderTagsChanged();
        if (broadcast) PostRefreshFolderTagMessage();
    } catch (...) {
        return 0;
    }
    return written ? 1 : 0;
}

bool MergeImportedMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& imported) {
    if (!manager) return false;
    ZTFolderTagDBTrees brought;
    // The imported file is the import's own: no other process writes it.
    auto lock = MakeFolderTagLock(ZTString("ImportFolderDBProcessLock"));
    if (LoadFolderTagStore(brought, imported, lock.get()) == 0 || brought.empty()) return true;
    bool added = false;
    const bool edited = EditMaterialFolderTagTrees(manager, [&](ZTFolderTagDBTrees& forest, bool& changed) {
        if (forest.empty()) {
            forest = brought;
            changed = true;
        } else {
            for (size_t i = 0; i < brought.size() && i < forest.size(); ++i)
                if (forest[i] && brought[i]) changed = MergeMaterialFolderTagDBTree(*forest[i], *brought[i]) || changed;
        }
        added = changed;
        return true;
    });
    if (!edited) {
        // A store without a tree yet takes the brought one whole.
        if (manager->StoreFirstFolderTags(brought) != ZTMaterialManager::EFirstTree::kWritten) return false;
        LoadMaterialFolderTagTrees(manager);
        return true;
    }
    // Written also when the store held all that was brought: the manager may hold them from an import
    // whose write the store refused. A manager without trees has nothing to write.
    if (!added && manager->GetFolderTagTrees().empty()) return true;
    return WriteMaterialFolderTagTrees(manager);
}

} // namespace Zantor
