/*
 * Runs a document as a SQLite working copy, with external values kept in a primary chunk store and
 * a second one backed by cache files. Open has the primary store supply the working path, connects
 * SQLite to it and then opens the cache store under names made from container ids. Commit only
 * marks the work as worth saving; Close writes the containers, and only after a successful open,
 * in writable mode, with a commit standing.
 */
#include "framework/db/ZTDBSQLiteChunk.h"

#include <algorithm>

#include "framework/db/ZTChunkStoreSelector.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

namespace {

// A cache container's name: its file id as 32 upper-case hexadecimal digits.
ZTString HexName(const ZTData& id) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    char16_t units[32];
    // At most 16 bytes are used, which fills the 32 units exactly; a shorter id gives a shorter
    // name, and a byte 0x3F becomes "3F".
    const int32_t n = std::min(id.GetSize(), 16);
    for (int32_t i = 0; i < n; ++i) {
        units[2 * i] = kDigits[id.GetBytes()[i] >> 4];
        units[2 * i + 1] = kDigits[id.GetBytes()[i] & 15];
    }
    return ZTString(units, 2 * n);
}

} // namespace

ZTDBSource* CreateChunkSource() { return new ZTDBSQLiteChunk(); }

ZTDBSQLiteChunk::ZTDBSQLiteChunk() = default;

ZTDBSQLiteChunk::~ZTDBSQLiteChunk() {
    // Close can throw, and an exception leaving a destructor would end the process.
    try {
        Close();
    } catch (...) {
    }
}

void ZTDBSQLiteChunk::Open(const ZTString& path, int32_t readOnly) {
    // A second path handed over before the open names the existing container to read.
    const ZTString source = UsesVFS() ? GetVFSName() : path;
    m_writable = readOnly == 0;
    if (!m_primary.Open(source, path, 0, readOnly)) return;
    try {
        ZTDBSQLite::Open(m_primary.GetWorkingPath(), readOnly);
    } catch (...) {
        m_primary.Release();
        throw;
    }
    // The working copy is scratch: the container written at close is what is flushed to disk.
    if (!readOnly) ExecuteSQLiteStatement(GetConnection(), ZTString("PRAGMA synchronous = OFF;"));
    SetUpRegistry(readOnly);
    if (!m_primary.Attach(GetConnection())) return;
    // Set only once the store is attached, so a Close after an earlier return never writes
    // containers.
    m_opened = true;
    m_oldCacheName = ZTString();
    ZTString cacheSource, cacheTarget;
    ZTData oldId;
    if (m_primary.GetId(oldId)) {
        const ZTString name = HexName(oldId);
        cacheSource = CachePathForRead(name, readOnly != 0);
        if (!readOnly && IsExistingFilePath(cacheSource)) m_oldCacheName = name;
    }
    ZTData newId;
    if (!readOnly) {
        // Each writable open takes a fresh id, so the new cache file gets its own name and the old
        // one stays readable until the save.
        const ZTUuid id;
        newId.Assign(id.GetBytes().data(), 16);
        m_primary.SetId(newId);
        cacheTarget = NewCachePath(HexName(newId));
    }
    // Without a cache folder the second store has nothing to read or write.
    if (cacheSource.GetLength() == 0 && cacheTarget.GetLength() == 0) return;
    m_secondary.Open(cacheSource, cacheTarget, 1, readOnly);
    if (newId.GetSize() == 16) m_secondary.SetId(newId);
}

void ZTDBSQLiteChunk::WriteContainers() {
    std::vector<SDBSQLiteExternalID> retained = m_pending;
    if (!m_primary.CopyRetained(retained)) throw ZTDBException(0, "", 0, "");
    // Retained values are copied while the connection is still open; Finish runs after it is
    // closed.
    ZTDBSQLiteOutline::Close();
    if (!m_primary.Finish()) throw ZTDBException(0, "", 0, "");
    // A failure answered by the cache store is not raised, unlike one from the primary. The old
    // cache file goes only after the primary has finished.
    if (m_secondary.CopyRetained(retained)) m_secondary.Finish();
    if (m_oldCacheName.GetLength() > 0) RemoveCachedFile(m_oldCacheName);
    TrimCache();
}

int32_t ZTDBSQLiteChunk::Close() {
    // Decided before m_opened is cleared, so a second Close, such as the destructor's, does not
    // write again.
    const bool write = m_opened && m_writable && m_committed;
    m_opened = false;
    int32_t rc = 0;
    try {
        if (write) {
            WriteContainers();
        } else {
            rc = ZTDBSQLiteOutline::Close();
        }
    } catch (...) {
        m_pending.clear();
        m_committed = false;
        // WriteContainers can throw before or after its own close, so this may be the second call.
        ZTDBSQLiteOutline::Close();
        m_primary.Release();
        m_secondary.Release();
        throw;
    }
    m_pending.clear();
    m_committed = false;
    m_primary.Release();
    m_secondary.Release();
    return rc;
}

void ZTDBSQLiteChunk::Commit() {
    m_committed = true;
    try {
        ZTDBSQLiteOutline::Commit();
    } catch (...) {
        // The caller learns that nothing was saved; Close then leaves the target as it was.
        m_committed = false;
        throw;
    }
    m_primary.MarkCommitted();
    m_secondary.MarkCommitted();
}

void ZTDBSQLiteChunk::Rollback() {
    ZTDBSQLiteOutline::Rollback();
    if (!m_writable) return;
    m_primary.Abort();
    m_secondary.Abort();
    m_pending.clear();
    // After this, Close writes nothing unless another Commit succeeds.
    m_committed = false;
}

bool ZTDBSQLiteChunk::MakeExternalId(void* id, int32_t length) { return MakeExternalChunkId(id, length) == 1; }

bool ZTDBSQLiteChunk::StoreExternal(const void* id, int32_t idLength, const void* bytes, int32_t size) {
    // Without a cache folder there is no second store: cache-only values stay in the document.
    const bool secondary = GetSecondaryChunkStoreFlag() != 0 && m_secondary.HasOutputPath();
    return (secondary ? m_secondary : m_primary).StoreExternal(id, idLength, bytes, size) == 1;
}

bool ZTDBSQLiteChunk::LoadExternal(ZTData& out, const void* id, int32_t idLength) {
    if (m_primary.LoadExternal(out, id, idLength) || m_secondary.LoadExternal(out, id, idLength)) return true;
    // A well-formed chunk id found in neither store reads as an empty value with success; only
    // other ids answer false.
    if (!IsExternalChunkId(id, idLength)) return false;
    out.Clear();
    return true;
}

bool ZTDBSQLiteChunk::DiscardExternal(const void*, int32_t) { return true; }

void ZTDBSQLiteChunk::RemoveExternals(const std::vector<SDBSQLiteExternalID>& ids) {
    // Ids gather here over many calls and reach the stores when Close writes; Rollback drops them.
    m_pending.insert(m_pending.end(), ids.begin(), ids.end());
}

} // namespace Zantor
