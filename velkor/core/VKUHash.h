#pragma once
// The 32-bit hash steps of the library's shared arrays, names and images. Written here rather than taken
// from boost, whose hash_combine mixes 64-bit values on this platform.
#include <cstdint>
#include <cstring>

namespace Velkor {

constexpr uint32_t HashCombine(uint32_t seed, uint32_t value) noexcept {
    return seed ^ (value + 0x9E3779B9u + (seed << 6) + (seed >> 2));
}

// 0 for both zeros, so that 0.0 and -0.0, which compare equal, hash alike.
inline uint32_t HashFloat(float value) noexcept {
    if (value == 0.0f) return 0;
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

inline uint32_t HashDouble(double value) noexcept {
    if (value == 0.0) return 0;
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    const auto lo = uint32_t(bits), hi = uint32_t(bits >> 32);
    return lo ^ (hi + (lo << 6) + (lo >> 2));
}

} // namespace Velkor
