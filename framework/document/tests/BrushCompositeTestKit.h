#pragma once
// Helpers of the compositor tests: 8-bit images written and read pixel by pixel (alpha, then the colour
// plane's bytes), the 16-bit stroke mask, and their planes for the Python model.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"

namespace brushcompositetest {

using namespace Zantor;

inline int32_t ColorBytes(int32_t order) { return (order & 0x20) ? 3 : (order & 0x10) ? 1 : 0; }

inline std::shared_ptr<ZTVOffscreen> Image8(int32_t width, int32_t height, int32_t order) {
    auto image = ZTVOffscreen::Create();
    image->InitKind(width, height, 1, order);
    return image;
}

// Pixels as a plane of 1 + colour bytes a pixel: alpha, then blue, green, red (or gray). Absent blocks read 0.
inline testkit::Plane ReadPlane8(ZTVOffscreen& image) {
    const int32_t n = ColorBytes(image.GetChannelOrder());
    testkit::Plane p = testkit::MakePlane(image.GetHeight(), image.GetWidth(), 1 + n);
    ZTVOffscreenAccessor a(&image);
    if (!a.LockAll(0)) return p;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            if (!a.PixelAddress(x, y) || !a.AlphaAddress()) continue;
            uint8_t* q = p.At(y, x);
            q[0] = *a.AlphaAddress();
            for (int32_t i = 0; i < n; ++i) q[1 + i] = a.ColorAddress()[i];
        }
    return p;
}

inline void WritePlane8(ZTVOffscreen& image, const testkit::Plane& p) {
    const int32_t n = ColorBytes(image.GetChannelOrder());
    ZTVOffscreenAccessor a(&image);
    ASSERT_TRUE(a.LockAll(1));
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            ASSERT_TRUE(a.PixelAddress(x, y));
            const uint8_t* q = p.At(y, x);
            *a.AlphaAddress() = q[0];
            for (int32_t i = 0; i < n; ++i) a.ColorAddress()[i] = q[1 + i];
        }
}

inline void SetPixel8(ZTVOffscreen& image, int32_t x, int32_t y, std::vector<uint8_t> values) {
    ZTVOffscreenAccessor a(&image);
    ASSERT_TRUE(a.Lock(1, SRect{x, y, x + 1, y + 1}));
    ASSERT_TRUE(a.PixelAddress(x, y));
    *a.AlphaAddress() = values[0];
    for (size_t i = 1; i < values.size(); ++i) a.ColorAddress()[i - 1] = values[i];
}

// Alpha, then the colour bytes, of one pixel; all 0 where the block has no data.
inline std::vector<int32_t> Pixel8(ZTVOffscreen& image, int32_t x, int32_t y) {
    const int32_t n = ColorBytes(image.GetChannelOrder());
    std::vector<int32_t> out(size_t(1 + n), 0);
    ZTVOffscreenAccessor a(&image);
    if (!a.Lock(0, SRect{x, y, x + 1, y + 1}) || !a.PixelAddress(x, y) || !a.AlphaAddress()) return out;
    out[0] = *a.AlphaAddress();
    for (int32_t i = 0; i < n; ++i) out[size_t(1 + i)] = a.ColorAddress()[i];
    return out;
}

inline std::shared_ptr<ZTVOffscreen> StrokeMask(int32_t width, int32_t height) {
    auto m = ZTVOffscreen::Create();
    m->InitAlpha(width, height, 2);
    return m;
}

inline void SetMask(ZTVOffscreen& mask, const SRect& r, uint16_t value) {
    ZTVOffscreenAccessor a(&mask);
    ASSERT_TRUE(a.Lock(1, r));
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            ASSERT_TRUE(a.PixelAddress(x, y));
            *reinterpret_cast<uint16_t*>(a.AlphaAddress()) = value;
        }
}

inline uint16_t MaskAt(ZTVOffscreen& mask, int32_t x, int32_t y) {
    ZTVOffscreenAccessor a(&mask);
    if (!a.Lock(0, SRect{x, y, x + 1, y + 1}) || !a.PixelAddress(x, y) || !a.AlphaAddress()) return 0;
    return *reinterpret_cast<const uint16_t*>(a.AlphaAddress());
}

// 16-bit values as a plane of two bytes a value, little-endian.
inline testkit::Plane ReadMaskPlane(ZTVOffscreen& mask) {
    testkit::Plane p = testkit::MakePlane(mask.GetHeight(), mask.GetWidth(), 2);
    for (int32_t y = 0; y < mask.GetHeight(); ++y)
        for (int32_t x = 0; x < mask.GetWidth(); ++x) {
            const uint16_t v = MaskAt(mask, x, y);
            p.At(y, x)[0] = uint8_t(v & 0xFF);
            p.At(y, x)[1] = uint8_t(v >> 8);
        }
    return p;
}

// A small generator, so that the planes are the same on every run.
struct Lcg {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int32_t Below(int32_t n) { return int32_t(Next() % uint32_t(n)); }
};

} // namespace brushcompositetest
