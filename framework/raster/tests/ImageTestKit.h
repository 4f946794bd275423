#pragma once
// Helpers of the tiled image tests: the process-wide swap memory set up in the test's data root, and
// plain per-pixel reads and writes through the accessor.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/SwapTestKit.h"

namespace imagetest {

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A process-wide memory made earlier (without swap file, by the first image of the program) would
        // otherwise take this test's swap file in its data root and keep it after the root is gone: the test
        // gets a memory of its own, and the next image of the program makes a fresh one.
        for (int i = 0; i < 16 && Zantor::GetSwapMemory(); ++i) Zantor::TerminateSwapMemory();
        ASSERT_TRUE(Zantor::InitializeSwapMemory());
        swaptest::MakeBase("swap");
        ASSERT_TRUE(Zantor::SetUpSwapMemory(Zantor::GetSwapMemory(), int64_t(1) << 32,
                                            swaptest::Folders({"C:\\swap"}), 1 << 22, int64_t(1) << 30,
                                            swaptest::Guid(), 2, 1));
    }
    void TearDown() override { Zantor::TerminateSwapMemory(); }
};

// bytes 0: one bit a channel.
inline void LayOut(Zantor::ZTVOffscreen& image, int32_t order, int32_t bytes, int32_t width, int32_t height) {
    if (bytes == 0)
        image.InitBinary(width, height, order);
    else
        image.InitKind(width, height, bytes, order);
}

inline std::shared_ptr<Zantor::ZTVOffscreen> Make(int32_t order, int32_t bytes, int32_t width, int32_t height) {
    auto image = Zantor::ZTVOffscreen::Create();
    LayOut(*image, order, bytes, width, height);
    return image;
}

inline uint32_t Get(const uint8_t* p, int32_t bytes) {
    uint32_t v = 0;
    if (bytes == 1) return *p;
    if (bytes == 2) {
        uint16_t u;
        std::memcpy(&u, p, 2);
        return u;
    }
    std::memcpy(&v, p, 4);
    return v;
}

inline void Set(uint8_t* p, int32_t bytes, uint32_t v) {
    if (bytes == 1) {
        *p = uint8_t(v);
    } else if (bytes == 2) {
        const auto u = uint16_t(v);
        std::memcpy(p, &u, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// The channels of one pixel as the accessor sees them: alpha first, then the colour channels; empty when
// the pixel has no data.
inline std::vector<uint32_t> ReadPixel(Zantor::ZTVOffscreen& image, int32_t x, int32_t y) {
    Zantor::ZTVOffscreenAccessor a(&image);
    if (!a.Lock(0, Zantor::SRect{x, y, x + 1, y + 1}) || !a.PixelAddress(x, y)) return {};
    const int32_t c = a.GetChannelBytes();
    std::vector<uint32_t> out{Get(a.AlphaAddress(), c)};
    for (int32_t k = 0; k < a.GetChannelImageCount(); ++k) out.push_back(Get(a.ColorAddress() + k * c, c));
    return out;
}

inline void WritePixel(Zantor::ZTVOffscreen& image, int32_t x, int32_t y, const std::vector<uint32_t>& v) {
    Zantor::ZTVOffscreenAccessor a(&image);
    ASSERT_TRUE(a.Lock(1, Zantor::SRect{x, y, x + 1, y + 1}));
    ASSERT_TRUE(a.PixelAddress(x, y));
    const int32_t c = a.GetChannelBytes();
    Set(a.AlphaAddress(), c, v[0]);
    for (size_t k = 1; k < v.size(); ++k) Set(a.ColorAddress() + (k - 1) * size_t(c), c, v[k]);
}

} // namespace imagetest
