/*
 * Decodes and encodes the big-endian numbers and point lists kept in brush table blobs. The
 * cursor's reads all go through Take, which checks the bounds before it moves, so a truncated
 * value ends in a ZTException. ReadPointRecords has CheckedRecordCount prove that the records fit
 * before it reads them, and WritePointRecords packs points at 16 bytes each.
 */
#include "framework/document/brush/ZTBrushBlob.h"

#include <cstring>

#include "framework/foundation/ZTException.h"

namespace Zantor {

const uint8_t* ZTBrushBlobReader::Take(int32_t count) {
    // Seek checks nothing, so a negative or far position is caught here; subtracting in 64 bits
    // keeps the test from overflowing.
    if (m_position < 0 || m_position > int64_t(m_size) - count) throw ZTException(1, __FILE__, __LINE__, "");
    const uint8_t* p = m_bytes + m_position;
    m_position += count;
    return p;
}

uint32_t ZTBrushBlobReader::ReadUInt32BE() {
    const uint8_t* p = Take(4);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

float ZTBrushBlobReader::ReadFloatBE() {
    const uint32_t bits = ReadUInt32BE();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double ZTBrushBlobReader::ReadDoubleBE() {
    const uint8_t* p = Take(8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Dividing the blob size avoids an overflow in count * recordSize: 100 bytes with records of 24
// give 100 / 24 = 4, so 4 passes and 5 throws. minimumSize must be positive, or a recordSize of 0
// would reach the division.
int32_t CheckedRecordCount(int64_t count, int64_t recordSize, int32_t minimumSize, int32_t blobSize) {
    // The count and size come from the file: nothing is sized from them before they fit the blob.
    if (count < 0 || recordSize < minimumSize || count > int64_t(blobSize) / recordSize)
        throw ZTException(1, __FILE__, __LINE__, "");
    return int32_t(count);
}

std::vector<SPointD> ReadPointRecords(int64_t count, int64_t recordSize, const ZTData& blob) {
    const int32_t n = CheckedRecordCount(count, recordSize, 16, blob.GetSize());
    ZTBrushBlobReader reader(blob);
    std::vector<SPointD> points(size_t(n), SPointD{0, 0});
    for (int32_t i = 0; i < n; ++i) {
        // Seeking to each record's start skips whatever follows x and y when recordSize exceeds
        // 16.
        reader.Seek(int64_t(i) * recordSize);
        points[size_t(i)].x = reader.ReadDoubleBE();
        points[size_t(i)].y = reader.ReadDoubleBE();
    }
    return points;
}

namespace {
uint64_t DoubleBits(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
} // namespace

ZTData WritePointRecords(const SPointD* points, size_t count) {
    ZTBrushBlobWriter writer;
    for (size_t i = 0; i < count; ++i) {
        writer.Stream().WriteUInt64BE(DoubleBits(points[i].x));
        writer.Stream().WriteUInt64BE(DoubleBits(points[i].y));
    }
    return writer.TakeData();
}

ZTBrushBlobWriter::ZTBrushBlobWriter() : m_memory(std::make_shared<ZTDataStream>()), m_stream(m_memory) {}

ZTData ZTBrushBlobWriter::TakeData() {
    m_stream.Flush();
    ZTData out;
    m_memory->SwapData(out);
    return out;
}

} // namespace Zantor
