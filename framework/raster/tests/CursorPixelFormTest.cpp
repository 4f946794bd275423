// The cursor's inline writers decide a pixel's form from the layout its addresses follow: they must write
// what the general writers write, and a cursor made after the image was laid out again must follow the
// new layout.
#include <gtest/gtest.h>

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
