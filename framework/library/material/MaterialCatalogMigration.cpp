#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/material/CatalogColumnCheck.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"

namespace Zantor {

namespace {

const ZTString kUpgradeRecordTable("MaterialModifier");
const ZTString kUpgradeMetaTable("CatalogMetaData");
const std::vector<const char*> kUpgradeRecordColumns = {"CreateTime", "UpdateTime", "NatMaterialName"};
const std::vector<const char*> kUpgradeMetaColumns = {"CloudSyncError"};

struct SMaterialColumns {
    bool anyTable = false;
    std::vector<bool> record = std::vector<bool>(kUpgradeRecordColumns.size(), false);
    std::vector<bool> meta = std::vector<bool>(kUpgradeMetaColumns.size(), false);
    bool RecordPassDue() const { return !record[0] || !record[1] || !record[2]; }
    bool MetaPassDue() const { return !meta[0]; }
};

void DetectMaterialColumns(ZTDB& db, SMaterialColumns& found) {
    if (FindTableColumns(db, kUpgradeRecordTable, kUpgradeRecordColumns, found.record)) found.anyTable = true;
    if (FindTableColumns(db, kUpgradeMetaTable, kUpgradeMetaColumns, found.meta)) found.anyTable = true;
}

} // namespace

int32_t ZTMaterialManager::IsCatalogCurrent() {
    if (!OpenReadOnly()) return kCatalogUnreadable;
    SMaterialColumns found;
    bool read = true;
    {
        ZTAutoCriticalSection guard(m_connections.GetLock());
        try {
            DetectMaterialColumns(GetOpenConnection(), found);
        } catch (...) {
            // A catalog that could not be read is neither current nor without tables.
            read = false;
        }
    }
    CloseReadOnly();
    if (!read) return kCatalogUnreadable;
    if (!found.RecordPassDue() && !found.MetaPassDue()) return 1;
    return found.anyTable ? 0 : -1;
}

void ZTMaterialManager::UpgradeCatalog(const std::shared_ptr<ZTProgress>& progress) {
    if (progress) ProgressSetCancellable(progress, false);
    if (!OpenWritable()) return;
    ZTMigrationStop stop(m_connections, progress);
    {
        ZTAutoCriticalSection guard(m_connections.GetLock());
        try {
            ZTDB& db = GetOpenConnection();
            SMaterialColumns found;
            DetectMaterialColumns(db, found);
            const std::vector<int64_t> records =
                found.RecordPassDue() ? ListTableRowIds(db, kUpgradeRecordTable) : std::vector<int64_t>();
            const std::vector<int64_t> metaRows =
                found.MetaPassDue() ? ListTableRowIds(db, kUpgradeMetaTable) : std::vector<int64_t>();
            if (progress) ProgressSetRange(progress, int64_t(records.size() + metaRows.size()));
            // Only what the old layout lacks is written: every stored value of every row stays.
            const std::vector<ZTString> missingRecord = MissingColumnNames(kUpgradeRecordColumns, found.record);
            const std::vector<ZTString> missingMeta = MissingColumnNames(kUpgradeMetaColumns, found.meta);
            int64_t position = 0;
            auto step = [&] {
                if (progress) ProgressSetPosition(progress, ++position);
            };
            // The loaded catalog material of a stored record whose package is still there, else null.
            auto loaded = [&](const ZTMaterialModifier& record) -> std::shared_ptr<ZTCatalogMaterial> {
                ZTString stored;
                if (!record.GetPath(stored) || stored.GetLength() == 0) return nullptr;
                const ZTString folder = ResolveStoredPackageFolder(
                    stored, record.GetPathType() == 1 ? m_commonMaterialFolder : m_userMaterialFolder);
                if (!PathExists(folder)) return nullptr;
                auto model = ZTMaterialModel::Create(folder, record.GetCatalogIds());
                return model ? model->GetCatalogMaterial() : nullptr;
            };
            for (int64_t id : records) {
                try {
                    ZTMaterialModifier record(1);
                    ZTMaterialModifierDB binder;
                    int32_t rowId = 0;
                    if (NarrowToInt32(id, rowId) && binder.ReadRecord(db, record, rowId)) {
                        if (auto material = loaded(record)) {
                            ZTMaterialModifier copy(record);
                            SDateTime created, updated;
                            material->GetCatalogDates(created, updated, true);
                            copy.SetCreateTime(created, true);
                            copy.SetUpdateTime(updated, true);
                            binder.UpdateColumns(db, rowId, copy, missingRecord);
                        }
                    }
                } catch (...) {
                    // The row stays as it was.
                }
                step();
                if (stop.Asked()) break;
            }
            if (!metaRows.empty() && !stop.Asked()) {
                ZTDBTable meta;
                db.OpenExistingTable(meta, kUpgradeMetaTable);
                for (int64_t id : metaRows) {
                    try {
                        int32_t modifierId = 0;
                        ZTMaterialModifier record(1);
                        if (ReadRowInt32(meta, id, ZTString("ModifierID"), modifierId) &&
                            ZTMaterialModifierDB().ReadRecord(db, record, modifierId)) {
                            if (auto material = loaded(record)) {
                                ZTCatalogMaterialDBItem item;
                                material->GetDBItem(item);
                                ZTCatalogMetaDBItemDB().WriteColumns(db, id, modifierId, item, missingMeta);
                            }
                        }
                    } catch (...) {
                        // The row stays as it was.
                    }
                    step();
                    if (stop.Asked()) break;
                }
            }
        } catch (...) {
            // The rows written so far stay: the close below commits them.
        }
    }
    stop.MarkUnit();
    CloseWritable();
}

} // namespace Zantor
