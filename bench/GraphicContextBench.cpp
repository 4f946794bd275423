// The offscreen graphic context against cairo doing the same work on an ARGB32 image surface in the same
// run: FillRect opaque and at alpha 128 (16 x 16, 256 x 256, 1920 x 1080), DrawLine of width 1 and 3
// (cairo without antialiasing), and DrawText and DrawTextInRect of a 40-character line (cairo through
// cairo-ft with the same font file and pixel size).
#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchSwapMemory.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTGdiplus.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

// Both sides load this one file, so they draw the same outlines.
const char* const kFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kText[] = "The quick brown fox jumps over a lazy dog";  // 40 characters
constexpr int kWidth = 1920, kHeight = 1080;

struct Setup {
    // Declared first, so it is constructed before the image and destroyed after it. The casts make
    // the shifts 64-bit: neither 2^31 nor 2^32 fits an int.
    BenchSwapMemory swap{"GraphicContextBench", int64_t(1) << 31, int64_t(1) << 32};
    std::shared_ptr<ZTVOffscreen> image = ZTVOffscreen::Create();
    ZTVOffscreenGraphicContext gc;
    ZTFont font;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    Setup() {
        // Set before the start-up call and before the font is made, so whichever of them reads it
        // finds the value.
        setenv("QUILVANE_FONT_DIRS", kFile, 1);
        StartGdiplus();
        image->InitColor(kWidth, kHeight, 1);
        // White over the whole image, as cairo's surface is painted below, so both sides blend
        // onto the same background.
        ZTVOffscreen::FillRect(image.get(), image->GetBounds(), ZTRGBColor(uint8_t(255), 255, 255),
                               static_cast<const ZTChannel*>(nullptr));
        gc.SetTarget(image);
        gc.SetClipRect(image->GetBounds());
        // 12 points at 96 dpi: 16 pixels to the em.
        font = ZTFont(ZTString("DejaVu Sans"), 12, 0, 96);
        // Done here, outside the timed loops.
        font.Realize();
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        FT_Init_FreeType(&library);
        FT_New_Face(library, kFile, 0, &face);
        // The cairo face goes on using the FreeType face, which in turn needs its library, so
        // Setup holds all three for as long as the benchmarks run. The flags ask for plain
        // outlines, without hinting or embedded bitmaps.
        cairoFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        cairo_set_font_face(cr, cairoFace);
        cairo_set_font_size(cr, 16);
    }
};

Setup& Bench() {
    // Built by the first benchmark that asks and shared by the rest, so cairo settings left by one
    // are still there for the next.
    static Setup s;
    return s;
}

const ZTRGBColor kRed(uint8_t(200), uint8_t(20), uint8_t(30));

void BM_FillRect(benchmark::State& state) {
    Setup& s = Bench();
    // A side of 1920 stands for the full 1920 x 1080 surface; other sides are squares.
    const int side = int(state.range(0)), h = side == kWidth ? kHeight : side;
    const ZTChannel alpha(uint8_t(state.range(1)));
    for (auto _ : state) s.gc.FillRect(0, 0, side, h, kRed, alpha);
    // Counts pixels, 65,536 per iteration for a side of 256. The 64-bit iteration count comes
    // first, so the product is not computed in int.
    state.SetItemsProcessed(state.iterations() * side * h);
}

void BM_CairoFillRect(benchmark::State& state) {
    Setup& s = Bench();
    const int side = int(state.range(0)), h = side == kWidth ? kHeight : side;
    // Cairo takes colours from 0 to 1, so the bytes of kRed and the alpha are divided by 255; 128
    // becomes about 0.502.
    cairo_set_source_rgba(s.cr, 200 / 255.0, 20 / 255.0, 30 / 255.0, double(state.range(1)) / 255.0);
    cairo_set_operator(s.cr, CAIRO_OPERATOR_OVER);
    for (auto _ : state) {
        // cairo_fill consumes the path, so the rectangle has to be added again each time.
        cairo_rectangle(s.cr, 0, 0, side, h);
        cairo_fill(s.cr);
    }
    cairo_surface_flush(s.surface);
    state.SetItemsProcessed(state.iterations() * side * h);
}

void BM_DrawLine(benchmark::State& state) {
    Setup& s = Bench();
    const int width = int(state.range(0));
    const ZTChannel opaque(uint8_t(255));
    for (auto _ : state) s.gc.DrawLine(10, 20, 1500, 900, width, kRed, opaque);
}

void BM_CairoLine(benchmark::State& state) {
    Setup& s = Bench();
    cairo_set_antialias(s.cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(s.cr, double(state.range(0)));
    cairo_set_source_rgb(s.cr, 200 / 255.0, 20 / 255.0, 30 / 255.0);
    for (auto _ : state) {
        // Pixel centres in cairo lie at half coordinates, so 10.5, 20.5 is the middle of the pixel
        // DrawLine calls 10, 20. The stroke clears the path, hence the new start for each line.
        cairo_move_to(s.cr, 10.5, 20.5);
        cairo_line_to(s.cr, 1500.5, 900.5);
        cairo_stroke(s.cr);
    }
    cairo_surface_flush(s.surface);
    // The context is shared, so antialiasing is put back for the benchmarks that follow.
    cairo_set_antialias(s.cr, CAIRO_ANTIALIAS_DEFAULT);
}

void BM_DrawText(benchmark::State& state) {
    Setup& s = Bench();
    const ZTString text(kText);
    const ZTChannel opaque(uint8_t(255));
    for (auto _ : state) s.gc.DrawText(20, 40, text, s.font, kRed, opaque);
}

void BM_DrawTextInRect(benchmark::State& state) {
    Setup& s = Bench();
    const ZTString text(kText);
    const ZTChannel opaque(uint8_t(255));
    for (auto _ : state)
        s.gc.DrawTextInRect(20, 80, 420, 110, text, s.font, kAlignCenter | kAlignMiddle, 0, kRed, opaque);
}

void BM_CairoText(benchmark::State& state) {
    Setup& s = Bench();
    cairo_set_source_rgb(s.cr, 200 / 255.0, 20 / 255.0, 30 / 255.0);
    for (auto _ : state) {
        // Showing text moves the current point to the end of the line, so it is set again each
        // time. The y given here is the baseline.
        cairo_move_to(s.cr, 20, 55);
        cairo_show_text(s.cr, kText);
    }
    cairo_surface_flush(s.surface);
}

BENCHMARK(BM_FillRect)->Args({16, 255})->Args({16, 128})->Args({256, 255})->Args({256, 128})->Args({kWidth, 255})->Args({kWidth, 128});
BENCHMARK(BM_CairoFillRect)->Args({16, 255})->Args({16, 128})->Args({256, 255})->Args({256, 128})->Args({kWidth, 255})->Args({kWidth, 128});
BENCHMARK(BM_DrawLine)->Arg(1)->Arg(3);
BENCHMARK(BM_CairoLine)->Arg(1)->Arg(3);
BENCHMARK(BM_DrawText);
BENCHMARK(BM_DrawTextInRect);
BENCHMARK(BM_CairoText);

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    for (const char* size : {"16", "256", "1920"})
        for (const char* alpha : {"255", "128"}) {
            // Gives "/1920/128" and the like, matching the arguments registered above; kWidth
            // appears in a name as 1920.
            const std::string args = std::string("/") + size + "/" + alpha;
            pairs.emplace_back("BM_FillRect" + args, "BM_CairoFillRect" + args);
        }
    pairs.emplace_back("BM_DrawLine/1", "BM_CairoLine/1");
    pairs.emplace_back("BM_DrawLine/3", "BM_CairoLine/3");
    pairs.emplace_back("BM_DrawText", "BM_CairoText");
    // The same anchor as DrawText, so comparing the two ratios shows what fitting the text into a
    // rectangle adds.
    pairs.emplace_back("BM_DrawTextInRect", "BM_CairoText");
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
