// The label: line splitting, display texts with mnemonic and colon, fitting sizes with and without
// wrapping, and the line boxes, alignments, colours and truncation reports of its drawing.
#include <gtest/gtest.h>

#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTTextLines.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/ControlsTestKit.h"

using namespace Zantor;
using namespace controltest;

namespace {

// Turns the split lines into plain strings, so that the expected results can be written as
// literals and a failure prints readable text.
std::vector<std::string> Lines(std::u16string_view text) {
    std::vector<std::string> out;
    for (const ZTString& line : SplitLines(ZTString(text))) out.push_back(testkit::Units(line));
    return out;
}

TEST(StaticTextLines, BreaksAtEveryKindOfLineEnd) {
    using V = std::vector<std::string>;
    // An empty text has no line at all, which differs from a text holding one empty line.
    EXPECT_EQ(Lines(u""), V{});
    EXPECT_EQ(Lines(u"a"), V{"a"});
    // CR LF counts as a single break. The two pairs here give three lines with an empty one in the
    // middle; counting CR and LF apart would give five.
    EXPECT_EQ(Lines(u"a\r\n\r\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(Lines(u"a\rb\nc"), (V{"a", "b", "c"}));
    EXPECT_EQ(Lines(u"a\n"), V{"a"}) << "a text ending with a break has as many lines as breaks";
    EXPECT_EQ(Lines(u"\n\n"), (V{"", ""}));
    EXPECT_EQ(Lines(u"a\n\rb"), (V{"a", "", "b"})) << "LF CR is two breaks";
}

class StaticTextTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The drawing tests rely on this size: 200 is the right edge of their line boxes and 60
        // the height in which the lines are aligned.
        label = Place(ZTStaticText::Create(), SRect{0, 0, 200, 60});
    }
    void TearDown() override {
        // The label is let go before the base fixture tears down, so that this fixture holds no
        // view beyond that point.
        label.reset();
        ControlTest::TearDown();
    }
    int32_t LineHeight() { return Measure(ZTString(" ")).second; }
    std::shared_ptr<ZTStaticText> label;
};

TEST_F(StaticTextTest, TheDisplayTextMarksTheMnemonicAndAddsTheColon) {
    SetStaticText(label, ZTString("Name"));
    // The mnemonic is given in lower case while the text has a capital N. The match ignores case,
    // and the marker goes in front of the letter as it was written.
    label->SetStyle(u'n');
    label->SetTextFlags(1);
    EXPECT_EQ(label->GetDisplayText().GetView(), u"&Name:");
    const auto [w, h] = Measure(ZTString("&Name:"), 16);
    SRect r;
    ASSERT_TRUE(GetStaticTextFittingRect(label, r));
    EXPECT_EQ(viewtest::Rect(r), viewtest::Rect(SRect{0, 0, w, h})) << "measured without the marker";
    ZTString raw;
    // Marker and colon exist in the display text alone; the stored text comes back as it was set.
    EXPECT_TRUE(GetStaticText(label, raw));
    EXPECT_EQ(raw.GetView(), u"Name");
    auto button = ZTPushButton::Create();
    // A push button is not a label, so the call fails. It also empties the output, which still
    // held "Name" from the call before.
    EXPECT_FALSE(GetStaticText(button, raw));
    EXPECT_EQ(raw.GetLength(), 0);
    EXPECT_EQ(GetStaticTextFont(button), GetFont(FontIdInterface));
}

TEST_F(StaticTextTest, FittingSizesCountEveryLine) {
    SetStaticText(label, ZTString(u"ab\r\n\r\nabcd"));
    const int32_t h = LineHeight();
    SRect r;
    GetStaticTextFittingRect(label, r);
    // The width is that of the widest line, "abcd", and the height counts all three lines.
    EXPECT_EQ(viewtest::Rect(r), viewtest::Rect(SRect{0, 0, Measure(ZTString("abcd")).first, 3 * h}))
        << "the empty middle line is one line high";
}

TEST_F(StaticTextTest, AWrappingLabelRemeasuresWhenItsWidthChanges) {
    SetStaticText(label, ZTString("aaaa bbbb cccc dddd"));
    const auto [w, h] = Measure(ZTString("aaaa bbbb cccc dddd"));
    SRect r;
    GetStaticTextFittingRect(label, r);
    EXPECT_EQ(r.bottom, h);
    // Half the text's width would need more than one line, but a label that does not wrap ignores
    // its width when it measures.
    label->SetFrame(SRect{0, 0, w / 2, 60});
    GetStaticTextFittingRect(label, r);
    EXPECT_EQ(r.bottom, h) << "without wrap the cache is kept";
    SetStaticTextWrap(label, 1);
    GetStaticTextFittingRect(label, r);
    std::vector<std::shared_ptr<ZTString>> pieces;
    // The expected line count comes from the same splitting at the same width, with the interface
    // font because the label was given no other.
    SplitTextIntoLines(pieces, ZTString("aaaa bbbb cccc dddd"), *GetFont(FontIdInterface), 0, w / 2);
    // With a single piece the wrapped height would equal the unwrapped one, and the next check
    // would prove nothing.
    ASSERT_GT(pieces.size(), 1u);
    EXPECT_EQ(r.bottom, int32_t(pieces.size()) * h);
    label->SetFrame(SRect{0, 0, w / 4, 60});
    SRect narrower;
    GetStaticTextFittingRect(label, narrower);
    EXPECT_GT(narrower.bottom, r.bottom) << "a narrower wrapping label is taller";
}

TEST_F(StaticTextTest, DrawingPlacesLinesByTheAlignments) {
    SetStaticText(label, ZTString(u"one\ntwo"));
    const int32_t h = LineHeight();
    const std::string text = Color(Entry(6));
    // Two lines form a block of 2 * h that is placed in the height of 60. With h = 15 the tops
    // would be 0 for vertical 1, (60 - 30) / 2 = 15 for 2 and 60 - 30 = 30 for 3. Horizontal 1, 2
    // and 3 are passed to the text call as 5, 6 and 7, and the unknown 9 is drawn like 1.
    const struct {
        int32_t horizontal, vertical, align, top;
    } cases[] = {
        {1, 1, 5, 0}, {2, 2, 6, (60 - 2 * h) / 2}, {3, 3, 7, 60 - 2 * h}, {9, 1, 5, 0},
    };
    for (const auto& c : cases) {
        SetStaticTextHorizontalAlignment(label, c.horizontal);
        SetStaticTextVerticalAlignment(label, c.vertical);
        const auto calls = DrawCalls(*label, 1);
        const std::string a = std::to_string(c.align);
        // Both boxes span the full width from 0 to 200, since the horizontal alignment is left to
        // the text call. The second box starts exactly where the first one ends.
        EXPECT_EQ(calls, (std::vector<std::string>{
                             "Fitted 'one' 0 " + std::to_string(c.top) + " 200 " + std::to_string(c.top + h) + " " + a + " 1 " + text + " 255",
                             "Fitted 'two' 0 " + std::to_string(c.top + h) + " 200 " + std::to_string(c.top + 2 * h) + " " + a + " 1 " + text + " 255"}))
            << c.horizontal << " " << c.vertical;
    }
    // Taller than the view at the bottom: the first line starts above the view.
    SetStaticTextVerticalAlignment(label, 3);
    // The view is now one line high and the block two, so the top is h - 2 * h = -h. It is not
    // held at 0: the last line stays visible and the first one is cut off.
    label->SetFrame(SRect{0, 0, 200, h});
    EXPECT_EQ(DrawCalls(*label, 1)[0].rfind("Fitted 'one' 0 " + std::to_string(-h) + " ", 0), 0u);
}

TEST_F(StaticTextTest, DisabledWrappedAndMnemonicTexts) {
    SetStaticText(label, ZTString("aaaa bbbb cccc"));
    const auto [w, h] = Measure(ZTString("aaaa bbbb cccc"));
    // One pixel less than the text needs is enough to force a break, whatever the font measures.
    label->SetFrame(SRect{0, 0, w - 1, 60});
    SetStaticTextWrap(label, 1);
    SetStaticTextVerticalAlignment(label, 1);
    label->SetEnabled(false);
    ZTRGBColor mixed;
    MixColors96(mixed, Entry(6), Entry(5));
    const auto calls = DrawCalls(*label, 1);
    ASSERT_GE(calls.size(), 2u);
    // Piece i lies i * h below the top and reaches to the right edge at w - 1, so the pieces
    // follow each other without gaps.
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].rfind("Text '", 0), 0u) << "wrapped pieces go through the plain text call";
        EXPECT_NE(calls[i].find(" 0 " + std::to_string(int32_t(i) * h) + " " + std::to_string(w - 1) + " "), std::string::npos)
            << calls[i];
        EXPECT_NE(calls[i].find(Color(mixed) + " 255"), std::string::npos) << "text mixed toward the background";
    }
    label->SetEnabled(true);
    // Without wrapping the whole text is one fitted call again. The 5 is the left alignment seen
    // in the table above; the number after it changes with the state passed to the drawing.
    SetStaticTextWrap(label, 0);
    label->SetStyle(u'a');
    EXPECT_NE(DrawCalls(*label, 0)[0].find(" 5 17 "), std::string::npos) << "cues hidden";
    EXPECT_NE(DrawCalls(*label, 8)[0].find(" 5 9 "), std::string::npos) << "cues shown";
}

TEST_F(StaticTextTest, AnyCutLineShowsTheFullTextAsTooltip) {
    SetStaticText(label, ZTString(u"long first\nshort"));
    ControlContext context;
    // The test context reports the lines named here as cut. The entry is the first line alone,
    // because the label draws and judges its lines one by one.
    context.tooWide.insert("long first");
    // Draining first removes what the set-up left in the pool. The drain after each drawing lets
    // the report of that drawing arrive before the tooltip is read.
    EventPoolDrain();
    DrawCalls(*label, 1, &context);
    EventPoolDrain();
    ZTString tip;
    label->GetToolTipText(tip);
    EXPECT_EQ(tip.GetView(), u"long first\nshort") << "the cut first line counts although the last fits";
    context.tooWide.clear();
    DrawCalls(*label, 1, &context);
    EventPoolDrain();
    EXPECT_FALSE(label->IsToolTipRegistered()) << "once everything fits the automatic tooltip goes";
    // The caller's tooltip is set while everything fits, and a line is cut only afterwards, so the
    // automatic tooltip has a reason to appear and must still give way.
    label->SetToolTipText(ZTString("mine"));
    context.tooWide.insert("short");
    DrawCalls(*label, 1, &context);
    EventPoolDrain();
    label->GetToolTipText(tip);
    EXPECT_EQ(tip.GetView(), u"mine") << "an explicit tooltip is never replaced";
}

} // namespace
