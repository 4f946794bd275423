// Colour images as packed red, green, blue, alpha bytes: row order, byte order, absent blocks and the
// layouts that are refused.
#include <gtest/gtest.h>

#include "framework/raster/ZTVOffscreenRGBA.h"
#include "framework/raster/tests/ImageTestKit.h"

using namespace Zantor;

namespace {

class OffscreenRGBATest : public imagetest::ImageTest {};

// Pixel (x, y) gets red x, green y, blue x + y, alpha 200 (stored blue, green, red, fourth byte).
void Paint(ZTVOffscreen& image, const SRect& rect) {
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            imagetest::WritePixel(image, x, y, {200, uint32_t(x + y) & 255, uint32_t(y), uint32_t(x) & 255, 9});
}

} // namespace

TEST_F(OffscreenRGBATest, RowsComeBottomFirstAsRedGreenBlueAlpha) {
    auto image = imagetest::Make(33, 1, 3, 2);
    Paint(*image, SRect{0, 0, 3, 2});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadOffscreenRGBA(image, bytes));
    const std::vector<uint8_t> expected = {
        0, 1, 1, 200, 1, 1, 2, 200, 2, 1, 3, 200,  // row 1
        0, 0, 0, 200, 1, 0, 1, 200, 2, 0, 2, 200,  // row 0
    };
    EXPECT_EQ(bytes, expected);
    ASSERT_TRUE(ReadOffscreenRGBA(image, bytes, false));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 200}));
}

TEST_F(OffscreenRGBATest, PixelsOfAbsentBlocksReadAsZero) {
    auto image = imagetest::Make(33, 1, 300, 2);
    Paint(*image, SRect{0, 0, 2, 2});
    ASSERT_FALSE(image->IsBlockAllocatedAt(299, 0));
    std::vector<uint8_t> bytes(5, 7);
    ASSERT_TRUE(ReadOffscreenRGBA(image, bytes));
    ASSERT_EQ(bytes.size(), size_t(300 * 2 * 4));
    // Top row (y = 0) is the second row of the buffer.
    const size_t top = 300 * 4;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + top + 4, bytes.begin() + top + 8),
              (std::vector<uint8_t>{1, 0, 1, 200}));
    for (size_t i = top + 256 * 4; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(OffscreenRGBATest, EmptyPointersFailAndEmptyImagesSucceedUntouched) {
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(ReadOffscreenRGBA(nullptr, bytes));
    EXPECT_TRUE(ReadOffscreenRGBA(imagetest::Make(33, 1, 0, 5), bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(OffscreenRGBATest, OtherLayoutsFailAndLeaveTheBufferAlone) {
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(ReadOffscreenRGBA(imagetest::Make(1, 1, 4, 4), bytes));
    EXPECT_FALSE(ReadOffscreenRGBA(imagetest::Make(17, 1, 4, 4), bytes));
    EXPECT_FALSE(ReadOffscreenRGBA(imagetest::Make(33, 2, 4, 4), bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
}
