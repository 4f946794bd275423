#include <array>

#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSource.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/document/ZTCatalogDocument.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentCatalogDB.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/material/MaterialFolders.h"

namespace Zantor {

namespace {

const ZTString kModifierTable("DocumentModifier");
const ZTString kMetaDataTable("CatalogMetaData");
const ZTString kModifierIdColumn("ModifierID");
const char* const kMetaDataColumns[] = {"CloudSyncError", "CloudSync",   "Favorite",      "ExportFanzine",
                                        "ExportKindle",   "ExportEpub", "ExportNetPrint"};

struct SCatalogColumns {
    bool anyTable = false;
    bool naturalName = false;
    std::array<bool, 7> metaData{};
    bool NamePassDue() const { return !naturalName; }
    bool MetaDataPassDue() const {
        for (bool found : metaData)
            if (!found) return true;
        return false;
    }
};

std::vector<ZTString> ColumnNames(ZTDBTable& table) {
    std::vector<ZTDBColumnInfo> columns;
    table.GetColumns(columns);
    std::vector<ZTString> out;
    for (const auto& c : columns)
        if (c.name) out.push_back(*c.name);
    return out;
}

// Detection runs on what the query throws up to: flags set before a failure stay set.
void DetectColumns(ZTDB& db, SCatalogColumns& found) {
    ZTDBTable modifier;
    if (db.OpenExistingTable(modifier, kModifierTable)) {
        found.anyTable = true;
        for (const auto& name : ColumnNames(modifier))
            if (ZTString::IsEqual(name, ZTString("NatDocumentName"), kStringFoldCase)) found.naturalName = true;
    }
    ZTDBTable metaData;
    if (db.OpenExistingTable(metaData, kMetaDataTable)) {
        found.anyTable = true;
        for (const auto& name : ColumnNames(metaData))
            for (size_t i = 0; i < std::size(kMetaDataColumns); ++i)
                if (ZTString::IsEqual(name, ZTString(kMetaDataColumns[i]), kStringFoldCase)) {
                    found.metaData[i] = true;
                    break;
                }
    }
}

// The model of a stored record whose package can still be read, else null.
std::shared_ptr<ZTDocumentModel> ReadableModel(const ZTDocumentModifier& record) {
    ZTString folder;
    record.GetPath(folder);
    if (folder.GetLength() == 0) return nullptr;
    if (IsRelativePath(folder)) {
        ZTString root, resolved;
        GetNamedString(DocumentFolder.Get(), root);
        ResolveRelativePath(resolved, folder, root);
        folder = resolved;
    }
    if (!PathExists(folder)) return nullptr;
    ZTString documentPath;
    record.GetDocumentPath(documentPath);
    auto model = ZTDocumentModel::Create(folder, documentPath, record.GetIdentity());
    if (!model || !model->GetCatalogDocument()) return nullptr;
    return model;
}

void Step(const std::shared_ptr<ZTProgress>& progress, int64_t& position) {
    if (progress) ProgressSetPosition(progress, ++position);
}

} // namespace

int32_t ZTDocumentManager::CheckCatalogColumns() {
    if (!OpenReadOnly()) return -1;
    SCatalogColumns found;
    {
        ZTAutoCriticalSection guard(m_connections.GetLock());
        try {
            DetectColumns(GetOpenConnection(), found);
        } catch (...) {
            // What was found before the failure decides.
        }
    }
    CloseReadOnly();
    if (!found.anyTable) return -1;
    return found.naturalName && !found.MetaDataPassDue() ? 1 : 0;
}

void ZTDocumentManager::MigrateCatalog(const std::shared_ptr<ZTProgress>& progress) {
    if (progress) ProgressSetCancellable(progress, false);
    if (!OpenWritable()) return;
    {
        ZTAutoCriticalSection guard(m_connections.GetLock());
        try {
            ZTDB& db = GetWritableConnection();
            SCatalogColumns found;
            DetectColumns(db, found);
            if (progress) {
                int64_t total = 0;
                ZTDBTable count;
                if (found.NamePassDue() && db.OpenExistingTable(count, kModifierTable)) total += count.CountRows();
                ZTDBTable countMeta;
                if (found.MetaDataPassDue() && db.OpenExistingTable(countMeta, kMetaDataTable))
                    total += countMeta.CountRows();
                ProgressSetRange(progress, total);
            }
            int64_t position = 0;
            // Row ids first: the rewrites change the tables being walked.
            auto rowIds = [&](const ZTString& name) {
                std::vector<int64_t> ids;
                ZTDBTable table;
                if (!db.OpenExistingTable(table, name)) return ids;
                ZTDBTableRow row;
                for (bool more = table.SelectRows(row); more; more = table.NextRow(row)) ids.push_back(row.GetRowId());
                table.ClearRowList();
                return ids;
            };
            if (found.NamePassDue()) {
                for (int64_t id : rowIds(kModifierTable)) {
                    try {
                        ZTDocumentModifier record;
                        if (ReadDocumentRowById(db, record, int32_t(id)) && ReadableModel(record)) {
                            ZTDocumentModifier copy(record);
                            UpdateDocumentRow(db, record, copy);
                        }
                    } catch (...) {
                        // The row keeps its old values.
                    }
                    Step(progress, position);
                }
            }
            if (found.MetaDataPassDue()) {
                ZTDBTable metaData;
                db.OpenExistingTable(metaData, kMetaDataTable);
                for (int64_t id : rowIds(kMetaDataTable)) {
                    try {
                        ZTDBTableRow row;
                        metaData.AttachRow(row, id);
                        int32_t modifierId = 0;
                        row.GetValue(kModifierIdColumn, &modifierId);
                        row.ReadValues();
                        const bool delivered = row.GetReadResult(kModifierIdColumn) == 1;
                        row.ClearRequests();
                        ZTDocumentModifier record;
                        if (delivered && ReadDocumentRowById(db, record, modifierId)) {
                            if (auto model = ReadableModel(record)) {
                                ZTCatalogDocumentDBItem item;
                                model->GetCatalogDocument()->GetDBItem(item);
                                SetDocumentMetaData(db, modifierId, item);
                            }
                        }
                    } catch (...) {
                        // The row keeps its old values.
                    }
                    Step(progress, position);
                }
            }
        } catch (...) {
            // The rows written so far stay: the close below commits them.
        }
    }
    CloseWritable();
}

} // namespace Zantor
