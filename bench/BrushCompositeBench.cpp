// The brush compositor's companions: the separable Gaussian blur of the watercolour edge beside a plain
// separable loop with the same integer weights, and the watercolour rim at two radii (its cost should grow
// with the radius, not with its square).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/brush/ZTBrushWaterEdge.h"
#include "framework/document/brush/ZTFilterGaussBlur.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace {

using namespace Zantor;

constexpr int32_t kSide = 1024;

uint8_t Value(int32_t x, int32_t y) { return uint8_t((x * 7 + y * 13 + ((x * y) >> 5)) & 0xFF); }

void BM_GaussBlur(benchmark::State& state) {
    auto image = ZTVOffscreen::Create();
    image->InitAlpha(kSide, kSide, 1);
    for (auto _ : state) {
        state.PauseTiming();
        {
            ZTVOffscreenAccessor a(image.get());
            a.LockAll(1);
            for (int32_t y = 0; y < kSide; ++y) {
                a.PixelAddress(0, y);
                for (int32_t x = 0; x < kSide; ++x) {
                    if ((x & 255) == 0) a.PixelAddress(x, y);
                    a.AlphaAddress()[x & 255] = Value(x, y);
                }
            }
        }
        state.ResumeTiming();
        ZTFilterGaussBlur blur;
        blur.Apply(image, SRect{0, 0, kSide, kSide}, 8);
        benchmark::ClobberMemory();
    }
}

// One plane, rows then columns, each window cut at the image's edges and normalised over its taps.
void BM_SeparableLoop(benchmark::State& state) {
    ZTFilterGaussBlur kernel;
    kernel.BuildKernel(8);
    const auto& w = kernel.GetWeights();
    const int32_t n = kernel.GetRadius();
    std::vector<uint8_t> image(size_t(kSide) * kSide), pass(image.size());
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) image[size_t(y) * kSide + x] = Value(x, y);
        state.ResumeTiming();
        for (int32_t y = 0; y < kSide; ++y) {
            const uint8_t* row = &image[size_t(y) * kSide];
            for (int32_t x = 0; x < kSide; ++x) {
                uint64_t sw = 0, sv = 0;
                for (int32_t j = std::max(-n, -x); j <= std::min(n, kSide - 1 - x); ++j) {
                    sw += w[size_t(j < 0 ? -j : j)];
                    sv += uint64_t(w[size_t(j < 0 ? -j : j)]) * row[x + j];
                }
                pass[size_t(y) * kSide + x] = uint8_t(sv / sw);
            }
        }
        for (int32_t x = 0; x < kSide; ++x)
            for (int32_t y = 0; y < kSide; ++y) {
                uint64_t sw = 0, sv = 0;
                for (int32_t j = std::max(-n, -y); j <= std::min(n, kSide - 1 - y); ++j) {
                    sw += w[size_t(j < 0 ? -j : j)];
                    sv += uint64_t(w[size_t(j < 0 ? -j : j)]) * pass[size_t(y + j) * kSide + x];
                }
                image[size_t(y) * kSide + x] = uint8_t(sv / sw);
            }
        benchmark::ClobberMemory();
    }
}

// The rim of a round stroke of radius 100, asked pixel by pixel along rows as the compositor does.
void BM_WaterEdge(benchmark::State& state) {
    auto map = ZTVOffscreen::Create();
    map->InitAlpha(256, 256, 2);
    {
        ZTVOffscreenAccessor a(map.get());
        a.LockAll(1);
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x) {
                a.PixelAddress(x, y);
                const int32_t dx = x - 128, dy = y - 128;
                *reinterpret_cast<uint16_t*>(a.AlphaAddress()) = dx * dx + dy * dy < 10000 ? 0x6000 : 0;
            }
    }
    ZTBrushWaterEdge edge;
    edge.SetParameters(double(state.range(0)), 0.8, 0, 0);
    edge.SetImages(map, nullptr, nullptr, SRect{0, 0, 256, 256});
    int64_t sum = 0;
    for (auto _ : state) {
        edge.BeginRect(SRect{0, 0, 256, 256});
        for (int32_t y = 28; y < 228; ++y)
            for (int32_t x = 28; x < 228; ++x) {
                int32_t alpha = 0x4000;
                edge.ApplyToAlpha(x, y, alpha);
                sum += alpha;
            }
        edge.EndRect();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 200 * 200);
}

} // namespace

BENCHMARK(BM_WaterEdge)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeparableLoop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_GaussBlur", "BM_SeparableLoop"}, {"BM_WaterEdge/32", "BM_WaterEdge/4"}});
}
