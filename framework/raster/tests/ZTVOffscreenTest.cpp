/*
 * These tests pin down how an offscreen image is stored as a grid of 256 by 256 blocks that may be
 * absent, shared, moved or dropped while the image keeps its size. A test sets a layout and size
 * first, writes pixels through a write fetch and its matching release, then checks block indices,
 * layout offsets, clean marks or pixels read back. Expected numbers follow from the block
 * arithmetic: a pixel's block comes from its coordinates divided by 256, its place inside the
 * block from the remainder.
 */
#include <gtest/gtest.h>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ImageTestKit.h"

using namespace Zantor;
using imagetest::ImageTest;

namespace {

// Colour members follow the byte order in the block: b is stored first, then g, then r, while a
// comes from the separate alpha plane.
struct Pixel {
    uint8_t a, b, g, r;
};

// Writes one pixel of an image with one byte per channel. The position must lie inside the image,
// because the fetched pointer is used without a null check.
void Put(ZTVOffscreen& image, int32_t x, int32_t y, Pixel p) {
    const int32_t index = image.BlockIndexAt(x, y);
    ZTVOffscreenBlock::Hold held;
    uint8_t* block = image.GetBlockData(index, true, nullptr, held);
    const ZTVBlockDataLayout& l = image.GetLayout();
    // The low eight bits give the position within the block: x = 590 lies in block column 2 at
    // offset 78.
    const int32_t bx = x & 0xFF, by = y & 0xFF;
    block[by * l.OffsetAlphaRowBytes + bx] = p.a;
    // The image plane follows the alpha plane in the same allocation, so its offset is added
    // before the row and pixel steps.
    uint8_t* c = block + l.OffsetImageBlockBytes + by * l.OffsetImageRowBytes + bx * l.OffsetImagePixelBytes;
    c[0] = p.b;
    c[1] = p.g;
    c[2] = p.r;
    // The release must repeat the index, the write flag and the hold of the fetch, since it ends
    // exactly that mapping.
    image.ReleaseBlockData(index, true, held);
}

Pixel Get(ZTVOffscreen& image, int32_t x, int32_t y) {
    const int32_t index = image.BlockIndexAt(x, y);
    ZTVOffscreenBlock::Hold held;
    const uint8_t* block = image.GetBlockData(index, false, nullptr, held);
    // Without a scratch buffer an absent block comes back as null, which is read here as fully
    // transparent. Nothing was mapped, so there is nothing to release.
    if (!block) return Pixel{0, 0, 0, 0};
    const ZTVBlockDataLayout& l = image.GetLayout();
    const int32_t bx = x & 0xFF, by = y & 0xFF;
    const uint8_t* c = block + l.OffsetImageBlockBytes + by * l.OffsetImageRowBytes + bx * l.OffsetImagePixelBytes;
    Pixel p{block[by * l.OffsetAlphaRowBytes + bx], c[0], c[1], c[2]};
    image.ReleaseBlockData(index, false, held);
    return p;
}

std::shared_ptr<ZTVOffscreen> Colour(int32_t w, int32_t h) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(w, h, 1);
    return image;
}

} // namespace

TEST_F(ImageTest, LayoutsAndBlockGrid) {
    auto image = ZTVOffscreen::Create();
    EXPECT_EQ(image->GetWidth(), 0);
    EXPECT_EQ(image->GetBlockCount(), 0);
    EXPECT_EQ(image->GetSharedPointer(), image);
    struct Case {
        int32_t order, bytes, pixelBytes, blockBytes;
    };
    // Block size is 65536 pixels times the bytes per pixel with alpha included: 65536 * 5 = 327680
    // for order 33, and twice that at two bytes per channel.
    for (const Case& c : {Case{1, 1, 1, 65536}, Case{17, 1, 2, 131072}, Case{33, 1, 5, 327680},
                          Case{65, 2, 10, 655360}}) {
        image->InitKind(300, 1, c.bytes, c.order);
        EXPECT_EQ(image->GetChannelOrder(), c.order);
        EXPECT_EQ(image->GetChannelDepth(), c.bytes);
        EXPECT_EQ(image->GetLayout().PixelBytes, c.pixelBytes);
        EXPECT_EQ(ZTVBlockDataLayout::BlockBytes(image->GetLayout()), c.blockBytes);
        // A width of 300 needs two columns even though the second is only partly covered.
        EXPECT_EQ(image->GetBlockCount(), 2);
    }
    image->InitKind(10, 10, 1, 5);  // unknown order: unchanged
    EXPECT_EQ(image->GetWidth(), 300);
    EXPECT_EQ(image->BlockIndexAt(-1, 0), -1);
    EXPECT_EQ(image->BlockIndexAt(300, 0), -1);
    EXPECT_EQ(image->BlockIndexAt(256, 0), 1);
}

TEST_F(ImageTest, BlocksAreAbsentUntilWrittenAndResizeKeepsTheCommonPart) {
    auto image = Colour(600, 300);
    ZTVOffscreenBlock::Hold held;
    EXPECT_EQ(image->GetBlockData(0, false, nullptr, held), nullptr);
    Put(*image, 5, 5, {255, 1, 2, 3});
    // At 600 by 300 the grid is 3 by 2, so this pixel lands in block 1 * 3 + 2 = 5, which the
    // smaller grid no longer has.
    Put(*image, 590, 290, {255, 4, 5, 6});
    EXPECT_TRUE(image->IsBlockAllocated(0));
    EXPECT_TRUE(image->Resize(300, 300));
    EXPECT_EQ(image->GetBlockCount(), 4);
    EXPECT_EQ(Get(*image, 5, 5).g, 2);
    // Index 3 now means column 1, row 1, which was never written. It would be allocated if blocks
    // were carried over by index rather than by position.
    EXPECT_FALSE(image->IsBlockAllocated(3));
    image->DiscardBlock(0);
    EXPECT_FALSE(image->IsBlockAllocated(0));
}

TEST_F(ImageTest, StretchAveragesByAreaWeightedByAlpha) {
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
    // Enlarging the top source row doubles both directions without blending: target columns 0 and
    // 1 take 200, columns 2 and 3 take 100.
    ASSERT_TRUE(StretchOffscreen(up, {0, 0, 4, 2}, src, {0, 0, 2, 1}, 0));
    EXPECT_EQ(Get(*up, 0, 0).b, 200);
    EXPECT_EQ(Get(*up, 3, 1).b, 100);
    EXPECT_EQ(Get(*up, 3, 1).a, 255);
}

// A stretch needs the same channel order and the same depth on both sides, a source and a source
// rectangle that is not empty; otherwise it returns false.
TEST_F(ImageTest, StretchRefusesMismatchedOrEmptyImages) {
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
    // The colour is 255 although alpha is 0. An absent block would read as 0 through Get, so this
    // also shows that the target was really written.
    EXPECT_EQ(Get(*dst, 1, 1).b, 255);
}

TEST_F(ImageTest, ByteLayoutsAfterOneBitLayoutsDropThePackedForm) {
    auto image = ZTVOffscreen::Create();
    ZTVBlockDataLayout fresh;
    EXPECT_EQ(image->GetLayout(), fresh);
    image->InitGray1Bit(10, 10);
    EXPECT_TRUE(image->IsOneBitPerChannel());
    // Two planes of one bit per pixel: 256 / 8 = 32 bytes per row, 32 * 256 = 8192 per plane,
    // 16384 together.
    EXPECT_EQ(ZTVBlockDataLayout::BlockBytes(image->GetLayout()), 16384);
    image->InitColor(10, 10, 1);
    EXPECT_FALSE(image->IsOneBitPerChannel());
    EXPECT_EQ(image->GetLayout().OffsetImagePixelBytes, 4);
    image->InitAlpha(10, 10, 2);
    // An alpha layout has no image plane, so its pixel step is 0 and the block is just 512 * 256 =
    // 131072 bytes.
    EXPECT_EQ(image->GetLayout().OffsetImagePixelBytes, 0);
    EXPECT_EQ(image->GetLayout().OffsetAlphaRowBytes, 512);
    EXPECT_EQ(ZTVBlockDataLayout::BlockBytes(image->GetLayout()), 131072);
    image->InitAlpha1Bit(10, 10);
    image->InitGray(10, 10, 1);
    ZTVBlockDataLayout gray8;
    ZTVBlockDataLayout::Init8Bit(gray8, 17);
    // Comparing with a layout built from scratch catches any field left over from the one-bit
    // setup.
    EXPECT_EQ(image->GetLayout(), gray8);

    // A refused order returns nonzero and leaves the previous size in place.
    EXPECT_NE(image->InitBinary(5, 5, 33), 0);
    EXPECT_EQ(image->GetWidth(), 10);
    EXPECT_EQ(image->InitBinary(5, 5, 1), 0);
    EXPECT_EQ(image->GetLayout().OffsetAlphaRowBytes, 32);
}

TEST_F(ImageTest, BlockGridAndAlignment) {
    auto image = imagetest::Make(33, 1, 300, 1);
    EXPECT_EQ(image->GetBlocksAcross(), 2);
    EXPECT_EQ(image->GetBlocksDown(), 1);
    // A block rectangle covers the whole block and is not clipped to the image, which ends at 300
    // by 1.
    EXPECT_EQ(image->BlockRect(1), (SRect{256, 0, 512, 256}));
    // Edges round outwards, also below zero: -1 goes down to -256 and 1 up to 256. An edge already
    // on a multiple of 256 stays put, as the next case shows.
    EXPECT_EQ(ZTVOffscreen::BlockAlignedRect({-1, -1, 1, 1}), (SRect{-256, -256, 256, 256}));
    EXPECT_EQ(ZTVOffscreen::BlockAlignedRect({256, 0, 257, 256}), (SRect{256, 0, 512, 256}));
    image->SetSize(0, 0);
    EXPECT_EQ(image->GetBlockCount(), 0);
    ZTVOffscreenBlock::Hold held;
    // A bad index gives null from a fetch, even for writing, but an exception from BlockAt.
    EXPECT_EQ(image->GetBlockData(0, true, nullptr, held), nullptr);
    EXPECT_THROW(image->BlockAt(0), std::out_of_range);
}

TEST_F(ImageTest, InitialColourOfAbsentBlocksForEveryDepth) {
    for (int32_t bytes : {1, 2, 4}) {
        SCOPED_TRACE(bytes);
        auto image = imagetest::Make(33, bytes, 20, 20);
        // The filler value differs from the expected colours, so bytes that the fill missed would
        // show up.
        std::vector<uint8_t> scratch(size_t(ZTVBlockDataLayout::BlockBytes(image->GetLayout())), 0xAB);
        ZTVOffscreenBlock::Hold held;
        EXPECT_EQ(image->GetBlockData(0, false, scratch.data(), held), nullptr);  // no initial colour
        uint8_t* zero = image->GetBlockData(0, true, nullptr, held);
        ASSERT_NE(zero, nullptr);
        EXPECT_EQ(imagetest::Get(zero + 1000 * bytes, bytes), 0u);
        image->ReleaseBlockData(0, true, held);

        ZTVInitColorData init;
        init.DoInitialize = 1;
        init.AlphaValue = 0x80818283;
        init.ImageValues = {0x11121314, 0x21222324, 0x31323334, 0x41424344};
        image->SetInitColor(init);
        // Setting the size also drops the block zeroed above; the later write to pixel (0, 0)
        // relies on block 0 being absent again.
        image->SetSize(300, 20);
        EXPECT_EQ(image->GetBlockData(1, false, nullptr, held), nullptr);  // no scratch buffer
        const uint8_t* filled = image->GetBlockData(1, false, scratch.data(), held);
        ASSERT_EQ(filled, scratch.data());
        // Initial values are 32 bits wide and narrower channels keep the top bytes: 0x80818283
        // becomes 0x80 at one byte and 0x8081 at two.
        const uint32_t shift = bytes == 4 ? 0 : 32 - 8 * bytes;
        EXPECT_EQ(imagetest::Get(filled + 65535 * bytes, bytes), 0x80818283u >> shift);
        // Pixel 65535 is the last of the block, so checking it shows that the fill reaches the end
        // of the plane.
        const int32_t last = image->GetLayout().OffsetImageBlockBytes + 65535 * 4 * bytes;
        EXPECT_EQ(imagetest::Get(filled + last, bytes), 0x11121314u >> shift);
        EXPECT_EQ(imagetest::Get(filled + last + 3 * bytes, bytes), 0x41424344u >> shift);
        EXPECT_EQ(imagetest::ReadPixel(*image, 299, 19),
                  (std::vector<uint32_t>{0x80818283u >> shift, 0x11121314u >> shift, 0x21222324u >> shift,
                                         0x31323334u >> shift, 0x41424344u >> shift}));
        // A write fetch of an absent block starts from the initial colour.
        imagetest::WritePixel(*image, 0, 0, {1, 2, 3, 4, 5});
        // The neighbour of the written pixel is checked; entry 0 is alpha, so entry 2 is the
        // second image channel.
        EXPECT_EQ(imagetest::ReadPixel(*image, 1, 0)[2], 0x21222324u >> shift);

        // A value count that does not fit the layout fills only the alpha plane.
        init.ImageValues = {7};
        image->SetInitColor(init);
        image->SetSize(20, 20);
        uint8_t* partial = image->GetBlockData(0, true, nullptr, held);
        EXPECT_EQ(imagetest::Get(partial, bytes), 0x80818283u >> shift);
        EXPECT_EQ(imagetest::Get(partial + image->GetLayout().OffsetImageBlockBytes, bytes), 0u);
        image->ReleaseBlockData(0, true, held);
    }
}

TEST_F(ImageTest, CloneSharesBlocksUntilOneIsWritten) {
    auto source = imagetest::Make(17, 1, 300, 300);
    imagetest::WritePixel(*source, 5, 5, {200, 100});
    auto clone = ZTVOffscreen::Clone(source);
    EXPECT_EQ(ZTVOffscreen::Clone(nullptr), nullptr);
    EXPECT_EQ(clone->GetBounds(), source->GetBounds());
    EXPECT_EQ(clone->BlockAt(0).GetMemory(), source->BlockAt(0).GetMemory());
    EXPECT_FALSE(clone->IsBlockAllocated(1));
    // Writing gives the clone its own copy of block 0 first, so the source keeps its pixel.
    imagetest::WritePixel(*clone, 5, 5, {10, 20});
    EXPECT_NE(clone->BlockAt(0).GetMemory(), source->BlockAt(0).GetMemory());
    EXPECT_EQ(imagetest::ReadPixel(*source, 5, 5), (std::vector<uint32_t>{200, 100}));
    EXPECT_EQ(imagetest::ReadPixel(*clone, 5, 5), (std::vector<uint32_t>{10, 20}));

    auto same = ZTVOffscreen::Create();
    same->InitFrom(*source);
    EXPECT_EQ(same->GetLayout(), source->GetLayout());
    // InitFrom takes over the layout and size but no blocks.
    EXPECT_FALSE(same->IsBlockAllocated(0));
    // Block 3 is column 1, row 1 of the 2 by 2 grid, so source pixel (5, 5) appears at (261, 261).
    // Index 4 is past the end and is refused.
    EXPECT_TRUE(ZTVOffscreen::ShareBlock(same.get(), 3, source.get(), 0));
    EXPECT_FALSE(ZTVOffscreen::ShareBlock(same.get(), 4, source.get(), 0));
    EXPECT_EQ(imagetest::ReadPixel(*same, 261, 261), (std::vector<uint32_t>{200, 100}));
}

TEST_F(ImageTest, ResizeAndGrowMoveBlocks) {
    auto image = imagetest::Make(1, 1, 300, 300);
    imagetest::WritePixel(*image, 290, 290, {77});
    ASSERT_TRUE(image->Resize(260, 270));  // same block counts: every block stays
    EXPECT_TRUE(image->IsBlockAllocated(3));
    EXPECT_EQ(image->GetWidth(), 260);
    ASSERT_TRUE(image->Resize(600, 300));
    EXPECT_EQ(image->GetBlocksAcross(), 3);
    // The grid went from two columns to three, so the index changes from 1 * 2 + 1 = 3 to 1 * 3 +
    // 1 = 4.
    EXPECT_TRUE(image->IsBlockAllocated(4));  // (1, 1) moved to the new index

    auto grow = imagetest::Make(1, 1, 256, 256);
    imagetest::WritePixel(*grow, 3, 4, {9});
    SRect old;
    // Growing to the left adds whole blocks: reaching -10 prepends 256 columns. The out rectangle
    // tells where the old image now lies, so pixel (3, 4) is found at (259, 4).
    ASSERT_TRUE(grow->GrowToInclude({-10, 0, 100, 100}, old));
    EXPECT_EQ(grow->GetWidth(), 512);
    EXPECT_EQ(grow->GetBlocksAcross(), 2);
    EXPECT_EQ(old, (SRect{256, 0, 512, 256}));
    EXPECT_EQ(imagetest::ReadPixel(*grow, 259, 4), (std::vector<uint32_t>{9}));
    EXPECT_FALSE(grow->IsBlockClean(0));  // a new block
    SRect same;
    ASSERT_TRUE(grow->GrowToInclude({0, 0, 300, 10}, same));  // inside the last block column: width only
    EXPECT_EQ(grow->GetWidth(), 512);
    ASSERT_TRUE(grow->GrowToInclude({0, 0, 520, 10}, same));
    EXPECT_EQ(grow->GetWidth(), 520);
    EXPECT_EQ(grow->GetBlocksAcross(), 3);

    // While an accessor holds a lock, resizing and growing fail and freeing does nothing, even for
    // block 1, which the locked rectangle does not touch.
    ZTVOffscreenAccessor open(grow.get());
    ASSERT_TRUE(open.Lock(0, {0, 0, 1, 1}));
    EXPECT_FALSE(grow->Resize(10, 10));
    EXPECT_FALSE(grow->GrowToInclude({-1, 0, 1, 1}, same));
    grow->FreeAllBlockData();
    EXPECT_TRUE(grow->IsBlockAllocated(1));
    open.Unlock();
    grow->FreeAllBlockData();
    EXPECT_FALSE(grow->IsBlockAllocated(1));
}

// Growing inside the same grid makes no new block: only the margin marks tell that the new area of a
// clean block has to be drawn.
TEST_F(ImageTest, GrowingInsideTheGridMarksTheNewMarginOfCleanBlocks) {
    auto image = imagetest::Make(1, 1, 300, 200);
    ASSERT_TRUE(image->MarkRectClean(0, 0, 300, 200));
    ASSERT_TRUE(image->IsBlockClean(0));
    ASSERT_TRUE(image->IsBlockClean(1));
    SRect old;
    ASSERT_TRUE(image->GrowToInclude({0, 0, 500, 250}, old));
    EXPECT_EQ(old, (SRect{0, 0, 300, 200}));
    EXPECT_EQ(image->GetBlocksAcross(), 2);
    EXPECT_EQ(image->GetBlocksDown(), 1);
    EXPECT_FALSE(image->IsBlockClean(0)) << "the new rows below the old image";
    EXPECT_FALSE(image->IsBlockClean(1)) << "the new columns right of the old image";
    EXPECT_EQ(image->BlockUpdateRect(0), (SRect{0, 200, 256, 250}));
    // In block 1 the new columns 300 to 500 and the new rows 200 to 250 form an L shape. One
    // rectangle has to enclose both, so it also takes in the part that was clean.
    EXPECT_EQ(image->BlockUpdateRect(1), (SRect{256, 0, 500, 250}));  // both margins, in image positions
}

TEST_F(ImageTest, ReleasedBlockTableKeepsCountsAndAnswersEmpty) {
    auto image = imagetest::Make(17, 1, 600, 300);
    imagetest::WritePixel(*image, 1, 1, {1, 2});
    // The block records go but the size stays, so the count is still 3 * 2 = 6. Until the table is
    // rebuilt, even a write fetch returns null.
    image->ReleaseAllBlocks();
    EXPECT_EQ(image->GetBlockCount(), 6);
    SRect out;
    EXPECT_FALSE(image->GetDataBounds(out));
    ZTVOffscreenBlock::Hold held;
    EXPECT_EQ(image->GetBlockData(0, true, nullptr, held), nullptr);
    EXPECT_FALSE(image->AddUpdateRect(1, 1, 2, 2));
    image->MarkRectUpdated(0, 0, 600, 300);
    // Marking succeeds with no records to mark, yet the area is not reported as clean afterwards.
    EXPECT_TRUE(image->MarkRectClean(0, 0, 600, 300));
    EXPECT_FALSE(image->IsRectCleanAt(0, 0, 1, 1));
    EXPECT_FALSE(image->IsBlockAllocated(0));
    EXPECT_TRUE(imagetest::ReadPixel(*image, 1, 1).empty());

    // Resizing or growing a released table takes over no records and leaves every block absent.
    ASSERT_TRUE(image->Resize(900, 600));
    EXPECT_EQ(image->GetBlockCount(), 12);
    EXPECT_FALSE(image->IsBlockAllocated(0));
    imagetest::WritePixel(*image, 1, 1, {1, 2});
    image->ReleaseAllBlocks();
    SRect old;
    ASSERT_TRUE(image->GrowToInclude({-10, 0, 10, 10}, old));
    // The grid was 4 by 3 after the resize; one more column on the left makes 5 * 3 = 15.
    EXPECT_EQ(image->GetBlockCount(), 15);
    EXPECT_FALSE(image->GetDataBounds(old));
}

// A block dropped while this thread still has it mapped for writing: ending the mapping lowers its write
// count, so that a later release does not unlock the next data once more.
TEST_F(ImageTest, ReleasingADroppedBlockLowersItsWriteCount) {
    auto image = imagetest::Make(1, 1, 300, 300);
    {
        ZTVOffscreenAccessor writer(image.get());
        ASSERT_TRUE(writer.Lock(1, {0, 0, 10, 10}));
        // Asking for a pixel address is what maps the block and raises its write count to 1.
        ASSERT_TRUE(writer.PixelAddress(0, 0));
        EXPECT_EQ(image->BlockAt(0).GetWriteLocks(), 1);
        image->DiscardBlock(0);
        EXPECT_FALSE(image->IsBlockAllocated(0));
    }
    // The accessor's destructor has ended the mapping at this point, and the count drops to 0
    // although the data was discarded in between.
    EXPECT_EQ(image->BlockAt(0).GetWriteLocks(), 0);
    imagetest::WritePixel(*image, 3, 3, {8});
    EXPECT_EQ(image->BlockAt(0).GetWriteLocks(), 0);
    EXPECT_EQ(imagetest::ReadPixel(*image, 3, 3), (std::vector<uint32_t>{8}));
}
