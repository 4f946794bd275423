// Resampling of a 4096 x 4096 colour image: the scaled copy (box, exact-area, bilinear and nearest) and
// the transform blit called per destination block as the layer renderer calls it (area and bilinear,
// scalar and vector groups, also rotated 30 degrees), each beside pixman's transformed composite
// (PIXMAN_OP_SRC, the same transform, the same pixels). Counters: Mpix/s of destination pixels for us
// and for pixman in thread CPU time, and "ratio", our speed over pixman's.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <time.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSwapMemory.h"
#include "framework/raster/SVOffscreenStretchParam.h"
#include "framework/raster/ZTTransformBlt.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

// Thread CPU time: the machine may be shared, and both sides run on the calling thread.
struct Clock {
    static double now() {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
};

namespace {

constexpr int32_t kSide = 4096;

std::shared_ptr<ZTVOffscreen> Image(int32_t side) {
    static BenchSwapMemory swap("resample-bench", int64_t(1) << 33, int64_t(1) << 31);
    auto image = ZTVOffscreen::Create();
    image->InitColor(side, side, 1);
    return image;
}

// The source: smooth colours, mostly opaque with transparent and half-transparent patches; and the same
// pixels premultiplied for pixman.
struct Source {
    std::shared_ptr<ZTVOffscreen> image = Image(kSide);
    std::vector<uint32_t> argb = std::vector<uint32_t>(size_t(kSide) * kSide);
    pixman_image_t* pix = nullptr;
    Source() {
        for (int32_t i = 0; i < image->GetBlockCount(); ++i) {
            ZTVOffscreenBlock::Hold held;
            uint8_t* data = image->GetBlockData(i, true, nullptr, held);
            const int32_t bx = (i % image->GetBlocksAcross()) * 256, by = (i / image->GetBlocksAcross()) * 256;
            for (int32_t y = 0; y < 256; ++y)
                for (int32_t x = 0; x < 256; ++x) {
                    const int32_t X = bx + x, Y = by + y;
                    const uint8_t a = ((X / 97 + Y / 89) % 7 == 0) ? uint8_t((X * 3 + Y) & 255) : 255;
                    uint8_t* c = data + 65536 + y * 1024 + x * 4;
                    c[0] = uint8_t(X * 7 + Y), c[1] = uint8_t(X + Y * 5), c[2] = uint8_t((X ^ Y) * 3), c[3] = 0;
                    data[y * 256 + x] = a;
                    const auto pm = [&](uint8_t v) { return uint32_t((v * a + 127) / 255); };
                    argb[size_t(Y) * kSide + X] = uint32_t(a) << 24 | pm(c[2]) << 16 | pm(c[1]) << 8 | pm(c[0]);
                }
            image->ReleaseBlockData(i, true, held);
        }
        pix = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, argb.data(), kSide * 4);
    }
    ~Source() { pixman_image_unref(pix); }
};

Source& TheSource() {
    static Source s;
    return s;
}

// pixman's composite of the source through a destination-to-source matrix into a w x h image.
struct PixmanRun {
    std::vector<uint32_t> bits;
    pixman_image_t* dst;
    int32_t w, h;
    PixmanRun(int32_t width, int32_t height) : bits(size_t(width) * height), w(width), h(height) {
        dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits.data(), w * 4);
    }
    ~PixmanRun() { pixman_image_unref(dst); }
    void Run(const double m[6], pixman_filter_t filter, double scale) {
        pixman_image_t* src = TheSource().pix;
        pixman_transform_t t;
        const double v[9] = {m[0], m[1], m[2], m[3], m[4], m[5], 0, 0, 1};
        for (int i = 0; i < 9; ++i) t.matrix[i / 3][i % 3] = pixman_double_to_fixed(v[i]);
        pixman_image_set_transform(src, &t);
        if (filter == PIXMAN_FILTER_SEPARABLE_CONVOLUTION) {
            int n = 0;
            pixman_fixed_t* params = pixman_filter_create_separable_convolution(
                &n, pixman_double_to_fixed(1 / scale), pixman_double_to_fixed(1 / scale), PIXMAN_KERNEL_BOX,
                PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
            pixman_image_set_filter(src, filter, params, n);
            free(params);
        } else {
            pixman_image_set_filter(src, filter, nullptr, 0);
        }
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    }
};

void Report(benchmark::State& state, double pixels, double ours, double theirs) {
    const double n = double(state.iterations()) * pixels / 1e6;
    state.counters["Mpix/s"] = n / ours;
    state.counters["pixman Mpix/s"] = n / theirs;
    state.counters["ratio"] = theirs / ours;
}

// StretchCopy of the whole source by a scale; up-scaling takes the top-left quarter, so that every
// destination is at most 4096 x 4096.
void BM_StretchCopy(benchmark::State& state) {
    const double scale = double(state.range(0)) / 100;
    const int32_t filter = int32_t(state.range(1));
    Source& s = TheSource();
    const int32_t side = scale > 1 ? kSide : int32_t(kSide * scale);
    const int32_t from = scale > 1 ? kSide / 2 : kSide;
    auto dst = Image(side);
    PixmanRun anchor(side, side);
    const double m[6] = {1 / scale, 0, 0, 0, 1 / scale, 0};
    const pixman_filter_t pf = filter == 1   ? PIXMAN_FILTER_NEAREST
                               : filter == 2 ? PIXMAN_FILTER_BILINEAR
                                             : PIXMAN_FILTER_SEPARABLE_CONVOLUTION;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // a limit one pixel short of the whole keeps the halving shortcut out of the measurement
        benchmark::DoNotOptimize(ZTVOffscreen::StretchCopyRect(dst, SRect{0, 0, side, side}, s.image,
                                                               SRect{0, 0, from, from}, SRect{0, 0, side, side - 1},
                                                               filter, 0, 0));
        ours += (Clock::now() - t0);
        t0 = Clock::now();
        anchor.Run(m, pf, scale);
        theirs += (Clock::now() - t0);
    }
    Report(state, double(side) * side, ours, theirs);
}
BENCHMARK(BM_StretchCopy)
    ->ArgNames({"scale%", "filter"})
    ->Args({50, 3})->Args({50, 4})->Args({50, 2})
    ->Args({25, 3})->Args({25, 4})->Args({25, 2})
    ->Args({200, 1})->Args({200, 2})
    ->Unit(benchmark::kMillisecond)->Iterations(2);

// TransformBlt per destination block over a 2048 x 2048 destination.
void BM_TransformBlt(benchmark::State& state) {
    const double scale = double(state.range(0)) / 100, degrees = double(state.range(1));
    const int32_t filter = int32_t(state.range(2)), vector = int32_t(state.range(3));
    Source& s = TheSource();
    constexpr int32_t side = 2048;
    auto dst = Image(side);
    PixmanRun anchor(side, side);
    // destination to source: rotate about the destination's centre, then scale into the source's middle
    const double t = degrees * 3.141592653589793 / 180, c = std::cos(t) / scale, n = std::sin(t) / scale;
    double m[6] = {c, n, 0, -n, c, 0};
    m[2] = kSide / 2.0 - (m[0] * side / 2 + m[1] * side / 2);
    m[5] = kSide / 2.0 - (m[3] * side / 2 + m[4] * side / 2);
    const pixman_filter_t pf = filter == 1 ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_SEPARABLE_CONVOLUTION;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            ZTVOffscreenAccessor da(dst.get()), sa(s.image.get());
            sa.LockAll(0);
            ZTVBlockGetter getter(dst.get(), dst->GetBounds(), 1);
            const SPoint origin{0, 0};
            for (SRect q; getter.NextBlock(q);) {
                da.Lock(1, q);
                TransformBlt(&da, &q, &origin, &sa, m, scale, nullptr, filter, 0, 0, 1, vector);
            }
        }
        ours += (Clock::now() - t0);
        t0 = Clock::now();
        anchor.Run(m, pf, scale);
        theirs += (Clock::now() - t0);
    }
    Report(state, double(side) * side, ours, theirs);
}
BENCHMARK(BM_TransformBlt)
    ->ArgNames({"scale%", "deg", "filter", "vector"})
    ->Args({50, 0, 3, 0})->Args({50, 0, 3, 1})->Args({50, 0, 1, 0})->Args({50, 0, 1, 1})
    ->Args({100, 30, 1, 0})->Args({100, 30, 1, 1})->Args({50, 30, 3, 1})->Args({200, 30, 1, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
