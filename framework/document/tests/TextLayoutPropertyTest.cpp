/*
 * Draws texts with random content and decoration and checks that the pixels stay inside the bounds
 * the layout reports, first for single units and then for the whole text. A fixed seed feeds the
 * text builder, the layout supplies the bounds, and an offscreen canvas reports the pixels that
 * differ from its background. A second test compares pixel buffers to show that a surrogate pair
 * is painted once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/document/tests/TextLayoutTestKit.h"
#include "framework/document/text/ZTTypeface.h"

namespace Zantor {
namespace {

using namespace layouttest;

// A random text of Latin and Japanese characters with a surrogate pair here and there, decorated with
// underlines, strike-outs, outlines and rubies, and in vertical writing with sideways Latin runs and
// horizontal digit runs.
std::shared_ptr<LayoutString> RandomText(std::mt19937& rng, bool vertical) {
    const auto latin = GetTypeface(ZTString("DejaVu Sans")), japanese = GetTypeface(ZTString("IPAGothic"));
    // Gives 0 to n - 1, so n must be positive. The standard fixes the output of mt19937, so a seed
    // repeats the same numbers.
    auto pick = [&](int32_t n) { return int32_t(rng() % uint32_t(n)); };
    std::u16string text;
    std::vector<std::shared_ptr<ZTTypeface>> faces;
    std::vector<SRange> sideways, digits;
    // Character boundaries, so that runs never split a surrogate pair.
    std::vector<int32_t> starts;
    const int32_t pieces = 4 + pick(4);
    for (int32_t k = 0; k < pieces; ++k) {
        const int32_t kind = pick(4);
        const int32_t at = int32_t(text.size());
        if (kind == 0) {
            const int32_t n = 1 + pick(4);
            for (int32_t j = 0; j < n; ++j) {
                starts.push_back(int32_t(text.size()));
                text += char16_t(u'a' + pick(26));
            }
            if (vertical) sideways.push_back(SRange{at, n});
        } else if (kind == 1) {
            const int32_t n = 2 + pick(2);
            for (int32_t j = 0; j < n; ++j) {
                starts.push_back(int32_t(text.size()));
                text += char16_t(u'0' + pick(10));
            }
            if (vertical) digits.push_back(SRange{at, n});
        } else if (kind == 2) {
            // Two units but a single boundary, so a run can't begin or end inside the pair.
            starts.push_back(at);
            text += u"\U00020B9F";
        } else {
            const int32_t n = 1 + pick(3);
            static const char16_t kJapanese[] = u"あいうかきくさ漢字日本語東京";
            for (int32_t j = 0; j < n; ++j) {
                starts.push_back(int32_t(text.size()));
                // The table has 14 characters; a larger argument could pick its terminating zero.
                text += kJapanese[pick(14)];
            }
        }
        const auto face = kind == 0 || kind == 1 ? latin : japanese;
        while (faces.size() < text.size()) faces.push_back(face);
    }
    auto s = Text(text, japanese, 10);
    s->faces = faces;
    const int32_t length = int32_t(text.size());
    // The end of the text counts as a boundary, which lets a run reach the last character.
    starts.push_back(length);
    // These tables are per unit, so the two halves of a pair may get different sizes, outlines and
    // colours.
    for (int32_t i = 0; i < length; ++i) {
        s->size.push_back(10 + pick(12));
        s->outline.push_back(pick(4) == 0 ? 1.0 + pick(2) : 0.0);
        // Channels below 120 stay far from the canvas background of about 250, against which
        // written pixels are detected.
        s->color.push_back(ZTRGBColor(uint8_t(pick(120)), uint8_t(pick(120)), uint8_t(pick(120))));
    }
    // A run between two character boundaries.
    auto run = [&]() {
        const int32_t a = pick(int32_t(starts.size()) - 1);
        // Since a is at most two below the number of boundaries, pick gets at least 1 and the run
        // is never empty. With boundaries 0, 1, 3 and a = 1, b must be 2, which gives the range
        // {1, 2}: a whole pair.
        const int32_t b = a + 1 + pick(int32_t(starts.size()) - 1 - a);
        return SRange{starts[size_t(a)], starts[size_t(b)] - starts[size_t(a)]};
    };
    s->underline.push_back(run());
    s->strikeout.push_back(run());
    const SRange rubyBase = run();
    auto ruby = Text(u"かなカナ" + std::u16string(size_t(pick(3)), u'ル'), japanese, 6 + pick(4));
    s->rubies.push_back({rubyBase, ruby});
    s->rubyShift = pick(3) - 1;
    s->rubyOffset = pick(3);
    // Both lists are empty for horizontal text.
    s->sideways = sideways;
    s->tateChuYoko = digits;
    return s;
}

TEST(TextLayoutPropertyTest, EveryPixelDrawnLiesInsideTheBoundsOfWhatWasDrawn) {
    std::mt19937 rng(20261218);
    int32_t checkedPixels = 0;
    for (int32_t round = 0; round < 12; ++round) {
        const bool vertical = round % 2 == 1;
        auto text = RandomText(rng, vertical);
        auto p = Parameters(vertical ? P::Vertical() : P::Horizontal());
        // The round number sets both mode and quality: round 5 is vertical with quality 1.
        P::SetDrawQuality(p, ZTGlyphImageDrawQuality(round % 4));
        auto layout = CreateTextLayout(p);
        layout->SetAttributedString(text);
        const SRect bounds = GetTextLayoutBounds(layout);
        ASSERT_TRUE(bounds.IsNotEmpty()) << round;
        Canvas canvas(480, 480);
        // Room all round: a pixel far outside the bounds lands on the canvas too.
        const SPoint at{(480 - (bounds.right - bounds.left)) / 2 - bounds.left,
                        (480 - (bounds.bottom - bounds.top)) / 2 - bounds.top};
        // Less than 400 leaves at least 40 pixels on either side, where a stray pixel would be
        // seen.
        ASSERT_LT(bounds.right - bounds.left, 400) << round;
        ASSERT_LT(bounds.bottom - bounds.top, 400) << round;
        const auto perCharacter = layout->GetCharacterBounds(SRange{0, text->GetLength()});
        for (int32_t i = 0; i < text->GetLength(); ++i) {
            // Without clearing, pixels of the previous unit would be tested against this unit's
            // rectangle.
            canvas.Clear();
            layout->Draw(canvas.gc, at, SRange{i, 1});
            const SRect r = perCharacter[size_t(i)];
            for (const SPoint& px : canvas.Written()) {
                const SPoint local{px.x - at.x, px.y - at.y};
                // Right and bottom are exclusive, so a pixel on either edge counts as outside.
                ASSERT_TRUE(local.x >= r.left && local.x < r.right && local.y >= r.top && local.y < r.bottom)
                    << "round " << round << " unit " << i << " pixel " << local.x << "," << local.y << " outside "
                    << Str(r);
            }
        }
        canvas.Clear();
        DrawTextLayout(layout, canvas.gc, at);
        const auto whole = canvas.Written();
        EXPECT_FALSE(whole.empty()) << round;
        for (const SPoint& px : whole) {
            const SPoint local{px.x - at.x, px.y - at.y};
            ASSERT_TRUE(local.x >= bounds.left && local.x < bounds.right && local.y >= bounds.top &&
                        local.y < bounds.bottom)
                << "round " << round << " pixel " << local.x << "," << local.y << " outside " << Str(bounds);
        }
        checkedPixels += int32_t(whole.size());
    }
    // Keeps the test from passing on nearly blank drawings, which would satisfy the bounds checks
    // trivially.
    EXPECT_GT(checkedPixels, 2000);
}

TEST(TextLayoutPropertyTest, ASurrogatePairIsDrawnOnce) {
    // Grey coverage drawn twice would darken the glyph's edges.
    auto text = Text(u"a\U00020B9Fb", GetTypeface(ZTString("IPAGothic")), 24);
    auto p = Parameters(P::Horizontal());
    P::SetDrawQuality(p, kGlyphImageDrawQualityGray);
    auto layout = CreateTextLayout(p);
    layout->SetAttributedString(text);
    Canvas once(120, 60), twice(120, 60);
    // Four units, three characters: the pair takes units 1 and 2.
    layout->Draw(once.gc, SPoint{10, 10}, SRange{0, 4});
    // Each unit of the pair alone draws the whole glyph.
    layout->Draw(twice.gc, SPoint{10, 10}, SRange{0, 1});
    // Unit 2 is left out on purpose, so this canvas gets the pair's glyph exactly once and serves
    // as the reference for the full-range drawing.
    layout->Draw(twice.gc, SPoint{10, 10}, SRange{1, 1});
    layout->Draw(twice.gc, SPoint{10, 10}, SRange{3, 1});
    Canvas pairHalf(120, 60);
    // The second half is tried on its own canvas, since drawing it above would lay the glyph down
    // twice.
    layout->Draw(pairHalf.gc, SPoint{10, 10}, SRange{2, 1});
    EXPECT_FALSE(pairHalf.Written().empty());
    EXPECT_EQ(once.Pixels(), twice.Pixels());
}

} // namespace
} // namespace Zantor
