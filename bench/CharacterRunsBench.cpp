// A text object of 2,000 and of 8,000 characters with a run of each of four kinds on every character (face
// and size, scale, spacing, tsume). Measured through the text layout beside the same text under one run of
// each over the whole: each run must cost its lookups about once per pass, so the ratios stay within a small
// factor (goal: 3x) at both lengths. Drawn by the rich engine into a page of the same size at both lengths:
// the longer text must cost at most its length's share more (goal: 4x).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchTextFonts.h"
#include "framework/document/text/ZTTextObject.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/text/SRichRecords.h"
#include "framework/ui/text/ZTRichString.h"

using namespace Zantor;

namespace {

constexpr int32_t kRichEngine = 0, kTextLayout = 1000;

void Measure(benchmark::State& state, bool everyCharacter, int32_t engine) {
    static char prefix[] = "/tmp/characterrunsbench.XXXXXX";
    static const bool fonts = (InstallBenchTextFonts(prefix), true);
    (void)fonts;
    const int32_t n = int32_t(state.range(0));
    const std::u16string words = u"runs on every character make every lookup walk the list ";
    std::u16string text;
    while (int32_t(text.size()) < n) text += words;
    text.resize(size_t(n));
    auto object = std::make_shared<ZTTextObject>();
    object->SetFont(std::make_shared<ZTFont>(ZTString("IPAGothic"), 12, 0));
    object->SetPlainText(ZTString(std::u16string_view(text)));
    object->SetEngineMode(engine);
    object->SetFrame(SRect{0, 0, 4000, 4000});
    auto rich = std::make_shared<ZTRichString>(*object->GetRichText());
    const int32_t step = everyCharacter ? 1 : n;
    for (int32_t i = 0; i < n; i += step) {
        // Neighbours differ, so that no two runs join.
        SRichCharacterAttributes a;
        a.flags = SRichCharacterAttributes::kSizeIsPercent;
        a.size = 100 + (i / step) % 2;
        rich->SetCharacterAttributesRun(SRange{i, step}, 0, a);
        const int32_t odd = (i / step) % 2;
        rich->SetCharacterSpacingRun(SRange{i, step}, 0, 0.01 * odd);
        rich->SetCharacterScaleRun(SRange{i, step}, 0, {100.0, 100.0 + odd});
        rich->SetPercentValue17Run(SRange{i, step}, 0, 0.01 * odd);
    }
    if (rich->CountCharacterAttributesRuns() != (everyCharacter ? n : 1)) state.SkipWithError("runs joined");
    object->SetRichText(rich);
    if (engine == kTextLayout) {
        for (auto _ : state) {
            object->MarkContentStale();
            benchmark::DoNotOptimize(object->Measure());
        }
        return;
    }
    // The rich engine's measure reads the runs as it lays out; its drawing reads them again.
    auto image = ZTVOffscreen::Create();
    image->InitColor(1000, 1000, 1);
    for (auto _ : state) {
        object->MarkContentStale();
        object->DrawInto(image, image->GetBounds(), 0, 0, nullptr);
    }
}

void BM_RunOnEveryCharacter(benchmark::State& state) { Measure(state, true, kTextLayout); }
void BM_OneRun(benchmark::State& state) { Measure(state, false, kTextLayout); }
void BM_RichEngineRunOnEveryCharacter(benchmark::State& state) { Measure(state, true, kRichEngine); }

BENCHMARK(BM_RunOnEveryCharacter)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OneRun)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RichEngineRunOnEveryCharacter)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_RunOnEveryCharacter/2000/iterations:2", "BM_OneRun/2000/iterations:2"},
                                    {"BM_RunOnEveryCharacter/8000/iterations:2", "BM_OneRun/8000/iterations:2"},
                                    {"BM_RichEngineRunOnEveryCharacter/8000/iterations:2",
                                     "BM_RichEngineRunOnEveryCharacter/2000/iterations:2"}});
}
