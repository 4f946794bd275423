// Text layouts over 1k and 10k characters, in horizontal lines and vertical columns with ruby and
// horizontal-in-vertical runs: the factory, the layout pass, bounds, cells and drawing, each beside
// HarfBuzz shaping the same text with the same font file. The 10k/1k ratios show the work staying linear.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/document/text/ZTGlyphImageStorage.h"
#include "framework/document/text/ZTGlyphStorage.h"
#include "framework/document/text/ZTTextLayout.h"
#include "framework/document/text/ZTTextLayoutCache.h"
#include "framework/document/text/ZTTextLayoutParameter.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

// Times five stages of a text layout and a HarfBuzz shaping of the same text, for two directions
// and two lengths. MakeSample builds the text with its runs and rubies, Parameters the settings,
// and Laid joins the two into a finished layout before a timed loop starts. Factory and LayoutPass
// work through the layout that CreateTextLayout returns, whereas Bounds, Cells and DrawAll go to
// the one inside its cache, so their work is done afresh each turn. Register names the benchmarks,
// and main rebuilds those names to pair them, so both must spell them alike.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Every query a lookup in tables made once: the string costs the layout nothing per unit.
class BenchString final : public ZTAttributedStringWithoutRuns {
public:
    // text is copied into m_text, not moved, because the two tables are sized from it afterwards.
    // A ruby index of -1 means no ruby, and a run of length 0 means no horizontal-in-vertical run.
    BenchString(std::u16string text, std::shared_ptr<ZTTypeface> face, double size)
        : m_text(ZTString(text)), m_face(std::move(face)), m_size(size), m_rubyOf(text.size(), -1),
          m_runOf(text.size(), SRange{0, 0}) {}

    // The index is written before the push, when m_rubies.size() is still the position the new
    // record will take. With base {3, 2} as the first ruby, units 3 and 4 both hold 0. The base
    // must lie inside the text, as nothing checks it, and a later ruby wins on units it shares
    // with an earlier one.
    void AddRuby(SRange base, std::shared_ptr<ZTAttributedString> ruby) {
        for (int32_t i = base.start; i < base.start + base.length; ++i) m_rubyOf[size_t(i)] = int32_t(m_rubies.size());
        m_rubies.push_back({base, std::move(ruby)});
    }
    // The whole run is stored at each of its units, so a query from its middle still gives its
    // start: for {11, 2}, units 11 and 12 both answer {11, 2}.
    void AddTateChuYoko(SRange run) {
        for (int32_t i = run.start; i < run.start + run.length; ++i) m_runOf[size_t(i)] = run;
    }

    int32_t GetLength() const override { return m_text.GetLength(); }
    ZTString GetText() const override { return m_text; }
    const char16_t* GetTextBuffer() const override { return m_text.GetBuffer(); }
    std::shared_ptr<ZTTypeface> GetTypeface(int32_t) const override { return m_face; }
    double GetSize(int32_t) const override { return m_size; }
    SAffineMatrix GetTransform(int32_t) const override { return {}; }
    ZTRGBColor GetColor(int32_t) const override { return {}; }
    ZTChannel GetAlpha(int32_t) const override { return ZTChannel(uint8_t(255)); }
    double GetTracking(int32_t) const override { return 0; }
    double GetTsume(int32_t) const override { return 0; }
    SAttributedLineSpacing GetLineSpacing(int32_t) const override { return {}; }
    int32_t GetAlignment(int32_t) const override { return 0; }
    int32_t GetRubyJustification(int32_t) const override { return 0; }
    SRange GetTateChuYokoRange(int32_t i) const override { return m_runOf[size_t(i)]; }
    // A unit without a ruby gets a default record. The others get a copy that shares the ruby's
    // string and carries the full base range, whichever unit of the base was asked for.
    SAttributedRuby GetRuby(int32_t i) const override {
        const int32_t k = m_rubyOf[size_t(i)];
        return k < 0 ? SAttributedRuby{} : m_rubies[size_t(k)];
    }
    // The shift and the offset are returned with the ruby's own range, so one value covers the
    // whole base.
    SAttributedRubyValue GetRubyShift(int32_t i) const override { return {GetRuby(i).range, 0}; }
    SAttributedRubyValue GetRubyOffset(int32_t i) const override { return {GetRuby(i).range, 1}; }

private:
    ZTString m_text;
    std::shared_ptr<ZTTypeface> m_face;
    double m_size;
    std::vector<int32_t> m_rubyOf;
    std::vector<SRange> m_runOf;
    std::vector<SAttributedRuby> m_rubies;
};

// text and string hold the same units: HarfBuzz shapes the first, the layouts use the second. file
// must be the font file of the string's typeface, or the two sides would measure different fonts.
struct Sample {
    std::u16string text;
    std::shared_ptr<BenchString> string;
    const char* file;
    bool vertical;
};

// Latin words in lines, or kana and kanji in columns with two-digit numbers set across; a ruby every few
// words.
Sample MakeSample(int32_t units, bool vertical) {
    Sample s;
    s.vertical = vertical;
    s.file = vertical ? kIpaGothic : kDejaVuSans;
    // 17 characters, matching the % 17 below, so the terminating zero is never picked.
    static const char16_t kKana[] = u"あいうえおかきくけこ漢字東京日本語";
    std::vector<SRange> runs;
    for (int32_t i = 0; int32_t(s.text.size()) < units; ++i) {
        // Room for both digits is checked so that the text ends at exactly the requested length;
        // with one unit left, a kana or kanji is added instead. The first number comes at i = 11
        // as the run {11, 2}, the second at i = 23 as {24, 2}, since each number takes one unit
        // more than its step.
        if (vertical && i % 12 == 11 && int32_t(s.text.size()) + 2 <= units) {
            runs.push_back(SRange{int32_t(s.text.size()), 2});
            // The ones digit goes first, so i = 23 gives "32".
            s.text += char16_t(u'0' + i % 10);
            s.text += char16_t(u'0' + (i / 10) % 10);
        } else if (vertical) {
            s.text += kKana[i % 17];
        } else {
            // Six letters and a space make a word. Steps of 5 through 26 letters reach all of
            // them, so the words vary: the first is "afkpuz", and the next starts with "j".
            s.text += i % 7 == 6 ? u' ' : char16_t(u'a' + (i * 5) % 26);
        }
    }
    const auto face = GetTypeface(ZTString(vertical ? "IPAGothic" : "DejaVu Sans"));
    s.string = std::make_shared<BenchString>(s.text, face, 12);
    // The runs must be in place before the rubies, because the loop below reads them to keep ruby
    // bases off them.
    for (const SRange& r : runs) s.string->AddTateChuYoko(r);
    // Tries a two-unit base every 40 units: 25 places in 1,000 units, 250 in 10,000. A place is
    // passed over if either unit belongs to a run. In the vertical text this first happens at 283,
    // whose second unit starts the run {284, 2}.
    for (int32_t at = 3; at + 2 < units; at += 40)
        if (s.string->GetTateChuYokoRange(at).length == 0 && s.string->GetTateChuYokoRange(at + 1).length == 0)
            s.string->AddRuby(SRange{at, 2}, std::make_shared<BenchString>(u"るびか", face, 6));
    return s;
}

ZTEncyclopedia Parameters(bool vertical) {
    // The registry is created once per process; later calls find it and leave it alone.
    if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
    ZTEncyclopedia p = ZTTextLayoutParameter::Create();
    ZTTextLayoutParameter::SetWritingMode(p, vertical ? ZTTextLayoutParameter::Vertical() : ZTTextLayoutParameter::Horizontal());
    ZTTextLayoutParameter::SetWrapping(p, 1);
    ZTTextLayoutParameter::SetDrawQuality(p, kGlyphImageDrawQualityAuto);
    // The stores are new for each call, so layouts made from one set of parameters share glyphs
    // and separate benchmarks do not.
    ZTTextLayoutParameter::SetGlyphStorage(p, CreateGlyphStorage());
    ZTTextLayoutParameter::SetGlyphImageStorage(p, CreateGlyphImageStorage());
    return p;
}

// A laid-out layout and the inner one behind its cache, whose answers are not kept.
struct Laid {
    Sample sample;
    std::shared_ptr<ZTTextLayout> layout, inner;

    Laid(int32_t units, bool vertical) : sample(MakeSample(units, vertical)) {
        layout = CreateTextLayout(Parameters(vertical));
        layout->SetAttributedString(sample.string);
        // Lines are limited to 800 along their own direction, and the other direction gets the
        // largest int32_t, so the number of lines or columns is not held back by the rectangle.
        layout->SetDrawRect(vertical ? SRect{0, 0, 2147483647, 800} : SRect{0, 0, 800, 2147483647});
        // Relies on CreateTextLayout returning a ZTTextLayoutCache; with another type the cast
        // would give null and this line would crash.
        inner = std::dynamic_pointer_cast<ZTTextLayoutCache>(layout)->GetLayout();
        // The result is dropped: the call is here to get the layout done before any timing.
        GetTextLayoutBounds(layout);
    }
};

void Factory(benchmark::State& state, bool vertical) {
    const ZTEncyclopedia p = Parameters(vertical);
    const Sample sample = MakeSample(int32_t(state.range(0)), vertical);
    for (auto _ : state) {
        // No rectangle is set and no question asked, so the time covers making the layout and
        // giving it the string.
        auto layout = CreateTextLayout(p);
        layout->SetAttributedString(sample.string);
        benchmark::DoNotOptimize(layout);
    }
}

void LayoutPass(benchmark::State& state, bool vertical) {
    Laid laid(int32_t(state.range(0)), vertical);
    for (auto _ : state) {
        // The string is set again each turn because the outer layout keeps its answers;
        // GetLineRanges alone could be answered from the cache.
        laid.layout->SetAttributedString(laid.sample.string);
        benchmark::DoNotOptimize(laid.layout->GetLineRanges());
    }
}

void Bounds(benchmark::State& state, bool vertical) {
    Laid laid(int32_t(state.range(0)), vertical);
    const SRange all{0, laid.sample.string->GetLength()};
    for (auto _ : state) benchmark::DoNotOptimize(laid.inner->GetCharacterBounds(all));
}

void Cells(benchmark::State& state, bool vertical) {
    Laid laid(int32_t(state.range(0)), vertical);
    const SRange all{0, laid.sample.string->GetLength()};
    for (auto _ : state) benchmark::DoNotOptimize(laid.inner->GetCharacterCells(all));
}

void DrawAll(benchmark::State& state, bool vertical) {
    Laid laid(int32_t(state.range(0)), vertical);
    const SRect bounds = GetTextLayoutBounds(laid.layout);
    auto target = ZTVOffscreen::Create();
    // The image is just as large as the text's bounds, and drawing is shifted by minus their top
    // left corner. Bounds starting at -3 are drawn at 3, so the text's edge lands on 0 wherever
    // the layout placed it in its huge rectangle.
    target->InitColor(bounds.right - bounds.left, bounds.bottom - bounds.top, 1);
    ZTVOffscreenGraphicContext gc;
    gc.SetTarget(target);
    gc.BeginDraw();
    gc.SetClipRect(SRect{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top});
    for (auto _ : state) DrawTextLayout(laid.inner, gc, SPoint{-bounds.left, -bounds.top});
}

// The same text shaped by HarfBuzz with the same file, at the same size.
void HarfBuzzShape(benchmark::State& state, bool vertical) {
    const Sample sample = MakeSample(int32_t(state.range(0)), vertical);
    hb_blob_t* blob = hb_blob_create_from_file(sample.file);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    // The scale is in 64ths, so 12 * 64 gives positions for size 12, the size MakeSample gives its
    // strings.
    hb_font_set_scale(font, 12 * 64, 12 * 64);
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        // Clearing keeps the buffer for reuse but drops its text and its direction, script and
        // language, which is why they are set again in each turn.
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(sample.text.data()), int(sample.text.size()), 0,
                            int(sample.text.size()));
        // The direction must come before the guess, which fills in only what is unset and would
        // otherwise choose horizontal for kana.
        hb_buffer_set_direction(buffer, vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

// The order must match functions in Register, which pairs the two arrays by index.
const char* const kSubjects[] = {"Factory", "Layout", "Bounds", "Cells", "Draw"};

void Register() {
    using Fn = void (*)(benchmark::State&, bool);
    const Fn functions[] = {Factory, LayoutPass, Bounds, Cells, DrawAll};
    for (const bool vertical : {false, true}) {
        const std::string direction = vertical ? "Vertical" : "Horizontal";
        // Arg adds the length to the name, giving for example "FactoryHorizontal/1000", the form
        // main looks up.
        for (size_t k = 0; k < 5; ++k)
            benchmark::RegisterBenchmark((std::string(kSubjects[k]) + direction).c_str(), functions[k], vertical)
                ->Arg(1000)
                ->Arg(10000)
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("HarfBuzzShape" + direction).c_str(), HarfBuzzShape, vertical)
            ->Arg(1000)
            ->Arg(10000)
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    // These benchmarks are registered at run time, so this must come before the run.
    Register();
    BenchRatioPairs pairs;
    for (const char* direction : {"Horizontal", "Vertical"}) {
        const std::string anchor = std::string("HarfBuzzShape") + direction;
        for (const char* subject : kSubjects) {
            const std::string name = std::string(subject) + direction;
            // Each subject is set against HarfBuzz at both lengths, then against itself: linear
            // work gives about 10 for /10000 over /1000. With HarfBuzz's own growth that is 16
            // pairs a direction.
            for (const char* n : {"/1000", "/10000"}) pairs.push_back({name + n, anchor + n});
            pairs.push_back({name + "/10000", name + "/1000"});
        }
        pairs.push_back({anchor + "/10000", anchor + "/1000"});
    }
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
