// One frame of the progress bar's moving stripes, bars 100 to 2000 pixels wide and 16 high, on an
// offscreen context, beside one FillRect per column of the same bar in a single colour. Prints ours /
// anchor: the stripes must stay linear in the width.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTProgressBar.h"

using namespace Zantor;

namespace {

constexpr int32_t kHeight = 16;

struct Target {
    std::shared_ptr<ZTVOffscreen> image = ZTVOffscreen::Create();
    ZTVOffscreenGraphicContext context;
    explicit Target(int32_t width) {
        image->InitColor(width, kHeight, 1);
        context.SetTarget(image);
        context.SetClipRect(SRect{0, 0, width, kHeight});
    }
};

void BM_Stripes(benchmark::State& state) {
    const auto width = int32_t(state.range(0));
    Target target(width);
    const ZTRGBColor face(uint8_t(236), uint8_t(233), uint8_t(216)), highlight(uint8_t(49), uint8_t(106), uint8_t(197));
    int32_t phase = 0;
    for (auto _ : state) {
        ZTProgressBar::DrawStripes(target.context, SRect{0, 0, width, kHeight}, phase, face, highlight);
        phase += 3;
    }
}

void BM_ColumnFills(benchmark::State& state) {
    const auto width = int32_t(state.range(0));
    Target target(width);
    const ZTRGBColor color(uint8_t(49), uint8_t(106), uint8_t(197));
    const ZTChannel opaque(uint8_t(255));
    for (auto _ : state)
        for (int32_t x = 0; x < width; ++x) target.context.FillRect(x, 0, x + 1, kHeight, color, opaque);
}

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    for (int width : {100, 500, 2000}) {
        const std::string w = std::to_string(width);
        benchmark::RegisterBenchmark(("BM_Stripes/" + w).c_str(), BM_Stripes)->Arg(width)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_ColumnFills/" + w).c_str(), BM_ColumnFills)->Arg(width)->Unit(benchmark::kMicrosecond);
        pairs.emplace_back("BM_Stripes/" + w + "/" + w, "BM_ColumnFills/" + w + "/" + w);
    }
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
