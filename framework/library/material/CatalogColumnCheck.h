#pragma once
// What the migrations of both catalogs share: which of the current layout's column names a table of an
// older catalog lacks, the row ids of a table, the package folder of a stored record, and row writes
// limited to the columns an older layout lacks, so that every stored value stays as it is; and a stop
// when the hub closes.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCatalogConnections;
class ZTDB;
class ZTDBTableRow;
class ZTDBVariant;
class ZTProgress;

// The column checks' answer for a catalog that cannot be opened or read (a table-less one answers -1).
inline constexpr int32_t kCatalogUnreadable = -2;

// False when the table does not exist. found[i] is set (never cleared) when names[i] is a column of the
// table, names compared ignoring case; a column name sets the first name it matches.
bool FindTableColumns(ZTDB& db, const ZTString& table, const std::vector<const char*>& names,
                      std::vector<bool>& found);
// The row ids of the table, in table order; empty when it does not exist.
std::vector<int64_t> ListTableRowIds(ZTDB& db, const ZTString& table);
// The stored folder as it stands, or resolved against base when its first component is "." or "..".
ZTString ResolveStoredPackageFolder(const ZTString& stored, const ZTString& base);
// The names whose found flag is clear.
std::vector<ZTString> MissingColumnNames(const std::vector<const char*>& names, const std::vector<bool>& found);
// Requests the write of column unless selection is given and leaves it out (names compared ignoring case).
void SetSelectedValue(ZTDBTableRow& row, const std::vector<ZTString>* selection, const ZTString& column,
                      const ZTDBVariant& value);

// A stop asked through a migration's progress (the hub closing), taken only when the migration's writable
// open is the unit's own: the unit is then rolled back at the close, the columns it added with it, so that
// the catalog stays due and the next start migrates again. Inside another open the migration runs to its
// end, as that open's unit would keep a part of it. Made after the migration's writable open.
class ZTMigrationStop {
public:
    ZTMigrationStop(ZTCatalogConnections& connections, std::shared_ptr<ZTProgress> progress);
    // After each step: true once stopped (the migration writes no more).
    bool Asked();
    // Before the close: the unit of a stopped migration is rolled back.
    void MarkUnit();

private:
    ZTCatalogConnections& m_connections;
    std::shared_ptr<ZTProgress> m_progress;
    bool m_ownUnit;
    bool m_stopped = false;
};

} // namespace Zantor
