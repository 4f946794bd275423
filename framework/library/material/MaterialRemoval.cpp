// The manager's removal of materials: rows deleted and package files recycled, or rows kept with a code
// for a removed install or a placeholder kept for cloud synchronisation; the views learn of it through
// one removal event.
#include <functional>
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

// A member's files that another member of its catalog names (a shared thumbnail or texture) stay.
constexpr int32_t kKeepSharedFiles = 1;

// The two synchronisation switches, read once at the start of a removal so that one run decides
// all its materials by the same settings.
struct SSyncSettings {
    bool material = false;
    bool preferenceBackup = false;
};

// Empty without a configuration.
std::optional<SSyncSettings> LoadSyncSettings() {
    std::shared_ptr<SAppConfig> config;
    LoadAppConfig(config);
    // Callers take the empty result as a reason to remove nothing, because they cannot tell
    // whether a placeholder is needed.
    if (!config) return std::nullopt;
    return SSyncSettings{config->useCloudSyncMaterial != 0, config->useCloudSyncPrefBackup != 0};
}

// A content id of "0" counts as no identity, just like an empty one.
bool HasCloudIdentity(ZTCatalogData& data) {
    SCatalogCloudInfo record;
    data.ReadCloudInfoWithFiles(record);
    return record.contentId.GetLength() > 0 && record.contentId.GetView() != std::u16string_view(u"0");
}

// 503 or 302 for a package in the user's install folders, 0 elsewhere.
int32_t InstallCode(const ZTString& folder, ZTCatalogData& data) {
    // The second install folder gives 503 regardless of cloud info. In the first, a package with
    // cloud info gives 503 and one without gives 302.
    if (IsInMaterialInstall2Folder(folder)) return 503;
    if (IsInMaterialInstallFolder(folder)) return data.HasCloudInfo() ? 503 : 302;
    return 0;
}

// Templates, brush patterns and paper textures are the kinds that synchronisation of the
// preference backup covers when material synchronisation is off.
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

// Accepts both member states, the ordinary 1 and the 2 recorded for a member kept under a code.
bool IsInCatalog(const ZTCatalogMaterialDBItem& item) { return item.GetInCatalog() == 1 || item.GetInCatalog() == 2; }

ZTString CatalogUuidOf(ZTMaterialModel& model) {
    ZTString uuid;
    model.GetCatalogUuid(uuid);
    return uuid;
}

// Copies path and uuid out of the model, because the event goes out after the removal, when the
// model may no longer be held.
std::shared_ptr<SMaterialStorageLocation> LocationOf(ZTMaterialModel& model) {
    auto location = std::make_shared<SMaterialStorageLocation>();
    location->path = SMaterialModelTraits::Path(model);
    location->uuid = SMaterialModelTraits::Uuid(model);
    return location;
}

} // namespace

// The two lists run in parallel: the serial at an index belongs to the location at the same index.
// The event holds copies, so it does not depend on the caller's vectors.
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

namespace {

// What the row part of one material's removal decided, for the file part that follows its commit.
struct SRemovalPlan {
    // Skipped is the starting value, so each early return in the row part means "nothing written"
    // without saying so; RowsWritten is set as its last step.
    enum class Outcome { Skipped, NoRecord, RowsWritten } outcome = Outcome::Skipped;
    std::shared_ptr<ZTCatalogData> data;
    ZTString folder;
    ZTString materialUuid;
    // 0 when the rows are deleted; otherwise the alias code under which the row is kept.
    int32_t code = 0;
    bool deleted = false;
    bool inCatalog = false;
    // The package has a cloud identity and one of the active synchronisation settings covers it.
    bool target = false;
    bool absent = false;
};

} // namespace

// Tells a row that does not exist from one that could not be read. It must run inside a unit,
// since it uses the open connection.
bool ZTMaterialManager::IsSurelyAbsent(ZTMaterialModel& model) {
    // Asked without the lookup's catch: a read that fails (and throws out of the unit) is no proof.
    const std::shared_ptr<ZTMaterialModifier> probe = model.MakeCatalogModifier();
    return !ZTMaterialModifierDB().FindRecord(GetOpenConnection(), *probe);
}

// Removes the models one by one, each in a unit of its own, and stops at the first failure with 0;
// what was removed before stays removed. Entries dealt with are reset in the caller's vector,
// while a skipped entry, or one whose unit did not commit, stays. nothingStored is set only when a
// material surely has no row.
int32_t ZTMaterialManager::RemoveMaterials(std::vector<std::shared_ptr<ZTMaterialModel>>& models, int32_t openFlag,
                                           int32_t notifyFlag, int32_t keepPlaceholder, bool* nothingStored) {
    const std::optional<SSyncSettings> sync = LoadSyncSettings();
    if (!sync) return 0;
    // Placeholders exist for synchronisation, so with both settings off none is kept, whatever the
    // caller asked.
    if (!sync->material && !sync->preferenceBackup) keepPlaceholder = 0;
    std::vector<int32_t> serials;
    std::vector<std::shared_ptr<SMaterialStorageLocation>> locations;
    int32_t result = 1;
    for (auto& entry : models) {
        if (!entry) continue;
        // A reference of its own keeps the model alive after the registry and the caller's entry
        // have let it go.
        const std::shared_ptr<ZTMaterialModel> model = entry;
        SRemovalPlan plan;
        // The rows go first, with an own open in a unit of each material's own; the package files follow
        // only once the rows are gone for good, so that no row is left naming a recycled package.
        const auto rows = [&](ZTDB& db) {
            TakeOutOfRegistry(*model);
            const std::shared_ptr<ZTMaterialModifier> record = FindStoredRecord(*model);
            if (!record) {
                plan.outcome = SRemovalPlan::Outcome::NoRecord;
                if (nothingStored) plan.absent = IsSurelyAbsent(*model);
                return;
            }
            ZTCatalogMaterialDBItem item;
            // From here on, a missing item, folder or catalog returns before any row is changed;
            // the outcome stays Skipped and the loop goes on to the next material.
            if (!model->GetDBItem(item)) return;
            model->GetPath(plan.folder);
            if (!PathExists(plan.folder)) return;
            plan.data = OpenCatalogData(plan.folder, 1, ZTString());
            if (!plan.data) return;
            model->GetMaterialUuid(plan.materialUuid);
            plan.inCatalog = IsInCatalog(item);
            if (HasCloudIdentity(*plan.data)) {
                if (sync->material) {
                    plan.target = true;
                } else if (sync->preferenceBackup && !plan.inCatalog) {
                    SCatalogInfo info;
                    if (!InitCatalogInfo(info) || !plan.data->ReadCatalogInfo(info, plan.materialUuid)) return;
                    plan.target = IsPreferenceBackupKind(info);
                }
            }
            const bool placeholder = keepPlaceholder && !plan.inCatalog && plan.target;
            // An install code takes precedence over a placeholder. A stand-alone package outside
            // the install folders that qualifies for a placeholder gets 201 if it is a catalog and
            // 200 if not; with neither reason its rows are deleted.
            plan.code = InstallCode(plan.folder, *plan.data);
            if (plan.code == 0 && placeholder) {
                plan.code = plan.data->IsTypeCatalog() ? 201 : 200;
            } else if (plan.code == 0) {
                DeleteMaterialRows(db, *record);
                plan.deleted = true;
            }
            // The row is kept under its code, and the model receives the same item so that both
            // agree.
            if (plan.code != 0) {
                item.SetMaterialAlias(plan.code);
                ZTCatalogMetaDBItemDB().WriteRow(db, record->GetRecordId(), item);
                model->SetDBItem(item);
            }
            plan.outcome = SRemovalPlan::Outcome::RowsWritten;
        };
        bool committed = false;
        try {
            committed = WriteInUnit(openFlag, rows);
        } catch (...) {
            // A throw counts as not committed, so the model goes back under management below.
            committed = false;
        }
        if (plan.outcome == SRemovalPlan::Outcome::NoRecord) {
            // absent is set only when the caller passed nothingStored, so the pointer is valid
            // here. It is believed only after a commit, because a failed unit proves nothing.
            if (committed && plan.absent) *nothingStored = true;
            entry.reset();
            result = 0;
            break;
        }
        if (!committed) {
            // The rows stay: so does the model.
            if (!FindEqualModel(*model)) AddModelToRegistry(model);
            result = 0;
            break;
        }
        if (plan.outcome == SRemovalPlan::Outcome::Skipped) continue;
        try {
            // A deleted member must also leave its catalog. The element is removed and the catalog
            // saved before any file is recycled, otherwise the catalog could name files that are
            // gone.
            if (plan.deleted && plan.inCatalog) {
                // A catalog that keeps the item keeps its files too: the run stops, told.
                if (!plan.data->RemoveElement(plan.materialUuid, kKeepSharedFiles) || !plan.data->Save()) result = 0;
                if (result != 0 && sync->material && plan.target) {
                    // Losing a member changes the catalog itself, so the catalog is entered in the
                    // cloud update list.
                    AddToCatalogCloudUpdateList(CatalogUuidOf(*model), true);
                    DecrementCloudSyncAlready(plan.folder);
                }
            }
            if (result != 0) {
                if (plan.code == 503 || plan.code == 302) model->RecycleFiles();
                if (!(keepPlaceholder && plan.target)) model->RecycleFiles();
                // A stand-alone package that has been removed has nothing left to update, so its
                // pending entry is dropped.
                if (sync->material && !plan.inCatalog) RemoveFromCatalogCloudUpdateList(CatalogUuidOf(*model));
            }
        } catch (...) {
            // The rows are gone: a package left behind is found again by the next rebuild.
            result = 0;
        }
        // Also reached when the file part failed: the rows are already committed, so the views
        // must hear of this material.
        if (notifyFlag) {
            serials.push_back(model->GetSerialNumber());
            locations.push_back(LocationOf(*model));
        }
        entry.reset();
        if (result == 0) break;
    }
    // The views drop what is gone, also after a run that stopped.
    if (notifyFlag && !locations.empty()) SendMaterialsRemovedEvent(serials, locations);
    return result;
}

// The frame for removing a model that was read from its folder and not taken from the registry.
// The body runs inside the unit, changes the rows and leaves the file work in files, which is
// called only after the commit. The result starts as false, so a missing record, item, folder or
// catalog ends as a failure without the body being called.
bool ZTMaterialManager::RemoveReadModel(const std::shared_ptr<ZTMaterialModel>& model, int32_t openFlag,
                                        int32_t notifyFlag, const SingleRemoval& body, bool* nothingStored) {
    std::vector<int32_t> serials;
    std::vector<std::shared_ptr<SMaterialStorageLocation>> locations;
    bool result = false;
    bool absent = false;
    std::function<bool()> files;
    try {
        const bool committed = WriteInUnit(openFlag, [&](ZTDB&) {
            model->GetCatalogMaterial();
            // Serial and location are noted before the body runs, while the package is still in
            // place; they are sent only if the whole removal succeeds.
            if (notifyFlag) {
                serials.push_back(model->GetSerialNumber());
                locations.push_back(LocationOf(*model));
            }
            const std::shared_ptr<ZTMaterialModifier> record = FindStoredRecord(*model);
            if (!record && nothingStored) absent = IsSurelyAbsent(*model);
            ZTCatalogMaterialDBItem item;
            ZTString path;
            model->GetPath(path);
            std::shared_ptr<ZTCatalogData> data;
            // Each condition needs the one before it, and a null catalog is what keeps the body
            // from running.
            if (record && model->GetDBItem(item) && PathExists(path)) data = OpenCatalogData(path, 1, ZTString());
            if (data) result = body(*record, item, path, *data, files);
        });
        // The body may have returned true inside a unit that then failed to commit; without the
        // commit its result does not count.
        if (!committed) result = false;
        if (committed && absent) *nothingStored = true;
        // The files follow the committed rows.
        if (result && files) result = files();
    } catch (...) {
        result = false;
    }
    if (result && notifyFlag && !locations.empty()) SendMaterialsRemovedEvent(serials, locations);
    return result;
}

// A managed model whose catalog material is present goes through RemoveMaterials as a list of one,
// so the registry is kept in step. Any other material is read from the folder and removed through
// RemoveReadModel.
int32_t ZTMaterialManager::RemoveMaterial(const ZTString& folder, const ZTString& materialUuid, int32_t openFlag,
                                          int32_t notifyFlag, int32_t keepPlaceholder, bool* nothingStored) {
    if (std::shared_ptr<ZTMaterialModel> managed = FindModel(folder, materialUuid)) {
        if (managed->IsCatalogMaterialMissing() == 0) {
            std::vector<std::shared_ptr<ZTMaterialModel>> one{managed};
            // Drops this function's extra reference, leaving the list's entry as the one that
            // RemoveMaterials resets.
            managed.reset();
            return RemoveMaterials(one, openFlag, notifyFlag, keepPlaceholder, nothingStored);
        }
    }
    const std::optional<SSyncSettings> sync = LoadSyncSettings();
    if (!sync) return 0;
    if (!sync->material && !sync->preferenceBackup) keepPlaceholder = 0;
    const std::shared_ptr<ZTMaterialModel> model = ReadFolderRecord(folder, materialUuid);
    if (!model) return 0;
    return RemoveReadModel(model, openFlag, notifyFlag,
                           [&](const ZTMaterialModifier& record, ZTCatalogMaterialDBItem& item, const ZTString& path,
                               ZTCatalogData& data, std::function<bool()>& files) {
                               const bool inCatalog = IsInCatalog(item);
                               const bool identity = HasCloudIdentity(data);
                               int32_t code = InstallCode(path, data);
                               // A placeholder needs a stand-alone package with a cloud identity.
                               // With keepPlaceholder set, such a package outside the install
                               // folders gets 201 if it is a catalog and 200 if not; without it
                               // the code stays 0 and the rows are deleted.
                               if (code == 0 && keepPlaceholder && !inCatalog && identity)
                                   code = data.IsTypeCatalog() ? 201 : 200;
                               std::shared_ptr<ZTCatalogData> again;
                               if (code != 0) {
                                   item.SetMaterialAlias(code);
                                   if (inCatalog) {
                                       // The member keeps its row, marked 2 for a member that is
                                       // there under a code only.
                                       item.SetInCatalog(2);
                                       // Opened before the row is written, so that a catalog that
                                       // cannot be opened stops the removal with the row
                                       // unchanged. The file step later edits this object, and its
                                       // being set also marks that case.
                                       again = PathExists(path) ? OpenCatalogData(path, 1, ZTString()) : nullptr;
                                       if (!again) return false;
                                   }
                                   ZTCatalogMetaDBItemDB().WriteRow(GetWritableConnection(), record.GetRecordId(),
                                                                    item);
                                   model->SetDBItem(item);
                               } else {
                                   DeleteMaterialRows(GetWritableConnection(), record);
                               }
                               // The captures follow lifetimes: model and sync belong to
                               // RemoveMaterial and outlive the call, while code, again, path and
                               // the flags end with the body and must be copied, as this runs
                               // after the body has returned.
                               files = [&model, &sync, code, inCatalog, identity, again, path, materialUuid] {
                                   // A catalog that keeps the item keeps its files too.
                                   if (again && (!again->RemoveElement(materialUuid, kKeepSharedFiles) || !again->Save()))
                                       return false;
                                   // The files go when the rows were deleted or an install was
                                   // removed; codes 200 and 201 keep them for the placeholder.
                                   if (code == 0 || code == 503 || code == 302) model->RecycleFiles();
                                   if (code == 0 && sync->material && inCatalog && identity) {
                                       AddToCatalogCloudUpdateList(CatalogUuidOf(*model), true);
                                       DecrementCloudSyncAlready(path);
                                   }
                                   // A stand-alone package leaves the update list whatever its
                                   // code, since no update of it is pending any more.
                                   if (sync->material && !inCatalog)
                                       RemoveFromCatalogCloudUpdateList(CatalogUuidOf(*model));
                                   return true;
                               };
                               return true;
                           },
                           nothingStored)
               ? 1
               : 0;
}

// The plain removal: rows deleted and files recycled, without regard to install folders,
// synchronisation settings or placeholders. The registry is not consulted; the model is read from
// the folder.
bool ZTMaterialManager::RemoveMaterialFolder(const ZTString& folder, const ZTString& materialUuid, int32_t openFlag,
                                             int32_t notifyFlag) {
    const std::shared_ptr<ZTMaterialModel> model = ReadFolderRecord(folder, materialUuid);
    if (!model) return false;
    return RemoveReadModel(model, openFlag, notifyFlag,
                           [&](const ZTMaterialModifier& record, ZTCatalogMaterialDBItem&, const ZTString&,
                               ZTCatalogData&, std::function<bool()>& files) {
                               DeleteMaterialRows(GetWritableConnection(), record);
                               // Capturing model by reference holds because RemoveReadModel calls
                               // this before it returns, while the local is still alive.
                               files = [&model] {
                                   model->RecycleFiles();
                                   return true;
                               };
                               return true;
                           });
}

} // namespace Zantor
