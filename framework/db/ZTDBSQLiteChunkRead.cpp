/*
 * Lets SQLite read a database that lies inside a larger container file, by adding the start of the
 * database chunk to the offsets it asks for. Opening a path opens the container, registers this
 * object as a file system and starts SQLite on it; SQLite then calls the handle-based Open, which
 * finds the chunk and sets the window. Read and FileSize depend on that window, so they mean
 * nothing before it is set.
 */
#include "framework/db/ZTDBSQLiteChunkRead.h"

#include <algorithm>
#include <cstring>

#include "framework/db/ZTChunkFile.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

ZTDBSource* CreateChunkReadSource() { return new ZTDBSQLiteChunkRead(); }

ZTDBSQLiteChunkRead::ZTDBSQLiteChunkRead() = default;

ZTDBSQLiteChunkRead::~ZTDBSQLiteChunkRead() {
    try {
        Close();
    } catch (...) {
    }
}

void ZTDBSQLiteChunkRead::Open(const ZTString& path, int32_t readOnly) {
    if (!readOnly) return;
    m_container = std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    m_windowStart = m_windowLength = 0;
    if (!Register()) return;
    OpenWithFileSystem(path, GetNameText(), 1);
}

int32_t ZTDBSQLiteChunkRead::Close() {
    // The base close comes first, because SQLite still releases its file handle through this file
    // system while closing.
    const int32_t rc = ZTDBSQLite::Close();
    Unregister();
    m_container.reset();
    m_windowStart = m_windowLength = 0;
    return rc;
}

int32_t ZTDBSQLiteChunkRead::Open(void*& handle, const ZTString&, int32_t, int32_t& outputFlags) {
    m_windowStart = m_windowLength = 0;
    if (!m_container) return 0;
    try {
        auto in = std::make_unique<ZTImportStream>(m_container);
        SChunkContainerHeader header;
        if (!ReadChunkContainerHeader(*in, header)) return 0;
        int64_t start = 0, length = 0;
        if (FindDatabaseChunk(*in, header, start, length)) {
            if (length < 0) return 0;
            m_windowStart = start;
            m_windowLength = length;
        }
        // Until this release the unique_ptr frees the stream on a failed return or an exception;
        // afterwards Close(handle) deletes it.
        handle = in.release();
    } catch (const ZTException&) {
        return 0;
    }
    outputFlags = 1;  // SQLITE_OPEN_READONLY
    return 1;
}

int32_t ZTDBSQLiteChunkRead::Delete(const ZTString&, int32_t) { return 1; }

int32_t ZTDBSQLiteChunkRead::Access(const ZTString& name, int32_t, int32_t& result) {
    // Only the container itself exists: SQLite finds no journal, log or shared-memory file.
    result = HasExtension(name, ZTString("quil")) ? 1 : 0;
    return 1;
}

int32_t ZTDBSQLiteChunkRead::FullPathname(const ZTString& name, ZTString& path) {
    path = name;
    return 1;
}

int32_t ZTDBSQLiteChunkRead::Close(void* handle) {
    if (!handle) return 0;
    delete static_cast<ZTImportStream*>(handle);
    return 1;
}

int32_t ZTDBSQLiteChunkRead::Read(void* handle, void* buffer, int32_t& bytesRead, int32_t amount, int64_t offset) {
    bytesRead = 0;
    if (!handle || offset < 0 || amount < 0) return 0;
    auto& in = *static_cast<ZTImportStream*>(handle);
    const int64_t size = in.GetStreamSize();
    // Subtracting the start, rather than adding it to offset, keeps a huge offset from
    // overflowing.
    if (offset >= size - m_windowStart) return 0;
    const int64_t at = m_windowStart + offset;
    const auto n = int32_t(std::min<int64_t>(amount, size - at));
    in.Seek(at);
    in.ReadBytes(buffer, n);
    bytesRead = n;
    // SQLite expects the rest of a short read to be zeroed: with 4096 bytes asked and 1000 left,
    // 1000 are read and 3096 cleared.
    std::memset(static_cast<uint8_t*>(buffer) + n, 0, size_t(amount - n));
    return 1;
}

int32_t ZTDBSQLiteChunkRead::Write(void*, const void*, int32_t, int64_t) { return 1; }
int32_t ZTDBSQLiteChunkRead::Truncate(void*, int64_t) { return 1; }
int32_t ZTDBSQLiteChunkRead::Sync(void*, int32_t) { return 1; }

int32_t ZTDBSQLiteChunkRead::FileSize(void*, int64_t& size) {
    size = m_windowLength;
    return 1;
}

} // namespace Zantor
