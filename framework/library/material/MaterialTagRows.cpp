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
    // The model and the package go back to the folders they had.
    const auto restore = [&] {
        if (heldRemoved) model.AddFolderTag(*removed);
        if (added && !heldAdded) model.RemoveFolderTag(*added);
    };
    // The package first, and the new folder before the old one goes: a package that takes neither change
    // keeps its folders, one that takes only the first is in both rather than in none. A title that differs
    // only in case goes out before it comes back. The rows follow only a saved package.
    const auto add = [&] { return !added || model.AddFolderTag(*added) == 1; };
    const auto remove = [&] { return !removed || model.RemoveFolderTag(*removed) == 1; };
    const bool sameTitle = removed && added && ZTString::IsEqual(*removed, *added, kStringFoldCase);
    if (!(sameTitle ? remove() && add() : add() && remove())) {
        restore();
        return false;
    }
    bool written = false;
    try {
        written = WriteOwnRows(model, openFlag, [&](ZTDB& db, int32_t id) {
            if (removed) RemoveElementFromFolderTag(db, *removed, id);
            if (added) AddElementToFolderTag(db, *added, id);
        });
    } catch (const std::exception&) {
        // Inside the caller's unit the rows were rolled back to before this material; so goes its package.
        restore();
        throw;
    }
    if (!written) {
        restore();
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
