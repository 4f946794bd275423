// The manager's removal of materials: rows deleted and package files recycled, or rows kept with a code
// for a removed install or a placeholder kept for cloud synchronisation; the views learn of it through
// one removal event.
#include <optional>

#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"

namespace Zantor {

namespace {

struct SSyncSettings {
    bool material = false;
    bool preferenceBackup = false;
};

// Empty without a configuration.
std::optional<SSyncSettings> LoadSyncSettings() {
    std::shared_ptr<SAppConfig> config;
    LoadAppConfig(config);
    if (!config) return std::nullopt;
    return SSyncSettings{config->useCloudSyncMaterial != 0, config->useCloudSyncPrefBackup != 0};
}

bool HasCloudIdentity(ZTCatalogData& data) {
    SCatalogCloudInfo record;
    data.ReadCloudInfoWithFiles(record);
    return record.contentId.GetLength() > 0 && record.contentId.GetView() != std::u16string_view(u"0");
}

// 503 or 302 for a package in the user's install folders, 0 elsewhere.
int32_t InstallCode(const ZTString& folder, ZTCatalogData& data) {
    if (IsInMaterialInstall2Folder(folder)) return 503;
    if (IsInMaterialInstallFolder(folder)) return data.HasCloudInfo() ? 503 : 302;
    return 0;
}

bool IsPreferenceBackupKind(const SCatalogInfo& info) {
    if (info.type && (info.type->GetView() == std::u16string_view(u"frame_template") ||
                      info.type->GetView() == std::u16string_view(u"layer_template")))
        return true;
    if (info.systemTags)
        for (const auto& tag : *info.systemTags)
            if (tag && (tag->GetView() == std::u16string_view(u"BrushPattern") ||
                        tag->GetView() == std::u16string_view(u"PaperTexture")))
                return true;
    return false;
}

bool IsInCatalog(const ZTCatalogMaterialDBItem& item) { return item.GetInCatalog() == 1 || item.GetInCatalog() == 2; }

ZTString CatalogUuidOf(ZTMaterialModel& model) {
    ZTString uuid;
    model.GetCatalogUuid(uuid);
    return uuid;
}

std::shared_ptr<SMaterialStorageLocation> LocationOf(ZTMaterialModel& model) {
    auto location = std::make_shared<SMaterialStorageLocation>();
    location->path = SMaterialModelTraits::Path(model);
    location->uuid = SMaterialModelTraits::Uuid(model);
    return location;
}

} // namespace

void ZTMaterialManager::SendMaterialsRemovedEvent(
    const std::vector<int32_t>& serials, const std::vector<std::shared_ptr<SMaterialStorageLocation>>& locations) {
    ZTEvent event(MaterialsRemovedEvent.Get());
    event.GetParameters().SetValue(ModelSerialsParameter.Get(), std::make_shared<std::vector<int32_t>>(serials));
    event.GetParameters().SetValue(
        StorageLocationsParameter.Get(),
        std::make_shared<std::vector<std::shared_ptr<SMaterialStorageLocation>>>(locations));
    m_sender.Send(event);
}

void ZTMaterialManager::TakeOutOfRegistry(ZTMaterialModel& model) { m_registry.Remove(model); }

int32_t ZTMaterialManager::RemoveMaterials(std::vector<std::shared_ptr<ZTMaterialModel>>& models, int32_t openFlag,
                                           int32_t notifyFlag, int32_t keepPlaceholder) {
    const std::optional<SSyncSettings> sync = LoadSyncSettings();
    if (!sync) return 0;
    if (!sync->material && !sync->preferenceBackup) keepPlaceholder = 0;
    if (openFlag && !OpenWritable()) return 0;
    bool opened = openFlag != 0;
    std::vector<int32_t> serials;
    std::vector<std::shared_ptr<SMaterialStorageLocation>> locations;
    int32_t result = 1;
    bool committedBefore = true;
    try {
        for (auto& entry : models) {
            if (!entry) continue;
            // With its own open each material is a unit of its own: one that fails midway is rolled back
            // alone, the ones before it stay removed.
            if (openFlag && !committedBefore) {
                opened = false;
                CloseWritable();
                if (!OpenWritable()) {
                    result = 0;
                    break;
                }
                opened = true;
            }
            committedBefore = true;
            const std::shared_ptr<ZTMaterialModel> model = entry;
            ZTAutoCriticalSection guard(m_connections.GetLock());
            TakeOutOfRegistry(*model);
            const std::shared_ptr<ZTMaterialModifier> record = FindStoredRecord(*model);
            if (!record) {
                entry.reset();
                result = 0;
                break;
            }
            ZTCatalogMaterialDBItem item;
            if (!model->GetDBItem(item)) continue;
            ZTString folder;
            model->GetPath(folder);
            if (!PathExists(folder)) continue;
            const std::shared_ptr<ZTCatalogData> data = OpenCatalogData(folder, 1, ZTString());
            if (!data) continue;
            ZTString materialUuid;
            model->GetMaterialUuid(materialUuid);
            const bool inCatalog = IsInCatalog(item);
            bool target = false;
            if (HasCloudIdentity(*data)) {
                if (sync->material) {
                    target = true;
                } else if (sync->preferenceBackup && !inCatalog) {
                    SCatalogInfo info;
                    if (!InitCatalogInfo(info) || !data->ReadCatalogInfo(info, materialUuid)) continue;
                    target = IsPreferenceBackupKind(info);
                }
            }
            committedBefore = false;
            const bool placeholder = keepPlaceholder && !inCatalog && target;
            int32_t code = InstallCode(folder, *data);
            if (code == 0 && placeholder) {
                code = data->IsTypeCatalog() ? 201 : 200;
            } else if (code == 0) {
                DeleteMaterialRows(GetWritableConnection(), *record);
                if (inCatalog) {
                    data->RemoveElement(materialUuid, 0);
                    data->Save();
                    if (sync->material && target) {
                        AddToCatalogCloudUpdateList(CatalogUuidOf(*model), true);
                        DecrementCloudSyncAlready(folder);
                    }
                }
            }
            if (code != 0) {
                item.SetMaterialAlias(code);
                ZTCatalogMetaDBItemDB().WriteRow(GetWritableConnection(), record->GetRecordId(), item);
                model->SetDBItem(item);
                if (code == 503 || code == 302) model->RecycleFiles();
            }
            if (!(keepPlaceholder && target)) model->RecycleFiles();
            if (sync->material && !inCatalog) RemoveFromCatalogCloudUpdateList(CatalogUuidOf(*model));
            if (notifyFlag) {
                serials.push_back(model->GetSerialNumber());
                locations.push_back(LocationOf(*model));
            }
            entry.reset();
        }
    } catch (...) {
        if (opened) GetWritableConnection().SetRollbackOnClose(true);
        result = 0;
    }
    if (opened) CloseWritable();
    // The views drop what is gone, also after a run that stopped.
    if (notifyFlag && !locations.empty()) SendMaterialsRemovedEvent(serials, locations);
    return result;
}

bool ZTMaterialManager::RemoveReadModel(const std::shared_ptr<ZTMaterialModel>& model, int32_t openFlag,
                                        int32_t notifyFlag, const SingleRemoval& body) {
    if (openFlag && !OpenWritable()) return false;
    std::vector<int32_t> serials;
    std::vector<std::shared_ptr<SMaterialStorageLocation>> locations;
    bool result = false;
    try {
        ZTAutoCriticalSection guard(m_connections.GetLock());
        model->GetCatalogMaterial();
        if (notifyFlag) {
            serials.push_back(model->GetSerialNumber());
            locations.push_back(LocationOf(*model));
        }
        const std::shared_ptr<ZTMaterialModifier> record = FindStoredRecord(*model);
        ZTCatalogMaterialDBItem item;
        ZTString path;
        model->GetPath(path);
        std::shared_ptr<ZTCatalogData> data;
        if (record && model->GetDBItem(item) && PathExists(path)) data = OpenCatalogData(path, 1, ZTString());
        if (data) result = body(*record, item, path, *data);
    } catch (...) {
        if (openFlag) GetWritableConnection().SetRollbackOnClose(true);
        result = false;
    }
    if (openFlag) CloseWritable();
    if (result && notifyFlag && !locations.empty()) SendMaterialsRemovedEvent(serials, locations);
    return result;
}

int32_t ZTMaterialManager::RemoveMaterial(const ZTString& folder, const ZTString& materialUuid, int32_t openFlag,
                                          int32_t notifyFlag, int32_t keepPlaceholder) {
    if (std::shared_ptr<ZTMaterialModel> managed = FindModel(folder, materialUuid)) {
        if (managed->IsCatalogMaterialMissing() == 0) {
            std::vector<std::shared_ptr<ZTMaterialModel>> one{managed};
            managed.reset();
            return RemoveMaterials(one, openFlag, notifyFlag, keepPlaceholder);
        }
    }
    const std::optional<SSyncSettings> sync = LoadSyncSettings();
    if (!sync) return 0;
    if (!sync->material && !sync->preferenceBackup) keepPlaceholder = 0;
    const std::shared_ptr<ZTMaterialModel> model = ReadFolderRecord(folder, materialUuid);
    if (!model) return 0;
    return RemoveReadModel(model, openFlag, notifyFlag,
                           [&](const ZTMaterialModifier& record, ZTCatalogMaterialDBItem& item, const ZTString& path,
                               ZTCatalogData& data) {
                               const bool inCatalog = IsInCatalog(item);
                               const bool identity = HasCloudIdentity(data);
                               int32_t code = InstallCode(path, data);
                               if (code == 0 && keepPlaceholder && !inCatalog && identity)
                                   code = data.IsTypeCatalog() ? 201 : 200;
                               if (code != 0) {
                                   item.SetMaterialAlias(code);
                                   if (inCatalog) {
                                       item.SetInCatalog(2);
                                       std::shared_ptr<ZTCatalogData> again =
                                           PathExists(path) ? OpenCatalogData(path, 1, ZTString()) : nullptr;
                                       if (!again) return false;
                                       again->RemoveElement(materialUuid, 0);
                                       again->Save();
                                   }
                                   ZTCatalogMetaDBItemDB().WriteRow(GetWritableConnection(), record.GetRecordId(),
                                                                    item);
                                   model->SetDBItem(item);
                                   if (code == 503 || code == 302) model->RecycleFiles();
                               } else {
                                   DeleteMaterialRows(GetWritableConnection(), record);
                                   model->RecycleFiles();
                                   if (sync->material && inCatalog && identity) {
                                       AddToCatalogCloudUpdateList(CatalogUuidOf(*model), true);
                                       DecrementCloudSyncAlready(path);
                                   }
                               }
                               if (sync->material && !inCatalog)
                                   RemoveFromCatalogCloudUpdateList(CatalogUuidOf(*model));
                               return true;
                           })
               ? 1
               : 0;
}

bool ZTMaterialManager::RemoveMaterialFolder(const ZTString& folder, const ZTString& materialUuid, int32_t openFlag,
                                             int32_t notifyFlag) {
    const std::shared_ptr<ZTMaterialModel> model = ReadFolderRecord(folder, materialUuid);
    if (!model) return false;
    return RemoveReadModel(model, openFlag, notifyFlag,
                           [&](const ZTMaterialModifier& record, ZTCatalogMaterialDBItem&, const ZTString&,
                               ZTCatalogData&) {
                               DeleteMaterialRows(GetWritableConnection(), record);
                               model->RecycleFiles();
                               return true;
                           });
}

} // namespace Zantor
