#include <gtest/gtest.h>

#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

struct Pixel {
    uint8_t a, b, g, r;
};

void Put(ZTVOffscreen& image, int32_t x, int32_t y, Pixel p) {
    const int32_t index = image.BlockIndexAt(x, y);
    uint8_t* block = image.GetBlockData(index, true, nullptr);
    const ZTVBlockDataLayout& l = image.GetLayout();
    const int32_t bx = x & 0xFF, by = y & 0xFF;
    block[by * l.OffsetAlphaRowBytes + bx] = p.a;
    uint8_t* c = block + l.OffsetImageBlockBytes + by * l.OffsetImageRowBytes + bx * l.OffsetImagePixelBytes;
    c[0] = p.b;
    c[1] = p.g;
    c[2] = p.r;
    image.ReleaseBlockData(index, true);
}

Pixel Get(ZTVOffscreen& image, int32_t x, int32_t y) {
    const int32_t index = image.BlockIndexAt(x, y);
    const uint8_t* block = image.GetBlockData(index, false, nullptr);
    if (!block) return Pixel{0, 0, 0, 0};
    const ZTVBlockDataLayout& l = image.GetLayout();
    const int32_t bx = x & 0xFF, by = y & 0xFF;
    const uint8_t* c = block + l.OffsetImageBlockBytes + by * l.OffsetImageRowBytes + bx * l.OffsetImagePixelBytes;
    Pixel p{block[by * l.OffsetAlphaRowBytes + bx], c[0], c[1], c[2]};
    image.ReleaseBlockData(index, false);
    return p;
}

std::shared_ptr<ZTVOffscreen> Colour(int32_t w, int32_t h) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(w, h, 1);
    return image;
}

} // namespace

TEST(ZTVOffscreen, LayoutsAndBlockGrid) {
    auto image = ZTVOffscreen::Create();
    EXPECT_EQ(image->GetWidth(), 0);
    EXPECT_EQ(image->GetBlockCount(), 0);
    EXPECT_EQ(image->GetSharedPointer(), image);
    struct Case {
        int32_t order, bytes, pixelBytes, blockBytes;
    };
    for (const Case& c : {Case{1, 1, 1, 65536}, Case{17, 1, 2, 131072}, Case{33, 1, 5, 327680},
                          Case{65, 2, 10, 655360}}) {
        image->InitKind(300, 1, c.bytes, c.order);
        EXPECT_EQ(image->GetChannelOrder(), c.order);
        EXPECT_EQ(image->GetChannelDepth(), c.bytes);
        EXPECT_EQ(image->GetLayout().PixelBytes, c.pixelBytes);
        EXPECT_EQ(ZTVBlockDataLayout::BlockBytes(image->GetLayout()), c.blockBytes);
        EXPECT_EQ(image->GetBlockCount(), 2);
    }
    image->InitKind(10, 10, 1, 5);  // unknown order: unchanged
    EXPECT_EQ(image->GetWidth(), 300);
    EXPECT_EQ(image->BlockIndexAt(-1, 0), -1);
    EXPECT_EQ(image->BlockIndexAt(300, 0), -1);
    EXPECT_EQ(image->BlockIndexAt(256, 0), 1);
}

TEST(ZTVOffscreen, BlocksAreAbsentUntilWrittenAndResizeKeepsTheCommonPart) {
    auto image = Colour(600, 300);
    EXPECT_EQ(image->GetBlockData(0, false, nullptr), nullptr);
    Put(*image, 5, 5, {255, 1, 2, 3});
    Put(*image, 590, 290, {255, 4, 5, 6});
    EXPECT_TRUE(image->IsBlockAllocated(0));
    EXPECT_TRUE(image->Resize(300, 300));
    EXPECT_EQ(image->GetBlockCount(), 4);
    EXPECT_EQ(Get(*image, 5, 5).g, 2);
    EXPECT_FALSE(image->IsBlockAllocated(3));
    image->DiscardBlock(0);
    EXPECT_FALSE(image->IsBlockAllocated(0));
}

TEST(ZTVOffscreen, StretchAveragesByAreaWeightedByAlpha) {
    auto src = Colour(2, 2);
    Put(*src, 0, 0, {255, 200, 0, 0});
    Put(*src, 1, 0, {255, 100, 0, 0});
    Put(*src, 0, 1, {0, 0, 0, 250});  // transparent: its colour does not count
    Put(*src, 1, 1, {255, 0, 0, 0});
    auto dst = Colour(1, 1);
    ASSERT_TRUE(StretchOffscreen(dst, {0, 0, 1, 1}, src, {0, 0, 2, 2}, 0));
    const Pixel p = Get(*dst, 0, 0);
    EXPECT_EQ(p.a, 191);  // 765 / 4, rounded
    EXPECT_EQ(p.b, 100);  // (200 + 100 + 0) / 3
    EXPECT_EQ(p.r, 0);

    auto up = Colour(4, 2);
    ASSERT_TRUE(StretchOffscreen(up, {0, 0, 4, 2}, src, {0, 0, 2, 1}, 0));
    EXPECT_EQ(Get(*up, 0, 0).b, 200);
    EXPECT_EQ(Get(*up, 3, 1).b, 100);
    EXPECT_EQ(Get(*up, 3, 1).a, 255);
}

TEST(ZTVOffscreen, StretchRefusesMismatchedOrEmptyImages) {
    auto src = Colour(4, 4);
    auto gray = ZTVOffscreen::Create();
    gray->InitGray(2, 2, 1);
    EXPECT_FALSE(StretchOffscreen(gray, {0, 0, 2, 2}, src, {0, 0, 4, 4}, 0));
    auto deep = ZTVOffscreen::Create();
    deep->InitColor(2, 2, 2);
    EXPECT_FALSE(StretchOffscreen(deep, {0, 0, 2, 2}, src, {0, 0, 4, 4}, 0));
    auto dst = Colour(2, 2);
    EXPECT_FALSE(StretchOffscreen(dst, {0, 0, 2, 2}, src, {0, 0, 0, 4}, 0));
    EXPECT_FALSE(StretchOffscreen(dst, {0, 0, 2, 2}, nullptr, {0, 0, 4, 4}, 0));
    // Source pixels outside the image are transparent.
    ASSERT_TRUE(StretchOffscreen(dst, {0, 0, 2, 2}, src, {10, 10, 14, 14}, 0));
    EXPECT_EQ(Get(*dst, 1, 1).a, 0);
    EXPECT_EQ(Get(*dst, 1, 1).b, 255);
}
