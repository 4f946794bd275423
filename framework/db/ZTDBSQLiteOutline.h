#pragma once
// Which columns keep their large values outside the database: the process's registered (table, column)
// pairs, the 40-byte external id, and the SQLite source that keeps the pairs in the file itself and logs,
// through triggers, every external id that an update or delete leaves without a row.
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/db/ZTDBSQLite.h"

namespace Zantor {

constexpr int32_t kExternalChunkIdLength = 40;

void CreateExternalChunkColumnList();
// 0 while the list does not exist, else 1 (also when the pair was registered before).
int32_t RegisterExternalChunkColumn(const ZTString& table, const ZTString& column);
void DestroyExternalChunkColumnList();
// "extrnlid" and the 32 upper-case hexadecimal digits of a new unique id; 0 (buffer untouched) unless
// length is 40.
int32_t MakeExternalChunkId(void* buffer, int32_t length);
int32_t IsExternalChunkId(const void* bytes, int32_t length);

class ZTDBSQLiteOutline : public ZTDBSQLite {
public:
    using Pair = std::pair<ZTString, ZTString>;

    void Open(const ZTString& path, int32_t readOnly) override;
    bool IsExternalReference(const ZTString& table, const ZTString& column, const void* bytes, int32_t length) override;
    bool IsExternalColumn(const ZTString& table, const ZTString& column) override;
    void ListRemovedExternals(std::vector<SDBSQLiteExternalID>& out) override;
    void ClearRemovedExternals() override;

    const std::vector<Pair>& GetStoredPairs() const { return m_stored; }
    const std::vector<Pair>& GetActivePairs() const { return m_active; }

protected:
    // After the base open: reads the stored pairs and, on a writable open, writes the registry table and
    // the triggers.
    void SetUpRegistry(int32_t readOnly);

private:
    std::vector<Pair> m_stored;
    std::vector<Pair> m_active;
};

} // namespace Zantor
