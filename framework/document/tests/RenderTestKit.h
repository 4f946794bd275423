#pragma once
// Hand-written big-endian forms and pixel access for the render room's tests.
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace rendertest {

inline void PutU32(std::vector<uint8_t>& bytes, uint32_t v) {
    for (int32_t shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(v >> shift));
}

inline void PutDouble(std::vector<uint8_t>& bytes, double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    PutU32(bytes, uint32_t(bits >> 32));
    PutU32(bytes, uint32_t(bits));
}

// The framework's string record: a unit count, then 16-bit units.
inline void PutString(std::vector<uint8_t>& bytes, const std::string& ascii) {
    PutU32(bytes, uint32_t(ascii.size()));
    for (char c : ascii) {
        bytes.push_back(0);
        bytes.push_back(uint8_t(c));
    }
}

inline Zantor::ZTData DataOf(const std::vector<uint8_t>& bytes) {
    return Zantor::ZTData(bytes.data(), int32_t(bytes.size()));
}

inline std::vector<uint8_t> BytesOf(const Zantor::ZTData& data) {
    return std::vector<uint8_t>(data.GetBytes(), data.GetBytes() + data.GetSize());
}

// One pixel's alpha and colour components at the image's depth; an unwritten block reads as nothing.
struct Pixel {
    uint32_t alpha = 0;
    uint32_t c[3] = {0, 0, 0};
    bool present = false;
};

inline Pixel ReadPixel(Zantor::ZTVOffscreen& image, int32_t x, int32_t y) {
    Pixel p;
    Zantor::ZTVOffscreenAccessor accessor(&image);
    if (accessor.Lock(0, Zantor::SRect{x, y, x + 1, y + 1}) != 1 || !accessor.PixelAddress(x, y)) return p;
    const int32_t bytes = accessor.GetChannelBytes();
    const auto get = [bytes](const uint8_t* at) -> uint32_t {
        if (bytes == 1) return *at;
        if (bytes == 2) return *reinterpret_cast<const uint16_t*>(at);
        return *reinterpret_cast<const uint32_t*>(at);
    };
    p.present = true;
    p.alpha = get(accessor.AlphaAddress());
    if (const uint8_t* color = accessor.ColorAddress()) {
        const int32_t channels = (accessor.GetChannelOrder() & 0x10) ? 1 : 3;
        for (int32_t i = 0; i < channels; ++i) p.c[i] = get(color + i * bytes);
    }
    return p;
}

inline std::shared_ptr<Zantor::ZTVOffscreen> MakeImage(int32_t width, int32_t height, int32_t bytes, int32_t order) {
    auto image = Zantor::ZTVOffscreen::Create();
    image->InitKind(width, height, bytes, order);
    return image;
}

} // namespace rendertest
