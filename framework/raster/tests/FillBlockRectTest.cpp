// The cursor's rectangle fill of the held block: a rectangle that crosses the block's edge is cut there
// (wrapping it with the block's masks would write pixels outside the rectangle, on the block's other
// side), and one inside the block is filled exactly.
#include <gtest/gtest.h>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"
#include "framework/raster/tests/ImageTestKit.h"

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

} // namespace
