#pragma once
// The connections of one catalog database shared by the threads of a process: a read-only and a
// writable connection, each opened by the first open of its kind and closed by the last close, behind
// the shared and the exclusive side of one named inter-process lock. The catalog managers of both
// sides hold one.
//
// A first open waits for its side of the inter-process lock outside the catalog lock, so that a close of
// the other kind on another thread is never held up by it; first opens of one kind wait for each other.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "framework/db/ZTDB.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTInterProcessLock;

// A lookup in a catalog told apart: kFound with the record filled, kNone when the catalog was read and
// holds no (further) match, kUnread when it could not be opened or read (another program holding its
// lock). Unread is never "none": nothing is deleted, replaced or marked free because of it.
enum class CatalogLookup { kFound, kNone, kUnread };

class ZTCatalogConnections {
public:
    using Notice = std::function<void()>;

    // How long a first open waits for its side of the inter-process lock.
    static constexpr double kLockSeconds = 10.0;

    explicit ZTCatalogConnections(const ZTString& path);
    ~ZTCatalogConnections();
    ZTCatalogConnections(const ZTCatalogConnections&) = delete;
    ZTCatalogConnections& operator=(const ZTCatalogConnections&) = delete;

    // Until a lock is given every open answers 0 and every close does nothing.
    void SetProcessLock(std::shared_ptr<ZTInterProcessLock> lock);
    bool HasProcessLock();
    // begin runs before a first writable open waits for its lock (unless silent); end after the last
    // writable close let the lock go, and after a first writable open that failed.
    void SetWriteNotices(Notice begin, Notice end);
    // A column a writable open indexes besides the tag tables'.
    void SetIndexedColumn(const ZTString& table, const ZTString& column);

    // 1 when the connection is open on return.
    int32_t OpenReadOnly();
    int32_t OpenWritable(bool silent);
    void CloseReadOnly();
    // 1 unless the last close failed to commit the unit of work or rolled it back.
    int32_t CloseWritable();

    // One operation's writes on the writable connection under the catalog lock, in a nested unit of their
    // own: a throw undoes this operation's writes alone, whatever unit they sit in, and reaches the caller.
    template <class Write>
    void WriteNested(Write&& write) {
        ZTAutoCriticalSection guard(m_lock);
        ZTDB& db = m_writable.db;
        const int64_t token = db.BeginNested();
        try {
            write(db);
        } catch (...) {
            db.RollbackNested(token);
            ForgetRowsOf(db);
            throw;
        }
        db.ReleaseNested(token);
    }
    // WriteNested inside a writable open of the operation's own, made before the catalog lock is taken so
    // that its wait never holds up other threads. False when the open failed or its close did not commit
    // (a close nested in a caller's open keeps the writes in the caller's unit and answers true).
    template <class Write>
    bool WriteInOwnOpen(bool silent, Write&& write) {
        if (OpenWritable(silent) != 1) return false;
        try {
            WriteNested(write);
        } catch (...) {
            CloseWritable();
            throw;
        }
        return CloseWritable() == 1;
    }

    // Builds the catalog anew in a file beside it and moves that over the old one in one rename, holding
    // the exclusive side of the lock from the first step to the last: a crash or a failed fill leaves the
    // old catalog as it was, and no sibling reads a half-built one. The writable opens made inside fill
    // share the new file, whose row writers find the rows written so far through a row index instead of
    // searching the tables. 2 when the catalog could not be opened for writing (also while this process
    // has it open already), 0 when the new file did not open, fill threw or answered false, or the new
    // file was not committed or moved, 1 when it replaced the old one.
    int32_t RebuildBeside(const std::function<bool()>& fill);
    // Where RebuildBeside builds.
    ZTString GetRebuildPath() const;

    int32_t IsReadOnlyOpen();
    int32_t IsWritableOpen();
    int32_t GetReadOnlyCount();
    int32_t GetWritableCount();
    // Nonzero while this object holds that side of the inter-process lock.
    int32_t IsSharedSideHeld();
    int32_t IsExclusiveSideHeld();
    // The read-only connection while it is open, else the writable one.
    ZTDB& GetOpenConnection();
    ZTDB& GetWritableConnection() noexcept { return m_writable.db; }
    // Grows with every first open and last close of either side.
    int64_t GetConnectionSerial();
    // What a reader that keeps rows read through connection (one of the two) compares later: an equal
    // state means that no sibling of the family wrote meanwhile (the open side held the inter-process lock
    // all along), no writable unit of this process committed and the connection wrote nothing itself.
    struct SReadState {
        const ZTDB* connection = nullptr;
        int64_t serial = 0;
        int32_t ownChanges = 0;
        bool operator==(const SReadState&) const = default;
    };
    SReadState GetReadState(ZTDB& connection);
    // Guards the counters and the connections; the managers' row writers hold it too.
    ZTCriticalSection& GetLock() noexcept { return m_lock; }
    const ZTString& GetPath() const noexcept { return m_path; }

private:
    struct Side {
        ZTDB db;
        int32_t count = 0;
        int32_t held = 0;
        // Serialises the first opens of this kind and orders the write notices.
        std::recursive_mutex opening;
    };

    int32_t Open(bool writable, bool notify);
    // The tag tables and the indexed column of the writable connection, where missing (the lock held).
    void IndexWritable();
    // Rows undone under a row index it cannot follow.
    static void ForgetRowsOf(const ZTDB& db);

    ZTCriticalSection m_lock;
    std::shared_ptr<ZTInterProcessLock> m_processLock;
    ZTString m_indexedTable, m_indexedColumn;
    Side m_readOnly;
    Side m_writable;
    ZTString m_path;
    Notice m_begin;
    Notice m_end;
    int64_t m_connectionSerial = 0;
};

} // namespace Zantor
