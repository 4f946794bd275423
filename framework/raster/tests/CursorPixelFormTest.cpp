// The cursor's inline writers decide a pixel's form from the layout its addresses follow: they must write
// what the general writers write, and a cursor made after the image was laid out again must follow the
// new layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenCursor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/raster/tests/PixelModel.h"

using namespace Zantor;
using imagetest::ImageTest;
using W = ZTVOffscreenPixelWriter;

namespace {

std::vector<uint8_t> BlockBytes(ZTVOffscreen& image, int32_t x, int32_t y) {
    ZTVOffscreenCursor cursor(&image);
    cursor.MoveTo(&image, x, y, 0);
    std::vector<uint8_t> bytes;
    if (cursor.GetBlockData())
        bytes.assign(cursor.GetBlockData(), cursor.GetBlockData() + ZTVBlockDataLayout::BlockBytes(cursor.GetLayout()));
    cursor.MoveTo(&image, -1, -1, 0);
    return bytes;
}

} // namespace

TEST_F(ImageTest, InlineWritersWriteWhatTheGeneralWritersWrite) {
    for (const pixelmodel::LayoutCase& c : pixelmodel::kLayouts) {
        SCOPED_TRACE(pixelmodel::Name(c));
        auto fast = imagetest::Make(c.order, c.bytes, 300, 20);
        auto general = imagetest::Make(c.order, c.bytes, 300, 20);
        ZTVOffscreenCursor f(fast.get()), g(general.get());
        const ZTVBlockDataLayout& l = f.GetLayout();
        EXPECT_EQ(f.GetPixelForm() == ZTVOffscreenCursor::kPixelColor8, l.ChannelBytes == 1 && l.ChannelImageCount == 4);
        const int32_t d = l.ChannelBytes;
        const SVColorValue color{0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu};
        for (int32_t y = 0; y < 20; ++y) {
            f.MoveTo(fast.get(), 250, y, 1);
            g.MoveTo(general.get(), 250, y, 1);
            for (int32_t x = 250; x < 300; ++x, f.NextPixel(fast.get(), 1), g.NextPixel(general.get(), 1)) {
                if (x % 3 == 0) {
                    W::SetPixelColor(f, color);
                    W::SetPixel(g, ChannelMaximum(d), ChannelAtDepth(color.blue, d), ChannelAtDepth(color.green, d),
                                ChannelAtDepth(color.red, d));
                }
                // Weights below, at and above full, values inside and past the channel's range.
                const uint32_t weight = uint32_t(x * 7 + y) % (ChannelMaximum(d) == 0xFF ? 300u : 70000u);
                const uint32_t blue = uint32_t(x * 3) & 0xFF, green = uint32_t(y * 11 + x) & 0xFF;
                const uint32_t red = x % 5 == 0 ? 0x1FFu : 0x80u;
                W::BlendPixel(f, weight, blue, green, red);
                if (weight > 0) {
                    // The general rule, told here: mix toward the values by weight, then opaque.
                    uint8_t* cp = g.GetColorAddress();
                    uint8_t* ap = g.GetAlphaAddress();
                    if (cp && ap) {
                        const uint32_t full = ChannelMaximum(d), values[3] = {blue, green, red};
                        for (int32_t k = 0; k < std::min(3, l.ChannelImageCount); ++k) {
                            const uint32_t old = ReadChannelValue(cp + k * d, d);
                            const uint32_t v = weight >= full
                                                   ? values[k]
                                                   : uint32_t((uint64_t(old) * (full - weight) + uint64_t(weight) * values[k]) / full);
                            WriteChannelValue(cp + k * d, d, v);
                        }
                        WriteChannelValue(ap, d, full);
                    }
                }
            }
        }
        f.MoveTo(fast.get(), -1, -1, 1);
        g.MoveTo(general.get(), -1, -1, 1);
        EXPECT_EQ(BlockBytes(*fast, 260, 0), BlockBytes(*general, 260, 0));
        EXPECT_EQ(BlockBytes(*fast, 0, 0), BlockBytes(*general, 0, 0));
    }
}

TEST_F(ImageTest, ACursorMadeAfterTheImageIsLaidOutAgainFollowsTheNewLayout) {
    auto image = imagetest::Make(33, 1, 64, 64);
    {
        ZTVOffscreenCursor colour(image.get());
        EXPECT_EQ(colour.GetPixelForm(), ZTVOffscreenCursor::kPixelColor8);
    }
    image->InitGray(64, 64, 1);
    ZTVOffscreenCursor gray(image.get());
    EXPECT_EQ(gray.GetPixelForm(), ZTVOffscreenCursor::kPixelOther);
    ASSERT_EQ(gray.MoveTo(image.get(), 5, 5, 1), 1);
    uint8_t* c = gray.GetColorAddress();
    const uint8_t neighbour = c[gray.GetLayout().OffsetImagePixelBytes];
    W::SetPixelColor(gray, SVColorValue{0x40404040u, 0x40404040u, 0x40404040u});
    // One gray value written, the next pixel's untouched.
    EXPECT_EQ(c[0], 0x40);
    EXPECT_EQ(c[gray.GetLayout().OffsetImagePixelBytes], neighbour);
    EXPECT_EQ(gray.GetAlphaAddress()[0], 0xFF);
    gray.MoveTo(image.get(), -1, -1, 1);
}

namespace {

// Writes the same pixels of a few rows through runs, or through the stepping writers: runs start at a
// block's left edge, inside a block, at its last pixel and before the image's right edge.
void WriteRows(ZTVOffscreen& image, ZTVOffscreenCursor& cursor, bool byRuns) {
    const SVColorValue color{0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu};
    const int32_t d = cursor.GetImageLayout().IsBitmap ? 1 : image.GetChannelDepth();
    const uint32_t full = ChannelMaximum(d);
    const auto write = [&](const auto& pixel, int32_t x, int32_t y) {
        if ((x + y) % 3 == 0) {
            pixel.SetPixelColor(color);
            return;
        }
        // Weights below, at and above full; values inside and past one byte.
        const uint32_t weights[] = {0, 1, full / 3, full - 1, full, full + 5};
        pixel.BlendPixel(weights[uint32_t(x + 2 * y) % 6], uint32_t(x * 3) & 0xFF, uint32_t(y * 11 + x) & 0xFF,
                         x % 5 == 0 ? 0x1FFu : 0x80u);
    };
    struct Stepper {
        ZTVOffscreenCursor& cursor;
        void SetPixelColor(const SVColorValue& c) const { W::SetPixelColor(cursor, c); }
        void BlendPixel(uint32_t w, uint32_t b, uint32_t g, uint32_t r) const { W::BlendPixel(cursor, w, b, g, r); }
    };
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t start : {0, 7, 255, 256, 290}) {
            if (start >= image.GetWidth()) continue;
            ASSERT_EQ(cursor.MoveTo(&image, start, y, 1), 1);
            const int32_t expected = std::min((start | 255) + 1, image.GetWidth()) - start;
            ASSERT_EQ(cursor.GetRunLength(), expected);
            if (byRuns) {
                int32_t x = start;
                EXPECT_EQ(W::ForEachPixelOfRun(cursor, [&](const auto& pixel) { write(pixel, x++, y); }), expected);
                EXPECT_EQ(x, start + expected);
                // Left on the run's last pixel.
                EXPECT_EQ(cursor.GetX(), start + expected - 1);
            } else {
                // Stopping on the last pixel as a run does: one-bit blocks are packed (and their values
                // rounded) when left, so both ways must leave blocks at the same moments.
                for (int32_t x = start; x < start + expected; ++x) {
                    if (x > start) cursor.NextPixel(&image, 1);
                    write(Stepper{cursor}, x, y);
                }
            }
        }
    cursor.MoveTo(&image, -1, -1, 1);
}

} // namespace

TEST_F(ImageTest, RunWritesMatchTheSteppingWriters) {
    for (const pixelmodel::LayoutCase& c : pixelmodel::kLayouts) {
        SCOPED_TRACE(pixelmodel::Name(c));
        auto runs = imagetest::Make(c.order, c.bytes, 300, 12);
        auto steps = imagetest::Make(c.order, c.bytes, 300, 12);
        ZTVOffscreenCursor r(runs.get()), s(steps.get());
        WriteRows(*runs, r, true);
        WriteRows(*steps, s, false);
        EXPECT_EQ(BlockBytes(*runs, 0, 0), BlockBytes(*steps, 0, 0));
        EXPECT_EQ(BlockBytes(*runs, 260, 0), BlockBytes(*steps, 260, 0));
    }
}

TEST_F(ImageTest, ARunOfAnAbsentBlockReadIsPassedOverWithoutWrites) {
    auto image = imagetest::Make(33, 1, 300, 10);
    ZTVOffscreenCursor cursor(image.get());
    ASSERT_EQ(cursor.MoveTo(image.get(), 10, 3, 0), 0);
    int32_t calls = 0;
    EXPECT_EQ(W::ForEachPixelOfRun(cursor, [&](const auto&) { ++calls; }), 246);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cursor.GetX(), 255);
    cursor.NextPixel(image.get(), 0);
    EXPECT_EQ(cursor.GetX(), 256);
    EXPECT_EQ(cursor.GetRunLength(), 44);
    // Outside the image there is no run.
    cursor.MoveTo(image.get(), 300, 3, 0);
    EXPECT_EQ(W::ForEachPixelOfRun(cursor, [&](const auto&) { ++calls; }), 0);
    cursor.MoveTo(image.get(), -1, -1, 0);
    EXPECT_FALSE(image->IsBlockAllocated(0));
}

// An accessor's cursor lives as long as the accessor, while the image may be laid out again: the layout
// and the writers' form are taken with each block, so the kept cursor writes what a new one writes.
TEST_F(ImageTest, ACursorKeptWhileTheImageIsLaidOutAgainFollowsEachNewLayout) {
    const pixelmodel::LayoutCase sequence[] = {{33, 1}, {17, 2}, {17, 0}, {65, 1}, {33, 4}, {1, 1}, {1, 0}, {33, 1}, {33, 2}};
    auto image = imagetest::Make(33, 1, 300, 12);
    ZTVOffscreenCursor kept(image.get());
    for (const pixelmodel::LayoutCase& c : sequence) {
        SCOPED_TRACE(pixelmodel::Name(c));
        imagetest::LayOut(*image, c.order, c.bytes, 300, 12);
        auto fresh = imagetest::Make(c.order, c.bytes, 300, 12);
        ZTVOffscreenCursor made(fresh.get());
        for (bool byRuns : {false, true}) {
            WriteRows(*image, kept, byRuns);
            WriteRows(*fresh, made, byRuns);
        }
        kept.MoveTo(image.get(), 0, 0, 0);
        made.MoveTo(fresh.get(), 0, 0, 0);
        EXPECT_EQ(kept.GetLayout(), made.GetLayout());
        EXPECT_EQ(kept.GetPixelForm(), made.GetPixelForm());
        kept.MoveTo(image.get(), -1, -1, 0);
        made.MoveTo(fresh.get(), -1, -1, 0);
        EXPECT_EQ(BlockBytes(*image, 0, 0), BlockBytes(*fresh, 0, 0));
        EXPECT_EQ(BlockBytes(*image, 260, 0), BlockBytes(*fresh, 260, 0));
    }
}

// The block fills take the layout of the block the cursor holds: a cursor kept while the image is laid out
// again fills, in each new layout, what a cursor made for it fills.
TEST_F(ImageTest, ACursorKeptWhileTheImageIsLaidOutAgainFillsInEachNewLayout) {
    const pixelmodel::LayoutCase sequence[] = {{33, 1}, {33, 2}, {17, 1}, {1, 4}, {65, 1}, {17, 0}, {33, 4}, {33, 1}};
    const SVColorValue first{0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu}, second{0xFFFFFFFFu, 0x80808080u, 0};
    const uint32_t alpha = 0x80808080u;
    // Whole blocks and pieces of them, opaque and by an alpha, in two blocks.
    const auto fill = [&](ZTVOffscreen* target, ZTVOffscreenCursor& cursor) {
        ASSERT_EQ(cursor.MoveTo(target, 3, 4, 1), 1);
        W::FillBlock(cursor, first, nullptr);
        W::FillBlockRect(cursor, SRect{1, 2, 200, 9}, second, nullptr);
        W::FillBlockRect(cursor, SRect{5, 0, 9, 12}, first, &alpha);
        ASSERT_EQ(cursor.MoveTo(target, 260, 1, 1), 1);
        W::FillBlock(cursor, second, &alpha);
        W::FillBlockRect(cursor, SRect{270, 3, 300, 12}, first, nullptr);
        cursor.MoveTo(target, -1, -1, 1);
    };
    auto image = imagetest::Make(33, 1, 300, 12);
    ZTVOffscreenCursor kept(image.get());
    for (const pixelmodel::LayoutCase& c : sequence) {
        SCOPED_TRACE(pixelmodel::Name(c));
        imagetest::LayOut(*image, c.order, c.bytes, 300, 12);
        fill(image.get(), kept);
        auto fresh = imagetest::Make(c.order, c.bytes, 300, 12);
        ZTVOffscreenCursor made(fresh.get());
        fill(fresh.get(), made);
        for (int32_t x : {0, 260}) EXPECT_EQ(BlockBytes(*image, x, 0), BlockBytes(*fresh, x, 0)) << "block at " << x;
    }
}
