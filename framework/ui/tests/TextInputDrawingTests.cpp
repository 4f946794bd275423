// Geometry and drawing of the plain text engine: the four drawing passes into the recording graphic
// context at scales 1 and 1.5, hit testing, scrolling to the caret and the rectangles for the owner.
#include <gtest/gtest.h>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "testkit/FullRecordingContext.h"

namespace {

using namespace Zantor;
using texttest::EngineFixture;
using texttest::U;

// Expected numbers in these tests come from a 200 by 100 frame with a text area of 3 to 197 by 3
// to 97, a line pitch of 23, and advances of 10 for Latin letters and 20 for kana.
class TextInputDrawing : public EngineFixture {
protected:
    // Each call records into a new context, so the answer holds the calls of that one draw, in
    // order. The default update rectangle covers the whole frame, and no line is skipped unless a
    // test narrows it.
    std::vector<std::string> Draw(int32_t flags = ZTTextInput::kDrawFocused | ZTTextInput::kDrawCaret,
                                  SRect update = SRect{0, 0, 200, 100}) {
        auto context = std::make_shared<testkit::FullRecordingContext>();
        context->recordTextDetails = true;
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(context);
        p.SetUpdateRect(update);
        p.SetDrawFlags(flags);
        ZTEvent e;
        p.WriteTo(e);
        input->HandleDraw(e);
        return context->calls;
    }
    // The cursor counts from the start of the composition, not of the text. The clause units are
    // passed with their count, since an initializer list has no terminator.
    void Compose(std::u16string_view text, SRange cursor, std::initializer_list<char16_t> clauses) {
        ZTInputMethodEventParameter p(ZTInputMethodEventParameter::KindOfPlatformCode(2));
        p.SetText(U(text));
        p.SetRange(cursor);
        p.SetAttributeText(ZTString(std::data(clauses), int32_t(clauses.size())));
        ZTEvent e;
        p.WriteTo(e);
        input->HandleInputMethod(e);
    }
};

// The same drawing at both scales: the measuring font grows with the owner's scale and its widths are
// scaled back, so the face's widths keep every position.
class TextInputDrawingScales : public TextInputDrawing, public ::testing::WithParamInterface<double> {
protected:
    // The scale is set after the base set-up and before the test body sets its text, so that text
    // is laid out at the tested scale.
    void SetUp() override {
        TextInputDrawing::SetUp();
        root->scale = GetParam();
    }
};

// The range is a start and a length: {1, 5} covers units 1 to 5, so it takes in CR LF. A selected
// line break extends the first bar to the right edge, 197, while the second covers only 'd', 3 to
// 13.
TEST_P(TextInputDrawingScales, SelectionAcrossLinesThenTheText) {
    Set(u"abc\r\ndef");
    input->SetSelection(SRange{1, 5});
    const std::vector<std::string> calls = {
        "F 13 3 197 26 160 200 255 255", "F 3 26 13 49 160 200 255 255", "DrawText 3 3 15 'abc' 0 0 0 255",
        "DrawText 3 26 15 'def' 0 0 0 255"};
    EXPECT_EQ(Draw(), calls);
    // Not focused: the inactive colour.
    EXPECT_EQ(Draw(ZTTextInput::kDrawCaret)[0], "F 13 3 197 26 200 200 200 255");
}

TEST_P(TextInputDrawingScales, TheCaretWhenVisibleActiveAndAllowed) {
    Set(u"abc");
    input->SetSelection(SRange{2, 0});
    input->SetCaretVisible(1);
    EXPECT_EQ(Draw().back(), "F 23 3 25 26 0 0 0 255");
    // Without the caret flag the text is the last call, though the caret is visible and the input
    // active.
    EXPECT_EQ(Draw(ZTTextInput::kDrawFocused).back().substr(0, 8), "DrawText");
    input->SetActive(0);
    EXPECT_EQ(Draw().back().substr(0, 8), "DrawText");
    input->SetActive(1);
    // Read-only: a steady translucent caret with a one-pixel grey mark.
    input->SetInputKind(ZTTextInput::kReadOnly);
    const std::vector<std::string> tail = {"F 23 3 25 26 0 0 0 63", "F 23 3 24 4 200 200 200 255"};
    const auto calls = Draw();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), tail);
    // Blinking must not hide the read-only caret.
    input->BlinkCaret();
    EXPECT_EQ(input->IsCaretVisible(), 1);
}

TEST_P(TextInputDrawingScales, ClauseBarsUnderTheComposition) {
    Set(u"ab");
    input->SetSelection(SRange{2, 0});
    Compose(u"xyz", SRange{1, 2}, {1, 1, 2, 2});
    // The composition starts at 23, after 'ab'. Cursor {1, 2} selects 'yz', 33 to 53. Each clause
    // bar is inset by 1 at both ends: 'x' spans 23 to 33 and its bar 24 to 32, which keeps
    // neighbouring bars apart.
    const std::vector<std::string> calls = {"F 33 3 53 26 160 200 255 255", "DrawText 3 3 15 'abxyz' 0 0 0 255",
                                            "F 24 24 32 26 127 127 127 255", "F 34 24 52 26 0 0 0 255"};
    EXPECT_EQ(Draw(), calls);
    std::vector<SRect> bars;
    int32_t target = 0;
    input->GetCompositionClauseRects(bars, target);
    EXPECT_EQ(bars, (std::vector<SRect>{{24, 24, 32, 26}, {34, 24, 52, 26}}));
    // The target is a zero-based index into the bars, here the second.
    EXPECT_EQ(target, 1);
}

// Both scales must meet the same expected strings, as the drawing is compared in unscaled units.
INSTANTIATE_TEST_SUITE_P(Scales, TextInputDrawingScales, ::testing::Values(1.0, 1.5));

TEST_F(TextInputDrawing, LinesOutsideTheUpdateAreSkipped) {
    Set(u"a\nb\nc\nd");
    // Lines b (26 to 49) and c (49 to 72) meet the update from 30 to 50, c by a single pixel. Line
    // a ends at 26 and d starts at 72.
    const auto calls = Draw(0, SRect{0, 30, 200, 50});
    EXPECT_EQ(calls, (std::vector<std::string>{"DrawText 3 26 15 'b' 0 0 0 255", "DrawText 3 49 15 'c' 0 0 0 255"}));
}

TEST_F(TextInputDrawing, VerticalTextRunsRightToLeft) {
    input->SetFont(texttest::TestFont(true));
    Set(u"ab\ncd");
    input->SetSelection(SRange{1, 3});
    // Columns are one pitch wide and start at the right edge: 174 to 197, then 151 to 174. The
    // selected break extends the first bar down to 97.
    const std::vector<std::string> calls = {"F 174 13 197 97 160 200 255 255", "F 151 3 174 13 160 200 255 255",
                                            "DrawText 174 3 15 'ab' 0 0 0 255", "DrawText 151 3 15 'cd' 0 0 0 255"};
    EXPECT_EQ(Draw(), calls);
    // In vertical text x is measured leftwards from the text area's right edge, so it is negative:
    // -30 lies beyond the first 23 and hits the second column.
    EXPECT_EQ(input->HitTest(-5, 14), 1);
    EXPECT_EQ(input->HitTest(-30, 16), 5);
}

TEST_F(TextInputDrawing, AlignmentOffsetsAndTheEndAdjustedCaret) {
    Set(u"abcd", 1);
    input->SetAlignment(1);
    input->SetSelection(SRange{4, 0});
    input->SetCaretVisible(1);
    SPoint origin;
    input->GetLineOrigin(origin, 1);
    // Four letters take 40 of the 194 available, which leaves 154.
    EXPECT_EQ(origin, (SPoint{154, 0}));
    SRect caret, plain;
    input->GetCaretRect(caret);
    input->GetCaretRectNoAdjust(plain);
    // Unadjusted, the caret would lie just past the text area.
    EXPECT_EQ(plain, (SRect{0, 0, 0, 0}));
    // The end of the text is at 197, so the 2 wide caret is moved back to end there.
    EXPECT_EQ(caret, (SRect{195, 3, 197, 26}));
    // Centred text wider than the area starts at 0.
    Set(u"abcdefghijklmnopqrstuvwxyz", 1);
    input->SetAlignment(2);
    input->GetLineOrigin(origin, 1);
    EXPECT_EQ(origin, (SPoint{0, 0}));
}

TEST_F(TextInputDrawing, HitTestsByHalfCharacters) {
    Set(u"ab\u3042c\r\nxy");
    // Points are relative to the text area. The kana spans 20 to 40, so 29 falls before its middle
    // and 31 after it. Past the line's end the answer is 4, before CR LF; points above or below
    // take the first or last line.
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> cases = {
        {4, 5, 0},  {6, 5, 1},   {29, 5, 2},  {31, 5, 3},  {500, 5, 4}, {-4, 5, 0},
        {5, -30, 0}, {14, 30, 7}, {16, 300, 8}, {500, 300, 8}};
    for (const auto& [x, y, position] : cases) EXPECT_EQ(input->HitTest(x, y), position) << x << "," << y;
}

TEST_F(TextInputDrawing, SingleLineScrollsByPitchesPlusTheLead) {
    Set(u"abcdefghijklmnopqrstuvwxyz", 1);
    input->SetSelection(SRange{20, 0});
    input->ScrollToCaret();
    SPoint scroll;
    input->GetScrollPosition(scroll);
    // The caret box (200, 202) passes 194 by 8: 0 pitches plus the lead of 2 give 46.
    EXPECT_EQ(scroll, (SPoint{46, 0}));
    input->SetSelection(SRange{26, 0});
    input->ScrollToCaret();
    input->GetScrollPosition(scroll);
    // Clamped to the content with the caret's width: 262 - 194.
    EXPECT_EQ(scroll, (SPoint{68, 0}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Scrolled"), 3);
}

TEST_F(TextInputDrawing, RectanglesForTheOwner) {
    Set(u"abc\ndef");
    input->SetSelection(SRange{2, 3});
    std::vector<SRect> rects;
    input->GetSelectionRects(rects);
    EXPECT_EQ(rects, (std::vector<SRect>{{23, 3, 197, 26}, {3, 26, 13, 49}}));
    SRect lines;
    input->GetLinesRect(lines, SRange{5, 1});
    EXPECT_EQ(lines, (SRect{3, 26, 197, 49}));
    input->GetLinesRect(lines, SRange{1, 5});
    EXPECT_EQ(lines, (SRect{3, 3, 197, 49}));
    // A redraw of a range covers its paragraphs.
    root->Clear();
    input->InvalidateRange(SRange{5, 1});
    // The owner receives the second line's rectangle, {3, 26, 197, 49}, shifted by (10, 20).
    EXPECT_EQ(root->invalidated, (std::vector<SRect>{{13, 46, 207, 69}}));
}

TEST_F(TextInputDrawing, ANegativeLineSpacingKeepsThePitchPositive) {
    input->SetLineSpacing(-40);
    input->UpdateLinePitch();
    EXPECT_EQ(input->GetLinePitch(), 1);
    Set(u"a\nb");
    // At a pitch of 1, y = 5 lies below both lines and falls to the last, which starts at 2.
    EXPECT_EQ(input->HitTest(0, 5), 2);
}

TEST_F(TextInputDrawing, WheelAndPagesScrollByPitches) {
    Set(u"1\n2\n3\n4\n5\n6\n7\n8\n9");
    input->PageDown(0);
    SPoint scroll;
    input->GetScrollPosition(scroll);
    // Four whole lines fit in 94, and a page moves by three pitches, 69.
    EXPECT_EQ(scroll, (SPoint{0, 69}));
    input->ScrollLines(1);
    input->GetScrollPosition(scroll);
    EXPECT_EQ(scroll, (SPoint{0, 46}));
    // Positive counts scroll towards the start, negative ones towards the end. Nine lines on from
    // 46 would be 253, beyond the limit.
    input->ScrollLines(-9);
    input->GetScrollPosition(scroll);
    // 9 lines of 23 in 94: at most 113.
    EXPECT_EQ(scroll, (SPoint{0, 113}));
}

} // namespace
