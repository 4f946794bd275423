/*
 * Keeps track of the columns whose large values live outside the database and records the ids of
 * values that rows no longer use. Pairs registered for the process are copied into a source when
 * it opens, merged with those stored in the file and, on a writable open, written back together
 * with triggers. From then on the triggers fill a log table, which ListRemovedExternals reads and
 * ClearRemovedExternals empties. Pairs have to be registered before the open that is to use them.
 */
#include "framework/db/ZTDBSQLiteOutline.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "framework/db/ZTDBSQLText.h"
#include "framework/db/ZTSQLiteQuery.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

namespace {

// Guards g_list, where a null pointer means that no list was created, which is not the same as an
// empty list.
std::mutex g_listLock;
std::unique_ptr<std::vector<ZTDBSQLiteOutline::Pair>> g_list;

bool SamePair(const ZTDBSQLiteOutline::Pair& a, const ZTDBSQLiteOutline::Pair& b) {
    return ZTString::IsEqual(a.first, b.first) && ZTString::IsEqual(a.second, b.second);
}

void AddOnce(std::vector<ZTDBSQLiteOutline::Pair>& list, const ZTDBSQLiteOutline::Pair& pair) {
    for (const auto& p : list)
        if (SamePair(p, pair)) return;
    list.push_back(pair);
}

bool Contains(const std::vector<ZTDBSQLiteOutline::Pair>& list, const ZTString& table, const ZTString& column) {
    for (const auto& p : list)
        if (ZTString::IsEqual(p.first, table) && ZTString::IsEqual(p.second, column)) return true;
    return false;
}

ZTString Text(const char* ascii) {
    ZTString s;
    AppendSQLText(s, ascii);
    return s;
}

// "ExternalUpdateOf<column>On<table>" and its delete twin, each a quoted identifier.
ZTString TriggerName(const char* kind, const ZTString& table, const ZTString& column) {
    ZTString name = Text(kind);
    name.Append(column);
    AppendSQLText(name, "On");
    name.Append(table);
    return QuoteSQLIdentifier(name);
}

} // namespace

void CreateExternalChunkColumnList() {
    std::lock_guard<std::mutex> guard(g_listLock);
    if (!g_list) g_list = std::make_unique<std::vector<ZTDBSQLiteOutline::Pair>>();
}

int32_t RegisterExternalChunkColumn(const ZTString& table, const ZTString& column) {
    std::lock_guard<std::mutex> guard(g_listLock);
    if (!g_list) return 0;
    AddOnce(*g_list, {table, column});
    return 1;
}

void DestroyExternalChunkColumnList() {
    std::lock_guard<std::mutex> guard(g_listLock);
    g_list.reset();
}

int32_t MakeExternalChunkId(void* buffer, int32_t length) {
    if (length != kExternalChunkIdLength) return 0;
    static const char kDigits[] = "0123456789ABCDEF";
    auto* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, "extrnlid", 8);
    const ZTUuid id;
    // Each byte gives two digits, high half first: a first byte of 0xAF puts 'A' at position 8 and
    // 'F' at 9. Sixteen bytes fill positions 8 to 39, which is why the length has to be 40.
    for (int32_t i = 0; i < 16; ++i) {
        out[8 + 2 * i] = uint8_t(kDigits[id.GetBytes()[size_t(i)] >> 4]);
        out[9 + 2 * i] = uint8_t(kDigits[id.GetBytes()[size_t(i)] & 15]);
    }
    return 1;
}

int32_t IsExternalChunkId(const void* bytes, int32_t length) {
    // The 32 digits after the prefix are not examined.
    return length == kExternalChunkIdLength && bytes && std::memcmp(bytes, "extrnlid", 8) == 0 ? 1 : 0;
}

void ZTDBSQLiteOutline::Open(const ZTString& path, int32_t readOnly) {
    ZTDBSQLite::Open(path, readOnly);
    SetUpRegistry(readOnly);
}

void ZTDBSQLiteOutline::SetUpRegistry(int32_t readOnly) {
    sqlite3* db = GetConnection();
    {
        std::lock_guard<std::mutex> guard(g_listLock);
        // A copy, so pairs registered or destroyed later do not change a source that is already
        // open.
        m_active = g_list ? *g_list : std::vector<Pair>();
    }
    m_stored.clear();
    const ZTString registry = Text("ExternalTableAndColumnName");
    const bool known = SQLiteTableExists(registry, db) == 1;
    if (known) {
        RunSQLiteStatement(db, Text("SELECT TableName, ColumnName FROM ExternalTableAndColumnName;"), {},
                           [&](sqlite3_stmt* s) {
                               if (sqlite3_column_count(s) != 2) return 1;
                               const void* t = sqlite3_column_text16(s, 0);
                               // The byte count is asked for after the text, once SQLite has the
                               // value in UTF-16; half of it is the number of char16_t units.
                               const int tn = sqlite3_column_bytes16(s, 0) / 2;
                               const void* c = sqlite3_column_text16(s, 1);
                               const int cn = sqlite3_column_bytes16(s, 1) / 2;
                               if (!t || !c) return 1;
                               AddOnce(m_stored, {ZTString(static_cast<const char16_t*>(t), tn),
                                                  ZTString(static_cast<const char16_t*>(c), cn)});
                               return 1;
                           });
    } else {
        // A file without a registry table is read by the program's own pairs, so ids already in it
        // are still recognised.
        m_stored = m_active;
    }
    // A read-only open ends here, leaving m_active with the program's pairs alone; the stored ones
    // are merged in only when writing.
    if (readOnly || (m_stored.empty() && m_active.empty())) return;
    if (known)
        for (const auto& p : m_stored) AddOnce(m_active, p);
    ExecuteSQLiteStatement(db, Text("CREATE TABLE IF NOT EXISTS ExternalTableAndColumnName(TableName TEXT, "
                                    "ColumnName TEXT);"));
    // Nothing is lost by emptying the table, since m_active now includes the stored pairs. With
    // (A, x) stored and (B, y) registered, both rows are written back.
    ExecuteSQLiteStatement(db, Text("DELETE FROM ExternalTableAndColumnName;"));
    for (const auto& p : m_active)
        ExecuteSQLiteStatement(db, Text("INSERT INTO ExternalTableAndColumnName VALUES(?,?);"),
                               {ZTDBVariant(p.first), ZTDBVariant(p.second)});
    // The triggers insert into this table, so it has to exist before the first of them fires.
    ExecuteSQLiteStatement(db, Text("CREATE TABLE IF NOT EXISTS RemovedExternal(ExternalID BLOB);"));
    for (const auto& [table, column] : m_active) {
        // Names come from the file as well as from the program: every one is quoted.
        if (column.GetLength() == 0 || SQLiteTableExists(table, db) != 1) continue;
        try {
            const ZTString quotedTable = QuoteSQLIdentifier(table), quotedColumn = QuoteSQLIdentifier(column);
            // For table T and column c the trigger is named ExternalUpdateOfcOnT and logs OLD.c.
            // SQLite fires it whenever an UPDATE sets c, even to the value it already had.
            ZTString update = Text("CREATE TRIGGER IF NOT EXISTS ");
            update.Append(TriggerName("ExternalUpdateOf", table, column));
            AppendSQLText(update, " UPDATE OF ");
            update.Append(quotedColumn);
            AppendSQLText(update, " ON ");
            update.Append(quotedTable);
            AppendSQLText(update, " BEGIN INSERT INTO RemovedExternal(ExternalID) VALUES(OLD.");
            update.Append(quotedColumn);
            AppendSQLText(update, "); END;");
            ExecuteSQLiteStatement(db, update);
            ZTString remove = Text("CREATE TRIGGER IF NOT EXISTS ");
            remove.Append(TriggerName("ExternalDeleteOf", table, column));
            AppendSQLText(remove, " DELETE ON ");
            remove.Append(quotedTable);
            AppendSQLText(remove, " BEGIN INSERT INTO RemovedExternal(ExternalID) VALUES(OLD.");
            remove.Append(quotedColumn);
            AppendSQLText(remove, "); END;");
            ExecuteSQLiteStatement(db, remove);
        } catch (const ZTDBException&) {
            // A name that cannot be quoted gets no trigger.
        }
    }
}

bool ZTDBSQLiteOutline::IsExternalReference(const ZTString& table, const ZTString& column, const void* bytes,
                                            int32_t length) {
    // Both tests are needed: a registered column may also hold ordinary values, and bytes that
    // look like an id in an unregistered column are plain data.
    return IsExternalChunkId(bytes, length) && Contains(m_stored, table, column);
}

bool ZTDBSQLiteOutline::IsExternalColumn(const ZTString& table, const ZTString& column) {
    return Contains(m_active, table, column);
}

void ZTDBSQLiteOutline::ListRemovedExternals(std::vector<SDBSQLiteExternalID>& out) {
    out.clear();
    out.reserve(1024);
    RunSQLiteStatement(GetConnection(), Text("SELECT ExternalID FROM RemovedExternal;"), {}, [&](sqlite3_stmt* s) {
        const void* bytes = sqlite3_column_blob(s, 0);
        // The triggers log whatever the column held, including NULL and values kept inline, so
        // entries that cannot be an id by their length are passed over.
        if (bytes && sqlite3_column_bytes(s, 0) == kExternalChunkIdLength) {
            SDBSQLiteExternalID id;
            std::memcpy(id.bytes, bytes, kExternalChunkIdLength);
            out.push_back(id);
        }
        return 1;
    });
}

void ZTDBSQLiteOutline::ClearRemovedExternals() {
    // Rows stay in the log until this runs, so ids that were listed but not cleared are listed
    // again next time.
    ExecuteSQLiteStatement(GetConnection(), Text("DELETE FROM RemovedExternal;"));
}

} // namespace Zantor
