/*
 * Checks how an accessor opens a rectangle of a tiled image, addresses pixels inside 256 by 256
 * blocks and gives its locks back, and how a block getter cuts a rectangle along block edges. Lock
 * or LockAll comes first, then PixelAddress selects a current pixel that the address getters,
 * NextPixel and SetPixel work from, and Unlock ends the opening. Write locks belong to threads, so
 * the exclusion tests run their second accessor through OnOtherThread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/ImageTestKit.h"

using namespace Zantor;
using imagetest::ImageTest;

namespace {

// Takes the getter by value, so the caller's own getter does not advance. The pieces keep the
// order in which NextBlock gives them, which the expected lists rely on.
std::vector<SRect> Walk(ZTVBlockGetter getter) {
    std::vector<SRect> pieces;
    SRect r;
    while (getter.NextBlock(r)) pieces.push_back(r);
    return pieces;
}

// Runs fn on another thread and waits for it.
template <class Fn>
auto OnOtherThread(Fn fn) {
    // The result is built empty and then assigned, so fn has to return a default-constructible
    // value and cannot return void. The join before the return makes the captured references
    // outlive the thread.
    decltype(fn()) result{};
    std::thread t([&] { result = fn(); });
    t.join();
    return result;
}

} // namespace

TEST_F(ImageTest, GetterWalksPiecesCutToTheRectangle) {
    auto image = imagetest::Make(33, 1, 300, 300);
    // Mode 1 cuts the pieces to the rectangle, row of blocks by row of blocks. Mode 0, used next,
    // gives the whole blocks touched, cut only to the image: block 1 ends at 300, not 512.
    EXPECT_EQ(Walk(ZTVBlockGetter(image.get(), {250, 10, 260, 270}, 1)),
              (std::vector<SRect>{{250, 10, 256, 256}, {256, 10, 260, 256}, {250, 256, 256, 270}, {256, 256, 260, 270}}));
    EXPECT_EQ(Walk(ZTVBlockGetter(image.get(), {250, 10, 260, 20}, 0)),
              (std::vector<SRect>{{0, 0, 256, 256}, {256, 0, 300, 256}}));
    ZTVBlockGetter outside(image.get(), {400, 0, 500, 10}, 1);
    EXPECT_EQ(outside.BlockCount(), 0);
    EXPECT_TRUE(Walk(outside).empty());
    EXPECT_TRUE(Walk(ZTVBlockGetter()).empty());
    EXPECT_TRUE(Walk(ZTVBlockGetter(nullptr, {0, 0, 10, 10}, 1)).empty());
    // The rectangle is first cut to the image, leaving two by two blocks. Index 3 is the lower
    // right one, with 300 - 256 = 44 pixels a side.
    ZTVBlockGetter all(image.get(), {-5, -5, 1000, 1000}, 1);
    EXPECT_EQ(all.BlockCount(), 4);
    SRect r;
    EXPECT_TRUE(all.BlockAt(3, r));
    EXPECT_EQ(r, (SRect{256, 256, 300, 300}));
    EXPECT_FALSE(all.BlockAt(4, r));
    EXPECT_FALSE(all.BlockAt(-1, r));
}

TEST_F(ImageTest, AccessorAddressesTheBlocksOfItsRectangle) {
    auto image = imagetest::Make(33, 1, 300, 300);
    ZTVOffscreenAccessor none(nullptr);
    EXPECT_EQ(none.Lock(0, {0, 0, 1, 1}), 0);
    EXPECT_EQ(none.LockAll(1), 0);

    ZTVOffscreenAccessor a(image.get());
    EXPECT_EQ(a.PixelAddress(0, 0), 0);  // not open
    ASSERT_EQ(a.Lock(1, {10, 10, 20, 20}), 1);
    // Access is granted by block, not by pixel: the rectangle starts at (10, 10), yet all of block
    // 0 can be addressed. Column 256 belongs to a block that was not opened.
    EXPECT_EQ(a.PixelAddress(0, 0), 1);
    EXPECT_EQ(a.PixelAddress(255, 255), 1);
    EXPECT_EQ(a.PixelAddress(256, 0), 0);
    // The failed PixelAddress just before leaves no current pixel.
    EXPECT_EQ(a.AlphaAddress(), nullptr);
    // Locking an open accessor again replaces its opening: one Unlock at the end brings the counts
    // of all blocks back to 0.
    ASSERT_EQ(a.Lock(1, {200, 0, 400, 10}), 1);  // passes the image's edge
    EXPECT_EQ(Walk(ZTVBlockGetter(a, 1)), (std::vector<SRect>{{200, 0, 256, 10}, {256, 0, 300, 10}}));
    // Block 1 is open and would reach to column 511, but the image ends at 300.
    EXPECT_EQ(a.PixelAddress(300, 0), 0);
    // Stepping across a block edge lands at the start of the same row of the next block.
    ASSERT_EQ(a.PixelAddress(255, 7), 1);
    a.NextPixel();
    EXPECT_EQ(a.GetCursor().GetX(), 256);
    EXPECT_EQ(a.GetCursor().GetBlockIndex(), 1);
    // The alpha plane comes first, one byte a pixel and 256 a row, so row 7 starts at 7 * 256.
    EXPECT_EQ(a.AlphaAddress(), a.BlockData() + 7 * 256);
    a.NextPixel();
    EXPECT_EQ(a.AlphaAddress(), a.BlockData() + 7 * 256 + 1);
    // Colours follow the 65536 alpha bytes, four bytes a pixel and 1024 a row; the 4 is the second
    // pixel of row 7.
    EXPECT_EQ(a.ColorAddress(), a.BlockData() + 65536 + 7 * 1024 + 4);

    ASSERT_EQ(a.LockAll(0), 1);
    // The open rectangle is made of whole blocks and passes the image's edge; the getter cuts it
    // back to 300.
    EXPECT_EQ(a.GetOpenRect(), (SRect{0, 0, 512, 512}));
    EXPECT_EQ(Walk(ZTVBlockGetter(a, 1)),
              (std::vector<SRect>{{0, 0, 256, 256}, {256, 0, 300, 256}, {0, 256, 256, 300}, {256, 256, 300, 300}}));
    a.Unlock();
    EXPECT_FALSE(image->HasOpenRects());
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(image->BlockAt(i).GetWriteLocks(), 0);
        EXPECT_EQ(image->BlockAt(i).GetReadLocks(), 0);
    }
}

TEST_F(ImageTest, WritersOfDifferentThreadsExcludeEachOther) {
    auto image = imagetest::Make(1, 1, 600, 300);
    ZTVOffscreenAccessor first(image.get());
    ZTVOffscreenAccessor second(image.get());
    ASSERT_EQ(first.Lock(1, {10, 10, 20, 20}), 1);
    EXPECT_EQ(second.Lock(1, {0, 0, 30, 30}), 1);  // same thread
    second.Unlock();
    // The accessor lives only inside the other thread's call, so a successful attempt leaves no
    // opening behind for the next one.
    auto tryOpen = [&](int32_t mode, SRect r) {
        return OnOtherThread([&] {
            ZTVOffscreenAccessor other(image.get());
            return other.Lock(mode, r);
        });
    };
    // The rectangle touches four blocks, 0, 1, 3 and 4; one that is written elsewhere is enough to
    // refuse all of it.
    EXPECT_EQ(tryOpen(1, {250, 250, 260, 260}), 0);  // block 0 is written elsewhere
    EXPECT_EQ(tryOpen(1, {256, 0, 300, 10}), 1);     // block 1 is free
    EXPECT_EQ(tryOpen(0, {0, 0, 10, 10}), 1);        // readers are never refused
    EXPECT_EQ(OnOtherThread([&] { return image->MarkBlockUpdated(0); }), false);
    EXPECT_EQ(OnOtherThread([&] { return image->MarkBlockClean(1); }), true);
    first.Unlock();
    EXPECT_EQ(tryOpen(1, {250, 250, 260, 260}), 1);

    // A reader of this thread does not stop a writer of another.
    ASSERT_EQ(first.Lock(0, {0, 0, 10, 10}), 1);
    EXPECT_EQ(tryOpen(1, {0, 0, 10, 10}), 1);
}

TEST_F(ImageTest, QueuedBlocksAreDroppedAtCloseUnlessOpenElsewhere) {
    auto image = imagetest::Make(1, 1, 600, 300);
    imagetest::WritePixel(*image, 1, 1, {5});
    imagetest::WritePixel(*image, 300, 1, {6});
    ZTVOffscreenAccessor a(image.get());
    // DiscardOnClose takes a block index, DiscardOnCloseAt a pixel position.
    a.DiscardOnClose(0);
    a.DiscardOnCloseAt(-1, 0);  // outside: nothing
    a.Unlock();                 // closed accessor: still drops them
    EXPECT_FALSE(image->IsBlockAllocated(0));

    ZTVOffscreenAccessor writer(image.get());
    ASSERT_EQ(writer.Lock(1, {300, 0, 310, 10}), 1);
    // Block 1 is open for writing on this thread, so the other accessor's close must leave it in
    // place.
    OnOtherThread([&] {
        ZTVOffscreenAccessor other(image.get());
        other.DiscardOnCloseAt(300, 1);
        other.Unlock();
        return 0;
    });
    EXPECT_TRUE(image->IsBlockAllocated(1));
}

TEST_F(ImageTest, OneBitImagesAreSeenAsBytesAndPackedBackOnRelease) {
    auto image = imagetest::Make(17, 0, 300, 10);
    {
        ZTVOffscreenAccessor a(image.get());
        ASSERT_EQ(a.LockAll(1), 1);
        EXPECT_EQ(a.GetChannelBytes(), 1);
        EXPECT_EQ(a.GetAlphaRowBytes(), 256);
        EXPECT_EQ(a.GetImagePixelBytes(), 1);
        ASSERT_EQ(a.PixelAddress(0, 0), 1);
        // As bits, highest first, the alphas give 10110000 = 0xB0, and the inverted colours give
        // 01001111 = 0x4F.
        const uint8_t pattern[8] = {255, 0, 255, 255, 0, 0, 0, 0};
        for (uint8_t v : pattern) {
            *a.AlphaAddress() = v;
            *a.ColorAddress() = uint8_t(255 - v);
            a.NextPixel();
        }
        ASSERT_EQ(a.PixelAddress(299, 9), 1);
        *a.AlphaAddress() = 255;
    }
    ZTVOffscreenBlock::Hold held;
    const uint8_t* packed = image->GetBlockData(0, false, nullptr, held);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed[0], 0xB0);
    // A packed plane takes 256 * 256 / 8 = 8192 bytes, so the colour plane starts there.
    EXPECT_EQ(packed[8192], 0x4F);
    image->ReleaseBlockData(0, false, held);
    EXPECT_EQ(imagetest::ReadPixel(*image, 2, 0), (std::vector<uint32_t>{255, 0}));
    EXPECT_EQ(imagetest::ReadPixel(*image, 299, 9), (std::vector<uint32_t>{255, 0}));
    EXPECT_EQ(imagetest::ReadPixel(*image, 298, 9), (std::vector<uint32_t>{0, 0}));

    // A fifth block visited reuses the oldest expansion; reading back through it stays right.
    auto wide = imagetest::Make(1, 0, 256 * 6, 1);
    // Block b has its one set pixel in column b, so an expansion taken for the wrong block gives a
    // wrong value. The second pass returns to blocks whose expansions have been reused.
    for (int32_t b = 0; b < 6; ++b) imagetest::WritePixel(*wide, b * 256 + b, 0, {255});
    ZTVOffscreenAccessor r(wide.get());
    ASSERT_EQ(r.LockAll(0), 1);
    for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t b = 0; b < 6; ++b) {
            ASSERT_EQ(r.PixelAddress(b * 256 + b, 0), 1);
            EXPECT_EQ(*r.AlphaAddress(), 255);
            ASSERT_EQ(r.PixelAddress(b * 256 + b + 1, 0), 1);
            EXPECT_EQ(*r.AlphaAddress(), 0);
        }
}

namespace {

// Stands for the framework's colour and channel values: full-scale getters.
struct FullColor {
    uint32_t r, g, b;
    uint32_t GetRed() const { return r; }
    uint32_t GetGreen() const { return g; }
    uint32_t GetBlue() const { return b; }
};
struct FullChannel {
    uint32_t v;
    uint32_t Get32() const { return v; }
};

} // namespace

TEST_F(ImageTest, AccessorWritesAtItsCurrentPixel) {
    auto image = imagetest::Make(33, 1, 300, 300);
    ZTVOffscreenAccessor a(image.get());
    ASSERT_TRUE(a.LockAll(1));
    // The image is open, but PixelAddress has not been called yet.
    a.SetPixel(255, 1, 2, 3);  // no current pixel: nothing
    ASSERT_TRUE(a.PixelAddress(260, 5));
    a.SetPixel(200, 1, 2, 3);
    a.NextPixel();
    // The top byte of each colour is stored, in the order blue, green, red: 30, 20, 10. Alpha and
    // the fourth value become 255, whereas SetPixel above put its alpha of 200 into both.
    a.SetPixelColor(FullColor{0x0A0A0A0A, 0x14141414, 0x1E1E1E1E});
    // The current pixel was left in block 1; this brings it back to block 0, where the rectangle
    // to fill lies.
    ASSERT_TRUE(a.PixelAddress(0, 0));
    const FullChannel half{0x80808080};
    // Full red at 128 of 255 over 0 gives 128. The pixel becomes opaque and its fourth value stays
    // 0. The right edge is exclusive, so column 12 stays empty.
    a.FillBlockRect(SRect{10, 10, 12, 11}, FullColor{0xFFFFFFFF, 0, 0}, &half);
    a.Unlock();
    EXPECT_EQ(imagetest::ReadPixel(*image, 260, 5), (std::vector<uint32_t>{200, 1, 2, 3, 200}));
    EXPECT_EQ(imagetest::ReadPixel(*image, 261, 5), (std::vector<uint32_t>{255, 30, 20, 10, 255}));
    EXPECT_EQ(imagetest::ReadPixel(*image, 11, 10), (std::vector<uint32_t>{255, 0, 0, 128, 0}));
    EXPECT_EQ(imagetest::ReadPixel(*image, 12, 10), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
}
