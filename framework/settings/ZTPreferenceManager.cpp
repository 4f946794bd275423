/*
 * Keeps an in-memory copy of each registered settings file and writes back what this process
 * changed. Register loads a file once and hands the same databases to later callers; the Mark
 * functions collect changed keys and categories; SaveAll merges them into the files, so that keys
 * other programs saved meanwhile survive. DestroyPreferenceManager triggers that saving, and the
 * global manager must exist before a managed store is opened. The remaining functions register the
 * process locks by number and connect the placement store to the window layer.
 */
#include "framework/settings/ZTPreferenceManager.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLText.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPlacementStore.h"

namespace Zantor {

namespace {

std::unique_ptr<ZTPreferenceManager> g_preferenceManager;

// The change marks and the SQL text are kept in UTF-8, the encoding the SQLite calls here take.
std::string Utf8Of(const ZTString& text) {
    ZTData bytes;
    StringToUTF8(bytes, text);
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
}

// The low byte is the primary code, the rest is detail: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xFF
// gives 11, SQLITE_CORRUPT.
bool IsDamageCode(int rc) { return (rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT; }

// Whether the file is there and not a database SQLite can read: not one at all, or one whose check
// fails. A file that is only locked, or missing, is not damaged.
bool IsDamagedDatabaseFile(const ZTString& path) {
    const std::string host = DatabaseHostPath(path, false);
    struct stat st {};
    // An empty file is a valid empty database to SQLite, so it does not count as damaged.
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    sqlite3* db = nullptr;
    // Read-only, so the check cannot create a file or alter one.
    int rc = sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    bool damaged = IsDamageCode(rc);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(check);
            if (rc == SQLITE_ROW) {
                // quick_check answers a single row "ok" for a sound file, and otherwise rows that
                // describe the problems; the first row is therefore enough.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
                damaged = !text || std::string(text) != "ok";
            } else {
                damaged = IsDamageCode(rc);
            }
        } else {
            damaged = IsDamageCode(rc);
        }
        sqlite3_finalize(check);
    }
    // SQLite usually hands out a connection even when opening fails, so it is closed on both
    // paths; a null one is ignored.
    sqlite3_close_v2(db);
    return damaged;
}

// The damaged file moved aside under a name with the time, so that nothing of it is lost.
ZTString MoveDamagedAside(const ZTString& path) {
    // The suffix takes 9 + 8 + 1 + 6 = 24 characters, which fits with its terminator.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, ".damaged-%Y%m%d-%H%M%S", &local);
    ZTString aside = path;
    aside.Append(ZTString(stamp));
    RenameFile(aside, path);
    return aside;
}

// The file's tables in the copy. A damaged file is moved aside and the copy starts empty (the callers
// write their defaults), said once on stderr; any other failure carries the file's path.
void LoadCopy(std::shared_ptr<ZTDB>& copy, const ZTString& path) {
    // Two ways lead to the fresh start below: the load succeeds but the check finds damage, or the
    // load throws and the check confirms damage as the cause. A file that cannot be loaded for
    // another reason stays where it is.
    try {
        ZTDB file;
        file.Open(kDBKindSQLite, path, 0);
        copy->CopyFrom(file);
        file.Close();
        // The copy takes damaged pages as they are: the file is checked before they are used.
        if (!IsDamagedDatabaseFile(path)) return;
    } catch (const ZTFileException&) {
        throw;
    } catch (const ZTException& e) {
        if (!IsDamagedDatabaseFile(path)) throw ZTFileException(e.GetCode(), __FILE__, __LINE__, "", path);
    }
    // A new database drops whatever tables were already taken from the damaged file. The reference
    // makes the caller's entry hold the new one.
    copy = std::make_shared<ZTDB>();
    copy->OpenInMemory();
    const ZTString aside = MoveDamagedAside(path);
    std::fprintf(stderr, "settings: %s is damaged; it was moved to %s and the settings start anew\n",
                 Utf8Of(path).c_str(), Utf8Of(aside).c_str());
    std::fflush(stderr);
}

// Gives the connection the ZTDB itself uses, so statements run on it take part in the same
// transaction. A source of another kind gives a null cast and throws.
sqlite3* ConnectionOf(ZTDB& db) {
    auto* source = dynamic_cast<ZTDBSQLite*>(db.GetSource());
    if (!source || !source->GetConnection()) throw ZTException(2, __FILE__, __LINE__, "no SQLite connection");
    return source->GetConnection();
}

std::string Quoted(const std::string& name) {
    ZTString wide;
    UTF8ToString(wide, name.data(), int32_t(name.size()));
    return Utf8Of(QuoteSQLIdentifier(wide));
}

// One statement on a connection; a failure carries SQLite's reason.
class Statement {
public:
    // If this throws, the destructor does not run, but SQLite leaves the statement null when
    // preparing fails, so nothing is lost.
    Statement(sqlite3* db, const std::string& sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &m_statement, nullptr) != SQLITE_OK) Fail();
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // True while there is a row to read, false at the end; other results, a busy database among
    // them, throw.
    bool Step() {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) Fail();
        return false;
    }
    void Bind(int index, sqlite3_value* value) {
        if (sqlite3_bind_value(m_statement, index, value) != SQLITE_OK) Fail();
    }
    void Bind(int index, const std::string& text) {
        // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, so text need
        // not outlive the call.
        if (sqlite3_bind_text(m_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) Fail();
    }
    sqlite3_stmt* Get() const { return m_statement; }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return text ? std::string(text) : std::string();
    }

private:
    [[noreturn]] void Fail() { throw ZTException(2, __FILE__, __LINE__, sqlite3_errmsg(m_db)); }
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// Steps to the end, since a statement that returns rows is not finished after its first step.
void Run(sqlite3* db, const std::string& sql) {
    Statement statement(db, sql);
    while (statement.Step()) {
    }
}

// The statement that made a table, "" when there is none.
std::string TableSql(sqlite3* db, const std::string& table) {
    Statement find(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1;");
    find.Bind(1, table);
    return find.Step() ? find.Text(0) : std::string();
}

// The declared type of a column, and whether the table has it.
bool ColumnType(sqlite3* db, const std::string& table, const std::string& column, std::string& type) {
    Statement info(db, "SELECT type FROM pragma_table_info(?1) WHERE name = ?2;");
    info.Bind(1, table);
    info.Bind(2, column);
    if (!info.Step()) return false;
    type = info.Text(0);
    return true;
}

// The category as this process holds it replaces the file's (or its removal removes it there).
void PutCategory(sqlite3* from, sqlite3* to, const std::string& table) {
    // Dropped before the copy is looked at: for a category removed in this process TableSql gives
    // "", and the drop is then the whole job.
    Run(to, "DROP TABLE IF EXISTS " + Quoted(table) + ";");
    const std::string sql = TableSql(from, table);
    if (sql.empty()) return;
    Run(to, sql);
    // Rowid order keeps the first row first, which matters because ZTPreference reads a category's
    // keys from that row.
    Statement rows(from, "SELECT * FROM " + Quoted(table) + " ORDER BY rowid;");
    const int columns = sqlite3_column_count(rows.Get());
    std::string insert = "INSERT INTO " + Quoted(table) + " VALUES(";
    // Three columns give "VALUES(?,?,?)".
    for (int i = 0; i < columns; ++i) insert += i ? ",?" : "?";
    insert += ");";
    while (rows.Step()) {
        Statement put(to, insert);
        // Binding the value itself keeps its SQLite type, null included. Parameters start at 1,
        // result columns at 0.
        for (int i = 0; i < columns; ++i) put.Bind(i + 1, sqlite3_column_value(rows.Get(), i));
        put.Step();
    }
}

// One key of a category's row, as this process holds it, written into the file's row of that category.
void PutKey(sqlite3* from, sqlite3* to, const std::string& table, const std::string& key) {
    std::string type;
    // A key this process's table does not have leaves the file alone.
    if (!ColumnType(from, table, key, type)) return;
    const std::string sql = TableSql(from, table);
    if (sql.empty()) return;
    // A category new to the file is created with all the copy's columns, so the ALTER TABLE below
    // is needed only where the file already had the table but lacks this key.
    if (TableSql(to, table).empty()) Run(to, sql);
    std::string present;
    if (!ColumnType(to, table, key, present))
        Run(to, "ALTER TABLE " + Quoted(table) + " ADD COLUMN " + Quoted(key) + (type.empty() ? "" : " " + type) + ";");
    Statement mine(from, "SELECT " + Quoted(key) + " FROM " + Quoted(table) + " ORDER BY rowid LIMIT 1;");
    if (!mine.Step()) return;
    {
        // The UPDATE below changes an existing row; in an empty table it would store nothing, so a
        // row of defaults is made first.
        Statement count(to, "SELECT count(*) FROM " + Quoted(table) + ";");
        if (count.Step() && sqlite3_column_int64(count.Get(), 0) == 0)
            Run(to, "INSERT INTO " + Quoted(table) + " DEFAULT VALUES;");
    }
    // Sets one column and leaves the others: if this process changed A and another program has
    // saved B, the file ends with both. The subquery finds the first row, whose rowid need not be
    // 1.
    Statement put(to, "UPDATE " + Quoted(table) + " SET " + Quoted(key) + " = ?1 WHERE rowid = (SELECT rowid FROM " +
                          Quoted(table) + " ORDER BY rowid LIMIT 1);");
    put.Bind(1, sqlite3_column_value(mine.Get(), 0));
    put.Step();
}

} // namespace

ZTPreferenceManager::ZTPreferenceManager() = default;

// Paths are compared without regard to case, so two spellings of one path share an entry. The
// outputs are cleared first, and a null copy tells the caller to open the file itself.
void ZTPreferenceManager::Register(std::shared_ptr<ZTDB>& volatileDB, std::shared_ptr<ZTDB>& copy,
                                   const ZTString& path) {
    volatileDB.reset();
    copy.reset();
    std::shared_ptr<SManageInfo> entry;
    for (const auto& e : m_entries) {
        if (ZTString::IsEqual(e->path, path, kStringFoldCase)) {
            entry = e;
            break;
        }
    }
    if (!entry) {
        auto made = std::make_shared<SManageInfo>();
        made->path = path;
        made->volatileDB = std::make_shared<ZTDB>();
        made->volatileDB->OpenInMemory();
        if (m_load) {
            made->copy = std::make_shared<ZTDB>();
            made->copy->OpenInMemory();
            // The entry is added after loading, so when LoadCopy throws nothing is registered and
            // a later call tries again.
            LoadCopy(made->copy, path);
        }
        m_entries.push_back(made);
        entry = made;
    }
    if (entry->volatileDB && entry->volatileDB->IsOpen()) volatileDB = entry->volatileDB;
    if (entry->copy && entry->copy->IsOpen()) copy = entry->copy;
}

// The copy is recognised by its address; a database that belongs to no entry marks nothing.
void ZTPreferenceManager::MarkChanged(const ZTDB* copy, const ZTString& category, const ZTString& key) {
    for (const auto& e : m_entries)
        if (e->copy.get() == copy) e->changedKeys.emplace(Utf8Of(category), Utf8Of(key));
}

void ZTPreferenceManager::MarkCategoryChanged(const ZTDB* copy, const ZTString& category) {
    for (const auto& e : m_entries)
        if (e->copy.get() == copy) e->changedCategories.insert(Utf8Of(category));
}

// Files are saved independently: a failure leaves that file's marks in place and the loop goes on,
// and the first failure is thrown at the end.
void ZTPreferenceManager::SaveAll() {
    std::exception_ptr first;
    for (const auto& e : m_entries) {
        // A file without changes is not even opened.
        if (!e->copy || !e->copy->IsOpen() || !e->IsChanged()) continue;
        try {
            ZTDB file;
            file.Open(kDBKindSQLite, e->path, 0);
            sqlite3* to = ConnectionOf(file);
            // The unit takes the file's write lock before it reads anything, so that what another program
            // saves meanwhile is either read here or waits for the commit; a read lock taken first could
            // not become a write lock while that program waits to commit.
            Run(to, "COMMIT;");
            // The COMMIT before it ends the transaction that opening left active; SQLite refuses a
            // BEGIN inside another.
            Run(to, "BEGIN IMMEDIATE;");
            sqlite3* from = ConnectionOf(*e->copy);
            // Whole categories go first. A key marked in one of them is skipped afterwards,
            // because replacing the table has already brought its value.
            for (const std::string& category : e->changedCategories) PutCategory(from, to, category);
            for (const auto& [category, key] : e->changedKeys)
                if (!e->changedCategories.count(category)) PutKey(from, to, category, key);
            // Closing is what commits, so the marks are cleared only after it has succeeded.
            if (!file.Close()) throw ZTFileException(2, __FILE__, __LINE__, "the settings were not committed", e->path);
            e->changedKeys.clear();
            e->changedCategories.clear();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

// A second call keeps the existing manager along with its copies and marks.
void CreatePreferenceManager() {
    if (!g_preferenceManager) g_preferenceManager = std::make_unique<ZTPreferenceManager>();
}

void RegisterManagedPreference(std::shared_ptr<ZTDB>& volatileDB, std::shared_ptr<ZTDB>& copy,
                               const ZTString& path) {
    if (!g_preferenceManager) throw ZTException(1, "", 0, "");
    g_preferenceManager->Register(volatileDB, copy, path);
}

// Without a manager this does nothing, so a store that outlives it can still be written to, but
// those changes are not saved.
void MarkManagedPreferenceChanged(const ZTDB* copy, const ZTString& category, const ZTString& key) {
    if (g_preferenceManager) g_preferenceManager->MarkChanged(copy, category, key);
}

void MarkManagedCategoryChanged(const ZTDB* copy, const ZTString& category) {
    if (g_preferenceManager) g_preferenceManager->MarkCategoryChanged(copy, category);
}

void DestroyPreferenceManager() {
    if (!g_preferenceManager) return;
    // Taken out of the global before saving: from here on registering throws 1, and the manager is
    // destroyed on return even if SaveAll throws.
    std::unique_ptr<ZTPreferenceManager> manager = std::move(g_preferenceManager);
    if (manager->m_saved) return;
    manager->m_saved = true;
    manager->SaveAll();
}

void RegisterProcessLocks(const ZTString& familyFolder) {
    PrepareInterProcessFolder(familyFolder);
    static const char* const kKeys[] = {
        "ReadDBProcessLock",      "InstallAliasDBProcessLock", "ReadDBProcessLockD",         "ChangeDataFolderPathProcessLock",
        "ReadFolderDBProcessLock", "ReadFolderDBProcessLockD", "TranslationCashDBProcessLock",
    };
    // The position in kKeys is the lock's number, from 0 for "ReadDBProcessLock" to 6 for
    // "TranslationCashDBProcessLock"; reordering the list would give numbers other names.
    for (int i = 0; i < int(std::size(kKeys)); ++i) RegisterInterProcessLockName(i, ZTString(kKeys[i]));
}

void ReleaseProcessLocks() { ShutdownInterProcess(); }

// The lambdas fit the functions to the hooks: loading hooks pass the key first, while the load
// functions take it last, and the result of PlacementForget is dropped.
void InstallWindowPlacementCallbacks() {
    Legacy::InstallPlacementHooks(
        PlacementHasRecord, [](const ZTString& key) { PlacementForget(key); }, PlacementSaveFrame,
        [](const ZTString& key, SRect& rect) { return PlacementLoadFrame(rect, key); }, PlacementSaveVisible,
        [](const ZTString& key, int32_t& visible) { return PlacementLoadVisible(visible, key); });
}

void ReleaseWindowPlacementCallbacks() { Legacy::RemovePlacementHooks(); }

} // namespace Zantor
