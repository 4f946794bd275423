/*
 * Checks where a text layout breaks its lines and where it puts its glyphs. Each test sets a
 * string on a layout, then compares the public line ranges, or the glyph arrays of the object
 * underneath, with values worked out by hand or by a Python script. The first tests use a
 * synthetic face with known metrics. The later ones share a fixture that makes real font files and
 * must have its font setting in place before a typeface is requested.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/tests/PlacementTestKit.h"
#include "framework/document/tests/TextLayoutTestKit.h"
#include "framework/document/text/ZTTextLayoutCache.h"
#include "framework/document/text/ZTTextLayoutPrivate.h"
#include "testkit/PythonOracle.h"
#include "testkit/TestFonts.h"
#include "win32compat/testing/TestSettings.h"

namespace Zantor {
namespace {

using namespace layouttest;

// Unwraps a caching layout first, because the glyph arrays and line breaks are read from the
// layout it holds. A layout of neither kind gives null.
std::shared_ptr<ZTTextLayoutPrivate> Inner(const std::shared_ptr<ZTTextLayout>& layout) {
    if (auto cache = std::dynamic_pointer_cast<ZTTextLayoutCache>(layout))
        return std::dynamic_pointer_cast<ZTTextLayoutPrivate>(cache->GetLayout());
    return std::dynamic_pointer_cast<ZTTextLayoutPrivate>(layout);
}

TEST(TextLayoutPassTest, HardBreaksStartLinesAndEndTheirOwn) {
    struct Case {
        std::u16string text;
        std::vector<int32_t> breaks;
        std::vector<SRange> lines;
    };
    // A break is the index of the first glyph after a line end, so a line end that closes the text
    // adds none: "AB\n" is one line of three units. CR LF counts as one line end, while two CRs
    // count as two. In "A\n\nB" the breaks 2 and 3 leave a middle line that holds only its own
    // newline.
    const Case cases[] = {
        {u"AB\r\nC", {4}, {{0, 4}, {4, 1}}},
        {u"AB\n", {}, {{0, 3}}},
        {u"\r\rx", {1, 2}, {{0, 1}, {1, 1}, {2, 1}}},
        {u"\r\nx", {2}, {{0, 2}, {2, 1}}},
        {u"A\n\nB", {2, 3}, {{0, 2}, {2, 1}, {3, 1}}},
        {u"\r\n", {}, {{0, 2}}},
        {u"", {}, {}},
        // A surrogate pair is one glyph: the break after it lies at glyph 2, its line holds three units.
        {u"\U0001F600\nB", {2}, {{0, 3}, {3, 1}}},
    };
    for (const Case& c : cases) {
        // Breaks and ranges are logical indices, so both writing modes must give the same answers.
        for (const auto* mode : {&P::Horizontal(), &P::Vertical()}) {
            SCOPED_TRACE(Ascii(ZTString(c.text)) + " " + Ascii(**mode));
            const auto layout = Layout(*mode, Text(c.text, placementtest::Face()));
            EXPECT_EQ(*Inner(layout)->GetLineBreaks(), c.breaks);
            EXPECT_EQ(layout->GetLineRanges(), c.lines);
        }
    }
}

TEST(TextLayoutPassTest, PositionsAreThePlacementsPlusTheAdvancesBeforeInTheLine) {
    placementtest::SGlyphMetrics narrow;
    // At size 20 an advance of 600 comes to 12, against 20 for the other glyphs.
    narrow.advance = {600, 0};
    auto face = placementtest::Face();
    face->glyphOf[u'i'] = 2;
    face->metrics[2] = narrow;
    const auto layout = Layout(P::Horizontal(), Text(u"AiA\niA", face, 20));
    const auto inner = Inner(layout);
    const auto positions = *inner->GetGlyphPositions(), advances = *inner->GetGlyphAdvances();
    ASSERT_EQ(positions.size(), 6u);
    // The newline is a glyph too: it sits at 20 + 12 + 20 = 52, and the sum starts again at 0 on
    // the next line.
    const double xs[] = {0, 20, 32, 52, 0, 12};
    for (size_t g = 0; g < 6; ++g) EXPECT_DOUBLE_EQ(positions[g].x, xs[g]) << g;
    // Baselines one em apart: each line's first glyph keeps the placements' position.
    for (size_t g = 0; g < 4; ++g) EXPECT_DOUBLE_EQ(positions[g].y, 20) << g;
    for (size_t g = 4; g < 6; ++g) EXPECT_DOUBLE_EQ(positions[g].y, 40) << g;
    EXPECT_DOUBLE_EQ(advances[1].x, 12);
    // Zero offsets mean that the positions alone carry the whole placement.
    for (const SPointD& o : *inner->GetGlyphOffsets()) EXPECT_EQ(o, (SPointD{0, 0}));
}

// fontTools' running sums of the advances times size over units per em, for the units given.
const char* const kAdvanceOracle = R"PY(
import sys
from fontTools.ttLib import TTFont
for line in sys.stdin:
    kind, path, size, *codes = line.split()
    f = TTFont(path)
    upem = f['head'].unitsPerEm
    cmap = f.getBestCmap()
    table = f['hmtx'] if kind == 'h' else f['vmtx']
    s, out = 0.0, []
    for c in codes:
        out.append(repr(s))
        s += float(size) * table[cmap.get(int(c), '.notdef')][0] / upem
    print(' '.join(out))
)PY";

class TextLayoutFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        fonts_ = testkit::MakeTestFonts();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its fonts.
        ASSERT_FALSE(fonts_.folder.empty());
        dirs_ = std::make_unique<w32c::testsettings::ScopedSetting>("QUILVANE_FONT_DIRS", fonts_.fontDirs.c_str());
    }
    // Declared before dirs_ and therefore destroyed after it: the setting goes away while the font
    // data it was built from still exists.
    testkit::TestFonts fonts_;
    std::unique_ptr<w32c::testsettings::ScopedSetting> dirs_;
};

TEST_F(TextLayoutFontTest, LinesAndColumnsAdvanceByTheFontsOwnMetrics) {
    const std::u16string latin = u"Typeface Wave, fjord: 1.5%";
    const std::u16string japanese = u"日本語の漢字とかなカタカナ";
    const double size = 17.5;
    // Sends each UTF-16 unit as one code point, which holds only while the texts contain no
    // surrogate pairs.
    auto codes = [](const std::u16string& s) {
        std::string out;
        for (char16_t u : s) out += " " + std::to_string(int(u));
        return out;
    };
    std::ostringstream sz;
    // A stream prints six significant digits by default. That is exact for 17.5, but a longer size
    // would reach the script rounded.
    sz << size;
    // The script answers one line per input line, so the order here must match the order of the
    // cases below.
    const auto answers = testkit::RunPython(
        kAdvanceOracle, {"h " + std::string(testkit::kDejaVuSansFile) + " " + sz.str() + codes(latin),
                         "v " + std::string(testkit::kIpaGothicFile) + " " + sz.str() + codes(japanese)});
    ASSERT_EQ(answers.size(), 2u);
    struct Case {
        const P::WritingMode* mode;
        const char* face;
        std::u16string text;
        bool vertical;
    };
    const Case cases[] = {{&P::Horizontal(), "DejaVu Sans", latin, false},
                          {&P::Vertical(), "IPAGothic", japanese, true}};
    for (size_t k = 0; k < 2; ++k) {
        const Case& c = cases[k];
        const auto layout = Layout(*c.mode, Text(c.text, GetTypeface(ZTString(c.face)), size));
        const auto positions = *Inner(layout)->GetGlyphPositions();
        std::istringstream expected(answers[k]);
        // One glyph per unit is required. The script adds plain advances, so a ligature in "fj" or
        // kerning in "Wave" would show up as a mismatch.
        ASSERT_EQ(positions.size(), c.text.size());
        for (size_t g = 0; g < positions.size(); ++g) {
            double along = 0;
            expected >> along;
            // The script prints each sum before adding the glyph's own advance, so the first value
            // is 0. The tolerance allows for a different order of floating-point operations.
            EXPECT_NEAR(c.vertical ? positions[g].y : positions[g].x, along, 1e-9) << c.face << " glyph " << g;
            // One line: the other coordinate is shared.
            EXPECT_DOUBLE_EQ(c.vertical ? positions[g].x : positions[g].y,
                             c.vertical ? positions[0].x : positions[0].y);
        }
    }
}

TEST_F(TextLayoutFontTest, SquareFaceWrapsAtExactWidths) {
    // A square is 10 wide, a bar 6, at size 10.
    struct Case {
        int32_t width;
        std::vector<SRange> lines;
    };
    // The advances are 10, 10, 6, 10, 6, together 42, and an exact fit stays on the line. At 41
    // the last bar no longer fits after 36. At 25 the first bar would reach 26, so it moves down
    // and the second line takes 6 + 10 + 6 = 22.
    const Case cases[] = {
        {42, {{0, 5}}},
        {41, {{0, 4}, {4, 1}}},
        {26, {{0, 3}, {3, 2}}},
        {25, {{0, 2}, {2, 3}}},
        {20, {{0, 2}, {2, 2}, {4, 1}}},
    };
    for (const Case& c : cases) {
        auto p = Parameters(P::Horizontal());
        // Wrapping is a creation parameter, so it is set before the layout is made.
        P::SetWrapping(p, 1);
        const auto layout = CreateTextLayout(p);
        layout->SetAttributedString(Text(u"AABAB", GetTypeface(ZTString("QvSquare")), 10));
        layout->SetDrawRect(SRect{0, 0, c.width, 1000});
        EXPECT_EQ(layout->GetLineRanges(), c.lines) << c.width;
        // Every line starts at the left edge, one em below the one before.
        const auto positions = *Inner(layout)->GetGlyphPositions();
        for (size_t n = 0; n < c.lines.size(); ++n) {
            // A line's start is a unit index. It can index glyphs here because each unit of this
            // text has one glyph.
            EXPECT_DOUBLE_EQ(positions[size_t(c.lines[n].start)].x, 0) << c.width;
            EXPECT_DOUBLE_EQ(positions[size_t(c.lines[n].start)].y, 10.0 * double(n + 1)) << c.width;
        }
    }
}

} // namespace
} // namespace Zantor
