// Typefaces against raw FreeType on the same face, size and load flags: the grey bitmaps and the bounds
// of 2,000 IPAGothic glyphs at 24 pixels (CreateGrayGlyphBitmap and GetGlyphBounds through the stand-in)
// against FT_Load_Glyph + FT_Render_Glyph of each glyph, whose bitmap gives both. The first subject
// repeats one matrix, so the engine's rendering cache serves it after the first pass; the second never
// repeats one.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

#include "bench/BenchRatioReporter.h"
#include "framework/document/text/ZTTypeface.h"
#include "framework/graphics/text/ZTBitmap.h"

using namespace Zantor;

namespace {

const char* const kFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr int kGlyphs = 2000;

struct Setup {
    std::shared_ptr<ZTTypeface> typeface;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Setup() {
        static char prefix[] = "/tmp/typefacebench.XXXXXX";
        if (mkdtemp(prefix)) setenv("QUILVANE_PREFIX", prefix, 1);
        setenv("QUILVANE_FONT_DIRS", kFile, 1);
        typeface = GetTypeface(ZTString("IPAGothic"));
        FT_Init_FreeType(&library);
        FT_New_Face(library, kFile, 0, &face);
        FT_Set_Char_Size(face, 0, 24 * 64, 72, 72);
    }
};

Setup& Bench() {
    static Setup s;
    return s;
}

void BM_TypefaceGrayAndBounds(benchmark::State& state) {
    Setup& s = Bench();
    const SAffineMatrix m{24, 0, 0, 0, 24, 0};
    for (auto _ : state) {
        for (int g = 1; g <= kGlyphs; ++g) {
            const SRectD box = s.typeface->GetGlyphBounds(uint16_t(g), m);
            auto bitmap = s.typeface->CreateGrayGlyphBitmap(uint16_t(g), m);
            benchmark::DoNotOptimize(box);
            benchmark::DoNotOptimize(bitmap);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_TypefaceGrayAndBounds)->Unit(benchmark::kMillisecond);

// Each pass under a matrix of its own (a shear of a few thousandths): nothing comes from the engine's
// rendering cache.
void BM_TypefaceGrayAndBoundsUncached(benchmark::State& state) {
    Setup& s = Bench();
    int pass = 0;
    for (auto _ : state) {
        const SAffineMatrix m{24, 0.001 * (++pass % 4000 + 1), 0, 0, 24, 0};
        for (int g = 1; g <= kGlyphs; ++g) {
            const SRectD box = s.typeface->GetGlyphBounds(uint16_t(g), m);
            auto bitmap = s.typeface->CreateGrayGlyphBitmap(uint16_t(g), m);
            benchmark::DoNotOptimize(box);
            benchmark::DoNotOptimize(bitmap);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_TypefaceGrayAndBoundsUncached)->Unit(benchmark::kMillisecond);

void BM_FreeTypeLoadAndRender(benchmark::State& state) {
    Setup& s = Bench();
    for (auto _ : state) {
        for (int g = 1; g <= kGlyphs; ++g) {
            FT_Load_Glyph(s.face, FT_UInt(g), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            FT_Render_Glyph(s.face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(s.face->glyph->bitmap.buffer);
            benchmark::DoNotOptimize(s.face->glyph->bitmap_left);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_FreeTypeLoadAndRender)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_TypefaceGrayAndBounds", "BM_FreeTypeLoadAndRender"},
                                                 {"BM_TypefaceGrayAndBoundsUncached", "BM_FreeTypeLoadAndRender"}});
}
