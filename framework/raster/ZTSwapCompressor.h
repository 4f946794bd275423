#pragma once
// The compression interface of the swap memory.
#include <cstdint>

namespace Zantor {

class ZTSwapCompressor {
public:
    virtual ~ZTSwapCompressor();
    // length: in the destination's capacity, out the bytes of the compressed form.
    virtual void Compress(uint8_t* destination, uint32_t& length, const void* source, uint32_t sourceLength) = 0;
    // The form at source (sourceLength bytes) must expand to exactly destinationLength bytes.
    virtual void Decompress(void* destination, uint32_t destinationLength, const void* source,
                            uint32_t sourceLength) = 0;
};

} // namespace Zantor
