// The manager's tag rows of one material and the removal of all its rows.
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tags/ZTTagTables.h"

namespace Zantor {

namespace {

constexpr uint32_t kFolderTagMask = 0x08;

} // namespace

void ZTMaterialManager::SetSystemTags(const ZTMaterialModifier& record, const ZTSystemTagItemList& items) {
    ZTAutoCriticalSection guard(m_connections.GetLock());
    ReplaceElementTagMappings(GetWritableConnection(), record.GetRecordId(), items, &RemoveElementFromAllSystemTags,
                              &AddElementToSystemTag);
}

void ZTMaterialManager::SetFolderTags(const ZTMaterialModifier& record, const ZTFolderTagItemList& items) {
    ZTAutoCriticalSection guard(m_connections.GetLock());
    ReplaceElementTagMappings(GetWritableConnection(), record.GetRecordId(), items, &RemoveElementFromAllFolderTags,
                              &AddElementToFolderTag);
}

void ZTMaterialManager::SetTags(const ZTMaterialModifier& record, const ZTTagItemList& items) {
    ZTAutoCriticalSection guard(m_connections.GetLock());
    ReplaceElementTagMappings(GetWritableConnection(), record.GetRecordId(), items, &RemoveElementFromAllTags,
                              &AddElementToTag);
}

bool ZTMaterialManager::ChangeFolderTag(ZTMaterialModel& model, const ZTString* removed, const ZTString* added,
                                        int32_t openFlag, int32_t notifyFlag) {
    ZTString path;
    model.GetPath(path);
    const bool heldRemoved = removed && model.HasFolderTag(*removed);
    const bool heldAdded = added && model.HasFolderTag(*added);
    if (removed) model.RemoveFolderTag(*removed);
    if (added) model.AddFolderTag(*added);
    const bool written = WriteOwnRows(model, openFlag, [&](ZTDB& db, int32_t id) {
        if (removed) RemoveElementFromFolderTag(db, *removed, id);
        if (added) AddElementToFolderTag(db, *added, id);
    });
    if (!written) {
        // The model and the package go back to the folders they had.
        if (added && !heldAdded) model.RemoveFolderTag(*added);
        if (heldRemoved) model.AddFolderTag(*removed);
        return false;
    }
    if (removed) DecrementCloudSyncAlready(path);
    if (notifyFlag) SendMaterialChangedEvent(model, kFolderTagMask);
    return true;
}

bool ZTMaterialManager::AddFolderTag(ZTMaterialModel& model, const ZTString& title, int32_t openFlag,
                                     int32_t notifyFlag) {
    return ChangeFolderTag(model, nullptr, &title, openFlag, notifyFlag);
}

bool ZTMaterialManager::RemoveFolderTag(ZTMaterialModel& model, const ZTString& title, int32_t openFlag,
                                        int32_t notifyFlag) {
    return ChangeFolderTag(model, &title, nullptr, openFlag, notifyFlag);
}

bool ZTMaterialManager::MoveFolderTag(ZTMaterialModel& model, const ZTString& oldTitle, const ZTString& newTitle,
                                      int32_t openFlag, int32_t notifyFlag) {
    return ChangeFolderTag(model, &oldTitle, &newTitle, openFlag, notifyFlag);
}

void ZTMaterialManager::DeleteMaterialRows(ZTDB& db, const ZTMaterialModifier& record) {
    const int32_t id = record.GetRecordId();
    RemoveElementFromAllFolderTags(db, id);
    RemoveElementFromAllSystemTags(db, id);
    RemoveElementFromAllTags(db, id);
    ZTMaterialModifierDB().DeleteRecord(db, record);
    ZTMaterialInterpretDB().DeleteRows(db, id);
    if (m_metadataFlag) ZTCatalogMetaDBItemDB().DeleteRows(db, id);
}

bool ZTMaterialManager::RemoveMaterialRows(const ZTMaterialModifier& record, int32_t openFlag) {
    try {
        return WriteInUnit(openFlag, [&](ZTDB& db) { DeleteMaterialRows(db, record); });
    } catch (...) {
        // Half a deletion is not kept; inside the caller's unit the caller decides.
        if (!openFlag) throw;
        return false;
    }
}

} // namespace Zantor
