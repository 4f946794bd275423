// A 16K x 16K colour image written block by block under a 256 MiB swap-memory limit: the write rate, and
// whether what the swap memory holds stays within the limit while most of the image lives compressed or
// in the swap file.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/raster/ZTSwapAllocator.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTSwapFile.h"
#include "framework/raster/ZTSwapVirtualMemoryPool.h"
#include "bench/BenchSwapMemory.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "win32compat/kernel/DataRoot.h"

using namespace Zantor;

namespace {

constexpr int32_t kSide = 16384;
constexpr int64_t kLimit = int64_t(256) << 20;
constexpr double kMiB = 1024.0 * 1024.0;

// Every byte: a per-block base plus four bits of noise, so that no block is uniform and zlib saves only
// about half.
void Pattern(uint8_t* data, size_t bytes, int32_t block, uint32_t round) {
    uint64_t state = (uint64_t(block) + 1) * 0x9E3779B97F4A7C15ull ^ (uint64_t(round) << 32 | 0x5bd1e995u);
    const uint64_t base = (uint64_t(block * 37 + round * 11) & 0xF0) * 0x0101010101010101ull;
    for (size_t i = 0; i + 8 <= bytes; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const uint64_t word = base | (state & 0x0F0F0F0F0F0F0F0Full);
        std::memcpy(data + i, &word, 8);
    }
}

int64_t PeakRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_maxrss) * 1024;
}

void BM_Write16KImageUnderSwapLimit(benchmark::State& state) {
    // The swap file may grow to twice the raw image, so that uncompressed write-outs always fit.
    static BenchSwapMemory swap("tiled-swap-bench", kLimit, int64_t(kSide) * kSide * 10);
    const auto memory = GetSwapMemory();
    const auto& plain = memory->GetPlainAllocator();
    const auto& compressed = memory->GetCompressedAllocator();
    const auto& pool = plain->GetPool();
    if (!pool || !plain->GetSwapFile()) {
        state.SkipWithError("swap memory could not be set up");
        return;
    }
    // The pool makes a fresh area only while it is within the limit, so it may pass the limit by the area
    // just made for the plain allocator and one more for the compressed copy made while evicting.
    const int64_t slack = 2 * pool->GetAreaSize();
    const int64_t allowed = pool->GetMemoryLimit() + slack;

    auto image = ZTVOffscreen::Create();
    image->InitKind(kSide, kSide, 1, 33);
    const int32_t blocks = image->GetBlockCount();
    const size_t blockBytes = size_t(ZTVBlockDataLayout::BlockBytes(image->GetLayout()));
    std::vector<uint8_t> expected(blockBytes);

    int64_t peak = 0, peakPlain = 0, peakCompressed = 0;
    uint32_t round = 0;
    bool over = false;
    for (auto _ : state) {
        ++round;
        ZTVOffscreenAccessor a(image.get());
        if (!a.LockAll(1)) {
            state.SkipWithError("the image could not be opened for writing");
            return;
        }
        for (int32_t i = 0; i < blocks && !over; ++i) {
            const SRect r = image->BlockRect(i);
            if (!a.PixelAddress(r.left, r.top) || !a.BlockData()) {
                state.SkipWithError("a block had no data to write");
                return;
            }
            Pattern(a.BlockData(), blockBytes, i, round);
            const int64_t inUse = pool->GetMemoryInUse();
            peak = std::max(peak, inUse);
            peakPlain = std::max(peakPlain, plain->GetUsedBytes());
            peakCompressed = std::max(peakCompressed, compressed->GetUsedBytes());
            over = inUse > allowed;
        }
        a.Unlock();
        if (over) break;
    }
    if (over) {
        const std::string message = "swap memory held " + std::to_string(peak) + " bytes, over its limit of " +
                                    std::to_string(pool->GetMemoryLimit()) + " bytes plus " +
                                    std::to_string(slack) + " bytes of slack";
        state.SkipWithError(message.c_str());
        return;
    }

    // Every seventh block read back whole against the last round's pattern.
    ZTVOffscreenAccessor reader(image.get());
    reader.LockAll(0);
    for (int32_t i = 0; i < blocks; i += 7) {
        const SRect r = image->BlockRect(i);
        Pattern(expected.data(), blockBytes, i, round);
        if (!reader.PixelAddress(r.left, r.top) || !reader.BlockData() ||
            std::memcmp(reader.BlockData(), expected.data(), blockBytes) != 0) {
            const std::string message = "block " + std::to_string(i) + " read back wrong";
            state.SkipWithError(message.c_str());
            return;
        }
        peak = std::max(peak, pool->GetMemoryInUse());
    }
    reader.Unlock();

    const int64_t written = int64_t(state.iterations()) * blocks * int64_t(blockBytes);
    state.SetBytesProcessed(written);
    state.counters["write_MB/s"] = benchmark::Counter(double(written) / 1e6, benchmark::Counter::kIsRate);
    state.counters["limit_MiB"] = double(pool->GetMemoryLimit()) / kMiB;
    state.counters["in_use_MiB"] = double(pool->GetMemoryInUse()) / kMiB;
    state.counters["peak_in_use_MiB"] = double(peak) / kMiB;
    state.counters["peak_plain_MiB"] = double(peakPlain) / kMiB;
    state.counters["peak_compressed_MiB"] = double(peakCompressed) / kMiB;
    state.counters["peak_rss_MiB"] = double(PeakRssBytes()) / kMiB;
    int64_t swapFileBytes = 0;
    for (const auto& entry : plain->GetSwapFile()->GetSegments()) swapFileBytes += entry.second->GetSize();
    state.counters["swap_file_MiB"] = double(swapFileBytes) / kMiB;
    if (peak > allowed) state.SkipWithError("swap memory passed its limit while the image was read back");
}
BENCHMARK(BM_Write16KImageUnderSwapLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
