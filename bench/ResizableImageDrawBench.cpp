// The image-material layer's draw of a 256 x 256 picture placed in the middle of a layer of 8192 x 8192
// and of 16384 x 16384 pixels (four times the blocks), every block stale, on all workers: the larger over
// the smaller should stay near 4x. Each run also reports the growth of the process's peak resident size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

namespace {

constexpr int32_t kPicture = 256;

// Linux reports ru_maxrss in kilobytes, so dividing by 1024 gives megabytes. The value is a
// high-water mark: it does not fall when memory is freed.
double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The benchmark function is entered more than once per process, so the initialiser of a static
// runs the registrations a single time.
void Registered() {
    static const bool once = [] {
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
        RegisterCommonParameterFactory(0);
        RegisterResizableLayerUtility();
        return true;
    }();
    (void)once;
}

void BM_DrawPictureOnLayer(benchmark::State& state) {
    Registered();
    const int32_t edge = int32_t(state.range(0));
    auto canvas = ZTCanvas::Create(nullptr);
    canvas->Setup(SLength{double(edge), 0}, SLength{double(edge), 0}, 72.0, 1);
    auto picture = ZTVOffscreen::Create();
    picture->InitKind(kPicture, kPicture, 1, 33);
    {
        // The inner braces end the accessor's life before the picture is handed to the layer.
        ZTVOffscreenAccessor a(picture.get());
        if (a.Lock(1, picture->GetBounds()) == 1)
            for (int32_t y = 0; y < kPicture; ++y)
                for (int32_t x = 0; x < kPicture; ++x)
                    if (a.PixelAddress(x, y)) a.SetPixel(255, uint32_t(x), uint32_t(y), uint32_t(x ^ y) & 255);
    }
    // Centres the picture on both axes: for an edge of 8192 it spans 3968 to 4224, for 16384 it
    // spans 8064 to 8320.
    const int32_t at = edge / 2 - kPicture / 2;
    auto layer = CreateResizableImageLayer(canvas, edge, edge, picture, SRect{at, at, at + kPicture, at + kPicture}, 0,
                                           edge, edge);
    if (!layer || !canvas->GetLayerManager()->GetRoot()->AppendChild(layer)) {
        state.SkipWithError("no image layer");
        return;
    }
    auto offscreen = layer->GetRenderOffscreen();
    const double before = PeakMegabytes();
    for (auto _ : state) {
        // The reset belongs to each pass, and to its time: without it a later pass would find
        // blocks already drawn.
        ResetResizableRenderImage(layer);
        ResizableDrawToRenderOffscreen(layer, offscreen->GetBounds(), nullptr);
        benchmark::DoNotOptimize(offscreen->IsBlockClean(0));
    }
    // Since the peak cannot fall, memory reached by an earlier run is already in before, and the
    // counter shows the rise beyond it.
    state.counters["peak_growth_MB"] = PeakMegabytes() - before;
    state.counters["blocks"] = offscreen->GetBlockCount();
}
// Doubling the edge gives four times the pixels, 268,435,456 against 67,108,864. main names the
// results by these arguments, so both places have to change together.
BENCHMARK(BM_DrawPictureOnLayer)->Arg(8192)->Arg(16384)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_DrawPictureOnLayer/16384", "BM_DrawPictureOnLayer/8192"}});
}
