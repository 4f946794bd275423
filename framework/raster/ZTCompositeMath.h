#pragma once
// The fixed-point steps the compositing kernels share: 8-bit alphas as 15-bit weights, moves by such a
// weight, and the union of two alphas.
#include <algorithm>
#include <cstdint>

namespace Zantor::CompositeMath {

// 0..255 onto 0..32768.
inline uint32_t Weight(uint32_t a) { return (a * 257 + 1) >> 1; }
// x moved toward y by w / 32768, rounded.
inline uint32_t Lerp15(uint32_t x, uint32_t y, uint32_t w) { return (x * (32768 - w) + y * w + 16384) >> 15; }
// The alpha of e drawn over d, rounded.
inline uint32_t Union(uint32_t e, uint32_t d) { return ((255 - e) * d + 255 * e + 127) / 255; }
inline uint32_t AddAlpha(uint32_t e, uint32_t d) { return std::min<uint32_t>(e + d, 255); }
// The share of v in an alpha n, as a 15-bit weight.
inline uint32_t Share(uint32_t v, uint32_t n) { return (v << 15) / n; }

// x / n for x below 2^23 and n in 1..255, by one multiplication (ceil(2^32 / n) is exact in that range).
inline uint32_t DivideSmall(uint32_t x, uint32_t n) {
    struct Table {
        uint64_t m[256];
        Table() {
            m[0] = 0;
            for (uint64_t k = 1; k < 256; ++k) m[k] = ((uint64_t(1) << 32) + k - 1) / k;
        }
    };
    static const Table table;
    return uint32_t((uint64_t(x) * table.m[n]) >> 32);
}

// Eight alpha bytes all zero / all 255 (read as one word; any alignment).
inline bool AllZero8(const uint8_t* p) {
    uint64_t v;
    __builtin_memcpy(&v, p, 8);
    return v == 0;
}
inline bool AllFull8(const uint8_t* p) {
    uint64_t v;
    __builtin_memcpy(&v, p, 8);
    return v == ~uint64_t(0);
}

} // namespace Zantor::CompositeMath

#include <cmath>

namespace Zantor::CompositeMath {

// The separable blend values of the mode codes that colour and gray kernels share, of the destination
// value x and the source value y.
template <int Mode>
inline int32_t ModeBlend(int32_t x, int32_t y) {
    if constexpr (Mode == 1) return std::min(x, y);
    if constexpr (Mode == 3) {
        if (x + y < 255) return 0;
        if (y == 0 || x == 255) return 255;
        return 255 - (255 - x) * 255 / y;
    }
    if constexpr (Mode == 4) return x + y < 256 ? 0 : x + y - 255;
    if constexpr (Mode == 5) return y < x ? x - y : 0;
    if constexpr (Mode == 7) return std::max(x, y);
    if constexpr (Mode == 8) return x + y - (x * y + 127) / 255;
    if constexpr (Mode == 9) {
        if (x + y >= 256) return 255;
        if (y == 255) return 0;
        return x * 255 / (255 - y);
    }
    if constexpr (Mode == 11) return std::min(255, x + y);
    if constexpr (Mode == 14)
        return x >= 128 ? (x + y - (x * y + 127) / 255) * 2 - 255 : (2 * x * y + 127) / 255;
    if constexpr (Mode == 15) {
        if (y < 128) return x - ((255 - 2 * y) * (255 - x) * x + 32512) / 65025;
        if (x >= 64) {
            const double f = x * 0.0039215686;
            return x + int32_t((std::sqrt(f) - f) * double(2 * y - 255) + 0.5);
        }
        return x + int32_t((int64_t(2 * y - 255) * ((16 * x - 3060) * x + 195075) * x + 8290687) / 16581375);
    }
    if constexpr (Mode == 16)
        return y >= 128 ? (x + y - (x * y + 127) / 255) * 2 - 255 : (2 * y * x + 127) / 255;
    if constexpr (Mode == 21) return x > y ? x - y : y - x;
    return x;
}

// Modes whose new alpha is the sum (limited) rather than the union.
constexpr bool AddsAlpha(int mode) { return mode == 8 || mode == 9 || mode == 10 || mode == 15 || mode == 16; }

} // namespace Zantor::CompositeMath
