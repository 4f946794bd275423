#pragma once
// The swap compressor over zlib: the length-prefixed form with a little-endian prefix.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTData.h"
#include "framework/raster/ZTSwapCompressor.h"

namespace Zantor {

class ZTZLib;

class ZTZLibSwapCompressor : public ZTSwapCompressor {
public:
    static std::shared_ptr<ZTZLibSwapCompressor> Create(int32_t level, int32_t workSize);
    ZTZLibSwapCompressor(int32_t level, int32_t workSize);
    ~ZTZLibSwapCompressor() override;

    // A destination too small for the largest possible form throws ZTAllocException 400, so that the
    // destination is never replaced behind the caller's back.
    void Compress(uint8_t* destination, uint32_t& length, const void* source, uint32_t sourceLength) override;
    // A damaged form throws ZTException 400.
    void Decompress(void* destination, uint32_t destinationLength, const void* source, uint32_t sourceLength) override;

private:
    uint8_t* Work();

    std::unique_ptr<ZTZLib> m_zlib;
    std::shared_ptr<ZTData> m_work;
    int32_t m_workSize;
};

} // namespace Zantor
