// The solid edge of a layer effect, widths 3 and 20, over 2048 x 2048 opaque line art (every block stale),
// beside a plain square maximum filter of the same radius (rows, then columns) over the same plane; and
// the solid edge of anti-aliased rings on 512 x 512 at widths 64 and 256 and of a soft-rimmed disc on 2048 x 2048
// at the default width and the bound; one stale block in a corner of a large layer beside two in opposite
// corners; the watercolour edge of the line
// art on 512 x 512 and 1024 x 1024 at its default radius and blur and at the largest that are kept; the line
// effect's thickness over the 2048 x 2048 line art at one pass and at stored values as they are read; a
// 1024 x 1024 layer composited by a mode the two-byte blend draws and by one it draws through the one-byte
// kernel, onto a two-byte target, beside the same at one byte.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/render/ZT2DLT.h"
#include "framework/document/render/ZTLayerEffectComposite.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace {

using namespace Zantor;

constexpr int32_t kSide = 2048;

// Strokes of two to four pixels at random angles: line art, most of it clear.
const std::vector<uint8_t>& LineArt() {
    static const std::vector<uint8_t> plane = [] {
        std::vector<uint8_t> p(size_t(kSide) * kSide, 0);
        std::mt19937 random(7);
        for (int32_t stroke = 0; stroke < 400; ++stroke) {
            double x = random() % kSide, y = random() % kSide;
            const double angle = (random() % 628) / 100.0, half = 1.0 + random() % 2;
            for (int32_t step = 0; step < 300; ++step) {
                x += std::cos(angle + step * 0.01);
                y += std::sin(angle + step * 0.01);
                for (int32_t dy = -int32_t(half); dy <= int32_t(half); ++dy)
                    for (int32_t dx = -int32_t(half); dx <= int32_t(half); ++dx) {
                        const int32_t px = int32_t(x) + dx, py = int32_t(y) + dy;
                        if (px >= 0 && py >= 0 && px < kSide && py < kSide) p[size_t(py) * kSide + px] = 255;
                    }
            }
        }
        return p;
    }();
    return plane;
}

std::shared_ptr<ZTVOffscreen> LineArtImage() {
    auto image = ZTVOffscreen::Create();
    image->InitAlpha(kSide, kSide, 1);
    ZTVOffscreenAccessor a(image.get());
    a.LockAll(1);
    const auto& plane = LineArt();
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            if ((x & 255) == 0) a.PixelAddress(x, y);
            a.AlphaAddress()[x & 255] = plane[size_t(y) * kSide + x];
        }
    return image;
}

// Every block of the image's edge of these settings redrawn each iteration.
void RunEdge(benchmark::State& state, ZTLayerEffectInfo& info, const std::shared_ptr<ZTVOffscreen>& image) {
    info.edgeEnabled = 1;
    auto level = ZTVOffscreen::Create();
    level->InitAlpha(image->GetWidth(), image->GetHeight(), 1);
    info.edgeCache = ZTMipmap::Create(nullptr);
    info.edgeCache->ResetToBase(level);
    SLayerEffectRenderRequest request;
    request.levelImage = image;
    request.rect = image->GetBounds();
    for (auto _ : state) {
        state.PauseTiming();
        info.edgeCache->InvalidateLevels(false);
        state.ResumeTiming();
        info.RenderEdgeEffect(request, SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
        benchmark::ClobberMemory();
    }
}

void RunSolidEdge(benchmark::State& state, const std::shared_ptr<ZTVOffscreen>& image) {
    ZTLayerEffectInfo info;
    info.edgeWidth = double(state.range(0));
    RunEdge(state, info, image);
}

void BM_SolidEdge(benchmark::State& state) { RunSolidEdge(state, LineArtImage()); }
BENCHMARK(BM_SolidEdge)->Arg(3)->Arg(20)->Arg(100)->Arg(236)->Arg(1000)->Unit(benchmark::kMillisecond);

// The solid edge of a width stored in the record and read back (the default, the bound, the kernel's limit and
// past it), every block redrawn each iteration.
void BM_StoredEdgeWidth(benchmark::State& state) {
    ZTLayerEffectInfo stored;
    stored.edgeWidth = double(state.range(0));
    const auto info = ZTLayerEffectInfo::Read(*stored.Write());
    RunEdge(state, *info, LineArtImage());
}
BENCHMARK(BM_StoredEdgeWidth)
    ->Arg(3)
    ->Arg(int64_t(ZTLayerEffectInfo::kMostEdgeWidth))
    ->Arg(4094)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// The radius of the disc the edge of that width reaches: ceil(width + 0.5).
void BM_SquareMaximum(benchmark::State& state) {
    const int32_t r = int32_t(std::ceil(double(state.range(0)) + 0.5));
    const auto& source = LineArt();
    std::vector<uint8_t> rows(source.size()), out(source.size());
    for (auto _ : state) {
        for (int32_t y = 0; y < kSide; ++y) {
            const uint8_t* in = source.data() + size_t(y) * kSide;
            uint8_t* o = rows.data() + size_t(y) * kSide;
            for (int32_t x = 0; x < kSide; ++x) {
                uint8_t m = 0;
                for (int32_t k = std::max(0, x - r); k <= std::min(kSide - 1, x + r); ++k) m = std::max(m, in[k]);
                o[x] = m;
            }
        }
        for (int32_t y = 0; y < kSide; ++y) {
            uint8_t* o = out.data() + size_t(y) * kSide;
            std::fill(o, o + kSide, uint8_t(0));
            for (int32_t k = std::max(0, y - r); k <= std::min(kSide - 1, y + r); ++k) {
                const uint8_t* in = rows.data() + size_t(k) * kSide;
                for (int32_t x = 0; x < kSide; ++x) o[x] = std::max(o[x], in[x]);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SquareMaximum)->Arg(3)->Arg(20)->Unit(benchmark::kMillisecond);

// Anti-aliased rings, every alpha level on their rims.
std::shared_ptr<ZTVOffscreen> SoftRingsImage() {
    constexpr int32_t side = 512;
    auto image = ZTVOffscreen::Create();
    image->InitAlpha(side, side, 1);
    ZTVOffscreenAccessor a(image.get());
    a.LockAll(1);
    const double centres[][3] = {{130, 140, 60.3}, {360, 180, 90.7}, {250, 390, 70.1}};
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            double cover = 0;
            for (const auto& c : centres) {
                const double d = std::fabs(std::hypot(x - c[0], y - c[1]) - c[2]) - 1.5;
                cover = std::max(cover, std::clamp(0.5 - d, 0.0, 1.0));
            }
            if ((x & 255) == 0) a.PixelAddress(x, y);
            a.AlphaAddress()[x & 255] = uint8_t(cover * 255.0);
        }
    return image;
}

void BM_SoftEdge(benchmark::State& state) { RunSolidEdge(state, SoftRingsImage()); }
BENCHMARK(BM_SoftEdge)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// A disc with a soft rim 40 pixels wide on 2048 x 2048, as a soft brush leaves it: every alpha level a
// ring around the centre.
std::shared_ptr<ZTVOffscreen> SoftRimImage() {
    auto image = ZTVOffscreen::Create();
    image->InitAlpha(kSide, kSide, 1);
    ZTVOffscreenAccessor a(image.get());
    a.LockAll(1);
    constexpr double rim = 40.0, radius = kSide / 3.0;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const double d = std::hypot(x - kSide / 2, y - kSide / 2) - radius;
            if ((x & 255) == 0) a.PixelAddress(x, y);
            a.AlphaAddress()[x & 255] = uint8_t(std::clamp(0.5 - d / rim, 0.0, 1.0) * 255.0);
        }
    return image;
}

void BM_SoftRimEdge(benchmark::State& state) { RunSolidEdge(state, SoftRimImage()); }
BENCHMARK(BM_SoftRimEdge)->Arg(3)->Arg(int64_t(ZTLayerEffectInfo::kMostEdgeWidth))->Unit(benchmark::kMillisecond);

// The solid edge at the bound of one stale block in the corner of an 8192 x 8192 layer of line art in its
// corners, or of that block and the one in the opposite corner: blocks far apart cost what each costs alone.
void BM_FarBlocks(benchmark::State& state) {
    constexpr int32_t side = 8192, block = 256;
    auto image = ZTVOffscreen::Create();
    image->InitAlpha(side, side, 1);
    const auto art = LineArtImage();
    ZTVOffscreen::CopyRect(image.get(), 0, 0, block, block, art.get(), 0, 0, 0);
    ZTVOffscreen::CopyRect(image.get(), side - block, side - block, block, block, art.get(), 0, 0, 0);
    ZTLayerEffectInfo info;
    info.edgeEnabled = 1;
    info.edgeWidth = ZTLayerEffectInfo::kMostEdgeWidth;
    auto level = ZTVOffscreen::Create();
    level->InitAlpha(side, side, 1);
    info.edgeCache = ZTMipmap::Create(nullptr);
    info.edgeCache->ResetToBase(level);
    level->MarkRectClean(0, 0, side, side);
    SLayerEffectRenderRequest request;
    request.levelImage = image;
    request.rect = image->GetBounds();
    for (auto _ : state) {
        state.PauseTiming();
        level->AddUpdateRect(0, 0, block, block);
        if (state.range(0) == 2) level->AddUpdateRect(side - block, side - block, side, side);
        state.ResumeTiming();
        info.RenderEdgeEffect(request, SEffectRenderMipmapSet{}, {}, SRect{0, 0, 0, 0});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FarBlocks)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The watercolour edge of the line art's upper-left side x side, every block redrawn each iteration; range
// 1 is the radius (5 the default with the default blur, else that radius with the largest blur).
void BM_WaterEdge(benchmark::State& state) {
    const int32_t side = int32_t(state.range(0));
    auto image = LineArtImage();
    auto part = ZTVOffscreen::Create();
    part->InitAlpha(side, side, 1);
    ZTVOffscreen::CopyRect(part.get(), 0, 0, side, side, image.get(), 0, 0, 0);
    ZTLayerEffectInfo info;
    info.waterEdge = 1;
    info.waterEdgeRadius = double(state.range(1));
    if (state.range(1) != 5) info.waterEdgeBlur = ZTLayerEffectInfo::kMostWaterEdgeBlur;
    RunEdge(state, info, part);
}
BENCHMARK(BM_WaterEdge)
    ->Args({512, 5})
    ->Args({1024, 5})
    ->Args({512, int64_t(ZTLayerEffectInfo::kMostWaterEdgeRadius)})
    ->Args({1024, int64_t(ZTLayerEffectInfo::kMostWaterEdgeRadius)})
    ->Args({1024, 1000000})
    ->Unit(benchmark::kMillisecond);

// The thickness a stored value gives, grown (or thinned, below 0) over the line art each iteration.
void BM_LineThickness(benchmark::State& state) {
    const auto art = LineArtImage();
    const int32_t thickness = ZTLayerEffectInfo::BoundedLineThickness(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto image = ZTVOffscreen::Clone(art);
        state.ResumeTiming();
        ZT2DLT::ApplyThickness(image, thickness, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LineThickness)
    ->Arg(1)
    ->Arg(ZTLayerEffectInfo::kMostLineThickness)
    ->Arg(100000)
    ->Arg(INT32_MAX)
    ->Arg(INT32_MIN)
    ->Unit(benchmark::kMillisecond);

// range 0: bytes a channel; range 1: the mode (2 multiply, 3 one the two-byte blend does not draw); range 2:
// at two bytes, 0 for one-byte values widened (v x 257), 1 for values a byte cannot hold.
void BM_Composite(benchmark::State& state) {
    constexpr int32_t side = 1024;
    const int32_t bytes = int32_t(state.range(0)), mode = int32_t(state.range(1));
    const uint32_t unit = bytes == 2 ? 257u : 1u, fine = bytes == 2 ? uint32_t(state.range(2)) : 0u;
    const auto painted = [&](bool half) {
        auto image = ZTVOffscreen::Create();
        image->InitColor(side, side, bytes);
        ZTVOffscreenAccessor a(image.get());
        a.LockAll(1);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                // Third argument 2: one-byte and two-byte pixels in turn, so that every piece takes both paths.
                const uint32_t off = fine == 2 ? uint32_t(x % 2) : fine;
                const auto sample = [&](uint32_t v) { return v * unit - (v > 0 ? off : 0); };
                if (a.PixelAddress(x, y))
                    a.SetPixel(sample(half ? (x + y) % 256 : 255), sample(x % 256), sample(y % 256), sample(90));
            }
        return image;
    };
    const auto target = painted(false), layer = painted(true);
    ZTBlockRender render;
    for (auto _ : state) {
        state.PauseTiming();
        auto onto = ZTVOffscreen::Clone(target);
        state.ResumeTiming();
        ZTVOffscreenAccessor open(onto.get());
        open.Lock(1, onto->GetBounds());
        CompositeOffscreenRect(open, render, SCompositeSource{layer.get(), layer->GetBounds(), SPoint{0, 0}}, 200, mode,
                               0, 1, SCompositeColors{});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Composite)
    ->Args({1, 2, 0})
    ->Args({1, 3, 0})
    ->Args({2, 2, 0})
    ->Args({2, 2, 1})
    ->Args({2, 2, 2})
    ->Args({2, 3, 0})
    ->Args({2, 3, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_SolidEdge/3", "BM_SquareMaximum/3"},
                                    {"BM_StoredEdgeWidth/100", "BM_StoredEdgeWidth/3"},
                                    {"BM_StoredEdgeWidth/4094", "BM_StoredEdgeWidth/3"},
                                    {"BM_StoredEdgeWidth/1000000", "BM_StoredEdgeWidth/3"},
                                    {"BM_SolidEdge/20", "BM_SquareMaximum/20"},
                                    {"BM_SoftEdge/256", "BM_SoftEdge/64"},
                                    {"BM_SoftRimEdge/100", "BM_SoftRimEdge/3"},
                                    {"BM_FarBlocks/2", "BM_FarBlocks/1"},
                                    {"BM_WaterEdge/1024/5", "BM_WaterEdge/512/5"},
                                    {"BM_WaterEdge/1024/20", "BM_WaterEdge/512/20"},
                                    {"BM_WaterEdge/1024/20", "BM_WaterEdge/1024/5"},
                                    {"BM_WaterEdge/1024/1000000", "BM_WaterEdge/1024/5"},
                                    {"BM_LineThickness/8", "BM_LineThickness/1"},
                                    {"BM_LineThickness/100000", "BM_LineThickness/1"},
                                    {"BM_LineThickness/2147483647", "BM_LineThickness/1"},
                                    {"BM_LineThickness/-2147483648", "BM_LineThickness/1"},
                                    {"BM_Composite/2/2/0", "BM_Composite/1/2/0"},
                                    {"BM_Composite/2/2/1", "BM_Composite/1/2/0"},
                                    {"BM_Composite/2/2/2", "BM_Composite/1/2/0"},
                                    {"BM_Composite/2/3/0", "BM_Composite/1/3/0"},
                                    {"BM_Composite/2/3/1", "BM_Composite/1/3/0"}});
}
