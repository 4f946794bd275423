// A turned text layout drawn as a layer draws it, one 256-pixel block after another: a page of text and one
// twice as wide and twice as long (four times the characters and the blocks).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchTextFonts.h"
#include "framework/document/text/ZTAttributedStringFromRichText.h"
#include "framework/document/text/ZTGlyphImageStorage.h"
#include "framework/document/text/ZTGlyphStorage.h"
#include "framework/document/text/ZTTextLayoutDecorators.h"
#include "framework/document/text/ZTTextLayoutParameter.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;
using P = ZTTextLayoutParameter;

namespace {

// Builds a page of text whose size follows the benchmark argument, turns it, and times drawing it
// into an image that covers its bounds, clipped to one block at a time. The fonts are installed
// before the layout is built, and setup stays outside the timed loop. The main function sets the
// larger page's time against the smaller one's.
void Fonts() {
    static char prefix[] = "/tmp/rotatedtextbench.XXXXXX";
    // The comma expression makes the call part of a static's initializer, so it runs once although
    // every benchmark run calls this function.
    static const bool installed = (InstallBenchTextFonts(prefix), true);
    (void)installed;
}

// side times 40 characters a line, side times 30 lines.
std::shared_ptr<ZTTextLayout> TurnedPage(int32_t side) {
    std::u16string units;
    const std::u16string words[] = {u"Turned ", u"text ", u"layers ", u"draw ", u"block ", u"by ", u"block "};
    for (int32_t line = 0; line < 30 * side; ++line) {
        std::u16string row;
        for (size_t i = size_t(line); row.size() < size_t(40 * side); ++i) row += words[i % 7];
        row.resize(size_t(40 * side));
        units += row + u"\n";
    }
    ZTRichString rich;
    rich.SetText(ZTString(std::u16string_view(units)));
    auto p = P::Create();
    P::SetWritingMode(p, P::Horizontal());
    P::SetGlyphStorage(p, CreateGlyphStorage());
    P::SetGlyphImageStorage(p, CreateGlyphImageStorage());
    P::SetDrawQuality(p, ZTGlyphImageDrawQuality(3));
    auto layout = CreateTextLayout(p);
    layout->SetAttributedString(CreateAttributedStringFromRichString(rich, ZTFont(ZTString("DejaVu Sans"), 20, 0)));
    layout->SetDrawRect(SRect{0, 0, 100000, 100000});
    return CreateRotatedLayout(layout, 30);
}

void BM_TurnedLayerByBlocks(benchmark::State& state) {
    Fonts();
    const auto turned = TurnedPage(int32_t(state.range(0)));
    SRect bounds = GetTextLayoutBounds(turned);
    // Turned bounds need not start at zero. Moving them by origin puts their top left at 0,0, so
    // right and bottom become the image's width and height: left -300 and right 500 give an offset
    // of 300 and a width of 800.
    const SPoint origin{-bounds.left, -bounds.top};
    bounds.Offset(origin.x, origin.y);
    auto image = ZTVOffscreen::Create();
    image->InitColor(bounds.right, bounds.bottom, 1);
    ZTVOffscreenGraphicContext gc;
    gc.SetTarget(image);
    gc.BeginDraw();
    const SRange all{0, turned->GetAttributedString()->GetLength()};
    int64_t blocks = 0;
    for (auto _ : state) {
        // Every block asks for the whole text, so leaving out what lies outside the clip is up to
        // Draw. Bounds of 600 by 500 take 3 * 2 = 6 blocks, the last ones reaching past the image.
        for (int32_t y = 0; y < bounds.bottom; y += 256)
            for (int32_t x = 0; x < bounds.right; x += 256) {
                gc.SetClipRect(SRect{x, y, x + 256, y + 256});
                turned->Draw(gc, origin, all);
                ++blocks;
            }
    }
    state.counters["blocks"] = benchmark::Counter(double(blocks), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_TurnedLayerByBlocks)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // With four times the blocks, a ratio near 4 means a steady cost per block; near 16, each
    // block would also pay for all the characters.
    return RunBenchmarksWithRatios(argc, argv, {{"BM_TurnedLayerByBlocks/4", "BM_TurnedLayerByBlocks/2"}});
}
