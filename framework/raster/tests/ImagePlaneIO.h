/*
 * Gives a Python model the same pixels the tested C++ code worked on. FillRandom allocates blocks
 * and fills them with values weighted towards edge cases, and WriteImage later gathers an image's
 * blocks into row-major planes that a script loads by name. Both go block by block and pair each
 * successful GetBlockData with a ReleaseBlockData carrying the same access flag and hold.
 */
#pragma once
// Tiled images and the Python oracles' plane files: random pixels written into chosen blocks, and an
// image's planes written as name_a (alpha), name_c (colour) and name_p (blocks with data).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/ImagePlanes.h"

namespace imagetest {

using namespace Zantor;

// Of twelve equally likely picks for alpha, three give 0, three full, one 1, one half and four a
// uniform value, so the special cases of blending rules come up often. Colour is always uniform.
inline uint32_t RandomValue(std::mt19937& rng, int32_t bytes, bool alpha) {
    const uint64_t full = bytes == 4 ? 0xFFFFFFFFull : (1ull << (8 * bytes)) - 1;
    std::uniform_int_distribution<int> pick(0, 11);
    std::uniform_int_distribution<uint64_t> any(0, full);
    const int p = pick(rng);
    if (alpha && p < 3) return 0;
    if (alpha && p < 6) return uint32_t(full);
    if (alpha && p == 6) return 1;
    if (alpha && p == 7) return uint32_t(full / 2);
    return uint32_t(any(rng));
}

// Blocks listed in absent are never requested for writing, so a fresh image keeps them without
// data.
inline void FillRandom(ZTVOffscreen& image, std::mt19937& rng, const std::vector<int32_t>& absent) {
    const ZTVBlockDataLayout& l = image.GetLayout();
    const int32_t c = l.ChannelBytes;
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
        if (std::find(absent.begin(), absent.end(), i) != absent.end()) continue;
        ZTVOffscreenBlock::Hold held;
        uint8_t* data = image.GetBlockData(i, true, nullptr, held);
        ASSERT_NE(data, nullptr);
        // Fills all 256 x 256 pixels of the block, including those beyond the image's right and
        // bottom edges.
        for (int32_t p = 0; p < 65536; ++p) Set(data + p * c, c, RandomValue(rng, c, true));
        for (int32_t p = 0; p < 65536 * l.ChannelImageCount; ++p)
            Set(data + l.OffsetImageBlockBytes + p * c, c, RandomValue(rng, c, false));
        image.ReleaseBlockData(i, true, held);
    }
}

// The image's pixels as planes name_a (alpha), name_c (colour) and name_p (blocks with data).
inline void WriteImage(ZTVOffscreen& image, const std::string& name) {
    const ZTVBlockDataLayout& l = image.GetLayout();
    // At least one colour channel is assumed, so an alpha-only image still gets a name_c plane to
    // load.
    const int32_t c = l.ChannelBytes, n = std::max(l.ChannelImageCount, 1), w = image.GetWidth(), h = image.GetHeight();
    testkit::Plane a = testkit::MakePlane(h, w, c), col = testkit::MakePlane(h, w, n * c),
                   present = testkit::MakePlane(image.GetBlocksDown(), image.GetBlocksAcross(), 1);
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
        ZTVOffscreenBlock::Hold held;
        const uint8_t* data = image.GetBlockData(i, false, nullptr, held);
        if (!data) continue;
        // Blocks are numbered row by row: in a 300 x 400 image, two blocks across, block 3 starts
        // at (256, 256).
        const int32_t bx = (i % image.GetBlocksAcross()) * 256, by = (i / image.GetBlocksAcross()) * 256;
        *present.At(i / image.GetBlocksAcross(), i % image.GetBlocksAcross()) = 1;
        // Edge blocks are cut to the image size, here to rows 256 to 399.
        for (int32_t y = by; y < std::min(by + 256, h); ++y)
            for (int32_t x = bx; x < std::min(bx + 256, w); ++x) {
                std::memcpy(a.At(y, x), data + (y - by) * l.OffsetAlphaRowBytes + (x - bx) * c, size_t(c));
                if (l.ChannelImageCount)
                    std::memcpy(col.At(y, x),
                                data + l.OffsetImageBlockBytes + (y - by) * l.OffsetImageRowBytes + (x - bx) * l.OffsetImagePixelBytes,
                                size_t(n * c));
            }
        image.ReleaseBlockData(i, false, held);
    }
    testkit::WritePlane(name + "_a", a);
    testkit::WritePlane(name + "_c", col);
    testkit::WritePlane(name + "_p", present);
}

} // namespace imagetest
