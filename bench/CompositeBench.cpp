// Compositing a 4096 x 4096 colour image onto another with ZTVOffscreen::CompositeBlocks (grouped by
// eight), mode 0 (normal) and mode 2 (multiply), with an opaque, a transparent and a mixed source alpha,
// beside pixman's composite of the same pixels premultiplied (a8r8g8b8, PIXMAN_OP_OVER and
// PIXMAN_OP_MULTIPLY); and the gray engine's normal kernel of an alpha-only image onto another beside
// pixman's OVER on a8. Counters: Mpix/s for us and for pixman in thread CPU time, and "ratio", our
// speed over pixman's.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <time.h>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSwapMemory.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

constexpr int32_t kSide = 4096;

double Now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

BenchSwapMemory& Swap() {
    static BenchSwapMemory swap("composite-bench", int64_t(1) << 33, int64_t(1) << 31);
    return swap;
}

// alpha kinds: 0 opaque, 1 transparent, 2 mixed (opaque runs, clear runs and partial values)
uint8_t AlphaAt(int32_t kind, int32_t x, int32_t y) {
    if (kind == 0) return 255;
    if (kind == 1) return 0;
    const int32_t band = (x / 64 + y / 48) % 4;
    return band == 0 ? 255 : band == 1 ? 0 : uint8_t((x * 3 + y * 5) & 255);
}

// A tiled image and the same pixels premultiplied for pixman (a8r8g8b8, or a8 for alpha-only images).
struct Pair {
    std::shared_ptr<ZTVOffscreen> image = ZTVOffscreen::Create();
    std::vector<uint32_t> argb;
    std::vector<uint8_t> a8;
    pixman_image_t* pix = nullptr;
    Pair(int32_t order, int32_t alphaKind, uint8_t seed) {
        Swap();
        image->InitKind(kSide, kSide, 1, order);
        const bool color = order == 33;
        if (color)
            argb.resize(size_t(kSide) * kSide);
        else
            a8.resize(size_t(kSide) * kSide);
        for (int32_t i = 0; i < image->GetBlockCount(); ++i) {
            ZTVOffscreenBlock::Hold held;
            uint8_t* data = image->GetBlockData(i, true, nullptr, held);
            const int32_t bx = (i % image->GetBlocksAcross()) * 256, by = (i / image->GetBlocksAcross()) * 256;
            for (int32_t y = 0; y < 256; ++y)
                for (int32_t x = 0; x < 256; ++x) {
                    const int32_t X = bx + x, Y = by + y;
                    const uint8_t a = AlphaAt(alphaKind, X + seed, Y);
                    data[y * 256 + x] = a;
                    if (!color) {
                        a8[size_t(Y) * kSide + X] = a;
                        continue;
                    }
                    uint8_t* c = data + 65536 + y * 1024 + x * 4;
                    c[0] = uint8_t(X * 7 + Y + seed), c[1] = uint8_t(X + Y * 5), c[2] = uint8_t((X ^ Y) * 3), c[3] = 0;
                    const auto pm = [&](uint8_t v) { return uint32_t((v * a + 127) / 255); };
                    argb[size_t(Y) * kSide + X] = uint32_t(a) << 24 | pm(c[2]) << 16 | pm(c[1]) << 8 | pm(c[0]);
                }
            image->ReleaseBlockData(i, true, held);
        }
        pix = color ? pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, argb.data(), kSide * 4)
                    : pixman_image_create_bits(PIXMAN_a8, kSide, kSide, reinterpret_cast<uint32_t*>(a8.data()), kSide);
    }
    ~Pair() { pixman_image_unref(pix); }
};

void Report(benchmark::State& state, double ours, double theirs) {
    const double n = double(state.iterations()) * double(kSide) * kSide / 1e6;
    state.counters["Mpix/s"] = n / ours;
    state.counters["pixman Mpix/s"] = n / theirs;
    state.counters["ratio"] = theirs / ours;
}

// mode 0 or 2; source alpha kind. The destination is mixed, made afresh for every run.
void BM_CompositeBlocks(benchmark::State& state) {
    const int32_t mode = int32_t(state.range(0)), kind = int32_t(state.range(1));
    Pair src(33, kind, 0);
    const pixman_op_t op = mode == 0 ? PIXMAN_OP_OVER : PIXMAN_OP_MULTIPLY;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Pair dst(33, 2, 17);
        state.ResumeTiming();
        double t0 = Now();
        benchmark::DoNotOptimize(
            ZTVOffscreen::CompositePlain(dst.image.get(), 0, 0, kSide, kSide, src.image.get(), 0, 0, mode, 256, 0));
        ours += Now() - t0;
        t0 = Now();
        pixman_image_composite32(op, src.pix, nullptr, dst.pix, 0, 0, 0, 0, 0, 0, kSide, kSide);
        theirs += Now() - t0;
    }
    Report(state, ours, theirs);
}
BENCHMARK(BM_CompositeBlocks)
    ->ArgNames({"mode", "alpha"})
    ->Args({0, 0})->Args({0, 1})->Args({0, 2})
    ->Args({2, 0})->Args({2, 1})->Args({2, 2})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

// The gray engine's normal kernel of an alpha-only image onto an alpha-only image.
void BM_CompositeGrayAlpha(benchmark::State& state) {
    Pair src(1, 2, 0);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Pair dst(1, 2, 17);
        state.ResumeTiming();
        double t0 = Now();
        benchmark::DoNotOptimize(ZTVOffscreen::CompositeGray(dst.image.get(), 0, 0, kSide, kSide, src.image.get(), 0,
                                                             0, 0, 256, 0, 0, 0u));
        ours += Now() - t0;
        t0 = Now();
        pixman_image_composite32(PIXMAN_OP_OVER, src.pix, nullptr, dst.pix, 0, 0, 0, 0, 0, 0, kSide, kSide);
        theirs += Now() - t0;
    }
    Report(state, ours, theirs);
}
BENCHMARK(BM_CompositeGrayAlpha)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
