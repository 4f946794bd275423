// Geometry of the attributed-text engine: scaling, frames, line origins, positions and hit testing.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/ui/tests/RichInputTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace richinput;

class RichGeometry : public RichFixture {
protected:
    // Frames of the given size with a gap of lines packed by form feeds.
    void Frames(int32_t width, int32_t height, int32_t placement = 0) {
        SRichTextFrame frame;
        frame.width = width;
        frame.height = height;
        frame.linePlacement = placement;
        input->SetTextFrame(1, frame);
    }
};

TEST_F(RichGeometry, ScaleLengthAndRectAgreeWithExactFractions) {
    std::mt19937 rng(5);
    std::vector<std::string> lines;
    std::vector<std::string> ours;
    for (int i = 0; i < 400; ++i) {
        const int32_t v = int32_t(rng() % 2001) - 1000;
        // Multiples of 1/64: the product is exact in doubles, so only the rounding rule is tested.
        const int32_t k = 1 + int32_t(rng() % 160);
        const double f = k / 64.0;
        const SRect r{int32_t(rng() % 801) - 400, int32_t(rng() % 801) - 400, 0, 0};
        const SRect rect{r.left, r.top, r.left + int32_t(rng() % 300), r.top + int32_t(rng() % 300)};
        lines.push_back(std::to_string(v) + " " + std::to_string(k) + " " + std::to_string(rect.left) + " " +
                        std::to_string(rect.top) + " " + std::to_string(rect.right) + " " + std::to_string(rect.bottom));
        const SRect s = input->ScaleRectBy(rect, f);
        ours.push_back(std::to_string(input->ScaleLengthBy(v, f)) + " " + std::to_string(s.left) + " " +
                       std::to_string(s.top) + " " + std::to_string(s.right) + " " + std::to_string(s.bottom));
    }
    const char* const script = R"(
import sys, math
from fractions import Fraction as F
def scale(v, f):
    if f == 1: return v
    return math.floor(F(v) * f + F(1, 2)) if v >= 0 else math.floor(F(v) * f - F(1, 2))
for line in sys.stdin:
    v, k, l, t, r, b = map(int, line.split())
    f = F(k, 64)
    L, T = scale(l, f), scale(t, f)
    print(scale(v, f), L, T, L + scale(r - l, f), T + scale(b - t, f))
)";
    const auto expected = testkit::RunPython(script, lines);
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(ours[i], expected[i]) << lines[i];
    EXPECT_EQ(input->ScaleLengthBy(-3, 0.5), -2);
    EXPECT_EQ(input->ScaleLengthBy(3, 0.5), 2);
}

TEST_F(RichGeometry, DisplayScaleHasAFloorAndKeepsTheViewCentre) {
    input->SetDisplayScale(0.05);
    EXPECT_EQ(input->GetDisplayScale(), 0.1);
    input->SetDisplayScale(1.0);
    input->SetLineHeightMode(2);
    Set(std::u16string(300, u'a'));
    input->m_scroll = SPoint{100, 0};
    input->SetDisplayScale(2.0);
    // The centre (200 + 100) at twice the scale, less half the view.
    EXPECT_EQ(input->m_scroll, (SPoint{400, 0}));
    input->SetDisplayScale(1.0);
    input->m_scroll = SPoint{0, 0};
    input->SetDisplayScale(2.0);
    EXPECT_EQ(input->m_scroll, (SPoint{0, 0}));
    SSize content;
    input->GetContentSize(content);
    EXPECT_EQ(content.width, 2 * 3000);
}

TEST_F(RichGeometry, FrameExtentAndRectangles) {
    Vertical(true);
    Set(u"a\fb\fc");
    Frames(400, 200);
    EXPECT_EQ(input->GetFrameCount(), 3);
    EXPECT_EQ(input->m_contentSize.width, 3 * 400 + 2 * 30 + 2 * 20);
    EXPECT_EQ(input->GetFrameRect(0, false), (SRect{-420, 50, -20, 250}));
    EXPECT_EQ(input->GetFrameRect(1, false).left, -(2 * 400) - 20 - 30);

    Vertical(false);
    Set(u"a\fb");
    Frames(400, 200);
    EXPECT_EQ(input->GetFrameRect(0, false), (SRect{20, 20, 420, 220}));
    EXPECT_EQ(input->GetFrameRect(1, false).top, 20 + 200 + 30);
    EXPECT_EQ(input->FrameOfLine(0), 0);
    EXPECT_EQ(input->FrameOfLine(2), 2);
    EXPECT_EQ(input->FrameOfLine(50), 1);
    EXPECT_EQ(input->FirstLineOfFrame(2), 2);
    EXPECT_EQ(input->FrameStartIndex(2), 2);
    EXPECT_EQ(input->FrameOfIndex(2), 2);
}

TEST_F(RichGeometry, SpreadLinesInAFrame) {
    // Ten lines of the plain pitch (23) fill a frame of 230 exactly: no move.
    std::u16string full;
    for (int i = 0; i < 10; ++i) full += u"a\n";
    full.pop_back();
    Set(full);
    Frames(300, 230, 2);
    EXPECT_EQ(input->GetFrameCount(), 1);
    EXPECT_EQ(input->GetFrameRect(0, true).top, 20);
    // Five lines and then a line too thick for what is left: the first frame is neither the last nor ended
    // by a form feed, so its lines are centred across it.
    Set(u"a\nb\nc\nd\ne\n ");
    const auto object = ObjectRecord(10, 200);
    input->SetInlineObject(SRange{10, 1}, 2, object.data(), int32_t(object.size()));
    input->Relayout();
    EXPECT_EQ(input->GetFrameCount(), 2);
    EXPECT_EQ(input->GetFrameRect(0, true).top, 20 + (230 - 5 * 23) / 2);
}

TEST_F(RichGeometry, AdvancesStopAtALineBreak) {
    Set(u"ab\ncd");
    EXPECT_EQ(input->GetRangeAdvance(SRange{0, 5}), 20);
    EXPECT_EQ(input->GetRangeAdvance(SRange{3, 2}), 20);
    input->SetCharacterAttributesRun(SRange{3, 1}, 2, SizeRecord(30));
    EXPECT_EQ(input->GetRangeAdvance(SRange{3, 2}), 30);
    EXPECT_EQ(input->CountLinesInRange(SRange{0, 0}), 1);
    EXPECT_EQ(input->CountLinesInRange(SRange{0, 3}), 1);
    EXPECT_EQ(input->CountLinesInRange(SRange{0, 4}), 2);
    SRange line;
    ASSERT_TRUE(input->GetLineRange(1, &line));
    EXPECT_EQ(texttest::Range(line), "{0,3}");
    ASSERT_TRUE(input->GetLineRange(2, &line));
    EXPECT_EQ(texttest::Range(line), "{3,2}");
    EXPECT_FALSE(input->GetLineRange(3, &line));
}

TEST_F(RichGeometry, UprightRunsAdvanceByOneIdeograph) {
    Vertical(true);
    const std::pair<int32_t, int32_t> cases[] = {{3, 10 * 4 + 20}, {4, 20 + 20}, {0, 10 * 4 + 20}};
    for (const auto& [length, advance] : cases) {
        input->SetTateChuYoko(length);
        Set(u"1234\u4E9C");
        EXPECT_EQ(input->GetRangeAdvance(SRange{0, 5}), advance) << length;
    }
    // Horizontal text never has upright runs.
    Vertical(false);
    input->SetTateChuYoko(4);
    Set(u"1234\u4E9C");
    EXPECT_EQ(input->GetRangeAdvance(SRange{0, 5}), 60);
    SRange run;
    EXPECT_FALSE(input->FindTateChuYokoRun(0, 5, 0, run));
}

// From each position's point one pixel into its line the hit test finds the position; past the middle of
// its character, the next one. Random texts with size runs, both directions, free and framed, scaled.
TEST_F(RichGeometry, HitTestFindsPositionsAgain) {
    std::mt19937 rng(11);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const char16_t alphabet[] = {u'a', u'a', u'1', u' ', 0x4E9C, 0x3042, u'\n'};
    int checked = 0;
    for (int round = 0; round < 40; ++round) {
        const bool vertical = pick(2) == 1;
        Vertical(vertical);
        const double scales[] = {0.5, 1.0, 1.5, 2.0};
        input->SetDisplayScale(scales[pick(4)]);
        SRichTextFrame frame;
        frame.width = 120 + pick(100);
        frame.height = 120 + pick(100);
        frame.leftMargin = frame.topMargin = pick(2) * 7;
        input->SetTextFrame(pick(2), frame);
        std::u16string text;
        for (int i = pick(80) + 5; i > 0; --i) text += alphabet[pick(int(std::size(alphabet)))];
        Set(text);
        const int32_t n = int32_t(text.size());
        const double sizes[] = {7.5, 15.0, 30.0};
        for (int k = pick(3); k > 0; --k) {
            const int32_t s = pick(n);
            input->SetCharacterAttributesRun(SRange{s, 1 + pick(n - s)}, 2, SizeRecord(sizes[pick(3)]));
        }
        input->Relayout();
        for (int32_t i = 0; i + 1 <= n; ++i) {
            const char16_t u = text[size_t(i)];
            if (u == u'\n') continue;
            SRange run;
            if (vertical && input->FindTateChuYokoRun(i, n, input->GetTateChuYoko(), run)) continue;
            const int32_t line = input->GetLineOfPosition(i);
            if (input->GetLineOfPosition(i + 1) != line) continue;
            const SPoint p = Point(i), q = Point(i + 1);
            const int32_t w = vertical ? q.y - p.y : q.x - p.x;
            ASSERT_GT(w, 3) << i;
            EXPECT_EQ(input->HitTest(p.x + 1, p.y + 1), i) << "round " << round << " position " << i;
            const int32_t half = w / 2 + 1;
            const SPoint past = vertical ? SPoint{p.x + 1, p.y + half} : SPoint{p.x + half, p.y + 1};
            EXPECT_EQ(input->HitTest(past.x, past.y), i + 1) << "round " << round << " position " << i;
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);
}

TEST_F(RichGeometry, LineOriginsFollowAlignmentAndFrames) {
    Set(u"ab\ncd");
    input->SetParagraphAlignmentRun(SRange{3, 2}, 2, 2);
    SPoint o;
    input->GetLineOrigin(o, 1);
    EXPECT_EQ(o, (SPoint{0, 0}));
    input->GetLineOrigin(o, 2);
    EXPECT_EQ(o, (SPoint{(400 - 20) / 2, 23}));
    Vertical(true);
    Set(u"ab\ncd");
    input->GetLineOrigin(o, 2);
    EXPECT_EQ(o, (SPoint{-46, 0}));
    SRichTextFrame frame;
    frame.width = 200;
    frame.height = 100;
    frame.rightMargin = 5;
    input->SetTextFrame(1, frame);
    input->GetLineOrigin(o, 1);
    const SRect inner = input->GetFrameRect(0, true);
    EXPECT_EQ(o, (SPoint{inner.right - 23, inner.top}));
}

TEST_F(RichGeometry, LineBoundsAndRangeRectangles) {
    Set(u"ab\ncd");
    SRect r;
    input->GetLineBounds(r, 2);
    EXPECT_EQ(r, (SRect{0, 23, 20, 46}));
    input->SetDisplayScale(1.5);
    input->GetLineBounds(r, 2);
    EXPECT_EQ(r, (SRect{0, 34, 30, 69}));
    input->SetDisplayScale(1.0);
    int32_t frame = 0;
    ASSERT_TRUE(input->GetRangeLineRect(SRange{1, 3}, 1, &r, &frame));
    EXPECT_EQ(frame, 1);
    // Line 2 from its start to position 4, its band narrowed by nothing (spacing 3 / 2 is 1).
    EXPECT_EQ(r, (SRect{0, 22, 11, 47}));
    EXPECT_FALSE(input->GetRangeLineRect(SRange{1, 3}, 2, &r, &frame));
}

TEST_F(RichGeometry, PaginationAnnouncesChangedFrameCounts) {
    SRichTextFrame frame;
    frame.width = 200;
    frame.height = 100;
    input->SetTextFrame(1, frame);
    frameLog.clear();
    Set(u"a\fb\fc");
    EXPECT_EQ(frameLog, (std::vector<std::string>{"{1,2}"}));
    Set(u"a\fb");
    EXPECT_EQ(frameLog, (std::vector<std::string>{"{1,2}", "{2,1}"}));
    Set(u"a\fb");
    EXPECT_EQ(frameLog.size(), 2u);
}

TEST_F(RichGeometry, ScrollToFrameBringsTheFrameIntoView) {
    Set(u"a\fb\fc");
    Frames(400, 200);
    input->ScrollToFrame(2);
    // Frame 2 (top 250) centred in the 300-pixel view.
    EXPECT_EQ(input->m_scroll, (SPoint{0, 200}));
    // The last frame's place is held inside the content (3 x 200 + 2 x 30 + 2 x 20, less the view's 300).
    input->ScrollToFrame(3);
    EXPECT_EQ(input->m_scroll, (SPoint{0, 400}));
    input->ScrollToFrame(1);
    EXPECT_EQ(input->m_scroll, (SPoint{0, 0}));
}

TEST_F(RichGeometry, ScrollToCaretStepsByLines) {
    std::u16string text;
    for (int i = 0; i < 30; ++i) text += u"a\n";
    text.pop_back();
    Set(text);
    input->SetSelection(SRange{int32_t(text.size()), 0});
    input->ScrollToCaret();
    // The caret's line ends at 690, 390 past the view: 16 whole lines and two more, then held inside the
    // content (690 - 300).
    EXPECT_EQ(input->m_scroll, (SPoint{0, 390}));
    input->SetSelection(SRange{0, 0});
    input->ScrollToCaret();
    EXPECT_EQ(input->m_scroll, (SPoint{0, 0}));
}

TEST_F(RichGeometry, CaretAndSelectionInsideUprightRuns) {
    Vertical(true);
    input->SetTateChuYoko(2);
    Set(u"\u4E9C12\u4E9C");
    input->SetActive(1);
    // The run "12" stands across line 1 (x -23 to 0): its units 20 wide centred on the 23 of the line.
    input->SetSelection(SRange{2, 0});
    SRect caret;
    input->ComputeCaretRect(caret, 0, 0, SRect{-400, -100, 400, 400}, true);
    EXPECT_EQ(caret, (SRect{-23 + 11 - 10 + 10, 20, -23 + 11 - 10 + 10 + 2, 40}));
    // A selection from inside the run to past it: the run's part first, then the line from the run's end.
    input->SetSelection(SRange{2, 2});
    std::vector<SRect> rects;
    input->GetSelectionRects(rects);
    ASSERT_EQ(rects.size(), 2u);
    SPoint origin;
    input->GetTextOrigin(origin, SRect{0, 0, 400, 300});
    SRect part = rects[0];
    part.Offset(-origin.x, -origin.y);
    EXPECT_EQ(part, (SRect{-22 + 10, 20, -22 + 20, 40}));
    SRect rest = rects[1];
    rest.Offset(-origin.x, -origin.y);
    EXPECT_EQ(rest, (SRect{-23, 40, 0, 60}));
}

TEST_F(RichGeometry, CompositionRectOfAnOwnerManagedLayoutIsTheOwners) {
    Set(u"abc");
    input->SetLineHeightMode(2);
    input->Relayout();
    auto adjust = owner->ConnectSenderHandler(
        [](ZTEvent& e) -> uint32_t {
            SRect r;
            e.GetParameters().GetValue(ZTRichTextInput::RichTextParamRect, r);
            r.Offset(100, 50);
            e.GetParameters().SetValue(ZTRichTextInput::RichTextParamRect, r);
            return 1;
        },
        ZTRichTextInput::RichTextCompositionRect.Get());
    const SRect r = input->GetCompositionWindowRect(SRange{1, 2});
    adjust.disconnect();
    int32_t w = 0, h = 0;
    texttest::TestFont().GetTextExtent(ZTString(u"I"), 0, w, h);
    SPoint corner;
    owner->ConvertPointToWindow(corner, SPoint{110, 50});
    // Two units (20) from position 1 (x 10), the line's 23 thick, moved by the owner; then as thick as "I".
    EXPECT_EQ(r.left, corner.x);
    EXPECT_EQ(r.right - r.left, 20);
    EXPECT_EQ(r.bottom - r.top, h);
    EXPECT_EQ(r.bottom, corner.y + 23);
}

} // namespace
