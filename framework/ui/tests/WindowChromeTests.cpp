// The title bar and the frame pieces: hit codes over grids against a Python model, the button layouts,
// dragging and double clicks in a real window, and their drawing through the recording context.
#include <gtest/gtest.h>

#include <sstream>

#include <boost/rational.hpp>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/controls/ZTMenuButton.h"
#include "framework/ui/tests/SashTestKit.h"
#include "framework/ui/window/ZTWindowFrame.h"
#include "framework/ui/window/ZTWindowTitleBar.h"
#include "testkit/FullRecordingContext.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using sashtest::Mouse;

namespace {

// Tests the title bar and the frame pieces in three ways: hit codes point by point against a
// Python model, buttons and dragging through events, and drawing as a list of recorded calls.
// Answer and HitName turn a hit into the same short names the model prints, so both sides compare
// as strings. The drawing tests go through DrawOf, which sends a draw event with the colour table
// from Colors. Tests that replace the platform services, the screen scale or the font manager
// restore or delete them at their end, because these are shared by the whole process.
const char* HitName(int32_t code) {
    struct Row {
        const ZTIdentifier* id;
        const char* name;
    };
    // The rows hold addresses of the identifiers, so their values are read by Get at each lookup
    // and not when the table is built.
    static const Row rows[] = {
        {&HitCaption, "caption"},
        {&HitTopEdge, "top"},
        {&HitTopLeftCorner, "tl"},
        {&HitTopLeftTopArm, "tl-top"},
        {&HitTopLeftSideArm, "tl-side"},
        {&HitTopRightCorner, "tr"},
        {&HitTopRightTopArm, "tr-top"},
        {&HitTopRightSideArm, "tr-side"},
        {&HitLeftEdge, "left"},
        {&HitRightEdge, "right"},
        {&HitBottomEdge, "bottom"},
        {&HitBottomLeftCorner, "bl"},
        {&HitBottomLeftBottomArm, "bl-bottom"},
        {&HitBottomLeftSideArm, "bl-side"},
        {&HitBottomRightCorner, "br"},
        {&HitBottomRightBottomArm, "br-bottom"},
        {&HitBottomRightSideArm, "br-side"},
    };
    if (code == 0) return "none";
    for (const Row& row : rows)
        if (int32_t(row.id->Get()) == code) return row.name;
    // The model never prints "?", so a code missing from the table shows up as a mismatch.
    return "?";
}

// Keeps two results apart: "miss" when HitTest returns false, and "none" when it returns true but
// the code is 0. The code starts at 0, so a view that accepts the point without writing a code
// also gives "none".
std::string Answer(ZTView& view, const SPoint& p) {
    int32_t code = 0;
    if (!view.HitTest(code, p)) return "miss";
    return HitName(code);
}

// The hit codes of the frame pieces and the title bar, written from their description.
const char* kHitModel = R"PY(
import sys

def frame(mode, side, corner, c, h, L, T, R, B, a, v, x, y):
    if not (L <= x < R and T <= y < B):
        return "miss"
    if mode == 1:
        return "caption" if h > 0 and corner == 4 and side in (1, 3) else "none"
    if mode != 2:
        return "none"
    if corner == 1:
        return {1: "left", 3: "right", 2: "top", 4: "bottom"}[side]
    if side == 1:
        if corner == 4:
            if y < T + c: return "tl"
            if y < T + v: return "tl-side"
        elif y < T + v - c:
            return "tl-side"
        return "left" if y <= B + c - v else "bl-side"
    if side == 3:
        if corner == 4:
            if y < T + c: return "tr"
            if y < T + v: return "tr-side"
            return "right" if y <= B + c - v else "br-side"
        if y < T + v - c: return "tr-side"
        return "br-side" if y > B + c - v else "right"
    p = "t" if side == 2 else "b"
    arm = "-top" if side == 2 else "-bottom"
    if corner in (2, 4):
        if x < L + c: return p + "l"
        if x < L + a: return p + "l" + arm
    if corner in (3, 4):
        if x > R - c: return p + "r"
        if x > R - a: return p + "r" + arm
    return "top" if side == 2 else "bottom"

def bar(r, L, T, R, B, a, x, y):
    if not (L <= x < R and T <= y < B):
        return "miss"
    if y < T + r:
        if x < L + r: return "tl"
        if x < L + a: return "tl-top"
        if x > R - r: return "tr"
        if x > R - a: return "tr-top"
        return "top"
    return "caption"

for line in sys.stdin:
    f = line.split()
    n = [int(v) for v in f[1:]]
    print(frame(*n) if f[0] == "frame" else bar(*n))
)PY";

class WindowChrome : public sashtest::SashTest {
protected:
    // Every piece and bar configuration over a grid reaching one unit past its bounds.
    void CompareHitsWithModel() {
        // The arm lengths are read on each call and passed to the model, which does no scaling
        // itself. The same comparison therefore works at another scale, where 20 may become 30.
        const int32_t a = ScaleX(20), v = ScaleY(20);
        // The two lists grow together, so index i is the same point in both, and a single Python
        // run can answer all the points.
        std::vector<std::string> lines, got;
        for (int32_t mode : {1, 2, 3})
            for (int32_t side : {1, 2, 3, 4})
                for (int32_t corner : {1, 2, 3, 4})
                    for (int32_t c : {1, 5})
                        for (int32_t h : {0, 24}) {
                            auto piece = ZTWindowFrame::Create(mode, side, corner);
                            const bool vertical = side == 1 || side == 3;
                            // The lengths leave a plain middle between the two arms. With arms of
                            // 30, as at scale 3/2, a side of 70 still has at least 10 units that
                            // belong to neither end.
                            piece->SetFrame(vertical ? SRect{0, 0, c, 70} : SRect{0, 0, 90, c});
                            piece->SetThickness(c);
                            piece->SetTitleHeight(h);
                            const SRect b = piece->GetBounds();
                            // Bounds are half-open, so y == bottom is already outside and must
                            // miss, just like top - 1. A piece 70 high is probed from -1 to 70.
                            for (int32_t y = b.top - 1; y <= b.bottom; ++y)
                                for (int32_t x = b.left - 1; x <= b.right; ++x) {
                                    std::ostringstream s;
                                    s << "frame " << mode << ' ' << side << ' ' << corner << ' ' << c << ' ' << h << ' '
                                      << b.left << ' ' << b.top << ' ' << b.right << ' ' << b.bottom << ' ' << a << ' '
                                      << v << ' ' << x << ' ' << y;
                                    lines.push_back(s.str());
                                    got.push_back(Answer(*piece, SPoint{x, y}));
                                }
                        }
        // A border of 0 makes the whole bar caption, while 5 and 12 give it a top strip with
        // corners and arms.
        for (int32_t r : {0, 5, 12}) {
            auto bar = ZTWindowTitleBar::Create();
            bar->SetFrame(SRect{0, 0, 100, 24});
            bar->SetResizeBorder(r);
            for (int32_t y = -1; y <= 24; ++y)
                for (int32_t x = -1; x <= 100; ++x) {
                    std::ostringstream s;
                    s << "bar " << r << " 0 0 100 24 " << a << ' ' << x << ' ' << y;
                    lines.push_back(s.str());
                    got.push_back(Answer(*bar, SPoint{x, y}));
                }
        }
        const auto expected = testkit::RunPython(kHitModel, lines);
        // The loop below indexes expected by the size of got, so the sizes must match first. A
        // failed assert returns from this helper only, and the calling test goes on.
        ASSERT_EQ(expected.size(), got.size());
        int failures = 0;
        // Stops after ten reports, because one boundary that is off by one can fail at a great
        // many grid points.
        for (size_t i = 0; i < got.size() && failures < 10; ++i)
            if (got[i] != expected[i]) {
                ADD_FAILURE() << lines[i] << ": " << got[i] << " (model " << expected[i] << ")";
                ++failures;
            }
    }
};

} // namespace

TEST_F(WindowChrome, HitCodesOfFramePiecesAndTitleBarsFollowTheModel) {
    CompareHitsWithModel();
    // The described cases.
    auto left = ZTWindowFrame::Create(2, 1, 4);
    // With a thickness of 5 and an arm of 20, the 200 units split into the corner below y 5, its
    // side arm below 20, the plain edge up to 200 + 5 - 20 = 185, and the lower side arm after
    // that. The points 3, 10, 100 and 190 take one from each.
    left->SetFrame(SRect{0, 0, 5, 200});
    left->SetThickness(5);
    EXPECT_STREQ(Answer(*left, SPoint{2, 3}).c_str(), "tl");
    EXPECT_STREQ(Answer(*left, SPoint{2, 10}).c_str(), "tl-side");
    EXPECT_STREQ(Answer(*left, SPoint{2, 100}).c_str(), "left");
    EXPECT_STREQ(Answer(*left, SPoint{2, 190}).c_str(), "bl-side");
    auto bar = ZTWindowTitleBar::Create();
    bar->SetFrame(SRect{0, 0, 200, 24});
    bar->SetResizeBorder(5);
    // The point lies in the border strip (3 < 5), past the corner (10 >= 5) and still within the
    // arm. Without a border even row 0 is caption, as the next check shows.
    EXPECT_EQ(Answer(*bar, SPoint{10, 3}), "tl-top");
    bar->SetResizeBorder(0);
    EXPECT_EQ(Answer(*bar, SPoint{10, 0}), "caption");
}

TEST_F(WindowChrome, HitCodesAtOneAndAHalfScaleFollowTheModel) {
    // A full copy is kept, so that the end of the test can put back every service and not only the
    // two replaced here.
    const SPlatformServices saved = GetPlatformServices();
    SPlatformServices services = saved;
    services.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(3, 2); };
    services.getSystemFontPoints = [](int32_t) { return 9.0; };
    SetPlatformServices(services);
    ResetScreenScaleForTesting();
    // Proves that the new factor took effect: 20 * 3 / 2 = 30. Without this check the comparison
    // could pass while merely repeating the run at the ordinary scale.
    EXPECT_EQ(ScaleX(20), 30);
    CompareHitsWithModel();
    // Reached even when the comparison fails, since its assert leaves only the helper. The
    // services go back before the scale is reset, in the same order as above.
    SetPlatformServices(saved);
    ResetScreenScaleForTesting();
}

TEST_F(WindowChrome, FramePiecesKeepToTheirSidesAndTheFreeFormsCheckTheClass) {
    // Each value is 15 with one different bit cleared: 11 lacks 4, 7 lacks 8, 14 lacks 1 and 13
    // lacks 2. Sides count from 1, so entry 0 only fills the gap.
    const uint32_t flags[] = {0, 11, 7, 14, 13};
    for (int32_t side = 1; side <= 4; ++side) EXPECT_EQ(ZTWindowFrame::Create(2, side, 4)->GetResizeFlags(), flags[side]);
    auto piece = ZTWindowFrame::Create(2, 1, 4);
    EXPECT_TRUE(piece->IsEnabled());
    // The free functions return 1 when the view is of the class they need and 0 otherwise, which
    // covers both a plain view and a null one below.
    EXPECT_EQ(SetThickness(piece, 7), 1);
    EXPECT_EQ(SetTitleHeight(piece, 18), 1);
    EXPECT_EQ(piece->GetThickness(), 7);
    EXPECT_EQ(piece->GetTitleHeight(), 18);
    auto plain = ZTView::Create();
    EXPECT_EQ(SetThickness(plain, 7), 0);
    EXPECT_EQ(SetTitleHeight(nullptr, 7), 0);
    EXPECT_EQ(SetTitleBarButtons(plain, 1), 0);
    // A new title bar also reports 0, so this result alone does not tell a view of another class
    // from a bar without buttons.
    EXPECT_EQ(GetTitleBarButtons(plain), 0u);
}

namespace {

struct ButtonState {
    bool shown, enabled;
    SRect frame;
};

ButtonState StateOf(const std::shared_ptr<ZTView>& button) {
    return ButtonState{button->IsVisible(), button->IsEnabled(), button->GetFrame()};
}

// A hidden button becomes "-" whatever its frame and enabled state hold, so the rows make no
// demand on values that have no visible effect.
std::string Describe(const ButtonState& s) {
    if (!s.shown) return "-";
    std::ostringstream out;
    out << (s.enabled ? "on " : "off ") << s.frame.left << ',' << s.frame.top << ',' << s.frame.right << ','
        << s.frame.bottom;
    return out.str();
}

} // namespace

TEST_F(WindowChrome, ButtonsShowAndLineUpByTheirFlags) {
    auto bar = ZTWindowTitleBar::Create();
    bar->SetFrame(SRect{0, 0, 200, 24});
    EXPECT_EQ(bar->GetButtons(), 0u);
    // All four buttons exist from the start and are merely hidden, so the getters can be used
    // before any flags are set.
    for (const auto& b : {bar->GetCloseButton(), bar->GetMaximizeButton(), bar->GetMinimizeButton(), bar->GetMenuButton()})
        EXPECT_FALSE(b->IsVisible());
    // Without 0x8 the buttons are 18 wide and line up from the right edge: close at 182, maximize
    // at 164, minimize at 146. Either 0x2 or 0x4 brings up all three, with the ones not asked for
    // disabled. With 0x8 they are 15 wide and those not asked for are left out, so maximize alone
    // takes the place of close at 185.
    struct Row {
        uint32_t flags;
        const char *close, *maximize, *minimize, *menu;
    } rows[] = {
        {0x1, "on 182,3,200,21", "-", "-", "-"},
        {0x4, "off 182,3,200,21", "on 164,3,182,21", "off 146,3,164,21", "-"},
        {0x2 | 0x1, "on 182,3,200,21", "off 164,3,182,21", "on 146,3,164,21", "-"},
        {0x7 | 0x10, "on 182,3,200,21", "on 164,3,182,21", "on 146,3,164,21", "on 1,3,19,21"},
        {0x8 | 0x1, "on 185,2,200,17", "-", "-", "-"},
        {0x8 | 0x4, "-", "on 185,2,200,17", "-", "-"},
        {0x8 | 0x2 | 0x1, "on 185,2,200,17", "-", "on 170,2,185,17", "-"},
    };
    // One bar goes through all the rows, so each row also checks that nothing shown or disabled by
    // the row before is left over.
    for (const Row& row : rows) {
        bar->SetButtons(row.flags);
        EXPECT_EQ(Describe(StateOf(bar->GetCloseButton())), row.close) << row.flags;
        EXPECT_EQ(Describe(StateOf(bar->GetMaximizeButton())), row.maximize) << row.flags;
        EXPECT_EQ(Describe(StateOf(bar->GetMinimizeButton())), row.minimize) << row.flags;
        EXPECT_EQ(Describe(StateOf(bar->GetMenuButton())), row.menu) << row.flags;
    }
    // The preferred size of an empty title in small style with close and minimize: 15 + 1 for minimize,
    // 15 + 3 for close, at least 19 high.
    SSize size{1, 1};
    // The bar still carries the flags of the last row, 0x8 | 0x2 | 0x1, and the expected 34 = 16 +
    // 18 depends on that. The size starts as 1 by 1 so that an untouched value would be noticed.
    EXPECT_TRUE(bar->GetPreferredSize(size));
    ASSERT_TRUE(bar->GetTitleImage());
    EXPECT_EQ(bar->GetTitleImage()->GetWidth(), 0);
    EXPECT_EQ(size, (SSize{34, 19}));
    bar->SetButtons(0x7 | 0x10);
    EXPECT_TRUE(bar->GetPreferredSize(size));
    // The title is still empty, so the whole width of 78 belongs to the buttons and the space
    // around them.
    EXPECT_EQ(size, (SSize{19 + 21 + 18 + 1 + 19, 24}));
}

namespace {

// Opens a real window and keeps its title bar in bar_. Mouse events are sent to the window and not
// to the bar, so they take the usual route through the frame view and its mouse capture.
class TitleBarInWindow : public WindowChrome {
protected:
    std::shared_ptr<ZTWindow> OpenWithCaption(uint32_t style, uint32_t options = 0) {
        auto window = Shown(1, style, 1, options, SRect{300, 300, 700, 600});
        // Replaced at each opening, so bar_ always belongs to the window opened last.
        bar_ = window->GetTitleBarView();
        return window;
    }
    // A point of the bar's caption, in window coordinates.
    SPoint CaptionPoint() const {
        const SRect f = bar_->GetFrame();
        return SPoint{f.left + 60, f.top + 14};
    }
    SRect PlatformRect(const std::shared_ptr<ZTWindow>& window) {
        RECT r;
        // Asks the system for the window's rectangle in screen coordinates, so the tests see where
        // the window really is and not what the framework has noted.
        GetWindowRect(window->GetPlatformWindow()->handle, &r);
        return SRect{r.left, r.top, r.right, r.bottom};
    }
    // Sends a button press and one move by dx and dy, but no release. The caller has to end the
    // gesture with a button up or a capture loss before starting another.
    void Press(const std::shared_ptr<ZTWindow>& window, const SPoint& p, int32_t dx, int32_t dy, int32_t modifiers = 0) {
        Send(window, Mouse(LeftButtonDownEvent, p.x, p.y, modifiers));
        Send(window, Mouse(MouseMovedEvent, p.x + dx, p.y + dy, modifiers));
    }
    std::shared_ptr<ZTWindowTitleBar> bar_;
};

} // namespace

TEST_F(TitleBarInWindow, APressMovedFifteenPixelsDragsTheWindowAndLessDoesNot) {
    auto window = OpenWithCaption(0x16);
    ASSERT_TRUE(bar_);
    const SRect start = PlatformRect(window);
    const SPoint p = CaptionPoint();
    // The distance is measured in a straight line. A move of 10 and 10 is about 14.1 long and
    // stays a pending press, although the two add up to 20; the later 9 and 12 is exactly 15 and
    // starts the drag.
    Press(window, p, 10, 10);
    EXPECT_TRUE(bar_->IsPressPending());
    EXPECT_EQ(PlatformRect(window), start);
    Send(window, Mouse(LeftButtonUpEvent, p.x + 10, p.y + 10));
    EXPECT_FALSE(bar_->IsPressPending());
    // The release must give up the capture as well, or later mouse events would still go to the
    // bar.
    EXPECT_EQ(window->GetFrameView()->GetMouseCaptureView(), nullptr);
    Press(window, p, 9, 12);
    EXPECT_TRUE(bar_->IsDragging());
    SRect moved = start;
    // The window follows the whole movement from the press point, including the pixels used up in
    // reaching the threshold.
    moved.Offset(9, 12);
    EXPECT_EQ(PlatformRect(window), moved);
    // The capture loss ends the drag.
    Send(window, Mouse(MouseCaptureLostEvent, 0, 0));
    EXPECT_FALSE(bar_->IsDragging());
}

TEST_F(TitleBarInWindow, AHandlerOfTheDragNotificationTakesTheMoveOver) {
    auto window = OpenWithCaption(0x16);
    SWindowTitleBarDragInfo seen;
    // The connection is declared after seen and so is destroyed before it, which means the handler
    // cannot run with a dangling reference. It returns 1 only if the drag information could be
    // read.
    boost::signals2::scoped_connection c = bar_->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t { return GetTitleBarDragInfo(e, seen) ? 1 : 0; }, TitleBarDragEvent);
    const SRect start = PlatformRect(window);
    const SPoint p = CaptionPoint();
    // A move of 15 to the side just reaches the threshold, and the modifier value 2 must come back
    // in the drag information.
    Press(window, p, 15, 0, 2);
    EXPECT_EQ(PlatformRect(window), start);
    EXPECT_FALSE(bar_->IsDragging());
    EXPECT_EQ(seen.window, window);
    EXPECT_EQ(seen.currentPoint.x - seen.pressPoint.x, 15);
    EXPECT_EQ(seen.modifiers, 2);
}

TEST_F(TitleBarInWindow, AMoveKeepsTheTitleBarOnTheWorkAreaWithOrWithoutSnapping) {
    auto window = OpenWithCaption(0x16, kWindowOptionMovesItself);
    EXPECT_EQ(bar_->GetOptions(), uint32_t(ZTWindowTitleBar::kSnapWhileMoving));
    const SRect start = PlatformRect(window);
    const SPoint p = CaptionPoint();
    // A move adjusts no edge; with Control or without, the window lands 4 pixels off the work area's edge.
    for (int32_t modifiers : {0, 4}) {
        // Each pass starts from the same place, because the movement below is worked out from
        // start.
        window->SetFrame(start);
        // The movement is chosen to bring the left edge to 4 wherever the window started: from 300
        // it is -296.
        Press(window, p, -start.left + 4, 20, modifiers);
        EXPECT_EQ(PlatformRect(window).left, 4) << modifiers;
        // Ends the drag, so that the next pass begins with a fresh press.
        Send(window, Mouse(LeftButtonUpEvent, 0, 0));
    }
    // Dragged above the work area, the window is shifted down until its title bar is on it.
    window->SetFrame(start);
    // Unadjusted, this move would put the top at -100.
    Press(window, p, 0, -start.top - 100);
    EXPECT_EQ(PlatformRect(window).top, 0);
}

TEST_F(TitleBarInWindow, DoubleClicksMaximizeOrMinimizeByTheButtons) {
    struct Row {
        uint32_t style;
        const char* expected;
    } rows[] = {
        {0x16 | 0x40, "maximize"},
        {0x16 | 0x20, "minimize"},
        {0x16, "press"},
    };
    for (const Row& row : rows) {
        auto window = OpenWithCaption(row.style);
        // Starts as "press" and changes only when one of the two commands arrives. A double click
        // that sends neither has to act as an ordinary press, which the pending check below
        // confirms.
        std::string sent = "press";
        boost::signals2::scoped_connection c = window->GetEventSender().ConnectKind(
            [&](ZTEvent& e) -> uint32_t {
                const uint32_t id = ZTCommandEventParameter(e).GetCommand();
                if (id == WindowMaximizeCommand.Get()) sent = "maximize";
                if (id == WindowMinimizeCommand.Get()) sent = "minimize";
                return 1;
            },
            CommandExecuteEvent);
        const SPoint p = CaptionPoint();
        Send(window, Mouse(LeftButtonDoubleClickEvent, p.x, p.y));
        EXPECT_EQ(sent, row.expected) << row.style;
        EXPECT_EQ(bar_->IsPressPending(), sent == "press") << row.style;
        // Releases the press that the last row leaves pending, before its window and connection go
        // out of scope.
        Send(window, Mouse(LeftButtonUpEvent, p.x, p.y));
    }
}

namespace {

// The entries used have distinct colours, so a recorded colour tells which entry it came from. The
// tests take 2 as the title text, 3 as the bar's background, 4 as the frame, and 5 and 6 as the
// pair lent to the buttons. Each call builds a new table, so one test's changes cannot reach
// another.
std::shared_ptr<std::vector<ZTRGBColor>> Colors() {
    auto colors = std::make_shared<std::vector<ZTRGBColor>>(8);
    (*colors)[2] = ZTRGBColor(uint8_t(250), uint8_t(250), uint8_t(240));
    (*colors)[3] = ZTRGBColor(uint8_t(40), uint8_t(80), uint8_t(160));
    (*colors)[4] = ZTRGBColor(uint8_t(120), uint8_t(120), uint8_t(130));
    (*colors)[5] = ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3));
    (*colors)[6] = ZTRGBColor(uint8_t(4), uint8_t(5), uint8_t(6));
    return colors;
}

std::vector<std::string> DrawOf(ZTView& view, bool active, std::shared_ptr<std::vector<ZTRGBColor>> colors = Colors()) {
    auto context = std::make_shared<testkit::FullRecordingContext>();
    context->SetClipRect(view.GetBounds());
    // Setting the clip is itself a recorded call, so the list is emptied to leave only what the
    // view draws.
    context->calls.clear();
    ZTDrawEventParameter draw(DrawEvent);
    draw.SetGraphicContext(context);
    draw.SetUpdateRect(view.GetBounds());
    draw.SetDrawFlags(active ? 1 : 0);
    draw.SetColorTable(colors);
    ZTEvent event;
    // The parameter has to be written into the event before dispatch, since the view receives only
    // the event. No window is needed.
    draw.WriteTo(event);
    view.DispatchEvent(event);
    return context->calls;
}

std::string Rgb(const ZTRGBColor& c) {
    return std::to_string(c.GetRed8()) + " " + std::to_string(c.GetGreen8()) + " " + std::to_string(c.GetBlue8());
}

} // namespace

TEST_F(WindowChrome, FramePiecesDrawTheirSideOfTheRing) {
    const ZTRGBColor frameColor = (*Colors())[4];
    ZTRGBColor inactive;
    // The expected colour comes from the same conversion, so the rows check that an inactive piece
    // uses it and not what numbers it yields.
    GetInactiveColor(inactive, frameColor);
    // The bevel is drawn on a rectangle twice the thickness across, which runs past the piece at
    // an end without a corner of its own. For the first row that is 0 0 10 65 on a piece 5 by 60.
    // With a title height of 24 the gradient covers the top 24 units and the clip starts at 12,
    // half of it. The piece of thickness 2 gets no fill.
    struct Row {
        int32_t side, corner, c, h;
        bool active;
        std::vector<std::string> expected;
    } rows[] = {
        {1, 4, 5, 24, true,
         {"F 0 0 5 60 " + Rgb(frameColor) + " 255", "DrawGradientBox 0 0 11 24 0 1 1", "SetClipRect 0 12 5 60",
          "DrawFadingBevel 0 0 10 65 5 1 1", "FrameRect 0 0 10 65 1", "SetOrigin 0 0", "SetClipRect 0 0 5 60"}},
        {1, 4, 2, 0, false, {"DrawFadingBevel 0 -2 4 62 2 1 0", "FrameRect 0 -2 4 62 1"}},
        {3, 4, 3, 24, false, {"F 0 0 3 60 " + Rgb(inactive) + " 255", "DrawFadingBevel -3 0 3 63 3 1 0", "FrameRect -3 0 3 63 1"}},
        {3, 4, 5, 0, true, {"F 0 0 5 60 " + Rgb(frameColor) + " 255", "DrawFadingBevel -5 -5 5 65 5 1 1", "FrameRect -5 -5 5 65 1"}},
        {2, 2, 5, 0, true, {"F 0 0 60 5 " + Rgb(frameColor) + " 255", "DrawFadingBevel 0 0 65 10 5 1 1", "FrameRect 0 0 65 10 1"}},
        {4, 3, 5, 0, true, {"F 0 0 60 5 " + Rgb(frameColor) + " 255", "DrawFadingBevel -5 -5 60 5 5 1 1", "FrameRect -5 -5 60 5 1"}},
    };
    for (const Row& row : rows) {
        auto piece = ZTWindowFrame::Create(2, row.side, row.corner);
        const bool vertical = row.side == 1 || row.side == 3;
        piece->SetFrame(vertical ? SRect{0, 0, row.c, 60} : SRect{0, 0, 60, row.c});
        piece->SetThickness(row.c);
        piece->SetTitleHeight(row.h);
        std::vector<std::string> calls = DrawOf(*piece, row.active);
        // The children's pass restores the origin and clip at its end.
        while (!row.expected.empty() && calls.size() > row.expected.size()) calls.pop_back();
        // Only calls after the expected ones are dropped, so a missing, changed or reordered call
        // still fails.
        EXPECT_EQ(calls, row.expected) << row.side << " " << row.corner << " " << row.c;
    }
}

TEST_F(WindowChrome, TheTitleBarFillsItsBandAndLendsItsColoursToItsButtons) {
    auto bar = ZTWindowTitleBar::Create();
    bar->SetFrame(SRect{0, 0, 200, 24});
    bar->SetButtons(0x1);
    bar->SetResizeBorder(5);
    std::vector<ZTRGBColor> buttonColors;
    // The close button's own draw event is the moment when the lent colours can be seen, because
    // the bar restores the entries afterwards.
    boost::signals2::scoped_connection c = bar->GetCloseButton()->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            const ZTDrawEventParameter draw(e);
            buttonColors = {draw.GetColor(6), draw.GetColor(5)};
            return 1;
        },
        DrawEvent);
    // The test keeps this table instead of using DrawOf's default, so that it can look at entries
    // 5 and 6 after the drawing.
    auto colors = Colors();
    const auto calls = DrawOf(*bar, false, colors);
    ASSERT_FALSE(calls.empty());
    // The gradient reaches one unit past the bar on both sides, from -1 to 201 for a width of 200.
    EXPECT_EQ(calls.front(), "DrawGradientBox -1 0 201 24 0 0 1");
    ZTRGBColor text, background;
    // The bar was drawn inactive, so the buttons must get the converted forms of entries 2 and 3
    // and not the plain colours.
    GetInactiveColor(text, (*Colors())[2]);
    GetInactiveColor(background, (*Colors())[3]);
    ASSERT_EQ(buttonColors.size(), 2u);
    EXPECT_EQ(Rgb(buttonColors[0]), Rgb(text));
    EXPECT_EQ(Rgb(buttonColors[1]), Rgb(background));
    // Put back after the children drew.
    EXPECT_EQ(Rgb((*colors)[6]), "4 5 6");
    EXPECT_EQ(Rgb((*colors)[5]), "1 2 3");
}

TEST_F(WindowChrome, TheTitleIsDrawnCentredOrBesideTheButtonsInTheTextColour) {
    // The title image needs fonts, so the manager must exist before the bar is drawn.
    CreateFontManager();
    auto bar = ZTWindowTitleBar::Create();
    bar->SetFrame(SRect{0, 0, 300, 24});
    bar->SetButtons(0x7);
    bar->SetTitle(ZTString("Title"));
    auto calls = DrawOf(*bar, true);
    ASSERT_TRUE(bar->GetTitleImage());
    const int32_t w = bar->GetTitleImage()->GetWidth(), h = bar->GetTitleImage()->GetHeight();
    ASSERT_GT(w, 0);
    std::string mask;
    for (const auto& call : calls)
        if (call.rfind("M ", 0) == 0) mask = call;
    // Centred between reservations of 54 on both sides, in the active text colour.
    const int32_t top = (24 - h) > 0 ? (24 - h + 1) / 2 : 0;
    // Three buttons of 18 make the 54, kept free on both sides so that the title is centred in the
    // bar. An image 40 wide would start at 54 + (300 - 108 - 40) / 2 = 130.
    const int32_t left = 54 + (300 - 108 - w) / 2;
    // The search starts at 2 to skip the blank after "M", so the part compared is the call's name
    // and its left position.
    EXPECT_EQ(mask.substr(0, mask.find(' ', 2)), "M " + std::to_string(left)) << mask;
    EXPECT_NE(mask.find(" " + std::to_string(top) + " "), std::string::npos) << mask;
    EXPECT_NE(mask.find("250 250 240 255"), std::string::npos) << mask;
    // Too wide for the space between the buttons: left-aligned and cut.
    bar->SetFrame(SRect{0, 0, 54 + w - 4, 24});
    // The new width leaves w - 4 units beside the buttons, 4 fewer than the title needs.
    calls = DrawOf(*bar, true);
    // Cleared so that a second drawing without a title cannot pass on the first one's call.
    mask.clear();
    for (const auto& call : calls)
        if (call.rfind("M ", 0) == 0) mask = call;
    EXPECT_EQ(mask.substr(0, 4), "M 0 ") << mask;
    // The registered title font of scale 1 is made from the interface font.
    EXPECT_TRUE(HasFont(FontIdTitle));
    DeleteFontManager();
}

TEST_F(WindowChrome, TheWindowMenuIsAskedOfTheHandlersOfTheBar) {
    auto bar = ZTWindowTitleBar::Create();
    bar->SetButtons(0x10);
    auto button = std::dynamic_pointer_cast<ZTMenuButton>(bar->GetMenuButton());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetButtonStyle(), 5);
    auto stored = std::make_shared<ZTMenu>();
    SetMenuButtonMenu(button, stored);
    // With no handler connected yet, the button falls back on the menu stored in it.
    EXPECT_EQ(button->GetMenuToShow(), stored);
    auto answered = std::make_shared<ZTMenu>();
    // The handler sits on the bar and not on the button, so the button's question has to reach its
    // parent's handlers.
    boost::signals2::scoped_connection c = bar->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            ZTMenuEventParameter menu(e);
            menu.SetMenu(answered);
            // SetMenu changes only the local parameter; writing it back into the event is what
            // carries the answer to the button.
            menu.WriteTo(e);
            return 1;
        },
        kEventMenuQuery);
    // The handler's answer wins over the stored menu, which is still set.
    EXPECT_EQ(button->GetMenuToShow(), answered);
    // A parameter of another kind keeps no kind and stores nothing.
    ZTMenuEventParameter other(DrawEvent);
    EXPECT_EQ(other.GetKind(), 0u);
}
