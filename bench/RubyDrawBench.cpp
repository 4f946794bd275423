// A line whose one ruby holds 40 and then 160 characters, drawn by the composer at 4x oversampling: the
// ruby's drawing must grow with its characters (goal: at most 5x for the 4x), not with its characters
// times its area.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchTextFonts.h"
#include "framework/document/text/ZTTextObject.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/text/ZTRichString.h"
#include "framework/ui/text/SRichRecords.h"

using namespace Zantor;

namespace {

constexpr int32_t kComposer = 1;

void BM_RubyDraw(benchmark::State& state) {
    static char prefix[] = "/tmp/rubydrawbench.XXXXXX";
    static const bool fonts = (InstallBenchTextFonts(prefix), true);
    (void)fonts;
    const int32_t n = int32_t(state.range(0));
    auto object = std::make_shared<ZTTextObject>();
    object->SetFont(std::make_shared<ZTFont>(ZTString("IPAGothic"), 10, 0));
    std::u16string base(size_t(n / 2), u'\u65E5');
    object->SetPlainText(ZTString(std::u16string_view(base)));
    object->SetEngineMode(kComposer);
    object->SetAntiAliasMode(1);
    object->SetFrame(SRect{0, 0, 3000, 400});
    auto rich = std::make_shared<ZTRichString>(*object->GetRichText());
    SRichRubyRecord ruby;
    RubyRecordSetText(ruby, ZTString(std::u16string_view(std::u16string(size_t(n), u'\u3042'))));
    ruby.textLength = int16_t(n);
    ruby.flags = 1 | 4;
    ruby.size = 50;
    if (!rich->SetRichRubyRun(SRange{0, int32_t(base.size())}, 0, ruby)) state.SkipWithError("the ruby is not set");
    object->SetRichText(rich);
    auto image = ZTVOffscreen::Create();
    image->InitColor(3000, 400, 1);
    for (auto _ : state) {
        object->MarkContentStale();
        object->DrawInto(image, image->GetBounds(), 0, 0, nullptr);
    }
    benchmark::DoNotOptimize(object->GetContentSize());
}

BENCHMARK(BM_RubyDraw)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_RubyDraw/160/iterations:3", "BM_RubyDraw/40/iterations:3"}});
}
