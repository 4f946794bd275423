// An English paragraph of 2,000 and of 20,000 characters measured by a text object through the text layout,
// in vertical writing (every Latin letter turned sideways, one run) beside the same text horizontal. The
// vertical measure must stay within a small factor of the horizontal one at both lengths (goal: 3x).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchTextFonts.h"
#include "framework/document/text/ZTTextObject.h"
#include "framework/graphics/text/ZTFont.h"

using namespace Zantor;

namespace {

constexpr int32_t kTextLayout = 1000;

std::u16string Paragraph(int64_t length) {
    static char prefix[] = "/tmp/verticaltextbench.XXXXXX";
    static const bool fonts = (InstallBenchTextFonts(prefix), true);
    (void)fonts;
    const std::u16string words = u"the quick brown fox jumps over the lazy dog while layouts measure every glyph ";
    std::u16string text;
    while (int64_t(text.size()) < length) text += words;
    text.resize(size_t(length));
    return text;
}

void Measure(benchmark::State& state, bool vertical) {
    const std::u16string text = Paragraph(state.range(0));
    auto object = std::make_shared<ZTTextObject>();
    object->SetFont(std::make_shared<ZTFont>(ZTString("IPAGothic"), 12, vertical ? ZTFont::kStyleVertical : 0));
    object->SetPlainText(ZTString(std::u16string_view(text)));
    object->SetEngineMode(kTextLayout);
    object->SetFrame(SRect{0, 0, 4000, 4000});
    for (auto _ : state) benchmark::DoNotOptimize(object->Measure());
}

void BM_VerticalMeasure(benchmark::State& state) { Measure(state, true); }
void BM_HorizontalMeasure(benchmark::State& state) { Measure(state, false); }

BENCHMARK(BM_VerticalMeasure)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HorizontalMeasure)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_VerticalMeasure/2000/iterations:2", "BM_HorizontalMeasure/2000/iterations:2"},
                                    {"BM_VerticalMeasure/20000/iterations:2", "BM_HorizontalMeasure/20000/iterations:2"}});
}
