// An image export of an A4 page at 600 dpi with a few layers against the same canvas drawn by a bare
// canvas renderer strip by strip into an image of the same size; and the CMYK conversion of the exported
// page against one lcms2 transform (same profiles, intent and precalculation) run over a flat buffer of
// the same pixels, the transforms made beforehand on both sides.
#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <cstring>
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
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ColorProfiles.h"

using namespace Zantor;

namespace {

// A4 at 600 dpi.
constexpr int32_t kW = 4961, kH = 7016;

// Three layers of the canvas size, each with six overlapping rectangles. One object serves every
// benchmark here, so all of them work on the same content.
struct Page {
    // Declared before the canvas so that it is destroyed after it: members go in reverse order,
    // and the canvas was created under this project's root.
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
            // Each layer has its own colour: (40, 200, 90), (100, 150, 120) and (160, 100, 150).
            const ZTRGBColor color(uint8_t(60 * i + 40), uint8_t(200 - 50 * i), uint8_t(90 + 30 * i));
            for (int32_t k = 0; k < 6; ++k) {
                // The remainders keep each rectangle inside the page: x is at most 3460, so the
                // right edge is at most 4960 of 4961, and y at most 5015, so the bottom is at most
                // 7015 of 7016. For i = 2, k = 5, x = 5609 % 3461 = 2148 and y = 6967 % 5016 =
                // 1951. A larger rectangle needs the same change in both the modulus and the SRect
                // below.
                const int32_t x = (k * 731 + i * 977) % (kW - 1500), y = (k * 1153 + i * 601) % (kH - 2000);
                // The first layer is painted opaque and the other two at 128 of 255, so the
                // renderer has real blending to do where they overlap.
                ZTVOffscreen::FillRect(image.get(), SRect{x, y, x + 1500, y + 2000}, color, i == 0 ? &opaque : &half);
            }
        }
        root->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, false);
        root->GetRenderMipmap()->InvalidateLevels(false);
        // Both sides then start from the same layer state.
        SImageExportSettings settings;
        InitImageExportSettings(settings, canvas, 0);
        settings.renderFlags = 1;
        // The image of this run is dropped. It is done here, in the constructor, so that neither
        // timed loop is the first to render these layers, whichever benchmark is run first or
        // alone.
        ZTCanvasImageExporter(canvas, canvas, &settings, 0, ZTRGBColor(), ZTString()).Run(nullptr, nullptr);
    }
};

// Built at the first call. The benchmarks call it ahead of their loops, so the building is not
// timed.
Page& SharedPage() {
    static Page page;
    return page;
}

void BM_BareRenderStrips(benchmark::State& state) {
    Page& page = SharedPage();
    for (auto _ : state) {
        // The image, renderer and context are made inside the loop because the exporter on the
        // other side is also constructed, and returns a new image, in each iteration.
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
        // The target keeps the bounds of the whole image while the clip narrows to one strip. For
        // each strip the view is prepared before it is drawn, with the same rectangle in both
        // calls; one BeginDraw and EndDraw pair encloses them all.
        for (const SRect& strip : ExportStripsOf(*image)) {
            context.SetClipRect(strip);
            render.PrepareView(target, strip, 0, 0);
            render.Draw(target, strip);
        }
        context.EndDraw();
        benchmark::DoNotOptimize(image);
    }
}
// Iterations(3) fixes the count and also adds "/iterations:3" to the reported name, which main
// must repeat exactly.
BENCHMARK(BM_BareRenderStrips)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CanvasImageExport(benchmark::State& state) {
    Page& page = SharedPage();
    SImageExportSettings settings;
    InitImageExportSettings(settings, page.canvas, 0);
    // The same value as in the untimed run in Page, so that the timed export follows the path
    // already taken once.
    settings.renderFlags = 1;
    for (auto _ : state) {
        ZTCanvasImageExporter exporter(page.canvas, page.canvas, &settings, 0, ZTRGBColor(), ZTString());
        auto image = exporter.Run(nullptr, nullptr);
        // A failed export is reported as an error instead of giving a very short time that would
        // flatter the ratio.
        if (!image) state.SkipWithError("no image");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_CanvasImageExport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The page exported opaque (every pixel counts on both sides), and its pixels as blue, green, red bytes.
struct ColourPage {
    // The same page in two forms: the image goes to ConvertExportColorMode, the flat bytes to
    // cmsDoTransform.
    std::shared_ptr<ZTVOffscreen> image;
    std::vector<uint8_t> flat;

    ColourPage() {
        Page& page = SharedPage();
        SImageExportSettings settings;
        InitImageExportSettings(settings, page.canvas, 0);
        settings.renderFlags = 1;
        image = ZTCanvasImageExporter(page.canvas, page.canvas, &settings, 0, ZTRGBColor(), ZTString("png"))
                    .Run(nullptr, nullptr);
        // Three bytes for each of 34,806,376 pixels, about 104 MB. A pixel for which the accessor
        // gives no address keeps its zeros.
        flat.assign(size_t(kW) * size_t(kH) * 3, 0);
        ZTVOffscreenAccessor accessor(image.get());
        accessor.Lock(0, image->GetBounds());
        // Rows are packed without padding, so pixel (2, 1) starts at byte (4961 + 2) * 3 = 14889.
        // ColorAddress() takes no coordinates and relies on the PixelAddress() call before it, so
        // the order of the two tests matters.
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (accessor.PixelAddress(x, y) && accessor.ColorAddress())
                    std::memcpy(&flat[(size_t(y) * size_t(kW) + size_t(x)) * 3], accessor.ColorAddress(), 3);
    }
};

ColourPage& SharedColourPage() {
    static ColourPage page;
    return page;
}

std::string HostProfile(const char* name) { return testkit::ColorFolder() + "/" + name; }

void BM_CMYKDoTransform(benchmark::State& state) {
    ColourPage& page = SharedColourPage();
    // Allocated once, four bytes per pixel, so the loop does not time the allocation.
    std::vector<uint8_t> out(size_t(kW) * size_t(kH) * 4);
    cmsHPROFILE rgb = cmsOpenProfileFromFile(HostProfile("sRGB.icc").c_str(), "r");
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(HostProfile("default_cmyk.icc").c_str(), "r");
    for (auto _ : state) {
        // Making the transform is set-up, as preparing the colour management is on the other side.
        state.PauseTiming();
        cmsHTRANSFORM t = cmsCreateTransform(rgb, TYPE_BGR_8, cmyk, TYPE_CMYK_8, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
        state.ResumeTiming();
        // The size is counted in pixels, not bytes.
        cmsDoTransform(t, page.flat.data(), out.data(), cmsUInt32Number(size_t(kW) * size_t(kH)));
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        cmsDeleteTransform(t);
        // The clock must be running again when the iteration ends, since the library stops it
        // itself after the last one.
        state.ResumeTiming();
    }
    cmsCloseProfile(rgb);
    cmsCloseProfile(cmyk);
}
BENCHMARK(BM_CMYKDoTransform)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CMYKExportConversion(benchmark::State& state) {
    ColourPage& page = SharedColourPage();
    SImageExportSettings settings;
    settings.colorMode = SImageExportSettings::kCmyk;
    for (auto _ : state) {
        // A fresh colour management each time, prepared before the clock runs: its colour table starts
        // empty, so the conversion fills it.
        state.PauseTiming();
        auto cm = std::make_shared<ZTColorManagement>();
        cm->SetModuleKind(2);
        cm->SetFirstProfile(ZTString(std::u16string_view(testkit::ProfilePath("sRGB.icc"))));
        cm->SetSecondProfile(ZTString(std::u16string_view(testkit::ProfilePath("default_cmyk.icc"))));
        // Called after the module kind and both profiles are set, and still with the clock paused.
        cm->Prepare();
        state.ResumeTiming();
        auto cmyk = ConvertExportColorMode(page.image, settings, cm, nullptr);
        // A non-null result is not enough: the channel order is checked too, so that an image left
        // unconverted is not timed as a conversion.
        if (!cmyk || cmyk->GetChannelOrder() != 65) state.SkipWithError("no CMYK image");
        benchmark::DoNotOptimize(cmyk);
        state.PauseTiming();
        // Released while the clock is paused; left to the end of the loop body, the freeing of the
        // image would be timed.
        cmyk.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CMYKExportConversion)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// In each pair the first time is divided by the second, so a value above 1 means that the
// framework is slower than the bare calls.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_CanvasImageExport/iterations:3", "BM_BareRenderStrips/iterations:3"},
                                              {"BM_CMYKExportConversion/iterations:3", "BM_CMYKDoTransform/iterations:3"}});
}
