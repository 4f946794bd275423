// The swap memory beside what it is built on: its compressor against raw zlib at level 1 on the same
// blocks, a collector's swap-out and swap-in against a plain sequential write and read of the same bytes,
// and the block lock and unlock with 1 to 8 threads (each on its own block, and all on one block).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/raster/ZTCompressedMemoryStream.h"
#include "framework/raster/ZTSwapAllocator.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTSwapFile.h"
#include "framework/raster/ZTSwapMemoryBlock.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"
#include "framework/raster/ZTZLibSwapCompressor.h"
#include "win32compat/kernel/DataRoot.h"

using namespace Zantor;

namespace {

// Times the swap memory at three levels: compressing one block, moving a whole collector to and
// from a swap file, and locking blocks from several threads. Raw zlib and plain pwrite and pread
// on the same amounts of data serve as yardsticks for the first two. The swap-file and locking
// cases share one temporary root directory, which must exist before the swap classes are given the
// folder C:\swap inside it. Setup happens before the timed loops, except for state that a pass has
// to put back for the next.
constexpr int32_t kBlock = 327680;  // one colour block
// Exactly four blocks: 4 * 327,680 = 1,310,720. SwapFixture relies on this when it cuts the
// collector's area into four slots.
constexpr int32_t kCollector = 1310720;
using SM = ZTSwapCompressedMemoryAllocator;

// A data root of its own, removed at exit.
struct Root {
    std::string path;
    Root() {
        // A writable array, since mkdtemp replaces the six X characters in place.
        char templ[] = "/tmp/qvswapbench-XXXXXX";
        path = mkdtemp(templ) ? templ : "/tmp";
        // The prefix is set before DriveC is asked for the drive's path on the next line, and the
        // swap folder is then created below that path.
        setenv("QUILVANE_PREFIX", path.c_str(), 1);
        mkdir((w32c::DriveC() + "/swap").c_str(), 0700);
    }
    ~Root() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

Root& TheRoot() {
    // Built on the first call and kept until exit, so the callers share one directory. Code that
    // names C:\swap calls this first, because the constructor sets the environment and makes the
    // folder.
    static Root root;
    return root;
}

// A block as drawings give them: smooth areas with some texture (arg 0), or noise (arg 1).
std::vector<uint8_t> Block(int kind) {
    std::vector<uint8_t> bytes(kBlock);
    // The seed is fixed so that each run compresses the same bytes, and it must not be zero,
    // because a xorshift generator stays at zero forever.
    uint32_t x = 12345;
    for (int32_t i = 0; i < kBlock; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The smooth kind steps from 0 to 15 every 64 bytes and starts over after 1,024, so i =
        // 130 gives 2. When the low four bits of x are zero, about one byte in sixteen, the top
        // byte of x is added and the sum wraps at 8 bits.
        bytes[size_t(i)] = kind == 0 ? uint8_t((i % 1024) / 64 + ((x & 0xF) == 0 ? x >> 24 : 0)) : uint8_t(x);
    }
    return bytes;
}

void Label(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "smooth" : "noise"); }

void Swap_Compress(benchmark::State& state) {
    const auto block = Block(int(state.range(0)));
    auto compressor = ZTZLibSwapCompressor::Create(1, 3 * kCollector);
    auto stream = ZTCompressedMemoryStream::Create(CompressedCapacity(kBlock));
    uint32_t length = 0;
    for (auto _ : state) {
        // The length goes in as the room available and comes out as the packed size. Without
        // resetting it, the next pass would offer just the room that the previous result took.
        length = uint32_t(stream->GetCapacity());
        compressor->Compress(stream->GetData(), length, block.data(), kBlock);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
    // Packed size over original size from the last pass, so smaller is better and 0.5 means half.
    state.counters["ratio"] = double(length) / kBlock;
    Label(state);
}
BENCHMARK(Swap_Compress)->Arg(0)->Arg(1);

void Zlib_Compress(benchmark::State& state) {
    const auto block = Block(int(state.range(0)));
    std::vector<uint8_t> out(compressBound(kBlock));
    z_stream z{};
    // Level 1 with the largest window (15, or 32 KiB) and the highest memory level. The state is
    // allocated here once, outside the timing.
    deflateInit2(&z, 1, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY);
    for (auto _ : state) {
        // After Z_FINISH a stream takes no more input until it is reset. The reset keeps the
        // allocated memory and also sets total_out back to zero.
        deflateReset(&z);
        z.next_in = const_cast<Bytef*>(block.data());
        z.avail_in = kBlock;
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        benchmark::DoNotOptimize(z.total_out);
    }
    deflateEnd(&z);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
    Label(state);
}
BENCHMARK(Zlib_Compress)->Arg(0)->Arg(1);

void Swap_Decompress(benchmark::State& state) {
    const auto block = Block(int(state.range(0)));
    auto compressor = ZTZLibSwapCompressor::Create(1, 3 * kCollector);
    auto stream = ZTCompressedMemoryStream::Create(CompressedCapacity(kBlock));
    uint32_t length = uint32_t(stream->GetCapacity());
    // Packed once before the timing; length then holds the packed size, which is what Decompress
    // is given on each pass.
    compressor->Compress(stream->GetData(), length, block.data(), kBlock);
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state) {
        compressor->Decompress(out.data(), kBlock, stream->GetData(), length);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
    Label(state);
}
BENCHMARK(Swap_Decompress)->Arg(0)->Arg(1);

void Zlib_Decompress(benchmark::State& state) {
    const auto block = Block(int(state.range(0)));
    std::vector<uint8_t> packed(compressBound(kBlock));
    uLongf packedLength = uLongf(packed.size());
    compress2(packed.data(), &packedLength, block.data(), kBlock, 1);
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state) {
        // Uncompress reads this as the room in the output and overwrites it with the size
        // produced, so it is set anew on each pass. Each call also sets up and tears down its own
        // inflate state, which is therefore part of the anchor's cost.
        uLongf length = kBlock;
        uncompress(out.data(), &length, packed.data(), packedLength);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
    Label(state);
}
BENCHMARK(Zlib_Decompress)->Arg(0)->Arg(1);

// One full collector of four blocks, its place in a swap file reserved.
struct SwapFixture {
    // Members are destroyed in reverse order after the destructor's body has run: the block
    // references first, then the collector, and last the file in which the collector has its
    // place.
    std::shared_ptr<ZTSwapFile> file;
    std::unique_ptr<ZTSwapMemoryBlockCollector> collector;
    std::vector<std::shared_ptr<ZTSwapMemoryBlock>> blocks;

    SwapFixture() {
        // Must come first, so that the folder behind C:\swap exists when the swap file is created.
        TheRoot();
        auto folders = std::make_shared<std::vector<ZTString>>(std::vector<ZTString>{ZTString("C:\\swap")});
        file = ZTSwapFile::Create(folders, kCollector, 16 * kCollector, int64_t(1) << 30, ZTString("bench"));
        collector.reset(ZTSwapMemoryBlockCollector::Create(nullptr, kBlock, 4, 0));
        SVirtualMemoryArea area;
        ZTAllocator::AllocateVirtualRegion(area, ZTAllocator::GetDefault(), kCollector);
        // The collector takes over the region by move. This precedes the first TakeSlot and
        // LockSlot, since the slots' bytes are written through the pointer that LockSlot returns.
        collector->AttachArea(std::move(area));
        const auto bytes = Block(1);
        for (int i = 0; i < 4; ++i) {
            blocks.push_back(collector->TakeSlot());
            std::copy(bytes.begin(), bytes.end(), collector->LockSlot(*blocks.back(), false));
            collector->UnlockSlot(*blocks.back());
        }
        // The file may be null, and callers test for that before the timed loop and skip the
        // benchmark. The place is reserved after all four slots are filled.
        if (file) file->Reserve(*collector);
    }
    ~SwapFixture() {
        // Slots go back while the collector still exists, as the body of a destructor runs before
        // the members are destroyed.
        for (auto& block : blocks) collector->FreeSlot(*block);
    }
};

void Swap_Out(benchmark::State& state) {
    SwapFixture f;
    if (!f.file) return state.SkipWithError("no swap file");
    for (auto _ : state) {
        // Marks the four blocks dirty before each write, so every pass starts from the same flags
        // whatever the previous write left behind. This small cost is timed.
        for (auto& block : f.blocks) block->SetFlags(ZTSwapMemoryBlock::kInitialised | ZTSwapMemoryBlock::kDirty);
        f.file->Write(*f.collector);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCollector);
}
BENCHMARK(Swap_Out);

void Swap_In(benchmark::State& state) {
    SwapFixture f;
    if (!f.file) return state.SkipWithError("no swap file");
    // One write before the loop puts the blocks' contents into the file, so the timed reads have
    // something to fetch.
    f.file->Write(*f.collector);
    for (auto _ : state) {
        // The blocks are set back to swapped before each read, which gives every pass the same
        // starting state.
        for (auto& block : f.blocks) block->SetFlags(ZTSwapMemoryBlock::kInitialised | ZTSwapMemoryBlock::kSwapped);
        f.file->Read(*f.collector);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCollector);
}
BENCHMARK(Swap_In);

// The same bytes written and read in one piece at one place of a plain file.
void File_SequentialWrite(benchmark::State& state) {
    const std::string path = TheRoot().path + "/plain.dat";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<uint8_t> bytes(kCollector, 7);
    // Writing at offset 0 keeps the file at one collector's size: after the first pass the same
    // range is overwritten. There is no fsync, so the figure doesn't wait for the disk.
    for (auto _ : state) benchmark::DoNotOptimize(pwrite(fd, bytes.data(), bytes.size(), 0));
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * kCollector);
}
BENCHMARK(File_SequentialWrite);

void File_SequentialRead(benchmark::State& state) {
    const std::string path = TheRoot().path + "/plain.dat";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<uint8_t> bytes(kCollector, 7);
    // O_TRUNC has just emptied the file, so without this write the pread calls would hit the end
    // of the file and return 0.
    [[maybe_unused]] ssize_t n = pwrite(fd, bytes.data(), bytes.size(), 0);
    for (auto _ : state) benchmark::DoNotOptimize(pread(fd, bytes.data(), bytes.size(), 0));
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * kCollector);
}
BENCHMARK(File_SequentialRead);

// Lock and unlock of loaded blocks: the spin-lock path every pixel access takes.
std::shared_ptr<SM> gMemory;
// Shared by the benchmark's threads: thread 0 fills it before the timed loop and clears it
// afterwards, and in between the threads just read the vector.
std::vector<SM::StateRef> gStates;

void Swap_LockUnlock(benchmark::State& state) {
    const bool sameBlock = state.range(0) == 1;
    if (state.thread_index() == 0) {
        TheRoot();
        gMemory = SM::Create(kCollector);
        auto folders = std::make_shared<std::vector<ZTString>>(std::vector<ZTString>{ZTString("C:\\swap")});
        SetUpSwapMemory(gMemory, int64_t(1) << 32, folders, 16 * kCollector, int64_t(1) << 30, ZTString("bench"), 16, 1);
        // One entry per thread, even when all threads use the first. The vector has its final size
        // before timing starts, so no thread sees it move.
        gStates.assign(size_t(state.threads()), nullptr);
        for (auto& s : gStates) {
            SM::CreateBlockState(s, gMemory, kBlock);
            // Loading ahead of the loop keeps that cost out of the timing, which then covers
            // locking and unlocking alone.
            SM::Load(s, true);
        }
    }
    // Google Benchmark starts timing after every thread has reached here.
    for (auto _ : state) {
        // With argument 1 all threads contend for entry 0; with argument 0 each thread has its own
        // entry, so what slowdown remains comes from state shared between blocks.
        const auto& s = gStates[sameBlock ? 0 : size_t(state.thread_index())];
        benchmark::DoNotOptimize(SM::Lock(s, true));
        SM::Unlock(s);
    }
    // Google Benchmark also holds the threads together at the end of the timed loop, so none still
    // uses a state here. The states go before the memory they were created from.
    if (state.thread_index() == 0) {
        gStates.clear();
        gMemory.reset();
    }
    state.SetLabel(sameBlock ? "one block" : "own blocks");
}
// ThreadRange gives 1, 2, 4 and 8 threads for each argument. Real time is used because the
// question is how long the threads take together on the clock.
BENCHMARK(Swap_LockUnlock)->Arg(0)->Arg(1)->ThreadRange(1, 8)->UseRealTime();

} // namespace
