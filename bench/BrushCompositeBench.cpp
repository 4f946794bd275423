// The brush compositor: a 2048 x 2048 stroke mask composited into a colour layer in five modes beside
// pixman's composite of a solid brush through an a8 mask of the same coverage, with gray and alpha-only
// layers reported; normal mode at an opacity below full beside a plain scalar loop of the same formula and
// pixman's OVER; the stroke is one of solid dabs with soft rims; and its companions: the separable Gaussian blur of the watercolour edge beside a plain
// separable loop with the same integer weights, and the watercolour rim at two radii (its cost should grow
// with the radius, not with its square).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/brush/ZTBrushComposite.h"
#include "framework/document/brush/ZTBrushWaterEdge.h"
#include "framework/document/brush/ZTFilterGaussBlur.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/foundation/ZTColor.h"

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

constexpr int32_t kEdgeSide = 1536;

// A stroke over most of a 1536 x 1536 canvas, with scattered empty pixels, its rim asked row by row as the
// compositor asks it and rendered once as the blurred rim is: the cost must not follow the radius.
void BM_WaterEdgeRadius(benchmark::State& state) {
    auto map = ZTVOffscreen::Create();
    map->InitAlpha(kEdgeSide, kEdgeSide, 2);
    {
        ZTVOffscreenAccessor a(map.get());
        a.LockAll(1);
        for (int32_t y = 0; y < kEdgeSide; ++y)
            for (int32_t x = 0; x < kEdgeSide; ++x) {
                a.PixelAddress(x, y);
                const int32_t dx = x - kEdgeSide / 2, dy = y - kEdgeSide / 2;
                const bool hole = ((x * 37 + y * 101) % 997) == 0;
                *reinterpret_cast<uint16_t*>(a.AlphaAddress()) =
                    dx * dx + dy * dy < 700 * 700 && !hole ? uint16_t(0x2000 + ((x ^ y) & 0xFFF)) : 0;
            }
    }
    const SRect all{0, 0, kEdgeSide, kEdgeSide};
    ZTBrushWaterEdge edge;
    edge.SetParameters(double(state.range(0)), 0.8, 0, 0);
    edge.SetImages(map, nullptr, nullptr, all);
    int64_t sum = 0;
    for (auto _ : state) {
        edge.BeginRect(all);
        for (int32_t y = 0; y < kEdgeSide; ++y)
            for (int32_t x = 0; x < kEdgeSide; ++x) {
                int32_t alpha = 0x4000;
                edge.ApplyToAlpha(x, y, alpha);
                sum += alpha;
            }
        edge.EndRect();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEdgeSide * kEdgeSide);
}

constexpr int32_t kStroke = 2048;

// Dabs as a real stroke lays them: solid interiors (most of the covered area takes the whole weight, where
// pixman has a fast path too) with a soft rim falling off to nothing, so every weight from 1 to 0x8000 occurs.
uint16_t Coverage(int32_t x, int32_t y) {
    const int32_t dx = (x & 127) - 64, dy = (y & 127) - 64;
    const int32_t r2 = dx * dx + dy * dy;
    constexpr int32_t kInner = 40 * 40, kOuter = 62 * 62;
    if (r2 <= kInner) return 0x8000;
    if (r2 >= kOuter) return 0;
    return uint16_t(std::max(1, int32_t(int64_t(kOuter - r2) * 0x8000 / (kOuter - kInner))));
}

struct SStroke {
    std::shared_ptr<ZTVOffscreen> mask, base, destination;
    std::vector<uint8_t> a8;
    std::vector<uint32_t> argb;

    explicit SStroke(int32_t order) {
        mask = ZTVOffscreen::Create();
        mask->InitAlpha(kStroke, kStroke, 2);
        base = ZTVOffscreen::Create();
        base->InitKind(kStroke, kStroke, 1, order);
        a8.resize(size_t(kStroke) * kStroke);
        argb.resize(size_t(kStroke) * kStroke);
        ZTVOffscreenAccessor m(mask.get()), b(base.get());
        m.LockAll(1);
        b.LockAll(1);
        const int32_t colours = (order & 0x20) ? 3 : (order & 0x10) ? 1 : 0;
        for (int32_t y = 0; y < kStroke; ++y)
            for (int32_t x = 0; x < kStroke; ++x) {
                const uint16_t c = Coverage(x, y);
                m.PixelAddress(x, y);
                *reinterpret_cast<uint16_t*>(m.AlphaAddress()) = c;
                a8[size_t(y) * kStroke + x] = uint8_t(c == 0 ? 0 : (c - 1) >> 7);
                b.PixelAddress(x, y);
                const uint8_t alpha = 255;
                *b.AlphaAddress() = alpha;
                uint8_t bgr[3] = {Value(x, y), Value(y, x), Value(x + 3, y + 5)};
                for (int32_t i = 0; i < colours; ++i) b.ColorAddress()[i] = bgr[i];
                // Premultiplied for pixman.
                auto pm = [alpha](uint8_t v) { return uint32_t((v * alpha + 127) / 255); };
                argb[size_t(y) * kStroke + x] =
                    uint32_t(alpha) << 24 | pm(bgr[2]) << 16 | pm(bgr[1]) << 8 | pm(bgr[0]);
            }
        destination = ZTVOffscreen::Create();
        destination->InitAs(*base);
    }
};

SStroke& StrokeOf(int32_t order) {
    static std::map<int32_t, std::unique_ptr<SStroke>> strokes;
    auto& stroke = strokes[order];
    if (!stroke) stroke = std::make_unique<SStroke>(order);
    return *stroke;
}

// Over a base image (an opaque layer), as a draw unit composites, so every iteration gives the same pixels.
void Composite(benchmark::State& state, int32_t order, int32_t mode, double opacity) {
    SStroke& stroke = StrokeOf(order);
    ZTBrushComposite composite(nullptr, nullptr);
    for (auto _ : state) {
        composite.SetParameters(ZTRGBColor(uint8_t(200), uint8_t(90), uint8_t(30)), 0, mode, 0, opacity, 0, 0.0, 0, 0,
                                0, 0);
        composite.SetImages(stroke.destination, 1, stroke.base, stroke.mask, nullptr, nullptr, 0, 0);
        composite.Composite(0, 0, kStroke, kStroke);
        composite.ReleaseImages();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStroke * kStroke);
}
void BM_BrushCompositeColor(benchmark::State& state) { Composite(state, 33, int32_t(state.range(0)), 1.0); }
void BM_BrushCompositeGray(benchmark::State& state) { Composite(state, 17, int32_t(state.range(0)), 1.0); }
void BM_BrushCompositeAlpha(benchmark::State& state) { Composite(state, 1, int32_t(state.range(0)), 1.0); }

// The same coverage through pixman: a solid brush (premultiplied by its alpha), an a8 mask, an a8r8g8b8 layer
// with the operator.
void PixmanComposite(benchmark::State& state, pixman_op_t op, double alpha) {
    SStroke& stroke = StrokeOf(33);
    std::vector<uint32_t> pixels = stroke.argb;
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kStroke, kStroke, pixels.data(), kStroke * 4);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kStroke, kStroke,
                                                    reinterpret_cast<uint32_t*>(stroke.a8.data()), kStroke);
    const auto channel = [alpha](int32_t v) { return uint16_t(double(v) * 257 * alpha + 0.5); };
    const pixman_color_t brush{channel(200), channel(90), channel(30), uint16_t(65535 * alpha + 0.5)};
    pixman_image_t* src = pixman_image_create_solid_fill(&brush);
    for (auto _ : state) {
        // From the layer as it was, as the compositor starts from its base image.
        state.PauseTiming();
        std::copy(stroke.argb.begin(), stroke.argb.end(), pixels.begin());
        state.ResumeTiming();
        pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kStroke, kStroke);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(mask);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * kStroke * kStroke);
}

void BM_PixmanComposite(benchmark::State& state) {
    static const pixman_op_t kOps[] = {PIXMAN_OP_OVER, PIXMAN_OP_MULTIPLY, PIXMAN_OP_SCREEN, PIXMAN_OP_OVERLAY,
                                       PIXMAN_OP_HSL_HUE};
    PixmanComposite(state, kOps[state.range(0)], 1.0);
}

constexpr double kStrokeOpacity = 0.6;

// Normal mode at an opacity below full.
void BM_BrushNormalOpacity(benchmark::State& state) { Composite(state, 33, 0, kStrokeOpacity); }

// The same formula as a plain scalar loop over packed planes: the weight is the coverage times the opacity,
// each colour moved toward the brush by it where the layer is not transparent.
void BM_ScalarNormalOpacity(benchmark::State& state) {
    SStroke& stroke = StrokeOf(33);
    const size_t count = size_t(kStroke) * kStroke;
    std::vector<uint16_t> mask(count);
    std::vector<uint8_t> back(count * 4), alpha(count, 255), out(count * 4);
    for (size_t i = 0; i < count; ++i) {
        mask[i] = Coverage(int32_t(i % kStroke), int32_t(i / kStroke));
        std::memcpy(&back[i * 4], &stroke.argb[i], 4);
    }
    const int32_t opacity = int32_t(kStrokeOpacity * 32768 + 0.50000001);
    const int32_t brush[3] = {30, 90, 200};
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            const int32_t w = int32_t((int64_t(mask[i]) * opacity) >> 15);
            if (w == 0 || alpha[i] == 0) continue;
            const int32_t k = 0x8000 - w;
            for (int32_t j = 0; j < 3; ++j)
                out[i * 4 + size_t(j)] = uint8_t((back[i * 4 + size_t(j)] * k + w * brush[j] + 0x4000) >> 15);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStroke * kStroke);
}

// pixman's OVER of the brush at the opacity through the same mask.
void BM_PixmanOverOpacity(benchmark::State& state) { PixmanComposite(state, PIXMAN_OP_OVER, kStrokeOpacity); }

} // namespace

BENCHMARK(BM_BrushNormalOpacity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScalarNormalOpacity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanOverOpacity)->Unit(benchmark::kMillisecond);
// Modes normal, multiply, screen, overlay and hue; pixman's operators in the same order.
BENCHMARK(BM_BrushCompositeColor)->Arg(0)->Arg(2)->Arg(8)->Arg(14)->Arg(23)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanComposite)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushCompositeGray)->Arg(0)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushCompositeAlpha)->Arg(0)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterEdge)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterEdgeRadius)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeparableLoop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_BrushNormalOpacity", "BM_ScalarNormalOpacity"},
                                    {"BM_BrushNormalOpacity", "BM_PixmanOverOpacity"},
                                    {"BM_BrushCompositeColor/0", "BM_PixmanComposite/0"},
                                    {"BM_BrushCompositeColor/2", "BM_PixmanComposite/1"},
                                    {"BM_BrushCompositeColor/8", "BM_PixmanComposite/2"},
                                    {"BM_BrushCompositeColor/14", "BM_PixmanComposite/3"},
                                    {"BM_BrushCompositeColor/23", "BM_PixmanComposite/4"},
                                    {"BM_BrushCompositeGray/0", "BM_BrushCompositeColor/0"},
                                    {"BM_BrushCompositeAlpha/0", "BM_BrushCompositeColor/0"},
                                    {"BM_GaussBlur", "BM_SeparableLoop"},
                                    {"BM_WaterEdge/32", "BM_WaterEdge/4"},
                                    {"BM_WaterEdgeRadius/1000", "BM_WaterEdgeRadius/10"}});
}
