/*
 * Checks the allocator that keeps a memory block as plain bytes, as a zlib form or as both,
 * together with the stream that carries such a form and the compressor that makes it. The cases
 * fill a block from a seed under a writing lock, push it through compression, dropping, storing or
 * reclaiming, then compare the bytes with the same seed's pattern. Each lock has to be matched by
 * an unlock on the same state. The cases about the process-wide instance share one counted object,
 * so each has to terminate as often as it initialised or the next finds an instance already there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "framework/raster/ZTCompressedMemoryStream.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/raster/ZTSwapAllocator.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTSwapMemoryBlock.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"
#include "framework/raster/ZTSwapMemoryBlockCollectorContainer.h"
#include "framework/raster/ZTSwapVirtualMemoryPool.h"
#include "framework/raster/ZTZLib.h"
#include "framework/raster/ZTZLibSwapCompressor.h"
#include "framework/raster/tests/SwapTestKit.h"

using namespace Zantor;
using namespace swaptest;

namespace {

using Memory = std::shared_ptr<ZTSwapCompressedMemoryAllocator>;
using State = ZTSwapCompressedMemoryAllocator::StateRef;
using SM = ZTSwapCompressedMemoryAllocator;

// Equals 40 granules of 8192 bytes, and a quarter of the 1310720-byte collector that the
// process-wide instance reports.
constexpr int32_t kBlock = 327680;

// The defaults leave ample room (4 GiB), so blocks move only when a case asks for it; the
// reclaiming case passes small limits instead. A failed set-up is recorded as a test failure, but
// the memory is still returned.
Memory MakeMemory(int64_t limit = int64_t(1) << 32, int64_t usageLimit = SM::kPoolUsageLimit) {
    MakeBase("swap");
    Memory memory = SM::Create(SM::kCollectorBytes);
    EXPECT_TRUE(SetUpSwapMemory(memory, limit, Folders({"C:\\swap"}), 1 << 22, int64_t(1) << 30, Guid(), 4, 1,
                                usageLimit));
    return memory;
}

// Filling goes through a writing lock, so the state comes back unlocked with only a plain copy.
// Checks must pass the same seed and compressible flag, since together they determine the expected
// bytes.
State NewState(const Memory& memory, uint32_t seed, bool compressible, int32_t size = kBlock) {
    State state;
    SM::CreateBlockState(state, memory, size);
    uint8_t* p = SM::Lock(state, false);
    Fill(p, size_t(size), seed, compressible);
    SM::Unlock(state);
    return state;
}

// Reads through CopyOut, which leaves the state's set of copies as it was. Use this rather than
// LockedHolds when a case goes on to check which copies exist.
bool StateHolds(const State& state, uint32_t seed, bool compressible) {
    std::vector<uint8_t> out(size_t(state->GetUncompressedSize()));
    SM::CopyOut(state, out.data());
    return Holds(out.data(), out.size(), seed, compressible);
}

// Reads through a lock, which brings the plain copy back if it was dropped and makes it the
// current one. With readOnly false it also discards the compressed copy, even though nothing is
// written here.
bool LockedHolds(const State& state, uint32_t seed, bool compressible, bool readOnly = true) {
    const uint8_t* p = SM::Lock(state, readOnly);
    const bool same = Holds(p, size_t(state->GetUncompressedSize()), seed, compressible);
    SM::Unlock(state);
    return same;
}

// The length passed to Compress works both ways: it enters as the room available and leaves as the
// bytes used, so the stream's length can only be set afterwards.
std::shared_ptr<ZTCompressedMemoryStream> FormOf(const std::vector<uint8_t>& raw, int32_t level = 1) {
    auto stream = ZTCompressedMemoryStream::Create(CompressedCapacity(int32_t(raw.size())));
    auto compressor = ZTZLibSwapCompressor::Create(level, 1 << 16);
    uint32_t length = uint32_t(stream->GetCapacity());
    compressor->Compress(stream->GetData(), length, raw.data(), uint32_t(raw.size()));
    stream->SetLength(int32_t(length));
    stream->SetUncompressedSize(int32_t(raw.size()));
    return stream;
}

std::vector<uint8_t> Raw(size_t n, uint32_t seed, bool compressible) {
    std::vector<uint8_t> raw(n);
    Fill(raw.data(), n, seed, compressible);
    return raw;
}

} // namespace

// Sizes count in whole granules of 8192 bytes, rounded up. Of 40 granules, 253952 bytes take 31
// and are kept; one byte more takes 32, which saves exactly a fifth and is refused. A one-granule
// block can never save anything, so even a one-byte form of 8192 bytes is refused.
TEST(CompressedSwapMemory, ACopyIsKeptOnlyWhenItSavesAFifthOfTheGranules) {
    struct Case {
        int64_t compressed, raw;
        bool kept;
    } cases[] = {{253952, 327680, true}, {253953, 327680, false}, {1, 8192, false},       {8192, 8192, false},
                 {49152, 65536, true},   {49153, 65536, false},  {1, 16384, true},       {8193, 16384, false}};
    for (const Case& c : cases) EXPECT_EQ(SM::IsWorthKeeping(c.compressed, c.raw), c.kept) << c.compressed << "/" << c.raw;
}

TEST(CompressedMemoryStream, CapacityBoundsEveryWrite) {
    auto stream = ZTCompressedMemoryStream::Create(16);
    // SetLength answers the length asked for even when it refuses it, so a caller has to read
    // GetLength to learn whether it took effect.
    EXPECT_EQ(stream->SetLength(17), 17);
    EXPECT_EQ(stream->GetLength(), 0);
    EXPECT_EQ(stream->SetLength(16), 16);
    EXPECT_EQ(stream->GetLength(), 16);
    // A null source is ignored without an error, even with a size beyond the capacity.
    stream->Assign(nullptr, 100, 5);
    EXPECT_EQ(stream->GetLength(), 16);
    const uint8_t bytes[17] = {};
    EXPECT_EQ(Code([&] { stream->Assign(bytes, 17, 5); }), 400);

    ZTData data;
    data.Assign(bytes, 17);
    auto source = std::make_shared<ZTDataStream>();
    source->SwapData(data);
    ZTImportStream in(source);
    // The refusal must come before anything is read: the source holds 17 bytes, and the next read
    // of 16 succeeds only if this one consumed none.
    EXPECT_EQ(Code([&] { stream->ReadFrom(in, 17, 1); }), 400);
    stream->ReadFrom(in, 16, 99);
    EXPECT_EQ(stream->GetLength(), 16);
    EXPECT_EQ(stream->GetUncompressedSize(), 99);
    EXPECT_EQ(Code([&] { stream->ReadFrom(in, 2, 1); }), 1);  // one byte left in the source
}

// Three times the size is not enough for tiny blocks: 3 bytes would get 9, while the form of "abc"
// in the next case takes 15.
TEST(CompressedMemoryStream, CapacityHoldsTheLargestFormEvenForTinyBlocks) {
    EXPECT_EQ(CompressedCapacity(327680), 3 * 327680);
    for (int32_t n : {0, 1, 3, 7}) EXPECT_GE(uint32_t(CompressedCapacity(n)), ZTZLib::GetCompressBound(uint32_t(n)));
}

// The form is a 4-byte little-endian length, here 0x0B = 11, followed by that many bytes of zlib
// stream, which gives 4 + 11 = 15.
TEST(ZLibSwapCompressor, TheFormOfAbc) {
    auto compressor = ZTZLibSwapCompressor::Create(-1, 3 * 1310720);
    std::vector<uint8_t> out(size_t(CompressedCapacity(3)));
    uint32_t length = uint32_t(out.size());
    compressor->Compress(out.data(), length, "abc", 3);
    ASSERT_EQ(length, 15u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{0x0B, 0, 0, 0}));
    char back[3] = {};
    compressor->Decompress(back, 3, out.data(), length);
    EXPECT_EQ(std::string(back, 3), "abc");
    uint32_t small = 9;
    EXPECT_EQ(Code([&] { compressor->Compress(out.data(), small, "abc", 3); }), 400);
}

TEST(CompressedSwapMemory, CopiesFollowLocksAndCompression) {
    Memory memory = MakeMemory();
    State state = NewState(memory, 4, true);
    EXPECT_TRUE(state->GetUncompressed());
    EXPECT_FALSE(state->GetCompressed());

    // With false the compressed copy is only made ready beside the plain one, which stays current.
    // With true, below, the compressed copy becomes the current one.
    SM::Compress(state, false);
    ASSERT_TRUE(SM::HasCompressedCopy(state));
    EXPECT_FALSE(state->IsCompressedCurrent());
    EXPECT_TRUE(LockedHolds(state, 4, true));
    EXPECT_TRUE(state->GetCompressed());

    SM::Compress(state, true);
    EXPECT_TRUE(state->IsCompressedCurrent());
    EXPECT_EQ(state->GetUncompressed()->GetFlags(), 0u);  // the stale plain copy is never written out
    // A reading lock makes the plain copy current again but keeps the compressed one, because the
    // contents have not changed.
    EXPECT_TRUE(LockedHolds(state, 4, true));
    EXPECT_TRUE(state->GetUncompressed() && state->GetCompressed());
    EXPECT_FALSE(state->IsCompressedCurrent());

    SM::Compress(state, true);
    EXPECT_TRUE(LockedHolds(state, 4, true, false));  // a writing lock leaves only the plain copy
    EXPECT_TRUE(state->GetUncompressed());
    EXPECT_FALSE(state->GetCompressed());

    SM::Compress(state, false);
    // Dropping the plain copy makes the compressed one current, although Compress was called with
    // false.
    SM::DropPlainCopy(state);
    EXPECT_FALSE(state->GetUncompressed());
    EXPECT_TRUE(state->IsCompressedCurrent());
    EXPECT_TRUE(StateHolds(state, 4, true));
    EXPECT_FALSE(state->GetUncompressed());  // copying out makes no plain copy
    SM::Load(state, false);
    EXPECT_TRUE(state->GetUncompressed());
    EXPECT_TRUE(StateHolds(state, 4, true));
}

TEST(CompressedSwapMemory, TheLockGuardHoldsTheStateForItsScope) {
    Memory memory = MakeMemory();
    State state = NewState(memory, 3, true);
    // Fetched before the guard exists, so the lock can still be looked up after the scope ends.
    auto* collector = state->GetUncompressed()->GetCollector();
    {
        SwapMemoryLockGuard guard(state, true);
        ASSERT_TRUE(guard.Get());
        EXPECT_TRUE(Holds(guard.Get(), kBlock, 3, true));
        EXPECT_TRUE(collector->IsLocked());
    }
    EXPECT_FALSE(collector->IsLocked());
    // A null state gives a null pointer, and the guard's end must then have nothing to unlock.
    SwapMemoryLockGuard none(nullptr, true);
    EXPECT_FALSE(none.Get());
}

// Asking for the compressed copy to become current has no effect when the form is not worth
// keeping; the plain copy stays current.
TEST(CompressedSwapMemory, NoiseKeepsNoCompressedCopy) {
    Memory memory = MakeMemory();
    State state = NewState(memory, 5, false);
    SM::Compress(state, true);
    EXPECT_FALSE(SM::HasCompressedCopy(state));
    EXPECT_FALSE(state->IsCompressedCurrent());
    EXPECT_TRUE(LockedHolds(state, 5, false));
}

TEST(CompressedSwapMemory, ANewStateReadsAsZeros) {
    Memory memory = MakeMemory();
    State state;
    SM::CreateBlockState(state, memory, 8192);
    // Prefilled with 0xFF so that a CopyOut that writes nothing cannot pass for zeros.
    std::vector<uint8_t> out(8192, 0xFF);
    SM::CopyOut(state, out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(8192, 0));
    const uint8_t* p = SM::Lock(state, true);
    EXPECT_EQ(p[0] | p[8191], 0);
    SM::Unlock(state);
}

TEST(CompressedSwapMemory, WritingASharedStateCopiesItFirst) {
    Memory memory = MakeMemory();
    State mine = NewState(memory, 6, true);
    SM::Compress(mine, true);
    SM::DropPlainCopy(mine);
    // The second reference is what makes the state shared. LockForWriting then puts a new state
    // into mine and locks that one, so theirs keeps its bytes, even though only a compressed copy
    // existed.
    State theirs = mine;
    uint8_t* p = SM::LockForWriting(mine, memory);
    EXPECT_NE(mine, theirs);
    EXPECT_TRUE(Holds(p, kBlock, 6, true));
    std::memset(p, 0x11, 100);
    SM::Unlock(mine);
    EXPECT_TRUE(StateHolds(theirs, 6, true));
    EXPECT_FALSE(StateHolds(mine, 6, true));
    State alone = mine;
    mine.reset();
    // Both calls lock the same state, in whichever order the compiler evaluates them, hence the
    // two unlocks below.
    EXPECT_EQ(SM::LockForWriting(alone, memory), SM::Lock(alone, true));  // not shared: no copy
    SM::Unlock(alone);
    SM::Unlock(alone);
}

TEST(CompressedSwapMemory, StoredFormsAreCheckedAndKeptAsTheyCome) {
    Memory memory = MakeMemory();
    const auto smooth = Raw(kBlock, 7, true);
    State kept;
    SM::CreateBlockState(kept, memory, kBlock);
    auto form = FormOf(smooth);
    // The bytes are kept as given rather than compressed again, so writing them out must return
    // the identical form.
    SM::StoreCompressed(kept, form);
    EXPECT_TRUE(kept->IsCompressedCurrent());
    EXPECT_FALSE(kept->GetUncompressed());
    auto out = ZTCompressedMemoryStream::Create(CompressedCapacity(kBlock));
    SM::WriteCompressed(out, kept);
    EXPECT_EQ(std::vector<uint8_t>(out->GetData(), out->GetData() + out->GetLength()),
              std::vector<uint8_t>(form->GetData(), form->GetData() + form->GetLength()));
    EXPECT_TRUE(StateHolds(kept, 7, true));

    const auto noise = Raw(kBlock, 8, false);
    State plain;
    SM::CreateBlockState(plain, memory, kBlock);
    // A form that saves too little is unpacked at once and kept only as plain bytes.
    SM::StoreCompressed(plain, FormOf(noise));
    EXPECT_FALSE(plain->GetCompressed());
    EXPECT_TRUE(LockedHolds(plain, 8, false));
    SM::WriteCompressed(out, plain);  // compressed on the way out
    std::vector<uint8_t> back(kBlock);
    ZTZLib::InflateWithLength(out->GetData(), uint32_t(out->GetLength()), back.data(), kBlock, false, nullptr, 0);
    EXPECT_EQ(back, noise);

    // The three bad forms below must be refused without touching the state, which still holds the
    // noise of seed 8 at the end.
    auto damaged = FormOf(smooth);
    damaged->GetData()[damaged->GetLength() / 2] ^= 0x40;
    EXPECT_EQ(Code([&] { SM::StoreCompressed(plain, damaged); }), 400);
    auto shortForm = FormOf(Raw(kBlock - 1, 7, true));  // a block's worth minus one byte
    EXPECT_EQ(Code([&] { SM::StoreCompressed(plain, shortForm); }), 400);
    auto padded = FormOf(smooth);
    padded->SetLength(padded->GetLength() + 1);  // one byte more than the prefix names
    EXPECT_EQ(Code([&] { SM::StoreCompressed(plain, padded); }), 400);
    EXPECT_TRUE(LockedHolds(plain, 8, false));
    EXPECT_FALSE(plain->GetCompressed());
}

// Only swapping needs the file: blocks can still be filled, compressed and read in memory. Setting
// up a null memory counts as success.
TEST(CompressedSwapMemory, WithoutRoomForASwapFileSetUpFailsButMemoryStillWorks) {
    Memory memory = SM::Create(SM::kCollectorBytes);
    EXPECT_FALSE(SetUpSwapMemory(memory, int64_t(1) << 32, Folders({"C:\\absent"}), 1 << 22, int64_t(1) << 30, Guid(),
                                 2, 1));
    EXPECT_FALSE(memory->GetPlainAllocator()->GetSwapFile());
    EXPECT_FALSE(memory->GetCompressedAllocator()->GetSwapFile());
    State state = NewState(memory, 9, true);
    SM::Compress(state, true);
    EXPECT_TRUE(StateHolds(state, 9, true));
    EXPECT_TRUE(SetUpSwapMemory(nullptr, 0, nullptr, 0, 0, Guid(), 0, 0));
}

TEST(CompressedSwapMemory, TheProcessWideInstanceLivesFromTheFirstInitialisationToTheLastTermination) {
    // Holds only if no earlier case in this process left the instance initialised.
    EXPECT_FALSE(GetSwapMemory());
    EXPECT_TRUE(InitializeSwapMemory());
    auto first = GetSwapMemory();
    ASSERT_TRUE(first);
    EXPECT_TRUE(InitializeSwapMemory());
    EXPECT_EQ(GetSwapMemory(), first);
    // Two initialisations need two terminations, so the first one leaves the same instance in
    // place.
    TerminateSwapMemory();
    EXPECT_EQ(GetSwapMemory(), first);
    TerminateSwapMemory();
    EXPECT_FALSE(GetSwapMemory());
    EXPECT_EQ(first->GetPlainAllocator()->GetCollectorBytes(), 1310720);
}

// A failed first initialisation counts nothing: later calls neither answer true without an instance nor
// leave a count that the matching terminations cannot end.
TEST(CompressedSwapMemory, AFailedFirstInitialisationIsTriedAgain) {
    // The throwing lambda spells out its return type because a deduced void would not convert to a
    // function returning Memory.
    const struct {
        const char* what;
        std::function<Memory()> make;
    } failures[] = {{"throws", []() -> Memory { throw std::bad_alloc(); }}, {"answers none", [] { return Memory(); }}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        EXPECT_FALSE(InitializeSwapMemoryWith(failure.make));
        EXPECT_FALSE(GetSwapMemory());
        EXPECT_FALSE(InitializeSwapMemoryWith(failure.make)) << "a second call answers true with no instance";
        EXPECT_FALSE(GetSwapMemory());
    }
    // Four failed calls came before this one. Had they been counted, the single termination below
    // would leave the instance alive.
    ASSERT_TRUE(InitializeSwapMemory());
    EXPECT_TRUE(GetSwapMemory());
    TerminateSwapMemory();
    EXPECT_FALSE(GetSwapMemory()) << "the failed calls were counted";
}

// With little memory the plain allocator's collectors are compressed away before they are written out;
// noise, which does not compress, goes to the swap file. Every block reads back.
TEST(CompressedSwapMemory, ReclaimedCollectorsAreCompressedAndNoiseIsSwapped) {
    const int64_t collector = SM::kCollectorBytes;
    Memory memory = MakeMemory(24 * collector, 4 * collector);
    std::vector<State> states;
    // Even seeds compress and odd ones are noise, 48 blocks of each, 31457280 bytes in all.
    for (uint32_t i = 0; i < 96; ++i) states.push_back(NewState(memory, i, i % 2 == 0));
    int compressedOnly = 0;
    // Nothing here calls Compress, so a state with only a compressed copy shows that reclaiming
    // made it.
    for (const State& s : states) compressedOnly += s->IsCompressedCurrent() && !s->GetUncompressed();
    EXPECT_GT(compressedOnly, 0);
    EXPECT_GT(memory->GetCompressedAllocator()->GetUsedBytes(), 0);
    EXPECT_FALSE(memory->GetPlainAllocator()->GetContainer()->GetList(false).empty());
    for (uint32_t i = 0; i < 96; ++i) EXPECT_TRUE(LockedHolds(states[i], i, i % 2 == 0)) << i;
    // Measured after every block has been locked and so brought back in turn, which shows that
    // reading also gives memory back.
    EXPECT_LE(memory->GetPlainAllocator()->GetPool()->GetMemoryInUse(), 40 * collector);
}
