// Image density: MeasureImageDensity of a 2048 x 2048 colour image (8 bits) beside a plain sum over the
// same alpha and colour planes, block by block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchSwapMemory.h"
#include "framework/raster/ZTImageDensity.h"
#include "framework/raster/ZTVOffscreen.h"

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

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_MeasureImageDensity", "BM_PlainPlaneSum"}});
}
