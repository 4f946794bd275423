/*
 * Runs a randomised load of block operations from several threads against swap memory that is too
 * small for the blocks in use, and checks the content after the operations that could damage it.
 * Block content is computed from a block id and a version, so a thread needs to remember just a
 * version number to know every expected byte. Shared blocks are filled before the threads start
 * and are read-only from then on, while each thread writes its own blocks, so the test needs no
 * locking of its own. Threads count mismatches and exceptions in atomics, which the main thread
 * judges after joining them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "framework/raster/ZTCompressedMemoryStream.h"
#include "framework/raster/ZTSwapAllocator.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTSwapMemoryBlockCollectorContainer.h"
#include "framework/raster/tests/SwapTestKit.h"

using namespace Zantor;
using namespace swaptest;

namespace {

using SM = ZTSwapCompressedMemoryAllocator;
using State = SM::StateRef;

// The sizes work together: 8 x 12 + 32 = 128 blocks, four to a collector, fill 32 collectors,
// twice the 16 that the limit allows. Lowering a count or the block size trips the assertion on
// the total below.
constexpr int32_t kBlock = 327680;  // a colour block: four to a collector
constexpr int kThreads = 8;
constexpr int kOwnBlocks = 12;
constexpr int kSharedBlocks = 32;

// Content of block `id` at `version`: every other block and version compresses, the rest is noise.
uint32_t Seed(int id, uint32_t version) { return uint32_t(id) * 1000003u + version; }
// Each new version flips the parity, so a rewritten block changes between compressible and noise,
// and a compressed form left from the previous version cannot pass for the new one.
bool Smooth(int id, uint32_t version) { return (id + version) % 2 == 0; }

int Iterations() {
    // Text that is not a number gives 0 from atoi. The threads then just fill their blocks and run
    // the final check.
    if (const char* v = std::getenv("QV_SWAP_STRESS_ITERATIONS")) return std::atoi(v);
    return 60;
}

} // namespace

// Many threads lock, write, compress, copy and read blocks while the blocks in use are twice the memory
// limit, so that collectors are compressed away and written to the swap file all the time. Every pixel is
// checked whenever it is read.
TEST(SwapStress, EveryPixelSurvivesEvictionUnderContention) {
    const int64_t collector = SM::kCollectorBytes;
    MakeBase("swap");
    auto memory = SM::Create(SM::kCollectorBytes);
    const int64_t limit = 16 * collector;
    ASSERT_TRUE(SetUpSwapMemory(memory, limit, Folders({"C:\\swap"}), 1 << 22, int64_t(1) << 31, Guid(), 64, 1,
                                limit / 2));
    const int total = kThreads * kOwnBlocks + kSharedBlocks;
    ASSERT_GE(int64_t(total) * kBlock, 2 * limit);

    std::vector<State> shared(kSharedBlocks);
    for (int i = 0; i < kSharedBlocks; ++i) {
        SM::CreateBlockState(shared[size_t(i)], memory, kBlock);
        uint8_t* p = SM::Lock(shared[size_t(i)], false);
        Fill(p, kBlock, Seed(i, 0), Smooth(i, 0));
        SM::Unlock(shared[size_t(i)]);
    }

    std::atomic<int> mismatches{0}, failures{0};
    const int iterations = Iterations();
    // Held by the test and not by the workers, so the blocks still exist after the join, when the
    // allocators' lists and used bytes are examined.
    std::vector<std::vector<State>> owned(kThreads, std::vector<State>(kOwnBlocks));
    auto worker = [&](int t) {
        // A fixed seed per thread repeats the same choice of operations on every run; how the
        // threads interleave still varies.
        std::mt19937 random(uint32_t(t) * 7919u + 1);
        std::vector<State>& own = owned[size_t(t)];
        std::vector<uint32_t> version(kOwnBlocks, 0);
        // Shared blocks have ids 0 to 31 and own blocks follow: thread 0 starts at 32, and block
        // 11 of thread 7 is 32 + 84 + 11 = 127. No two blocks share an id, so content that ends up
        // in the wrong block is noticed.
        auto id = [&](int k) { return kSharedBlocks + t * kOwnBlocks + k; };
        auto check = [&](const State& state, int block, uint32_t v) {
            // The pointer is used between Lock and Unlock and not kept, since the block may be
            // moved out of memory once it is unlocked.
            const uint8_t* p = SM::Lock(state, true);
            if (!Holds(p, kBlock, Seed(block, v), Smooth(block, v))) ++mismatches;
            SM::Unlock(state);
        };
        // An exception that leaves a thread function ends the whole process, so it is turned into
        // a test failure here.
        try {
            for (int k = 0; k < kOwnBlocks; ++k) {
                SM::CreateBlockState(own[size_t(k)], memory, kBlock);
                uint8_t* p = SM::Lock(own[size_t(k)], false);
                Fill(p, kBlock, Seed(id(k), 0), Smooth(id(k), 0));
                SM::Unlock(own[size_t(k)]);
            }
            for (int i = 0; i < iterations; ++i) {
                const int k = int(random() % kOwnBlocks);
                State& state = own[size_t(k)];
                switch (random() % 8) {
                case 0:
                case 1: {  // write the next version
                    uint8_t* p = SM::Lock(state, false);
                    ++version[size_t(k)];
                    Fill(p, kBlock, Seed(id(k), version[size_t(k)]), Smooth(id(k), version[size_t(k)]));
                    SM::Unlock(state);
                    break;
                }
                case 2:
                    check(state, id(k), version[size_t(k)]);
                    break;
                case 3: {  // read a block every thread reads
                    const int s = int(random() % kSharedBlocks);
                    check(shared[size_t(s)], s, 0);
                    break;
                }
                case 4:
                    // Compressing and dropping the plain copy must not change the content. The
                    // version stays as it is, so later checks expect the same bytes.
                    SM::Compress(state, random() % 2 == 0);
                    if (random() % 2 == 0) SM::DropPlainCopy(state);
                    break;
                case 5: {  // a shared copy is written: the writer gets its own, the original stays
                    State copy = state;
                    uint8_t* p = SM::LockForWriting(copy, memory);
                    // Flipping a byte makes the copy differ from the original. If both still
                    // shared one buffer, the check of the original would fail on its first byte.
                    p[0] ^= 0xFF;
                    SM::Unlock(copy);
                    check(state, id(k), version[size_t(k)]);
                    break;
                }
                case 6: {  // through the compressed form, as a stored image does
                    auto form = ZTCompressedMemoryStream::Create(CompressedCapacity(kBlock));
                    SM::WriteCompressed(form, state);
                    State loaded;
                    SM::CreateBlockState(loaded, memory, kBlock);
                    SM::StoreCompressed(loaded, form);
                    // The new block is compared with the id and version of its source, because the
                    // round trip must reproduce the source exactly.
                    check(loaded, id(k), version[size_t(k)]);
                    break;
                }
                case 7: {
                    std::vector<uint8_t> out(kBlock);
                    SM::CopyOut(state, out.data());
                    if (!Holds(out.data(), kBlock, Seed(id(k), version[size_t(k)]), Smooth(id(k), version[size_t(k)])))
                        ++mismatches;
                    break;
                }
                }
            }
            // Covers blocks that were written, or compressed, late in the loop and not read since.
            for (int k = 0; k < kOwnBlocks; ++k) check(own[size_t(k)], id(k), version[size_t(k)]);
        } catch (const std::exception& e) {
            ++failures;
            ADD_FAILURE() << "thread " << t << ": " << e.what();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t);
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mismatches.load(), 0);
    for (int i = 0; i < kSharedBlocks; ++i) {
        std::vector<uint8_t> out(kBlock);
        SM::CopyOut(shared[size_t(i)], out.data());
        EXPECT_TRUE(Holds(out.data(), kBlock, Seed(i, 0), Smooth(i, 0))) << i;
    }
    // The limit was felt: collectors were written out, and compressed copies were kept.
    EXPECT_FALSE(memory->GetPlainAllocator()->GetContainer()->GetList(false).empty() &&
                 memory->GetCompressedAllocator()->GetContainer()->GetList(false).empty());
    EXPECT_GT(memory->GetCompressedAllocator()->GetUsedBytes(), 0);
}
