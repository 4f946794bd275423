// The layer renderer and the canvas renderer beside their anchors in this program: one 256 x 256 block of
// 30 normal 8-bit layers beside pixman's OVER of the same premultiplied pixels; one block of an adjustment,
// a layer cutting what lies below and a one-bit mask at two bytes a channel beside one; a 1920 x 1080 view
// of a 7016 x 4961 canvas with 30 layers at 25, 50 and 100 percent and at 15 degrees, cold (every cache stale)
// and warm (only the view redrawn), beside the transform blit of the same level into the same view
// blocks; and the cold view at 50 percent with one and with two workers.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTMaskLayerDraw.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/document/render/ZTLayerRender.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/render/ZTRender.h"
#include "framework/document/render/ZTRenderVOffscreen.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTTransformBlt.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

namespace {

constexpr int32_t kLayers = 30;
constexpr int32_t kBlock = 256;
constexpr int32_t kCanvasW = 7016, kCanvasH = 4961;
constexpr int32_t kViewW = 1920, kViewH = 1080;
constexpr int32_t kPatch = 1024;

uint8_t Value(uint32_t seed, int32_t x, int32_t y, int32_t c) {
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du ^ uint32_t(c) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return uint8_t(h >> 24);
}

// Alpha in broad bands (clear, partial, opaque), colour from the hash.
void PaintLayer(ZTVOffscreen& image, uint32_t seed, const SRect& rect) {
    ZTVOffscreenAccessor a(&image);
    if (a.Lock(1, rect) != 1) return;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            if (a.PixelAddress(x, y))
                a.SetPixel(uint32_t(((x / 29 + y / 17 + int32_t(seed)) % 4) * 85), Value(seed, x, y, 1), Value(seed, x, y, 2),
                           Value(seed, x, y, 3));
}

std::shared_ptr<ZTCanvas> MakeCanvas(int32_t w, int32_t h, bool patches) {
    auto canvas = ZTCanvas::Create(nullptr);
    canvas->Setup(SLength{double(w), 0}, SLength{double(h), 0}, 72.0, 1);
    auto root = canvas->GetLayerManager()->GetRoot();
    for (int32_t i = 0; i < kLayers; ++i) {
        auto layer = ZTLayer::CreateWithColorType(canvas, w, h, SLayerColorType{}, 1, w, h);
        root->AppendChild(layer);
        SRect area{0, 0, w, h};
        if (patches) {
            // Patches spread over the middle of the canvas, where every view of the benchmark looks.
            const int32_t x = kCanvasW / 2 - 1400 + (i % 6) * 460, y = kCanvasH / 2 - 900 + (i / 6) * 300;
            area = SRect{x, y, x + kPatch, y + kPatch};
        }
        PaintLayer(*layer->GetRenderOffscreen(), uint32_t(i + 1), area);
        layer->BuildMipmaps(SRect{0, 0, w, h}, false);
    }
    root->UpdateMipmapsToQuarter(SRect{0, 0, w, h}, false);
    return canvas;
}

void StaleEverything(const std::shared_ptr<ZTCanvas>& canvas) {
    ZTLayerIterator it(canvas->GetLayerManager()->GetRoot());
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer))
        if (auto m = layer->GetRenderMipmap()) m->InvalidateLevels(!layer->IsFolder());
}

struct Setup {
    Setup() { ZTProjectParameterManager::CreateGlobal(); }
};

// ---- one block of 30 layers ----

std::shared_ptr<ZTCanvas>& BlockCanvas() {
    static Setup setup;
    static auto canvas = MakeCanvas(kBlock, kBlock, false);
    return canvas;
}

// The canvas's first block composited again in every iteration.
void CompositeFirstBlock(benchmark::State& state, const std::shared_ptr<ZTCanvas>& canvas) {
    auto root = canvas->GetLayerManager()->GetRoot();
    ZTLayerRender renderer;
    ZTBlockRender render;
    for (auto _ : state) {
        root->GetRenderMipmap()->GetLevel(0)->MarkRectUpdated(0, 0, kBlock, kBlock);
        renderer.Composite(root, nullptr, SRect{0, 0, kBlock, kBlock}, render, 100.0, nullptr, nullptr, 0, 0, 0);
    }
}

void BM_LayerTreeBlock(benchmark::State& state) {
    CompositeFirstBlock(state, BlockCanvas());
    state.SetItemsProcessed(state.iterations() * kLayers * kBlock * kBlock);
}
BENCHMARK(BM_LayerTreeBlock)->Unit(benchmark::kMicrosecond);

// ---- one block of the kinds drawn from what lies beneath, at one and two bytes a channel ----

// A base, a levels adjustment at opacity 160, a layer that cuts what lies below through its own mask and a
// layer through a one-bit mask, all at the canvas's depth.
std::shared_ptr<ZTCanvas> KindsCanvas(int32_t bytes) {
    static Setup setup;
    // The adjustment's stores name their keys through the identifier registry, as in the program.
    if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
    auto canvas = ZTCanvas::Create(nullptr);
    canvas->Setup(SLength{double(kBlock), 0}, SLength{double(kBlock), 0}, 72.0, bytes);
    auto root = canvas->GetLayerManager()->GetRoot();
    const SRect all{0, 0, kBlock, kBlock};
    const auto add = [&](uint32_t seed) {
        auto layer = ZTLayer::CreateWithColorType(canvas, kBlock, kBlock, SLayerColorType{}, bytes, kBlock, kBlock);
        root->AppendChild(layer);
        PaintLayer(*layer->GetRenderOffscreen(), seed, all);
        return layer;
    };
    add(1);
    auto levels = NewFilterLayer(canvas, 33, bytes, 2);
    root->AppendChild(levels);
    levels->SetOpacity(160);
    auto cut = add(2);
    SetLayerSpecialRender(cut, &CutBelowSpecialRender, 10);
    auto cutMask = ZTVOffscreen::CreateElement(cut);
    cutMask->InitAlpha(kBlock, kBlock, bytes);
    PaintLayer(*cutMask, 3, all);
    cut->SetMaskOffscreen(cutMask, true);
    auto bits = add(4);
    auto bitMask = ZTVOffscreen::CreateElement(bits);
    bitMask->InitAlpha1Bit(kBlock, kBlock);
    PaintLayer(*bitMask, 5, all);
    bits->SetMaskOffscreen(bitMask, true);
    root->UpdateMipmapsToQuarter(all, false);
    return canvas;
}

void BM_KindsBlock(benchmark::State& state) { CompositeFirstBlock(state, KindsCanvas(int32_t(state.range(0)))); }
BENCHMARK(BM_KindsBlock)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PixmanOverBlock(benchmark::State& state) {
    std::vector<std::vector<uint32_t>> sources(kLayers, std::vector<uint32_t>(size_t(kBlock) * kBlock));
    std::vector<pixman_image_t*> images;
    for (int32_t i = 0; i < kLayers; ++i) {
        for (int32_t y = 0; y < kBlock; ++y)
            for (int32_t x = 0; x < kBlock; ++x) {
                const uint32_t a = uint32_t(((x / 29 + y / 17 + i + 1) % 4) * 85);
                const auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
                sources[size_t(i)][size_t(y) * kBlock + size_t(x)] =
                    a << 24 | pm(Value(uint32_t(i + 1), x, y, 1)) << 16 | pm(Value(uint32_t(i + 1), x, y, 2)) << 8 |
                    pm(Value(uint32_t(i + 1), x, y, 3));
            }
        images.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, kBlock, kBlock, sources[size_t(i)].data(), kBlock * 4));
    }
    std::vector<uint32_t> target(size_t(kBlock) * kBlock);
    pixman_image_t* destination = pixman_image_create_bits(PIXMAN_a8r8g8b8, kBlock, kBlock, target.data(), kBlock * 4);
    for (auto _ : state) {
        std::fill(target.begin(), target.end(), 0u);
        for (auto* image : images)
            pixman_image_composite32(PIXMAN_OP_OVER, image, nullptr, destination, 0, 0, 0, 0, 0, 0, kBlock, kBlock);
        benchmark::DoNotOptimize(target.data());
    }
    for (auto* image : images) pixman_image_unref(image);
    pixman_image_unref(destination);
    state.SetItemsProcessed(state.iterations() * kLayers * kBlock * kBlock);
}
BENCHMARK(BM_PixmanOverBlock)->Unit(benchmark::kMicrosecond);

// ---- the view of a large canvas ----

std::shared_ptr<ZTCanvas>& ViewCanvas() {
    static Setup setup;
    static auto canvas = MakeCanvas(kCanvasW, kCanvasH, true);
    return canvas;
}

struct ViewTarget {
    ViewTarget() : image(ZTVOffscreen::Create()) {
        image->InitKind(kViewW, kViewH, 1, 33);
        context.SetTarget(image);
        context.BeginDraw();
        context.SetClipRect(image->GetBounds());
    }
    SRenderTarget Target() { return SRenderTarget{&context, image->GetBounds()}; }
    std::shared_ptr<ZTVOffscreen> image;
    ZTVOffscreenGraphicContext context;
};

const double kZooms[] = {25.0, 50.0, 100.0, 50.0};
const double kAngles[] = {0.0, 0.0, 0.0, 15.0};

void BM_ViewCold(benchmark::State& state) {
    auto canvas = ViewCanvas();
    const int32_t which = int32_t(state.range(0));
    ZTParallelLoop::SetWorkerCount(int32_t(state.range(1)));
    ViewTarget target;
    for (auto _ : state) {
        state.PauseTiming();
        StaleEverything(canvas);
        state.ResumeTiming();
        ZTRender render;
        render.SetInterpolation(1);
        render.SetCanvas(canvas);
        render.SetViewTransform(kZooms[which], kAngles[which], 0, 0);
        const SRenderTarget t = target.Target();
        render.PrepareView(t, t.area, 0, 0);
        benchmark::DoNotOptimize(render.Draw(t, t.area));
    }
    ZTParallelLoop::SetWorkerCount(0);
}
BENCHMARK(BM_ViewCold)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({3, 0})->Args({1, 1})->Args({1, 2})
    ->Unit(benchmark::kMillisecond)->Iterations(2);

// The warm renderer of one view: its caches full, only the view blocks drawn again each time.
struct WarmView {
    explicit WarmView(int32_t which) {
        render.SetInterpolation(1);
        render.SetCanvas(ViewCanvas());
        render.SetViewTransform(kZooms[which], kAngles[which], 0, 0);
        const SRenderTarget t = target.Target();
        render.PrepareView(t, t.area, 0, 0);
        render.Draw(t, t.area);
    }
    ZTRender render;
    ViewTarget target;
};

void BM_ViewWarm(benchmark::State& state) {
    WarmView warm(int32_t(state.range(0)));
    for (auto _ : state) {
        const SRenderTarget t = warm.target.Target();
        warm.render.PrepareView(t, t.area, 1, 0);
        benchmark::DoNotOptimize(warm.render.Draw(t, t.area));
    }
}
BENCHMARK(BM_ViewWarm)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The anchor: the transform blit of the renderer's own level into the same view blocks.
void BM_TransformBltView(benchmark::State& state) {
    WarmView warm(int32_t(state.range(0)));
    ZTRender& render = warm.render;
    auto level = render.GetOwnMipmap()->GetLevel(render.GetLevel());
    const auto [w, h] = render.GetViewSize();
    const SRenderTarget t = warm.target.Target();
    const SRect v = render.TargetRectToViewBounded(t, t.area);
    auto view = ZTVOffscreen::Create();
    view->InitKind(v.right - v.left + kBlock, v.bottom - v.top + kBlock, 1, 33);
    const SRenderBackground background = ZTRender::MakeColorQuads(SRenderColorSet{}, 1, 1);
    const int32_t quality = ZTRender::ChooseResampling(1, render.GetResidualScale());
    const SRect aligned = ZTVOffscreen::BlockAlignedRect(v);
    (void)w, (void)h;
    for (auto _ : state) {
        ZTVOffscreenAccessor write(view.get()), read(level.get());
        read.LockAll(0);
        ZTVBlockGetter blocks(view.get(), SRect{0, 0, aligned.right - aligned.left, aligned.bottom - aligned.top}, 1);
        SRect piece;
        while (blocks.NextBlock(piece)) {
            SRect block = piece;
            block.Offset(aligned.left, aligned.top);
            write.Lock(1, piece);
            const SPoint offset{-aligned.left, -aligned.top};
            TransformBlt(&write, &block, &offset, &read, render.GetViewToLevelMatrix(), render.GetResidualScale(), &background,
                         quality, 0, 0, 1, 0);
        }
    }
}
BENCHMARK(BM_TransformBltView)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_LayerTreeBlock", "BM_PixmanOverBlock"},
                                    {"BM_KindsBlock/2", "BM_KindsBlock/1"},
                                    {"BM_ViewWarm/0", "BM_TransformBltView/0"},
                                    {"BM_ViewWarm/1", "BM_TransformBltView/1"},
                                    {"BM_ViewWarm/2", "BM_TransformBltView/2"},
                                    {"BM_ViewWarm/3", "BM_TransformBltView/3"},
                                    {"BM_ViewCold/1/2/iterations:2", "BM_ViewCold/1/1/iterations:2"}});
}
