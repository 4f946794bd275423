// The composer as typing drives it: one character inserted in the middle of a 5,000-character text, then
// synchronisation and layout, beside the first synchronisation and layout of the same text (every word
// made and measured). Typing waits on the first; the goal is a tenth of the second. And the same with the
// drawing stage: one character typed and drawn incrementally into a kept layer image, beside the first full
// drawing of the text into a fresh one. And a line of large characters reaching far past the layout's cut-off.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchTextFonts.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/document/text/composer/ZTQVText.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTMixedFont.h"
#include "framework/ui/text/ZTRichTextInput.h"

using namespace Zantor;

namespace {


struct Setup {
    std::u16string text;
    Setup() {
        static char prefix[] = "/tmp/textcomposerbench.XXXXXX";
        InstallBenchTextFonts(prefix);
        const std::u16string words[] = {u"text ", u"\u3042\u3044\u3046", u"\u3001", u"\u65E5\u672C\u8A9E",
                                        u"layout ", u"\u300C\u30AB\u30CA\u300D", u"42 "};
        for (size_t i = 0; text.size() < 5000; ++i) {
            text += words[i % 7];
            if (i % 9 == 8) text += u"\n";
        }
        text.resize(5000);
    }
};

Setup& Bench() {
    static Setup s;
    return s;
}

std::unique_ptr<ZTRichTextInput> MakeInput() {
    Bench();
    auto input = std::make_unique<ZTRichTextInput>();
    input->SetFont(ZTFont(ZTString("IPAGothic"), 12, 0));
    input->AccessRichString()->SetText(ZTString(std::u16string_view(Bench().text)));
    // A few runs over the text: sizes, a colour, rubies.
    ZTRichString& rich = *input->AccessRichString();
    for (int32_t r = 0; r < 20; ++r) {
        SRichCharacterAttributes record;
        record.flags = uint16_t(SRichCharacterAttributes::kColorSet);
        record.size = r % 2 ? 12.0 : 16.0;
        rich.SetCharacterAttributesRun(SRange{r * 250, 100}, 0, record);
        SRichRubyRecord ruby;
        RubyRecordSetText(ruby, ZTString(u"\u3088\u307F"));
        ruby.size = 50;
        rich.SetRichRubyRun(SRange{r * 250 + 120, 3}, 0, ruby);
    }
    return input;
}

int32_t SyncAndLayout(ZTQVText& composer, ZTRichTextInput& input) {
    int32_t full = 0;
    composer.SyncWithInput(input, full);
    SRect bounds{}, all{};
    return composer.Layout(bounds, all) + full;
}

void BM_ComposerAfterOneCharacter(benchmark::State& state) {
    auto input = MakeInput();
    ZTQVText composer;
    SyncAndLayout(composer, *input);
    ZTRichString& rich = *input->AccessRichString();
    const ZTString x(u"\u3048");
    int32_t at = 2500;
    for (auto _ : state) {
        rich.InsertText(at, x);
        benchmark::DoNotOptimize(SyncAndLayout(composer, *input));
        state.PauseTiming();
        rich.DeleteText(SRange{at, 1});
        SyncAndLayout(composer, *input);
        at = at == 2500 ? 2600 : 2500;
        state.ResumeTiming();
    }
}

void BM_ComposerFirstSyncAndLayout(benchmark::State& state) {
    auto input = MakeInput();
    for (auto _ : state) {
        ZTQVText composer;
        benchmark::DoNotOptimize(SyncAndLayout(composer, *input));
    }
}

std::shared_ptr<ZTVOffscreen> LayerImage() {
    auto image = ZTVOffscreen::Create();
    image->InitColor(1800, 1800, 1);
    return image;
}

void BM_ComposerDrawAfterOneCharacter(benchmark::State& state) {
    auto input = MakeInput();
    ZTQVText composer;
    SyncAndLayout(composer, *input);
    auto image = LayerImage();
    const int32_t fillAll = 1, incremental = 0;
    composer.Draw(image, 0, 0, fillAll);
    ZTRichString& rich = *input->AccessRichString();
    const ZTString x(u"\u3048");
    int32_t at = 2500;
    for (auto _ : state) {
        rich.InsertText(at, x);
        SyncAndLayout(composer, *input);
        benchmark::DoNotOptimize(composer.Draw(image, 0, 0, incremental));
        state.PauseTiming();
        rich.DeleteText(SRange{at, 1});
        SyncAndLayout(composer, *input);
        composer.Draw(image, 0, 0, incremental);
        at = at == 2500 ? 2600 : 2500;
        state.ResumeTiming();
    }
}

void BM_ComposerFirstDraw(benchmark::State& state) {
    auto input = MakeInput();
    for (auto _ : state) {
        ZTQVText composer;
        SyncAndLayout(composer, *input);
        auto image = LayerImage();
        benchmark::DoNotOptimize(composer.Draw(image, 0, 0, 1));
    }
}

// One line of large characters drawn afresh, most of them past the layout's 10000-pixel cut-off: at n and 4n
// characters the same few reach the image.
void BM_ComposerDrawPastTheCutOff(benchmark::State& state) {
    Bench();
    auto input = std::make_unique<ZTRichTextInput>();
    input->SetFont(ZTFont(ZTString("IPAGothic"), 512, 0));
    input->AccessRichString()->SetText(ZTString(std::u16string(size_t(state.range(0)), u'\u3042')));
    for (auto _ : state) {
        ZTQVText composer;
        SyncAndLayout(composer, *input);
        auto image = ZTVOffscreen::Create();
        image->InitColor(10000, 600, 1);
        benchmark::DoNotOptimize(composer.Draw(image, 0, 0, 1));
    }
}

BENCHMARK(BM_ComposerDrawPastTheCutOff)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposerAfterOneCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposerDrawAfterOneCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposerFirstDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposerFirstSyncAndLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_ComposerAfterOneCharacter", "BM_ComposerFirstSyncAndLayout"},
                                                {"BM_ComposerDrawAfterOneCharacter", "BM_ComposerFirstDraw"},
                                                {"BM_ComposerDrawPastTheCutOff/400", "BM_ComposerDrawPastTheCutOff/100"}});
}
