#include "framework/library/jobs/CloudFolderTags.h"

#include <functional>

#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/SFolderTagTreeItem.h"

namespace Zantor {

namespace {

constexpr uint32_t kMaterialRootText = 0x180018;
constexpr uint32_t kMaterialDownloadText = 0x180085;
constexpr uint32_t kDocumentRootText = 0x130001;

// The entry loop both sides share; ensure makes one path below parent.
bool ReconcileEntries(bool& storeChanged, ZTStringList& list, const ZTString& parent,
                      const std::function<bool(bool& added, const ZTString& path)>& ensure) {
    bool changed = false;
    for (size_t i = 0; i < list.size();) {
        auto& entry = list[i];
        if (!entry || entry->GetLength() == 0) {
            ++i;
            continue;
        }
        if (ZTString::IsEqual(*entry, parent)) {
            entry = std::make_shared<ZTString>();
            changed = true;
            ++i;
            continue;
        }
        bool added = false;
        if (!ensure(added, *entry)) {
            list.erase(list.begin() + std::ptrdiff_t(i));
            changed = true;
            continue;
        }
        if (added) storeChanged = true;
        ++i;
    }
    return changed;
}

} // namespace

bool ReconcileMaterialFolderTags(bool& storeChanged, const std::shared_ptr<ZTMaterialManager>& manager,
                                 SCatalogInfo& info) {
    storeChanged = false;
    if (!info.folderTags) return false;
    ZTStringList& list = *info.folderTags;
    const ZTString parent = GetFolderTagModuleText(kMaterialRootText);
    const size_t before = list.size();
    bool changed = ReconcileEntries(storeChanged, list, parent, [&](bool& added, const ZTString& path) {
        return EnsureMaterialFolderTagPath(added, manager, parent, path, false, false);
    });
    if (before != 0 && list.empty()) {
        list.push_back(std::make_shared<ZTString>(GetFolderTagModuleText(kMaterialDownloadText)));
        changed = true;
    }
    if (storeChanged) RefreshFolderTagTree(manager, false, true);
    return changed;
}

bool ReconcileDocumentFolderTags(bool& storeChanged, const std::shared_ptr<ZTDocumentManager>& manager,
                                 SCatalogInfo& info) {
    storeChanged = false;
    if (!info.folderTags) return false;
    const ZTString parent = GetFolderTagModuleText(kDocumentRootText);
    const bool changed = ReconcileEntries(storeChanged, *info.folderTags, parent,
                                          [&](bool& added, const ZTString& path) {
                                              return EnsureDocumentFolderTagPath(added, manager, parent, path);
                                          });
    if (storeChanged) {
        SyncDocumentFolderTagTrees(manager, false, true);
        PostRefreshFolderTagMessage();
    }
    return changed;
}

} // namespace Zantor
