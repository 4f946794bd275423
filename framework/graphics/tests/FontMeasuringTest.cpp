/*
 * Checks how fonts measure text: drawing flags, extents, glyph bounds, line metrics, the family
 * list and character coverage. Extents are mostly compared with each other, such as marked against
 * unmarked text or a vertical against a horizontal font, and with fixed pixel sizes where a
 * full-width glyph makes them predictable. The last test instead asks fontTools, through Python,
 * which characters each font file maps and compares that with HasGlyph. DejaVu Sans and IPAGothic
 * have to be installed, as the tests name them directly.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontMeasuring.h"
#include "framework/graphics/text/ZTLegacyFont.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;

// Starting at -1 tells a measurement of zero apart from outputs that were never written, which
// matters for the tests that expect 0.
struct Extent {
    int32_t width = -1, height = -1;
};

Extent ExtentOf(const ZTFont& font, const char16_t* text, uint32_t flags = 0) {
    Extent e;
    font.GetTextExtent(ZTString(std::u16string_view(text)), flags, e.width, e.height);
    return e;
}

TEST(FontMeasuringTest, TextFlagsTranslateToDrawingFormats) {
    struct Case {
        uint32_t flags;
        uint32_t format;
    };
    // The table fixes the precedence. The path and word styles count only together with
    // kTextEllipsis, and path wins over word. DT_NOPREFIX disappears as soon as either mnemonic
    // flag is set, and shown wins over hidden.
    const Case cases[] = {{0, DT_NOPREFIX},
                          {kTextEllipsis, DT_END_ELLIPSIS | DT_NOPREFIX},
                          {kTextEllipsis | kTextPathEllipsis, DT_PATH_ELLIPSIS | DT_NOPREFIX},
                          {kTextEllipsis | kTextPathEllipsis | kTextWordEllipsis, DT_PATH_ELLIPSIS | DT_NOPREFIX},
                          {kTextEllipsis | kTextWordEllipsis, DT_WORD_ELLIPSIS | DT_NOPREFIX},
                          {kTextPathEllipsis, DT_NOPREFIX},
                          {kTextMnemonicShown, 0},
                          {kTextMnemonicShown | kTextMnemonicHidden, 0},
                          {kTextMnemonicHidden, DT_HIDEPREFIX}};
    for (const Case& c : cases) EXPECT_EQ(ToDrawTextFormat(c.flags), c.format) << c.flags;
}

TEST(FontMeasuringTest, ExtentsMnemonicsAndEmptyText) {
    ZTFont font(ZTString("DejaVu Sans"), 12, 0);
    const Extent empty = ExtentOf(font, u"");
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    const Extent file = ExtentOf(font, u"File"), marked = ExtentOf(font, u"&File"),
                 shown = ExtentOf(font, u"&File", kTextMnemonicShown), hidden = ExtentOf(font, u"&File", kTextMnemonicHidden);
    EXPECT_GT(file.width, 0);
    // Without a mnemonic flag the ampersand is an ordinary character and adds its width. With
    // either flag it is taken as a marker and adds none.
    EXPECT_GT(marked.width, file.width);
    EXPECT_EQ(shown.width, file.width);
    EXPECT_EQ(hidden.width, file.width);
    EXPECT_EQ(shown.height, file.height);
    int32_t w, h;
    font.MeasureText(ZTString("File"), 0, w, h);
    EXPECT_EQ(w, file.width);
    EXPECT_EQ(h, file.height);

    // No platform font: everything measures zero.
    ZTFont tooLong(ZTString(std::string(40, 'x').c_str()), 12, 0);
    // A Windows LOGFONT face name has room for 31 characters and a terminator, so a name of 40
    // cannot be used.
    const Extent none = ExtentOf(tooLong, u"File");
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    SFontLineMetrics metrics;
    EXPECT_FALSE(tooLong.GetLineMetrics(metrics));
    EXPECT_FALSE(tooLong.HasGlyph(u"A", 1));
}

TEST(FontMeasuringTest, JapaneseInALatinFaceMeasuresThroughTheFallback) {
    ZTFont latin(ZTString("DejaVu Sans"), 12, 0), gothic(ZTString("IPAGothic"), 12, 0);
    const Extent a = ExtentOf(latin, u"日本語"), b = ExtentOf(gothic, u"日本語");
    // 12 points at 96 dots per inch are 16 pixels, and each of the three full-width characters
    // advances by one em.
    EXPECT_EQ(a.width, 3 * 16);
    EXPECT_EQ(a.width, b.width);
    // HasGlyph reports on the face itself, not on the fallback, so it denies a character that the
    // same font has just measured.
    EXPECT_FALSE(latin.HasGlyph(u"日", 1));
    EXPECT_TRUE(gothic.HasGlyph(u"日", 1));
    EXPECT_TRUE(latin.HasGlyph(u"\xD83D\xDE00", 2));  // a pair answers at once
    EXPECT_TRUE(latin.HasGlyph(u"A", 1));
}

TEST(FontMeasuringTest, VerticalFontsSwapTheirExtentAndUseVerticalAdvances) {
    ZTFont vertical(ZTString("IPAGothic"), 12, ZTFont::kStyleVertical), horizontal(ZTString("IPAGothic"), 12, 0);
    const Extent v = ExtentOf(vertical, u"あいう"), h = ExtentOf(horizontal, u"あいう");
    // The text runs downwards, so its length of three ems appears as the height, and the width
    // equals the line height of the horizontal font.
    EXPECT_EQ(v.height, 3 * 16);
    EXPECT_EQ(v.width, h.height);
    SRect bounds{};
    int32_t advance = 0;
    ASSERT_TRUE(vertical.GetGlyphBounds(u"あ", 1, bounds, advance));
    EXPECT_EQ(advance, 16);
    EXPECT_LT(bounds.top, bounds.bottom);
    ASSERT_TRUE(horizontal.GetGlyphBounds(u"あ", 1, bounds, advance));
    EXPECT_EQ(advance, 16);
    EXPECT_LE(bounds.bottom, 16);
}

TEST(FontMeasuringTest, AbcWidthsLineMetricsAndMeasuringContexts) {
    ZTFont font(ZTString("DejaVu Sans"), 12, 0);
    int32_t a, b, c;
    ASSERT_TRUE(font.GetCharABCWidths(u"W", 1, a, b, c));
    const Extent w = ExtentOf(font, u"W");
    // The three parts add up to the full advance. The outer two may be negative where a glyph
    // overhangs its cell.
    EXPECT_EQ(a + b + c, w.width);
    SFontLineMetrics m;
    ASSERT_TRUE(font.GetLineMetrics(m));
    EXPECT_GT(m.ascent, m.descent);
    EXPECT_GT(m.underlineThickness, 0);
    // At 16 pixels this is -40 x 16 / 2048 = -0.31, which may round to 0, hence "at most" instead
    // of "below".
    EXPECT_LE(m.underlinePosition, 0);  // DejaVu Sans: -40 of 2048 units
    EXPECT_GT(m.strikeoutPosition, 0);

    // The context is opened from the legacy font and has to be given back through
    // CloseMeasuringContext.
    SFontMeasuringContext* context = font.GetLegacyFont()->OpenMeasuringContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(MeasureCharWidth(context, u"W", 1), float(w.width));
    // Three units are passed but only two are measured, two being the length of a surrogate pair.
    EXPECT_EQ(MeasureCharWidth(context, u"WWW", 3), float(ExtentOf(font, u"WW").width));
    EXPECT_EQ(MeasureCharWidth(nullptr, u"W", 1), 0.0f);
    CloseMeasuringContext(context);
    CloseMeasuringContext(nullptr);
}

TEST(FontMeasuringTest, FamiliesComeSortedOnceEachWithoutVerticalNames) {
    // The caller's entries are deliberately out of order: they must survive the enumeration and be
    // sorted in with the installed families.
    std::vector<std::shared_ptr<ZTString>> families{std::make_shared<ZTString>("Zzz Caller Entry"),
                                                    std::make_shared<ZTString>("AAA Caller Entry")};
    EnumerateFontFamilies(families);
    ASSERT_GE(families.size(), 6u);
    EXPECT_TRUE(ZTString::IsEqual(*families.front(), ZTString("AAA Caller Entry")));
    EXPECT_TRUE(ZTString::IsEqual(*families.back(), ZTString("Zzz Caller Entry")));
    // Strictly less, so this rules out duplicates as well as disorder.
    for (size_t i = 1; i < families.size(); ++i) EXPECT_LT(ZTString::Compare(*families[i - 1], *families[i]), 0);
    int gothic = 0;
    for (const auto& f : families) {
        // Windows marks the vertical variant of a family with a leading '@'.
        EXPECT_NE(f->GetAt(0), u'@');
        gothic += ZTString::IsEqual(*f, ZTString("IPAGothic"));
    }
    EXPECT_EQ(gothic, 1);
}

} // namespace

// fontTools' cmap of each face, as ranges of BMP code points.
const char* const kCoverageOracle = R"PY(
import sys
from fontTools.ttLib import TTFont
for line in sys.stdin:
    cps = sorted(c for c in TTFont(line.strip()).getBestCmap() if c < 0x10000)
    out, start, prev = [], None, None
    for c in cps:
        if start is not None and c == prev + 1:
            prev = c
            continue
        if start is not None:
            out.append('%d-%d' % (start, prev))
        start = prev = c
    if start is not None:
        out.append('%d-%d' % (start, prev))
    print(' '.join(out))
)PY";

TEST(FontMeasuringTest, CoverageOfEveryUnitIsTheFontsCharacterMap) {
    // Files and faces are paired by position, and f below indexes both.
    const char* const files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"};
    const char* const faces[] = {"DejaVu Sans", "IPAGothic"};
    const auto answers = testkit::RunPython(kCoverageOracle, {files[0], files[1]});
    ASSERT_EQ(answers.size(), 2u);
    for (size_t f = 0; f < 2; ++f) {
        SCOPED_TRACE(faces[f]);
        std::vector<bool> covered(0x10000, false);
        std::istringstream ranges(answers[f]);
        for (std::string r; ranges >> r;) {
            const size_t dash = r.find('-');
            // Ranges include both ends, and a lone character comes as "65-65", so a dash is always
            // found.
            for (long c = std::stol(r.substr(0, dash)); c <= std::stol(r.substr(dash + 1)); ++c) covered[size_t(c)] = true;
        }
        const ZTFont font(ZTString(faces[f]), 9, 0);
        int32_t mismatches = 0;
        // The counter is wider than char16_t, which would wrap to 0 after 0xFFFF and never end the
        // loop. Stopping at ten mismatches keeps a wrong font from reporting thousands of
        // failures.
        for (uint32_t u = 0; u < 0x10000 && mismatches < 10; ++u) {
            const char16_t unit = char16_t(u);
            if (font.HasGlyph(&unit, 1) != covered[u]) {
                ADD_FAILURE() << std::hex << u;
                ++mismatches;
            }
        }
    }
}
