/*
 * Reads and writes settings by category and key, where a category is a table and a key a column of
 * its first row. A ZTPreference works on the manager's copy when it was given one and otherwise on
 * its own connection, and it caches the row object of each category it has used. Writes to a copy
 * are reported to the manager, which needs these notes to know what to save. Reads that fail in
 * the working database fall back to the volatile one. The functions at the end do the same for a
 * single location set beforehand by SetAppPreferenceLocation.
 */
#include "framework/settings/ZTPreference.h"

#include <optional>

#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTPreferenceManager.h"

namespace Zantor {

namespace {

struct SPreferenceLocation {
    uint32_t folderId = 0;
    ZTString fileName;
    ZTString category;
};
std::optional<SPreferenceLocation> g_preferenceLocation;

const SPreferenceLocation& PreferenceLocation() {
    if (!g_preferenceLocation) throw ZTException(1, "", 0, "");
    return *g_preferenceLocation;
}

// An empty folder path is refused, because the file name alone would be taken relative to some
// other folder.
ZTString PreferencePathAt(uint32_t folderId, const ZTString& fileName) {
    ZTString path;
    GetNamedString(folderId, path);
    if (path.GetLength() == 0) throw ZTException(1, "", 0, "");
    AppendPath(path, fileName);
    return path;
}

// Queues and runs one request of the key's column; true when its result is 1. The row's requests are
// cleared whatever happens.
template <class Run>
bool RunKeyRequest(ZTDBTableRow& row, const ZTString& key, Run run) {
    bool done = false;
    // An exception counts as not done, so callers see one kind of failure, whether the column is
    // missing or the statement failed.
    try {
        run();
        done = row.GetReadResult(key) == 1;
    } catch (...) {
    }
    // The row is cached and used again: a request left in it would run along with the next key's.
    try {
        row.ClearRequests();
    } catch (...) {
    }
    return done;
}

bool ReadPreferenceKey(ZTDBTableRow& row, const ZTString& key, const ZTDBRecvVariant& receiver) {
    return RunKeyRequest(row, key, [&] {
        row.GetValue(key, receiver);
        row.ReadValues();
    });
}

bool WritePreferenceKey(ZTDBTableRow& row, const ZTString& key, const ZTDBVariant& value) {
    return RunKeyRequest(row, key, [&] {
        row.SetValue(key, value);
        row.WriteValues();
    });
}

} // namespace

ZTPreference::ZTPreference() = default;

// Rows go before the databases they belong to. Just the store's own connection is closed here; the
// copy and the volatile database are shared with the manager, so this store only lets go of them.
// Nothing may be thrown out of a destructor, hence the catch.
ZTPreference::~ZTPreference() {
    m_rows.clear();
    m_volatileRows.clear();
    if (m_own) {
        try {
            m_own->Close();
        } catch (...) {
        }
        m_own.reset();
    }
    m_copy.reset();
    m_volatile.reset();
}

std::shared_ptr<ZTDB> ZTPreference::GetWorkingDatabase() const { return m_copy ? m_copy : m_own; }

ZTDB& ZTPreference::OpenWorking() {
    ZTDB* db = m_copy ? m_copy.get() : m_own.get();
    if (!db || !db->IsOpen()) throw ZTException(3, "", 0, "");
    return *db;
}

// Without a copy there is nothing to note: the write went to the store's own connection.
void ZTPreference::NoteChange(const ZTString& category, const ZTString& key) {
    if (m_copy) MarkManagedPreferenceChanged(m_copy.get(), category, key);
}

// Marks the table as a whole, so that at saving it replaces the file's table instead of being
// merged key by key.
void ZTPreference::NoteCategoryChange(const ZTString& category) {
    if (m_copy) MarkManagedCategoryChanged(m_copy.get(), category);
}

bool ZTPreference::HasCategory(const ZTString& category) { return OpenWorking().HasTable(category); }

void ZTPreference::OpenCategoryTable(ZTDBTable& table, const ZTString& category) {
    OpenWorking().OpenTable(table, category);
    // The caller keeps rows of its own there.
    NoteCategoryChange(category);
}

void ZTPreference::RemoveCategory(const ZTString& category) {
    ZTDB& db = OpenWorking();
    if (db.HasTable(category)) {
        db.DropTable(category);
        NoteCategoryChange(category);
    }
    // The cached row belongs to the dropped table; kept, it would be returned for the next read or
    // write of this category. Volatile rows stay, and so do their values.
    std::erase_if(m_rows, [&](const SRowEntry& e) { return ZTString::IsEqual(*e.category, category); });
}

// Answers the cached row, or else the table's first row, adding one when the table is empty; so
// even a read can create the row. Null means that the database is absent or closed, or that no row
// could be added.
std::shared_ptr<ZTDBTableRow> ZTPreference::FindRow(RowCache& cache, ZTDB* db, const ZTString& category) {
    for (const auto& e : cache)
        if (ZTString::IsEqual(*e.category, category)) return e.row;
    if (!db || !db->IsOpen()) return nullptr;
    ZTDBTable table;
    db->OpenTable(table, category);
    auto row = std::make_shared<ZTDBTableRow>();
    if (!table.FindFirstRow(*row) && !table.AddRow(*row)) return nullptr;
    cache.push_back({std::make_shared<ZTString>(category), row});
    return row;
}

std::shared_ptr<ZTDBTableRow> ZTPreference::GetCategoryRow(const ZTString& category) {
    return FindRow(m_rows, GetWorkingDatabase().get(), category);
}

std::shared_ptr<ZTDBTableRow> ZTPreference::GetVolatileCategoryRow(const ZTString& category) {
    return FindRow(m_volatileRows, m_volatile.get(), category);
}

// The working database has precedence: a volatile value is seen only where the first read delivers
// nothing. Trouble in reaching the volatile row counts as an absent key.
bool ZTPreference::GetValue(const ZTString& category, const ZTString& key, ZTDBRecvVariant receiver) {
    auto row = GetCategoryRow(category);
    if (!row) throw ZTException(3, "", 0, "");
    if (ReadPreferenceKey(*row, key, receiver)) return true;
    std::shared_ptr<ZTDBTableRow> volatileRow;
    try {
        volatileRow = GetVolatileCategoryRow(category);
    } catch (...) {
        return false;
    }
    return volatileRow && ReadPreferenceKey(*volatileRow, key, receiver);
}

bool ZTPreference::SetValue(const ZTString& category, const ZTString& key, ZTDBVariant value) {
    auto row = GetCategoryRow(category);
    if (!row) throw ZTException(3, "", 0, "");
    const bool written = WritePreferenceKey(*row, key, value);
    // Noted after a successful write only, so a failed one does not make the manager save the key.
    if (written) NoteChange(category, key);
    return written;
}

// No change is noted, which keeps the value out of the manager's saving.
void ZTPreference::SetVolatileValue(const ZTString& category, const ZTString& key, ZTDBVariant value) {
    auto row = GetVolatileCategoryRow(category);
    if (!row) throw ZTException(3, "", 0, "");
    WritePreferenceKey(*row, key, value);
}

// The manager fills in the volatile database and, if it loads files, the copy. Without a copy the
// store opens the file itself, and only that connection is affected by readOnly.
std::shared_ptr<ZTPreference> OpenManagedPreferenceWith(const ZTString& path, int32_t readOnly) {
    auto store = std::make_shared<ZTPreference>();
    RegisterManagedPreference(store->m_volatile, store->m_copy, path);
    if (!store->m_copy) {
        store->m_own = std::make_shared<ZTDB>();
        store->m_own->Open(kDBKindSQLite, path, readOnly);
    }
    return store;
}

std::shared_ptr<ZTPreference> OpenManagedPreference(const ZTString& path) {
    return OpenManagedPreferenceWith(path, 0);
}

std::shared_ptr<ZTPreference> OpenManagedPreferenceReadOnly(const ZTString& path) {
    return OpenManagedPreferenceWith(path, 1);
}

// Bypasses the manager, so there is no volatile database: GetValue has no fallback and
// SetVolatileValue throws 3.
std::shared_ptr<ZTPreference> OpenPreference(const ZTString& path) {
    auto store = std::make_shared<ZTPreference>();
    store->m_own = std::make_shared<ZTDB>();
    store->m_own->Open(kDBKindSQLite, path, 0);
    return store;
}

std::shared_ptr<ZTPreference> OpenManagedPreferenceAt(uint32_t folderId, const ZTString& fileName) {
    return OpenManagedPreference(PreferencePathAt(folderId, fileName));
}

std::shared_ptr<ZTPreference> OpenManagedPreferenceReadOnlyAt(uint32_t folderId, const ZTString& fileName) {
    return OpenManagedPreferenceReadOnly(PreferencePathAt(folderId, fileName));
}

std::shared_ptr<ZTPreference> OpenPreferenceAt(uint32_t folderId, const ZTString& fileName) {
    return OpenPreference(PreferencePathAt(folderId, fileName));
}

void SetAppPreferenceLocation(uint32_t folderId, const ZTString& fileName, const ZTString& category) {
    g_preferenceLocation = SPreferenceLocation{folderId, fileName, category};
}

void ClearAppPreferenceLocation() { g_preferenceLocation.reset(); }

// With a managed copy the value stays in memory until the manager saves; the store opened here can
// go at once, as the manager holds the copy.
void WriteAppPreferenceInt(const ZTString& key, uint32_t value) {
    const SPreferenceLocation& where = PreferenceLocation();
    if (auto store = OpenManagedPreferenceAt(where.folderId, where.fileName))
        store->SetValue(where.category, key, ZTDBVariant(value));
}

uint32_t ReadAppPreferenceUInt(const ZTString& key) {
    // Outside the try on purpose of the contract: a missing location throws, while a failure to
    // open or read gives 1.
    const SPreferenceLocation& where = PreferenceLocation();
    try {
        uint32_t value = 0;
        auto store = OpenManagedPreferenceAt(where.folderId, where.fileName);
        if (store && store->GetValue(where.category, key, ZTDBRecvVariant(&value))) return value;
    } catch (...) {
    }
    return 1;
}

// In a managed copy the removal is noted as a category change, and saving then drops the table
// from the file too.
void RemoveAppPreferenceCategory() {
    const SPreferenceLocation& where = PreferenceLocation();
    if (auto store = OpenManagedPreferenceAt(where.folderId, where.fileName)) store->RemoveCategory(where.category);
}

} // namespace Zantor
