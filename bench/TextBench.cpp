// Text measuring and drawing against raw FreeType doing the same work on the same face, size and load
// flags: a 40-character extent (GetTextExtent, MeasureText), the same text character by character through
// a measuring context (MeasureCharWidth), and DrawTextW into a 32-bit DIB section against rendering and
// blending the glyphs into a flat buffer.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontMeasuring.h"
#include "framework/graphics/text/ZTLegacyFont.h"
#include "framework/graphics/text/ZTTextLines.h"
#include "framework/raster/ZTVOffscreen.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

// Times text measuring, drawing, line splitting and positioned rasterising with ZTFont, and sets
// the basic cases against plain FreeType loops over the same characters. One lazily built Setup
// holds the realised font and the FreeType face, so loading them stays outside the timed loops.
// The results meet in main, which pairs the names for the ratio report. Line splitting works out
// its own ratio, because it times two operations within one pass.
const char16_t kText[] = u"The quick brown fox jumps over a lazy dog";  // 40 characters + the terminator
// Used as an explicit count everywhere, so the text measured is the first 40 units of kText,
// ending in "do", and no call depends on the terminator.
constexpr int kLength = 40;
const char* const kFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Setup {
    ZTFont font;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Setup() {
        // Writable because mkdtemp fills in the X characters; setenv makes its own copy of the
        // result.
        static char prefix[] = "/tmp/textbench.XXXXXX";
        if (mkdtemp(prefix)) setenv("QUILVANE_PREFIX", prefix, 1);
        // Both variables are set before the font is created and realised below. The font directory
        // setting names the very file that FreeType opens, so both sides use the same face.
        setenv("QUILVANE_FONT_DIRS", kFile, 1);
        font = ZTFont(ZTString("DejaVu Sans"), 12, 0);
        font.Realize();
        FT_Init_FreeType(&library);
        FT_New_Face(library, kFile, 0, &face);
        // Sizes are in 26.6 fixed point, so 16 * 64 means 16 points, and at 72 dpi a point is one
        // pixel. That matches 12 points at 96 dpi: 12 * 96 / 72 = 16.
        FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    }
};

Setup& Bench() {
    // Built on the first call, which each benchmark makes before its loop. The face has a single
    // glyph slot that every load overwrites, so these benchmarks must not run on several threads.
    static Setup s;
    return s;
}

const ZTString& Text() {
    static const ZTString text(std::u16string_view(kText, kLength));
    return text;
}

void BM_GetTextExtent(benchmark::State& state) {
    Setup& s = Bench();
    int32_t w = 0, h = 0;
    for (auto _ : state) {
        s.font.GetTextExtent(Text(), 0, w, h);
        benchmark::DoNotOptimize(w);
    }
}

void BM_MeasureText(benchmark::State& state) {
    Setup& s = Bench();
    int32_t w = 0, h = 0;
    for (auto _ : state) {
        s.font.MeasureText(Text(), 0, w, h);
        benchmark::DoNotOptimize(w);
    }
}

void BM_MeasureCharWidth(benchmark::State& state) {
    Setup& s = Bench();
    // Opened once and closed after the loop, so the figure covers the per-character calls and not
    // the setup.
    SFontMeasuringContext* context = s.font.GetLegacyFont()->OpenMeasuringContext();
    for (auto _ : state) {
        float total = 0;
        for (int i = 0; i < kLength; ++i) total += MeasureCharWidth(context, kText + i, 1);
        benchmark::DoNotOptimize(total);
    }
    CloseMeasuringContext(context);
}

void BM_FreeTypeAdvances(benchmark::State& state) {
    Setup& s = Bench();
    for (auto _ : state) {
        long width = 0;
        for (int i = 0; i < kLength; ++i) {
            FT_Load_Char(s.face, kText[i], FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            // Rounds a 26.6 advance to whole pixels for each glyph before adding: 650 gives 682 >>
            // 6 = 10, and 672, exactly 10.5 pixels, gives 11. Rounding the total instead could
            // yield another width.
            width += (s.face->glyph->advance.x + 32) >> 6;
        }
        benchmark::DoNotOptimize(width);
    }
}

void BM_DrawText40(benchmark::State& state) {
    Setup& s = Bench();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 400;
    // A negative height makes the bitmap top-down, with row 0 at the top as in the flat canvas of
    // the FreeType version.
    bi.bmiHeader.biHeight = -30;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, s.font.GetLegacyFont()->fontHandle);
    // Leaves the background alone, so the glyphs are blended over what is there, as in the
    // FreeType loop. The bitmap isn't cleared between passes.
    SetBkMode(dc, TRANSPARENT);
    for (auto _ : state) {
        // Rebuilt on each pass because DrawTextW takes the rectangle through a non-const pointer
        // and may change it.
        RECT r{0, 0, 400, 30};
        benchmark::DoNotOptimize(DrawTextW(dc, kText, kLength, &r, DT_SINGLELINE | DT_NOPREFIX));
    }
    // The old objects go back before the deletion, because GDI doesn't delete a bitmap properly
    // while it is selected into a device context. The font handle belongs to the shared font and
    // isn't deleted here.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void BM_FreeTypeDraw40(benchmark::State& state) {
    Setup& s = Bench();
    std::vector<uint8_t> canvas(400 * 30 * 4, 255);
    for (auto _ : state) {
        int pen = 0;
        for (int i = 0; i < kLength; ++i) {
            // FT_LOAD_RENDER leaves an 8-bit coverage bitmap in the face's slot. The next load
            // replaces it, so blending and reading the advance both happen before the next
            // character.
            FT_Load_Char(s.face, kText[i], FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER);
            const FT_GlyphSlot g = s.face->glyph;
            for (unsigned y = 0; y < g->bitmap.rows; ++y)
                for (unsigned x = 0; x < g->bitmap.width; ++x) {
                    // The baseline lies on row 15, and bitmap_top counts upwards from it: a glyph
                    // with bitmap_top 12 starts on row 3.
                    const int px = pen + g->bitmap_left + int(x), py = 15 - g->bitmap_top + int(y);
                    const int c = g->bitmap.buffer[y * unsigned(g->bitmap.pitch) + x];
                    // Drops empty pixels and whatever falls outside the 400 by 30 canvas, which
                    // keeps the write below within the buffer.
                    if (c == 0 || px < 0 || px >= 400 || py < 0 || py >= 30) continue;
                    uint8_t* p = canvas.data() + (size_t(py) * 400 + size_t(px)) * 4;
                    // Blends black by coverage, rounded to nearest: a channel of 200 under c = 128
                    // becomes (200 * 127 + 127) / 255 = 100. The fourth byte stays untouched.
                    // Pixels darken from pass to pass, but the work doesn't change, since the skip
                    // depends on coverage and position alone.
                    for (int k = 0; k < 3; ++k) p[k] = uint8_t((p[k] * (255 - c) + 127) / 255);
                }
            pen += int((g->advance.x + 32) >> 6);
        }
        benchmark::DoNotOptimize(canvas.data());
    }
}

// 4,000 characters split into lines of 300 pixels, against one measure of the whole text; "ratio" is the
// split's time over the measure's (goal: at most 20).
void BM_SplitTextIntoLines(benchmark::State& state) {
    Setup& s = Bench();
    std::u16string longText;
    while (longText.size() < 4000) longText += std::u16string_view(kText, kLength);
    longText.resize(4000);
    const ZTString text{std::u16string_view(longText)};
    std::vector<std::shared_ptr<ZTString>> lines;
    double split = 0, measure = 0;
    for (auto _ : state) {
        // Both halves are timed by hand within one pass, so they run under the same conditions.
        // Google Benchmark's own time for this case covers the two together.
        auto at = std::chrono::steady_clock::now();
        SplitTextIntoLines(lines, text, s.font, 0, 300);
        split += std::chrono::duration<double>(std::chrono::steady_clock::now() - at).count();
        at = std::chrono::steady_clock::now();
        int32_t w = 0, h = 0;
        s.font.MeasureText(text, 0, w, h);
        benchmark::DoNotOptimize(w);
        measure += std::chrono::duration<double>(std::chrono::steady_clock::now() - at).count();
    }
    state.counters["lines"] = double(lines.size());
    // Both sums run over all passes, so this is a ratio of total times and not the last pass
    // alone.
    state.counters["ratio"] = split / measure;
}

BENCHMARK(BM_GetTextExtent);
BENCHMARK(BM_MeasureText);
BENCHMARK(BM_MeasureCharWidth);
BENCHMARK(BM_FreeTypeAdvances);
BENCHMARK(BM_DrawText40);
BENCHMARK(BM_FreeTypeDraw40);
BENCHMARK(BM_SplitTextIntoLines)->Unit(benchmark::kMillisecond);

// A run's coverage mask with every character placed after the previous one: n characters over about n / 7
// blocks of 256 pixels.
void BM_PositionedRun(benchmark::State& state) {
    Setup& s = Bench();
    const auto n = size_t(state.range(0));
    std::u16string units;
    for (size_t i = 0; i < n; ++i) units.push_back(kText[i % kLength]);
    const ZTString text(units);
    int32_t w = 0, h = 0;
    // The extent is measured once before the loop; it gives the size passed to each rasterising
    // call.
    s.font.GetTextExtent(text, 0, w, h);
    const std::vector<double> positions(n, 0.0);
    for (auto _ : state) {
        // A new mask on each pass means that its creation and release are timed too.
        auto mask = ZTVOffscreen::Create();
        s.font.RasterizePositionedText(*mask, text, SSize{w, h}, positions);
        benchmark::DoNotOptimize(mask->GetWidth());
    }
}
// Main divides the 4,000-character time by the 1,000-character time: near 4 means linear cost,
// near 16 quadratic.
BENCHMARK(BM_PositionedRun)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Each pair gives the measured name first and its anchor second. The line-splitting case is
    // absent because it already reports a ratio as a counter.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_GetTextExtent", "BM_FreeTypeAdvances"},
                                    {"BM_MeasureText", "BM_FreeTypeAdvances"},
                                    {"BM_MeasureCharWidth", "BM_FreeTypeAdvances"},
                                    {"BM_DrawText40", "BM_FreeTypeDraw40"},
                                    {"BM_PositionedRun/4000", "BM_PositionedRun/1000"}});
}
