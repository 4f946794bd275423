/*
 * Holds a heap buffer whose size is fixed at construction and tracks how much of it is filled and
 * what that content expands to. Assign copies bytes in and ReadFrom pulls them from a stream; both
 * check the length against the capacity first, since the buffer never grows. No compression
 * happens here: the expanded size is stored as the caller gives it.
 */
#include "framework/raster/ZTCompressedMemoryStream.h"

#include <algorithm>
#include <cstring>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/raster/ZTZLib.h"

namespace Zantor {

std::shared_ptr<ZTCompressedMemoryStream> ZTCompressedMemoryStream::Create(int32_t capacity) {
    return std::make_shared<ZTCompressedMemoryStream>(capacity);
}

ZTCompressedMemoryStream::ZTCompressedMemoryStream(int32_t capacity) {
    if (capacity < 0) throw ZTAllocException(400, "", 0, "", capacity);
    m_data = static_cast<uint8_t*>(ZTAllocator::AllocateVirtual(ZTAllocator::GetDefault(), size_t(capacity)));
    m_capacity = capacity;
}

ZTCompressedMemoryStream::~ZTCompressedMemoryStream() {
    ZTAllocator::Free(m_data);
    m_data = nullptr;
    m_capacity = m_length = m_uncompressedSize = 0;
}

int32_t ZTCompressedMemoryStream::SetLength(int32_t n) {
    if (n >= 0 && n <= m_capacity) m_length = n;
    return n;
}

void ZTCompressedMemoryStream::Assign(const void* source, int32_t length, int32_t uncompressedSize) {
    if (!source) return;
    // Checked before the copy, so a refused length leaves the old bytes and both sizes untouched.
    if (length < 0 || length > m_capacity) throw ZTAllocException(400, "", 0, "", length);
    std::memcpy(m_data, source, size_t(length));
    m_length = length;
    m_uncompressedSize = uncompressedSize;
}

void ZTCompressedMemoryStream::ReadFrom(ZTImportStream& stream, int32_t length, int32_t uncompressedSize) {
    if (length < 0 || length > m_capacity) throw ZTAllocException(400, "", 0, "", length);
    // The sizes change only after the read returns; if it throws, they still describe the previous
    // content.
    stream.ReadBytes(m_data, length);
    m_length = length;
    m_uncompressedSize = uncompressedSize;
}

int32_t CompressedCapacity(int32_t n) {
    if (n < 0) n = 0;
    const int64_t bound = int64_t(ZTZLib::GetCompressBound(uint32_t(n)));
    // Tripling in 64 bits avoids overflow: n = 800000000 gives 2400000000, which is then limited
    // to 2147483647.
    return int32_t(std::min<int64_t>(INT32_MAX, std::max<int64_t>(3 * int64_t(n), bound)));
}

} // namespace Zantor
