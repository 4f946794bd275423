#pragma once
// A scalar model of a tiled image's pixels for the cursor, writer and polygon tests: every value of every
// pixel over the whole block grid, as the cursor presents them (one byte a channel for one-bit images),
// computed without the image code; and the walks that seed an image and compare it with the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenCursor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"
#include "framework/raster/tests/ImageTestKit.h"

namespace pixelmodel {

using namespace Zantor;

using W = ZTVOffscreenPixelWriter;

struct LayoutCase {
    int32_t order;
    int32_t bytes;  // 0: one bit a channel
};

// Every layout a tiled image can have.
inline const LayoutCase kLayouts[] = {{1, 1},  {1, 2},  {1, 4},  {17, 1}, {17, 2}, {17, 4}, {33, 1},
                               {33, 2}, {33, 4}, {65, 1}, {65, 2}, {65, 4}, {1, 0},  {17, 0}};

inline std::string Name(const LayoutCase& c) { return "order " + std::to_string(c.order) + " bytes " + std::to_string(c.bytes); }

class PixelModel {
public:
    PixelModel(const LayoutCase& c, int32_t width, int32_t height)
        : oneBit(c.bytes == 0), bytes(c.bytes == 0 ? 1 : c.bytes), order(c.order),
          values(c.order == 1 ? 0 : c.order == 17 ? 1 : 4), across((width + 255) / 256), down((height + 255) / 256),
          gridWidth(across * 256), full(bytes == 1 ? 0xFFu : bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu),
          px(size_t(gridWidth) * size_t(down * 256) * size_t(values + 1), 0), present(size_t(across * down), 0) {}

    uint32_t* At(int32_t x, int32_t y) { return &px[(size_t(y) * size_t(gridWidth) + size_t(x)) * size_t(values + 1)]; }
    int32_t BlockOf(int32_t x, int32_t y) const { return (x >> 8) + (y >> 8) * across; }
    int32_t Writable() const { return std::min(3, values); }
    uint32_t Depth(uint32_t v32) const { return bytes == 4 ? v32 : v32 >> (32 - 8 * bytes); }
    uint32_t Mix(uint32_t old, uint32_t v, uint32_t w) const {
        return uint32_t((uint64_t(old) * (full - w) + uint64_t(w) * v) / full);
    }

    // A one-bit block is packed when the cursor leaves it: 128 and above is a set bit. Only the pixels
    // written while it was held (or the whole block after a fill) can hold other values.
    void Leave(int32_t block) {
        const auto quantize = [&](int32_t x, int32_t y) {
            for (int32_t k = 0; k <= values; ++k) At(x, y)[k] = At(x, y)[k] >= 128 ? 255 : 0;
        };
        if (oneBit && block >= 0 && filled) {
            const int32_t bx = block % across * 256, by = block / across * 256;
            for (int32_t y = by; y < by + 256; ++y)
                for (int32_t x = bx; x < bx + 256; ++x) quantize(x, y);
        } else if (oneBit) {
            for (const auto& [x, y] : touched) quantize(x, y);
        }
        touched.clear();
        filled = false;
    }

    // What every one-bit block holds once the cursor has left it.
    void PackAll() {
        if (oneBit)
            for (uint32_t& v : px) v = v >= 128 ? 255 : 0;
    }

    void SetPixel(uint32_t* p, uint32_t a, uint32_t b, uint32_t g, uint32_t r) const {
        const uint32_t v[3] = {b, g, r};
        for (int32_t k = 0; k < Writable(); ++k) p[1 + k] = v[k];
        if (bytes == 1 && values == 4) p[4] = a;
        p[0] = a;
    }
    void Blend(uint32_t* p, uint32_t w, uint32_t b, uint32_t g, uint32_t r) const {
        if (w == 0) return;
        const uint32_t v[3] = {b, g, r};
        for (int32_t k = 0; k < Writable(); ++k) p[1 + k] = w == full ? v[k] : Mix(p[1 + k], v[k], w);
        p[0] = full;
    }
    void BlendValue(uint32_t* p, uint32_t w, uint32_t v) const {
        if (w == 0 || values == 0) return;
        p[1] = w == full ? v : Mix(p[1], v, w);
        p[0] = full;
    }
    void Xor(uint32_t* p, uint32_t w, uint32_t b, uint32_t g, uint32_t r) const {
        if (w == 0) return;
        const uint32_t v[3] = {b, g, r};
        for (int32_t k = 0; k < Writable(); ++k) p[1 + k] = w == full ? p[1 + k] ^ v[k] : Mix(p[1 + k], p[1 + k] ^ v[k], w);
        p[0] = full;
    }
    void Composite(uint32_t* p, uint32_t a, uint32_t b, uint32_t g, uint32_t r) const {
        if (bytes == 4 || a >= full) return Blend(p, a, b, g, r);
        if (a == 0) return;
        const uint32_t v[3] = {b, g, r};
        const uint32_t h = p[0];
        if (bytes == 2) {
            // Source over with straight alpha, in reals (scaled by full twice, so that every product is a
            // whole number a double holds): the coverage a + h (1 - a), the colours weighted by what each
            // side covers, rounded to the nearest.
            const double fa = a, fh = h, f = full, coverage = fa * f + fh * (f - fa);
            for (int32_t k = 0; k < Writable(); ++k)
                p[1 + k] = uint32_t(std::floor((v[k] * fa * f + p[1 + k] * fh * (f - fa)) / coverage + 0.5));
            p[0] = uint32_t(std::floor(coverage / f + 0.5));
            return;
        }
        if (h == 255) {
            for (int32_t k = 0; k < Writable(); ++k) p[1 + k] = (p[1 + k] * (255 - a) + a * v[k]) / 255;
        } else if (h == 0) {
            for (int32_t k = 0; k < Writable(); ++k) p[1 + k] = v[k];
            p[0] = a;
        } else {
            // The coverage of the result and the new colour's share of it, in 15-bit weights.
            const double share = double((a * 257 + 1) >> 1);
            const uint32_t t = uint32_t((share * 255 + (32768 - share) * h) / 32768);
            const uint32_t w = std::min<uint32_t>(uint32_t(share) * 255 / t, 32768);
            for (int32_t k = 0; k < Writable(); ++k) p[1 + k] = (p[1 + k] * (32768 - w) + v[k] * w + 16384) >> 15;
            p[0] = t;
        }
    }
    uint32_t Gray(uint32_t r, uint32_t g, uint32_t b) const {
        return uint32_t(std::min(1.0, (0.298912 * r + 0.586611 * g + 0.114478 * b) / full) * full + 0.50000001);
    }
    // The fill of the pixels of one block inside rect.
    void Fill(const SRect& rect, int32_t block, uint32_t r32, uint32_t g32, uint32_t b32, const uint32_t* a32) {
        const int32_t bx = block % across * 256, by = block / across * 256;
        const uint32_t r = Depth(r32), g = Depth(g32), b = Depth(b32), gray = Gray(r, g, b);
        filled = true;
        for (int32_t y = std::max(rect.top, by); y < std::min(rect.bottom, by + 256); ++y)
            for (int32_t x = std::max(rect.left, bx); x < std::min(rect.right, bx + 256); ++x) {
                uint32_t* p = At(x, y);
                if (a32) {
                    const uint32_t a = Depth(*a32);
                    if (order == 1) p[0] = a;
                    else if (order == 17) BlendValue(p, a, gray);
                    else if (order == 33) Blend(p, a, b, g, r);
                    continue;
                }
                p[0] = full;
                if (order == 17) {
                    p[1] = gray;
                } else if (order == 33) {
                    p[1] = b, p[2] = g, p[3] = r, p[4] = 255;
                }
            }
    }

    const bool oneBit;
    const int32_t bytes, order, values, across, down, gridWidth;
    const uint32_t full;
    std::vector<uint32_t> px;
    std::vector<char> present;
    std::vector<std::pair<int32_t, int32_t>> touched;
    bool filled = false;
};

// Values at the depth with the edges (0, 1, half, full) drawn often.
inline uint32_t Value(std::mt19937& rng, uint32_t full) {
    switch (rng() % 6) {
    case 0: return 0;
    case 1: return full;
    case 2: return full / 2 + 1;
    case 3: return 1;
    default: return full == 0xFFFFFFFFu ? uint32_t(rng()) : uint32_t(rng() % (full + 1));
    }
}

// Follows a write cursor: keeps the model's present blocks and one-bit packing in step, and checks the
// addresses it stands on.
struct Follower {
    PixelModel& model;
    ZTVOffscreenCursor& cursor;
    int32_t held = -1;

    // False when the cursor has no address.
    bool Step() {
        const int32_t index = cursor.GetBlockIndex();
        if (index != held) {
            model.Leave(held);
            held = index;
        }
        if (!cursor.GetAlphaAddress()) return false;
        const int32_t x = cursor.GetX(), y = cursor.GetY();
        EXPECT_EQ(index, model.BlockOf(x, y)) << x << "," << y;
        model.present[size_t(index)] = 1;
        if (model.oneBit) model.touched.emplace_back(x, y);
        const ZTVBlockDataLayout& l = cursor.GetLayout();
        EXPECT_EQ(cursor.GetAlphaAddress(),
                  cursor.GetBlockData() + (y & 255) * l.OffsetAlphaRowBytes + (x & 255) * l.OffsetAlphaPixelBytes);
        EXPECT_EQ(cursor.GetColorAddress(), cursor.GetBlockData() + l.OffsetImageBlockBytes +
                                                (y & 255) * l.OffsetImageRowBytes + (x & 255) * l.OffsetImagePixelBytes);
        return true;
    }
    void End(ZTVOffscreen* image) {
        cursor.MoveTo(image, -1, -1, 1);
        model.Leave(held);
        held = -1;
    }
};

// Reads every pixel of the image through a read cursor, row by row, and compares it with the model.
inline void ExpectImageMatches(ZTVOffscreen& image, PixelModel& model, const std::string& what) {
    ZTVOffscreenCursor cursor(&image);
    const int32_t d = cursor.GetLayout().ChannelBytes;
    int32_t mismatches = 0;
    for (int32_t y = 0; y < image.GetHeight() && mismatches < 5; ++y) {
        cursor.MoveTo(&image, 0, y, 0);
        for (int32_t x = 0; x < image.GetWidth() && mismatches < 5; ++x, cursor.NextPixel(&image, 0)) {
            const bool present = model.present[size_t(model.BlockOf(x, y))] != 0;
            ASSERT_EQ(cursor.GetAlphaAddress() != nullptr, present) << what << " at " << x << "," << y;
            if (!present) continue;
            const uint32_t* p = model.At(x, y);
            bool same = imagetest::Get(cursor.GetAlphaAddress(), d) == p[0];
            for (int32_t k = 0; k < model.values; ++k)
                same = same && imagetest::Get(cursor.GetColorAddress() + k * d, d) == p[1 + k];
            if (!same) {
                std::vector<uint32_t> got{imagetest::Get(cursor.GetAlphaAddress(), d)}, want(p, p + model.values + 1);
                for (int32_t k = 0; k < model.values; ++k) got.push_back(imagetest::Get(cursor.GetColorAddress() + k * d, d));
                ++mismatches;
                ADD_FAILURE() << what << " at " << x << "," << y << ": " << ::testing::PrintToString(got)
                              << " expected " << ::testing::PrintToString(want);
            }
        }
    }
    cursor.MoveTo(&image, -1, -1, 0);
}

// Fills every pixel of the grid with seeded values through a write cursor.
inline void Seed(ZTVOffscreen& image, PixelModel& model, std::mt19937& rng) {
    ZTVOffscreenCursor cursor(&image);
    Follower f{model, cursor};
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        cursor.MoveTo(&image, 0, y, 1);
        for (int32_t x = 0; x < model.gridWidth; ++x, cursor.NextPixel(&image, 1)) {
            if (!f.Step()) continue;
            const uint32_t a = Value(rng, model.full), b = Value(rng, model.full), g = Value(rng, model.full),
                           r = Value(rng, model.full);
            W::SetPixel(cursor, a, b, g, r);
            model.SetPixel(model.At(cursor.GetX(), y), a, b, g, r);
        }
    }
    f.End(&image);
}

// An image of a layout, three by two blocks with a partial last column, every pixel seeded, with its
// model and the random source the test goes on with.
struct SeededImage {
    static constexpr int32_t kWidth = 600, kHeight = 300;
    std::mt19937 rng;
    std::shared_ptr<ZTVOffscreen> image;
    PixelModel model;

    SeededImage(const LayoutCase& c, uint32_t salt)
        : rng(uint32_t(c.order) * salt + uint32_t(c.bytes)), image(imagetest::Make(c.order, c.bytes, kWidth, kHeight)),
          model(c, kWidth, kHeight) {
        Seed(*image, model, rng);
    }
};

} // namespace pixelmodel
