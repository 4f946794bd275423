#pragma once
// The rows that writers append to a catalog that started empty (a rebuild's new file), found again by
// their identity without searching the table: the catalog's tables have no index of their own, and a
// search of each registration's identity made a rebuild's row writes grow with the square of its rows.
// Nothing of it is stored: it lives in memory beside one connection for as long as its owner keeps it.
//
// The index answers for a table only while every change of that table on the connection went through
// it. A row written in part (a write that threw), a rolled-back unit, a deletion or an identity rewritten
// elsewhere leaves the table unknown, and its writers search it as before.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;
class ZTDBTableRow;
class ZTDBVariant;

// The values of a row search's equality terms, in order, as one text: equal texts select the same rows.
class ZTCatalogRowKey {
public:
    void Add(const ZTDBVariant& value);
    // False when a value has no form here (a binary or stream value, a text with a lone surrogate, which
    // the store compares as its UTF-8 replacement): such searches go to the table.
    bool IsUsable() const noexcept { return m_usable; }
    const std::u16string& Text() const noexcept { return m_text; }

private:
    std::u16string m_text;
    bool m_usable = true;
};

class ZTCatalogRowIndex {
public:
    static constexpr int64_t kNotKnown = -1;
    static constexpr int64_t kNoRow = 0;

    // The index kept for db's connection, or null.
    static std::shared_ptr<ZTCatalogRowIndex> Of(const ZTDB& db);
    // Keeps a new index for db, whose tables are empty now, until Forget.
    static void Keep(const ZTDB& db);
    static void Forget(const ZTDB& db);

    // The id of the first row of table with key, kNoRow for none, kNotKnown when the table is unknown.
    int64_t Find(const ZTString& table, const ZTCatalogRowKey& key);
    // A write of table's rows begins: until Written the table is unknown, and stays so if it never ends.
    bool Begin(const ZTString& table);
    // The row written has key (remembered when it is the first of its key).
    void Written(const ZTString& table, const ZTCatalogRowKey& key, int64_t rowId);
    // A change the index cannot follow.
    void Distrust(const ZTString& table);
    void DistrustAll();

private:
    enum class EState { kTrusted, kWriting, kDistrusted };
    struct STable {
        EState state = EState::kTrusted;
        std::unordered_map<std::u16string, int64_t> first;
    };
    STable& Table(const ZTString& table);

    std::mutex m_lock;
    bool m_distrustAll = false;
    std::map<std::u16string, STable, std::less<>> m_tables;
};

// Attaches row to the first row of table (bound to name) that setTerms' conditions select, else to a row
// appended, then runs write on it. Through db's index when it knows the table: key holds the values of
// setTerms' conditions. check: write may give the row other identity values than the key; the row is then
// looked up again by its id under setTerms' conditions, and a row that no longer matches leaves the table
// unknown. Conditions are cleared on return.
void FindOrAppendCatalogRow(ZTDB& db, ZTDBTable& table, const ZTString& name, const ZTCatalogRowKey& key,
                            const std::function<void()>& setTerms, ZTDBTableRow& row,
                            const std::function<void()>& write, bool check);

// The index of db (if any) no longer answers for table: a change it cannot follow is made.
void DistrustCatalogRows(ZTDB& db, const ZTString& table);

} // namespace Zantor
