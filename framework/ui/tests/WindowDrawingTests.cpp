// Drawing a window through its back buffer: the invalid list, the draw state flags, the background fill,
// views with surfaces of their own, the presented pixels against a numpy model, the interface colour
// schemes and, under a private Xvfb, the real screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <sstream>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/graphics/ZTColorConversion.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/tests/ColorConversionOracle.h"
#include "framework/platform/PlatformNotificationWin.h"
#include "framework/ui/app/ZTInterfaceColorScheme.h"
#include "framework/ui/color/ZTPopupSliderView.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "framework/ui/tests/WindowDrawTestKit.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindowTitleBar.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"
#include "testkit/RecordingGraphicContext.h"
#include "testkit/ViewCostTable.h"
#include "win32compat/testing/TestSurface.h"

using namespace Zantor;
using Legacy::SPlatformNotification;
namespace ti = w32c::testinput;
namespace ts = w32c::testsurface;

namespace {

using drawtest::Rgb;
using drawtest::SolidView;
using drawtest::WindowDrawing;

// The window is settled first so that the list starts empty. The test then feeds rectangles one at
// a time and checks the list after each kind: contained, outside, empty, clipped and containing.
// The steps build on one another, so reordering them changes the expected counts.
TEST_F(WindowDrawing, InvalidationKeepsNoRectangleInsideAnother) {
    auto window = Open();
    Settle();
    ASSERT_TRUE(window->GetInvalidRects().empty());
    window->Invalidate(SRect{10, 10, 50, 50});
    window->Invalidate(SRect{20, 20, 30, 30});
    EXPECT_EQ(window->GetInvalidRects(), std::vector<SRect>{SRect({10, 10, 50, 50})}) << "contained: unchanged";
    window->Invalidate(SRect{100, 10, 120, 30});
    // This one lies wholly left of and above the window, and the next has left equal to right (40
    // and 40), so it covers no pixel. The list stays at the 10,10 rectangle and the 100,10 one.
    window->Invalidate(SRect{-50, -50, -10, -10});
    window->Invalidate(SRect{40, 40, 40, 80});
    EXPECT_EQ(window->GetInvalidRects().size(), 2u) << "outside and empty rectangles add nothing";
    const int32_t bottom = window->GetFrameView()->GetBounds().bottom;
    // The left edge goes from -20 to 0 and the lower edge is cut back by 50, which leaves a strip
    // 30 wide and 10 high. The list now holds three rectangles.
    window->Invalidate(SRect{-20, bottom - 10, 30, bottom + 50});
    EXPECT_EQ(window->GetInvalidRects().back(), SRect({0, bottom - 10, 30, bottom})) << "clipped to the bounds";
    // 10,10,50,50 and 100,10,120,30 both fit inside 0,0,130,60, while the strip at the bottom edge
    // does not. Three entries less two, plus the new one, gives 2.
    window->Invalidate(SRect{0, 0, 130, 60});
    ASSERT_EQ(window->GetInvalidRects().size(), 2u) << "the containing rectangle replaces the two inside it";
    window->Invalidate(window->GetFrameView()->GetBounds());
    EXPECT_EQ(window->GetInvalidRects(), std::vector<SRect>{window->GetFrameView()->GetBounds()});
    window->Update();
    EXPECT_TRUE(window->GetInvalidRects().empty()) << "the draw request takes the list";
}

// Cost is counted in draws rather than measured in time, so the result does not depend on the
// speed of the machine. If every leaf kept its own list entry, the grid would be passed over once
// per leaf and the work would grow with the square of the count.
TEST_F(WindowDrawing, PastItsLimitTheInvalidListMergesSoAPaintOfManyViewsIsLinearInThem) {
    // The work of a paint: each pass of the grid view scans all its children, and each leaf draws.
    std::vector<double> work;
    for (const int32_t count : testkit::ViewCostCounts()) {
        SCOPED_TRACE(count);
        auto window = Shown(1, 0x1, kWindowKindOrdinary, 0, SRect{0, 0, 700, 700});
        // The negative colour makes the grid fill nothing. It serves as the parent of all leaves,
        // and its draw counter tells how many passes were made over them.
        auto grid = SolidView::Make(SRect{0, 0, 600, 600}, -1);
        window->AddSubview(grid);
        // 150 columns at a pitch of 4 fill the grid's 600 pixels exactly. A side of 3 leaves a gap
        // of one pixel, so no leaf touches or contains another and the list cannot shrink by
        // containment alone. Leaf 151, for example, lands at x 4, y 4.
        constexpr int32_t kAcross = 150, kPitch = 4, kSide = 3;
        std::vector<std::shared_ptr<SolidView>> leaves;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t x = (i % kAcross) * kPitch, y = (i / kAcross) * kPitch;
            leaves.push_back(SolidView::Make(SRect{x, y, x + kSide, y + kSide}, 0x336699));
            grid->AddSubview(leaves.back());
        }
        // Adding the views has invalidated areas of its own. This repaint uses them up, and the
        // counters are cleared afterwards, so what follows counts just the repaint caused by the
        // leaves' own Invalidate calls.
        Redraw(window);
        grid->draws = 0;
        for (const auto& leaf : leaves) {
            leaf->draws = 0;
            leaf->Invalidate();
        }
        EXPECT_LE(window->GetInvalidRects().size(), ZTWindow::kInvalidRectLimit);
        window->Update();
        Settle();
        EXPECT_LE(size_t(grid->draws), ZTWindow::kInvalidRectLimit) << "one pass per listed rectangle";
        double leafDraws = 0;
        for (const auto& leaf : leaves) {
            ASSERT_GE(leaf->draws, 1) << "every invalidated view is drawn";
            leafDraws += leaf->draws;
        }
        // Scans plus leaf draws: with 1000 leaves, 8 passes and one draw per leaf this would be 8
        // * 1000 + 1000 = 9000. A leaf touched by several merged rectangles may draw more than
        // once, which is why its real counter is summed.
        work.push_back(double(grid->draws) * count + leafDraws);
        // Each size gets a fresh window. The old one is destroyed and its messages are pumped
        // before the next opens, so its paints cannot mix with the next measurement.
        Legacy::DestroyPlatformWindow(window->GetPlatformWindow(), false);
        Pump();
    }
    // Neighbouring sizes are compared, so constant costs matter little. For a doubled count,
    // linear work gives a ratio near 2 and quadratic work one near 4.
    for (size_t i = 1; i < work.size(); ++i)
        EXPECT_LE(work[i] / work[i - 1], testkit::kViewCostRatioLimit) << work[i - 1] << " then " << work[i];
}

// Takes one capture after a full repaint as the reference, then repaints parts of each control and
// compares its whole frame with that reference. This catches wrong pixels inside the part as well
// as damage done to the rest of the control.
TEST_F(WindowDrawing, APartialRepaintOfThePopupSliderButtonAndViewEqualsTheSameAreaOfAWholeOne) {
    auto window = Open();
    auto button = ZTPopupSliderButton::Create();
    button->SetFrame(SRect{10, 10, 40, 30});
    window->AddSubview(button);
    auto slider = ZTPopupSliderView::Create();
    slider->SetFrame(SRect{60, 10, 98, 86});
    slider->SetMode(0);
    window->AddSubview(slider);
    Redraw(window);
    const ts::Capture whole = ts::CaptureClient(Handle(window));
    for (const std::shared_ptr<ZTView>& view : {std::shared_ptr<ZTView>(button), std::shared_ptr<ZTView>(slider)}) {
        const SRect b = view->GetBounds(), f = view->GetFrame();
        // For the 30 by 20 button the parts are 0,0,15,10 and 10,6,30,20. They overlap in the
        // middle and cut through the drawing at places where no element need begin or end. The
        // parts are in view coordinates, while the comparison below uses the frame's window
        // coordinates.
        for (const SRect& part : {SRect{0, 0, b.right / 2, b.bottom / 2}, SRect{b.right / 3, b.bottom / 3, b.right, b.bottom}}) {
            SCOPED_TRACE(viewtest::Rect(f) + " " + viewtest::Rect(part));
            view->InvalidateRect(part);
            window->Update();
            Settle();
            const ts::Capture now = ts::CaptureClient(Handle(window));
            int32_t differing = 0;
            for (int32_t y = f.top; y < f.bottom; ++y)
                for (int32_t x = f.left; x < f.right; ++x) differing += now.At(x, y) != whole.At(x, y);
            EXPECT_EQ(differing, 0);
        }
    }
}

// Changes the colours behind the window's back, invalidates small scattered pieces, and checks
// that after merging no requested pixel still shows the old colour. Merging may repaint more than
// was asked, but never less.
TEST_F(WindowDrawing, EveryPixelOfScatteredInvalidRectanglesIsRepaintedAfterTheirMerge) {
    auto window = Shown(1, 0x1, kWindowKindOrdinary, 0, SRect{0, 0, 400, 300});
    std::vector<std::shared_ptr<SolidView>> views;
    // 14 rows of 19 give 266 views. Each is 17 by 13 in a cell of 20 by 20, so the rectangles also
    // hit strips of bare background between the views.
    for (int32_t y = 0; y < 280; y += 20)
        for (int32_t x = 0; x < 380; x += 20) {
            views.push_back(SolidView::Make(SRect{x, y, x + 17, y + 13}, 0x102030));
            window->AddSubview(views.back());
        }
    Redraw(window);
    // New colours that only a repaint shows.
    for (size_t i = 0; i < views.size(); ++i) views[i]->color = int32_t(0x400000 + i * 0x0101);
    // Odd-sized rectangles far apart, across view edges and the window's edges, many more than the list holds.
    std::vector<SRect> asked;
    // A fixed seed gives the same rectangles on every run, so a failure can be repeated. The
    // unsigned multiplication wraps by definition, and the shift drops the low bits, which vary
    // least in such a generator. The first call, next(400), yields 277, hence x = 275.
    uint32_t seed = 7;
    const auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % n);
    };
    for (int32_t i = 0; i < 60; ++i) {
        // x runs from -2 to 397 and the width is 1, 3, 5 or 7, so a piece may stick out on either
        // side, up to 404 on the right. Some lie wholly outside. The declarators are evaluated
        // from left to right, which keeps the sequence of numbers fixed.
        const int32_t x = next(400) - 2, y = next(300) - 2, w = 1 + 2 * next(4), h = 1 + 2 * next(3);
        asked.push_back(SRect{x, y, x + w, y + h});
    }
    // The random pieces may miss the extreme corners, so the last pixel of the top row and the
    // first of the bottom row are asked for explicitly.
    asked.push_back(SRect{399, 0, 400, 1});
    asked.push_back(SRect{0, 299, 1, 300});
    for (const SRect& r : asked) window->Invalidate(r);
    ASSERT_LE(window->GetInvalidRects().size(), ZTWindow::kInvalidRectLimit);
    window->Update();
    Settle();
    // This capture must come before the full redraw, which would cover up any pixel the merged
    // list had missed.
    const ts::Capture merged = ts::CaptureClient(Handle(window));
    Redraw(window);
    const ts::Capture whole = ts::CaptureClient(Handle(window));
    int32_t stale = 0;
    std::string first;
    // Just the requested pixels are compared, since others may rightly still show the old colours.
    // Pieces are clipped to the window before reading the captures. Where pieces overlap, a stale
    // pixel is counted more than once, which does no harm because the expected count is zero.
    for (const SRect& r : asked)
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, 300); ++y)
            for (int32_t x = std::max(r.left, 0); x < std::min(r.right, 400); ++x)
                if (merged.At(x, y) != whole.At(x, y) && stale++ == 0) first = std::to_string(x) + "," + std::to_string(y);
    EXPECT_EQ(stale, 0) << "first at " << first;
}

// For each pointer position a full repaint gives the reference, and then every part is repainted
// on top of the previous result. An error therefore stays visible in later comparisons, and
// `first` names the part that introduced it.
TEST_F(WindowDrawing, RepaintsOfOddPartsAtEveryEdgeOfThePopupSliderButtonAndViewEqualAWholeOne) {
    auto window = Open();
    auto button = ZTPopupSliderButton::Create();
    button->SetFrame(SRect{11, 9, 42, 32});
    window->AddSubview(button);
    auto slider = ZTPopupSliderView::Create();
    slider->SetFrame(SRect{61, 9, 98, 86});
    slider->SetMode(0);
    window->AddSubview(slider);
    auto bare = ZTPopupSliderView::Create();
    bare->SetFrame(SRect{111, 9, 130, 86});
    bare->SetMode(1);
    window->AddSubview(bare);
    // Plain, then with the pointer over the button and over each part of the slider in turn.
    const SPoint hovers[] = {{300, 300}, {26, 20}, {79, 14}, {79, 40}, {90, 70}, {70, 80}};
    std::vector<ts::Capture> looks;
    for (const SPoint& hover : hovers) {
        POINT at{hover.x, hover.y};
        // The hover points are client coordinates but the injected pointer takes screen
        // coordinates. Settle then delivers the move, so the hover state is in place before the
        // reference is drawn.
        ClientToScreen(Handle(window), &at);
        ti::MoveTo(at.x, at.y);
        Settle();
        SCOPED_TRACE("pointer at " + std::to_string(hover.x) + "," + std::to_string(hover.y));
        Redraw(window);
        const ts::Capture whole = ts::CaptureClient(Handle(window));
        looks.push_back(whole);
        for (const std::shared_ptr<ZTView>& view :
             {std::shared_ptr<ZTView>(button), std::shared_ptr<ZTView>(slider), std::shared_ptr<ZTView>(bare)}) {
            // The button is 31 by 23 and gets 31 columns, 23 rows, 4 corners and 5 odd pieces, 63
            // parts in all. Thin strips show up drawing code that derives positions from the
            // invalid area instead of from the bounds.
            const SRect b = view->GetBounds(), f = view->GetFrame();
            std::vector<SRect> parts;
            // Each single column and row, each corner pixel, and odd pieces straddling every edge.
            for (int32_t x = b.left; x < b.right; ++x) parts.push_back(SRect{x, b.top, x + 1, b.bottom});
            for (int32_t y = b.top; y < b.bottom; ++y) parts.push_back(SRect{b.left, y, b.right, y + 1});
            for (const SPoint& c : {SPoint{b.left, b.top}, SPoint{b.right - 1, b.top}, SPoint{b.left, b.bottom - 1},
                                    SPoint{b.right - 1, b.bottom - 1}})
                parts.push_back(SRect{c.x, c.y, c.x + 1, c.y + 1});
            const int32_t mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
            // This piece and the three after it begin or end one pixel outside the view, so the
            // repaint has to cope with an area larger than the control. The fifth is the interior
            // without its outermost ring of pixels.
            parts.push_back(SRect{b.left - 1, my - 2, b.left + 2, my + 3});
            parts.push_back(SRect{b.right - 2, my - 2, b.right + 1, my + 3});
            parts.push_back(SRect{mx - 2, b.top - 1, mx + 3, b.top + 2});
            parts.push_back(SRect{mx - 2, b.bottom - 2, mx + 3, b.bottom + 1});
            parts.push_back(SRect{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1});
            int32_t differing = 0;
            std::string first;
            for (const SRect& part : parts) {
                view->InvalidateRect(part);
                window->Update();
                Settle();
                const ts::Capture now = ts::CaptureClient(Handle(window));
                for (int32_t y = f.top; y < f.bottom; ++y)
                    for (int32_t x = f.left; x < f.right; ++x)
                        if (now.At(x, y) != whole.At(x, y) && differing++ == 0)
                            first = viewtest::Rect(part) + " at " + std::to_string(x) + "," + std::to_string(y);
            }
            EXPECT_EQ(differing, 0) << viewtest::Rect(f) << " first after " << first;
        }
    }
    // The pointer changed the look at least of the button and of one slider part.
    std::set<std::vector<uint32_t>> distinct;
    // Guards against a test that proves nothing: if the pointer never reached the controls, all
    // captures would be alike. The compared area, 11 to 130 by 9 to 86, spans all three controls,
    // and a set keeps one copy of each look.
    for (const ts::Capture& look : looks) {
        std::vector<uint32_t> pixels;
        for (int32_t y = 9; y < 86; ++y)
            for (int32_t x = 11; x < 130; ++x) pixels.push_back(look.At(x, y));
        distinct.insert(pixels);
    }
    EXPECT_GE(distinct.size(), 3u);
}

// The flags are read from the last draw the view saw, so a state change shows up in them after a
// Redraw and not before. The mask 0xF leaves higher bits out of the check.
TEST_F(WindowDrawing, DrawFlagsFollowActiveLookKeyWindowAndHighlight) {
    auto main = Shown(1, 0x1, kWindowKindMain, kWindowOptionHighlight, SRect{100, 100, 300, 300});
    auto mainView = SolidView::Make(SRect{0, 0, 50, 50}, 0x102030);
    main->AddSubview(mainView);
    SetForegroundWindow(Handle(main));
    Settle();
    ASSERT_TRUE(main->IsKeyWindow());
    Redraw(main);
    // 5 is 1 for the active look plus 4 for the keyboard. With the highlight it becomes 5 + 8 =
    // 13.
    EXPECT_EQ(mainView->flags & 0xF, 5) << "active look and the keyboard";
    main->SetHighlighted(1);
    Redraw(main);
    EXPECT_EQ(mainView->flags & 0xF, 13) << "highlight adds 8";
    // Taken back so that the later check of the main window sees 1 and not 9.
    main->SetHighlighted(0);

    auto other = Shown(1, 0x1, kWindowKindOrdinary, 0, SRect{400, 100, 600, 300});
    auto otherView = SolidView::Make(SRect{0, 0, 50, 50}, 0x405060);
    other->AddSubview(otherView);
    SetForegroundWindow(Handle(other));
    Settle();
    ASSERT_TRUE(other->IsKeyWindow());
    Redraw(main);
    Redraw(other);
    EXPECT_EQ(mainView->flags & 0xF, 1) << "active look without the keyboard";
    // This window is the key window, yet the 4 is missing as well: the keyboard flag does not
    // appear without the active look.
    EXPECT_EQ(otherView->flags & 0xF, 0) << "an ordinary window has no active look";
}

TEST_F(WindowDrawing, OnlyWindowsWithoutOption8AreClearedBeforeTheirViewsDraw) {
    for (uint32_t options : {uint32_t(0), uint32_t(kWindowOptionNoBackground)}) {
        auto window = Open(options);
        auto view = SolidView::Make(SRect{0, 0, 100, 100}, 0xC00000);
        window->AddSubview(view);
        Redraw(window);
        ASSERT_EQ(Pixel(window, 50, 50), 0xC00000u);
        // From here on the view paints nothing, so the pixel shows what the window itself leaves
        // there: the background colour if it clears, or the red of the previous draw if it does
        // not.
        view->color = -1;
        Redraw(window);
        const uint32_t expected = options ? 0xC00000u : Rgb(ZTApplicationColor::GetColor(1));
        EXPECT_EQ(Pixel(window, 50, 50), expected) << "options " << options;
        Legacy::DestroyPlatformWindow(window->GetPlatformWindow(), false);
        Pump();
    }
}

// The platform is told to repaint while the window's own list is empty. The old picture must come
// back from the back buffer without the view being asked to draw again.
TEST_F(WindowDrawing, ARequestWithAnEmptyListPresentsWithoutDrawing) {
    auto window = Open();
    auto view = SolidView::Make(SRect{0, 0, 100, 100}, 0x00C000);
    window->AddSubview(view);
    Redraw(window);
    const int32_t draws = view->draws;
    ASSERT_GT(draws, 0);
    // This is the platform call, which does not go through the window's Invalidate. UpdateWindow
    // then sends the paint message at once, so no pumping is needed before the checks.
    InvalidateRect(Handle(window), nullptr, FALSE);
    UpdateWindow(Handle(window));
    EXPECT_EQ(view->draws, draws);
    EXPECT_EQ(Pixel(window, 20, 20), 0x00C000u);
}

// OnDraw is called directly with a hand-made notification. Word 18 selects the view by identifier
// and words 3 to 6 give the update rectangle 0,0,20,20. The same view is tried without a surface
// source and then with a factory, and a second view goes through a panel.
TEST_F(WindowDrawing, AViewWithItsOwnSurfaceDrawsThroughAFactoryOrADrawablePanelElseNotAtAll) {
    auto window = Open();
    auto view = SolidView::Make(SRect{10, 10, 60, 40}, 0x123456);
    view->SetIdentifier(31);
    window->AddSubview(view);
    Settle();
    SPlatformNotification n;
    n.words[0] = 2;
    n.words[3] = 0;
    n.words[4] = 0;
    n.words[5] = 20;
    n.words[6] = 20;
    n.words[18] = 31;
    const int32_t before = view->draws;
    window->OnDraw(&n);
    EXPECT_EQ(view->draws, before) << "no factory and no panel: not drawn";

    // The factory of surface kind 2 makes the context once; the area is the view's bounds.
    auto recording = std::make_shared<testkit::RecordingGraphicContext>();
    int made = 0;
    ZTWindowRegistry::RegisterSurfaceFactory(2, [&](Legacy::SPlatformWindow* record, uint32_t id) {
        EXPECT_EQ(record, window->GetPlatformWindow());
        EXPECT_EQ(id, 31u);
        ++made;
        // The cast makes the lambda return a pointer to the base context instead of the recording
        // type.
        return std::static_pointer_cast<ZTGraphicContext>(recording);
    });
    view->SetBoardKind(2);
    window->OnDraw(&n);
    window->OnDraw(&n);
    EXPECT_EQ(made, 1) << "kept in the view's property store";
    EXPECT_EQ(view->draws, before + 2);
    EXPECT_EQ(view->flags, 0);
    ASSERT_FALSE(recording->calls.empty());
    const ZTRGBColor background = ZTApplicationColor::GetColor(1);
    std::ostringstream first;
    // The first recorded call has to be the background fill, made before the view's own. It covers
    // 50 by 30, the size of the frame 10,10,60,40, and not the 20 by 20 of the notification.
    first << "F 0 0 50 30 " << background.GetRed8() << " " << background.GetGreen8() << " " << background.GetBlue8()
          << " 255";
    EXPECT_EQ(recording->calls.front(), first.str());
    std::shared_ptr<ZTGraphicContext> stored;
    EXPECT_EQ(GetViewGraphicContext(view, ViewSurfaceContextKey, stored), 1);

    // A panel entry marked drawable gives a plain context; its area is the update rectangle.
    auto panelView = SolidView::Make(SRect{70, 10, 120, 40}, 0x654321);
    panelView->SetIdentifier(32);
    window->AddSubview(panelView);
    ZTWindowRegistry::RegisterPanelHandler(0x5150, [](ZTWindowCustomBoardFunctionParameter&) { return 0; }, true);
    panelView->SetBoardId(0x5150);
    n.words[18] = 32;
    window->OnDraw(&n);
    // Exactly one draw, because no messages have been pumped since this view was added, so no
    // ordinary window paint has reached it.
    EXPECT_EQ(panelView->draws, 1);
    EXPECT_EQ(GetViewGraphicContext(panelView, ViewSurfaceContextKey, stored), 1);
}

// The board window's own painting names the board, whatever identifier the view has.
TEST_F(WindowDrawing, ABoardsOwnPaintingReachesItsViewWhateverTheViewsIdentifier) {
    auto window = Open();
    auto view = SolidView::Make(SRect{10, 10, 60, 40}, 0x123456);
    view->SetIdentifier(77);
    window->AddSubview(view);
    auto recording = std::make_shared<testkit::RecordingGraphicContext>();
    uint32_t asked = 0;
    ZTWindowRegistry::RegisterSurfaceFactory(2, [&](Legacy::SPlatformWindow*, uint32_t id) {
        asked = id;
        return std::static_pointer_cast<ZTGraphicContext>(recording);
    });
    view->SetBoardKind(2);
    Settle();
    HWND board = view->GetBoardWindow();
    ASSERT_NE(board, nullptr);
    // The test depends on the two numbers being different. If the board's control identifier were
    // 77 too, a lookup by the view's identifier would pass unnoticed.
    ASSERT_NE(GetDlgCtrlID(board), 77);
    const int32_t before = view->draws;
    // Invalidates the board's own window, not the parent, so the paint arrives from the board and
    // carries its identifier. The factory records that identifier in `asked`.
    InvalidateRect(board, nullptr, FALSE);
    UpdateWindow(board);
    Settle();
    EXPECT_GT(view->draws, before);
    EXPECT_EQ(asked, uint32_t(GetDlgCtrlID(board)));
}

// The presented pixels of solid views over the background, written from their rectangles.
const char* kSolidModel = R"PY(
import sys
import numpy as np

got = load_plane("presented")
h, w = got.shape[0], got.shape[1]
for line in sys.stdin:
    words = line.split()
    bg = int(words[0], 16)
    want = np.zeros((h, w, 3), dtype=np.uint8)
    want[:, :] = [(bg >> 16) & 255, (bg >> 8) & 255, bg & 255]
    for item in words[1:]:
        l, t, r, b, c = item.split(",")
        l, t, r, b, c = int(l), int(t), int(r), int(b), int(c, 16)
        l, t, r, b = max(l, 0), max(t, 0), min(r, w), min(b, h)
        if l < r and t < b:
            want[t:b, l:r] = [(c >> 16) & 255, (c >> 8) & 255, c & 255]
    diff = np.any(want != got[:, :, :3], axis=2)
    print(int(diff.sum()))
)PY";

// Sends the rectangles and colours to the Python model as one text line and the captured pixels as
// a plane. The model paints the same scene and answers with the number of differing pixels.
TEST_F(WindowDrawing, PresentedPixelsOfSolidViewsMatchTheModelAt96And144Dpi) {
    for (const char* desktop : {"1280x800@96", "1280x800@144"}) {
        ti::SetDesktop(desktop);
        auto window = Open();
        // The first two rectangles overlap in 40,30 to 80,60, where the later view must win, as in
        // the model's painting order. The last starts at x = -20, so its left part must be clipped
        // away.
        const SRect rects[] = {{5, 5, 80, 60}, {40, 30, 200, 90}, {150, 100, 400, 260}, {-20, 150, 30, 170}};
        const int32_t colors[] = {0xC02020, 0x20C020, 0x2020C0, 0x808000};
        std::ostringstream line;
        line << std::hex << Rgb(ZTApplicationColor::GetColor(1));
        for (size_t i = 0; i < 4; ++i) {
            window->AddSubview(SolidView::Make(rects[i], colors[i]));
            SRect r = rects[i];
            // The stream keeps its number base until told otherwise, so it is switched to decimal
            // for the coordinates and back to hex for the colour. The first item reads
            // 5,5,80,60,c02020.
            line << ' ' << std::dec << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ',' << std::hex
                 << colors[i];
        }
        Redraw(window);
        const ts::Capture shot = ts::CaptureClient(Handle(window));
        ASSERT_GT(shot.width, 0);
        testkit::Plane plane = testkit::MakePlane(shot.height, shot.width, 3);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const uint32_t p = shot.At(x, y);
                uint8_t* out = plane.At(y, x);
                out[0] = uint8_t(p >> 16);
                out[1] = uint8_t(p >> 8);
                out[2] = uint8_t(p);
            }
        // The plane's name must match the one the script passes to load_plane.
        testkit::WritePlane("presented", plane);
        const auto answer = testkit::RunPythonWithPlanes(kSolidModel, {line.str()});
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(answer[0], "0") << desktop << ": pixels differing from the model";
        Legacy::DestroyPlatformWindow(window->GetPlatformWindow(), false);
        Pump();
    }
    ti::SetDesktop(nullptr);
}

// Captures the same window twice, first in front and then behind a modal dialog, and compares the
// middle row of the title bar. The frame ring must stay black in both states.
TEST_F(WindowDrawing, TheChromeIsPresentedActiveAndInactive) {
    constexpr uint32_t kStyle = kWindowStyleCaption | kWindowStyleResizable | kWindowStyleCloseBox;
    auto main = Shown(1, kStyle, kWindowKindMain, 0, SRect{100, 100, 420, 340});
    SetForegroundWindow(Handle(main));
    Settle();
    Redraw(main);
    const ts::Capture active = ts::CaptureClient(Handle(main));
    ASSERT_GT(active.width, 0);
    const int32_t titleY = main->GetTitleBarHeight() / 2;
    // The outer ring of the frame is black on every side.
    for (const SPoint& p : {SPoint{0, active.height / 2}, SPoint{active.width - 1, active.height / 2},
                            SPoint{active.width / 2, active.height - 1}})
        EXPECT_EQ(active.At(p.x, p.y) & 0xFFFFFF, 0u) << p.x << "," << p.y;
    auto other = Shown(1, kStyle, kWindowKindFloating, 0, SRect{500, 100, 700, 300});
    auto dialog = ShownModalDialog();
    Settle();
    ASSERT_FALSE(main->ShowsActive());
    Redraw(main);
    const ts::Capture inactive = ts::CaptureClient(Handle(main));
    EXPECT_EQ(inactive.At(0, inactive.height / 2) & 0xFFFFFF, 0u);
    int differing = 0;
    // Leaves out 30 pixels at the left and 80 at the right, so the difference has to come from the
    // middle of the bar and not from what sits at its ends.
    for (int x = 30; x < active.width - 80; ++x) differing += active.At(x, titleY) != inactive.At(x, titleY);
    EXPECT_GT(differing, 0) << "the title bar shows the inactive look";
    const ZTRGBColor background = ZTApplicationColor::GetColor(1);
    const SPoint inside{active.width / 2, active.height / 2};
    EXPECT_EQ(active.At(inside.x, inside.y) & 0xFFFFFF, Rgb(background)) << "the content shows the background";
}

TEST_F(WindowDrawing, ATitleBarDraggedByInjectedInputMovesTheWindow) {
    constexpr uint32_t kStyle = kWindowStyleCaption | kWindowStyleResizable | kWindowStyleCloseBox;
    auto window = Shown(1, kStyle, kWindowKindMain, 0, SRect{100, 100, 420, 340});
    SetForegroundWindow(Handle(window));
    Settle();
    const SRect before = window->GetFrame();
    const int32_t x = before.left + 60, y = before.top + window->GetTitleBarHeight() / 2;
    // All of the drag is queued first: the platform's move loop takes it from the queue.
    ti::MoveTo(x, y);
    ti::ButtonDown();
    // Positions are absolute on the screen, so the last move decides: the window ends up 40 right
    // and 30 down, not at the sum of both moves. The unchanged width shows that the drag moved the
    // window and did not resize it.
    ti::MoveTo(x + 20, y + 10);
    ti::MoveTo(x + 40, y + 30);
    ti::ButtonUp();
    Settle();
    const SRect after = window->GetFrame();
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 30);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
}

// ---- Interface colour schemes ------------------------------------------------------------------------

// The brightness step on the 16-bit HSV value, over the conversions written out again in Python.
const char* kBrightnessStep = R"PY(
for line in sys.stdin:
    r, g, b, step = map(int, line.split())
    if step == 0:
        print(r * 257, g * 257, b * 257)
        continue
    h, s, v = rgb2hsv(r * 257, g * 257, b * 257)
    v = min(max(v + step * 436, 0), 65535)
    print(*hsv2rgb(h, s, v))
)PY";

TEST_F(WindowDrawing, AdjustColorBrightnessMatchesTheModel) {
    const int rgbs[][3] = {{244, 247, 252}, {122, 123, 126}, {233, 232, 235}, {77, 77, 78}, {160, 164, 168},
                           {96, 97, 99},    {200, 200, 200}, {0, 0, 0},       {255, 255, 255}, {255, 0, 0},
                           {12, 200, 77},   {1, 2, 3}};
    // One step is 436 on the 16-bit value. A grey of 77 starts at 77 * 257 = 19789, and step 5
    // takes it to 21969. Step 151 adds 65836, more than the full range of 65535, so even black
    // reaches the top.
    const int steps[] = {0, 1, -1, 5, -5, 20, -20, 64, -64, 151, 1000};
    std::vector<std::string> lines, got;
    for (const auto& c : rgbs)
        for (int step : steps) {
            lines.push_back(std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " +
                            std::to_string(step));
            const ZTRGBColor out =
                AdjustColorBrightness(ZTRGBColor(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])), step);
            got.push_back(std::to_string(out.GetRed16()) + " " + std::to_string(out.GetGreen16()) + " " +
                          std::to_string(out.GetBlue16()));
        }
    const auto expected = testkit::RunPython(std::string(colortest::kConversionPython) + kBrightnessStep, lines);
    // The sizes must agree before the loop indexes both lists. There are 12 colours with 11 steps,
    // so 132 lines.
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << lines[i];
    // A value pushed past the top stays there with its hue and saturation.
    const ZTHSVColor top = RGBToHSV(AdjustColorBrightness(ZTRGBColor(uint8_t(12), uint8_t(200), uint8_t(77)), 1000));
    EXPECT_EQ(top.GetValue16(), 65535u);
}

TEST_F(WindowDrawing, SchemesFillTheColourTableAndTheBrightness) {
    auto table = [] {
        std::ostringstream s;
        // Entry 0 is left out. The hex output has no leading zeros, so black prints as 0 and pure
        // blue as ff, and the expected strings are written the same way.
        for (int i = 1; i < ZTApplicationColor::kColorCount; ++i) s << std::hex << Rgb(ZTApplicationColor::GetColor(i)) << ' ';
        return s.str();
    };
    const std::string light = "f4f7fc 404040 e9e8eb e9e8eb f4f7fc 0 ff ff0000 a0a4a8 0 ffffff ffffff ff f4f7fc 81c0e0 81c0e0 606163 c8c8c8 ";
    const std::string dark = "7a7b7e c8c8c8 4d4d4e 4d4d4e 7a7b7e f0f0f0 ff ff0000 353638 0 ffffff ffffff ff a0a4a8 81c0e0 81c0e0 404040 424242 ";
    EXPECT_EQ(table(), light) << "after start-up";
    EXPECT_EQ(ZTApplicationColor::GetBrightness(), 0);
    SetInterfaceColorScheme(2, 0);
    EXPECT_EQ(table(), dark);
    EXPECT_EQ(ZTApplicationColor::GetBrightness(), -128);
    SetInterfaceColorScheme(5, 0);
    EXPECT_EQ(table(), light) << "any scheme but 2 is light";
    EXPECT_EQ(ZTApplicationColor::GetBrightness(), 0);
    // Scheme 0 is a light one, with brightness step 3. Entry 1 moves away from its base f4f7fc,
    // which is 244, 247, 252, while entry 2 keeps 404040.
    SetInterfaceColorScheme(0, 3);
    EXPECT_EQ(Rgb(ZTApplicationColor::GetColor(2)), 0x404040u) << "not adjusted";
    EXPECT_EQ(Rgb(ZTApplicationColor::GetColor(1)),
              Rgb(AdjustColorBrightness(ZTRGBColor(uint8_t(244), uint8_t(247), uint8_t(252)), 3)));
    DestroyInterfaceColorScheme();
    // Once the scheme object is destroyed, setting a scheme ends with error code 1. The fixture's
    // TearDown destroys it again, so the destroy call has to tolerate being repeated.
    EXPECT_EQ(wintest::CodeOf([] { SetInterfaceColorScheme(2, 0); }), 1);
}

TEST_F(WindowDrawing, TheSamePairAgainRedrawsNothingAndTheDarkSchemeIsPresented) {
    auto window = Open();
    auto view = SolidView::Make(SRect{0, 0, 10, 10}, 0x101010);
    int schemeEvents = 0;
    // The window outlives the body (its fixture closes it), and with it the view's handlers.
    const boost::signals2::scoped_connection counting = view->GetEventSender().Connect([&](ZTEvent& e) -> uint32_t {
        // The comparison adds 1 for a scheme change and 0 for any other event, so layout and draw
        // events do not disturb the count.
        schemeEvents += e.GetKind() == ColorSchemeChangedEvent;
        return 0;
    });
    window->AddSubview(view);
    // Adding the view leaves invalid areas behind. They must be gone before the scheme is set, or
    // the empty list expected below could not show that nothing was redrawn.
    Settle();
    ASSERT_TRUE(window->GetInvalidRects().empty());
    SetInterfaceColorScheme(1, 0);
    EXPECT_TRUE(window->GetInvalidRects().empty()) << "the light scheme is already in force";
    EXPECT_EQ(schemeEvents, 0);
    SetInterfaceColorScheme(2, 0);
    EXPECT_EQ(schemeEvents, 1);
    EXPECT_FALSE(window->GetInvalidRects().empty());
    window->Update();
    Settle();
    // 100,100 lies outside the 10 by 10 view and shows entry 1 of the dark table. The view's own
    // pixel at 5,5 keeps its fixed colour, since that does not come from the scheme.
    EXPECT_EQ(Pixel(window, 100, 100), 0x7a7b7eu) << "the dark background";
    EXPECT_EQ(Pixel(window, 5, 5), 0x101010u);
    SetInterfaceColorScheme(2, 0);
    EXPECT_TRUE(window->GetInvalidRects().empty());
    EXPECT_EQ(schemeEvents, 1);
}

} // namespace
