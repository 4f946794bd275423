#pragma once
// The source of kind 'SQCR': the database chunk of a chunk container read in place, read-only, through a
// file system of its own whose one file is a window onto that chunk. It knows nothing of external
// values: their columns read back as the 40-byte ids.
#include <cstdint>
#include <memory>

#include "framework/db/ZTDBSQLite.h"
#include "framework/db/ZTSQLiteVFS.h"

namespace Zantor {

class ZTFileStream;

class ZTDBSQLiteChunkRead : public ZTDBSQLite, public ZTSQLiteVFS {
public:
    ZTDBSQLiteChunkRead();
    ~ZTDBSQLiteChunkRead() override;

    void Open(const ZTString& path, int32_t readOnly) override;
    int32_t Close() override;

    int32_t Open(void*& handle, const ZTString& name, int32_t flags, int32_t& outputFlags) override;
    int32_t Delete(const ZTString& name, int32_t syncDirectory) override;
    int32_t Access(const ZTString& name, int32_t flags, int32_t& result) override;
    int32_t FullPathname(const ZTString& name, ZTString& path) override;
    int32_t Close(void* handle) override;
    int32_t Read(void* handle, void* buffer, int32_t& bytesRead, int32_t amount, int64_t offset) override;
    int32_t Write(void* handle, const void* buffer, int32_t amount, int64_t offset) override;
    int32_t Truncate(void* handle, int64_t size) override;
    int32_t Sync(void* handle, int32_t flags) override;
    int32_t FileSize(void* handle, int64_t& size) override;

    int64_t GetWindowStart() const { return m_windowStart; }
    int64_t GetWindowLength() const { return m_windowLength; }

private:
    std::shared_ptr<ZTFileStream> m_container;
    int64_t m_windowStart = 0;
    int64_t m_windowLength = 0;
};

ZTDBSource* CreateChunkReadSource();

} // namespace Zantor
