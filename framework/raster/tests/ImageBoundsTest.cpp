#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTSwapMemoryBlock.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/ImageTestKit.h"

using namespace Zantor;
using imagetest::ImageTest;

namespace {

ZTSwapMemoryBlockCollector* CollectorOf(const ZTVOffscreenBlock& block) {
    return block.GetMemory() ? block.GetMemory()->GetUncompressed()->GetCollector() : nullptr;
}

} // namespace

// A reader holds a block that a clone shares; a writer of the same image then copies it. The reader's
// release must end its own lock on the shared state, not the writer's lock on the copy, which lies in
// another collector (four colour blocks fill one).
TEST_F(ImageTest, ReaderOfASharedBlockReleasesTheStateItLocked) {
    auto image = imagetest::Make(33, 1, 256 * 4, 256);
    for (int32_t b = 0; b < 4; ++b) imagetest::WritePixel(*image, 256 * b, 0, {200, 1, 2, 3, 0});
    auto clone = ZTVOffscreen::Clone(image);
    ZTSwapMemoryBlockCollector* shared = CollectorOf(clone->BlockAt(0));
    ASSERT_NE(shared, nullptr);

    ZTVOffscreenAccessor reader(image.get());
    ASSERT_EQ(reader.Lock(0, SRect{0, 0, 1, 1}), 1);
    ASSERT_EQ(reader.PixelAddress(0, 0), 1);
    ZTVOffscreenAccessor writer(image.get());
    ASSERT_EQ(writer.Lock(1, SRect{0, 0, 1, 1}), 1);
    ASSERT_EQ(writer.PixelAddress(0, 0), 1);
    *writer.AlphaAddress() = 7;
    ZTSwapMemoryBlockCollector* copied = CollectorOf(image->BlockAt(0));
    ASSERT_NE(image->BlockAt(0).GetMemory(), clone->BlockAt(0).GetMemory());
    ASSERT_NE(copied, shared);
    EXPECT_EQ(*reader.AlphaAddress(), 200);

    reader.Unlock();
    EXPECT_FALSE(shared->IsLocked()) << "the reader's lock on the shared state was never released";
    EXPECT_TRUE(copied->IsLocked()) << "the copy being written counts as unlocked";
    writer.Unlock();
    EXPECT_FALSE(copied->IsLocked());
    EXPECT_EQ(imagetest::ReadPixel(*image, 0, 0)[0], 7u);
    EXPECT_EQ(imagetest::ReadPixel(*clone, 0, 0)[0], 200u);
}

// The same across threads: one thread reads the block again and again while another clones the image
// and writes it, so that every write copies. At the end no collector is left locked.
TEST_F(ImageTest, ReadersAndCopyingWritersOnOtherThreadsLeaveNoLock) {
    auto image = imagetest::Make(33, 1, 256, 256);
    imagetest::WritePixel(*image, 0, 0, {1, 1, 2, 3, 0});
    imagetest::WritePixel(*image, 1, 0, {99, 1, 2, 3, 0});
    constexpr int kRounds = 300;
    std::atomic<bool> writing{true};
    std::atomic<int> wrongReads{0};
    std::thread readerThread([&] {
        while (writing.load()) {
            ZTVOffscreenAccessor reader(image.get());
            if (reader.Lock(0, SRect{1, 0, 2, 1}) != 1) continue;
            if (reader.PixelAddress(1, 0) == 1 && *reader.AlphaAddress() != 99) ++wrongReads;
            reader.Unlock();
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        auto clone = ZTVOffscreen::Clone(image);
        ZTVOffscreenAccessor writer(image.get());
        ASSERT_EQ(writer.Lock(1, SRect{0, 0, 1, 1}), 1);
        ASSERT_EQ(writer.PixelAddress(0, 0), 1);
        *writer.AlphaAddress() = uint8_t(round);
        writer.Unlock();
    }
    writing.store(false);
    readerThread.join();
    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_EQ(imagetest::ReadPixel(*image, 0, 0)[0], uint32_t(uint8_t(kRounds - 1)));
    EXPECT_FALSE(CollectorOf(image->BlockAt(0))->IsLocked());
    EXPECT_EQ(image->BlockAt(0).GetReadLocks(), 0);
    EXPECT_EQ(image->BlockAt(0).GetWriteLocks(), 0);
}

// A new image's layout has no block bytes: writes are refused rather than filled past the block.
TEST_F(ImageTest, ANewImageWithAnInitialColourRefusesWritesItHasNoBytesFor) {
    auto image = ZTVOffscreen::Create();
    image->SetSize(300, 10);
    ZTVInitColorData init;
    init.DoInitialize = 1;
    init.AlphaValue = 0xFFFFFFFF;
    image->SetInitColor(init);
    ZTVOffscreenAccessor writer(image.get());
    ASSERT_EQ(writer.Lock(1, SRect{0, 0, 1, 1}), 1);
    EXPECT_EQ(writer.PixelAddress(0, 0), 0);
    writer.Unlock();
    EXPECT_FALSE(image->IsBlockAllocated(0));
    std::vector<uint8_t> buffer(64, 0xAB);
    image->FillInitialColor(buffer.data());
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0xAB));
}

// Sizes from outside: a block table or pixel bytes that would not fit are refused before anything is
// allocated, and the image keeps its size and blocks.
TEST_F(ImageTest, SizesWhoseTableOrBytesDoNotFitAreRefused) {
    const struct {
        int32_t order, bytes, width, height;
    } refused[] = {
        {1, 1, INT32_MAX, INT32_MAX},       // the block count overflows 32 bits
        {1, 1, INT32_MAX, 256 * 255},       // a table of two thousand million blocks
        {1, 1, 1 << 20, 1 << 20},           // more blocks than the table takes
        {33, 4, 1 << 19, 1 << 19},          // blocks that fit, bytes that do not
        {0, 0, INT32_MAX - 1, INT32_MAX},   // one-bit layout
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.order << " " << c.bytes << " " << c.width << "x" << c.height);
        auto image = imagetest::Make(33, 1, 300, 300);
        imagetest::WritePixel(*image, 10, 10, {255, 1, 2, 3, 0});
        const ZTVBlockDataLayout before = image->GetLayout();
        if (c.bytes != 0) {
            EXPECT_FALSE(ZTVOffscreen::CanHoldSize(c.width, c.height, c.order, c.bytes));
        }
        try {
            if (c.bytes == 0)
                image->InitBinary(c.width, c.height, 1);
            else
                image->InitKind(c.width, c.height, c.bytes, c.order);
            ADD_FAILURE() << "the size was taken";
        } catch (const ZTAllocException& e) {
            EXPECT_EQ(e.GetCode(), 400);
        }
        EXPECT_EQ(image->GetWidth(), 300);
        EXPECT_EQ(image->GetHeight(), 300);
        EXPECT_EQ(image->GetBlockCount(), 4);
        EXPECT_TRUE(image->GetLayout() == before);
        EXPECT_EQ(imagetest::ReadPixel(*image, 10, 10), (std::vector<uint32_t>{255, 1, 2, 3, 0}));
        if (c.order == 33 && c.bytes == 1) {
            EXPECT_THROW(image->SetSize(c.width, c.height), ZTAllocException);
            EXPECT_THROW(image->Resize(c.width, c.height), ZTAllocException);
            EXPECT_EQ(image->GetWidth(), 300);
        }
        SRect out;
        EXPECT_FALSE(image->GrowToInclude(SRect{0, 0, c.width, c.height}, out));
        EXPECT_FALSE(image->GrowToInclude(SRect{INT32_MIN, INT32_MIN, 1, 1}, out));
        EXPECT_EQ(image->GetWidth(), 300);
    }
    auto image = imagetest::Make(1, 1, 1, 1);
    EXPECT_FALSE(ZTVOffscreen::CanHoldSize(256 * 2048 + 1, 256 * 2048, 1, 1));
    EXPECT_THROW(image->SetSize(256 * 2048 + 1, 256 * 2048), ZTAllocException);
    EXPECT_TRUE(ZTVOffscreen::CanHoldSize(256 * 64, 256 * 64, 1, 1));
    image->SetSize(256 * 64, 256 * 64);
    EXPECT_EQ(image->GetBlockCount(), 64 * 64);
}
