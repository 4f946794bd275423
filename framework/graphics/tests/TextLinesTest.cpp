/*
 * Checks that SplitTextIntoLines cuts a text greedily into lines no wider than a given maximum,
 * without losing text or splitting a surrogate pair. Each expected cut is worked out by measuring
 * with the same font: a line must fit, and the line with the next character added must not.
 * Joining the lines again shows that nothing was dropped at the cuts.
 */
#include <gtest/gtest.h>

#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTTextLines.h"

namespace {

using namespace Zantor;

int32_t WidthOf(const ZTFont& font, std::u16string_view text) {
    int32_t w = 0, h = 0;
    font.MeasureText(ZTString(text.data(), int32_t(text.size())), 0, w, h);
    return w;
}

std::u16string Joined(const std::vector<std::shared_ptr<ZTString>>& lines) {
    std::u16string all;
    for (const auto& l : lines) all += l->GetView();
    return all;
}

TEST(TextLinesTest, FittingWideAndTooNarrow) {
    const ZTFont font(ZTString("DejaVu Sans"), 12, 0);
    const std::u16string text = u"Splitting a short control text";
    // The stale entry shows that the call replaces what the vector held; if it appended, the size
    // check below would see two lines.
    std::vector<std::shared_ptr<ZTString>> lines{std::make_shared<ZTString>("stale")};
    const int32_t whole = WidthOf(font, text);
    ASSERT_GT(whole, 0);

    SplitTextIntoLines(lines, ZTString(text.data(), int32_t(text.size())), font, 0, whole);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->GetView(), text);

    // One more than half still is less than the whole, so at least two lines are needed: a text
    // 201 wide gets a maximum of 101.
    const int32_t half = whole / 2 + 1;
    SplitTextIntoLines(lines, ZTString(text.data(), int32_t(text.size())), font, 0, half);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Joined(lines), text);
    size_t used = 0;
    for (const auto& l : lines) {
        EXPECT_LE(WidthOf(font, l->GetView()), half);
        used += size_t(l->GetLength());
        // Each line is the longest run that fits: one more unit would not.
        if (used < text.size()) {
            EXPECT_GT(WidthOf(font, std::u16string(l->GetView()) + text[used]), half);
        }
    }

    // No character fits into a width of 1, so the result is empty instead of holding lines that
    // are too wide or have no text.
    SplitTextIntoLines(lines, ZTString(text.data(), int32_t(text.size())), font, 0, 1);
    EXPECT_TRUE(lines.empty());
}

TEST(TextLinesTest, SurrogatePairsStayWhole) {
    const ZTFont font(ZTString("IPAGothic"), 14, 0);
    // Pairs (U+20B9F) between kana: every cut must fall outside a pair.
    const std::u16string text = u"\u3042\U00020B9F\u3044\U00020B9F\U00020B9F\u3046\U00020B9F";
    const ZTString value(text.data(), int32_t(text.size()));
    const int32_t kana = WidthOf(font, u"\u3042");
    ASSERT_GT(kana, 0);
    // The maximum grows in steps of 3 from one kana to just under four, so cuts are tried at many
    // places around the pairs.
    for (int32_t maximum = kana; maximum < 4 * kana; maximum += 3) {
        std::vector<std::shared_ptr<ZTString>> lines;
        SplitTextIntoLines(lines, value, font, 0, maximum);
        const std::u16string all = Joined(lines);
        EXPECT_EQ(all, text.substr(0, all.size())) << maximum;
        for (const auto& l : lines) {
            // This must stop the test on an empty line, because GetAt(GetLength() - 1) would then
            // ask for index -1.
            ASSERT_GT(l->GetLength(), 0);
            const char16_t last = l->GetAt(l->GetLength() - 1), first = l->GetAt(0);
            EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << maximum;
            EXPECT_FALSE(first >= 0xDC00 && first <= 0xDFFF) << maximum;
        }
    }
}

// A long text of mixed scripts and pairs: every line is the longest run that fits, whatever the width.
TEST(TextLinesTest, EveryLineOfALongTextIsTheLongestRunThatFits) {
    const ZTFont font(ZTString("IPAGothic"), 12, 0);
    std::u16string text;
    const std::u16string pieces[] = {u"Lines of ", u"\u3042\u3044\u3046", u"\U00020B9F", u" wrap-around text, ", u"WWW",
                                     u"iii", u"\U00020B9F\U00020B9F"};
    // The index walks the pieces in a changing order: i = 0 to 6 gives 0, 5, 3, 1, 6, 4, 2, and i
    // = 7 starts the next round at 1.
    for (int i = 0; text.size() < 1500; ++i) text += pieces[(i * 5 + i / 7) % 7];
    const ZTString value(text.data(), int32_t(text.size()));
    for (int32_t maximum : {40, 97, 300}) {
        std::vector<std::shared_ptr<ZTString>> lines;
        SplitTextIntoLines(lines, value, font, 0, maximum);
        EXPECT_EQ(Joined(lines), text) << maximum;
        size_t used = 0;
        for (const auto& l : lines) {
            const std::u16string line(l->GetView());
            EXPECT_LE(WidthOf(font, line), maximum);
            used += line.size();
            if (used >= text.size()) break;
            // The next unit, or the whole next pair, would not fit.
            const bool pair = (text[used] & 0xFC00) == 0xD800;
            EXPECT_GT(WidthOf(font, line + text.substr(used, pair ? 2 : 1)), maximum) << maximum << " at " << used;
        }
    }
}

} // namespace
