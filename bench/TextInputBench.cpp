// The plain text engine against FreeType on the same face: a keystroke at the end of a 500k-unit text of
// wrapped lines (TypeText, which lays the whole text out again) beside summing FT_Get_Advance over the
// same units, and a hit test at the end of a 10k-unit line beside one extent of that line.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/ZTTextInput.h"

using namespace Zantor;

namespace {

// Times two operations of the plain text engine and a reference for each, and reports each time
// divided by its reference. Every benchmark calls Bench() first, so the environment variables, the
// identifier registry, the FreeType face and both texts are ready before a font or an input is
// made. MakeInput builds the engine side from one of those texts, while the FreeType side reads
// the shared face directly.
const char* const kFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

struct Setup {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::u16string longText;
    std::u16string line;
    Setup() {
        static char prefix[] = "/tmp/textinputbench.XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so prefix must be a writable
        // array. If it fails, the variable keeps whatever value it had.
        if (mkdtemp(prefix)) setenv("QUILVANE_PREFIX", prefix, 1);
        setenv("QUILVANE_FONT_DIRS", kFile, 1);
        ZTIdentifierRegistry::Create();
        FT_Init_FreeType(&library);
        FT_New_Face(library, kFile, 0, &face);
        // A width of 0 takes the height's value, so the face is 16 by 16 pixels per em.
        FT_Set_Pixel_Sizes(face, 0, 16);
        // Paragraphs of Latin words and kana, each wrapped over a few lines.
        const std::u16string words[] = {u"lorem ", u"ipsum ", u"dolor ", u"\u3042\u3044\u3046", u"\u3001", u"sit ",
                                        u"\u65E5\u672C\u8A9E", u"amet, "};
        for (size_t i = 0; longText.size() < 500000; ++i) {
            longText += words[i % 8];
            // 23 and 8 share no factor, so successive paragraphs end on different words: i = 22
            // ends on words[6], i = 45 on words[5].
            if (i % 23 == 22) longText += u"\r\n";
        }
        // The loop may overshoot by part of a word or a line break. Cutting here splits no
        // surrogate pair, as every character used is a single UTF-16 unit.
        longText.resize(500000);
        // No line breaks go in, so this text stays one line for the hit test and the extent.
        for (size_t i = 0; line.size() < 10000; ++i) line += words[i % 8];
        line.resize(10000);
    }
};

Setup& Bench() {
    static Setup s;
    return s;
}

std::unique_ptr<ZTTextInput> MakeInput(const std::u16string& text, int32_t singleLine) {
    auto input = std::make_unique<ZTTextInput>();
    input->SetFont(ZTFont(ZTString("IPAGothic"), 12, 0));
    input->SetFrame(SRect{0, 0, 400, 300});
    input->SetSingleLine(singleLine);
    input->SetText(ZTString(std::u16string_view(text)));
    return input;
}

void BM_KeystrokeAt500k(benchmark::State& state) {
    Setup& s = Bench();
    auto input = MakeInput(s.longText, 0);
    // An empty selection at the end of the text is a caret there, so TypeText appends.
    input->SetSelection(SRange{int32_t(s.longText.size()), 0});
    const ZTString x("x");
    for (auto _ : state) {
        // The typed character stays, so the text grows by one unit a turn: 100 turns make 500,100
        // units, still close to the 500,000 that FreeType sums.
        input->TypeText(x);
        benchmark::DoNotOptimize(input->GetLineCount());
    }
}

void BM_FreeTypeAdvances500k(benchmark::State& state) {
    Setup& s = Bench();
    for (auto _ : state) {
        FT_Fixed sum = 0;
        for (char16_t u : s.longText) {
            // Zeroed because the call's error code is not looked at: a failing call then adds
            // nothing to the sum.
            FT_Fixed advance = 0;
            FT_Get_Advance(s.face, FT_Get_Char_Index(s.face, u), FT_LOAD_NO_HINTING, &advance);
            // Advances are 16.16 pixels. At 16 pixels a unit the sum would reach 16 * 65536 *
            // 500000, about 5.2e11, so FT_Fixed has to be 64 bits wide here.
            sum += advance;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_HitTestAtTheEndOf10k(benchmark::State& state) {
    Setup& s = Bench();
    auto input = MakeInput(s.line, 1);
    // 1 << 29 is 536,870,912, far to the right of the line's end, yet a quarter of the int32_t
    // range, which leaves room for offsets to be added.
    for (auto _ : state) benchmark::DoNotOptimize(input->HitTest(1 << 29, 5));
}

void BM_ExtentOf10k(benchmark::State& state) {
    Setup& s = Bench();
    const ZTFont font(ZTString("IPAGothic"), 12, 0);
    const ZTString text{std::u16string_view(s.line)};
    int32_t w = 0, h = 0;
    for (auto _ : state) {
        font.GetTextExtent(text, 0, w, h);
        benchmark::DoNotOptimize(w);
    }
}

BENCHMARK(BM_KeystrokeAt500k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeAdvances500k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestAtTheEndOf10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtentOf10k)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_KeystrokeAt500k", "BM_FreeTypeAdvances500k"},
                                    {"BM_HitTestAtTheEndOf10k", "BM_ExtentOf10k"}});
}
