#pragma once
// The big-endian records inside the brush tables' blobs: a bounded cursor that refuses to read past the
// value, the check of a stored count and record size before anything is sized from them, and the writer
// that collects a record into a fresh byte buffer.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"

namespace Zantor {

class ZTBrushBlobReader {
public:
    explicit ZTBrushBlobReader(const ZTData& data) noexcept : m_bytes(data.GetBytes()), m_size(data.GetSize()) {}

    // Reading beyond the value's end: ZTException code 1, position left as it was.
    uint32_t ReadUInt32BE();
    float ReadFloatBE();
    double ReadDoubleBE();
    void Seek(int64_t position) noexcept { m_position = position; }
    int32_t GetSize() const noexcept { return m_size; }

private:
    const uint8_t* Take(int32_t count);

    const uint8_t* m_bytes;
    int32_t m_size;
    int64_t m_position = 0;
};

// The number of records a blob of `blobSize` bytes can hold for a stored count and record size: throws
// ZTException code 1 unless count >= 0, recordSize >= minimumSize and count * recordSize <= blobSize.
int32_t CheckedRecordCount(int64_t count, int64_t recordSize, int32_t minimumSize, int32_t blobSize);

// count records of recordSize bytes, each starting with x and y as doubles; checked as above first.
std::vector<SPointD> ReadPointRecords(int64_t count, int64_t recordSize, const ZTData& blob);
// 16 bytes a point: x and y.
ZTData WritePointRecords(const SPointD* points, size_t count);

// An export stream over memory whose bytes are taken out as one buffer.
class ZTBrushBlobWriter {
public:
    ZTBrushBlobWriter();
    ZTExportStream& Stream() { return m_stream; }
    ZTData TakeData();

private:
    std::shared_ptr<ZTDataStream> m_memory;
    ZTExportStream m_stream;
};

} // namespace Zantor
