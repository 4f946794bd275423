#include "framework/library/catalog/ZTCatalogConnections.h"

#include "framework/db/ZTDBSQLText.h"
#include "framework/db/ZTDBSource.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/library/catalog/ZTCatalogRowIndex.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/settings/ZTInterProcessLock.h"

namespace Zantor {

ZTCatalogConnections::ZTCatalogConnections(const ZTString& path) : m_path(path) {}

ZTCatalogConnections::~ZTCatalogConnections() {
    ZTAutoCriticalSection guard(m_lock);
    for (Side* side : {&m_readOnly, &m_writable}) {
        if (side->db.IsOpen()) side->db.Close();
        if (side->held && m_processLock) m_processLock->Unlock(side == &m_readOnly);
        side->held = 0;
        side->count = 0;
    }
}

void ZTCatalogConnections::SetProcessLock(std::shared_ptr<ZTInterProcessLock> lock) {
    ZTAutoCriticalSection guard(m_lock);
    m_processLock = std::move(lock);
}

bool ZTCatalogConnections::HasProcessLock() {
    ZTAutoCriticalSection guard(m_lock);
    return m_processLock != nullptr;
}

void ZTCatalogConnections::SetWriteNotices(Notice begin, Notice end) {
    ZTAutoCriticalSection guard(m_lock);
    m_begin = std::move(begin);
    m_end = std::move(end);
}

void ZTCatalogConnections::SetIndexedColumn(const ZTString& table, const ZTString& column) {
    ZTAutoCriticalSection guard(m_lock);
    m_indexedTable = table;
    m_indexedColumn = column;
}

int32_t ZTCatalogConnections::Open(bool writable, bool notify) {
    Side& side = writable ? m_writable : m_readOnly;
    {
        ZTAutoCriticalSection guard(m_lock);
        if (!m_processLock) return 0;
        if (side.count > 0) {
            ++side.count;
            return 1;
        }
    }
    std::lock_guard<std::recursive_mutex> first(side.opening);
    std::shared_ptr<ZTInterProcessLock> lock;
    Notice begin, end;
    {
        ZTAutoCriticalSection guard(m_lock);
        // Another thread's first open may have finished while this one waited for it.
        if (side.count > 0) {
            ++side.count;
            return 1;
        }
        lock = m_processLock;
        if (writable && notify) {
            begin = m_begin;
            end = m_end;
        }
    }
    if (begin) begin();
    const bool taken = lock->TimedLock(!writable, ZTTimeSecond(kLockSeconds));
    bool opened = false;
    if (taken) {
        ZTAutoCriticalSection guard(m_lock);
        side.held = 1;
        try {
            side.db.Open(kDBKindSQLite, m_path, writable ? 0 : 1);
            if (writable) IndexWritable();
            side.count = 1;
            ++m_connectionSerial;
            opened = true;
        } catch (...) {
            lock->Unlock(!writable);
            side.held = 0;
        }
    }
    // Listeners that suspend on the begin notice wait for an end notice, also after a failure.
    if (!opened && end) end();
    return opened ? 1 : 0;
}

int32_t ZTCatalogConnections::OpenReadOnly() { return Open(false, false); }

int32_t ZTCatalogConnections::OpenWritable(bool silent) { return Open(true, !silent); }

void ZTCatalogConnections::CloseReadOnly() {
    ZTAutoCriticalSection guard(m_lock);
    if (!m_processLock || m_readOnly.count <= 0) return;
    if (--m_readOnly.count > 0) return;
    ++m_connectionSerial;
    m_readOnly.db.Close();
    if (m_readOnly.held) m_processLock->Unlock(true);
    m_readOnly.held = 0;
}

int32_t ZTCatalogConnections::CloseWritable() {
    std::lock_guard<std::recursive_mutex> order(m_writable.opening);
    Notice end;
    bool committed = true;
    {
        ZTAutoCriticalSection guard(m_lock);
        if (!m_processLock || m_writable.count <= 0) return 0;
        if (--m_writable.count > 0) return 1;
        ++m_connectionSerial;
        committed = m_writable.db.Close();
        // A unit rolled back after a failure does not make the next one roll back.
        m_writable.db.SetRollbackOnClose(false);
        if (m_writable.held) m_processLock->Unlock(false);
        m_writable.held = 0;
        end = m_end;
    }
    if (end) end();
    return committed ? 1 : 0;
}

ZTString ZTCatalogConnections::GetRebuildPath() const {
    ZTString path(m_path);
    path.Append(ZTString(".rebuild"));
    return path;
}

namespace {

// The new file and its journal; a crashed earlier rebuild may have left them.
void DeleteRebuildFiles(const ZTString& path) {
    ZTString journal(path);
    journal.Append(ZTString("-journal"));
    for (const ZTString* file : {&path, static_cast<const ZTString*>(&journal)})
        if (PathExists(*file) && !IsFolder(*file)) DeleteFile(*file);
}

} // namespace

int32_t ZTCatalogConnections::RebuildBeside(const std::function<bool()>& fill) {
    if (OpenWritable(false) != 1) return 2;
    const ZTString beside = GetRebuildPath();
    {
        std::lock_guard<std::recursive_mutex> order(m_writable.opening);
        Notice end;
        bool failed = false;
        {
            ZTAutoCriticalSection guard(m_lock);
            // Shared with another open of this process: the file cannot be swapped under it.
            if (m_writable.count != 1) {
                --m_writable.count;
                return 2;
            }
            try {
                // Reading the old catalog rolls back a unit a crashed writer left in its journal, so that
                // no journal of the old file stands beside the new one.
                m_writable.db.HasTable(ZTString("sqlite_master"));
                m_writable.db.Close();
                DeleteRebuildFiles(beside);
                m_writable.db.Open(kDBKindSQLite, beside, 0);
                // The fill's own opens share this one: the tag tables are indexed before its first write.
                IndexWritable();
                ++m_connectionSerial;
            } catch (...) {
                if (m_writable.db.IsOpen()) m_writable.db.Close();
                m_writable.count = 0;
                if (m_writable.held) m_processLock->Unlock(false);
                m_writable.held = 0;
                end = m_end;
                failed = true;
            }
        }
        if (failed) {
            if (end) end();
            return 0;
        }
    }
    bool filled = false;
    // The new file's tables start empty: a row index can follow every row the fill writes.
    ZTCatalogRowIndex::Keep(m_writable.db);
    try {
        filled = fill();
    } catch (...) {
        filled = false;
    }
    ZTCatalogRowIndex::Forget(m_writable.db);
    std::lock_guard<std::recursive_mutex> order(m_writable.opening);
    Notice end;
    int32_t result = 0;
    {
        ZTAutoCriticalSection guard(m_lock);
        // The table of rows exists only now; the next registrations find their rows by its index.
        if (filled) IndexWritable();
        if (!filled) m_writable.db.SetRollbackOnClose(true);
        const bool committed = m_writable.db.Close();
        ++m_connectionSerial;
        m_writable.db.SetRollbackOnClose(false);
        m_writable.count = 0;
        try {
            if (filled && committed) {
                ReplaceFile(m_path, beside);
                result = 1;
            }
        } catch (...) {
            result = 0;
        }
        try {
            if (result != 1) DeleteRebuildFiles(beside);
        } catch (...) {
        }
        if (m_writable.held) m_processLock->Unlock(false);
        m_writable.held = 0;
        end = m_end;
    }
    if (end) end();
    return result;
}

void ZTCatalogConnections::IndexWritable() {
    try {
        EnsureTagTables(m_writable.db);
        if (m_indexedTable.GetLength() != 0) IndexTableColumn(m_writable.db, m_indexedTable, m_indexedColumn);
    } catch (const ZTException&) {
        // A catalog that takes no new table (a full disk) is still opened: its writes report their own
        // failures, and a later open makes what is missing.
    }
}

void ZTCatalogConnections::ForgetRowsOf(const ZTDB& db) {
    if (const auto index = ZTCatalogRowIndex::Of(db)) index->DistrustAll();
}

int64_t ZTCatalogConnections::GetConnectionSerial() {
    ZTAutoCriticalSection guard(m_lock);
    return m_connectionSerial;
}

ZTCatalogConnections::SReadState ZTCatalogConnections::GetReadState(ZTDB& connection) {
    SReadState state;
    state.connection = &connection;
    state.serial = GetConnectionSerial();
    // A writable connection's own writes take no lock a reader would see: they are counted.
    if (connection.GetSource() && !connection.GetSource()->IsReadOnly()) {
        ZTString changes;
        AppendSQLText(changes, "SELECT total_changes();");
        state.ownChanges = connection.GetSource()->ExecuteScalar(changes, nullptr);
    }
    return state;
}

int32_t ZTCatalogConnections::IsReadOnlyOpen() { return GetReadOnlyCount() != 0 ? 1 : 0; }

int32_t ZTCatalogConnections::IsWritableOpen() { return GetWritableCount() != 0 ? 1 : 0; }

int32_t ZTCatalogConnections::GetReadOnlyCount() {
    ZTAutoCriticalSection guard(m_lock);
    return m_readOnly.count;
}

int32_t ZTCatalogConnections::GetWritableCount() {
    ZTAutoCriticalSection guard(m_lock);
    return m_writable.count;
}

int32_t ZTCatalogConnections::IsSharedSideHeld() {
    ZTAutoCriticalSection guard(m_lock);
    return m_readOnly.held;
}

int32_t ZTCatalogConnections::IsExclusiveSideHeld() {
    ZTAutoCriticalSection guard(m_lock);
    return m_writable.held;
}

ZTDB& ZTCatalogConnections::GetOpenConnection() {
    ZTAutoCriticalSection guard(m_lock);
    return m_readOnly.count > 0 ? m_readOnly.db : m_writable.db;
}

} // namespace Zantor
