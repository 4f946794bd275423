/*
 * Compresses and restores memory blocks through zlib, lending both directions one scratch buffer
 * that the constructor sizes once. Since Compress and Decompress hand out that same buffer, two
 * calls on one object must not overlap. A work size of zero or less leaves the scratch pointer
 * null.
 */
#include "framework/raster/ZTZLibSwapCompressor.h"

#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTZLib.h"

namespace Zantor {

ZTSwapCompressor::~ZTSwapCompressor() = default;

std::shared_ptr<ZTZLibSwapCompressor> ZTZLibSwapCompressor::Create(int32_t level, int32_t workSize) {
    return std::make_shared<ZTZLibSwapCompressor>(level, workSize);
}

ZTZLibSwapCompressor::ZTZLibSwapCompressor(int32_t level, int32_t workSize)
    : m_zlib(std::make_unique<ZTZLib>()), m_work(std::make_shared<ZTData>()), m_workSize(workSize > 0 ? workSize : 0) {
    m_zlib->SetLevel(level);
    m_work->SetSize(m_workSize);
}

ZTZLibSwapCompressor::~ZTZLibSwapCompressor() {
    m_work.reset();
    m_zlib.reset();
}

uint8_t* ZTZLibSwapCompressor::Work() { return m_workSize > 0 ? m_work->GetWritableBytes() : nullptr; }

void ZTZLibSwapCompressor::Compress(uint8_t* destination, uint32_t& length, const void* source,
                                    uint32_t sourceLength) {
    if (!m_zlib) return;
    uint32_t capacity = length;
    if (!destination || capacity < ZTZLib::GetCompressBound(sourceLength))
        throw ZTAllocException(400, "", 0, "", int64_t(ZTZLib::GetCompressBound(sourceLength)));
    // The caller's length is the capacity on entry and the compressed size on return. It is zeroed
    // first, so an exception from CompressInto leaves 0 there, while the capacity check above
    // throws with the length unchanged.
    length = 0;
    uint32_t size = 0;
    m_zlib->CompressInto(source, sourceLength, &size, false, destination, &capacity, Work(), uint32_t(m_workSize));
    length = size;
}

void ZTZLibSwapCompressor::Decompress(void* destination, uint32_t destinationLength, const void* source,
                                      uint32_t sourceLength) {
    if (!m_zlib) return;
    ZTZLib::InflateWithLength(source, sourceLength, destination, destinationLength, false, Work(),
                              uint32_t(m_workSize));
}

} // namespace Zantor
