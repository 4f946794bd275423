// Decorated text layouts drawn as a text layer draws them: a 1,000-character layout shrunk to half and
// grown three times (a power-of-two layout shrunk back), and the second draw of an edged layout (its edges
// kept from the first), each beside the plain draw of the same text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchTextFonts.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/document/text/ZTAttributedStringFromRichText.h"
#include "framework/document/text/ZTGlyphImageStorage.h"
#include "framework/document/text/ZTGlyphStorage.h"
#include "framework/document/text/ZTTextLayoutDecorators.h"
#include "framework/document/text/ZTTextLayoutParameter.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTMixedFont.h"

using namespace Zantor;
using P = ZTTextLayoutParameter;

namespace {


// Times repeated draws of one text through four layouts: halved, tripled, edged and plain. The
// text and the installed fonts are shared through a single static, while each benchmark gets a
// layout with glyph storages of its own and a fresh image. One untimed draw comes before each
// timed loop, so what a layout keeps from its first draw is not measured. The main function sets
// the three decorated draws against the plain one.
struct Setup {
    std::shared_ptr<ZTAttributedString> text;
    Setup() {
        static char prefix[] = "/tmp/scaledtextbench.XXXXXX";
        InstallBenchTextFonts(prefix);
        std::u16string units;
        const std::u16string words[] = {u"Scaled ", u"text ", u"layouts ", u"draw ", u"glyphs, ", u"edges "};
        // A line ends after every eighth word while the words repeat every six, so the second line
        // starts at "layouts ". The loop stops at or past 1,000 units and the resize below cuts
        // the excess, giving the exact length that Draws asks for.
        for (size_t i = 0; units.size() < 1000; ++i) {
            units += words[i % 6];
            if (i % 8 == 7) units += u"\n";
        }
        units.resize(1000);
        ZTRichString rich;
        rich.SetText(ZTString(std::u16string_view(units)));
        text = CreateAttributedStringFromRichString(rich, ZTFont(ZTString("DejaVu Sans"), 12, 0));
    }
};

// The first call installs the fonts and builds the text. The benchmarks call it before MakeLayout,
// which creates its glyph storages before it reaches for the text itself.
Setup& Bench() {
    static Setup s;
    return s;
}

std::shared_ptr<ZTTextLayout> MakeLayout(bool edged) {
    auto p = P::Create();
    P::SetWritingMode(p, P::Horizontal());
    P::SetGlyphStorage(p, CreateGlyphStorage());
    P::SetGlyphImageStorage(p, CreateGlyphImageStorage());
    P::SetDrawQuality(p, ZTGlyphImageDrawQuality(3));
    // The edge settings are the only difference between the edged and the plain layout, so their
    // ratio shows the cost of the edges alone.
    if (edged) {
        P::SetEdgeWidth(p, 2.0);
        P::SetEdgeColor(p, ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)));
    }
    auto layout = CreateTextLayout(p);
    layout->SetAttributedString(Bench().text);
    layout->SetDrawRect(SRect{0, 0, 2000, 2000});
    return layout;
}

// The image is declared before the context that draws into it, so it is initialized first and
// destroyed last.
struct Target {
    std::shared_ptr<ZTVOffscreen> image = ZTVOffscreen::Create();
    ZTVOffscreenGraphicContext gc;
    Target() {
        image->InitColor(1600, 1200, 1);
        gc.SetTarget(image);
        gc.BeginDraw();
        gc.SetClipRect(image->GetBounds());
    }
};

void Draws(benchmark::State& state, const std::shared_ptr<ZTTextLayout>& layout) {
    Target target;
    // Must match the length to which Setup cuts the text.
    const SRange all{0, 1000};
    // This untimed draw lets the layout fill its storages and, when edged, make its edges. The
    // timed draws then go over the same pixels, as the image is not cleared between them.
    layout->Draw(target.gc, SPoint{10, 20}, all);
    for (auto _ : state) layout->Draw(target.gc, SPoint{10, 20}, all);
}

void BM_ScaledHalf(benchmark::State& state) {
    Bench();
    Draws(state, CreateScaledLayout(MakeLayout(false), 0.5, 0.5));
}

void BM_ScaledThree(benchmark::State& state) {
    Bench();
    Draws(state, CreateScaledLayout(MakeLayout(false), 3, 3));
}

// The first draw happens untimed in Draws, so every timed one is a second or later draw.
void BM_EdgedSecondDraw(benchmark::State& state) {
    Bench();
    Draws(state, MakeLayout(true));
}

void BM_PlainDraw(benchmark::State& state) {
    Bench();
    Draws(state, MakeLayout(false));
}

BENCHMARK(BM_ScaledHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaledThree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgedSecondDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ScaledHalf", "BM_PlainDraw"},
                                    {"BM_ScaledThree", "BM_PlainDraw"},
                                    {"BM_EdgedSecondDraw", "BM_PlainDraw"}});
}
