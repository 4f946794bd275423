// The scroll view: bar placement, the clamped position and the one-bar rule against a model, content
// installation, wheel routing, pan, edge auto-scrolling and its drawing.
#include <random>

#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/ui/controls/ZTScrollBar.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/ScrollTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace scrolltest;

// Checks the scroll view's layout against a Python model, then its behaviour case by case. The
// model reads one line per case and prints the viewport, both bars, the visible size and the
// position; the C++ side writes the same fields in the same order, so the two compare as plain
// text. The fixture holds a 200 by 150 scroll view with a content view already installed. Tests
// that set a position set the content size first, because the position is clamped against the
// sizes in force at that moment.
const char* const kLayoutModel = R"(
import sys
for line in sys.stdin:
    W, H, placement, cw, ch, vw, vh, px, py = map(int, line.split())
    w = h = 12
    B = (0, 0, W, H)
    I = (1, 1, W - 1, H - 1)
    C = list(I)
    Hb = [I[0], B[3], I[2], B[3] + h]
    Vb = [B[2], I[1], B[2] + w, I[3]]
    if placement:
        if placement & 1:
            C[3] -= h; Hb[1] = I[3] - h; Hb[3] = I[3]
        elif placement & 2:
            C[1] += h; Hb[1] = I[1]; Hb[3] = I[1] + h
        Vb[1] = C[1]; Vb[3] = C[3]
        if placement & 4:
            C[2] -= w; Vb[0] = I[2] - w; Vb[2] = I[2]
        elif placement & 8:
            C[0] += w; Vb[0] = I[0]; Vb[2] = I[0] + w
        Hb[0] = C[0]; Hb[2] = C[2]
    hor = (placement & 3) != 0
    ver = (placement & 12) != 0
    # the viewport tracks its size into the visible size, then the content size comes
    vw, vh = C[2] - C[0], C[3] - C[1]
    if hor != ver:
        if hor: vh = ch
        else: vw = cw
    x = max(0, min(px, max(cw - vw, 0)))
    y = max(0, min(py, max(ch - vh, 0)))
    print(*C, *Hb, *Vb, vw, vh, x, y)
)";

// The views are released before the base class tears down, since that also switches the test clock
// off. The base SetUp has to run first for the same reason: it turns the clock on and prepares the
// place for the scroll view.
class ScrollViewTest : public ScrollTest {
protected:
    void SetUp() override {
        ScrollTest::SetUp();
        scroll = ZTScrollView::Create();
        Place(scroll, SRect{10, 10, 210, 160});
        content = ZTView::Create();
        content->SetIdentifier(7);
        ZTScrollView::SetContentView(scroll, content);
    }
    void TearDown() override {
        content.reset();
        scroll.reset();
        ScrollTest::TearDown();
    }
    SPoint Position() {
        SPoint p;
        ZTScrollView::GetScrollPosition(scroll, p);
        return p;
    }
    std::shared_ptr<ZTScrollView> scroll;
    std::shared_ptr<ZTView> content;
};

// Separates the numbers with single spaces, as Python's print does; another separator would make
// the model comparison fail.
std::string R(const SRect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom);
}

// In the model, placement bit 1 puts the horizontal bar at the bottom and 2 at the top, 4 puts the
// vertical bar at the right and 8 at the left; when both bits of a pair are set, 1 and 4 win. For
// 200 by 150 and placement 5, the one-pixel border leaves 1 1 199 149, and the 12-pixel bars cut
// the viewport to 1 1 187 137.
TEST_F(ScrollViewTest, PlacementSizesAndClampingFollowTheModel) {
    // The seed is fixed and mt19937 is fully specified, so the same 200 cases come up on each run.
    std::mt19937 random(56110);
    std::vector<std::string> input, mine;
    for (int i = 0; i < 200; ++i) {
        const int32_t W = 30 + int32_t(random() % 300), H = 30 + int32_t(random() % 300);
        const uint32_t placement = random() % 16;
        const int32_t cw = int32_t(random() % 800), ch = int32_t(random() % 800);
        // Positions run from -50 to 849 while content ends at 799, so both ends of the clamp are
        // exercised.
        const int32_t px = int32_t(random() % 900) - 50, py = int32_t(random() % 900) - 50;
        auto s = ZTScrollView::Create();
        s->SetFrame(SRect{0, 0, W, H});
        ZTScrollView::SetScrollBarPlacement(s, placement);
        ZTScrollView::SetContentSize(s, cw, ch);
        ZTScrollView::SetScrollPosition(s, px, py);
        SSize visible;
        ZTScrollView::GetVisibleSize(s, visible);
        SPoint p;
        ZTScrollView::GetScrollPosition(s, p);
        // The two zeros fill the model's visible-size fields, which it replaces with the
        // viewport's size.
        input.push_back(std::to_string(W) + " " + std::to_string(H) + " " + std::to_string(placement) + " " + std::to_string(cw) +
                        " " + std::to_string(ch) + " 0 0 " + std::to_string(px) + " " + std::to_string(py));
        mine.push_back(R(ZTScrollView::GetViewport(s)->GetFrame()) + " " + R(s->GetHorizontalBar()->GetFrame()) + " " +
                       R(s->GetVerticalBar()->GetFrame()) + " " + std::to_string(visible.width) + " " +
                       std::to_string(visible.height) + " " + std::to_string(p.x) + " " + std::to_string(p.y));
    }
    // One Python run handles all the cases, which is why input and results are gathered first.
    const auto model = testkit::RunPython(kLayoutModel, input);
    // Guards the loop below, which indexes both lists with the same i.
    ASSERT_EQ(model.size(), mine.size());
    // Counts each mismatch, while the loop prints the first five.
    int wrong = 0;
    for (size_t i = 0; i < mine.size(); ++i)
        if (model[i] != mine[i] && wrong++ < 5) ADD_FAILURE() << input[i] << ": " << mine[i] << " model " << model[i];
    EXPECT_EQ(wrong, 0);
}

TEST_F(ScrollViewTest, PositionsAreClampedByTheBarsAndEqualOnesChangeNothing) {
    ZTScrollView::SetScrollBarPlacement(scroll, 5);
    ZTScrollView::SetContentSize(scroll, 1000, 1000);
    ZTScrollView::SetVisibleSize(scroll, 200, 300);
    // The ranges are 1000 - 200 = 800 across and 1000 - 300 = 700 down, so -5 becomes 0 and 10000
    // becomes 700. The result 1 reports a change.
    EXPECT_EQ(ZTScrollView::SetScrollPosition(scroll, -5, 10000), 1u);
    EXPECT_EQ(Position(), (SPoint{0, 700}));
    EXPECT_EQ(ZTScrollView::SetScrollPosition(scroll, 0, 700), 0u);
    // The stored point stays (0, 700), yet the answer is 1: the comparison uses the point asked
    // for, before clamping.
    EXPECT_EQ(ZTScrollView::SetScrollPosition(scroll, -5, 10000), 1u) << "the clamped store differs from the asked point";
    EXPECT_EQ(ZTScrollBar::GetValue(scroll->GetVerticalBar()), 700);
    ZTScrollView::SetContentSize(scroll, 1000, 500);
    EXPECT_EQ(Position(), (SPoint{0, 200})) << "a shorter content pulls the position back";
}

TEST_F(ScrollViewTest, OnlyAVerticalBarMakesTheContentWidthVisible) {
    // Both vertical bits and no horizontal one. The visible width then follows the content width,
    // 500, which leaves a horizontal range of 0.
    ZTScrollView::SetScrollBarPlacement(scroll, 12);
    ZTScrollView::SetContentSize(scroll, 500, 2000);
    SSize visible;
    ZTScrollView::GetVisibleSize(scroll, visible);
    EXPECT_EQ(visible.width, 500);
    EXPECT_FALSE(ZTScrollView::IsHorizontallyScrollable(scroll));
    EXPECT_TRUE(ZTScrollView::IsVerticallyScrollable(scroll));
}

TEST_F(ScrollViewTest, ContentFillsTheViewportAndMovesBetweenScrollViews) {
    EXPECT_EQ(content->GetParent(), ZTScrollView::GetViewport(scroll));
    EXPECT_EQ(content->GetFrame(), ZTScrollView::GetViewport(scroll)->GetBounds());
    EXPECT_EQ(content->GetResizeFlags(), 15u);
    EXPECT_EQ(GetEnclosingScrollView(content), scroll);
    auto other = ZTScrollView::Create();
    Place(other, SRect{0, 200, 100, 300}, 3);
    // Installing the content in a second scroll view takes it out of the first, so a content view
    // has one enclosing scroll view at a time.
    ZTScrollView::SetContentView(other, content);
    EXPECT_EQ(ZTScrollView::GetContentView(scroll), nullptr);
    EXPECT_EQ(ZTScrollView::GetViewport(scroll)->GetSubviewCount(), 0u);
    EXPECT_EQ(GetEnclosingScrollView(content), other);
}

TEST_F(ScrollViewTest, AContentWhoseScrollViewIsGoneAnswersNothing) {
    auto lone = ZTView::Create();
    {
        // The scroll view dies at the end of this block while its content lives on; the calls
        // below must then fail quietly with false or 0.
        auto s = ZTScrollView::Create();
        ZTScrollView::SetContentView(s, lone);
        ZTScrollView::SetContentSize(s, 10, 10);
    }
    SPoint p{3, 3};
    EXPECT_FALSE(ContentGetScrollPosition(lone, p));
    EXPECT_EQ(ContentSetScrollPosition(lone, 1, 1), 0u);
    EXPECT_EQ(ContentGetScrollBarPlacement(lone), 0u);
}

TEST_F(ScrollViewTest, TheWheelGoesToTheScrollableBar) {
    ZTScrollView::SetScrollBarPlacement(scroll, 5);
    ZTScrollView::SetVerticalStep(scroll, 10);
    ZTScrollView::SetHorizontalStep(scroll, 10);
    // The viewport is 186 by 136, so a content 100 wide leaves the horizontal bar nothing to
    // scroll.
    ZTScrollView::SetContentSize(scroll, 100, 1000);
    ZTScrollView::SetScrollPosition(scroll, 0, 500);
    // Only the vertical bar scrolls; of 3 and -3 the tie takes the horizontal amount.
    Wheel(*scroll, 50, 50, 0, 3, -3);
    // The amount 3 times the step of 10 is taken off: 500 - 30 = 470. Taking -3 instead would have
    // given 530.
    EXPECT_EQ(Position(), (SPoint{0, 470}));
    Wheel(*scroll, 0, 50, 0, 0, 5);
    EXPECT_EQ(Position(), (SPoint{0, 470})) << "on the border: ignored";
    ZTScrollView::SetContentSize(scroll, 1000, 1000);
    Wheel(*scroll, 50, 50, 0, -2, 1);
    // With both bars scrollable each takes its own amount: 0 + 2 * 10 across and 470 - 10 down.
    EXPECT_EQ(Position(), (SPoint{20, 460}));
}

TEST_F(ScrollViewTest, PanMovesByTheDistanceBetweenTheGestureLocations) {
    ZTScrollView::SetScrollBarPlacement(scroll, 5);
    ZTScrollView::SetContentSize(scroll, 1000, 1000);
    ZTScrollView::SetScrollPosition(scroll, 100, 100);
    Pan(*scroll, PanBeganEvent, SPoint{50, 50});
    Pan(*scroll, PanChangedEvent, SPoint{40, 70}, SPoint{50, 50});
    // The start plus the distance: 100 + (40 - 50) = 90 and 100 + (70 - 50) = 120.
    EXPECT_EQ(Position(), (SPoint{90, 120}));
    Pan(*scroll, PanEndedEvent, SPoint{0, 0});
}

TEST_F(ScrollViewTest, DraggingIntoAnEdgeZoneAutoScrollsFasterWithDepth) {
    ZTScrollView::SetScrollBarPlacement(scroll, 5);
    ZTScrollView::SetContentSize(scroll, 1000, 1000);
    ZTScrollView::SetVerticalStep(scroll, 20);
    // Sends the drag to the content, not to the scroll view, which has to pick it up from there.
    // The x of 60 stays far from the left and right edges, so the horizontal step remains 0.
    auto drag = [&](uint32_t kind, int32_t windowY) {
        ZTDropTargetEventParameter p(kind);
        p.SetWindowLocation(SPointD{60, double(windowY)});
        ZTEvent event;
        p.WriteTo(event);
        content->DispatchEvent(event);
    };
    const SRect vp = ZTScrollView::GetViewport(scroll)->GetFrame();
    const int32_t bottom = 10 + vp.bottom;  // window y of the viewport's bottom edge
    drag(DragOverEvent, bottom - 5);
    // Here the step is 20 less the distance to the edge: 5 pixels away gives 15, and 2 pixels from
    // the top edge gives -18 further down.
    EXPECT_EQ(scroll->GetAutoScrollStep(), (SPoint{0, 15}));
    EXPECT_TRUE(scroll->HasTimer(1));
    RunTimer(*scroll, 1, 200);
    // Two ticks of 100 ms at 15 each.
    EXPECT_EQ(Position(), (SPoint{0, 30}));
    drag(DragOverEvent, bottom - 60);
    EXPECT_EQ(scroll->GetAutoScrollStep(), (SPoint{0, 0}));
    // Leaving the edge zone must stop the timer too, or the view would go on ticking with a zero
    // step.
    EXPECT_FALSE(scroll->HasTimer(1));
    drag(DragOverEvent, 10 + vp.top + 2);
    EXPECT_EQ(scroll->GetAutoScrollStep(), (SPoint{0, -18}));
    drag(DropEvent, 0);
    EXPECT_EQ(scroll->GetAutoScrollStep(), (SPoint{0, 0}));
}

TEST_F(ScrollViewTest, DrawsBorderCornerAndFades) {
    ZTScrollView::SetScrollBarPlacement(scroll, 0x15);
    ZTScrollView::SetContentSize(scroll, 1000, 1000);
    ZTScrollView::SetScrollPosition(scroll, 5, 0);
    const auto calls = DrawCalls(*scroll);
    std::string all;
    for (const auto& c : calls) all += c + "\n";
    EXPECT_NE(all.find("Bevel 0 0 200 150 1 0 90 109 191 255"), std::string::npos) << all;
    // The corner square between the two bars, starting where the viewport ends at 187 137.
    EXPECT_NE(all.find("Bevel 187 137 199 149 1 1 50 105 195 255"), std::string::npos) << all;
    // Five left fade lines (position 5) and twelve at the right and at the bottom.
    int lines = 0;
    for (const auto& c : calls) lines += c.rfind("L ", 0) == 0;
    // The fade grows with the hidden distance up to 12 lines: 5 at the left, none at the top where
    // the position is 0, 12 each at the right and bottom.
    EXPECT_EQ(lines, 5 + 12 + 12) << all;
}

} // namespace

namespace {

TEST_F(ScrollViewTest, AFocusedContentIsShownByTheFrame) {
    content->SetFocusAcceptance(1);
    root->focus = content.get();
    // Shared with the handler, so the value lives as long as either holds it. The -1 means that no
    // draw has reached the content.
    auto seen = std::make_shared<int32_t>(-1);
    auto c = content->GetEventSender().ConnectKind(
        [seen](ZTEvent& e) -> uint32_t {
            *seen = ZTDrawEventParameter(e).GetDrawFlags();
            return 0;
        },
        DrawEvent);
    controltest::ControlContext context;
    context.SetClipRect(SRect{0, 0, 400, 300});
    // The flag 0x100 goes in with 0x001, and the content must receive 0x001 alone; the border
    // takes palette entry 16 instead.
    const auto calls = DrawCalls(*scroll, 0x101, &context);
    EXPECT_EQ(calls.front(), "Bevel 0 0 200 150 1 0 " + controltest::Color(controltest::Entry(16)) + " 255");
    EXPECT_EQ(*seen, 1) << "the content draws without the focus flag";
    *seen = -1;
    DrawCalls(*scroll, 0x001, &context);
    EXPECT_EQ(*seen, 1);
    // A plain pointer to the content, cleared before the fixture releases that view.
    root->focus = nullptr;
    c.disconnect();
}

} // namespace
