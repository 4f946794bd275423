// The manager's registration of materials: packages brought into the catalog, models made, found and put
// under management, and a material's rows rewritten after its package changed.
#include <functional>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"

namespace Zantor {

namespace {

// The change masks that a rewrite's notify kinds 0 and 1 send.
constexpr uint32_t kRewriteMask = 0x23;
constexpr uint32_t kFolderTagMask = 0x08;

// Gives 0 outside a catalog, 1 for an ordinary member and 2 for a member that is a cloud husk or
// has alias code 200 or 201. Alias 200 with inCatalog 1 gives 2; with inCatalog 0 it stays 0,
// since membership is tested first.
int32_t InCatalogFor(int32_t alias, int32_t inCatalog) {
    if (inCatalog == 0) return 0;
    return IsCloudHuskKind(alias) || IsAliasCode200Or201(alias) ? 2 : 1;
}

// Whether the catalog, opened whole, holds what an open for its material's own member would: the member
// open of a catalog of catalogs keeps that member alone, and any other stops reading after the member's
// element, which leaves the tree whole only for one group holding one item.
bool ReadsAsMemberOpen(const ZTCatalogData& data) {
    if (data.IsTypeCatalog()) return false;
    ZTCatalogElementList groups, items;
    data.CollectGroups(groups, nullptr);
    data.CollectItems(items, nullptr);
    return groups.size() == 1 && items.size() == 1;
}

} // namespace

// Writes every row of one material and must run inside a unit, as it commits nothing itself. The
// record goes first because the search words, tags and catalog item are all keyed by its id. With
// old set, that record is replaced; without it a new one is written.
bool ZTMaterialManager::WriteMaterialRows(ZTDB& db, ZTMaterialModel& model,
                                          const std::shared_ptr<ZTMaterialModifier>& record, ZTMaterialModifier* old,
                                          const ZTCatalogMaterialDBItem* item) {
    if (old) {
        ZTMaterialModifierDB().ReplaceRecord(db, *old, *record);
        // No row for the old record: nothing may be keyed by the id of a record that is not stored.
        if (record->GetRecordId() == kMaterialNoRecord) return false;
    } else {
        ZTMaterialModifierDB().WriteRecord(db, *record);
    }
    std::vector<std::shared_ptr<ZTString>> words;
    model.CollectSearchWords(words);
    ZTMaterialInterpretDB().WriteRow(db, record->GetRecordId(), words);
    ZTTagItemList tags;
    model.GetTags(tags);
    SetTags(*record, tags);
    ZTSystemTagItemList systemTags;
    model.GetSystemTags(systemTags);
    SetSystemTags(*record, systemTags);
    ZTFolderTagItemList folderTags;
    model.GetFolderTags(folderTags);
    SetFolderTags(*record, folderTags);
    // Without an item the catalog item row is left untouched, not cleared.
    if (item) ZTCatalogMetaDBItemDB().WriteRow(db, record->GetRecordId(), *item);
    // The model takes the record over last, so a throw in any write above leaves it with the
    // modifier it had.
    model.SetModifier(record);
    return true;
}

// Stores a model's rows in one unit and returns the record only if they were both written and
// committed. The state callback may change the catalog item before it is written; null means the
// item goes in as the model gives it.
std::shared_ptr<ZTMaterialModifier> ZTMaterialManager::StoreRows(ZTMaterialModel& model, int32_t openFlag,
                                                                const std::function<void(ZTCatalogMaterialDBItem&)>& state) {
    std::shared_ptr<ZTMaterialModifier> record = model.MakeCatalogModifier();
    if (!record) return nullptr;
    bool stored = false;
    try {
        // Rows that were not committed are no registration.
        if (!WriteInUnit(openFlag, [&](ZTDB& db) {
                ZTCatalogMaterialDBItem item;
                // The item is read when a state has to be set or metadata is in use. If the model
                // has none, the other rows are still stored and state is not called.
                const bool withItem = (state || m_metadataFlag) && model.GetDBItem(item);
                if (withItem && state) state(item);
                stored = WriteMaterialRows(db, model, record, nullptr, withItem ? &item : nullptr);
                // The model gets the changed item back so that it agrees with the row just
                // written.
                if (withItem && state) model.SetDBItem(item);
            }))
            stored = false;
    } catch (...) {
        // With openFlag 0 the exception goes on to the caller; with any other value it ends here
        // as a null result.
        if (!openFlag) throw;
        stored = false;
    }
    return stored ? record : nullptr;
}

std::shared_ptr<ZTMaterialModifier> ZTMaterialManager::StoreModelRows(ZTMaterialModel& model, int32_t openFlag) {
    return StoreRows(model, openFlag, nullptr);
}

// Sets the starting state of a material new to the catalog: neither uploaded nor being edited,
// with the other marks as the caller gives them. The lambda may capture by reference because
// StoreRows has finished with it before it returns.
std::shared_ptr<ZTMaterialModifier> ZTMaterialManager::StoreNewMaterialRows(ZTMaterialModel& model, int32_t openFlag,
                                                                           int32_t alias, int32_t inCatalog,
                                                                           int32_t created, int32_t downloaded,
                                                                           int32_t downloadNotYet) {
    return StoreRows(model, openFlag, [&](ZTCatalogMaterialDBItem& item) {
        item.SetMaterialAlias(alias);
        item.SetUploaded(0);
        item.SetDownloaded(downloaded);
        item.SetEditing(0);
        item.SetCreated(created);
        item.SetDownloadNotYet(downloadNotYet);
        // Derived from the alias rather than stored as passed, so a husk inside a catalog is
        // recorded as 2.
        item.SetInCatalog(InCatalogFor(alias, inCatalog));
    });
}

// Goes from model to rows to marker files to registry to event. The rows come before the rest so
// that a material that could not be stored gets no markers, is not managed and is not announced.
// Each failure ends as null, except that a throw while storing with openFlag 0 reaches the caller.
std::shared_ptr<ZTMaterialModel> ZTMaterialManager::AddMaterial(const ZTString& folder, const SCatalogInfo& info,
                                                                int32_t openFlag, int32_t alias, int32_t inCatalog,
                                                                int32_t created, int32_t downloaded,
                                                                int32_t downloadNotYet, int32_t notifyFlag,
                                                                ZTCatalogData* opened,
                                                                const ZTPackageFolderNames* names) {
    if (!m_metadataFlag) return nullptr;
    std::shared_ptr<ZTMaterialModel> model;
    try {
        model = ZTMaterialModel::Create(folder, MakeMaterialCatalogIds(info));
        // Reuses the catalog the caller already opened, which spares a second read, but only where
        // it holds the same content as an open for this one member.
        if (model && opened && ReadsAsMemberOpen(*opened)) model->LoadCatalogMaterialFrom(*opened, &info, names);
    } catch (...) {
        return nullptr;
    }
    if (!model) return nullptr;
    if (!StoreNewMaterialRows(*model, openFlag, alias, inCatalog, created, downloaded, downloadNotYet)) return nullptr;
    // A marker the caller's listing of the folder holds is not looked for again.
    const bool listed = names && ZTString::IsEqual(names->GetFolder(), folder);
    // The caller's listing is trusted only when it belongs to this very folder; a listing of
    // another folder is ignored and the marker is created.
    auto mark = [&](const char* marker) {
        if (!listed || !names->Has(marker)) CreateMarkerFile(folder, ZTString(marker));
    };
    try {
        // The three state markers are written only for a material outside a catalog; the husk
        // marker below depends on the alias alone.
        if (inCatalog == 0) {
            if (created) mark("created.dat");
            if (downloaded) mark("downloaded.dat");
            if (downloadNotYet) mark("downloadnotyet.dat");
        }
        if (IsCloudHuskKind(alias)) CreateMarkerFile(folder, ZTString("cloud_husk.dat"));
        // An equal model may already be managed, and the registry should not hold the same
        // material twice.
        if (!FindEqualModel(*model)) AddModelToRegistry(model);
        if (notifyFlag) SendPlain(MaterialAddedEvent.Get());
    } catch (...) {
        return nullptr;
    }
    return model;
}

// Returns the managed model if there is one, which writes nothing and sends no event. Otherwise
// the folder is read and its rows are stored before the model is registered, so a failed store
// leaves no managed model without rows.
std::shared_ptr<ZTMaterialModel> ZTMaterialManager::FindOrCreateModel(const ZTString& folder,
                                                                      const ZTString& materialUuid, int32_t openFlag,
                                                                      int32_t notifyFlag) {
    if (!m_metadataFlag) return nullptr;
    if (std::shared_ptr<ZTMaterialModel> found = FindModel(folder, materialUuid)) return found;
    std::shared_ptr<ZTMaterialModel> model = ReadFolderRecord(folder, materialUuid);
    if (!model || !StoreModelRows(*model, openFlag)) return nullptr;
    AddModelToRegistry(model);
    if (notifyFlag) {
        // Unlike the other additions here, this event carries the folder path, so it is built by
        // hand instead of through SendPlain.
        ZTEvent event(MaterialAddedEvent.Get());
        event.GetParameters().SetStringValue(MaterialPathParameter.Get(), folder);
        m_sender.Send(event);
    }
    return model;
}

// Builds a model from a row that is already stored, so it writes nothing to the database. A null
// record, an empty path, a missing folder or a throw all give null.
std::shared_ptr<ZTMaterialModel> ZTMaterialManager::MakeModel(const std::shared_ptr<ZTMaterialModifier>& record,
                                                              int32_t notifyFlag) {
    try {
        ZTString path;
        if (!record || !record->GetPath(path) || path.GetLength() == 0) return nullptr;
        // Starts as the stored path, so an absolute one passes unchanged. A relative one is
        // resolved below against the common folder for path type 1 and against the user folder for
        // any other type.
        ZTString folder = path;
        // A stored absolute path is taken as it stands; recycling refuses folders outside the user's
        // material and document folders, whatever a crafted row names.
        if (IsRelativePath(path))
            ResolveRelativePath(folder, path, record->GetPathType() == 1 ? m_commonMaterialFolder
                                                                         : m_userMaterialFolder);
        if (!PathExists(folder)) return nullptr;
        const SMaterialCatalogIds ids = record->GetCatalogIds();
        // A search finds most entries' models made before: the model is looked for before one is made.
        if (std::shared_ptr<ZTMaterialModel> equal = m_registry.FindAt(
                folder, [&](ZTMaterialModel& other) { return SMaterialModelTraits::IsSameEntry(other, folder, ids); }))
            return equal;
        std::shared_ptr<ZTMaterialModel> model = ZTMaterialModel::Create(folder, ids);
        // The model gets its own copy of the record and so does not share the object with the
        // caller.
        model->SetModifier(std::make_shared<ZTMaterialModifier>(*record));
        AddModelToRegistry(model);
        if (notifyFlag) SendPlain(MaterialAddedEvent.Get());
        return model;
    } catch (...) {
        return nullptr;
    }
}

// Puts an existing model under management without touching the database. A null model or one equal
// to a managed model changes nothing and sends no event.
void ZTMaterialManager::RegisterModel(const std::shared_ptr<ZTMaterialModel>& model, int32_t notifyFlag) {
    if (!model || FindEqualModel(*model)) return;
    AddModelToRegistry(model);
    if (notifyFlag) SendPlain(MaterialAddedEvent.Get());
}

// The shared body of UpdateMaterial and ReplaceMaterial; a null old selects the update. It
// refreshes the model from the changed package, rewrites the rows in one unit, reloads the model
// and only then notifies, so the views do not hear of a change that failed to store. If the model
// yields no record, the row step is skipped and the rest still runs.
int32_t ZTMaterialManager::RewriteMaterial(const std::shared_ptr<ZTMaterialModel>& model,
                                           const std::shared_ptr<ZTCatalogData>& data, const SCatalogInfo& info,
                                           const std::shared_ptr<ZTMaterialModifier>& old, int32_t openFlag,
                                           int32_t notifyKind) {
    if (!m_metadataFlag || !model || !data) return 0;
    try {
        model->UpdateFromCatalogInfo(*data, info);
        if (std::shared_ptr<ZTMaterialModifier> record = model->MakeModifier()) {
            // A package without a name is stored with an empty one.
            const ZTString name = info.name ? *info.name : ZTString();
            record->SetName(name);
            if (!old) model->SetName(name);
            record->SetCatalogIds(MakeMaterialCatalogIds(info));
            bool stored = true;
            // WriteMaterialRows takes a modifiable old record; the copy keeps the caller's record
            // as it was.
            std::shared_ptr<ZTMaterialModifier> oldCopy = old ? std::make_shared<ZTMaterialModifier>(*old) : nullptr;
            if (!WriteInUnit(openFlag, [&](ZTDB& db) {
                    ZTCatalogMaterialDBItem item;
                    const bool withItem = model->GetDBItem(item) != 0;
                    stored = WriteMaterialRows(db, *model, record, oldCopy.get(), withItem ? &item : nullptr);
                }))
                return 0;
            // The unit can commit although nothing was written, namely when the old record had no
            // row to replace, so stored is tested apart from the commit.
            if (!stored) return 0;
        }
        ZTString path;
        model->GetPath(path);
        DecrementCloudSyncAlready(path);
        model->Reload();
        // On a replacement the model takes its new ids only after the row step and the reload have
        // gone through.
        if (old) model->SetCatalogIds(MakeMaterialCatalogIds(info));
    } catch (...) {
        if (!openFlag) throw;
        return 0;
    }
    // Kind 0 reports the full rewrite and kind 1 the folder tags alone; any other value sends
    // nothing.
    if (notifyKind == 0) SendMaterialChangedEvent(*model, kRewriteMask);
    else if (notifyKind == 1) SendMaterialChangedEvent(*model, kFolderTagMask);
    return 1;
}

int32_t ZTMaterialManager::UpdateMaterial(const std::shared_ptr<ZTMaterialModel>& model,
                                          const std::shared_ptr<ZTCatalogData>& data, const SCatalogInfo& info,
                                          int32_t openFlag, int32_t notifyKind) {
    // A null old record makes the rewrite write the record instead of replacing a named one.
    return RewriteMaterial(model, data, info, nullptr, openFlag, notifyKind);
}

int32_t ZTMaterialManager::ReplaceMaterial(const std::shared_ptr<ZTMaterialModel>& model,
                                           const std::shared_ptr<ZTCatalogData>& data, const SCatalogInfo& info,
                                           const std::shared_ptr<ZTMaterialModifier>& old, int32_t openFlag,
                                           int32_t notifyKind) {
    // Without this test a missing old record would silently turn the replacement into an update.
    if (!old) return 0;
    return RewriteMaterial(model, data, info, old, openFlag, notifyKind);
}

} // namespace Zantor
