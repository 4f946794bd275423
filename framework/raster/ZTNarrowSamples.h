#pragma once
// One-byte kernels over samples of one or two bytes: a sample read by its high byte, and a one-byte result
// written back into it. A two-byte sample takes v x 257 only when its high byte changes, so that what the
// kernel leaves keeps its two-byte value.
#include <cstdint>

namespace Zantor {

inline uint8_t HighByteOfSample(const uint8_t* sample, int32_t bytes) {
    return bytes == 2 ? uint8_t(*reinterpret_cast<const uint16_t*>(sample) >> 8) : *sample;
}

inline void WriteBackNarrowSample(uint8_t* sample, int32_t bytes, uint8_t value) {
    if (bytes != 2) *sample = value;
    else if (HighByteOfSample(sample, 2) != value) *reinterpret_cast<uint16_t*>(sample) = uint16_t(value * 257u);
}

} // namespace Zantor
