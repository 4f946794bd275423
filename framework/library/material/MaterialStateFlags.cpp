// The manager's state-flag operations: the model, the package's marker files and the catalog rows.
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"

namespace Zantor {

namespace {

constexpr uint32_t kStateMask = 0x20;
constexpr uint32_t kAliasMask = 0x80;
constexpr uint32_t kSyncErrorMask = 0x100;

void Mark(const ZTString& folder, const char* marker, int32_t value) {
    if (value) CreateMarkerFile(folder, ZTString(marker));
    else DeleteMarkerFile(folder, ZTString(marker));
}

} // namespace

bool ZTMaterialManager::WriteStateRows(ZTMaterialModel& model, int32_t openFlag) {
    return WriteInUnit(openFlag, [&](ZTDB& db) {
        std::shared_ptr<ZTMaterialModifier> record = model.MakeModifier();
        ZTMaterialModifierDB().WriteRecord(db, *record);
        ZTCatalogMaterialDBItem item;
        if (model.GetDBItem(item)) ZTCatalogMetaDBItemDB().WriteRow(db, record->GetRecordId(), item);
        model.SetModifier(record);
    });
}

#define QV_STATE_FLAG(Name, marker)                                                                                    \
    void ZTMaterialManager::Name(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag) {        \
        ZTString path;                                                                                                 \
        model.GetPath(path);                                                                                           \
        model.Name(value);                                                                                             \
        if (!WriteStateRows(model, openFlag)) return;                                                                  \
        if (marker) Mark(path, marker, value);                                                                         \
        if (notifyFlag) SendMaterialChangedEvent(model, kStateMask);                                                   \
    }
QV_STATE_FLAG(SetUploaded, "uploaded2.dat")
QV_STATE_FLAG(SetDownloaded, "downloaded.dat")
QV_STATE_FLAG(SetCreated, "created.dat")
QV_STATE_FLAG(SetUpdated, static_cast<const char*>(nullptr))
QV_STATE_FLAG(SetDownloadNotYet, "downloadnotyet.dat")
QV_STATE_FLAG(SetEditing, "editing.dat")
#undef QV_STATE_FLAG

void ZTMaterialManager::SetCloudHusk(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag) {
    ZTString path;
    model.GetPath(path);
    model.SetCloudHusk(value);
    if (!WriteStateRows(model, openFlag)) return;
    Mark(path, "cloud_husk.dat", value);
    if (notifyFlag) SendMaterialChangedEvent(model, kAliasMask);
}

void ZTMaterialManager::SetCloudSyncError(ZTMaterialModel& model, int32_t value, int32_t openFlag,
                                          int32_t notifyFlag) {
    ZTString path;
    model.GetPath(path);
    model.SetCloudSyncError(value);
    if (!WriteStateRows(model, openFlag)) return;
    const ZTString collision("cloud_collision.dat"), lost("cloud_lost.dat");
    if (value == 1) {
        CreateMarkerFile(path, collision);
        DeleteMarkerFile(path, lost);
    } else if (value == 2) {
        CreateMarkerFile(path, lost);
        DeleteMarkerFile(path, collision);
    } else if (value == 0) {
        DeleteMarkerFile(path, collision);
        DeleteMarkerFile(path, lost);
    }
    if (notifyFlag) SendMaterialChangedEvent(model, kSyncErrorMask);
}

int32_t ZTMaterialManager::SetMaterialAlias(ZTMaterialModel& model, int32_t alias, int32_t openFlag,
                                            int32_t notifyFlag) {
    int32_t result = 0;
    try {
        if (!WriteInUnit(openFlag, [&](ZTDB& db) {
                std::shared_ptr<ZTMaterialModifier> record = model.MakeCatalogModifier();
                if (!ZTMaterialModifierDB().FindRecord(GetOpenConnection(), *record)) return;
                ZTCatalogMaterialDBItem item;
                if (!model.GetDBItem(item)) return;
                item.SetMaterialAlias(alias);
                if (item.GetInCatalog() == 1 || item.GetInCatalog() == 2)
                    item.SetInCatalog(IsCloudHuskKind(alias) || IsAliasCode200Or201(alias) ? 2 : 1);
                ZTCatalogMetaDBItemDB().WriteRow(db, record->GetRecordId(), item);
                model.SetDBItem(item);
                result = 1;
            }))
            result = 0;
    } catch (...) {
        result = 0;
    }
    if (notifyFlag && result) SendMaterialChangedEvent(model, kAliasMask);
    return result;
}

} // namespace Zantor
