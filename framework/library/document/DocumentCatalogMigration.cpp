/*
 * Brings the two tables named below up to the column layout that the lists here spell out. Both
 * entry points rely on DetectColumns: CheckCatalogColumns opens the catalog for reading and
 * reports the state it found, while MigrateCatalog opens it for writing and fills the absent
 * columns from the document packages on disk. The migration walks the document records first and
 * the metadata rows second, under one hold of the connection lock. A row whose package cannot be
 * read, or whose update throws, is passed over and the walk goes on.
 */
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
#include "framework/library/material/CatalogColumnCheck.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/library/material/MaterialFolders.h"

namespace Zantor {

namespace {

const ZTString kMigrationModifierTable("DocumentModifier");
const ZTString kMigrationMetaDataTable("CatalogMetaData");
const ZTString kMigrationModifierIdColumn("ModifierID");
// Position matters: entry i pairs with flag i of SCatalogColumns::metaData. One absent name is
// enough to make the metadata pass due.
const char* const kMigrationMetaDataColumns[] = {"CloudSyncError", "CloudSync",   "Favorite",      "ExportFanzine",
                                        "ExportKindle",   "ExportEpub", "ExportNetPrint"};

// NamePassDue looks at index 0 alone, so this name has to stay first. A name appended here would
// be looked up, but its absence alone would not start the pass.
const std::vector<const char*> kMigrationModifierColumns = {"NatDocumentName"};

struct SCatalogColumns {
    bool anyTable = false;
    std::vector<bool> modifier, metaData;
    bool NamePassDue() const { return !modifier.at(0); }
    bool MetaDataPassDue() const {
        for (bool found : metaData)
            if (!found) return true;
        return false;
    }
};

// Flags set before a failure stay set.
void DetectColumns(ZTDB& db, SCatalogColumns& found) {
    // Both vectors are sized before the first lookup, so each name has a flag, false until found,
    // and the at(0) in NamePassDue stays in range.
    found.modifier.assign(kMigrationModifierColumns.size(), false);
    found.metaData.assign(std::size(kMigrationMetaDataColumns), false);
    if (FindTableColumns(db, kMigrationModifierTable, kMigrationModifierColumns, found.modifier)) found.anyTable = true;
    const std::vector<const char*> meta(std::begin(kMigrationMetaDataColumns), std::end(kMigrationMetaDataColumns));
    if (FindTableColumns(db, kMigrationMetaDataTable, meta, found.metaData)) found.anyTable = true;
}

// The model of a stored record whose package can still be read, else null.
std::shared_ptr<ZTDocumentModel> ReadableModel(const ZTDocumentModifier& record) {
    ZTString stored;
    record.GetPath(stored);
    if (stored.GetLength() == 0) return nullptr;
    ZTString root;
    GetNamedString(DocumentFolder.Get(), root);
    const ZTString folder = ResolveStoredPackageFolder(stored, root);
    if (!PathExists(folder)) return nullptr;
    ZTString documentPath;
    record.GetDocumentPath(documentPath);
    auto model = ZTDocumentModel::Create(folder, documentPath, record.GetIdentity());
    // A model without a catalog document counts as unreadable, which lets the metadata pass use
    // GetCatalogDocument() on the result without a check of its own.
    if (!model || !model->GetCatalogDocument()) return nullptr;
    return model;
}

void Step(const std::shared_ptr<ZTProgress>& progress, int64_t& position) {
    if (progress) ProgressSetPosition(progress, ++position);
}

} // namespace

// Answers kCatalogUnreadable when the catalog cannot be opened or read, -1 when neither table was
// found, 1 when no column is missing and 0 when a migration is due. A catalog that has
// NatDocumentName but lacks CloudSync gives 0.
int32_t ZTDocumentManager::CheckCatalogColumns() {
    if (!OpenReadOnly()) return kCatalogUnreadable;
    SCatalogColumns found;
    found.modifier.assign(kMigrationModifierColumns.size(), false);
    found.metaData.assign(std::size(kMigrationMetaDataColumns), false);
    bool read = true;
    {
        ZTAutoCriticalSection guard(m_connections.GetLock());
        try {
            DetectColumns(GetOpenConnection(), found);
        } catch (...) {
            // A catalog that could not be read is no catalog without tables.
            read = false;
        }
    }
    // Sits after the catch so that the connection is closed on the failing path too, and outside
    // the block so that the lock is released first.
    CloseReadOnly();
    if (!read) return kCatalogUnreadable;
    if (!found.anyTable) return -1;
    return !found.NamePassDue() && !found.MetaDataPassDue() ? 1 : 0;
}

void ZTDocumentManager::MigrateCatalog(const std::shared_ptr<ZTProgress>& progress) {
    // The progress cannot be cancelled in the ordinary way; the passes end early only through
    // stop, which they ask between rows.
    if (progress) ProgressSetCancellable(progress, false);
    if (!OpenWritable()) return;
    ZTMigrationStop stop(m_connections, progress);
    {
        ZTAutoCriticalSection guard(m_connections.GetLock());
        try {
            ZTDB& db = GetWritableConnection();
            SCatalogColumns found;
            DetectColumns(db, found);
            if (progress) {
                int64_t total = 0;
                ZTDBTable count;
                // Rows count only for a pass that is due. With 40 document rows lacking the name
                // and 40 metadata rows already complete, the range is 40, not 80.
                if (found.NamePassDue() && db.OpenExistingTable(count, kMigrationModifierTable)) total += count.CountRows();
                ZTDBTable countMeta;
                if (found.MetaDataPassDue() && db.OpenExistingTable(countMeta, kMigrationMetaDataTable))
                    total += countMeta.CountRows();
                ProgressSetRange(progress, total);
            }
            // Only what the old layout lacks is written: every stored value of every row stays.
            const std::vector<ZTString> missingModifier = MissingColumnNames(kMigrationModifierColumns, found.modifier);
            const std::vector<ZTString> missingMeta = MissingColumnNames(
                std::vector<const char*>(std::begin(kMigrationMetaDataColumns), std::end(kMigrationMetaDataColumns)),
                found.metaData);
            int64_t position = 0;
            // Row ids first: the rewrites change the tables being walked.
            auto rowIds = [&](const ZTString& name) { return ListTableRowIds(db, name); };
            if (found.NamePassDue()) {
                for (int64_t id : rowIds(kMigrationModifierTable)) {
                    try {
                        ZTDocumentModifier record;
                        int32_t rowId = 0;
                        // The id is narrowed first because the record is read by a 32-bit id; one
                        // above 2147483647 leaves its row alone. The model serves only as a test
                        // here: the values written come from the record.
                        if (NarrowToInt32(id, rowId) && ReadDocumentRowById(db, record, rowId) && ReadableModel(record))
                            WriteDocumentColumns(db, rowId, record, missingModifier);
                    } catch (...) {
                        // The row keeps its old values.
                    }
                    // Outside the inner try, so skipped and failed rows advance the position as
                    // well. It runs on into the second pass: after 30 document rows, the first
                    // metadata row is number 31.
                    Step(progress, position);
                    if (stop.Asked()) break;
                }
            }
            if (found.MetaDataPassDue() && !stop.Asked()) {
                ZTDBTable metaData;
                db.OpenExistingTable(metaData, kMigrationMetaDataTable);
                for (int64_t id : rowIds(kMigrationMetaDataTable)) {
                    try {
                        int32_t modifierId = 0;
                        ZTDocumentModifier record;
                        // A metadata row names its document through ModifierID, so two ids are in
                        // play: row 12 with ModifierID 5 takes its values from document record 5
                        // and is itself written as row 12.
                        if (ReadRowInt32(metaData, id, kMigrationModifierIdColumn, modifierId) &&
                            ReadDocumentRowById(db, record, modifierId)) {
                            if (auto model = ReadableModel(record)) {
                                ZTCatalogDocumentDBItem item;
                                model->GetCatalogDocument()->GetDBItem(item);
                                WriteDocumentMetaDataColumns(db, id, modifierId, item, missingMeta);
                            }
                        }
                    } catch (...) {
                        // The row keeps its old values.
                    }
                    Step(progress, position);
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
