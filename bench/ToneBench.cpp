// Screen tone: one 256 x 256 block drawn by each tiling kind at 600 dpi and 60 lines (the spot test at a
// period of 25, the kind's smallest) beside a loop that reads one table byte per pixel and writes the alpha;
// the rebuild of a supercell of 5; the first block of a screen of 5 lines at 1200 dpi beside the finest
// resolution and a larger stored one; and MeasureImageDensity of a 2048 x 2048 colour image (8 bits) beside a
// plain sum over the same alpha and colour planes, block by block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchSwapMemory.h"
#include "framework/raster/ZTImageDensity.h"
#include "framework/raster/ZTToneRenderer.h"
#include "framework/raster/ZTToneShapes.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

namespace {

BenchSwapMemory& Swap() {
    static BenchSwapMemory swap("tone-bench", int64_t(1) << 32, int64_t(1) << 31);
    return swap;
}

std::shared_ptr<ZTVOffscreen> DensityImage() {
    static std::shared_ptr<ZTVOffscreen> image = [] {
        Swap();
        auto made = ZTVOffscreen::Create();
        made->InitKind(2048, 2048, 1, 33);
        uint32_t seed = 28204;
        for (int32_t i = 0; i < made->GetBlockCount(); ++i) {
            ZTVOffscreenBlock::Hold held;
            uint8_t* data = made->GetBlockData(i, true, nullptr, held);
            for (int32_t k = 0; k < 65536 * 5; ++k) {
                seed = seed * 1664525u + 1013904223u;
                data[k] = uint8_t(seed >> 24);
            }
            made->ReleaseBlockData(i, true, held);
        }
        return made;
    }();
    return image;
}

void BM_MeasureImageDensity(benchmark::State& state) {
    const auto image = DensityImage();
    double density = 0;
    for (auto _ : state) {
        density = MeasureImageDensity(image);
        benchmark::DoNotOptimize(density);
    }
    state.counters["density"] = density;
}
BENCHMARK(BM_MeasureImageDensity)->Unit(benchmark::kMillisecond);

void BM_PlainPlaneSum(benchmark::State& state) {
    const auto image = DensityImage();
    const ZTVBlockDataLayout& layout = image->GetLayout();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int32_t i = 0; i < image->GetBlockCount(); ++i) {
            ZTVOffscreenBlock::Hold held;
            const uint8_t* data = image->GetBlockData(i, false, nullptr, held);
            const uint8_t* colour = data + layout.OffsetImageBlockBytes;
            for (int32_t p = 0; p < 65536; ++p) sum += uint32_t(data[p]) * (colour[4 * p] + colour[4 * p + 1] + colour[4 * p + 2]);
            image->ReleaseBlockData(i, false, held);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainPlaneSum)->Unit(benchmark::kMillisecond);

constexpr SRect kBlock{0, 0, 256, 256};

// A diagonal grey ramp for the kinds that read their density from an image.
std::shared_ptr<ZTVOffscreen> GreySource() {
    static std::shared_ptr<ZTVOffscreen> image = [] {
        Swap();
        auto made = ZTVOffscreen::Create();
        made->InitKind(256, 256, 1, 17);
        ZTVOffscreenAccessor access(made.get());
        access.Lock(1, kBlock);
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x) {
                access.PixelAddress(x, y);
                *access.AlphaAddress() = 255;
                *access.ColorAddress() = uint8_t((x + y) / 2);
            }
        return made;
    }();
    return image;
}

std::shared_ptr<ZTVOffscreen> AlphaTarget() {
    Swap();
    auto made = ZTVOffscreen::Create();
    made->InitKind(256, 256, 1, 1);
    return made;
}

// kind: 2 hard mask, 3 smooth mask, 4 threshold matrix, 5 spot test.
void BM_ToneKind(benchmark::State& state) {
    const int32_t kind = int32_t(state.range(0));
    ZTToneRenderer renderer;
    const bool image = kind >= 4;
    renderer.SetToneSettings(image ? 3 : 1, 1, 1, 1, 600.0, 40, 256, 0, 60.0, 45, 100, 0);
    const auto source = image ? GreySource() : nullptr;
    const auto target = AlphaTarget();
    const double scale = kind == 5 ? 2.5 : 1.0;
    const int32_t bilevel = kind == 2 ? 1 : 0;
    renderer.Render(source, target, kBlock, scale, 0, 0, bilevel, 2, 0, nullptr);
    if (renderer.GetWorkData(0).drawKind != kind) state.SkipWithError("another kind was drawn");
    for (auto _ : state) {
        renderer.Render(source, target, kBlock, scale, 0, 0, bilevel, 2, 0, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToneKind)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMicrosecond);

// One table byte per pixel into the alpha of the same block, through the same kind of lock.
void BM_ToneTableCopy(benchmark::State& state) {
    const auto target = AlphaTarget();
    std::vector<uint8_t> table(14 * 14);
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i * 37);
    for (auto _ : state) {
        ZTVOffscreenAccessor access(target.get());
        access.Lock(1, kBlock);
        access.PixelAddress(0, 0);
        uint8_t* alpha = access.AlphaAddress();
        const int32_t stride = access.GetAlphaRowBytes();
        size_t at = 0;
        for (int32_t y = 0; y < 256; ++y, alpha += stride)
            for (int32_t x = 0; x < 256; ++x) {
                alpha[x] = uint8_t(255 - table[at]);
                if (++at == table.size()) at = 0;
            }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToneTableCopy)->Unit(benchmark::kMicrosecond);

// The threshold tables of a supercell of 5 at 600 dpi and 60 lines: the cell, its matrix and the assembly.
void BM_ToneSupercellFiveRebuild(benchmark::State& state) {
    ZTTone tone;
    SToneDrawParam param;
    tone.densitySource = 3;
    for (auto _ : state) {
        ZTToneWorkData work;
        work.BuildGeometry(tone, param);
        std::vector<int32_t> cell;
        const SToneShapeCell shape{&work.layout, work.period, work.effectiveAngle};
        const bool built = work.BuildCellTables(work.cellA, work.cellB) && BuildToneThresholds(shape, 1, cell) &&
                           work.AssembleSupercell(cell, 5);
        if (!built) state.SkipWithError("the supercell was not built");
        benchmark::DoNotOptimize(work.thresholds.data());
    }
}
BENCHMARK(BM_ToneSupercellFiveRebuild)->Unit(benchmark::kMillisecond);

// The first block of a layer's screen at its coarsest line count, 5 lines: the cell's tables built and the
// block drawn, by the two-level kind of the full-size export (2) and the smooth kind of the display (3).
void BM_ToneFirstBlock(benchmark::State& state) {
    const int32_t kind = int32_t(state.range(0));
    const double resolution = double(state.range(1));
    const auto target = AlphaTarget();
    const int32_t bilevel = kind == 2 ? 1 : 0;
    for (auto _ : state) {
        ZTToneRenderer renderer;
        renderer.SetToneSettings(1, 1, 1, 1, resolution, 40, 256, 0, 5.0, 45, 100, 0);
        renderer.Render(nullptr, target, kBlock, 1.0, 0, 0, bilevel, 2, 0, nullptr);
        if (renderer.GetWorkData(0).drawKind != kind) state.SkipWithError("another kind was drawn");
        benchmark::ClobberMemory();
    }
}
// At 1200 dots an inch, at the finest (2400) and at a stored 40000 drawn as the finest.
BENCHMARK(BM_ToneFirstBlock)
    ->Args({2, 1200})->Args({2, 2400})->Args({2, 40000})
    ->Args({3, 1200})->Args({3, 2400})->Args({3, 40000})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ToneKind/2", "BM_ToneTableCopy"},
                                    {"BM_ToneKind/3", "BM_ToneTableCopy"},
                                    {"BM_ToneKind/4", "BM_ToneTableCopy"},
                                    {"BM_ToneKind/5", "BM_ToneTableCopy"},
                                    {"BM_MeasureImageDensity", "BM_PlainPlaneSum"},
                                    {"BM_ToneFirstBlock/2/2400", "BM_ToneFirstBlock/2/1200"},
                                    {"BM_ToneFirstBlock/2/40000", "BM_ToneFirstBlock/2/1200"},
                                    {"BM_ToneFirstBlock/3/2400", "BM_ToneFirstBlock/3/1200"},
                                    {"BM_ToneFirstBlock/3/40000", "BM_ToneFirstBlock/3/1200"}});
}
