// The text engine's per-character work on mixed-script text: the typeface in force at every unit of a
// string over rich text (face lookup and glyph coverage), and a glyph generation through a shared glyph
// storage, against a plain loop of fontconfig's charset test over the same units. Two sizes, ten times
// apart, show the cost staying linear.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "bench/MixedScriptText.h"
#include "framework/document/text/ZTAttributedStringFromRichText.h"
#include "framework/document/text/ZTGlyph.h"
#include "framework/document/text/ZTGlyphStorage.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTMixedFont.h"

using namespace Zantor;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

struct Setup {
    Setup() {
        static char prefix[] = "/tmp/attributedbench.XXXXXX";
        if (mkdtemp(prefix)) setenv("QUILVANE_PREFIX", prefix, 1);
        setenv("QUILVANE_FONT_DIRS", (std::string(kDejaVu) + ":" + kGothic).c_str(), 1);
        auto list = std::make_shared<ZTFontList>();
        for (const char* face : {"DejaVu Sans", "IPAGothic"}) {
            auto f = std::make_shared<ZTMixedFont>(nullptr, std::make_shared<ZTString>(face));
            f->AddFontInfo(0, ZTFont(ZTString(face), 12, 0), 100);
            list->AddEntry(f);
        }
        ZTFontList::Install(list);
        // The default face, where a face lacks a character, is a string of the framework's package.
        SetResourceLanguage([] { return int32_t(3); });
        ZTResourceManager::Create();
        charset = FontFileCharset(kDejaVu);
    }
    FcCharSet* charset = nullptr;
};

Setup& Fonts() {
    static Setup s;
    return s;
}

std::shared_ptr<ZTAttributedString> MixedString(int32_t units) {
    ZTRichString rich;
    rich.SetText(ZTString(MixedText(units)));
    return CreateAttributedStringFromRichString(rich, ZTFont(ZTString("DejaVu Sans"), 12, 0));
}

void BM_TypefacePerUnit(benchmark::State& state) {
    Fonts();
    const auto s = MixedString(int32_t(state.range(0)));
    for (auto _ : state)
        for (int32_t i = 0; i < s->GetLength(); ++i) benchmark::DoNotOptimize(s->GetTypeface(i));
}
BENCHMARK(BM_TypefacePerUnit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_GenerateGlyphs(benchmark::State& state) {
    Fonts();
    const auto s = MixedString(int32_t(state.range(0)));
    const auto generator = CreateGlyphGenerator(CreateGlyphStorage());
    for (auto _ : state) {
        generator->SetAttributedString(s);
        benchmark::DoNotOptimize(generator->GetMapping());
    }
}
BENCHMARK(BM_GenerateGlyphs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FontconfigCharsetLoop(benchmark::State& state) { RunCharsetLoop(state, Fonts().charset); }
BENCHMARK(BM_FontconfigCharsetLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_TypefacePerUnit/1000", "BM_FontconfigCharsetLoop/1000"},
                                    {"BM_TypefacePerUnit/10000", "BM_FontconfigCharsetLoop/10000"},
                                    {"BM_TypefacePerUnit/10000", "BM_TypefacePerUnit/1000"},
                                    {"BM_GenerateGlyphs/1000", "BM_FontconfigCharsetLoop/1000"},
                                    {"BM_GenerateGlyphs/10000", "BM_FontconfigCharsetLoop/10000"},
                                    {"BM_GenerateGlyphs/10000", "BM_GenerateGlyphs/1000"}});
}
