// Glyph images and placement: the quarter-pixel reduction of an oversampled master against a bit-by-bit
// count of the same cells, and the horizontal placement chain over a text against a plain loop that only
// reads each glyph's advance. Two sizes, ten times apart, show the chain staying linear.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/document/text/ZTAttributedGlyph.h"
#include "framework/document/text/ZTGlyphImage.h"
#include "framework/document/text/ZTGlyphPlacement.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"

using namespace Zantor;

namespace {

// The seed is fixed, so both reductions work on the same bits for a given side. Whole row bytes
// are filled, which includes whatever padding a row has past its last pixel.
ZTBitmap1Bit RandomMaster(int32_t side) {
    ZTBitmap1Bit bits;
    bits.Allocate(side, side);
    std::mt19937 rng(76);
    for (int32_t i = 0; i < bits.GetRowBytes() * side; ++i) bits.GetBits()[i] = uint8_t(rng());
    return bits;
}

void BM_ReduceBitmap4x4(benchmark::State& state) {
    // Built ahead of the loop, so making the random bits is not timed.
    const ZTBitmap1Bit master = RandomMaster(int32_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ReduceBitmap4x4(master));
}
BENCHMARK(BM_ReduceBitmap4x4)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_BitByBitReduction(benchmark::State& state) {
    const ZTBitmap1Bit master = RandomMaster(int32_t(state.range(0)));
    // A side of 256 gives 64 x 64 cells. The division drops a remainder, so the loops below stay
    // within the master even when the side is not a multiple of 4.
    const int32_t w = master.GetWidth() / 4, h = master.GetHeight() / 4;
    for (auto _ : state) {
        // Created inside the loop, so the cost of a fresh bitmap is part of this figure.
        auto out = ZTBitmap::Create();
        out->InitAlpha8(w, h);
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) {
                // Set pixels in one 4 x 4 cell, 0 to 16. Scaling multiplies before it divides,
                // which keeps the precision: 16 gives 255, 8 gives 127 and 1 gives 15, the
                // fraction being cut off.
                uint32_t n = 0;
                for (int32_t y = 0; y < 4; ++y)
                    for (int32_t x = 0; x < 4; ++x) n += master.GetPixel(4 * i + x, 4 * j + y) ? 1 : 0;
                *out->PixelAddress(i, j) = uint8_t(n * 255 / 16);
            }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BitByBitReduction)->Arg(256)->Unit(benchmark::kMicrosecond);

// Fixed metrics: every glyph one em wide, the ink inset on both sides.
class BenchTypeface final : public ZTTypeface {
public:
    ZTString GetName() const override { return ZTString("Bench Face"); }
    int IsBold() const override { return 0; }
    // The index is the low byte of the first unit: 'a' becomes 97, and the bracket U+300C becomes
    // 12. The length is ignored, so the caller must pass at least one unit.
    uint16_t GetGlyphIndex(const char16_t* units, int32_t) const override { return uint16_t(units[0] & 0xFF); }
    uint16_t GetVerticalGlyph(uint16_t g) const override { return g; }
    double GetUnitsPerEm() const override { return 1000; }
    double GetAscent() const override { return 800; }
    double GetDescent() const override { return -200; }
    std::pair<double, double> GetUnderline() const override { return {-100, 50}; }
    std::pair<double, double> GetStrikeout() const override { return {300, 50}; }
    // Depends on the index, so the text has varied widths: 597 units for 'a', 622 for 'z' and 512
    // for the bracket.
    SPointD GetAdvance(uint16_t g) const override { return {500.0 + g, 0}; }
    SPointD GetVerticalAdvance(uint16_t) const override { return {0, 1000}; }
    SPointD GetVerticalOrigin(uint16_t) const override { return {0, 100}; }
    // The same box for each glyph, scaled by the matrix's a and d alone; rotation and translation
    // play no part. With both at 12 the four values are 1.2, -1.2, 4.8 and 8.4.
    SRectD GetGlyphBounds(uint16_t, SAffineMatrix m) const override {
        return SRectD{m.a * 0.1, m.d * -0.1, m.a * 0.4, m.d * 0.7};
    }
    // This and the next two return null: the face supplies metrics and has no images to offer, so
    // it suits placement but not drawing.
    std::shared_ptr<ZTBitmap> CreateGrayGlyphBitmap(uint16_t, SAffineMatrix) const override { return nullptr; }
    std::shared_ptr<ZTBitmap1Bit> CreateMonoGlyphBitmap(uint16_t, SAffineMatrix) const override { return nullptr; }
    std::shared_ptr<ZTBitmap1Bit> CreateOutlineGlyphBitmap(uint16_t, SAffineMatrix, double) const override {
        return nullptr;
    }
};

// Words of Latin letters and full-width brackets, tracked and tightened, in lines that wrap.
class BenchString final : public ZTAttributedStringWithoutRuns {
public:
    explicit BenchString(int32_t units) {
        std::u16string text;
        // A bracket takes the place of the letter at index 8, 17, 26 and so on, without shifting
        // the alphabet: the text starts "abcdefgh", a bracket, then 'j'. A text of 1000 units
        // holds 111 brackets.
        for (int32_t i = 0; i < units; ++i) text += i % 9 == 8 ? u'\u300C' : char16_t(u'a' + i % 26);
        m_text = ZTString(text);
    }
    int32_t GetLength() const override { return m_text.GetLength(); }
    ZTString GetText() const override { return m_text; }
    const char16_t* GetTextBuffer() const override { return m_text.GetBuffer(); }
    // This and the attribute getters below ignore the position, so the whole text has one style
    // and one shared face.
    std::shared_ptr<ZTTypeface> GetTypeface(int32_t) const override { return m_face; }
    double GetSize(int32_t) const override { return 12; }
    SAffineMatrix GetTransform(int32_t) const override { return {}; }
    ZTRGBColor GetColor(int32_t) const override { return {}; }
    ZTChannel GetAlpha(int32_t) const override { return ZTChannel(uint8_t(255)); }
    // Nonzero, like the tsume below, so the tracking and tsume steps of the chain have a value to
    // apply.
    double GetTracking(int32_t) const override { return 0.5; }
    double GetTsume(int32_t) const override { return 0.25; }
    SAttributedLineSpacing GetLineSpacing(int32_t) const override { return {1, 150}; }
    int32_t GetAlignment(int32_t) const override { return 1; }
    int32_t GetRubyJustification(int32_t) const override { return 0; }

private:
    ZTString m_text;
    std::shared_ptr<ZTTypeface> m_face = std::make_shared<BenchTypeface>();
};

// Keeps the string, its mapping and its glyphs alive together for a whole benchmark. Vectors that
// run parallel to the glyphs are sized by count, which comes from the generated list and not from
// the number of text units.
struct Text {
    std::shared_ptr<ZTAttributedString> string;
    std::shared_ptr<ZTAttributedRangeMapping> mapping;
    std::shared_ptr<const ZTAttributedGlyph> glyphs;
    int32_t count = 0;

    explicit Text(int32_t units) {
        // Several benchmarks build a Text in one process, so the registry is created just the
        // first time.
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
        string = std::make_shared<BenchString>(units);
        auto generator = CreateGlyphGenerator(nullptr);
        // The generator needs its string before it is asked for the mapping and the glyphs.
        generator->SetAttributedString(string);
        mapping = generator->GetMapping();
        auto list = generator->GetGlyphs(SRange{0, units});
        // Taken before the list is moved from on the next line; its size could not be relied on
        // afterwards.
        count = int32_t(list.size());
        glyphs = CreateAttributedGlyph(std::move(list), string, mapping);
    }
};

std::shared_ptr<ZTGlyphPlacementCombiner> HorizontalChain() {
    auto chain = CreateGlyphPlacementCombiner();
    // The steps that work on single glyphs are listed ahead of wrapping, and those that work on
    // finished lines after it. Keep that order when adding a step, because where a line breaks
    // depends on the widths settled before it.
    chain->SetPlacements({CreateGlyphPlacementAdvanceHorizontal(), CreateGlyphPlacementAlternateMetricsHorizontal(),
                          CreateGlyphPlacementTsumeHorizontal(), CreateGlyphPlacementTrackingHorizontal(),
                          CreateGlyphPlacementWrappingHorizontal(), CreateGlyphPlacementRemoveTailTrackingHorizontal(),
                          CreateGlyphPlacementAlignmentHorizontal(), CreateGlyphPlacementLineAdvanceHorizontal(),
                          CreateGlyphPlacementLineAdvanceRubyHorizontal()});
    return chain;
}

void BM_HorizontalPlacementChain(benchmark::State& state) {
    const Text text(int32_t(state.range(0)));
    const auto chain = HorizontalChain();
    for (auto _ : state) {
        // A new context for each iteration, so no run starts from the positions or line breaks of
        // the one before. Filling it, with three zeroed vectors of one entry per glyph, is part of
        // the time.
        ZTGlyphPlacementContext context;
        const size_t n = size_t(text.count);
        ZTGlyphPlacementKey::SetAttributedString(context, text.string);
        ZTGlyphPlacementKey::SetRangeMapping(context, text.mapping);
        ZTGlyphPlacementKey::SetAttributedGlyph(context, text.glyphs);
        ZTGlyphPlacementKey::SetPositions(context, std::make_shared<ZTGlyphPointVector>(n, SPointD{0, 0}));
        ZTGlyphPlacementKey::SetAdvances(context, std::make_shared<ZTGlyphPointVector>(n, SPointD{0, 0}));
        ZTGlyphPlacementKey::SetOffsets(context, std::make_shared<ZTGlyphPointVector>(n, SPointD{0, 0}));
        ZTGlyphPlacementKey::SetLineBreaks(context, std::make_shared<ZTLineBreakVector>());
        // At size 12 the letter 'a' advances 0.597 x 12 = 7.164 before tracking and tsume, so a
        // width of 600 takes about 80 glyphs and even the text of 1000 wraps several times. The
        // height leaves ample room for the lines of the longer text.
        ZTGlyphPlacementKey::SetDrawRect(context, SRectD{0, 0, 600, 100000});
        chain->Place(SRange{0, text.count}, context);
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(BM_HorizontalPlacementChain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_AdvanceReadLoop(benchmark::State& state) {
    const Text text(int32_t(state.range(0)));
    for (auto _ : state) {
        // Allocated in the loop, as the chain's vectors are, so both sides pay for their output.
        std::vector<SPointD> advances(size_t(text.count));
        const auto* glyphs = text.glyphs->GetGlyphBuffer();
        for (int32_t i = 0; i < text.count; ++i)
            advances[size_t(i)] = glyphs[i]->GetAdvance(GetScaledTransform(*text.glyphs, i));
        benchmark::DoNotOptimize(advances.data());
    }
}
BENCHMARK(BM_AdvanceReadLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // In each pair the first name is measured against the second, and both must match a registered
    // name with its argument. The chain is linear when its ratio at 10000 stays close to its ratio
    // at 1000, since the plain loop does a fixed amount of work per glyph.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ReduceBitmap4x4/256", "BM_BitByBitReduction/256"},
                                    {"BM_HorizontalPlacementChain/1000", "BM_AdvanceReadLoop/1000"},
                                    {"BM_HorizontalPlacementChain/10000", "BM_AdvanceReadLoop/10000"}});
}
