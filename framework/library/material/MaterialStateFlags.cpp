// The manager's state-flag operations: the model, the package's marker files and the catalog rows.
#include <optional>

#include "framework/foundation/ZTException.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialDownloadState.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"

namespace Zantor {

namespace {

// Single bits, one per kind of change, handed to SendMaterialChangedEvent to say which side of the
// material changed. The plain flags below share 0x20, so a listener cannot tell Uploaded from
// Editing by the mask alone.
constexpr uint32_t kStateMask = 0x20;
constexpr uint32_t kAliasMask = 0x80;
constexpr uint32_t kSyncErrorMask = 0x100;

} // namespace

// Finds or creates the material's catalog row through a fresh modifier, then lets write store its
// own part under that row's id, all in one unit. With openFlag set, a failed unit comes back as
// false. With openFlag zero the rows belong to the caller's unit, and an exception is left to
// reach that caller. ChangeFolderTag uses it too and handles both outcomes.
template <class Write>
bool ZTMaterialManager::WriteOwnRows(ZTMaterialModel& model, int32_t openFlag, Write write) {
    std::shared_ptr<ZTMaterialModifier> record = model.MakeModifier();
    if (!record) return false;
    const auto rows = [&](ZTDB& db) {
        // The stored record is read, not written: another program may have renamed the material since.
        // A material without a row gets one from the model.
        if (!ZTMaterialModifierDB().FindRecord(db, *record)) {
            // The search words are stored only on this path, since they need the id the new record
            // has just been given. A row that was found keeps the words it has.
            ZTMaterialModifierDB().WriteRecord(db, *record);
            std::vector<std::shared_ptr<ZTString>> words;
            model.CollectSearchWords(words);
            ZTMaterialInterpretDB().WriteRow(db, record->GetRecordId(), words);
        }
        // Throwing, rather than returning, keeps write from storing columns or tag mappings under
        // an id that names no row, and makes the unit fail as a whole.
        if (record->GetRecordId() == kMaterialNoRecord)
            throw ZTException(1, __FILE__, __LINE__, "the material has no catalog row");
        write(db, record->GetRecordId());
    };
    if (openFlag) {
        try {
            if (!WriteInUnit(openFlag, rows)) return false;
        } catch (const std::exception&) {
            // The unit was rolled back: nothing of the change is stored.
            return false;
        }
    } else {
        WriteInUnit(openFlag, rows);
    }
    // The model takes the new modifier only after the rows went through. On a false return or an
    // exception it keeps the one it had.
    model.SetModifier(record);
    return true;
}

// Stores the named columns of the item the model holds now, so the caller must change the model
// first and pass the item from before that change. On a false result the model is put back to
// before, which leaves the caller only its marker files to care for.
bool ZTMaterialManager::WriteStateColumns(ZTMaterialModel& model, const ZTCatalogMaterialDBItem& before,
                                          const std::vector<ZTString>& columns, int32_t openFlag) {
    ZTCatalogMaterialDBItem item;
    const bool known = model.GetDBItem(item) != 0;
    if (WriteOwnRows(model, openFlag, [&](ZTDB& db, int32_t id) {
            // A model without an item has no state columns to write. WriteOwnRows still makes sure
            // of the base row, and the call counts as a success.
            if (known) ZTCatalogMetaDBItemDB().WriteRowColumns(db, id, item, columns);
        }))
        return true;
    model.SetDBItem(before);
    return false;
}

// Makes one setter whose name is that of the manager's method and of the model's. The order
// matters: before is read while the model is still unchanged, the marker file is set first so that
// a package refusing it leaves model and catalog alone, and Keep comes only once the columns are
// stored. The event goes last, so it never reports a change that failed.
#define QV_STATE_FLAG(Name, markerOrNone, column)                                                                      \
    bool ZTMaterialManager::Name(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag) {        \
        const std::optional<ZTStatusMarker> marker = markerOrNone;                                                     \
        ZTString path;                                                                                                 \
        model.GetPath(path);                                                                                           \
        ZTCatalogMaterialDBItem before;                                                                                \
        model.GetDBItem(before);                                                                                       \
        ZTMarkerChange markers(path);                                                                                  \
        if (marker && !markers.Set(*marker, value != 0)) return false;                                                 \
        model.Name(value);                                                                                             \
        if (!WriteStateColumns(model, before, {ZTString(column)}, openFlag)) return false;                            \
        markers.Keep();                                                                                                \
        if (notifyFlag) SendMaterialChangedEvent(model, kStateMask);                                                   \
        return true;                                                                                                   \
    }
// The marker sees only zero or not, while the model gets the number itself: SetUploaded with 5
// sets the marker to true and hands 5 to the model. SetUpdated has no marker, so its state lives
// in the model and the column alone.
QV_STATE_FLAG(SetUploaded, ZTStatusMarker::kUploaded, "Uploaded")
QV_STATE_FLAG(SetDownloaded, ZTStatusMarker::kDownloaded, "Downloaded")
QV_STATE_FLAG(SetCreated, ZTStatusMarker::kCreated, "Created")
QV_STATE_FLAG(SetUpdated, std::nullopt, "Updated")
QV_STATE_FLAG(SetDownloadNotYet, ZTStatusMarker::kDownloadNotYet, "DownloadNotYet")
QV_STATE_FLAG(SetEditing, ZTStatusMarker::kEditing, "Editing")
#undef QV_STATE_FLAG

bool ZTMaterialManager::SetCloudHusk(ZTMaterialModel& model, int32_t value, int32_t openFlag, int32_t notifyFlag) {
    ZTString path;
    model.GetPath(path);
    ZTCatalogMaterialDBItem before;
    model.GetDBItem(before);
    ZTMarkerChange markers(path);
    if (!markers.Set(ZTStatusMarker::kCloudHusk, value != 0)) return false;
    model.SetCloudHusk(value);
    // Two columns go out here, the same pair SetMaterialAlias writes, so a husk change and an
    // alias change keep the same part of the row up to date.
    if (!WriteStateColumns(model, before, {ZTString("MaterialAlias"), ZTString("InCatalog")}, openFlag))
        return false;
    markers.Keep();
    if (notifyFlag) SendMaterialChangedEvent(model, kAliasMask);
    return true;
}

bool ZTMaterialManager::SetCloudSyncError(ZTMaterialModel& model, int32_t value, int32_t openFlag,
                                          int32_t notifyFlag) {
    ZTString path;
    model.GetPath(path);
    ZTCatalogMaterialDBItem before;
    model.GetDBItem(before);
    ZTMarkerChange markers(path);
    // Unlike the other markers, this one gets the value itself and not just whether it is nonzero.
    if (!markers.SetCloudSyncError(value)) return false;
    model.SetCloudSyncError(value);
    if (!WriteStateColumns(model, before, {ZTString("CloudSyncError")}, openFlag)) return false;
    markers.Keep();
    if (notifyFlag) SendMaterialChangedEvent(model, kSyncErrorMask);
    return true;
}

// Changes the alias in the model and the catalog without touching marker files. Returns 1 only
// when the material has a row and an item and the unit succeeded. A missing row, a missing item or
// any exception gives 0, and then no event is sent.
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
                // Only an InCatalog of 1 or 2 is worked out again: 2 when either alias test
                // accepts the new alias, otherwise 1. An item at 0, for example, stays at 0
                // whatever the alias.
                if (item.GetInCatalog() == 1 || item.GetInCatalog() == 2)
                    item.SetInCatalog(IsCloudHuskKind(alias) || IsAliasCode200Or201(alias) ? 2 : 1);
                // The two columns the alias decides; the others keep what another program wrote.
                ZTCatalogMetaDBItemDB().WriteRowColumns(db, record->GetRecordId(), item,
                                                        {ZTString("MaterialAlias"), ZTString("InCatalog")});
                model.SetDBItem(item);
                // Set inside the unit, before its end is known. That is why a unit that returns
                // false or throws has to put it back to 0 below.
                result = 1;
            }))
            result = 0;
    } catch (...) {
        result = 0;
    }
    if (notifyFlag && result) SendMaterialChangedEvent(model, kAliasMask);
    return result;
}

int32_t DownloadNotYetOf(const ZTCatalogData& catalog) { return catalog.HasMissingFile(ZTString()) ? 1 : 0; }

// Goes through SetDownloadNotYet, so marker, model and column change together. The notify flag is
// 0: no event is sent, and a caller that wants one sends it itself.
bool MarkDownloadNotYet(ZTMaterialManager& manager, ZTMaterialModel& model, const ZTCatalogData& catalog,
                        int32_t openFlag) {
    return manager.SetDownloadNotYet(model, DownloadNotYetOf(catalog), openFlag, 0);
}

} // namespace Zantor
