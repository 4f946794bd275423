// The first draw of an edged layout of 8 characters at 72 pixels, which makes every character's edge, with an
// edge of 24 and of 96 pixels. The edge's cost must follow the area it covers (goal: at most 6x for the four
// times wider edge, whose drawn area is about 5.5 times the narrow one's), not that area times the width.
// Also at 472 pixels (10 mm at 1200 dpi, the largest a heavy user gives lettering) and at the cap, 500.
// Then a new layout of the same text drawn again, as a text object renders again: its edges are taken
// from the shared store, not made again (goal: a small part of the first draw).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchTextFonts.h"
#include "framework/document/text/ZTAttributedStringFromRichText.h"
#include "framework/document/text/ZTGlyphImageStorage.h"
#include "framework/document/text/ZTGlyphStorage.h"
#include "framework/document/text/ZTTextLayout.h"
#include "framework/document/text/ZTTextLayoutParameter.h"
#include "framework/document/text/ZTTextLayoutWithEdge.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;
using P = ZTTextLayoutParameter;

namespace {

std::shared_ptr<ZTAttributedString> Text() {
    static const auto text = [] {
        static char prefix[] = "/tmp/textedgebench.XXXXXX";
        InstallBenchTextFonts(prefix);
        ZTRichString rich;
        rich.SetText(ZTString(u"Edged Aw"));
        return CreateAttributedStringFromRichString(rich, ZTFont(ZTString("DejaVu Sans"), 72, 0));
    }();
    return text;
}

// A new edged layout of the text at the width, drawn once.
void DrawNewLayout(ZTVOffscreenGraphicContext& gc, const std::shared_ptr<ZTAttributedString>& text, double width) {
    auto p = P::Create();
    P::SetWritingMode(p, P::Horizontal());
    P::SetGlyphStorage(p, CreateGlyphStorage());
    P::SetGlyphImageStorage(p, CreateGlyphImageStorage());
    P::SetDrawQuality(p, ZTGlyphImageDrawQuality(3));
    P::SetEdgeWidth(p, width);
    P::SetEdgeColor(p, ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)));
    auto layout = CreateTextLayout(p);
    layout->SetAttributedString(text);
    layout->SetDrawRect(SRect{0, 0, 2400, 800});
    layout->Draw(gc, SPoint{0, 0}, SRange{0, text->GetLength()});
}

// Every draw through a new layout; the first draw starts from an empty store, the second from one that
// holds the text's edges.
void DrawEdged(benchmark::State& state, bool kept) {
    const auto text = Text();
    auto image = ZTVOffscreen::Create();
    image->InitColor(2400, 800, 1);
    ZTVOffscreenGraphicContext gc;
    gc.SetTarget(image);
    gc.BeginDraw();
    gc.SetClipRect(image->GetBounds());
    ReleaseTextEdgeStore();
    if (kept) DrawNewLayout(gc, text, double(state.range(0)));
    for (auto _ : state) {
        if (!kept) ReleaseTextEdgeStore();
        DrawNewLayout(gc, text, double(state.range(0)));
    }
    ReleaseTextEdgeStore();
}

void BM_EdgeFirstDraw(benchmark::State& state) { DrawEdged(state, false); }
void BM_EdgeSecondDraw(benchmark::State& state) { DrawEdged(state, true); }

BENCHMARK(BM_EdgeFirstDraw)->Arg(24)->Arg(96)->Arg(472)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EdgeSecondDraw)->Arg(24)->Arg(96)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_EdgeFirstDraw/96/iterations:3", "BM_EdgeFirstDraw/24/iterations:3"},
                                    {"BM_EdgeFirstDraw/472/iterations:3", "BM_EdgeFirstDraw/24/iterations:3"},
                                    {"BM_EdgeFirstDraw/500/iterations:3", "BM_EdgeFirstDraw/24/iterations:3"},
                                    {"BM_EdgeSecondDraw/24/iterations:3", "BM_EdgeFirstDraw/24/iterations:3"},
                                    {"BM_EdgeSecondDraw/96/iterations:3", "BM_EdgeFirstDraw/96/iterations:3"}});
}
