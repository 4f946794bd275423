// The brush compositor's companions: the separable Gaussian blur of the watercolour edge beside a plain
// separable loop with the same integer weights.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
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

} // namespace

BENCHMARK(BM_GaussBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeparableLoop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_GaussBlur", "BM_SeparableLoop"}});
}
