/*
 * Brings a downloaded package folder into the local catalogs. A registration opens the package's
 * catalog, makes the folder tags it names exist in the local store, saves the list if that altered
 * it, and then passes the same data and info to a register function. That function looks a model
 * up by folder and uuid and updates it, or makes one when none is found. Results travel through
 * the output arguments, and for materials also through the record's change flags.
 */
#include "framework/library/jobs/CloudFolderTags.h"

#include <functional>

#include "framework/foundation/ZTException.h"

#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/tags/SFolderTagTreeItem.h"

namespace Zantor {

namespace {

constexpr uint32_t kMaterialRootText = 0x180018;
constexpr uint32_t kMaterialDownloadText = 0x180085;
constexpr uint32_t kDocumentRootText = 0x130001;

// The entry loop both sides share; ensure makes one path below parent.
bool ReconcileEntries(bool& storeChanged, ZTStringList& list, const ZTString& parent,
                      const std::function<bool(bool& added, const ZTString& path)>& ensure) {
    // The index stays put after an erase because the next entry has moved into its place. With A,
    // B, C and B failing at index 1, the list becomes A, C and index 1 now reads C.
    bool changed = false;
    for (size_t i = 0; i < list.size();) {
        auto& entry = list[i];
        // Blank entries stay as they are and do not count as a change, so they alone cause no
        // write-back.
        if (!entry || entry->GetLength() == 0) {
            ++i;
            continue;
        }
        // The entry is blanked, not erased, so the list keeps its size and the material side does
        // not see it as emptied. A new string object takes the slot, which leaves the text of the
        // shared one untouched.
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
        // A tag can be made while the list stays the same, so this flag and the return value are
        // independent. The flag is only ever raised here; both callers clear it first.
        if (added) storeChanged = true;
        ++i;
    }
    return changed;
}

ZTString TextOf(const std::shared_ptr<ZTString>& text) { return text ? *text : ZTString(); }

} // namespace

void RegisterDownloadedMaterial(std::shared_ptr<ZTMaterialModel>& model, bool& created,
                                const std::shared_ptr<ZTMaterialManager>& manager, const ZTJobInfo& job,
                                const std::shared_ptr<ZTCatalogData>& data, const SCatalogInfo& info) {
    // Both outputs are cleared before the first check, so an early return reads as no model and
    // nothing created.
    created = false;
    model.reset();
    if (!manager || !data || !job.download) return;
    const ZTCloudDownloadJobInfo& download = *job.download;
    ZTString folder;
    data->GetBaseFolder(folder);
    const ZTString uuid = TextOf(info.uuid);
    if (info.contentId == download.catalogInfo.contentId) {
        // An existing model that refuses the update ends the call with an empty model; no second
        // entry is made for the folder.
        if (auto found = manager->FindModel(folder, uuid)) {
            if (manager->UpdateMaterial(found, data, info, 1, 2) == 1) model = found;
            return;
        }
        model = manager->FindOrCreateModel(folder, uuid, 1, 0);
        if (model) {
            DecrementCloudSyncAlready(folder);
            created = true;
        }
        return;
    }
    // Other content under the same cloud item: the kept model's row is found by the identity it had.
    const std::shared_ptr<ZTMaterialModel> kept = download.currentMaterialModel;
    if (!kept) return;
    const std::shared_ptr<ZTMaterialModifier> old = kept->MakeModifier();
    if (!old) return;
    // The modifier is set to the name and ids from before the transfer and keeps its own
    // parentUuid, which the ids built from the catalog information would otherwise replace.
    // ReplaceMaterial then receives it beside the new info.
    const SCatalogInfo& before = download.catalogInfo;
    old->SetName(TextOf(before.name));
    SMaterialCatalogIds ids = MakeMaterialCatalogIds(before);
    ids.parentUuid = old->CatalogIds().parentUuid;
    old->SetCatalogIds(ids);
    if (manager->ReplaceMaterial(kept, data, info, old, 1, 2) == 1) model = kept;
}

void RegisterDownloadedDocument(std::shared_ptr<ZTDocumentModel>& model, bool& created,
                                const std::shared_ptr<ZTDocumentManager>& manager, const ZTString& folder,
                                const std::shared_ptr<ZTCatalogData>& data, const SCatalogInfo& info) {
    created = false;
    model.reset();
    if (!manager || !data) return;
    const ZTString uuid = TextOf(info.uuid);
    // Unlike the material side, no content id is compared here: folder and uuid alone decide
    // between update and creation.
    if (auto found = manager->FindModel(folder, uuid)) {
        if (manager->UpdateDocument(*found, *data, info, true, -1) == 1) model = found;
        return;
    }
    model = manager->FindOrCreateModel(folder, uuid, true, false);
    if (model) {
        DecrementCloudSyncAlready(folder);
        created = true;
    }
}

bool ReconcileMaterialFolderTags(bool& storeChanged, const std::shared_ptr<ZTMaterialManager>& manager,
                                 SCatalogInfo& info) {
    storeChanged = false;
    if (!info.folderTags) return false;
    ZTStringList& list = *info.folderTags;
    const ZTString parent = GetFolderTagModuleText(kMaterialRootText);
    // The earlier size tells a list emptied by dropped entries from one that came empty. One entry
    // that cannot be made gives 1 before and 0 after, so the download tag is added; a list that
    // was empty from the start stays empty.
    const size_t before = list.size();
    bool changed = ReconcileEntries(storeChanged, list, parent, [&](bool& added, const ZTString& path) {
        return EnsureMaterialFolderTagPath(added, manager, parent, path, false, false);
    });
    if (before != 0 && list.empty()) {
        list.push_back(std::make_shared<ZTString>(GetFolderTagModuleText(kMaterialDownloadText)));
        changed = true;
    }
    // The refresh follows the loop, so it runs once however many tags were made.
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

std::shared_ptr<ZTCatalogData> OpenDownloadedCatalog(const ZTString& folder, SCatalogInfo& info) {
    auto data = std::make_shared<ZTCatalogData>();
    ZTString path(folder);
    // The order matters: the catalog must be open and info initialised before the read fills it.
    // The first step that does not answer 1 skips the rest and throws.
    if (data->Open(&path, 1, ZTString()) != 1 || InitCatalogInfo(info) != 1 || data->ReadCatalogInfo(info, ZTString()) != 1)
        throw ZTException(0, "", 0, "");
    return data;
}

void ReconcileAndSaveMaterialFolderTags(ZTCloudDownloadJobInfo& record, const std::shared_ptr<ZTMaterialManager>& manager,
                                        ZTCatalogData& data, SCatalogInfo& info) {
    bool storeChanged = false;
    const bool changed = ReconcileMaterialFolderTags(storeChanged, manager, info);
    // The flags are set before the write, so tags already made in the store are still announced if
    // saving the package's catalog throws.
    if (storeChanged) record.changeFlags[0] = record.changeFlags[1] = 1;
    if (changed && (data.WriteCatalogInfo(info, ZTString()) != 1 || !data.Save())) throw ZTException(0, "", 0, "");
}

} // namespace Zantor
