/*
 * Checks how 256 x 256 pixel blocks are laid out, track their changed area, travel through streams
 * as chunks, and share, compact or release their memory. A layout built from a channel order and a
 * bit depth fixes a block's byte size. The fixture's helpers fill such a block from a seed, write
 * it as a chunk and compare what is read back against the same seed. Tests that store pixels need
 * the process-wide swap memory the fixture sets up; layouts, change tracking and bit packing run
 * without it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/raster/SVOffscreenOpenRect.h"
#include "framework/raster/ZTCompressedMemoryStream.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTSwapMemoryBlock.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"
#include "framework/raster/ZTVBlockDataLayout.h"
#include "framework/raster/ZTVInitColorData.h"
#include "framework/raster/ZTVOffscreenBlock.h"
#include "framework/raster/ZTZLib.h"
#include "framework/raster/tests/SwapTestKit.h"

using namespace Zantor;
using namespace swaptest;

namespace {

using SM = ZTSwapCompressedMemoryAllocator;

ZTVBlockDataLayout Layout(int32_t order, int32_t bits) {
    ZTVBlockDataLayout layout;
    ZTVBlockDataLayout::Init(layout, order, bits);
    return layout;
}

// The process-wide swap memory, set up in the test's data root.
class BlockStorage : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so TerminateSwapMemory
    // can follow a set-up that stopped half way.
    void SetUp() override {
        ASSERT_TRUE(InitializeSwapMemory());
        MakeBase("swap");
        ASSERT_TRUE(SetUpSwapMemory(GetSwapMemory(), int64_t(1) << 32, Folders({"C:\\swap"}), 1 << 22,
                                    int64_t(1) << 30, Guid(), 2, 1));
    }
    void TearDown() override { TerminateSwapMemory(); }

    // The stream is left where writing ended, so a reader has to seek to 0 first.
    struct Chunk {
        std::shared_ptr<ZTDataStream> data = std::make_shared<ZTDataStream>();
        uint32_t length = 0, checksum = 0;
    };

    static Chunk Write(ZTVOffscreenBlock& block, uint32_t index) {
        Chunk chunk;
        ZTExportStream out(chunk.data);
        block.WriteChunk(out, index, chunk.length, chunk.checksum);
        return chunk;
    }

    // The block has just been laid out and owns no memory, so LockWrite must report created as 1;
    // created starts at 0 to show that the call set it. The block is returned unlocked.
    static ZTVOffscreenBlock Filled(const ZTVBlockDataLayout& layout, uint32_t seed, bool compressible) {
        ZTVOffscreenBlock block;
        block.InitFromLayout(layout);
        int32_t created = 0;
        ZTVOffscreenBlock::Hold held;
        uint8_t* p = block.LockWrite(created, held);
        EXPECT_EQ(created, 1);
        Fill(p, size_t(block.GetDataSize()), seed, compressible);
        block.UnlockWrite(held);
        return block;
    }

    // A null from LockRead counts as a mismatch and leaves nothing to unlock; the && keeps Holds
    // from seeing the null pointer.
    static bool BlockHolds(ZTVOffscreenBlock& block, uint32_t seed, bool compressible) {
        ZTVOffscreenBlock::Hold held;
        const uint8_t* p = block.LockRead(held);
        const bool same = p && Holds(p, size_t(block.GetDataSize()), seed, compressible);
        if (p) block.UnlockRead(held);
        return same;
    }

    // A chunk written by hand, to say what no writer would.
    static std::shared_ptr<ZTDataStream> HandChunk(uint32_t index, uint32_t dataSize, uint32_t width, uint32_t height,
                                                   const std::vector<uint8_t>* data) {
        // The chunk form in big-endian words: a length, the begin marker, index, data size, width,
        // height, a has-data flag, then the byte count and bytes if there are any, and the end
        // marker. A marker is its character count followed by two bytes per character, so
        // BlockDataBeginChunk takes 4 + 19 * 2 = 42 bytes.
        auto stream = std::make_shared<ZTDataStream>();
        ZTExportStream out(stream);
        auto marker = [&](const char* text) {
            out.WriteUInt32BE(uint32_t(std::strlen(text)));
            for (const char* c = text; *c; ++c) out.WriteUInt16BE(uint16_t(*c));
        };
        // The length word stays 0, unlike the one WriteChunk fills in; ReadChunk still accepts
        // such a chunk if the rest is right, as the end of DamagedChunksKeepNothing shows.
        out.WriteUInt32BE(0);
        marker("BlockDataBeginChunk");
        for (uint32_t v : {index, dataSize, width, height, data ? 1u : 0u}) out.WriteUInt32BE(v);
        if (data) {
            out.WriteUInt32BE(uint32_t(data->size()));
            out.WriteBytes(data->data(), int64_t(data->size()));
        }
        marker("BlockDataEndChunk");
        return stream;
    }
};

} // namespace

TEST(BlockDataLayout, FieldsFollowOrderAndDepth) {
    const ZTVBlockDataLayout bits = Layout(17, 1);
    EXPECT_EQ(bits.ChannelBytes, 1);
    EXPECT_EQ(bits.ChannelImageCount, 1);
    EXPECT_EQ(bits.PixelBytes, 1);
    // One bit per pixel makes a row of 256 pixels 32 bytes and a plane 32 * 256 = 8192; the alpha
    // and image planes together give the 16384 below.
    EXPECT_EQ(bits.OffsetAlphaRowBytes, 32);
    EXPECT_EQ(bits.OffsetImageRowBytes, 32);
    EXPECT_EQ(bits.OffsetImageBlockBytes, 8192);
    EXPECT_EQ(bits.OffsetImageBlock, 65536);
    EXPECT_EQ(bits.IsBitmap, 1);
    EXPECT_EQ(ZTVBlockDataLayout::BlockBytes(bits), 16384);

    const ZTVBlockDataLayout alpha = Layout(1, 8);
    EXPECT_EQ(alpha.OffsetImageBlockBytes | alpha.OffsetImageRowBytes | alpha.OffsetImagePixelBytes |
                  alpha.OffsetImageBlock | alpha.ChannelImageCount,
              0);
    EXPECT_EQ(ZTVBlockDataLayout::BlockBytes(alpha), 65536);
    EXPECT_EQ(ZTVBlockDataLayout::BlockBytes(Layout(1, 1)), 8192);
    // Order 16 is stored as 17, so ChannelOrder need not equal the number passed to Init.
    EXPECT_EQ(Layout(16, 8).ChannelOrder, 17);
    EXPECT_EQ(ZTVBlockDataLayout::BlockBytes(Layout(17, 8)), 131072);
    const ZTVBlockDataLayout colour = Layout(33, 8);
    EXPECT_EQ(colour.PixelBytes, 5);
    EXPECT_EQ(colour.OffsetImagePixelBytes, 4);
    EXPECT_EQ(ZTVBlockDataLayout::BlockBytes(colour), 327680);
    EXPECT_EQ(ZTVBlockDataLayout::BlockBytes(Layout(65, 32)), ZTVBlockDataLayout::kMaxBlockBytes);

    // The reset layout has order 1 like the alpha layout above, yet its block size is 0 and not
    // 65536, so the order alone does not tell whether a layout has been set.
    ZTVBlockDataLayout reset = colour;
    ZTVBlockDataLayout::Reset(reset);
    EXPECT_EQ(reset, ZTVBlockDataLayout());
    EXPECT_EQ(reset.ChannelOrder, 1);
    EXPECT_EQ(ZTVBlockDataLayout::BlockBytes(reset), 0);
}

TEST(OffscreenBlock, ChangedRectanglesMoveBetweenClearPartialAndFull) {
    ZTVOffscreenBlock block;
    block.InitFromLayout(Layout(17, 8));
    // No state bit set stands for full: the whole block counts as changed.
    EXPECT_EQ(block.GetFlags() & ZTVOffscreenBlock::kStateMask, 0u);
    EXPECT_EQ(block.GetChangedRect(), (SRect{0, 0, 256, 256}));

    block.MarkClear();
    const int32_t count = block.GetChangeCount();
    block.MarkClear();
    EXPECT_EQ(block.GetChangeCount(), count);  // already clear: no change
    EXPECT_TRUE(block.IsClear());
    EXPECT_TRUE(block.IsOutside(0, 0, 256, 256));

    block.AddChangedRect(10, 10, 20, 20);
    block.AddChangedRect(30, 5, 40, 15);
    EXPECT_TRUE(block.TestFlags(ZTVOffscreenBlock::kPartial));
    // The partial state keeps one rectangle around both additions: left min(10, 30), top min(10,
    // 5), right max(20, 40), bottom max(20, 15). A pixel that neither call covered, such as (25,
    // 18), now counts as changed too.
    EXPECT_EQ(block.GetChangedRect(), (SRect{10, 5, 40, 20}));
    // Two additions raise the count once, so it does not tell how often the rectangle grew.
    EXPECT_EQ(block.GetChangeCount(), count + 1);
    // Right and bottom are exclusive: column 40 is the first one outside, (39, 19) the last pixel
    // inside.
    EXPECT_TRUE(block.IsOutside(40, 0, 50, 50));
    EXPECT_FALSE(block.IsOutside(39, 19, 50, 50));

    // A rectangle past the edges is cut to the block; as it then covers every pixel, partial gives
    // way to full.
    block.AddChangedRect(-5, -5, 300, 300);
    EXPECT_EQ(block.GetFlags() & ZTVOffscreenBlock::kStateMask, 0u);
    EXPECT_EQ(block.GetChangedRect(), (SRect{0, 0, 256, 256}));

    block.MarkClear();
    EXPECT_EQ(block.GetChangeCount(), count + 2);
    block.AddChangedRect(0, 0, 256, 256);
    EXPECT_EQ(block.GetFlags() & ZTVOffscreenBlock::kStateMask, 0u);
}

TEST(OffscreenBlock, BitPlanesPackMostSignificantBitFirst) {
    const uint8_t bytes[8] = {255, 0, 128, 127, 200, 0, 0, 1};
    uint8_t packed = 0;
    // The cut lies between 127 and 128: 255, 128 and 200 set places 0, 2 and 4, which gives
    // 10101000 or 0xA8, while 127 and 1 give 0.
    PackBitmapPlane(8, bytes, &packed);
    EXPECT_EQ(packed, 0xA8);
    uint8_t expanded[8] = {};
    ExpandBitmapPlane(&packed, 8, expanded);
    // Expanding yields 0 or 255, so going to bits and back loses the levels in between: 200
    // returns as 255 and 127 as 0.
    EXPECT_EQ(std::vector<uint8_t>(expanded, expanded + 8), (std::vector<uint8_t>{255, 0, 255, 0, 255, 0, 0, 0}));
    const uint8_t zeros[8] = {}, ones[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    PackBitmapPlane(8, zeros, &packed);
    EXPECT_EQ(packed, 0);
    PackBitmapPlane(8, ones, &packed);
    EXPECT_EQ(packed, 255);
}

TEST(OffscreenBlock, SmallRecords) {
    ZTVInitColorData colour{1, 0xFFFFFFFF, {1, 2, 3, 4}};
    colour.ImageValues.reserve(16);
    ZTVInitColorData::Reset(colour);
    EXPECT_EQ(colour.DoInitialize, 0);
    EXPECT_EQ(colour.AlphaValue, 0u);
    EXPECT_TRUE(colour.ImageValues.empty());
    EXPECT_GE(colour.ImageValues.capacity(), 16u);
    const auto open = SVOffscreenOpenRect::Make(nullptr, 1, 0, 256, 512, 768, 42);
    EXPECT_EQ(open.mode, 1);
    EXPECT_EQ(open.bottom, 768);
    EXPECT_EQ(open.thread, 42u);
}

TEST_F(BlockStorage, AChunkWithoutDataIs104BytesAndReadsBackFull) {
    ZTVOffscreenBlock block;
    block.InitFromLayout(Layout(17, 8));
    block.MarkClear();
    Chunk chunk = Write(block, 3);
    // 4 for the length, 42 for the begin marker, 20 for the five fields and 4 + 17 * 2 = 38 for
    // the end marker.
    EXPECT_EQ(chunk.length, 104u);
    EXPECT_EQ(chunk.checksum, 0u);
    EXPECT_EQ(chunk.data->GetSize(), 104);
    chunk.data->Seek(0);
    ZTImportStream in(chunk.data);
    EXPECT_EQ(in.ReadUInt32BE(), 104u);
    in.Seek(0);
    ZTVOffscreenBlock back;
    back.InitFromLayout(Layout(17, 8));
    // Marked clear first, because a freshly laid out block is already full and the state check
    // below would prove nothing.
    back.MarkClear();
    int32_t error = 5;
    back.ReadChunk(in, 3, 0, error);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(back.HasMemory());
    EXPECT_EQ(back.GetFlags() & ZTVOffscreenBlock::kStateMask, 0u);
    EXPECT_EQ(in.GetPosition(), 104);
}

TEST_F(BlockStorage, AChunkOfAnotherBlockLeavesStreamAndBlockAlone) {
    ZTVOffscreenBlock block = Filled(Layout(17, 8), 1, true);
    Chunk chunk = Write(block, 7);
    chunk.data->Seek(0);
    ZTImportStream in(chunk.data);
    ZTVOffscreenBlock other;
    other.InitFromLayout(Layout(17, 8));
    other.MarkClear();
    int32_t error = 0;
    // An index that does not match is no error: the stream goes back to the start of the chunk, so
    // a caller can still read it as block 7.
    other.ReadChunk(in, 8, 0, error);
    EXPECT_EQ(in.GetPosition(), 0);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(other.IsClear());
    EXPECT_FALSE(other.HasMemory());
}

TEST_F(BlockStorage, ChunksRoundTripAndTheChecksumGuardsThem) {
    for (bool compressible : {true, false}) {
        ZTVOffscreenBlock block = Filled(Layout(33, 8), 9, compressible);
        Chunk chunk = Write(block, 2);
        EXPECT_EQ(chunk.length, uint32_t(chunk.data->GetSize()));
        EXPECT_NE(chunk.checksum, 0u);

        chunk.data->Seek(0);
        ZTImportStream in(chunk.data);
        ZTVOffscreenBlock back;
        back.InitFromLayout(Layout(33, 8));
        int32_t error = 0;
        back.ReadChunk(in, 2, chunk.checksum, error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(in.GetPosition(), int64_t(chunk.length));
        EXPECT_EQ(back.HasCompressedCopy(), compressible);  // a worthwhile form stays compressed
        EXPECT_TRUE(BlockHolds(back, 9, compressible));

        in.Seek(0);
        // The same chunk with a checksum off by one turns error from 0 to 1 and leaves a full
        // block without memory.
        ZTVOffscreenBlock wrong;
        wrong.InitFromLayout(Layout(33, 8));
        wrong.ReadChunk(in, 2, chunk.checksum + 1, error);
        EXPECT_EQ(error, 1);
        EXPECT_FALSE(wrong.HasMemory());
        EXPECT_EQ(wrong.GetFlags() & ZTVOffscreenBlock::kStateMask, 0u);
    }
}

// Sizes that do not fit the image, lengths beyond a block's form and forms that do not expand to exactly one
// block are damage: nothing is kept, and the next chunk is still found.
TEST_F(BlockStorage, DamagedChunksKeepNothing) {
    const int32_t size = 131072;
    std::vector<uint8_t> raw(size_t(size), 7);
    auto good = ZTCompressedMemoryStream::Create(CompressedCapacity(size));
    ZTZLib zlib;
    uint32_t capacity = uint32_t(good->GetCapacity()), length = 0;
    zlib.CompressInto(raw.data(), uint32_t(size), &length, false, good->GetData(), &capacity, nullptr, 0);
    const std::vector<uint8_t> form(good->GetData(), good->GetData() + length);
    std::vector<uint8_t> shortForm(form);
    std::vector<uint8_t> tooLong(size_t(CompressedCapacity(size)) + 1, 0);
    // A sound form that expands to 65536 bytes, half of what the block needs, so the mismatch
    // shows up only in the expanded size.
    std::vector<uint8_t> other(size_t(size / 2), 7);
    std::vector<uint8_t> halfForm(size_t(CompressedCapacity(size / 2)));
    capacity = uint32_t(halfForm.size());
    uint8_t* halfBuffer = static_cast<uint8_t*>(ZTAllocator::AllocateVirtual(ZTAllocator::GetDefault(), capacity));
    halfBuffer = zlib.CompressInto(other.data(), uint32_t(other.size()), &length, false, halfBuffer, &capacity, nullptr, 0);
    halfForm.assign(halfBuffer, halfBuffer + length);
    ZTAllocator::Free(halfBuffer);
    std::vector<uint8_t> damaged(form);
    damaged[damaged.size() - 3] ^= 0x10;

    // The accepted combination is 131072 bytes at 256 x 256 with form as the data. The first six
    // rows change one of these four values each, and the last shows that the data size is checked
    // even when no data follows.
    struct Case {
        const char* what;
        uint32_t dataSize, width, height;
        const std::vector<uint8_t>* data;
    } cases[] = {{"width", uint32_t(size), 255, 256, &form},       {"height", uint32_t(size), 256, 512, &form},
                 {"data size", uint32_t(size) * 2, 256, 256, &form}, {"length", uint32_t(size), 256, 256, &tooLong},
                 {"half a block", uint32_t(size), 256, 256, &halfForm}, {"bits", uint32_t(size), 256, 256, &damaged},
                 {"no data, bad size", 9, 256, 256, nullptr}};
    for (const Case& c : cases) {
        auto stream = HandChunk(4, c.dataSize, c.width, c.height, c.data);
        const int64_t end = stream->GetSize();
        {
            ZTExportStream out(stream);
            // Chunk 5 goes right behind the bad one, and the inner scope ends its writer before
            // the stream is read.
            out.Seek(end);
            ZTVOffscreenBlock next;
            next.InitFromLayout(Layout(17, 8));
            uint32_t l, s;
            next.WriteChunk(out, 5, l, s);
        }
        stream->Seek(0);
        ZTImportStream in(stream);
        ZTVOffscreenBlock block;
        block.InitFromLayout(Layout(17, 8));
        int32_t error = 0;
        block.ReadChunk(in, 4, 0, error);  // no checksum to catch it
        EXPECT_EQ(error, 1) << c.what;
        EXPECT_FALSE(block.HasMemory()) << c.what;
        // The layout survives the failed read, and the stream then stands behind the bad chunk,
        // where chunk 5 begins.
        EXPECT_EQ(block.GetDataSize(), size) << c.what;
        EXPECT_EQ(in.GetPosition(), end) << c.what;
        ZTVOffscreenBlock next;
        next.ReadChunk(in, 5, 0, error);
        EXPECT_EQ(error, 0) << c.what;
    }
    // The same hand-made frame with the good form is accepted, so the errors above come from the
    // changed values.
    auto fine = HandChunk(4, uint32_t(size), 256, 256, &form);
    fine->Seek(0);
    ZTImportStream in(fine);
    ZTVOffscreenBlock block;
    block.InitFromLayout(Layout(17, 8));
    int32_t error = 0;
    block.ReadChunk(in, 4, 0, error);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(block.HasMemory());
}

TEST_F(BlockStorage, AChunkLongerThanTheStreamIsAReadPastTheEnd) {
    std::vector<uint8_t> data(100, 1);
    auto stream = HandChunk(0, 131072, 256, 256, &data);
    // The whole chunk is 104 + 4 + 100 = 208 bytes, with its data at 70 to 169. Cutting 60 leaves
    // 148, which removes the 38-byte end marker and the last 22 data bytes.
    ZTData cut(stream->GetBytes(), int32_t(stream->GetSize() - 60));  // inside the data
    auto shorter = std::make_shared<ZTDataStream>();
    shorter->SwapData(cut);
    ZTImportStream in(shorter);
    ZTVOffscreenBlock block;
    block.InitFromLayout(Layout(17, 8));
    int32_t error = 0;
    EXPECT_EQ(Code([&] { block.ReadChunk(in, 0, 0, error); }), 1);
}

TEST_F(BlockStorage, OneBitBlocksTravelAsBytes) {
    const ZTVBlockDataLayout bits = Layout(17, 1);
    ZTVOffscreenBlock block = Filled(bits, 12, false);
    Chunk chunk;
    ZTExportStream out(chunk.data);
    ZTVOffscreenBlock::WriteBitmapChunk(out, 0, chunk.length, chunk.checksum, bits, block);
    // The writer is still in scope while the chunk is read, unlike the one in Write, so it is
    // flushed by hand.
    out.Flush();
    chunk.data->Seek(0);
    ZTImportStream in(chunk.data);
    // Skips the length, the marker's character count, its 19 two-byte characters and the index.
    // The size behind them is eight times the block's own 16384 bytes, one byte for each bit.
    in.Seek(4 + 4 + 38 + 4);
    EXPECT_EQ(in.ReadUInt32BE(), 131072u);  // the data size of the byte layout
    in.Seek(0);
    ZTVOffscreenBlock back;
    back.InitFromLayout(bits);
    int32_t error = 0;
    ZTVOffscreenBlock::ReadBitmapChunk(in, 0, chunk.checksum, error, bits, back);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(back.GetDataSize(), 16384);
    EXPECT_TRUE(BlockHolds(back, 12, false));
}

TEST_F(BlockStorage, SharedMemoryIsCopiedBeforeAWrite) {
    ZTVOffscreenBlock a = Filled(Layout(17, 8), 20, true);
    ZTVOffscreenBlock b;
    b.InitFromLayout(Layout(17, 8));
    ZTVOffscreenBlock::ShareFrom(b, a, true);
    EXPECT_EQ(a.GetMemory(), b.GetMemory());
    // Starts at 1 so that the 0 below must come from LockWrite: taking a private copy of shared
    // memory does not count as creating it.
    int32_t created = 1;
    ZTVOffscreenBlock::Hold held;
    uint8_t* p = b.LockWrite(created, held);
    EXPECT_EQ(created, 0);
    EXPECT_NE(a.GetMemory(), b.GetMemory());
    p[0] ^= 0xFF;
    b.UnlockWrite(held);
    EXPECT_TRUE(BlockHolds(a, 20, true));
    EXPECT_FALSE(BlockHolds(b, 20, true));

    ZTVOffscreenBlock moved;
    // The target was never given a layout; it takes over the source's along with the memory, hence
    // the 131072 below.
    ZTVOffscreenBlock::MoveTo(moved, a);
    EXPECT_FALSE(a.HasMemory());
    EXPECT_TRUE(BlockHolds(moved, 20, true));
    EXPECT_EQ(moved.GetDataSize(), 131072);
}

// Writers still write through the addresses they were given: the block's state lives and stays locked
// until each has released what it locked.
TEST_F(BlockStorage, ReleasingMemoryLeavesWritersTheirLocks) {
    ZTVOffscreenBlock block = Filled(Layout(17, 8), 30, false);
    int32_t created = 0;
    ZTVOffscreenBlock::Hold first, second;
    block.LockWrite(created, first);
    block.LockWrite(created, second);
    auto plain = block.GetMemory()->GetUncompressed();
    // Fetched before the release, since the block has no memory to ask afterwards.
    ZTSwapMemoryBlockCollector* collector = plain->GetCollector();
    EXPECT_EQ(collector->GetLockCount(), 2);
    const int32_t count = block.GetChangeCount();
    block.ReleaseMemory();
    EXPECT_FALSE(block.HasMemory());
    EXPECT_EQ(block.GetChangeCount(), count + 1);
    EXPECT_EQ(collector->GetLockCount(), 2);
    // The block has already let go of its memory, so the Hold has to carry what this unlock
    // releases; each one gives back a single lock.
    block.UnlockWrite(first);
    EXPECT_EQ(collector->GetLockCount(), 1);
    block.UnlockWrite(second);
    EXPECT_FALSE(collector->IsLocked());
    EXPECT_EQ(block.GetWriteLocks(), 0);
}

TEST_F(BlockStorage, CompactKeepsACompressedCopyAndCanDropThePlainOne) {
    ZTVOffscreenBlock block = Filled(Layout(33, 8), 40, true);
    block.Compact(false);
    EXPECT_TRUE(block.HasCompressedCopy());
    EXPECT_TRUE(block.GetMemory()->GetUncompressed());
    // With true the plain form goes and the compressed one is all that is left, so the next Touch
    // has to expand it.
    block.Compact(true);
    EXPECT_FALSE(block.GetMemory()->GetUncompressed());
    block.Touch(false);
    EXPECT_TRUE(block.GetMemory()->GetUncompressed());
    EXPECT_TRUE(block.HasCompressedCopy());
    // Touch(false) keeps both forms, while Touch(true) drops the compressed one; the pixels must
    // come through the whole cycle unchanged.
    block.Touch(true);
    EXPECT_FALSE(block.HasCompressedCopy());
    EXPECT_TRUE(BlockHolds(block, 40, true));
}
