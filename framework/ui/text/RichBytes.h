#pragma once
// Little-endian fields of run heads and payload records, read and written byte by byte so that the
// layout never depends on how the compiler lays out a struct.
#include <cstdint>
#include <cstring>

namespace Zantor::rich {

inline uint16_t Get16(const uint8_t* p) noexcept { return uint16_t(p[0] | (p[1] << 8)); }
inline int32_t Get32(const uint8_t* p) noexcept {
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}
inline uint64_t Get64(const uint8_t* p) noexcept {
    return uint64_t(uint32_t(Get32(p))) | (uint64_t(uint32_t(Get32(p + 4))) << 32);
}
inline double GetDouble(const uint8_t* p) noexcept {
    const uint64_t bits = Get64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline void Put16(uint8_t* p, uint16_t v) noexcept {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, int32_t value) noexcept {
    const uint32_t v = uint32_t(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void PutDouble(uint8_t* p, double d) noexcept {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    Put32(p, int32_t(uint32_t(bits)));
    Put32(p + 4, int32_t(uint32_t(bits >> 32)));
}

// UTF-16 units stored little-endian.
inline void GetUnits(char16_t* out, const uint8_t* p, int32_t count) noexcept {
    for (int32_t i = 0; i < count; ++i) out[i] = char16_t(Get16(p + 2 * i));
}
inline void PutUnits(uint8_t* p, const char16_t* units, int32_t count) noexcept {
    for (int32_t i = 0; i < count; ++i) Put16(p + 2 * i, uint16_t(units[i]));
}

} // namespace Zantor::rich
