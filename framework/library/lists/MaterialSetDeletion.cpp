// Deleting materials of the set: the cloud-sync warning, the confirmation, a query to the derived
// controller before each material, and the deletions under a progress window.
#include "framework/app/ZTEvent.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/SetDeletionSupport.h"
#include "framework/library/lists/ZTMaterialSetController.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/ui/app/ZTAlertWindow.h"

namespace Zantor {

namespace {

constexpr uint32_t kCloudWarningOne = 0x1C0015;
constexpr uint32_t kCloudWarningMany = 0x1C0016;
constexpr uint32_t kConfirmList = 0x1B0084;
constexpr uint32_t kConfirmCount = 0x1B0085;
constexpr uint32_t kDeletingMessage = 0x1C0012;
constexpr uint32_t kNotRemoved = 0x1C0019;
constexpr uint32_t kAnswerYes = 3;
constexpr int32_t kInfoAlert = 1;
constexpr int32_t kInfoButtons = 4;

// 1 when the package is of the kinds the preference backup keeps, 0 when not, -1 when it cannot be read.
int32_t IsBackupKind(ZTCatalogData& data) {
    SCatalogInfo info;
    if (InitCatalogInfo(info) != 1 || data.ReadCatalogInfo(info, ZTString()) != 1) return -1;
    if (info.materialKind && (ZTString::IsEqual(*info.materialKind, ZTString("frame_template")) ||
                              ZTString::IsEqual(*info.materialKind, ZTString("layer_template"))))
        return 1;
    if (info.systemTags)
        for (const auto& tag : *info.systemTags)
            if (tag && (ZTString::IsEqual(*tag, ZTString("BrushPattern")) ||
                        ZTString::IsEqual(*tag, ZTString("PaperTexture"))))
                return 1;
    return 0;
}

std::shared_ptr<ZTCatalogData> OpenCatalogOf(ZTMaterialModel& material) {
    ZTString path;
    material.GetPath(path);
    return setdeletion::OpenPackageAt(path);
}

bool IsPackageMember(ZTMaterialModel& material) {
    ZTCatalogMaterialDBItem item;
    return material.GetDBItem(item) && item.IsCatalogMember();
}

} // namespace

void ZTMaterialSetController::DeleteMaterials(const ZTMaterialIdList& ids) {
    auto model = GetTypedModel();
    if (!model) return;
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (...) {
        return;
    }
    if (!config) return;
    const bool syncMaterial = config->useCloudSyncMaterial != 0;
    const bool syncBackup = !syncMaterial && config->useCloudSyncPrefBackup != 0;

    // The cloud check ends at the first material that counts; a catalog that cannot be read stops all.
    bool cloudSynced = false;
    if (syncMaterial || syncBackup) {
        auto check = ZTProgress::Create(1, true);
        for (int32_t id : ids) {
            auto material = MaterialOf(id);
            if (!material) continue;
            auto data = OpenCatalogOf(*material);
            if (!data) return;
            SCatalogCloudInfo cloud;
            data->TryReadCloudInfo(cloud);
            const bool hasCloudId = cloud.contentId.GetLength() != 0 && !ZTString::IsEqual(cloud.contentId, ZTString("0"));
            if (!hasCloudId) continue;
            if (syncMaterial) {
                if (!data->IsWritable()) continue;
            } else {
                if (IsPackageMember(*material)) continue;
                const int32_t kind = IsBackupKind(*data);
                if (kind < 0) return;
                if (kind == 0) continue;
            }
            cloudSynced = true;
            break;
        }
    }

    uint32_t answer;
    if (cloudSynced) {
        const uint32_t warning = ids.size() == 1 ? kCloudWarningOne : kCloudWarningMany;
        answer = ShowAlert(GetListText(warning), ZTString(), 3, 3, 0);
    } else {
        ZTString text;
        if (ids.size() > 10) {
            ZTString::Format(text, GetListText(kConfirmCount), int32_t(ids.size()));
        } else {
            ZTString::Format(text, GetListText(kConfirmList), ZTString());
            ZTString names;
            GetMaterialListText(names, ids);
            text.Append(ZTString(u"\r\n\r\n"));
            text.Append(names);
        }
        answer = ShowAlert(text, ZTString(), 3, 2, 0);
    }
    if (answer != kAnswerYes) return;

    auto progress = setdeletion::StartDeletionProgress(kDeletingMessage, int64_t(ids.size()));
    uint32_t queryState = 1, stopAsking = 0;
    int64_t counter = 0;
    int32_t refused = 0;
    try {
        for (int32_t id : ids) {
            ProgressSetPosition(progress, counter);
            ProgressUpdate(progress);
            const int32_t index = model->IndexOf(id);
            auto material = index < 0 ? nullptr : model->GetEntry(index);
            if (material) {
                uint32_t doDelete = 1;
                if (!stopAsking) {
                    ZTEvent query(kMaterialSetDeleteQueryEvent.Get());
                    query.GetParameters().SetValue(kSearchModelKey.Get(), material);
                    query.GetParameters().SetUnsignedValue(kDeleteQueryAnswerKey.Get(), 1u);
                    query.GetParameters().SetValue(kDeleteQueryProgressKey.Get(), progress);
                    query.GetParameters().SetUnsignedValue(kDeleteQueryStateKey.Get(), queryState);
                    query.GetParameters().SetUnsignedValue(kDeleteQueryStopAskingKey.Get(), stopAsking);
                    if (SendEvent(query)) {
                        query.GetParameters().GetUIntValue(kDeleteQueryAnswerKey.Get(), doDelete);
                        query.GetParameters().GetUIntValue(kDeleteQueryStateKey.Get(), queryState);
                        query.GetParameters().GetUIntValue(kDeleteQueryStopAskingKey.Get(), stopAsking);
                    }
                }
                if (doDelete) {
                    bool ofCatalogs = false;
                    bool backupKind = false;
                    if (syncMaterial || syncBackup) {
                        auto data = OpenCatalogOf(*material);
                        if (!data) return;
                        ofCatalogs = data->IsTypeCatalog();
                        if (syncBackup && !ofCatalogs) {
                            const int32_t kind = IsBackupKind(*data);
                            if (kind < 0) return;
                            backupKind = kind == 1;
                        }
                    }
                    ZTString path, recordName;
                    material->GetPath(path);
                    material->GetCatalogUuid(recordName);
                    const int32_t at = model->IndexOf(id);
                    // A removal the catalog refused (another writer holds it) keeps the entry; the cloud
                    // hears only of one that happened.
                    const bool removed = at >= 0 && model->DeleteEntry(at, 1, 1, 1, 1);
                    if (at >= 0 && !removed) ++refused;
                    if (removed && !IsInMaterialInstallFolder(path) && !IsInMaterialInstall2Folder(path) &&
                        ((syncMaterial && !ofCatalogs) || (syncBackup && !ofCatalogs && backupKind)))
                        AddToCatalogCloudUpdateList(recordName, true);
                }
            }
            ++counter;
        }
    } catch (...) {
        // A failed deletion stops the ones after it.
        ++refused;
    }
    if (refused) ShowAlert(GetListText(kNotRemoved), ZTString(), kInfoAlert, kInfoButtons, 0);
}

} // namespace Zantor
