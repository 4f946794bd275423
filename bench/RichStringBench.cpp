// Attributed text at scale. Typing one unit into a rich string whose eighteen kinds hold N runs each,
// against memmove of the same lists' bytes (the least a byte-buffer run list can do); mixed fonts applied
// to N mixed-script units and fallback faces given to them, against a plain loop of fontconfig's charset
// test over the same units. Each runs at two sizes, ten times apart, so that the ratios show the cost
// staying linear.
#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "bench/MixedScriptText.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTMixedFont.h"
#include "framework/ui/text/ZTRichString.h"

using namespace Zantor;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// A run is four 32-bit integers (start, length, 0, payload size) followed by the payload, so one
// with 26 bytes of payload takes 42 bytes.
void AppendRun(ZTData& list, int32_t start, int32_t length, const std::vector<uint8_t>& payload) {
    const int32_t head[4] = {start, length, 0, int32_t(payload.size())};
    list.Append(head, 16);
    list.Append(payload.data(), int32_t(payload.size()));
}

// runs units of two per paragraph; every kind carries one run per unit pair, values alternating.
ZTRichString ManyRuns(int32_t runs) {
    // 1,000 runs give 2,000 units. Run i covers units 2i and 2i + 1, so the runs of a kind fill
    // the text without gaps or overlaps.
    std::u16string text;
    for (int32_t i = 0; i < runs; ++i) text += u"a\n";
    ZTRichString r;
    r.SetText(ZTString(text));
    for (int32_t kind = 1; kind <= ZTRichString::kKindCount; ++kind) {
        const int32_t size = kind == 5 ? 40 : std::min(ZTRichString::GetterCapacity(kind), 26);
        ZTData list;
        std::vector<uint8_t> payload(size_t(size), 0);
        for (int32_t i = 0; i < runs; ++i) {
            // Neighbouring runs differ in their first byte, so no two of them could be merged as
            // equal.
            payload[0] = uint8_t(i & 1);
            AppendRun(list, 2 * i, 2, payload);
        }
        r.GetRunList(kind) = list;
    }
    return r;
}

void BM_TypeOneUnit(benchmark::State& state) {
    ZTRichString r = ManyRuns(int32_t(state.range(0)));
    for (auto _ : state) {
        // With 1,000 runs the first insertion is at 1001, between an 'a' and its newline, thus
        // inside a run and not at its edge. The loop does not take the unit out again, so the text
        // grows by one unit per pass.
        r.InsertText(r.GetLength() / 2 + 1, u"x", 1);
        benchmark::DoNotOptimize(r.GetRunList(1).GetBytes());
    }
    state.counters["runs"] = double(state.range(0));
}
BENCHMARK(BM_TypeOneUnit)->Arg(1000)->Arg(10000);

void BM_MemmoveLists(benchmark::State& state) {
    const ZTRichString source = ManyRuns(int32_t(state.range(0)));
    std::vector<std::vector<uint8_t>> lists;
    for (int32_t kind = 1; kind <= ZTRichString::kKindCount; ++kind) {
        const ZTData& l = source.GetRunList(kind);
        lists.emplace_back(l.GetBytes(), l.GetBytes() + l.GetSize() + 64);
    }
    for (auto _ : state) {
        // Shifts the list by one byte. Source and destination overlap, which memmove permits and
        // memcpy does not.
        for (auto& l : lists) std::memmove(l.data() + 1, l.data(), l.size() - 64);
        benchmark::DoNotOptimize(lists.front().data());
    }
}
BENCHMARK(BM_MemmoveLists)->Arg(1000)->Arg(10000);

struct FontSetup {
    FontSetup() {
        static char prefix[] = "/tmp/richbench.XXXXXX";
        if (mkdtemp(prefix)) setenv("QUILVANE_PREFIX", prefix, 1);
        // Both variables are set before this setup makes its first font object, so that font
        // lookup can see them.
        setenv("QUILVANE_FONT_DIRS", (std::string(kDejaVu) + ":" + kGothic).c_str(), 1);
        auto list = std::make_shared<ZTFontList>();
        for (const char* face : {"DejaVu Sans", "IPAGothic"}) {
            auto f = std::make_shared<ZTMixedFont>(nullptr, std::make_shared<ZTString>(face));
            f->AddFontInfo(0, ZTFont(ZTString(face), 12, 0), 100);
            list->AddEntry(f);
        }
        auto mixed = std::make_shared<ZTMixedFont>(std::make_shared<ZTString>("Mix"), nullptr);
        mixed->AddFontInfo(0, ZTFont(ZTString("DejaVu Sans"), 12, 0), 100);
        mixed->AddFontInfo(1, ZTFont(ZTString("IPAGothic"), 12, 0), 90);
        mixed->AddFontInfo(2, ZTFont(ZTString("IPAGothic"), 12, 0), 100);
        mixed->AddFontInfo(7, ZTFont(ZTString("IPAGothic"), 12, 0), 80);
        list->AddEntry(mixed);
        ZTFontList::Install(list);
        // This is the face that the fallback benchmark uses as its base, so the plain loop tests
        // the units against the same coverage.
        charset = FontFileCharset(kDejaVu);
    }
    FcCharSet* charset = nullptr;
};

// The first call sets up the environment, the font list and the charset; later calls return the
// same object. A benchmark has to call this before it touches fonts.
FontSetup& Fonts() {
    static FontSetup s;
    return s;
}

void BM_ApplyMixedFonts(benchmark::State& state) {
    Fonts();
    ZTRichString base;
    base.SetText(ZTString(MixedText(int32_t(state.range(0)))));
    SRichCharacterAttributes mix;
    mix.SetFaceName(ZTString("Mix"));
    // The name in the record must match the entry that the setup added as "Mix". The run covers
    // the whole text.
    base.SetMixedFontRun(SRange{0, base.GetLength()}, 2, mix);
    SMixedFontContext context;
    for (auto _ : state) {
        // ApplyMixedFonts changes the string, so each pass needs a fresh copy of base; the copying
        // is part of the measured time.
        ZTRichString r(base);
        r.ApplyMixedFonts(SRange{0, r.GetLength()}, context);
        benchmark::DoNotOptimize(r.GetRunList(1).GetBytes());
    }
    // Counted on one more copy after the timed loop, because the loop's own copies are gone by
    // then.
    state.counters["runs"] = double(ZTRichString::RunCount([&] {
        ZTRichString r(base);
        r.ApplyMixedFonts(SRange{0, r.GetLength()}, context);
        return r.GetRunList(1);
    }()));
}
BENCHMARK(BM_ApplyMixedFonts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ReplaceMissingGlyphFaces(benchmark::State& state) {
    Fonts();
    ZTRichString base;
    base.SetText(ZTString(MixedText(int32_t(state.range(0)))));
    SMissingGlyphContext context;
    context.useBaseFace = 1;
    context.baseFaceName = ZTString("DejaVu Sans");
    const ZTString fallback("IPAGothic");
    for (auto _ : state) {
        // A fresh copy keeps the passes equal: in a string already treated, the units lacking a
        // glyph would have their new face.
        ZTRichString r(base);
        benchmark::DoNotOptimize(r.ReplaceMissingGlyphFaces(SRange{0, r.GetLength()}, fallback, context));
    }
}
BENCHMARK(BM_ReplaceMissingGlyphFaces)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FontconfigCharsetLoop(benchmark::State& state) { RunCharsetLoop(state, Fonts().charset); }
BENCHMARK(BM_FontconfigCharsetLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Three pairs set a benchmark at 10,000 beside itself at 1,000, where linear cost gives a
    // ratio of about 10. The other six compare with a baseline at the same size. The names must
    // match the registered ones, argument included.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_TypeOneUnit/1000", "BM_MemmoveLists/1000"},
                                    {"BM_TypeOneUnit/10000", "BM_MemmoveLists/10000"},
                                    {"BM_TypeOneUnit/10000", "BM_TypeOneUnit/1000"},
                                    {"BM_ApplyMixedFonts/1000", "BM_FontconfigCharsetLoop/1000"},
                                    {"BM_ApplyMixedFonts/10000", "BM_FontconfigCharsetLoop/10000"},
                                    {"BM_ApplyMixedFonts/10000", "BM_ApplyMixedFonts/1000"},
                                    {"BM_ReplaceMissingGlyphFaces/1000", "BM_FontconfigCharsetLoop/1000"},
                                    {"BM_ReplaceMissingGlyphFaces/10000", "BM_FontconfigCharsetLoop/10000"},
                                    {"BM_ReplaceMissingGlyphFaces/10000", "BM_ReplaceMissingGlyphFaces/1000"}});
}
