#pragma once
// Images for the velkor tests: painted from a function of the pixel position, and a seeded pattern.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/ImageTestKit.h"

namespace velkortest {

struct Rgba {
    uint32_t r, g, b, a;
};

// Writes the pixels of rect from a function of (x, y).
template <class F>
void Paint(Zantor::ZTVOffscreen& image, const Zantor::SRect& rect, F colour) {
    Zantor::ZTVOffscreenAccessor accessor(&image);
    ASSERT_TRUE(accessor.Lock(1, rect));
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            ASSERT_TRUE(accessor.PixelAddress(x, y));
            const Rgba c = colour(x, y);
            accessor.SetPixel(c.a, c.b, c.g, c.r);
        }
}

// A colour image of 8 bits a channel whose pixels depend on the position and the seed.
inline std::shared_ptr<Zantor::ZTVOffscreen> Pattern(int32_t w, int32_t h, uint32_t seed = 0) {
    auto image = imagetest::Make(33, 1, w, h);
    Paint(*image, Zantor::SRect{0, 0, w, h}, [seed](int32_t x, int32_t y) {
        return Rgba{uint32_t(x * 7 + seed) & 255, uint32_t(y * 3) & 255, uint32_t(x ^ y) & 255, 255};
    });
    return image;
}

} // namespace velkortest
