// The attributed-text engine beside the plain one: a keystroke in the middle of a 20k-unit text with 2,000
// character runs (TypeText lays the whole text out again) beside the plain engine's keystroke on the same
// units; drawing a clip of three lines at the end of a 5,000-line text beside drawing a text of three lines.
// Both draws go to a context whose primitives do nothing, so that the engine's own work is measured.
// A keystroke in the same text with ruby and upright groups and aligned paragraphs beside the keystroke
// without them. Pasting 10k units with 1,000 character runs (half the units without a record) from
// clipboard items - reading them, preparing them and inserting them - beside the plain engine's
// insertion of the text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/ZTRichTextInput.h"

using namespace Zantor;

namespace {

const char* const kFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

class NullContext : public ZTGraphicContext {
public:
    void FillRect(int32_t, int32_t, int32_t, int32_t, const ZTRGBColor&, const ZTChannel&) override {}
    void DrawText(int32_t, int32_t, const ZTString&, const ZTFont&, const ZTRGBColor&, const ZTChannel&) override {}
    void DrawTextRun(int32_t, int32_t, int32_t, const std::vector<double>&, const ZTString&, const ZTFont&,
                     const ZTRGBColor&, const ZTChannel&) override {}
    void DrawTextRunClipped(int32_t, int32_t, int32_t, const std::vector<double>&, const ZTString&, const ZTFont&,
                            const ZTRGBColor&, const ZTChannel&, const SRect&) override {}
};

struct Setup {
    std::u16string text;
    std::u16string lines5000;
    std::u16string lines3;
    Setup() {
        static char prefix[] = "/tmp/richtextinputbench.XXXXXX";
        if (mkdtemp(prefix)) setenv("QUILVANE_PREFIX", prefix, 1);
        setenv("QUILVANE_FONT_DIRS", kFile, 1);
        ZTIdentifierRegistry::Create();
        const std::u16string words[] = {u"lorem ", u"ipsum ", u"\u3042\u3044\u3046", u"\u3001", u"dolor ",
                                        u"\u65E5\u672C\u8A9E", u"sit ", u"amet, "};
        for (size_t i = 0; text.size() < 20000; ++i) {
            text += words[i % 8];
            if (i % 17 == 16) text += u"\n";
        }
        text.resize(20000);
        for (int i = 0; i < 5000; ++i) lines5000 += u"line of text " + std::u16string(1, char16_t(u'a' + i % 26)) + u"\n";
        lines3 = u"line of text a\nline of text b\nline of text c\n";
    }
};

Setup& Bench() {
    static Setup s;
    return s;
}

template <class Input>
std::unique_ptr<Input> MakeInput(const std::u16string& text) {
    auto input = std::make_unique<Input>();
    input->SetFont(ZTFont(ZTString("IPAGothic"), 12, 0));
    input->SetFrame(SRect{0, 0, 400, 300});
    input->SetSingleLine(0);
    input->SetText(ZTString(std::u16string_view(text)));
    return input;
}

// 2,000 runs of ten units, alternating two sizes and two colours.
void AddCharacterRuns(ZTRichTextInput& input) {
    for (int32_t r = 0; r < 2000; ++r) {
        SRichCharacterAttributes record;
        record.flags = uint16_t(SRichCharacterAttributes::kColorSet);
        record.size = r % 2 ? 12.0 : 14.0;
        record.red = uint16_t(r % 4 < 2 ? 0 : 40000);
        input.SetCharacterAttributesRun(SRange{r * 10, 10}, 0, record);
    }
    input.Relayout();
}

template <class Input>
void Keystrokes(benchmark::State& state, Input& input) {
    const int32_t middle = input.GetCharacterCount() / 2;
    const ZTString x("x");
    for (auto _ : state) {
        input.SetSelection(SRange{middle, 0});
        input.TypeText(x);
        input.Backspace();
        benchmark::DoNotOptimize(input.GetLineCount());
    }
}

void BM_RichKeystroke20k(benchmark::State& state) {
    auto input = MakeInput<ZTRichTextInput>(Bench().text);
    AddCharacterRuns(*input);
    Keystrokes(state, *input);
}

// Besides the character runs: a ruby group of two units every ten units, an upright pair every fifty, and
// every paragraph aligned (alternating), which each keystroke's undo record holds around the caret.
void BM_RichKeystroke20kWithGroups(benchmark::State& state) {
    auto input = MakeInput<ZTRichTextInput>(Bench().text);
    AddCharacterRuns(*input);
    SRichRubyRecord ruby;
    RubyRecordSetText(ruby, ZTString(u"\u3088"));
    for (int32_t r = 0; r < 2000; ++r) input->SetRichRubyRun(SRange{r * 10 + 3, 2}, 0, ruby);
    for (int32_t r = 0; r < 400; ++r) input->SetTateChuYokoRun(SRange{r * 50 + 6, 2}, 0, 1);
    ZTRichString* text = input->GetRichString();
    for (int32_t p = 0, k = 0; p < text->GetLength(); ++k) {
        const SRange paragraph = text->GetParagraphRange(SRange{p, 0});
        text->SetParagraphAlignmentRun(paragraph, 2, k % 3);
        p = paragraph.start + std::max(paragraph.length, 1);
    }
    input->Relayout();
    Keystrokes(state, *input);
}

void BM_PlainKeystroke20k(benchmark::State& state) {
    auto input = MakeInput<ZTTextInput>(Bench().text);
    Keystrokes(state, *input);
}

void DrawClip(benchmark::State& state, ZTRichTextInput& input, int32_t firstLine) {
    NullContext context;
    const int32_t top = firstLine == 1 ? 0 : [&] {
        SRect bounds;
        input.GetLineBounds(bounds, firstLine);
        return bounds.top;
    }();
    SRect third;
    input.GetLineBounds(third, firstLine + 2);
    const SRect clip{0, top, 400, third.bottom};
    for (auto _ : state) input.DrawContent(context, 0, 0, clip, 1, 1.0);
}

void BM_DrawClipAtTheEndOf5000Lines(benchmark::State& state) {
    auto input = MakeInput<ZTRichTextInput>(Bench().lines5000);
    DrawClip(state, *input, 4998);
}

void BM_DrawThreeLines(benchmark::State& state) {
    auto input = MakeInput<ZTRichTextInput>(Bench().lines3);
    DrawClip(state, *input, 1);
}

// 10k units, a five-unit character record every ten units.
SRichClipboardItems PasteItems() {
    ZTRichString text;
    text.SetText(ZTString(std::u16string_view(Bench().text).substr(0, 10000)));
    for (int32_t r = 0; r < 1000; ++r) {
        SRichCharacterAttributes record;
        record.flags = uint16_t(r % 2 ? SRichCharacterAttributes::kColorSet : 1);
        record.size = r % 3 ? 12.0 : 14.0;
        record.SetFaceName(ZTString("IPAGothic"));
        text.SetCharacterAttributesRun(SRange{r * 10, 5}, 2, record);
    }
    SRichClipboardItems items;
    ZTRichTextInput::MakeRichItems(items, text, ZTFont(ZTString("IPAGothic"), 10, 0), ZTRGBColor());
    return items;
}

template <class Input, class Paste>
void Pastes(benchmark::State& state, Paste paste) {
    auto input = MakeInput<Input>(Bench().lines3);
    for (auto _ : state) {
        state.PauseTiming();
        input->SetText(ZTString(std::u16string_view(Bench().lines3)));
        input->SetSelection(SRange{15, 0});
        state.ResumeTiming();
        paste(*input);
        benchmark::DoNotOptimize(input->GetLineCount());
    }
}

void BM_RichPaste10k(benchmark::State& state) {
    const SRichClipboardItems items = PasteItems();
    Pastes<ZTRichTextInput>(state, [&](ZTRichTextInput& input) {
        ZTRichString text;
        ZTFont font;
        ZTRGBColor color;
        if (!ZTRichTextInput::ReadRichItems(items, text, font, color)) state.SkipWithError("items not read");
        input.PrepareRichPaste(text, font, color);
        input.InsertRichString(text);
    });
}

void BM_PlainPaste10k(benchmark::State& state) {
    const ZTString text(std::u16string_view(Bench().text).substr(0, 10000));
    Pastes<ZTTextInput>(state, [&](ZTTextInput& input) { input.InsertText(text); });
}

BENCHMARK(BM_RichKeystroke20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichKeystroke20kWithGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainKeystroke20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawClipAtTheEndOf5000Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawThreeLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RichPaste10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPaste10k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_RichKeystroke20k", "BM_PlainKeystroke20k"},
                                    {"BM_RichKeystroke20kWithGroups", "BM_RichKeystroke20k"},
                                    {"BM_DrawClipAtTheEndOf5000Lines", "BM_DrawThreeLines"},
                                    {"BM_RichPaste10k", "BM_PlainPaste10k"}});
}
