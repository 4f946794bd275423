/*
 * Runs SQL for a database source on one SQLite connection: it builds statements, binds values,
 * steps through rows and delivers columns to receivers. RunStatement is the centre: it takes a
 * prepared statement from a cache, binds, steps, calls a row handler for each row and hands the
 * statement back. Blobs over kDBLargeValueLimit travel in pieces through a separate blob handle.
 * Begin, Commit and Rollback also settle values kept outside the database, through hooks that
 * store nothing here. Row snapshots hold whole tables in memory and answer reads while the
 * connection's change count stays the same.
 */
#include "framework/db/ZTDBSQLite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "framework/db/ZTDBBlobSQLite.h"
#include "framework/db/ZTDBSQLText.h"
#include "framework/foundation/ZTException.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

// Shared by all connections in the process: a connection takes the value over when it is hardened,
// while the retry loop in RunStatement reads it afresh each time.
std::atomic<int64_t> g_busyTimeoutMs{10000};
constexpr size_t kCacheLimit = 256;

// Statements after which what a pass holds may no longer be in the file, though the connection's change
// count stays: rollbacks, and tables dropped, altered or rebuilt.
bool UndoesOrReshapes(const ZTString& sql) {
    // The match is on the exact upper-case words at the very start of the text, so a statement
    // that has to be noticed must be written that way.
    const std::u16string_view text = sql.GetView();
    for (std::u16string_view head : {u"ROLLBACK", u"DROP", u"ALTER", u"VACUUM"})
        if (text.substr(0, head.size()) == head) return true;
    return false;
}

[[noreturn]] void Fail() { throw ZTDBException(0, "", 0, ""); }

ZTString Text(const char* ascii) {
    ZTString s;
    AppendSQLText(s, ascii);
    return s;
}

std::string Utf8(const ZTString* s) {
    if (!s) return std::string();
    ZTData d;
    StringToUTF8(d, *s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

} // namespace

void HardenSQLiteConnection(sqlite3* db) {
    if (!db) return;
    // With both settings off, double-quoted text can only be an identifier, so a misspelt quoted
    // column is an error instead of a string that compares with its own name.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Ordinary SQL can then not write to the schema table directly, and views or triggers in a
    // file's schema cannot call application-defined functions unless these are marked innocuous.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_busy_timeout(db, int(std::min<int64_t>(g_busyTimeoutMs.load(), INT32_MAX)));
}

namespace {

// A read that fails because a writer died mid-transaction and left its journal, which a read-only
// connection may not roll back. It does not wait: a file another connection holds locked is being written,
// or rolled back, by that one.
bool MeetsHotJournal(sqlite3* db) {
    sqlite3_busy_timeout(db, 0);
    // A SELECT on the schema makes SQLite lock the file and look for a journal. The extended code
    // is needed, as the plain one is SQLITE_READONLY for other read-only failures too.
    const bool hot = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr) != SQLITE_OK &&
                     sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK;
    sqlite3_busy_timeout(db, int(std::min<int64_t>(g_busyTimeoutMs.load(), INT32_MAX)));
    return hot;
}

// One writable connection's first read rolls the journal back, under SQLite's exclusive lock on the file;
// a file that cannot be written keeps its journal.
void RollBackHotJournal(const std::string& host) {
    sqlite3* writer = nullptr;
    if (sqlite3_open_v2(host.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        HardenSQLiteConnection(writer);
        sqlite3_exec(writer, "SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(writer);
}

} // namespace

std::string DatabaseHostPath(const ZTString& path, bool forCreate) {
    if (path.GetLength() == 0) return std::string();
    if (path.GetView() == u":memory:") return ":memory:";
    return w32c::ToUnixPath(path.GetView(), forCreate);
}

// Answers the number of bytes read, which is less than length for a shorter file and 0 for an
// empty one; -1 means no regular file or a failure. buffer must have room for length bytes.
int32_t ReadDatabaseFileHeader(const ZTString& path, void* buffer, int32_t length) {
    const std::string host = DatabaseHostPath(path, false);
    if (host.empty() || host == ":memory:") return -1;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (sqlite3_initialize() != SQLITE_OK) return -1;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return -1;
    // The file object lives in storage of the size the VFS asks for, since each VFS puts its own
    // larger struct behind sqlite3_file.
    std::vector<uint8_t> storage(size_t(vfs->szOsFile), 0);
    auto* file = reinterpret_cast<sqlite3_file*>(storage.data());
    int outFlags = 0;
    // The file layer keeps a descriptor open while this process holds locks on the file, instead of
    // closing it (a close would drop every POSIX lock of the process on it).
    const int rc = vfs->xOpen(vfs, host.c_str(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &outFlags);
    int32_t result = -1;
    if (rc == SQLITE_OK) {
        sqlite3_int64 size = 0;
        if (file->pMethods->xFileSize(file, &size) == SQLITE_OK) {
            const int32_t n = int32_t(std::min<sqlite3_int64>(size, length));
            if (n == 0 || file->pMethods->xRead(file, buffer, n, 0) == SQLITE_OK) result = n;
        }
    }
    // A VFS sets pMethods when the object needs closing, even if xOpen failed; the zeroed storage
    // makes the null test valid when it did not.
    if (file->pMethods) file->pMethods->xClose(file);
    return result;
}

bool IsSQLiteFile(const ZTString& path) {
    uint8_t header[16];
    if (ReadDatabaseFileHeader(path, header, 16) != 16) return false;
    // The mark is 15 characters and a zero byte, so a file shorter than 16 bytes, an empty one
    // included, is not recognised.
    return std::memcmp(header, "SQLite format 3\0", 16) == 0;
}

ZTDBSource* CreateSQLiteSource() { return new ZTDBSQLite(); }

ZTDBSource* CreateMemorySQLiteSource() {
    auto* source = new ZTDBSQLite();
    try {
        source->Open(Text(":memory:"), 0);
    } catch (...) {
        delete source;
        throw;
    }
    return source;
}

ZTDBSQLite::ZTDBSQLite() = default;

ZTDBSQLite::~ZTDBSQLite() {
    if (m_connection) Close();
}

void ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds timeout) { g_busyTimeoutMs = timeout.count(); }
std::chrono::milliseconds ZTDBSQLite::GetBusyTimeout() { return std::chrono::milliseconds(g_busyTimeoutMs.load()); }

void ZTDBSQLite::Open(const ZTString& path, int32_t readOnly) { OpenConnection(path, nullptr, readOnly); }

void ZTDBSQLite::OpenWithFileSystem(const ZTString& path, const char* fileSystem, int32_t readOnly) {
    OpenConnection(path, fileSystem, readOnly);
}

void ZTDBSQLite::OpenConnection(const ZTString& path, const char* fileSystem, int32_t readOnly) {
    m_inMemory = path.GetView() == u":memory:" ? 1 : 0;
    m_readOnly = readOnly;
    // A chunk store's file system names its own files: the path goes to it unchanged.
    const std::string host = fileSystem ? Utf8(&path) : DatabaseHostPath(path, readOnly == 0);
    // An empty host name makes SQLite open a private temporary database; a real path that maps to
    // nothing must not silently become one.
    if (host.empty() && path.GetLength() > 0) throw ZTFileException(103, "", 0, "", path);
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(host.c_str(), &m_connection, flags, fileSystem);
    if (rc != SQLITE_OK) {
        // SQLite hands out a connection even when the open fails: it is of no use.
        sqlite3_close_v2(m_connection);
        m_connection = nullptr;
        throw ZTFileException(103, "", 0, "", path);
    }
    HardenSQLiteConnection(m_connection);
    // A writable connection rolls a hot journal back itself on its first read; a read-only one
    // cannot, so it is probed here before any caller's statement runs.
    if (readOnly && !fileSystem && !m_inMemory && MeetsHotJournal(m_connection)) RollBackHotJournal(host);
}

int32_t ZTDBSQLite::Close() {
    if (!m_connection) return 0;
    m_snapshots.clear();
    FinalizeCache();
    // A statement still running stays in the cache; sqlite3_close_v2, unlike sqlite3_close,
    // accepts that and frees the connection when the last statement is finalized.
    const int rc = sqlite3_close_v2(m_connection);
    m_connection = nullptr;
    return rc;
}

void ZTDBSQLite::FinalizeCache() {
    // The recent list points into the cache entries erased below, so it is emptied first. Entries
    // in use are kept, because a RunStatement further up the stack still holds their slot.
    m_recentTexts.clear();
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->second.inUse) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->second.statement);
        it = m_cache.erase(it);
    }
}

// Both sides must be SQLite sources, else ZTException code 2, and this side must be in memory,
// else code 3; CopyTo keeps the same rules.
void ZTDBSQLite::CopyFrom(ZTDBSource& other) {
    auto* origin = dynamic_cast<ZTDBSQLite*>(&other);
    if (!origin) throw ZTException(2, "", 0, "");
    if (!m_inMemory) throw ZTException(3, "", 0, "");
    Backup(*this, *origin);
}

void ZTDBSQLite::CopyTo(ZTDBSource& other) {
    auto* destination = dynamic_cast<ZTDBSQLite*>(&other);
    if (!destination) throw ZTException(2, "", 0, "");
    if (!m_inMemory) throw ZTException(3, "", 0, "");
    Backup(*destination, *this);
}

void ZTDBSQLite::Backup(ZTDBSQLite& destination, ZTDBSQLite& origin) {
    destination.FinalizeCache();
    sqlite3_backup* b = sqlite3_backup_init(destination.m_connection, "main", origin.m_connection, "main");
    if (!b) Fail();
    // The -1 copies all pages in one step. The results of step and finish are not looked at, since
    // an error is left on the destination connection, where the check below finds it.
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (sqlite3_errcode(destination.m_connection) != SQLITE_OK) Fail();
}

// ---- The engine -------------------------------------------------------------------------------------

sqlite3_stmt* ZTDBSQLite::Acquire(const ZTString& sql, int32_t& rc, CachedStatement*& slot) {
    // Answers a prepared statement, or null with rc telling why. slot stays null for a statement
    // that is not in the cache, and whoever took it must then finalize it.
    slot = nullptr;
    rc = SQLITE_MISUSE;
    if (!m_connection) return nullptr;
    // A text handed over again and again shares its buffer with one kept here: found without hashing it.
    for (auto& [text, recent] : m_recentTexts) {
        // The entry holds the text itself and so keeps its buffer alive: an equal address and
        // length cannot come from another, later text.
        if (text.GetBuffer() != sql.GetBuffer() || text.GetLength() != sql.GetLength() || recent->inUse) continue;
        recent->inUse = true;
        slot = recent;
        rc = SQLITE_OK;
        return recent->statement;
    }
    auto it = m_cache.find(sql.GetView());
    if (it != m_cache.end() && !it->second.inUse) {
        it->second.inUse = true;
        slot = &it->second;
        rc = SQLITE_OK;
        constexpr size_t kRecent = 8;
        if (m_recentTexts.size() >= kRecent) m_recentTexts.erase(m_recentTexts.begin());
        m_recentTexts.emplace_back(sql, slot);
        return it->second.statement;
    }
    // Reached when the text is new or its cached statement is in use, as when a row handler runs
    // the same SQL again; the second statement then gets no slot.
    sqlite3_stmt* statement = nullptr;
    rc = sqlite3_prepare16_v2(m_connection, sql.GetBuffer(), int(sql.GetLength()) * 2, &statement, nullptr);
    if (rc != SQLITE_OK || !statement) {
        if (statement) sqlite3_finalize(statement);
        if (rc == SQLITE_OK) rc = SQLITE_ERROR;  // no statement in the text
        return nullptr;
    }
    if (it == m_cache.end()) {
        // At the limit all idle statements go at once; those in use survive, so the cache can stay
        // above the limit while many are running.
        if (m_cache.size() >= kCacheLimit) FinalizeCache();
        // Slots are pointers to the map's values and are held across later insertions, so m_cache
        // must be a container whose elements do not move.
        auto [added, ok] = m_cache.emplace(std::u16string(sql.GetView()), CachedStatement{statement, true});
        if (ok) slot = &added->second;
    }
    return statement;
}

// The way back for a statement when something threw, called by the guard in RunStatement. With
// drop set, the cache entry is found by the slot's address and erased, so the text is prepared
// anew next time.
void ZTDBSQLite::Release(sqlite3_stmt* statement, CachedStatement* slot, bool drop) {
    if (!slot) {
        sqlite3_finalize(statement);
        return;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    slot->inUse = false;
    if (drop) {
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
            if (&it->second == slot) {
                sqlite3_finalize(statement);
                m_recentTexts.clear();
                m_cache.erase(it);
                break;
            }
        }
    }
}

// Runs one statement and answers 0, or an SQLite code when the text cannot be prepared; failures
// while binding or stepping throw. A handler answers 1 to go on, 0 to stop without an error and -1
// to fail.
int32_t ZTDBSQLite::RunStatement(const ZTString& sql, const ZTDBStatementRun* run) {
    int32_t rc = 0;
    CachedStatement* slot = nullptr;
    sqlite3_stmt* statement = Acquire(sql, rc, slot);
    if (!statement) return rc;
    if (InRowSnapshots() && UndoesOrReshapes(sql)) InvalidateScope();
    ZTDBStatementContext context{this, statement};
    // Owns the bytes read from streams for binding. SQLite is given only pointers to them, so they
    // have to outlive the stepping, and a list does not move its elements as it grows.
    std::list<ZTData> keep;
    // Declared after keep and so destroyed before it: on a throw the statement is released before
    // the bytes it points to are freed.
    struct Guard {
        ZTDBSQLite* self;
        sqlite3_stmt* statement;
        CachedStatement* slot;
        bool drop = true;
        ~Guard() {
            if (statement) self->Release(statement, slot, drop);
        }
    } guard{this, statement, slot};

    int32_t result = 1;
    std::vector<ZTDBBindEntry>* binds = run ? run->binds : nullptr;
    if (binds) {
        sqlite3_reset(statement);
        result = BindAll(*binds, context, keep);
    }
    const auto started = std::chrono::steady_clock::now();
    int32_t rowIndex = 0;
    while (result == 1) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_ROW || step == SQLITE_DONE) {
            if (binds) {
                // An INSERT or UPDATE has made its row by now, with zeroes in place of the large
                // values, so they can be opened by row id and filled. The entry's rowId must
                // already name that row.
                for (auto& entry : *binds) {
                    WriteLargeBlob(entry, context);
                    if (entry.result == -1) result = -1;
                }
                if (result == -1) break;
            }
            if (step == SQLITE_DONE) {
                // Row index -1 tells the handler that no more rows follow; it comes even when
                // there were none.
                if (run && run->handler) result = run->handler(context, -1, run->data);
                break;
            }
            if (run && run->handler) {
                result = run->handler(context, rowIndex++, run->data);
                if (result != 1) break;
            }
        } else if (step == SQLITE_BUSY || step == SQLITE_LOCKED) {
            // Holding a read lock in an open unit of work, a writer that waits for us can never finish:
            // retrying would wait for each other for ever. Otherwise the busy handler already waited.
            // A table locked by this very connection (a statement of ours still reading it) never frees
            // while we retry.
            if (step == SQLITE_LOCKED && sqlite3_extended_errcode(m_connection) != SQLITE_LOCKED_SHAREDCACHE) Fail();
            const bool deadlocked =
                !sqlite3_get_autocommit(m_connection) && sqlite3_txn_state(m_connection, "main") == SQLITE_TXN_READ;
            const bool expired = std::chrono::steady_clock::now() - started >= GetBusyTimeout();
            if (deadlocked || expired) {
                // Fail throws, but a caller may catch that and commit all the same; the flag makes
                // Commit roll back then.
                if (!sqlite3_get_autocommit(m_connection)) m_rollbackOnly = true;
                Fail();
            }
            // A reset keeps the bindings, so the retry runs with the same values.
            sqlite3_reset(statement);
        } else {
            Fail();
        }
    }
    // From here the statement is handed back by hand and stays cached; the guard acts only when
    // something above threw. A failed bind or handler also comes this way, and throws once the
    // statement is back.
    guard.drop = false;
    guard.statement = nullptr;
    sqlite3_reset(statement);
    if (slot) {
        sqlite3_clear_bindings(statement);
        slot->inUse = false;
    } else {
        sqlite3_finalize(statement);
    }
    if (result == -1) Fail();
    return 0;
}

int32_t ZTDBSQLite::BindAll(std::vector<ZTDBBindEntry>& binds, ZTDBStatementContext& context,
                            std::list<ZTData>& keep) {
    // A parameter left unbound would count as NULL without any error, so a differing count is
    // refused outright.
    if (sqlite3_bind_parameter_count(context.statement) != int(binds.size())) return -1;
    for (size_t i = 0; i < binds.size(); ++i) {
        ZTDBBindEntry& e = binds[i];
        if (e.value) {
            e.result = BindValue(e.column, int32_t(i), context, *e.value, e.table, keep);
        } else {
            e.result = sqlite3_bind_zeroblob(context.statement, int(i + 1), e.zeroBlobSize) == SQLITE_OK ? 1 : -1;
        }
        if (e.result == -1) return -1;
    }
    return 1;
}

int32_t ZTDBSQLite::BindValue(const ZTString* column, int32_t index, ZTDBStatementContext& context,
                              const ZTDBVariant& value, const ZTString* table, std::list<ZTData>& keep) {
    sqlite3_stmt* s = context.statement;
    const int p = index + 1;
    switch (value.GetValueClass()) {
    case 1: {
        int64_t v = 0;
        value.GetInt64(v);
        return sqlite3_bind_int64(s, p, v) == SQLITE_OK ? 1 : -1;
    }
    case 2: {
        double v = 0;
        value.GetDouble(v);
        return sqlite3_bind_double(s, p, v) == SQLITE_OK ? 1 : -1;
    }
    case 3: {
        const ZTString* text = nullptr;
        if (!value.GetText(text) || !text) return -1;
        // A short ASCII text goes over as UTF-8, the files' encoding: SQLite keeps the same bytes without
        // converting them at each bind.
        constexpr int32_t kNarrowed = 256;
        const int32_t length = text->GetLength();
        if (length <= kNarrowed) {
            const char16_t* units = text->GetBuffer();
            char narrow[kNarrowed];
            // all gathers the bits of each unit, so one test after the loop tells whether any was
            // 0x80 or above; a text with ü (0xFC) fails it and is bound as UTF-16.
            char16_t all = 0;
            for (int32_t k = 0; k < length; ++k) {
                all |= units[k];
                narrow[k] = char(units[k]);
            }
            // narrow lives in this stack frame, so SQLite has to copy it. The UTF-16 buffer below
            // belongs to the value, which the caller keeps through the run, and is only pointed
            // at.
            if (all < 0x80) return sqlite3_bind_text(s, p, narrow, length, SQLITE_TRANSIENT) == SQLITE_OK ? 1 : -1;
        }
        return sqlite3_bind_text16(s, p, text->GetBuffer(), length * 2, SQLITE_STATIC) == SQLITE_OK ? 1 : -1;
    }
    case 4: {
        const bool external = table && column && IsExternalColumn(*table, *column);
        int32_t size = 0;
        value.GetBinarySize(size);
        if (size < 0) return -1;
        // An external value is read whole whatever its size, because the hook stores it in one
        // call and only a 40-byte id goes into the column.
        if (size <= kDBLargeValueLimit || external) {
            const void* bytes = nullptr;
            if (value.IsStream()) {
                keep.emplace_back();
                if (!value.ReadStream(keep.back(), 0, size)) return -1;
                bytes = keep.back().GetBytes();
                size = keep.back().GetSize();
            } else if (!value.GetBinary(bytes, size)) {
                return -1;
            }
            if (external) {
                uint8_t id[40];
                if (!MakeExternalId(id, 40) || !StoreExternal(id, 40, bytes, size)) return -1;
                // The id is needed twice: as bytes that SQLite reads during the step, hence a kept
                // copy instead of the local array, and as a pending record by which Rollback
                // removes the stored value again.
                const uint8_t* kept = KeepExternalId(id, 40);
                if (sqlite3_bind_blob(s, p, kept, 40, SQLITE_STATIC) != SQLITE_OK) {
                    DiscardExternal(id, 40);
                    return -1;
                }
                return 1;
            }
            // A zero-length blob is still a blob, not NULL.
            return sqlite3_bind_blob(s, p, size ? bytes : "", size, SQLITE_STATIC) == SQLITE_OK ? 1 : -1;
        }
        // Over the limit only the space is reserved; RunStatement has WriteLargeBlob fill it after
        // the step.
        return sqlite3_bind_zeroblob(s, p, size) == SQLITE_OK ? 1 : -1;
    }
    default: return sqlite3_bind_null(s, p) == SQLITE_OK ? 1 : -1;
    }
}

// Fills the zeroes that BindValue reserved, in pieces of at most kDBLargeValueLimit bytes: if that
// were 100, a value of 250 bytes would go as 100, 100 and 50. The tests at the top must agree with
// those in BindValue, or a large value would be left as zeroes.
void ZTDBSQLite::WriteLargeBlob(ZTDBBindEntry& entry, ZTDBStatementContext& context) {
    if (!entry.value || entry.value->GetValueClass() != 4) return;
    int32_t size = 0;
    entry.value->GetBinarySize(size);
    if (size <= kDBLargeValueLimit) return;
    if (entry.table && entry.column && IsExternalColumn(*entry.table, *entry.column)) return;
    const std::string table = Utf8(entry.table), column = Utf8(entry.column);
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(sqlite3_db_handle(context.statement), "main", table.c_str(), column.c_str(),
                          sqlite3_int64(entry.rowId), 1, &blob) != SQLITE_OK) {
        if (blob) sqlite3_blob_close(blob);
        entry.result = -1;
        return;
    }
    int32_t written = 0;
    const void* bytes = nullptr;
    int32_t count = 0;
    const bool stream = entry.value->IsStream();
    if (!stream) entry.value->GetBinary(bytes, count);
    ZTData piece;
    while (written < size) {
        const int32_t n = std::min(kDBLargeValueLimit, size - written);
        const void* from = nullptr;
        // A short piece or a failed write ends the loop with written below size, which the last
        // line turns into a failure.
        if (stream) {
            if (!entry.value->ReadStream(piece, written, n) || piece.GetSize() != n) break;
            from = piece.GetBytes();
        } else {
            if (!bytes || count < size) break;
            from = static_cast<const uint8_t*>(bytes) + written;
        }
        if (sqlite3_blob_write(blob, from, n, written) != SQLITE_OK) break;
        written += n;
    }
    sqlite3_blob_close(blob);
    entry.result = written == size ? 1 : -1;
}

// An integer receiver takes an integer in its range, or a real in it (toward zero; a link or a whole word only
// a whole one); text, bytes and anything past the range are told apart from a value.
int32_t ZTDBSQLite::DeliverInteger(const SCell& cell, ZTDBRecvVariant& receiver) {
    // The answer -11 stands for a NULL column, apart from 1 for a value delivered and
    // kDBReadNotHeld for one the receiver cannot take.
    if (cell.type == SQLITE_NULL) {
        receiver.SetNotHeld(true);
        return -11;
    }
    // 2^63 as a double: the first real past int64.
    constexpr double kPastInt64 = 9223372036854775808.0;
    int64_t value = 0;
    bool whole = false;
    if (cell.type == SQLITE_INTEGER) {
        value = cell.integer;
        // The range is tested before the cast because converting a double outside int64 is
        // undefined behaviour in C++.
        whole = true;
    } else if (cell.type == SQLITE_FLOAT && cell.real > -kPastInt64 - 1 && cell.real < kPastInt64) {
        // The cast drops the fraction: 3.7 gives 3 and -3.7 gives -3. A kind from 17 on takes 4.0
        // but refuses 3.7, since 3 differs from it.
        value = int64_t(cell.real);
        // Kinds from 17 on are the link and whole-word receivers.
        whole = receiver.GetKind() < 17 || double(value) == cell.real;
    }
    if (!whole || !receiver.TakesInteger(value)) {
        receiver.SetNotHeld(false);
        return kDBReadNotHeld;
    }
    receiver.SetInt64(value);
    return 1;
}

int32_t ZTDBSQLite::ReadColumn(const ZTString* column, ZTDBStatementContext& context, int32_t index,
                               ZTDBRecvVariant& receiver, const ZTString* table) {
    sqlite3_stmt* s = context.statement;
    SCell cell;
    // The type is asked for before any value is fetched, since a conversion can make the reported
    // type meaningless.
    cell.type = sqlite3_column_type(s, index);
    if (cell.type == SQLITE_NULL) return DeliverCell(cell, receiver, table, column);
    // The value is fetched in the form the receiver wants, so SQLite converts: an integer read by
    // a text receiver arrives as its digits. For number receivers the cell keeps the stored type,
    // by which delivery refuses text and bytes.
    switch (receiver.GetValueClass()) {
    case 1:
        if (cell.type == SQLITE_INTEGER) cell.integer = sqlite3_column_int64(s, index);
        else if (cell.type == SQLITE_FLOAT) cell.real = sqlite3_column_double(s, index);
        break;
    case 2: cell.real = sqlite3_column_double(s, index); break;
    case 3:
        cell.bytes = sqlite3_column_text16(s, index);
        // The size must be asked for after the text: sqlite3_column_text16 may convert the value,
        // and the count is that of the converted form.
        cell.size = sqlite3_column_bytes16(s, index);
        break;
    case 4:
        cell.bytes = sqlite3_column_blob(s, index);
        cell.size = sqlite3_column_bytes(s, index);
        break;
    default: break;
    }
    return DeliverCell(cell, receiver, table, column);
}

// Shared by statement reads and snapshot reads, so that both treat receivers alike. Beside the
// answers of DeliverInteger it gives 0 for a blob too large to hand over at once and -1 for a
// failure.
int32_t ZTDBSQLite::DeliverCell(const SCell& cell, ZTDBRecvVariant& receiver, const ZTString* table,
                                const ZTString* column) {
    if (receiver.GetValueClass() == 1) return DeliverInteger(cell, receiver);
    if (cell.type == SQLITE_NULL) return -11;
    switch (receiver.GetValueClass()) {
    case 2:
        // Text and bytes hold no number: the receiver keeps its value, as an integer one does.
        if (cell.type != SQLITE_INTEGER && cell.type != SQLITE_FLOAT) return kDBReadNotHeld;
        receiver.SetDouble(cell.real);
        return 1;
    case 3:
        if (!cell.bytes) return -1;
        receiver.SetText(static_cast<const char16_t*>(cell.bytes), cell.size / 2);
        return 1;
    case 4: {
        const int n = cell.size;
        if (n == 0) {
            receiver.ClearBinary();
            return 1;
        }
        // The 0 sends ReadEntries on to ReadLargeBlob, which fetches the value in pieces.
        if (n > kDBLargeValueLimit) return 0;
        if (!cell.bytes) return -1;
        // The length alone does not make a value a reference: the hook decides, and a 40-byte
        // value that it does not claim is delivered as ordinary bytes.
        if (n == 40 && table && column && IsExternalReference(*table, *column, cell.bytes, 40)) {
            ZTData loaded;
            if (!LoadExternal(loaded, cell.bytes, 40)) return -1;
            return receiver.SetBinary(loaded.GetBytes(), uint32_t(loaded.GetSize())) ? 1 : -1;
        }
        // A receiver too small for the value has not received it.
        return receiver.SetBinary(cell.bytes, uint32_t(n)) ? 1 : -1;
    }
    default: return -1;
    }
}

// entry.rowId must be the row the statement stands on, as the blob is opened by row id and not
// through the statement.
void ZTDBSQLite::ReadLargeBlob(ZTDBStatementContext& context, ZTDBReadEntry& entry, int32_t index) {
    if (!entry.receiver || entry.receiver->GetValueClass() != 4) return;
    if (sqlite3_column_bytes(context.statement, index) <= kDBLargeValueLimit) return;
    const std::string table = Utf8(entry.table), column = Utf8(entry.column);
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(sqlite3_db_handle(context.statement), "main", table.c_str(), column.c_str(),
                          sqlite3_int64(entry.rowId), 0, &blob) != SQLITE_OK) {
        if (blob) sqlite3_blob_close(blob);
        entry.result = -1;
        return;
    }
    entry.receiver->ClearBinary();
    const int32_t size = sqlite3_blob_bytes(blob);
    std::vector<uint8_t> buffer(static_cast<size_t>(kDBLargeValueLimit));
    int32_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        const int32_t n = std::min(kDBLargeValueLimit, size - done);
        // The total size goes along with each piece. A receiver that refuses one ends the loop,
        // done stays below size and the read counts as failed.
        ok = sqlite3_blob_read(blob, buffer.data(), n, done) == SQLITE_OK &&
             entry.receiver->AppendBinary(buffer.data(), uint32_t(n), size);
        if (ok) done += n;
    }
    sqlite3_blob_close(blob);
    entry.result = done == size ? 1 : -1;
}

// ---- Row handlers -----------------------------------------------------------------------------------

namespace {

// The statement's columns from first on into the entries, one each; -1 when one fails.
int32_t ReadEntries(ZTDBStatementContext& context, std::vector<ZTDBReadEntry>& entries, int32_t first) {
    for (size_t i = 0; i < entries.size(); ++i) {
        ZTDBReadEntry& e = entries[i];
        const int32_t col = first + int32_t(i);
        if (e.sizeOut) {
            // The blob call settles the form of the value whose size is then reported; for NULL
            // that size is 0.
            sqlite3_column_blob(context.statement, col);
            *e.sizeOut = sqlite3_column_bytes(context.statement, col);
            e.result = 1;
        } else if (e.callback) {
            auto text = std::make_shared<ZTString>();
            ZTDBRecvVariant receiver(text);
            e.result = context.source->ReadColumn(e.column, context, col, receiver, e.table);
            if (e.result == 1) e.callback(e.table ? *e.table : ZTString(), e.column ? *e.column : ZTString(), text,
                                          e.callbackData);
        } else if (e.receiver) {
            e.result = context.source->ReadColumn(e.column, context, col, *e.receiver, e.table);
        } else {
            e.result = -1;
        }
        // Only -1 stops the row; NULL and values that do not fit stay in the entry's result for
        // the caller to look at.
        if (e.result == -1) return -1;
        if (e.result == 0) {
            context.source->ReadLargeBlob(context, e, col);
            if (e.result == -1) return -1;
        }
    }
    return 1;
}

int32_t ReadRowColumns(ZTDBStatementContext& context, int32_t row, void* data) {
    if (row < 0) return 0;
    auto& entries = *static_cast<std::vector<ZTDBReadEntry>*>(data);
    if (sqlite3_column_count(context.statement) != int(entries.size())) return -1;
    return ReadEntries(context, entries, 0);
}

struct SRowWalk {
    std::vector<ZTDBReadEntry>& reads;
    const std::function<bool(int64_t)>& each;
};

// The row id in the first column, the entries' columns after it.
int32_t ReadEachRow(ZTDBStatementContext& context, int32_t row, void* data) {
    if (row < 0) return 0;
    auto& walk = *static_cast<SRowWalk*>(data);
    if (sqlite3_column_count(context.statement) != int(walk.reads.size()) + 1) return -1;
    const int64_t rowId = sqlite3_column_int64(context.statement, 0);
    // Large blobs are opened by the entry's rowId, so it has to be set before the columns are
    // read.
    for (ZTDBReadEntry& e : walk.reads) e.rowId = rowId;
    if (ReadEntries(context, walk.reads, 1) != 1) return -1;
    return walk.each(rowId) ? 1 : 0;
}

struct FirstPositive {
    int32_t value = 0;
};

// Passes over rows whose value is 0 or below and stops at the first positive one; without any, the
// kept value stays 0.
int32_t ReadFirstPositiveInt(ZTDBStatementContext& context, int32_t row, void* data) {
    if (row < 0) return 0;
    const int v = sqlite3_column_int(context.statement, 0);
    if (v > 0) {
        static_cast<FirstPositive*>(data)->value = v;
        return 0;
    }
    return 1;
}

struct IdArray {
    int64_t* ids;
    int32_t capacity;
    int32_t count;
};

int32_t CollectRowIdsToArray(ZTDBStatementContext& context, int32_t row, void* data) {
    if (row < 0) return 0;
    auto& a = *static_cast<IdArray*>(data);
    // Met only with a capacity of 0 or less, as the last line stops the walk once the array is
    // full.
    if (a.count >= a.capacity) return 0;
    a.ids[a.count++] = sqlite3_column_int64(context.statement, 0);
    return a.count < a.capacity ? 1 : 0;
}

int32_t CollectRowIdsToVector(ZTDBStatementContext& context, int32_t row, void* data) {
    if (row < 0) return 0;
    auto& v = *static_cast<std::vector<int64_t>*>(data);
    if (v.size() == v.capacity()) v.reserve(v.capacity() + 10000);
    v.push_back(sqlite3_column_int64(context.statement, 0));
    return 1;
}

// The row index is not looked at: ListColumns selects with a limit of 0, so the one call comes
// with row -1, when the column names and types can still be asked for.
int32_t ReadColumnInfo(ZTDBStatementContext& context, int32_t, void* data) {
    auto& out = *static_cast<std::vector<ZTDBColumnInfo>*>(data);
    const int n = sqlite3_column_count(context.statement);
    for (int i = 0; i < n; ++i) {
        ZTDBColumnInfo info;
        if (const void* type = sqlite3_column_decltype16(context.statement, i)) {
            ZTString name;
            name.AssignZeroTerminated(static_cast<const char16_t*>(type), INT32_MAX);
            info.type = context.source->TypeCode(name);
        }
        info.name = std::make_shared<ZTString>();
        if (const void* name = sqlite3_column_name16(context.statement, i))
            info.name->AssignZeroTerminated(static_cast<const char16_t*>(name), INT32_MAX);
        out.push_back(info);
    }
    return 0;
}

} // namespace

void ZTDBSQLite::Execute(const ZTString& sql, std::vector<ZTDBBindEntry>* binds) {
    ZTDBStatementRun run{nullptr, binds, nullptr};
    // A failed step has already thrown; this turns the code for text that cannot be prepared into
    // an exception as well.
    if (RunStatement(sql, &run) != 0) Fail();
}

void ZTDBSQLite::ExecuteRead(const ZTString& sql, std::vector<ZTDBReadEntry>& reads,
                             std::vector<ZTDBBindEntry>* binds) {
    ZTDBStatementRun run{ReadRowColumns, binds, &reads};
    if (RunStatement(sql, &run) != 0) Fail();
}

// Answers the first positive integer in the first column, 0 when there is none and -1 when the
// statement cannot be prepared. A negative number in the data is therefore never returned.
int32_t ZTDBSQLite::ExecuteScalar(const ZTString& sql, std::vector<ZTDBBindEntry>* binds) {
    FirstPositive kept;
    ZTDBStatementRun run{ReadFirstPositiveInt, binds, &kept};
    if (RunStatement(sql, &run) != 0) return -1;
    return kept.value;
}

void ZTDBSQLite::RunText(const char* ascii) { Execute(Text(ascii), nullptr); }

void ZTDBSQLite::ResetIds() {
    m_pendingExternalIds.clear();
    m_keptIdCopies.clear();
}

void ZTDBSQLite::Begin() {
    // Leftovers of an earlier unit are dropped first, so that rolling this one back cannot remove
    // values stored by another.
    ResetIds();
    ClearRemovedExternals();
    m_rollbackOnly = false;
    RunText("BEGIN;");
}

void ZTDBSQLite::Commit() {
    if (m_rollbackOnly) {
        // The unit of work lost a statement to a busy wait: it fails as a whole.
        m_rollbackOnly = false;
        Rollback();
        Fail();
    }
    RunText("COMMIT;");
    // Outside values that this unit stopped using are deleted only after COMMIT went through;
    // deleted earlier, a failed commit would leave rows that refer to nothing.
    std::vector<SDBSQLiteExternalID> removed;
    ListRemovedExternals(removed);
    RemoveExternals(removed);
    ResetIds();
    ClearRemovedExternals();
}

void ZTDBSQLite::Rollback() {
    m_rollbackOnly = false;
    RunText("ROLLBACK;");
    // After the rollback no row refers to the values this unit stored outside, so they are removed
    // as well.
    RemoveExternals(m_pendingExternalIds);
    ResetIds();
    ClearRemovedExternals();
}

// SQLite refuses VACUUM inside a transaction, so this has to run outside Begin and Commit.
void ZTDBSQLite::Vacuum() { RunText("VACUUM;"); }

bool ZTDBSQLite::GetPageUsage(double& usedRatio, int32_t& freePages, int32_t& totalPages) {
    usedRatio = 1.0;
    freePages = 0;
    totalPages = 0;
    try {
        struct Pragma {
            int64_t value = 0;
            bool row = false;
        };
        const auto handler = [](ZTDBStatementContext& c, int32_t row, void* data) -> int32_t {
            if (row < 0) return 0;
            auto* p = static_cast<Pragma*>(data);
            p->value = sqlite3_column_int64(c.statement, 0);
            p->row = true;
            return 1;
        };
        Pragma freeCount, pageCount;
        ZTDBStatementRun a{handler, nullptr, &freeCount}, b{handler, nullptr, &pageCount};
        if (RunStatement(Text("PRAGMA freelist_count;"), &a) != 0 || !freeCount.row) return false;
        if (RunStatement(Text("PRAGMA page_count;"), &b) != 0 || !pageCount.row) return false;
        if (pageCount.value <= 0) return false;
        usedRatio = double(pageCount.value - freeCount.value) / double(pageCount.value);
        freePages = int32_t(freeCount.value);
        totalPages = int32_t(pageCount.value);
        return true;
    } catch (...) {
        return false;
    }
}

bool ZTDBSQLite::TableExists(const ZTString& table) {
    ZTDBVariant name(table);
    std::vector<ZTDBBindEntry> binds(1);
    binds[0].value = &name;
    // A schema that cannot be read (no database, a damaged one, one locked by another process) is a failure,
    // never "no table": the caller would read the file as empty.
    const int32_t count =
        ExecuteScalar(Text("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?;"), &binds);
    if (count < 0) Fail();
    return count > 0;
}

int32_t ZTDBSQLite::SelectRowIds(int64_t* ids, int32_t capacity, const ZTString& table, bool distinct,
                                 const ZTDBJoin* join, const ZTDBComplexConditional* terms,
                                 const ZTDBOrderList* order) {
    std::vector<ZTDBBindEntry> binds;
    // The capacity also goes into the text as a limit, so SQLite need not look for rows that would
    // not fit.
    const ZTString sql = RowIdSelect(binds, table, distinct, join, terms, order, nullptr, capacity);
    IdArray collected{ids, capacity, 0};
    ZTDBStatementRun run{CollectRowIdsToArray, &binds, &collected};
    if (RunStatement(sql, &run) != 0) return -1;
    return collected.count;
}

// Puts the row id first and the columns of the reads after it in their order, as the row handlers
// expect. For table T with selector 0 and one read of column A the text begins SELECT "T".ROWID,
// "T"."A" FROM.
ZTString ZTDBSQLite::RowIdSelect(std::vector<ZTDBBindEntry>& binds, const ZTString& table, bool distinct,
                                 const ZTDBJoin* join, const ZTDBComplexConditional* terms, const ZTDBOrderList* order,
                                 const std::vector<ZTDBReadEntry>* reads, int32_t limit) {
    ZTDBTableNameSet keep;
    const auto tables = TableList(table, join, terms, keep);
    ZTString sql = Text(distinct ? "SELECT DISTINCT " : "SELECT ");
    AppendSQLIdentifier(sql, table);
    AppendSQLText(sql, ".");
    SQLRowIdText(sql, RowIdSelector(table));
    for (const ZTDBReadEntry& e : reads ? *reads : std::vector<ZTDBReadEntry>()) {
        AppendSQLText(sql, ", ");
        AppendSQLIdentifier(sql, e.table ? *e.table : table);
        AppendSQLText(sql, ".");
        AppendSQLIdentifier(sql, *e.column);
    }
    AppendSQLText(sql, " FROM ");
    AppendTableList(sql, tables);
    if (join) AppendJoin(sql, *join);
    // The WHERE terms and the ordering both add to binds, and values bind by position, so the
    // calls must come in the order of their text.
    AppendBoundWhere(sql, binds, terms);
    if (order && !order->empty()) AppendOrderBy(sql, *order, binds);
    if (limit >= 0) AppendLimit(sql, limit);
    AppendEnd(sql);
    return sql;
}

void ZTDBSQLite::SelectRowsReading(const ZTString& table, bool distinct, const ZTDBJoin* join,
                                   const ZTDBComplexConditional* terms, const ZTDBOrderList* order,
                                   std::vector<ZTDBReadEntry>& reads, const std::function<bool(int64_t)>& each) {
    std::vector<ZTDBBindEntry> binds;
    const ZTString sql = RowIdSelect(binds, table, distinct, join, terms, order, &reads, -1);
    SRowWalk walk{reads, each};
    ZTDBStatementRun run{ReadEachRow, &binds, &walk};
    if (RunStatement(sql, &run) != 0) Fail();
}

int32_t ZTDBSQLite::SelectAllRowIds(std::vector<int64_t>& ids, const ZTString& table, bool distinct,
                                    const ZTDBJoin* join, const ZTDBComplexConditional* terms,
                                    const ZTDBOrderList* order) {
    std::vector<ZTDBBindEntry> binds;
    const ZTString sql = RowIdSelect(binds, table, distinct, join, terms, order, nullptr, -1);
    ids.reserve(10000);
    ZTDBStatementRun run{CollectRowIdsToVector, &binds, &ids};
    if (RunStatement(sql, &run) != 0) return -1;
    // Ids are added after those already in the vector, and the count includes them.
    return int32_t(ids.size());
}

int64_t ZTDBSQLite::LastInsertRowId() { return m_connection ? sqlite3_last_insert_rowid(m_connection) : 0; }

int32_t ZTDBSQLite::ListColumns(std::vector<ZTDBColumnInfo>& out, const ZTString& table, const ZTDBJoin* join) {
    out.clear();
    ZTString sql = Text("SELECT * FROM ");
    AppendSQLIdentifier(sql, table);
    if (join) AppendJoin(sql, *join);
    AppendLimit(sql, 0);
    AppendEnd(sql);
    ZTDBStatementRun run{ReadColumnInfo, nullptr, &out};
    if (RunStatement(sql, &run) != 0) return -1;
    return int32_t(out.size());
}

// The blob object borrows this connection, so it has to be closed before the source is.
ZTDBBlobSource* ZTDBSQLite::CreateBlob() { return new ZTDBBlobSQLite(m_connection); }

// These defaults switch outside storage off: no column counts as external, so BindValue binds each
// blob itself and DeliverCell hands a 40-byte one over as plain bytes.
bool ZTDBSQLite::IsExternalReference(const ZTString&, const ZTString&, const void*, int32_t) { return false; }
bool ZTDBSQLite::IsExternalColumn(const ZTString&, const ZTString&) { return false; }
bool ZTDBSQLite::MakeExternalId(void*, int32_t) { return false; }
bool ZTDBSQLite::StoreExternal(const void*, int32_t, const void*, int32_t) { return false; }
bool ZTDBSQLite::LoadExternal(ZTData&, const void*, int32_t) { return false; }
bool ZTDBSQLite::DiscardExternal(const void*, int32_t) { return false; }
void ZTDBSQLite::ListRemovedExternals(std::vector<SDBSQLiteExternalID>& out) { out.clear(); }
void ZTDBSQLite::ClearRemovedExternals() {}
void ZTDBSQLite::RemoveExternals(const std::vector<SDBSQLiteExternalID>& ids) {
    for (const auto& id : ids) DiscardExternal(id.bytes, 40);
}

const uint8_t* ZTDBSQLite::KeepExternalId(const void* id, int32_t length) {
    SDBSQLiteExternalID record;
    std::memcpy(record.bytes, id, size_t(std::clamp(length, 0, 40)));
    m_pendingExternalIds.push_back(record);
    // Each copy is its own allocation, so the pointer handed out stays valid when the vector
    // grows. SQLite reads through it while the statement runs, and ResetIds frees it.
    m_keptIdCopies.push_back(std::make_shared<SDBSQLiteExternalID>(record));
    return m_keptIdCopies.back()->bytes;
}

// ---- Row passes ---------------------------------------------------------------------------------------

namespace {

// Column names as SQLite matches them: ASCII letters in either case.
char16_t FoldUnit(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
// The hash must fold just as FoldEqual compares, or Name and NAME could land in different buckets
// and not be found. is_transparent lets a string view be looked up without building a key string.
struct FoldHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const {
        size_t h = 1469598103934665603ull;
        for (char16_t c : text) h = (h ^ FoldUnit(c)) * 1099511628211ull;
        return h;
    }
};
struct FoldEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (FoldUnit(a[i]) != FoldUnit(b[i])) return false;
        return true;
    }
};

// Texts and blobs longer than this stay in the file: reads of them go to a statement.
constexpr int32_t kKeptCellLimit = 4096;
// Marks a value left in the file; it differs from all of SQLite's type codes, so a read never
// finds it to be the type it wants.
constexpr int32_t kCellNotKept = -1;

} // namespace

// One table held in memory in row-id order. Column c of row r is cells[r * width + c] and
// rowIds[r] is its id, so both vectors must grow together: in a pass three columns wide, row 2
// starts at cell 6.
struct ZTDBSQLite::TableSnapshot {
    bool built = false;
    bool utf8 = false;  // the file keeps its texts as UTF-8 while the pass runs
    int64_t changes = 0;  // the connection's change count when the pass ran
    int32_t passes = 0;
    uint64_t serial = 0;  // the pass's number, unique in the process
    size_t readsSinceStale = 0;
    size_t width = 0;
    std::unordered_map<std::u16string, size_t, FoldHash, FoldEqual> columns;
    std::vector<int64_t> rowIds;  // ascending
    std::vector<SCell> cells;     // width a row; while the pass runs, bytes holds an offset into kept
    std::vector<uint8_t> kept;
    // Lists of column names read, the most recent first, with their columns in the pass.
    // The names are kept as given: a list handed over again shares their buffers.
    struct Layout {
        std::vector<ZTString> names;
        std::vector<size_t> columns;
    };
    std::vector<Layout> layouts;

    // passes and readsSinceStale are left alone: they decide when another pass may run and must
    // outlive the data.
    void Clear() {
        built = false;
        serial = 0;
        width = 0;
        columns.clear();
        rowIds.clear();
        cells.clear();
        kept.clear();
        layouts.clear();
    }

    // Null when a read names another table, no column or one the pass does not hold.
    const std::vector<size_t>* ColumnsOf(const ZTString& table, const std::vector<ZTDBReadEntry>& reads) {
        // Names are compared by buffer address first, which settles a list handed over again
        // without looking at its characters.
        auto same = [](const ZTString& a, const ZTString& b) {
            return a.GetLength() == b.GetLength() && (a.GetBuffer() == b.GetBuffer() || a.GetView() == b.GetView());
        };
        for (const ZTDBReadEntry& e : reads)
            if (!e.column || (e.table && !same(*e.table, table) &&
                              !ZTString::IsEqual(*e.table, table, kStringFoldCase)))
                return nullptr;
        for (size_t i = 0; i < layouts.size(); ++i) {
            const Layout& layout = layouts[i];
            if (layout.names.size() != reads.size()) continue;
            bool match = true;
            for (size_t k = 0; match && k < reads.size(); ++k) match = same(layout.names[k], *reads[k].column);
            if (!match) continue;
            // The layout found is swapped to the front, so a list read for row after row is met at
            // the first try. The pointer answered holds until the next call, which may reorder or
            // drop layouts.
            if (i > 0) std::swap(layouts[i], layouts[0]);
            return &layouts[0].columns;
        }
        Layout layout;
        for (const ZTDBReadEntry& e : reads) {
            const auto column = columns.find(e.column->GetView());
            if (column == columns.end()) return nullptr;
            layout.names.push_back(*e.column);
            layout.columns.push_back(column->second);
        }
        constexpr size_t kLayouts = 16;
        if (layouts.size() >= kLayouts) layouts.pop_back();
        layouts.insert(layouts.begin(), std::move(layout));
        return &layouts[0].columns;
    }
};

void ZTDBSQLite::DropRowSnapshots() {
    // Outside a scope the entries go altogether; inside one they stay, emptied, so that the table
    // still counts as passed over before and the next pass waits for further reads.
    if (!InRowSnapshots()) {
        m_snapshots.clear();
        return;
    }
    for (auto& [name, snapshot] : m_snapshots)
        if (snapshot->built) {
            snapshot->Clear();
            snapshot->readsSinceStale = 0;
        }
}

namespace {

// The file keeps its texts as UTF-8: its ASCII texts are then read without a conversion.
int32_t NoteUTF8(ZTDBStatementContext& context, int32_t row, void* data) {
    if (row < 0) return 0;
    const unsigned char* name = sqlite3_column_text(context.statement, 0);
    *static_cast<bool*>(data) = name && std::strcmp(reinterpret_cast<const char*>(name), "UTF-8") == 0;
    return 0;
}

} // namespace

void ZTDBSQLite::BuildSnapshot(const ZTString& table, TableSnapshot& snapshot) {
    // The outcome shows in snapshot.built, which is set last: a statement that cannot be prepared
    // leaves the snapshot empty, and a throw is cleaned up by CurrentSnapshot.
    snapshot.Clear();
    ++snapshot.passes;
    snapshot.readsSinceStale = 0;
    snapshot.utf8 = false;
    ZTDBStatementRun encoding{NoteUTF8, nullptr, &snapshot.utf8};
    if (RunStatement(Text("PRAGMA encoding"), &encoding) != 0) snapshot.utf8 = false;
    const int32_t selector = RowIdSelector(table);
    ZTString sql = Text("SELECT ");
    SQLRowIdText(sql, selector);
    AppendSQLText(sql, ", * FROM ");
    AppendSQLIdentifier(sql, table);
    // ReadSnapshotRow finds rows by binary search, so the ids have to come in ascending order.
    AppendSQLText(sql, " ORDER BY ");
    SQLRowIdText(sql, selector);
    AppendEnd(sql);
    const ZTDBRowHandler keep = [](ZTDBStatementContext& context, int32_t row, void* data) -> int32_t {
        if (row < 0) return 0;
        auto& into = *static_cast<TableSnapshot*>(data);
        sqlite3_stmt* s = context.statement;
        const int count = sqlite3_column_count(s);
        if (row == 0) {
            // Column 0 of the statement is the row id, which goes to rowIds: a table of three
            // columns gives four here and a width of 3.
            into.width = size_t(count > 0 ? count - 1 : 0);
            // A few hundred rows before the first growth: a table of layers is read without a copy a row.
            constexpr size_t kRowsReserved = 256;
            into.cells.reserve(into.width * kRowsReserved);
            into.rowIds.reserve(kRowsReserved);
            for (int i = 1; i < count; ++i) {
                const void* name = sqlite3_column_name16(s, i);
                if (!name) return -1;
                into.columns.emplace(std::u16string(static_cast<const char16_t*>(name)), size_t(i - 1));
            }
        }
        into.rowIds.push_back(sqlite3_column_int64(s, 0));
        // The row's values are read as the column calls read them, under the connection's lock taken once
        // for the row instead of once for each call.
        sqlite3_mutex* const lock = sqlite3_db_mutex(sqlite3_db_handle(s));
        sqlite3_mutex_enter(lock);
        struct Unlock {
            sqlite3_mutex* lock;
            ~Unlock() { sqlite3_mutex_leave(lock); }
        } unlock{lock};
        for (int i = 1; i < count; ++i) {
            sqlite3_value* const value = sqlite3_column_value(s, i);
            SCell cell;
            cell.type = sqlite3_value_type(value);
            const void* bytes = nullptr;
            if (cell.type == SQLITE_INTEGER) {
                cell.integer = sqlite3_value_int64(value);
            } else if (cell.type == SQLITE_FLOAT) {
                cell.real = sqlite3_value_double(value);
            } else if (cell.type == SQLITE_TEXT) {
                // ASCII kept as UTF-8 widens unit by unit, as the conversion would give it.
                if (into.utf8) {
                    const unsigned char* narrow = sqlite3_value_text(value);
                    const int length = sqlite3_value_bytes(value);
                    // The limit is measured in UTF-16 bytes, two for each character, so 2048 ASCII
                    // characters are the most that is kept.
                    bool ascii = narrow != nullptr && length * 2 <= kKeptCellLimit;
                    for (int k = 0; ascii && k < length; ++k) ascii = narrow[k] < 0x80;
                    if (ascii) {
                        cell.size = length * 2;
                        // Until the pass is over the place in kept is noted as an offset; a
                        // pointer would dangle once the vector moves to grow.
                        cell.integer = int64_t(into.kept.size());
                        // The two extra bytes hold a closing zero unit that size does not count:
                        // abc takes 8 bytes and has size 6.
                        into.kept.resize(into.kept.size() + size_t(length) * 2 + 2);
                        uint8_t* to = into.kept.data() + cell.integer;
                        for (int k = 0; k < length; ++k) {
                            const char16_t unit = narrow[k];
                            std::memcpy(to + 2 * k, &unit, 2);
                        }
                        to[2 * length] = to[2 * length + 1] = 0;
                        into.cells.push_back(cell);
                        continue;
                    }
                }
                bytes = sqlite3_value_text16(value);
                cell.size = sqlite3_value_bytes16(value);
            } else if (cell.type == SQLITE_BLOB) {
                bytes = sqlite3_value_blob(value);
                cell.size = sqlite3_value_bytes(value);
            }
            if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB) {
                // A value over the limit, or one whose bytes could not be had, is only marked; a
                // read of it then goes to the statement.
                if (cell.size > kKeptCellLimit || (cell.size > 0 && !bytes)) {
                    cell.type = kCellNotKept;
                } else {
                    cell.integer = int64_t(into.kept.size());
                    const auto* from = static_cast<const uint8_t*>(bytes);
                    into.kept.insert(into.kept.end(), from, from + cell.size);
                    // A text is always at some address, even an empty one, as a statement gives it.
                    if (cell.type == SQLITE_TEXT) into.kept.insert(into.kept.end(), {0, 0});
                }
            }
            into.cells.push_back(cell);
        }
        return 1;
    };
    ZTDBStatementRun run{keep, nullptr, &snapshot};
    if (RunStatement(sql, &run) != 0) {
        snapshot.Clear();
        return;
    }
    for (SCell& cell : snapshot.cells)
        if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB) cell.bytes = snapshot.kept.data() + cell.integer;
    static std::atomic<uint64_t> s_serials{0};
    // Serials start at 1, as 0 stands for no pass, and the counter is shared by all connections,
    // so no two passes get the same number.
    snapshot.serial = ++s_serials;
    // A later insert, update or delete on this connection raises the count and makes the pass
    // stale, whatever table it touched. Writes by other connections do not show in it, so the file
    // must change only through this one meanwhile.
    snapshot.changes = sqlite3_total_changes64(m_connection);
    snapshot.built = true;
}

// Lets the holder of a pass number from ReadSnapshotColumns learn whether what it read still
// stands; it does not start a pass itself.
bool ZTDBSQLite::IsSnapshotPassCurrent(const ZTString& table, uint64_t pass) {
    if (!m_connection || pass == 0 || !IsSnapshotTable(table)) return false;
    const auto it = m_snapshots.find(table.GetView());
    if (it == m_snapshots.end()) return false;
    const TableSnapshot& snapshot = *it->second;
    return snapshot.built && snapshot.serial == pass && snapshot.changes == sqlite3_total_changes64(m_connection);
}

ZTDBSQLite::TableSnapshot* ZTDBSQLite::CurrentSnapshot(const ZTString& table) {
    // Answers a pass that matches the connection's change count, building one if need be, or null,
    // on which the caller has to fall back to a statement.
    if (!m_connection || !IsSnapshotTable(table)) return nullptr;
    auto it = m_snapshots.find(table.GetView());
    if (it == m_snapshots.end())
        it = m_snapshots.emplace(std::u16string(table.GetView()), std::make_unique<TableSnapshot>()).first;
    TableSnapshot& snapshot = *it->second;
    if (snapshot.built && snapshot.changes == sqlite3_total_changes64(m_connection)) return &snapshot;
    const size_t rows = snapshot.rowIds.size();
    if (snapshot.built) {
        snapshot.Clear();
        snapshot.readsSinceStale = 0;
    }
    // A table changed between reads is passed over again only after as many row reads as it had rows:
    // a load that writes as it reads costs no more than reading row by row.
    if (snapshot.passes > 0 && ++snapshot.readsSinceStale < std::max<size_t>(rows, 32)) return nullptr;
    try {
        // A pass that fails is no error for the caller: null is answered, and the statement run
        // instead reports whatever is wrong.
        BuildSnapshot(table, snapshot);
    } catch (...) {
        snapshot.Clear();
    }
    return snapshot.built ? &snapshot : nullptr;
}

bool ZTDBSQLite::ReadSnapshotRow(const ZTString& table, int64_t rowId, std::vector<ZTDBReadEntry>& reads) {
    // An answer of false means that no read was touched and the statement has to run; true means
    // that the reads are settled, an absent row included.
    TableSnapshot* snapshot = CurrentSnapshot(table);
    if (!snapshot) return false;
    const auto at = std::lower_bound(snapshot->rowIds.begin(), snapshot->rowIds.end(), rowId);
    const bool present = at != snapshot->rowIds.end() && *at == rowId;
    const SCell* row = present ? snapshot->cells.data() + size_t(at - snapshot->rowIds.begin()) * snapshot->width : nullptr;
    // The columns of the reads in the pass, found by name once for each list of columns read.
    const std::vector<size_t>* columns = snapshot->ColumnsOf(table, reads);
    if (!columns) return false;
    // Every read must be one the pass answers exactly as the statement would; else the statement runs.
    // A record's reads fit the stack; a longer list takes the heap.
    constexpr size_t kOnStack = 128;
    const SCell* onStack[kOnStack];
    std::vector<const SCell*> onHeap;
    if (reads.size() > kOnStack) onHeap.resize(reads.size());
    const SCell** cells = reads.size() > kOnStack ? onHeap.data() : onStack;
    // This loop only checks and the next one delivers, so falling back to the statement never
    // leaves some of the reads already filled.
    for (size_t k = 0; row && k < reads.size(); ++k) {
        const ZTDBReadEntry& e = reads[k];
        const SCell& cell = row[(*columns)[k]];
        // A NULL cell suits each kind of read. Otherwise the stored type must be the very one
        // asked for: an integer read as text needs SQLite's conversion and goes to the statement.
        int32_t wanted = SQLITE_NULL;
        if (cell.type != SQLITE_NULL) {
            if (e.sizeOut) {
                // A size is taken only from a blob: texts are kept here as UTF-16, and their
                // length can differ from that in the file.
                wanted = SQLITE_BLOB;
            } else if (e.callback) {
                wanted = SQLITE_TEXT;
            } else if (e.receiver) {
                static const int32_t kByClass[5] = {0, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB};
                const int32_t valueClass = e.receiver->GetValueClass();
                wanted = valueClass >= 1 && valueClass <= 4 ? kByClass[valueClass] : 0;
            }
        }
        if (cell.type != wanted || (!e.sizeOut && !e.callback && !e.receiver)) return false;
        cells[k] = &cell;
    }
    // A row the file does not hold: the statement finds nothing and leaves every result as it was.
    if (!row) return true;
    for (size_t k = 0; k < reads.size(); ++k) {
        ZTDBReadEntry& e = reads[k];
        const SCell& cell = *cells[k];
        if (e.sizeOut) {
            *e.sizeOut = cell.type == SQLITE_NULL ? 0 : cell.size;
            e.result = 1;
        } else if (e.callback) {
            auto text = std::make_shared<ZTString>();
            ZTDBRecvVariant receiver(text);
            e.result = DeliverCell(cell, receiver, e.table, e.column);
            if (e.result == 1) e.callback(e.table ? *e.table : ZTString(), *e.column, text, e.callbackData);
        } else {
            e.result = DeliverCell(cell, *e.receiver, e.table, e.column);
        }
        if (e.result == -1) Fail();
    }
    return true;
}

bool ZTDBSQLite::ReadSnapshotColumns(const ZTString& table, const std::vector<const ZTString*>& columns,
                                     const std::function<void(int64_t, const ZTDBSnapshotCell*)>& each, uint64_t* pass) {
    // Hands the chosen columns of each row over in ascending row-id order, or answers false before
    // the first call if the pass cannot serve them.
    TableSnapshot* snapshot = CurrentSnapshot(table);
    if (!snapshot) return false;
    // A column that the table does not have is no failure: its cells come with type -10.
    constexpr size_t kAbsent = size_t(-1);
    std::vector<size_t> at;
    at.reserve(columns.size());
    for (const ZTString* column : columns) {
        const auto it = column ? snapshot->columns.find(column->GetView()) : snapshot->columns.end();
        at.push_back(it == snapshot->columns.end() ? kAbsent : it->second);
    }
    const size_t rows = snapshot->rowIds.size();
    // All rows are checked before any is handed out, since rows already given could not be taken
    // back. One blob or one value left in the file rules the whole call out.
    for (size_t r = 0; r < rows; ++r)
        for (size_t k : at)
            if (k != kAbsent) {
                const int32_t type = snapshot->cells[r * snapshot->width + k].type;
                if (type == SQLITE_BLOB || type == kCellNotKept) return false;
            }
    // The same cells are filled again for each row, so each must copy what it needs from them. The
    // texts point into the pass and are gone when it is cleared.
    std::vector<ZTDBSnapshotCell> cells(columns.size());
    for (size_t r = 0; r < rows; ++r) {
        for (size_t k = 0; k < at.size(); ++k) {
            ZTDBSnapshotCell& out = cells[k];
            out = ZTDBSnapshotCell();
            if (at[k] == kAbsent) {
                out.type = -10;
                continue;
            }
            const SCell& cell = snapshot->cells[r * snapshot->width + at[k]];
            if (cell.type == SQLITE_INTEGER) {
                out.type = kDBTypeInteger;
                out.integer = cell.integer;
            } else if (cell.type == SQLITE_FLOAT) {
                out.type = kDBTypeReal;
            } else if (cell.type == SQLITE_TEXT) {
                out.type = kDBTypeText;
                out.text = std::u16string_view(static_cast<const char16_t*>(cell.bytes), size_t(cell.size) / 2);
            }
        }
        each(snapshot->rowIds[r], cells.data());
    }
    if (pass) *pass = snapshot->serial;
    return true;
}

// ---- Raw statements ---------------------------------------------------------------------------------

bool RunSQLiteStatement(sqlite3* connection, const ZTString& sql, const std::vector<ZTDBVariant>& values,
                        const std::function<int32_t(sqlite3_stmt*)>& row) {
    // Works on a bare connection with neither the cache nor the busy retry, and reports failure by
    // false instead of an exception. row answers 1 to go on, 0 to stop and anything else to fail.
    if (!connection) return false;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare16_v2(connection, sql.GetBuffer(), int(sql.GetLength()) * 2, &s, nullptr) != SQLITE_OK || !s) {
        if (s) sqlite3_finalize(s);
        return false;
    }
    bool ok = sqlite3_bind_parameter_count(s) == int(values.size());
    for (size_t i = 0; ok && i < values.size(); ++i) {
        const ZTDBVariant& v = values[i];
        const int p = int(i + 1);
        switch (v.GetValueClass()) {
        case 1: {
            int64_t n = 0;
            v.GetInt64(n);
            ok = sqlite3_bind_int64(s, p, n) == SQLITE_OK;
            break;
        }
        case 2: {
            double d = 0;
            v.GetDouble(d);
            ok = sqlite3_bind_double(s, p, d) == SQLITE_OK;
            break;
        }
        case 3: {
            const ZTString* t = nullptr;
            // SQLite need not copy the text, as values outlives the statement, which is finalized
            // before the return.
            ok = v.GetText(t) && sqlite3_bind_text16(s, p, t->GetBuffer(), t->GetLength() * 2, SQLITE_STATIC) == SQLITE_OK;
            break;
        }
        case 4: {
            const void* b = nullptr;
            int32_t n = 0;
            ok = v.GetBinary(b, n) && sqlite3_bind_blob(s, p, n ? b : "", n, SQLITE_STATIC) == SQLITE_OK;
            break;
        }
        default: ok = sqlite3_bind_null(s, p) == SQLITE_OK;
        }
    }
    while (ok) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            ok = false;
            break;
        }
        // Without a handler the rows are passed over, but the statement still runs to its end.
        if (!row) continue;
        const int32_t answer = row(s);
        if (answer == 0) break;
        if (answer != 1) ok = false;
    }
    // The finalize stands first in the condition so that the statement is freed even when ok is
    // already false.
    return sqlite3_finalize(s) == SQLITE_OK && ok;
}

bool ExecuteSQLiteStatement(sqlite3* connection, const ZTString& sql, const std::vector<ZTDBVariant>& values) {
    return RunSQLiteStatement(connection, sql, values, nullptr);
}

} // namespace Zantor
