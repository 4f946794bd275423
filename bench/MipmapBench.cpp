// Bringing level 1 of a 4096 x 4096 colour image's mipmap up to date from level 0, block by block, against
// the raster's halving of the whole image into an image of the same size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

#include "bench/BenchRatioReporter.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

constexpr int32_t kSide = 4096;

std::shared_ptr<ZTVOffscreen> Base() {
    // The image is painted once, on the first call, and then shared, so both benchmarks read the
    // same pixels.
    static std::shared_ptr<ZTVOffscreen> image = [] {
        auto made = ZTVOffscreen::Create();
        made->InitKind(kSide, kSide, 1, 33);
        std::mt19937 random(3);
        const uint32_t opaque = 0xFFFFFFFFu;
        ZTVOffscreen::FillRect(made.get(), made->GetBounds(), SVColorValue{0x80808080u, 0x40404040u, 0xC0C0C0C0u},
                               &opaque);
        for (int32_t i = 0; i < 2000; ++i) {
            const int32_t x = int32_t(random() % kSide), y = int32_t(random() % kSide);
            // The multiplication repeats one random byte in all four: 0x80 becomes 0x80808080.
            const uint32_t alpha = (random() & 0xFF) * 0x01010101u;
            // Each side is 1 to 200 long, so no rectangle is empty, though one that starts near
            // the edge can reach past the image.
            ZTVOffscreen::FillRect(made.get(), SRect{x, y, x + 1 + int32_t(random() % 200), y + 1 + int32_t(random() % 200)},
                                   SVColorValue{uint32_t(random()), uint32_t(random()), uint32_t(random())}, &alpha);
        }
        return made;
    }();
    return image;
}

void BM_HalveWholeImage(benchmark::State& state) {
    auto base = Base();
    auto half = ZTVOffscreen::Create();
    // The target has half the side, 2048, and the last two arguments of the base image; it is made
    // outside the timed loop.
    half->InitKind(kSide / 2, kSide / 2, 1, 33);
    for (auto _ : state) benchmark::DoNotOptimize(ZTVOffscreen::Halve(half.get(), base.get()));
}

void BM_UpdateLevelFromBase(benchmark::State& state) {
    auto base = Base();
    auto mipmap = ZTMipmap::Create(nullptr);
    // The base has to be set before the levels are built from it, and level 1 is fetched only once
    // it has been built.
    mipmap->ResetToBase(base);
    mipmap->BuildLevelsToQuarter(0, 0, false);
    auto level = mipmap->GetLevel(1);
    for (auto _ : state) {
        // Marked anew in each iteration, so that every update has the whole level to do rather
        // than one already brought up to date.
        level->MarkAllUpdated();
        mipmap->UpdateLevelFromBase(level->GetBounds(), 1);
    }
    // Checked once, outside the timed loop: a time for an update that left part of the level
    // undone would mean nothing.
    if (!level->IsRectClean(0, 0, level->GetWidth(), level->GetHeight())) state.SkipWithError("level left stale");
}

BENCHMARK(BM_HalveWholeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateLevelFromBase)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_UpdateLevelFromBase", "BM_HalveWholeImage"}});
}
