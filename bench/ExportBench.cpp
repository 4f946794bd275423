// An image export of an A4 page at 600 dpi with a few layers against the same canvas drawn by a bare
// canvas renderer strip by strip into an image of the same size.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/render/SImageExportSettings.h"
#include "framework/document/render/ZTCanvasImageExporter.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/render/ZTRender.h"
#include "framework/document/tests/ProjectRoot.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

// A4 at 600 dpi.
constexpr int32_t kW = 4961, kH = 7016;

struct Page {
    projecttest::Project project;
    std::shared_ptr<ZTCanvas> canvas;

    Page() {
        canvas = ZTCanvas::Create(project.root);
        canvas->Setup(SLength{double(kW), 0}, SLength{double(kH), 0}, 600.0, 1);
        auto root = canvas->GetLayerManager()->GetRoot();
        const ZTChannel opaque(uint8_t(255)), half(uint8_t(128));
        for (int32_t i = 0; i < 3; ++i) {
            auto layer = ZTLayer::CreateWithColorType(canvas, kW, kH, SLayerColorType{}, 1, kW, kH);
            root->AppendChild(layer);
            const auto image = layer->GetRenderOffscreen();
            const ZTRGBColor color(uint8_t(60 * i + 40), uint8_t(200 - 50 * i), uint8_t(90 + 30 * i));
            for (int32_t k = 0; k < 6; ++k) {
                const int32_t x = (k * 731 + i * 977) % (kW - 1500), y = (k * 1153 + i * 601) % (kH - 2000);
                ZTVOffscreen::FillRect(image.get(), SRect{x, y, x + 1500, y + 2000}, color, i == 0 ? &opaque : &half);
            }
        }
        root->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, false);
        root->GetRenderMipmap()->InvalidateLevels(false);
        // Both sides then start from the same layer state.
        SImageExportSettings settings;
        InitImageExportSettings(settings, canvas, 0);
        settings.renderFlags = 1;
        ZTCanvasImageExporter(canvas, canvas, &settings, 0, ZTRGBColor(), ZTString()).Run(nullptr, nullptr);
    }
};

Page& SharedPage() {
    static Page page;
    return page;
}

void BM_BareRenderStrips(benchmark::State& state) {
    Page& page = SharedPage();
    for (auto _ : state) {
        auto image = CreateExportImage(kW, kH, false);
        ZTRender render;
        render.SetShowBackground(0);
        render.SetMaxLevel(0);
        render.SetCanvas(page.canvas);
        render.SetViewTransform(100, 0, 0, 0);
        ZTVOffscreenGraphicContext context;
        context.SetTarget(image);
        context.BeginDraw();
        const SRenderTarget target{&context, image->GetBounds()};
        for (const SRect& strip : ExportStripsOf(*image)) {
            context.SetClipRect(strip);
            render.PrepareView(target, strip, 0, 0);
            render.Draw(target, strip);
        }
        context.EndDraw();
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_BareRenderStrips)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CanvasImageExport(benchmark::State& state) {
    Page& page = SharedPage();
    SImageExportSettings settings;
    InitImageExportSettings(settings, page.canvas, 0);
    settings.renderFlags = 1;
    for (auto _ : state) {
        ZTCanvasImageExporter exporter(page.canvas, page.canvas, &settings, 0, ZTRGBColor(), ZTString());
        auto image = exporter.Run(nullptr, nullptr);
        if (!image) state.SkipWithError("no image");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_CanvasImageExport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_CanvasImageExport/iterations:3", "BM_BareRenderStrips/iterations:3"}});
}
