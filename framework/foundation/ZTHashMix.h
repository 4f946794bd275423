#pragma once
// Hashes of numbers that outside data chooses (points, polygons, values read from a file): with the
// identity hash, or any mixing known in advance, a file can pick keys that all land in one bucket or on a
// run of neighbouring slots, and every entry then walks past the ones before it. An odd multiplier drawn
// once per process cannot be aimed at; where entries lie changes nothing a lookup answers.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <random>

namespace Zantor {

inline uint64_t HashMultiplier() {
    static const uint64_t multiplier = [] {
        constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15ull;
        try {
            std::random_device device;
            return ((uint64_t(device()) << 32) ^ uint64_t(device()) ^ kGoldenRatio) | 1u;
        } catch (const std::exception&) {
            return kGoldenRatio;  // no entropy source: the keys are still spread, only not hidden
        }
    }();
    return multiplier;
}

// Mixes one more word into a hash; every bit of the word moves the top bits, which the shift folds down.
inline uint64_t HashMix(uint64_t h, uint64_t word) {
    h = (h ^ word) * HashMultiplier();
    return h ^ (h >> 29);
}

// The bytes of a text, eight at a time.
inline uint64_t HashBytes(const char* data, size_t size) {
    uint64_t h = HashMix(0, size);
    for (size_t i = 0; i < size; i += 8) {
        uint64_t word = 0;
        for (size_t k = 0; k < 8 && i + k < size; ++k) word |= uint64_t(uint8_t(data[i + k])) << (8 * k);
        h = HashMix(h, word);
    }
    return h;
}

// For unordered containers keyed by such a number.
struct ZTMixedHash {
    size_t operator()(uint64_t key) const noexcept { return size_t(HashMix(0, key)); }
};

} // namespace Zantor
