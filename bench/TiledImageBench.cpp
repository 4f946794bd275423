// Rectangle fill and copy of tiled images against memset and memcpy of the same bytes, the accessor's
// block changes, and the content-bounds scan of a sparse large image.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "bench/BenchRatioReporter.h"
#include "bench/BenchSwapMemory.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "win32compat/kernel/DataRoot.h"

using namespace Zantor;

namespace {

constexpr int32_t kSide = 4096;
constexpr int64_t kBytes = int64_t(kSide) * kSide * 5;  // alpha and four colour bytes a pixel

std::shared_ptr<ZTVOffscreen> Image(int32_t order, int32_t side) {
    static BenchSwapMemory swap("tiled-bench", int64_t(1) << 32, int64_t(1) << 30);
    auto image = ZTVOffscreen::Create();
    image->InitKind(side, side, 1, order);
    return image;
}

void Report(benchmark::State& state, int64_t bytes) { state.SetBytesProcessed(int64_t(state.iterations()) * bytes); }

void BM_FillRect(benchmark::State& state) {
    auto image = Image(33, kSide);
    const SRect all{0, 0, kSide, kSide};
    // The blocks exist before timing, as the anchor's bytes do: the fill is measured, not the first touch.
    ZTVOffscreen::FillRect(image.get(), all, SVColorValue{}, nullptr);
    uint32_t v = 0;
    for (auto _ : state) {
        const uint32_t c = (v++ & 0xFF) * 0x01010101u;
        benchmark::DoNotOptimize(ZTVOffscreen::FillRect(image.get(), all, SVColorValue{c, c, c}, nullptr));
    }
    Report(state, kBytes);
}
BENCHMARK(BM_FillRect)->Unit(benchmark::kMillisecond);

void BM_MemsetSameBytes(benchmark::State& state) {
    std::vector<uint8_t> bytes(size_t(kBytes), 1);
    int v = 0;
    for (auto _ : state) {
        std::memset(bytes.data(), v++ & 0xFF, bytes.size());
        benchmark::ClobberMemory();
    }
    Report(state, kBytes);
}
BENCHMARK(BM_MemsetSameBytes)->Unit(benchmark::kMillisecond);

// Same layout and block positions: whole blocks copied; with an offset of one pixel: row by row.
void BM_CopyRect(benchmark::State& state) {
    const int32_t offset = int32_t(state.range(0));
    auto source = Image(33, kSide);
    auto target = Image(33, kSide);
    ZTVOffscreen::FillRect(source.get(), SRect{0, 0, kSide, kSide}, SVColorValue{1, 2, 3}, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ZTVOffscreen::CopyRect(target.get(), offset, 0, kSide, kSide, source.get(), 0, 0, 0));
    Report(state, kBytes);
}
BENCHMARK(BM_CopyRect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kBytes), 1), to(size_t(kBytes), 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    Report(state, kBytes);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

// One pixel per block over every block of the image, for reading: the cost of a block change.
void BM_AccessorBlockChanges(benchmark::State& state) {
    auto image = Image(33, kSide);
    ZTVOffscreen::FillRect(image.get(), SRect{0, 0, kSide, kSide}, SVColorValue{1, 2, 3}, nullptr);
    const int32_t blocks = image->GetBlockCount();
    for (auto _ : state) {
        ZTVOffscreenAccessor a(image.get());
        a.LockAll(0);
        for (int32_t i = 0; i < blocks; ++i) {
            const SRect r = image->BlockRect(i);
            benchmark::DoNotOptimize(a.PixelAddress(r.left, r.top));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * blocks);
}
BENCHMARK(BM_AccessorBlockChanges);

// An 8K x 8K alpha image with a handful of present blocks.
void BM_ContentBoundsOfSparseImage(benchmark::State& state) {
    auto image = Image(1, 8192);
    const SRect spots[] = {{1000, 900, 1010, 910}, {7000, 7500, 7002, 7501}, {4096, 20, 4100, 30}};
    for (const SRect& r : spots) ZTVOffscreen::FillRect(image.get(), r, SVColorValue{}, nullptr);
    for (auto _ : state) {
        image->InvalidateContentRect();
        SRect out;
        benchmark::DoNotOptimize(image->GetCachedContentRect(out));
    }
}
BENCHMARK(BM_ContentBoundsOfSparseImage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_FillRect", "BM_MemsetSameBytes"}});
}
