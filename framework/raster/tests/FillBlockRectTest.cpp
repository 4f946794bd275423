// The cursor's rectangle fill of the held block: a rectangle that crosses the block's edge is cut there
// (wrapping it with the block's masks would write pixels outside the rectangle, on the block's other
// side), and one inside the block is filled exactly.
#include <gtest/gtest.h>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/raster/tests/PixelModel.h"

namespace {

using namespace Zantor;
using imagetest::Make;
using imagetest::ReadPixel;

class FillBlockRectTest : public imagetest::ImageTest {};

constexpr uint32_t kFull = 0xFFFFFFFFu;

bool IsNew(ZTVOffscreen& image, int32_t x, int32_t y) { return ReadPixel(image, x, y)[3] == 255; }

TEST_F(FillBlockRectTest, OnlyThePartOfTheRectangleInsideTheHeldBlockChanges) {
    const struct {
        SRect rect;
        SRect expected;  // what changes: the rectangle cut to block (0, 0)
    } cases[] = {
        {SRect{200, 100, 300, 150}, SRect{200, 100, 256, 150}},  // crosses the right edge
        {SRect{20, 230, 60, 290}, SRect{20, 230, 60, 256}},      // crosses the bottom edge
        {SRect{-10, -10, 5, 5}, SRect{0, 0, 5, 5}},              // starts outside the image
        {SRect{20, 30, 60, 70}, SRect{20, 30, 60, 70}},          // inside the block
    };
    for (const auto& c : cases) {
        auto image = Make(33, 1, 512, 300);
        ZTVOffscreen::FillRect(image.get(), image->GetBounds(), SVColorValue{0, 0, 0}, nullptr);
        {
            ZTVOffscreenAccessor a(image.get());
            ASSERT_TRUE(a.LockAll(1));
            ASSERT_TRUE(a.PixelAddress(10, 10));
            ZTVOffscreenPixelWriter::FillBlockRect(a.GetCursor(), c.rect, SVColorValue{kFull, 0, 0}, nullptr);
        }
        for (int32_t y = 0; y < 300; y += 1)
            for (int32_t x : {0, 1, 4, 5, 19, 20, 43, 44, 59, 60, 199, 200, 255, 256, 257, 299, 300}) {
                const bool inside = x >= c.expected.left && x < c.expected.right && y >= c.expected.top &&
                                    y < c.expected.bottom;
                ASSERT_EQ(IsNew(*image, x, y), inside) << "(" << x << ", " << y << ") filling " << c.rect.left << " "
                                                       << c.rect.top << " " << c.rect.right << " " << c.rect.bottom;
            }
    }
}

// Both block fills write the same bytes, with and without an alpha, in every layout (the streaming one
// differs only in how one-byte opaque fills reach memory).
TEST_F(FillBlockRectTest, StreamingBlockFillWritesWhatTheBlockFillWrites) {
    const SVColorValue colors[] = {{0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu}, {kFull, kFull, kFull}, {0, 0, 0}};
    const uint32_t alpha = 0x80808080u;
    for (const pixelmodel::LayoutCase& c : pixelmodel::kLayouts)
        for (const SVColorValue& color : colors)
            for (const uint32_t* a : {static_cast<const uint32_t*>(nullptr), &alpha}) {
                SCOPED_TRACE(pixelmodel::Name(c));
                auto plain = Make(c.order, c.bytes, 300, 20);
                auto streamed = Make(c.order, c.bytes, 300, 20);
                std::vector<uint8_t> bytes[2];
                int32_t n = 0;
                for (auto* image : {plain.get(), streamed.get()}) {
                    ZTVOffscreenCursor cursor(image);
                    ASSERT_EQ(cursor.MoveTo(image, 3, 4, 1), 1);
                    // Seeded first, so that a blend by the alpha has something to mix with.
                    ZTVOffscreenPixelWriter::FillBlock(cursor, SVColorValue{0x40404040u, 0x80808080u, 0xC0C0C0C0u},
                                                       nullptr);
                    if (image == plain.get())
                        ZTVOffscreenPixelWriter::FillBlock(cursor, color, a);
                    else
                        ZTVOffscreenPixelWriter::FillBlockStreaming(cursor, color, a);
                    const uint8_t* data = cursor.GetBlockData();
                    bytes[n++].assign(data, data + ZTVBlockDataLayout::BlockBytes(cursor.GetLayout()));
                    cursor.MoveTo(image, -1, -1, 1);
                }
                EXPECT_EQ(bytes[0], bytes[1]);
            }
}

// A rectangle larger than the caches is filled by the streaming form: every pixel takes the colour,
// inside whole blocks and in the cut blocks at the edges, and nothing outside the rectangle changes.
TEST_F(FillBlockRectTest, AFillLargerThanTheCachesFillsExactlyTheRectangle) {
    auto image = Make(33, 1, 2100, 1300);
    ZTVOffscreen::FillRect(image.get(), SRect{0, 0, 2100, 1300}, SVColorValue{0, 0, 0}, nullptr);
    const SRect rect{5, 3, 2090, 1290};  // 2085 x 1287 pixels of five bytes: past the streaming threshold
    ASSERT_EQ(ZTVOffscreen::FillRect(image.get(), rect, SVColorValue{0x11111111u, 0x22222222u, 0x33333333u}, nullptr), 1);
    for (int32_t y : {0, 2, 3, 4, 255, 256, 700, 1289, 1290, 1299})
        for (int32_t x : {0, 4, 5, 6, 255, 256, 1024, 2047, 2048, 2089, 2090, 2099}) {
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            const std::vector<uint32_t> p = ReadPixel(*image, x, y);
            const std::vector<uint32_t> expected =
                inside ? std::vector<uint32_t>{255, 0x33, 0x22, 0x11, 255} : std::vector<uint32_t>{255, 0, 0, 0, 255};
            EXPECT_EQ(p, expected) << "(" << x << ", " << y << ")";
        }
}

} // namespace
