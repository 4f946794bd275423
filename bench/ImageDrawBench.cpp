// The offscreen context's image drawing against cairo doing the same work on ARGB32 image surfaces in the
// same run: DrawOffscreen compositing 1:1 (cairo OVER paint), DrawOffscreenTinted at alpha 128 (paint
// with alpha), DrawOffscreenScaled at 0.5x, 2x and 3x on one worker and on all (cairo with the nearest
// filter, which has one thread); CopyBitmapToOffscreen and CopyOffscreenToBitmap against memcpy of the
// same bytes.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchSwapMemory.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;

namespace {

// A 1024 x 768 picture drawn at (100, 50) ends at (1124, 818), and the 3x draw ends at (1440,
// 1080). Both stay inside this target, so nothing is clipped and the item counts below can use the
// full rectangle.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kSourceWidth = 1024, kSourceHeight = 768;
// The resized draws start from a 480 x 360 picture: 3x fills 1440 x 1080.
constexpr int kSmallWidth = 480, kSmallHeight = 360;

// Images, surfaces and contexts shared by the benchmarks. They are built once and not reset
// between benchmarks, so each draw lands on whatever the previous one left in the target.
struct Setup {
    BenchSwapMemory swap{"ImageDrawBench", int64_t(1) << 31, int64_t(1) << 32};
    std::shared_ptr<ZTVOffscreen> target = ZTVOffscreen::Create();
    std::shared_ptr<ZTVOffscreen> source = ZTVOffscreen::Create();
    std::shared_ptr<ZTVOffscreen> small = ZTVOffscreen::Create();
    std::shared_ptr<ZTBitmap> bitmap = ZTBitmap::Create();
    ZTVOffscreenGraphicContext gc;
    cairo_surface_t* surface = nullptr;
    cairo_surface_t* sourceSurface = nullptr;
    cairo_surface_t* smallSurface = nullptr;
    cairo_t* cr = nullptr;
    std::vector<uint8_t> plain;

    // The same straight pixels in the image and (premultiplied) in the cairo surface.
    static void Fill(ZTVOffscreen& image, cairo_surface_t* surface, std::mt19937& rng) {
        ZTVOffscreenAccessor acc(&image);
        acc.LockAll(1);
        // Cairo requires a flush before its pixels are touched directly and
        // cairo_surface_mark_dirty afterwards. Without the pair it may work from stale cached
        // contents.
        cairo_surface_flush(surface);
        uint8_t* data = cairo_image_surface_get_data(surface);
        // Rows are addressed by cairo's own stride, since it may be larger than 4 * width.
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const uint32_t r = rng();
                // The low two bits of r pick the alpha: 0 gives 0, 1 gives 255, and 2 or 3 take
                // bits 2 to 9. About a quarter of the pixels are transparent, a quarter opaque and
                // the rest of mixed alpha, so a blend meets all three cases.
                const uint32_t a = (r & 3) == 0 ? 0 : (r & 3) == 1 ? 255 : (r >> 2) & 255;
                const uint32_t b = (r >> 10) & 255, g = (r >> 18) & 255, red = (r >> 24) & 255;
                acc.PixelAddress(x, y);
                // SetPixel writes to the pixel that PixelAddress has just selected. Its arguments
                // run alpha, blue, green, red.
                acc.SetPixel(a, b, g, red);
                // ARGB32 is a native-endian 32-bit word with alpha in the top byte and colours
                // multiplied by alpha. With a = 128 and red = 200, the stored red is 25600 / 255 =
                // 100. Dividing downwards keeps each colour at or below alpha, as the
                // premultiplied form requires.
                const uint32_t p = a << 24 | (red * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
                std::memcpy(data + y * stride + 4 * x, &p, 4);
            }
        cairo_surface_mark_dirty(surface);
    }

    Setup() {
        // The fixed seed gives the same pixels in each run. One generator feeds both Fill calls,
        // so swapping them would change both pictures.
        std::mt19937 rng(7);
        target->InitColor(kWidth, kHeight, 1);
        // Both targets start white: this one here, the cairo surface by the paint further down.
        ZTVOffscreen::FillRect(target.get(), target->GetBounds(), ZTRGBColor(uint8_t(255), 255, 255),
                               static_cast<const ZTChannel*>(nullptr));
        gc.SetTarget(target);
        gc.SetClipRect(target->GetBounds());
        source->InitColor(kSourceWidth, kSourceHeight, 1);
        small->InitColor(kSmallWidth, kSmallHeight, 1);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        sourceSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSourceWidth, kSourceHeight);
        smallSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSmallWidth, kSmallHeight);
        Fill(*source, sourceSurface, rng);
        Fill(*small, smallSurface, rng);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        bitmap->InitColor32(kSourceWidth, kSourceHeight);
        // The buffer is sized from the bitmap's own pixel store, so BM_Memcpy moves as many bytes
        // as the two copy benchmarks report.
        plain.resize(size_t(bitmap->GetPixels()->GetSize()));
        // Gives the bitmap real pixels before BM_CopyBitmapToOffscreen or BM_Memcpy reads it,
        // whichever benchmark runs first.
        CopyOffscreenToBitmap(*bitmap, 0, 0, kSourceWidth, kSourceHeight, *source, 0, 0);
    }
};

// The static is built on the first call. The benchmarks call this before their timed loop, so the
// setup cost stays out of the measurements even when a filter selects just one of them.
Setup& Bench() {
    static Setup s;
    return s;
}

void BM_DrawOffscreen(benchmark::State& state) {
    Setup& s = Bench();
    const ZTChannel opaque(uint8_t(255));
    for (auto _ : state) s.gc.DrawOffscreen(100, 50, *s.source, 0, 0, kSourceWidth, kSourceHeight, opaque, 2);
    state.SetItemsProcessed(state.iterations() * kSourceWidth * kSourceHeight);
}

void BM_CairoPaint(benchmark::State& state) {
    Setup& s = Bench();
    cairo_set_operator(s.cr, CAIRO_OPERATOR_OVER);
    for (auto _ : state) {
        // Puts the source's origin at (100, 50), matching DrawOffscreen. Cairo treats the area
        // outside the source as transparent, so an OVER paint of the whole surface changes just
        // the source's rectangle.
        cairo_set_source_surface(s.cr, s.sourceSurface, 100, 50);
        cairo_paint(s.cr);
    }
    cairo_surface_flush(s.surface);
    state.SetItemsProcessed(state.iterations() * kSourceWidth * kSourceHeight);
}

void BM_DrawOffscreenTinted(benchmark::State& state) {
    Setup& s = Bench();
    const ZTRGBColor none(uint8_t(0), 0, 0);
    for (auto _ : state)
        s.gc.DrawOffscreenTinted(100, 50, *s.source, 0, 0, kSourceWidth, kSourceHeight, 1, none, ZTChannel(uint8_t(0)),
                                 ZTChannel(uint8_t(128)));
    state.SetItemsProcessed(state.iterations() * kSourceWidth * kSourceHeight);
}

void BM_CairoPaintWithAlpha(benchmark::State& state) {
    Setup& s = Bench();
    for (auto _ : state) {
        cairo_set_source_surface(s.cr, s.sourceSurface, 100, 50);
        // The same 128 of 255, about 0.502, that the tinted draw passes as its last argument. No
        // operator is set here: cairo's default is OVER, and BM_CairoPaint sets the same one.
        cairo_paint_with_alpha(s.cr, 128 / 255.0);
    }
    cairo_surface_flush(s.surface);
    state.SetItemsProcessed(state.iterations() * kSourceWidth * kSourceHeight);
}

// Arguments: the scale in percent and the workers (0: the machine's).
void BM_DrawOffscreenScaled(benchmark::State& state) {
    Setup& s = Bench();
    // 50 percent gives 240 x 180, 200 gives 960 x 720 and 300 gives 1440 x 1080. Items are counted
    // in destination pixels.
    const int dw = int(kSmallWidth * state.range(0) / 100), dh = int(kSmallHeight * state.range(0) / 100);
    ZTParallelLoop::SetWorkerCount(int32_t(state.range(1)));
    const ZTChannel opaque(uint8_t(255));
    for (auto _ : state) s.gc.DrawOffscreenScaled(0, 0, dw, dh, *s.small, 0, 0, kSmallWidth, kSmallHeight, opaque, 2);
    // Puts the worker count back to the machine's, so a run with one worker does not limit the
    // benchmarks after it.
    ZTParallelLoop::SetWorkerCount(0);
    state.SetItemsProcessed(state.iterations() * dw * dh);
}

void BM_CairoScaled(benchmark::State& state) {
    Setup& s = Bench();
    const double k = double(state.range(0)) / 100;
    for (auto _ : state) {
        // The save and restore undo the scale on each pass. Without them the factors would
        // multiply, and at 2x the third pass would draw at 8x.
        cairo_save(s.cr);
        cairo_scale(s.cr, k, k);
        // The source must be set after the scale, because cairo fixes a pattern to the coordinates
        // in force when it is set. Set earlier, the picture would be drawn 1:1.
        cairo_set_source_surface(s.cr, s.smallSurface, 0, 0);
        // The filter belongs to the pattern, and cairo_set_source_surface makes a new pattern each
        // time, so it has to be chosen again on every pass.
        cairo_pattern_set_filter(cairo_get_source(s.cr), CAIRO_FILTER_NEAREST);
        cairo_paint(s.cr);
        cairo_restore(s.cr);
    }
    cairo_surface_flush(s.surface);
    state.SetItemsProcessed(state.iterations() * int64_t(kSmallWidth * k) * int64_t(kSmallHeight * k));
}

void BM_CopyBitmapToOffscreen(benchmark::State& state) {
    Setup& s = Bench();
    for (auto _ : state) CopyBitmapToOffscreen(*s.target, 0, 0, kSourceWidth, kSourceHeight, *s.bitmap, 0, 0);
    state.SetBytesProcessed(state.iterations() * s.bitmap->GetPixels()->GetSize());
}

void BM_CopyOffscreenToBitmap(benchmark::State& state) {
    Setup& s = Bench();
    // Writes the same pixels that Setup put there, so the bitmap's contents are unchanged for the
    // benchmarks that read it.
    for (auto _ : state) CopyOffscreenToBitmap(*s.bitmap, 0, 0, kSourceWidth, kSourceHeight, *s.source, 0, 0);
    state.SetBytesProcessed(state.iterations() * s.bitmap->GetPixels()->GetSize());
}

void BM_Memcpy(benchmark::State& state) {
    Setup& s = Bench();
    const uint8_t* from = s.bitmap->GetPixels()->GetBytes();
    for (auto _ : state) {
        std::memcpy(s.plain.data(), from, s.plain.size());
        // Nothing reads the copied bytes. This call and ClobberMemory keep the compiler from
        // dropping the memcpy.
        benchmark::DoNotOptimize(s.plain.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(s.plain.size()));
}

BENCHMARK(BM_DrawOffscreen);
BENCHMARK(BM_CairoPaint);
BENCHMARK(BM_DrawOffscreenTinted);
BENCHMARK(BM_CairoPaintWithAlpha);
// Arguments are percent, then workers. Wall-clock time is needed because the main thread's CPU
// time would leave out work done on other threads. UseRealTime also adds "/real_time" to the
// names, which main relies on.
BENCHMARK(BM_DrawOffscreenScaled)->Args({50, 1})->Args({200, 1})->Args({300, 1})->Args({50, 0})->Args({200, 0})->Args({300, 0})->UseRealTime();
BENCHMARK(BM_CairoScaled)->Arg(50)->Arg(200)->Arg(300)->UseRealTime();
BENCHMARK(BM_CopyBitmapToOffscreen);
BENCHMARK(BM_CopyOffscreenToBitmap);
BENCHMARK(BM_Memcpy);

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs = {{"BM_DrawOffscreen", "BM_CairoPaint"},
                             {"BM_DrawOffscreenTinted", "BM_CairoPaintWithAlpha"},
                             {"BM_CopyBitmapToOffscreen", "BM_Memcpy"},
                             {"BM_CopyOffscreenToBitmap", "BM_Memcpy"}};
    // The names must match the registered ones exactly, such as
    // "BM_DrawOffscreenScaled/200/0/real_time" beside "BM_CairoScaled/200/real_time". Both worker
    // settings are set against the same single-threaded cairo run.
    for (const char* scale : {"50", "200", "300"})
        for (const char* workers : {"1", "0"})
            pairs.emplace_back(std::string("BM_DrawOffscreenScaled/") + scale + "/" + workers + "/real_time",
                               std::string("BM_CairoScaled/") + scale + "/real_time");
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
