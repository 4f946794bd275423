/*
 * Supplies the steps a catalog migration is put together from. FindTableColumns fills flags
 * parallel to the names, MissingColumnNames turns those flags into a list, and SetSelectedValue
 * accepts such a list to limit what is written. ZTMigrationStop carries a stop request from the
 * progress to the connection, which it marks for rollback.
 */
#include "framework/library/material/CatalogColumnCheck.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSource.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/ZTCatalogConnections.h"

namespace Zantor {

bool FindTableColumns(ZTDB& db, const ZTString& table, const std::vector<const char*>& names,
                      std::vector<bool>& found) {
    // Done before the table is opened, so found matches names in length even when the answer is
    // false.
    found.resize(names.size(), false);
    ZTDBTable bound;
    if (!db.OpenExistingTable(bound, table)) return false;
    std::vector<ZTDBColumnInfo> columns;
    bound.GetColumns(columns);
    for (const auto& column : columns) {
        if (!column.name) continue;
        for (size_t i = 0; i < names.size(); ++i)
            if (ZTString::IsEqual(*column.name, ZTString(names[i]), kStringFoldCase)) {
                found[i] = true;
                break;
            }
    }
    return true;
}

std::vector<int64_t> ListTableRowIds(ZTDB& db, const ZTString& table) {
    std::vector<int64_t> ids;
    ZTDBTable bound;
    if (!db.OpenExistingTable(bound, table)) return ids;
    ZTDBTableRow row;
    // All ids are copied out before the caller sees them, so its row changes do not run during
    // this walk.
    for (bool more = bound.SelectRows(row); more; more = bound.NextRow(row)) ids.push_back(row.GetRowId());
    bound.ClearRowList();
    return ids;
}

ZTString ResolveStoredPackageFolder(const ZTString& stored, const ZTString& base) {
    if (!IsRelativePath(stored)) return stored;
    ZTString resolved;
    ResolveRelativePath(resolved, stored, base);
    return resolved;
}

std::vector<ZTString> MissingColumnNames(const std::vector<const char*>& names, const std::vector<bool>& found) {
    std::vector<ZTString> missing;
    // A position beyond the end of found counts as missing: three names with one set flag give the
    // last two names.
    for (size_t i = 0; i < names.size(); ++i)
        if (i >= found.size() || !found[i]) missing.emplace_back(names[i]);
    return missing;
}

void SetSelectedValue(ZTDBTableRow& row, const std::vector<ZTString>* selection, const ZTString& column,
                      const ZTDBVariant& value) {
    // A null selection lets every column through, while an empty one lets none through.
    if (selection) {
        bool selected = false;
        for (const ZTString& name : *selection) selected = selected || ZTString::IsEqual(name, column, kStringFoldCase);
        if (!selected) return;
    }
    row.SetValue(column, value);
}

// Ownership is settled once, here: a writable count of 1 means only the migration's own open, and
// 2 or more means it runs inside another.
ZTMigrationStop::ZTMigrationStop(ZTCatalogConnections& connections, std::shared_ptr<ZTProgress> progress)
    : m_connections(connections), m_progress(std::move(progress)), m_ownUnit(connections.GetWritableCount() == 1) {}

bool ZTMigrationStop::Asked() {
    // The answer latches, because MarkUnit looks only at m_stopped: a request that no Asked call
    // has seen causes no rollback.
    if (m_ownUnit && ProgressIsStopRequested(m_progress)) m_stopped = true;
    return m_stopped;
}

void ZTMigrationStop::MarkUnit() {
    if (m_stopped) m_connections.GetWritableConnection().SetRollbackOnClose(true);
}

} // namespace Zantor
