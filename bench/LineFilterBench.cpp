// The line filter, which users wait for while layers render: both methods on a 256 x 256 block beside a
// plain 3 x 3 gradient-magnitude loop over the same plane, and the edge histogram of an A4 page at 600 dpi
// (4961 x 7016) with its extra peak memory over the source's bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/render/ZT2DLT.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

namespace {

// The side of the square plane in pixels, and also the modulus for the disc centres, so each
// centre lies within 0 to 255 and the plane holds 65,536 bytes.
constexpr int32_t kBlock = 256;

// Discs of full and partial coverage over faint noise, as line art looks to the filter.
uint8_t Coverage(int32_t x, int32_t y, const std::vector<int32_t>& discs, std::mt19937& random) {
    // One pixel in eight gets a faint value of 0 to 39. That pixel draws from the generator twice
    // and the others once, so the noise can only be repeated by visiting the pixels in the same
    // order.
    uint8_t v = random() % 8 == 0 ? uint8_t(random() % 40) : 0;
    // Four entries describe one disc: centre x, centre y, radius and value. There is no early
    // exit, so where discs overlap the last one in the list decides.
    for (size_t i = 0; i + 3 < discs.size(); i += 4) {
        const int32_t dx = x - discs[i], dy = y - discs[i + 1];
        if (dx * dx + dy * dy <= discs[i + 2] * discs[i + 2]) v = uint8_t(discs[i + 3]);
    }
    return v;
}

// The same coverage is held twice: as an offscreen for the filter, and as row-major bytes for the
// plain loop, which then pays nothing for block access.
struct SPlane {
    std::shared_ptr<ZTVOffscreen> image;
    std::vector<uint8_t> bytes;
};

// Built on the first call and then shared by reference. The fixed seed gives the same plane in
// each run, and callers must leave it unchanged because the benchmarks that follow read it too.
SPlane& Block() {
    static SPlane plane = [] {
        SPlane p;
        std::mt19937 random(3);
        std::vector<int32_t> discs;
        // Braced values are evaluated left to right, so the draws have a fixed order. Radii run
        // from 5 to 34; the value is 255 or, for an even draw, 90 to 189.
        for (int32_t i = 0; i < 24; ++i)
            discs.insert(discs.end(), {int32_t(random() % kBlock), int32_t(random() % kBlock), int32_t(5 + random() % 30),
                                       int32_t(random() % 2 ? 255 : 90 + random() % 100)});
        p.image = ZTVOffscreen::Create();
        p.image->InitAlpha(kBlock, kBlock, 1);
        p.bytes.resize(size_t(kBlock) * kBlock);
        ZTVOffscreenAccessor a(p.image.get());
        a.LockAll(1);
        for (int32_t y = 0; y < kBlock; ++y)
            for (int32_t x = 0; x < kBlock; ++x) {
                // Drawn once and stored in both copies. A second call would advance the generator
                // and make them differ.
                const uint8_t v = Coverage(x, y, discs, random);
                p.bytes[size_t(y) * kBlock + x] = v;
                // Moves the accessor to the pixel; the write that follows goes through the
                // position set here.
                a.PixelAddress(x, y);
                *a.AlphaAddress() = v;
            }
        return p;
    }();
    return plane;
}

// The plane and the target are made before the loop, so the time covers the filter call alone and
// not the allocation of its output.
void BM_KernelMethod(benchmark::State& state) {
    SPlane& p = Block();
    ZT2DLT filter;
    auto target = ZTVOffscreen::Create();
    target->InitAlpha(kBlock, kBlock, 1);
    SLineKernelSettings s;
    s.target = target, s.source = p.image, s.rect = SRect{0, 0, kBlock, kBlock};
    for (int32_t& e : s.enable) e = 1;
    s.threshold = 20, s.areaFlag = 1, s.areaLevel = 0xC0000000u, s.thickness = 2;
    for (auto _ : state) {
        filter.ExtractLinesByKernels(s);
        // Makes the compiler treat the pixels written as observed, so that stores are not dropped
        // or moved out of the iteration.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KernelMethod)->Unit(benchmark::kMicrosecond);

void BM_EdgeMethod(benchmark::State& state) {
    SPlane& p = Block();
    ZT2DLT filter;
    auto target = ZTVOffscreen::Create();
    target->InitAlpha(kBlock, kBlock, 1);
    SLineEdgeSettings s;
    s.target = target, s.source = p.image, s.rect = SRect{0, 0, kBlock, kBlock};
    s.lowRatio = 0.3, s.highRatio = 0.8;
    // The histogram is prepared once, outside the timing, on the filter object that later extracts
    // the edges, with the same source and ratios as the settings. The figure is therefore for
    // extraction only.
    filter.PrepareEdgeHistogram(p.image, s.lowRatio, s.highRatio, 0);
    for (auto _ : state) {
        filter.ExtractEdges(s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EdgeMethod)->Unit(benchmark::kMicrosecond);

// The anchor: Sobel gradients and |gx| + |gy| over the plane, edges repeated.
void BM_PlainGradientLoop(benchmark::State& state) {
    SPlane& p = Block();
    std::vector<uint8_t> out(p.bytes.size());
    // Clamps coordinates to the plane, so the border pixels can use the full 3 x 3 window: at(-1,
    // 5) reads column 0 and at(256, 5) reads column 255.
    auto at = [&](int32_t x, int32_t y) {
        x = x < 0 ? 0 : x >= kBlock ? kBlock - 1 : x;
        y = y < 0 ? 0 : y >= kBlock ? kBlock - 1 : y;
        return int32_t(p.bytes[size_t(y) * kBlock + x]);
    };
    for (auto _ : state) {
        for (int32_t y = 0; y < kBlock; ++y)
            for (int32_t x = 0; x < kBlock; ++x) {
                // The right column minus the left, weighted 1, 2, 1. With bytes as input the
                // result stays within -1020 to 1020.
                const int32_t gx = at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1) - at(x - 1, y - 1) -
                                   2 * at(x - 1, y) - at(x - 1, y + 1);
                const int32_t gy = at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1) - at(x - 1, y - 1) -
                                   2 * at(x, y - 1) - at(x + 1, y - 1);
                // The sum can exceed a byte and is capped before the cast. An upright step from 0
                // to 255 gives gx 1020 and gy 0, stored as 255; without the cap it would wrap to
                // 252.
                const int32_t m = std::abs(gx) + std::abs(gy);
                out[size_t(y) * kBlock + x] = uint8_t(m > 255 ? 255 : m);
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainGradientLoop)->Unit(benchmark::kMicrosecond);

// Resident and peak resident bytes of this process.
void Resident(int64_t& current, int64_t& peak) {
    // Both results stay 0 when the status file cannot be opened or lacks the line.
    current = peak = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            // The kernel reports these lines in kB. atoll skips the blanks and stops at the unit,
            // so "VmRSS: 2048 kB" becomes 2,097,152 bytes.
            if (!std::strncmp(line, "VmRSS:", 6)) current = std::atoll(line + 6) * 1024;
            if (!std::strncmp(line, "VmHWM:", 6)) peak = std::atoll(line + 6) * 1024;
        }
        std::fclose(f);
    }
}

// Measures memory as well as time. The page is drawn once, outside the loop, so its 34,806,376
// pixels are already resident when the first reading is taken.
void BM_EdgeHistogramA4(benchmark::State& state) {
    constexpr int32_t w = 4961, h = 7016;
    static std::shared_ptr<ZTVOffscreen> page = [] {
        auto image = ZTVOffscreen::Create();
        image->InitAlpha(w, h, 1);
        std::mt19937 random(7);
        std::vector<int32_t> discs;
        for (int32_t i = 0; i < 400; ++i)
            discs.insert(discs.end(), {int32_t(random() % w), int32_t(random() % h), int32_t(20 + random() % 200), 255});
        ZTVOffscreenAccessor a(image.get());
        a.LockAll(1);
        // Rings rather than discs keep the page mostly line art; rows of 256 pixels go through one block.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // The address is fetched anew at every 256th column and the low eight bits of x
                // index from it. Pixel 300 uses the address fetched at 256, plus 44.
                if ((x & 255) == 0) a.PixelAddress(x, y);
                uint8_t v = 0;
                for (size_t i = 0; i < discs.size(); i += 4) {
                    const int32_t dx = x - discs[i], dy = y - discs[i + 1], r = discs[i + 2];
                    // A cheap box test first, since this loop runs over 400 discs for every pixel
                    // and few of them come near it.
                    if (std::abs(dx) > r || std::abs(dy) > r) continue;
                    const int32_t d2 = dx * dx + dy * dy;
                    // Keeps a band three pixels wide along the rim. For a radius of 100, squared
                    // distances from 9,409 to 10,000 are set.
                    if (d2 <= r * r && d2 >= (r - 3) * (r - 3)) v = 255;
                }
                a.AlphaAddress()[x & 255] = v;
            }
        return image;
    }();
    double extra = 0;
    for (auto _ : state) {
        // Forget the peak so far, so that the run's own peak is measured.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            // On Linux, writing 5 here resets VmHWM to the present resident size. Without it the
            // peak would still include whatever ran earlier in the process.
            std::fputs("5", f);
            std::fclose(f);
        }
        int64_t before, ignored, after, peak;
        // Read after the reset and before the filter exists, so the growth up to the peak belongs
        // to the filter's work.
        Resident(before, ignored);
        ZT2DLT filter;
        filter.PrepareEdgeHistogram(page, 0.3, 0.8, 0);
        Resident(after, peak);
        // Growth per source pixel, at one byte each: 34,806,376 extra bytes would give 1.0. Each
        // iteration overwrites the value, so the counter shows the last one.
        extra = double(peak - before) / (double(w) * h);
        benchmark::DoNotOptimize(filter.GetHistogram().data());
    }
    state.counters["extra peak / source bytes"] = extra;
}
BENCHMARK(BM_EdgeHistogramA4)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// Each pair names the measured benchmark first and its anchor second. The A4 histogram has no
// anchor and reports its memory counter instead.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_KernelMethod", "BM_PlainGradientLoop"}, {"BM_EdgeMethod", "BM_PlainGradientLoop"}});
}
