#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <memory>
#include <vector>

#include "framework/foundation/ZTMemory.h"
#include "framework/raster/ZTSwapAllocator.h"
#include "framework/raster/ZTSwapFile.h"
#include "framework/raster/ZTSwapMemoryBlock.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"
#include "framework/raster/ZTSwapMemoryBlockCollectorContainer.h"
#include "framework/raster/tests/SwapTestKit.h"

using namespace Zantor;
using namespace swaptest;

namespace {

constexpr int32_t kSlot = 8192;

using BlockRef = std::shared_ptr<ZTSwapMemoryBlock>;

// An allocator with a swap file in C:\swap and a limit of `limitCollectors` collectors, no pool.
std::shared_ptr<ZTSwapAllocator> SwappingAllocator(int32_t slotsPerCollector, int32_t limitCollectors) {
    MakeBase("swap");
    auto allocator = ZTSwapAllocator::Create(kSlot * slotsPerCollector, 0, false);
    EXPECT_TRUE(allocator->SetUpSwapFile(int64_t(limitCollectors) * kSlot * slotsPerCollector, Folders({"C:\\swap"}),
                                         1 << 20, 1 << 26, Guid(), 2, nullptr));
    return allocator;
}

void Write(ZTSwapAllocator& allocator, const BlockRef& block, uint32_t seed) {
    uint8_t* p = allocator.Lock(*block, false);
    Fill(p, kSlot, seed, false);
    allocator.Unlock(*block);
}

bool Reads(ZTSwapAllocator& allocator, const BlockRef& block, uint32_t seed) {
    const uint8_t* p = allocator.Lock(*block, true);
    const bool same = Holds(p, kSlot, seed, false);
    allocator.Unlock(*block);
    return same;
}

bool IsLoaded(ZTSwapAllocator& allocator, const ZTSwapMemoryBlockCollector* collector) {
    auto list = allocator.GetContainer()->GetList(true);
    return std::find(list.begin(), list.end(), collector) != list.end();
}

void Sabotage(ZTSwapAllocator& allocator, int mode) {
    for (auto& [id, segment] : allocator.GetSwapFile()->GetSegments()) {
        const int fd = open(segment->GetPath().c_str(), mode | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_GE(dup2(fd, segment->GetHandle()->GetDescriptor()), 0);
        close(fd);
    }
}

} // namespace

TEST(SwapAllocator, MemoryBudgetFollowsTheMachine) {
    SMemoryStatus status;
    GetMemoryStatus(status);
    const uint64_t base = std::min<uint64_t>(std::max<uint64_t>(status.totalPhysical, 268435456), status.totalVirtual);
    EXPECT_EQ(GetScaledMemoryBudget(80, 100), int64_t(base / 100 * 80 + base % 100 * 80 / 100));
    EXPECT_EQ(GetScaledMemoryBudget(1, 0), 0);
    EXPECT_GT(GetProcessMemoryInUse(), 0);
    EXPECT_TRUE(IsProcessMemoryWithin(INT64_MAX));
    EXPECT_FALSE(IsProcessMemoryWithin(0));
}

TEST(SwapAllocator, SlotsAreWholeGranulesAndCollectorsHoldWhatFits) {
    auto allocator = ZTSwapAllocator::Create(1310720, 16777216, false);
    struct Case {
        int32_t size, slotBytes, slots;
    } cases[] = {{1, 8192, 160}, {262144, 262144, 5}, {300000, 303104, 4}};
    for (const Case& c : cases) {
        BlockRef block = allocator->NewBlock(c.size);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->GetCollector()->GetSlotBytes(), c.slotBytes);
        EXPECT_EQ(block->GetCollector()->GetSlotCount(), c.slots);
    }
    BlockRef a = allocator->NewBlock(100), b = allocator->NewBlock(8000);
    EXPECT_EQ(a->GetCollector(), b->GetCollector());
    EXPECT_NE(a->GetSlot(), b->GetSlot());
    BlockRef kept = a;
    ZTSwapAllocator::NewBlock(allocator, kept, 5);
    EXPECT_EQ(kept, a);  // a set result is left alone
}

TEST(SwapAllocator, WithoutASwapFileMemoryIsAllocatedDirectly) {
    auto allocator = ZTSwapAllocator::Create(kSlot, 0, false);
    std::vector<BlockRef> blocks;
    for (uint32_t i = 0; i < 20; ++i) {
        blocks.push_back(allocator->NewBlock(kSlot));
        Write(*allocator, blocks.back(), i);
    }
    EXPECT_EQ(allocator->GetUsedBytes(), 20 * kSlot);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_TRUE(Reads(*allocator, blocks[i], i));
    blocks.clear();
    EXPECT_EQ(allocator->GetUsedBytes(), 0);
    EXPECT_EQ(allocator->GetContainer()->GetCount(), 0u);
}

TEST(SwapAllocator, LeastRecentlyUsedCollectorsGoToTheSwapFileAndComeBack) {
    auto allocator = SwappingAllocator(4, 2);
    std::vector<BlockRef> blocks;
    for (uint32_t i = 0; i < 32; ++i) {
        blocks.push_back(allocator->NewBlock(kSlot));
        Write(*allocator, blocks.back(), i);
    }
    EXPECT_LE(allocator->GetUsedBytes(), 3 * 4 * kSlot);
    EXPECT_GE(allocator->GetContainer()->GetList(false).size(), 5u);
    for (int round = 0; round < 2; ++round) {
        for (uint32_t i = 0; i < 32; ++i) EXPECT_TRUE(Reads(*allocator, blocks[i], i)) << i;
    }
    EXPECT_LE(allocator->GetUsedBytes(), 3 * 4 * kSlot);
}

TEST(SwapAllocator, BlocksReleasedWhileSwappedOutFreeTheirRangeWithoutARead) {
    auto allocator = SwappingAllocator(1, 0);
    BlockRef first = allocator->NewBlock(kSlot);
    Write(*allocator, first, 1);
    BlockRef second = allocator->NewBlock(kSlot);
    Write(*allocator, second, 2);  // takes the first collector's memory
    ZTSwapMemoryBlockCollector* gone = first->GetCollector();
    ASSERT_FALSE(IsLoaded(*allocator, gone));
    ASSERT_TRUE(gone->HasFileSegment());
    const SSwapFileLocation location = gone->GetFileSegment();
    Sabotage(*allocator, O_WRONLY);  // a read would fail now
    const uint64_t before = allocator->GetContainer()->GetCount();
    first.reset();
    EXPECT_EQ(allocator->GetContainer()->GetCount(), before - 1);
    auto segment = allocator->GetSwapFile()->GetSegments()[location.segmentId];
    bool free = false;
    for (const auto& range : segment->GetFreeRanges())
        free = free || (range.offset <= location.offset && range.offset + range.length >= location.offset + kSlot);
    EXPECT_TRUE(free);
}

// A write that fails must not cost the pixels: the collector keeps its memory, and the lock that needed
// memory hears of the failure instead of memory growing past the limit.
TEST(SwapAllocator, AFailedSwapWriteKeepsTheCollectorLoaded) {
    auto allocator = SwappingAllocator(1, 0);
    BlockRef a = allocator->NewBlock(kSlot);
    Write(*allocator, a, 10);
    Sabotage(*allocator, O_RDONLY);
    BlockRef b = allocator->NewBlock(kSlot);
    EXPECT_EQ(Code([&] { allocator->Lock(*b, false); }), 101);
    EXPECT_FALSE(b->GetCollector()->HasArea());
    EXPECT_EQ(allocator->GetUsedBytes(), kSlot);
    EXPECT_TRUE(IsLoaded(*allocator, a->GetCollector()));
    EXPECT_TRUE(a->GetFlags() & ZTSwapMemoryBlock::kDirty);
    EXPECT_TRUE(Reads(*allocator, a, 10));

    Sabotage(*allocator, O_RDWR);
    Write(*allocator, b, 11);
    EXPECT_FALSE(IsLoaded(*allocator, a->GetCollector()));
    BlockRef c = allocator->NewBlock(kSlot);
    Write(*allocator, c, 12);
    EXPECT_FALSE(IsLoaded(*allocator, a->GetCollector()));
    EXPECT_TRUE(Reads(*allocator, a, 10));
    EXPECT_TRUE(Reads(*allocator, b, 11));
    EXPECT_TRUE(Reads(*allocator, c, 12));
}

// The swap file cut through its path while a block is swapped out, then a later swap-out past the cut: the
// lock of the swapped-out block fails instead of answering zeros, and the other blocks keep their pixels.
TEST(SwapAllocator, ALockAfterTheSwapFileWasCutFailsInsteadOfAnsweringZeros) {
    auto allocator = SwappingAllocator(1, 0);
    BlockRef a = allocator->NewBlock(kSlot), b = allocator->NewBlock(kSlot), c = allocator->NewBlock(kSlot);
    Write(*allocator, a, 50);
    Write(*allocator, b, 51);
    ASSERT_FALSE(IsLoaded(*allocator, a->GetCollector()));
    for (auto& [id, segment] : allocator->GetSwapFile()->GetSegments())
        ASSERT_EQ(truncate(segment->GetPath().c_str(), 0), 0);
    Write(*allocator, c, 52);
    ASSERT_FALSE(IsLoaded(*allocator, b->GetCollector()));
    EXPECT_EQ(Code([&] { allocator->Lock(*a, true); }), 100);
    EXPECT_FALSE(a->GetCollector()->HasArea());
    EXPECT_TRUE(Reads(*allocator, b, 51));
    EXPECT_TRUE(Reads(*allocator, c, 52));
}

namespace {

// Bytes this process has handed to write calls so far.
uint64_t BytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

} // namespace

// Threads lock blocks while every swap write fails (the file size limit at 0), then the disk recovers:
// no pixel is lost, the lockers that found no writable victim are told, memory stays within the limit
// (one collector per thread may pass it at once), and after recovery each block is written once.
TEST(SwapAllocator, WhileEveryWriteFailsLockersAreToldAndMemoryKeepsItsLimit) {
    constexpr int kThreads = 4, kPerThread = 6, kLimit = 4, kRounds = 4;
    auto allocator = SwappingAllocator(1, kLimit);
    std::vector<BlockRef> blocks;
    std::vector<uint32_t> seeds;
    for (int i = 0; i < kThreads * kPerThread; ++i) {
        blocks.push_back(allocator->NewBlock(kSlot));
        seeds.push_back(uint32_t(i));
        Write(*allocator, blocks.back(), seeds.back());
    }
    struct sigaction ignore{}, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    struct rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    std::atomic<int> told{0}, other{0};
    std::atomic<int64_t> most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 1; round <= kRounds; ++round) {
                for (int k = 0; k < kPerThread; ++k) {
                    const int i = t * kPerThread + k;
                    try {
                        uint8_t* p = allocator->Lock(*blocks[size_t(i)], false);
                        seeds[size_t(i)] = uint32_t(1000 * round + i);
                        Fill(p, kSlot, seeds[size_t(i)], false);
                        allocator->Unlock(*blocks[size_t(i)]);
                    } catch (const ZTAllocException& e) {
                        (e.GetCode() == 101 || e.GetCode() == 400 ? told : other)++;
                    }
                    int64_t used = allocator->GetUsedBytes(), seen = most.load();
                    while (used > seen && !most.compare_exchange_weak(seen, used)) {
                    }
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_GT(told.load(), 0) << "no locker heard of the failed writes";
    EXPECT_EQ(other.load(), 0);
    EXPECT_LE(most.load(), int64_t(kLimit + kThreads + 1) * kSlot);

    const uint64_t before = BytesWritten();
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < blocks.size(); ++i) EXPECT_TRUE(Reads(*allocator, blocks[i], seeds[i])) << i;
    const uint64_t written = BytesWritten() - before;
    EXPECT_LE(written, uint64_t(blocks.size()) * kSlot) << "a block was written more than once";
    EXPECT_GT(written, 0u);
    // Memory above the limit is not handed back by reads, but it never grows past the same bound.
    EXPECT_LE(allocator->GetUsedBytes(), int64_t(kLimit + kThreads + 1) * kSlot);
}

TEST(SwapAllocator, AFailedSwapReadHandsOutNoMemoryAndCanBeRetried) {
    auto allocator = SwappingAllocator(1, 0);
    BlockRef a = allocator->NewBlock(kSlot), b = allocator->NewBlock(kSlot);
    Write(*allocator, a, 20);
    Write(*allocator, b, 21);
    ASSERT_FALSE(IsLoaded(*allocator, a->GetCollector()));
    Sabotage(*allocator, O_WRONLY);
    EXPECT_EQ(Code([&] { allocator->Lock(*a, true); }), 100);
    EXPECT_FALSE(a->GetCollector()->HasArea());
    EXPECT_FALSE(a->GetCollector()->IsBusy());
    Sabotage(*allocator, O_RDWR);
    EXPECT_TRUE(Reads(*allocator, a, 20));
    EXPECT_TRUE(Reads(*allocator, b, 21));
}

TEST(SwapAllocator, ACollectorWithoutContentIsReclaimedWithoutAWrite) {
    auto allocator = SwappingAllocator(1, 0);
    BlockRef a = allocator->NewBlock(kSlot);
    allocator->Lock(*a, true);
    allocator->Unlock(*a);
    a->ClearFlags();  // its data now lives elsewhere
    BlockRef b = allocator->NewBlock(kSlot);
    Write(*allocator, b, 3);
    EXPECT_FALSE(IsLoaded(*allocator, a->GetCollector()));
    EXPECT_FALSE(a->GetCollector()->HasFileSegment());
}

// The compressed-data allocator's collectors take their swap range when they are made; without room anywhere
// the block is refused with 500 and no collector is left behind.
TEST(SwapAllocator, ReserveOnCreatePlacesNewCollectorsOrRefusesThem) {
    auto plain = SwappingAllocator(4, 8);
    auto reserving = ZTSwapAllocator::Create(4 * kSlot, 0, true);
    ASSERT_TRUE(reserving->SetUpSharedSwapFile(0, plain->GetSwapFile(), 1, nullptr));
    BlockRef a = reserving->NewBlock(kSlot);
    ASSERT_TRUE(a->GetCollector());
    EXPECT_TRUE(a->GetCollector()->HasFileSegment());
    EXPECT_FALSE(a->GetCollector()->HasArea());

    auto nowhere = std::make_shared<ZTSwapFile>(Folders({"C:\\missing"}), 4 * kSlot, kSlot, 1 << 20, Guid());
    auto refused = ZTSwapAllocator::Create(4 * kSlot, 0, true);
    ASSERT_TRUE(refused->SetUpSharedSwapFile(0, nowhere, 1, nullptr));
    EXPECT_EQ(Code([&] { refused->NewBlock(kSlot); }), 500);
    EXPECT_EQ(refused->GetContainer()->GetCount(), 0u);
    EXPECT_TRUE(refused->GetContainer()->GetList(false).empty());
}

namespace {

bool ReadsZeros(ZTSwapAllocator& allocator, const BlockRef& block) {
    const uint8_t* p = allocator.Lock(*block, true);
    const bool zeros = p && std::all_of(p, p + kSlot, [](uint8_t b) { return b == 0; });
    allocator.Unlock(*block);
    return zeros;
}

} // namespace

// A fresh area is taken as zeros without a fill; a slot that held a block, or came back from the swap file,
// must be cleared for the next block all the same.
TEST(SwapAllocator, ANewBlockReadsZerosWhateverItsSlotHeldBefore) {
    auto plain = ZTSwapAllocator::Create(kSlot * 4, 0, false);
    std::vector<BlockRef> blocks;
    for (uint32_t i = 0; i < 4; ++i) blocks.push_back(plain->NewBlock(kSlot));
    EXPECT_TRUE(ReadsZeros(*plain, blocks[3]));
    for (uint32_t i = 0; i < 3; ++i) Write(*plain, blocks[i], i + 1);
    ZTSwapMemoryBlockCollector* collector = blocks[1]->GetCollector();
    blocks[1].reset();
    blocks[2].reset();
    for (int k = 0; k < 2; ++k) {
        BlockRef again = plain->NewBlock(kSlot);
        ASSERT_EQ(again->GetCollector(), collector);
        EXPECT_TRUE(ReadsZeros(*plain, again)) << k;
        blocks.push_back(again);
    }
    EXPECT_TRUE(Reads(*plain, blocks[0], 1));

    // Collectors of two slots and little memory. Once the later collectors are gone, the first comes back
    // from the swap file into a fresh area, and its slots hold what was read, not zeros.
    auto swapping = SwappingAllocator(2, 1);
    std::vector<BlockRef> swapped;
    for (uint32_t i = 0; i < 8; ++i) {
        swapped.push_back(swapping->NewBlock(kSlot));
        Write(*swapping, swapped.back(), 10 + i);
    }
    ZTSwapMemoryBlockCollector* first = swapped[0]->GetCollector();
    ASSERT_FALSE(IsLoaded(*swapping, first));
    for (size_t i = 2; i < swapped.size(); ++i) swapped[i].reset();
    ASSERT_TRUE(Reads(*swapping, swapped[0], 10));
    ASSERT_TRUE(Reads(*swapping, swapped[1], 11));
    swapped[1].reset();
    BlockRef next = swapping->NewBlock(kSlot);
    ASSERT_EQ(next->GetCollector(), first);
    EXPECT_TRUE(ReadsZeros(*swapping, next));
    EXPECT_TRUE(Reads(*swapping, swapped[0], 10));
}
