#pragma once
// The source of kind 'SQCh': a database kept inside a chunk container file, its external column values
// kept beside it as chunks. SQLite works on a copy of the database chunk; closing after a committed unit
// of work writes a complete new container beside the target and puts it in the target's place. A second
// store keeps values that are only a cache in containers of the cache folder.
#include <cstdint>
#include <vector>

#include "framework/db/ZTChunkFile.h"
#include "framework/db/ZTDBSQLiteOutline.h"

namespace Zantor {

class ZTDBSQLiteChunk : public ZTDBSQLiteOutline {
public:
    ZTDBSQLiteChunk();
    ~ZTDBSQLiteChunk() override;

    void Open(const ZTString& path, int32_t readOnly) override;
    int32_t Close() override;
    void Commit() override;
    void Rollback() override;
    void Vacuum() override {}
    bool MakeExternalId(void* id, int32_t length) override;
    bool StoreExternal(const void* id, int32_t idLength, const void* bytes, int32_t size) override;
    bool LoadExternal(ZTData& out, const void* id, int32_t idLength) override;
    bool DiscardExternal(const void* id, int32_t idLength) override;
    void RemoveExternals(const std::vector<SDBSQLiteExternalID>& ids) override;

    bool IsOpened() const { return m_opened; }
    ZTChunkFile& GetPrimaryStore() { return m_primary; }
    ZTChunkFile& GetSecondaryStore() { return m_secondary; }

private:
    void WriteContainers();

    ZTChunkFile m_primary;
    ZTChunkFile m_secondary;
    bool m_opened = false;
    bool m_committed = false;
    bool m_writable = false;
    std::vector<SDBSQLiteExternalID> m_pending;
    ZTString m_oldCacheName;
};

ZTDBSource* CreateChunkSource();

} // namespace Zantor
