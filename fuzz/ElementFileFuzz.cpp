// Element-file reading over a database deserialized from the input: the descriptions, every row of every
// described table as an element with all its columns kept, the images of the first owners, and the
// descriptions written back.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

// Treats the input as a whole SQLite database image and drives the element reader over it. The
// one-time setup registers the in-memory source that each run then opens; the input replaces that
// database's content before any scheme is read. Schemes lead to tables, tables to rows, and rows
// to elements and their images.
bool Ready() {
    InitDBSourceRegistry();
    RegisterMemoryDBSource(CreateMemorySQLiteSource);
    return InitializeSwapMemory();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size > (1 << 20)) return 0;
    ZTDB db;
    db.OpenInMemory();
    sqlite3* connection = static_cast<ZTDBSQLite*>(db.GetSource())->GetConnection();
    // SQLite takes ownership and may resize or free this buffer, so it must come from SQLite's own
    // allocator. One byte is requested for empty input because a request for zero returns null.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(size ? size : 1));
    if (!copy) return 0;
    if (size) std::memcpy(copy, data, size);
    // With the free-on-close flag SQLite releases the buffer even when this call fails, so freeing
    // it here would be a double free.
    if (sqlite3_deserialize(connection, "main", copy, sqlite3_int64(size), sqlite3_int64(size),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK)
        return 0;
    try {
        auto schemes = ZTElementSchemeArray::Create();
        ZTVOffscreen::DeclareSchemes(*schemes);
        schemes->ReadSchemes(db);
        // The loop walks a copy of the list, so a change to the schemes while rows are read cannot
        // invalidate it.
        for (const auto& scheme : std::vector<std::shared_ptr<ZTElementScheme>>(schemes->GetSchemes())) {
            if (!db.HasTable(scheme->GetTableName())) continue;
            ZTDBTable table;
            db.OpenTable(table, scheme->GetTableName());
            ZTDBTableRow row;
            int32_t rows = 0;
            if (!table.SelectRows(row)) continue;
            do {
                uint32_t mainId = 0;
                row.GetValue(ZTString("MainId"), &mainId);
                auto element = ZTUnknownElement::Create(scheme, nullptr, mainId ? mainId : 1);
                element->ReadUnknownParameters(db, table, row, true);
                int32_t status = 0;
                // At most 64 rows a table are read, which bounds the time one input can take.
                ZTVOffscreen::LoadElement(db, element, element->GetMainId(), status);
            } while (++rows < 64 && table.NextRow(row));
        }
        // An exception on any row skips this write as well; both exception kinds are accepted as
        // answers to malformed data.
        schemes->WriteSchemes(db, false);
    } catch (const ZTAllocException&) {
    } catch (const ZTException&) {
    }
    return 0;
}
