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
        // Without the configuration the cloud facts are unknown: nothing is asked or deleted.
        return;
    }
    if (!config) return;
    const bool syncMaterial = config->useCloudSyncMaterial != 0;
    const bool syncBackup = !syncMaterial && config->useCloudSyncPrefBackup != 0;

    // The cloud check ends at the first material that counts. A package that cannot be opened or read has no
    // cloud facts to tell: it does not count, and it is deleted below all the same.
    bool cloudSynced = false;
    if (syncMaterial || syncBackup) {
        auto check = ZTProgress::Create(1, true);
        for (int32_t id : ids) {
            auto material = MaterialOf(id);
            if (!material) continue;
            auto data = OpenCatalogOf(*material);
            if (!data) continue;
            SCatalogCloudInfo cloud;
            data->TryReadCloudInfo(cloud);
            const bool hasCloudId = cloud.contentId.GetLength() != 0 && !ZTString::IsEqual(cloud.contentId, ZTString("0"));
            if (!hasCloudId) continue;
            if (syncMaterial) {
                if (!data->IsWritable()) continue;
            } else {
                if (IsPackageMember(*material)) continue;
                if (IsBackupKind(*data) != 1) continue;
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
    ZTMaterialIdList left;
    size_t at = 0;
    try {
        for (; at < ids.size(); ++at) {
            const int32_t id = ids[at];
            ProgressSetPosition(progress, int64_t(at));
            ProgressUpdate(progress);
            const int32_t index = model->IndexOf(id);
            auto material = index < 0 ? nullptr : model->GetEntry(index);
            if (!material) continue;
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
            if (!doDelete) continue;
            // Only a package that could be read is told to the cloud; a broken one is deleted all the same.
            bool cloudKnown = false;
            bool ofCatalogs = false;
            bool backupKind = false;
            if (syncMaterial || syncBackup) {
                if (auto data = OpenCatalogOf(*material)) {
                    ofCatalogs = data->IsTypeCatalog();
                    const int32_t kind = syncBackup && !ofCatalogs ? IsBackupKind(*data) : 0;
                    cloudKnown = kind >= 0;
                    backupKind = kind == 1;
                }
            }
            ZTString path, recordName;
            material->GetPath(path);
            material->GetCatalogUuid(recordName);
            const int32_t current = model->IndexOf(id);
            if (current < 0) continue;
            // A removal the catalog refused (another writer holds it, or the package cannot be read) keeps
            // the entry; the cloud hears only of one that happened.
            if (!model->DeleteEntry(current, 1, 1, 1, 1)) {
                left.push_back(id);
                continue;
            }
            if (cloudKnown && !IsInMaterialInstallFolder(path) && !IsInMaterialInstall2Folder(path) &&
                ((syncMaterial && !ofCatalogs) || (syncBackup && !ofCatalogs && backupKind)))
                AddToCatalogCloudUpdateList(recordName, true);
        }
    } catch (const std::exception&) {
        // A failed deletion stops the ones after it; they are told with it.
        for (; at < ids.size(); ++at)
            if (model->IndexOf(ids[at]) >= 0) left.push_back(ids[at]);
    }
    if (left.empty()) return;
    ZTString names;
    GetMaterialListText(names, left);
    setdeletion::TellNotRemoved(kNotRemoved, names);
}

} // namespace Zantor
