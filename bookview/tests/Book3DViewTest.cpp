// The 3D book view in a framework window on Mesa's software rasteriser, driven through the stand-in's
// input injector and the test clock: clicks on page areas turn, drags orbit, the right button pauses,
// a double click opens, the wheel zooms, the commands follow the turn rules, the cursor follows the page
// areas and the step grows with the frame time.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBook3DView.h"
#include "bookview/tests/BookWindowFixture.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/testing/TestSurface.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr uint32_t kViewId = 0x5101;

class Book3DView : public booktest::BookWindowTest {
protected:
    void TearDown() override {
        if (view_) view_->StopAnimationTimer();
        view_.reset();
        window_.reset();
        booktest::BookWindowTest::TearDown();
    }

    // The view filling a shown window, its book given and its timer started as the controller does.
    void Open(int pages, int bind) {
        window_ = Shown(1, 0x1, 1, 0, SRect{100, 100, 100 + kWidth, 100 + kHeight});
        view_ = ZTBookViewerBook3DView::Create();
        view_->SetIdentifier(kViewId);
        view_->SetFrame(window_->GetContentView()->GetBounds());
        view_->SetResizeFlags(15);
        window_->GetContentView()->AddSubview(view_);
        book_ = PageBook(pages, bind, "v" + std::to_string(counter_++));
        view_->SetBook(book_);
        view_->StartAnimationTimer();
        Step(0);
        Tick();
        ASSERT_TRUE(view_->IsInitialised()) << "the first frame sets the model up";
    }
    // One timer tick and the frame it asks for.
    void Tick() {
        Step(ZTBookViewerBook3DView::kTimerInterval);
        window_->Update();
        Step(0);
    }
    // Ticks until the running animation ends (at most 200).
    void Settle() {
        for (int i = 0; i < 200 && view_->GetAnimationKind() != 0; ++i) Tick();
        ASSERT_EQ(view_->GetAnimationKind(), 0) << "the animation ends";
        Tick();
    }
    SPoint Screen(float x, float y) {
        SPoint at{0, 0};
        EXPECT_TRUE(view_->ConvertPointToScreen(at, SPoint{int32_t(x), int32_t(y)}));
        return at;
    }
    // The centre of a page outline in view pixels.
    std::array<float, 2> Centre(int k) {
        const auto& o = view_->GetModel().GetPageOutline(k);
        EXPECT_EQ(o.size(), 4u) << "outline " << k;
        std::array<float, 2> c{0, 0};
        for (const auto& p : o) c = {c[0] + p[0] / 4, c[1] + p[1] / 4};
        return c;
    }
    // Press at a point, move by (dx, dy) in steps, release.
    void Drag(float x, float y, int dx, int dy) {
        const SPoint at = Screen(x, y);
        ti::MoveTo(at.x, at.y);
        Step(0);
        ti::ButtonDown();
        Step(0);
        const int steps = 3;
        for (int i = 1; i <= steps; ++i) {
            ti::MoveTo(at.x + dx * i / steps, at.y + dy * i / steps);
            Step(0);
        }
        ti::ButtonUp();
        Step(0);
    }
    void OpenBook() {
        view_->OpenOrClose();
        Settle();
        ASSERT_EQ(view_->GetModel().GetOpenState(), 1.0f);
    }
    int Spread() { return view_->GetModel().GetCurrentSpread(); }
    // The board's presented pixel there differs from the clear colour.
    bool Covered(int x, int y) {
        const auto shot = w32c::testsurface::CaptureClient(view_->GetBoardWindow());
        if (shot.width <= x || shot.height <= y) return false;
        const uint32_t p = shot.At(x, y) & 0xFFFFFF;
        return std::abs(int(p >> 16) - 51) > 3 || std::abs(int(p >> 8 & 255) - 51) > 3 || std::abs(int(p & 255) - 77) > 3;
    }

    std::shared_ptr<ZTWindow> window_;
    std::shared_ptr<ZTBookViewerBook3DView> view_;
    std::shared_ptr<ZTBookViewerBook> book_;
    int counter_ = 0;
};

TEST_F(Book3DView, TheBoardShowsTheBookAndTheTimerDrawsItAgain) {
    Open(12, 1);
    ASSERT_NE(view_->GetBoardWindow(), nullptr) << "a board of its own for OpenGL";
    const auto shot = w32c::testsurface::CaptureClient(view_->GetBoardWindow());
    ASSERT_EQ(shot.width, kWidth);
    EXPECT_TRUE(Covered(kWidth / 2, kHeight / 2)) << "the closed book lies in the middle";
    EXPECT_FALSE(Covered(5, 5)) << "the clear colour around it";
}

// The eye's distance from its target.
float Distance(ZTBookViewerBook3DModel& m) {
    const auto d = m.GetEye() - m.GetTarget();
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

bool SameRotation(const SBookViewerQuaternion& a, const SBookViewerQuaternion& b) {
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST_F(Book3DView, AClickOnAPageAreaTurnsUnlessItMovesMoreThanTenPixels) {
    struct Case {
        int bind;
        int outline;  // 1 answers 2, 0 answers 3
        int move;
        int spreadAfter;  // from spread 3
        bool orbits;
    };
    const Case cases[] = {{1, 1, 10, 5, false}, {1, 1, 11, 3, true}, {1, 0, 0, 1, false},
                          {0, 1, 10, 1, false}, {0, 0, 7, 5, false}, {0, 0, 11, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bind " + std::to_string(c.bind) + " outline " + std::to_string(c.outline) + " move " +
                     std::to_string(c.move));
        Open(12, c.bind);
        OpenBook();
        view_->GoToPage(4);
        Settle();
        ASSERT_EQ(Spread(), 3);
        const auto rotation = view_->GetModel().GetViewRotation();
        const auto at = Centre(c.outline);
        EXPECT_EQ(view_->GetModel().HitTest(at[0], at[1]), c.outline == 1 ? 2 : 3);
        Drag(at[0], at[1], c.move, 0);
        EXPECT_EQ(view_->IsDragging(), false);
        EXPECT_EQ(!SameRotation(rotation, view_->GetModel().GetViewRotation()), c.orbits);
        if (!c.orbits) {
            EXPECT_NE(view_->GetAnimationKind(), 0) << "the turn runs";
        }
        Settle();
        EXPECT_EQ(Spread(), c.spreadAfter);
        view_->StopAnimationTimer();
        window_->Close();
        Step(0);
    }
}

TEST_F(Book3DView, APressOutsideThePageAreasOrbitsFromTheFirstMovement) {
    Open(12, 1);
    OpenBook();
    const auto rotation = view_->GetModel().GetViewRotation();
    EXPECT_EQ(view_->GetModel().HitTest(5, 5), 0);
    const SPoint at = Screen(5, 5);
    ti::MoveTo(at.x, at.y);
    Step(0);
    ti::ButtonDown();
    Step(0);
    ti::MoveTo(at.x + 1, at.y);
    Step(0);
    EXPECT_TRUE(view_->IsDragging()) << "one pixel is enough";
    EXPECT_FALSE(SameRotation(rotation, view_->GetModel().GetViewRotation()));
    ti::ButtonUp();
    Step(0);
    EXPECT_EQ(view_->GetAnimationKind(), 0) << "and no turn";
    EXPECT_EQ(Spread(), 1);
}

TEST_F(Book3DView, TheRightButtonPausesAndTheNextCommandOnlyResumes) {
    Open(12, 1);
    OpenBook();
    view_->TurnForward();
    Tick();
    const double progress = view_->GetProgress();
    ASSERT_GT(progress, 0.0);
    const SPoint at = Screen(5, 5);
    ti::Click(at.x, at.y, VK_RBUTTON);
    Step(0);
    ASSERT_TRUE(view_->IsPaused());
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(view_->GetProgress(), progress) << "frozen";
    view_->TurnBackward();
    EXPECT_FALSE(view_->IsPaused());
    EXPECT_EQ(view_->GetAnimationKind(), ZTBookViewerBook3DView::kTurnForward) << "only resumed";
    Settle();
    EXPECT_EQ(Spread(), 3);
    // A command while an animation runs does nothing.
    view_->TurnForward();
    const int kind = view_->GetAnimationKind();
    view_->TurnBackward();
    view_->GoToPage(10);
    view_->OpenOrClose();
    EXPECT_EQ(view_->GetAnimationKind(), kind);
    Settle();
    EXPECT_EQ(Spread(), 5);
}

TEST_F(Book3DView, ADoubleClickOpensAndTheWheelZooms) {
    Open(12, 1);
    const SPoint at = Screen(kWidth / 2.0f, kHeight / 2.0f);
    ti::Click(at.x, at.y);
    ti::Click(at.x, at.y);
    Step(0);
    EXPECT_EQ(view_->GetAnimationKind(), ZTBookViewerBook3DView::kOpenClose);
    Settle();
    EXPECT_EQ(view_->GetModel().GetOpenState(), 1.0f);
    const float d0 = Distance(view_->GetModel());
    ti::MoveTo(at.x, at.y);
    ti::Wheel(120);
    Step(0);
    const float d1 = Distance(view_->GetModel());
    EXPECT_NEAR(d1 / d0, 0.9f, 1e-4) << "nearer";
    ti::Wheel(-120);
    Step(0);
    EXPECT_NEAR(Distance(view_->GetModel()) / d1, 1.1f, 1e-4) << "farther";
}

TEST_F(Book3DView, TurnsFollowTheSpreadRules) {
    Open(12, 1);  // spreads 0, 1, 3, 5, 7, 9, 11
    // Closed: forward opens at the first inner spread, backward at the last.
    view_->TurnBackward();
    Settle();
    EXPECT_EQ(view_->GetModel().GetOpenState(), 1.0f);
    EXPECT_EQ(Spread(), 9);
    // On the last inner spread forward closes.
    view_->TurnForward();
    Settle();
    EXPECT_EQ(view_->GetModel().GetOpenState(), 0.0f);
    view_->TurnForward();
    Settle();
    EXPECT_EQ(Spread(), 1);
    EXPECT_EQ(view_->GetModel().GetOpenState(), 1.0f);
    // On the first inner spread backward closes.
    view_->TurnBackward();
    Settle();
    EXPECT_EQ(view_->GetModel().GetOpenState(), 0.0f);
    // Closed, the covers leave it closed; an inner page opens at its spread.
    view_->GoToPage(1);
    view_->GoToPage(12);
    EXPECT_EQ(view_->GetAnimationKind(), 0);
    view_->GoToPage(7);
    Settle();
    EXPECT_EQ(view_->GetModel().GetOpenState(), 1.0f);
    EXPECT_EQ(Spread(), 5);
    // Open: a page of the current spread does nothing, another jumps, a cover closes.
    view_->GoToPage(6);
    EXPECT_EQ(view_->GetAnimationKind(), 0);
    view_->GoToPage(10);
    EXPECT_EQ(view_->GetAnimationKind(), ZTBookViewerBook3DView::kJump);
    Settle();
    EXPECT_EQ(Spread(), 9);
    view_->GoToPage(12);
    Settle();
    EXPECT_EQ(view_->GetModel().GetOpenState(), 0.0f);
    view_->GoToPage(3);
    Settle();
    view_->GoToPage(1);
    Settle();
    EXPECT_EQ(view_->GetModel().GetOpenState(), 0.0f);
}

TEST_F(Book3DView, EachTickStepsBy33Over17WhenTheFrameTakesNoTime) {
    Open(12, 1);
    view_->OpenOrClose();
    std::vector<double> progress;
    for (int i = 0; i < 3; ++i) {
        Tick();
        progress.push_back(view_->GetProgress());
    }
    const double step = 33.0 / 17.0;
    EXPECT_DOUBLE_EQ(view_->GetStepFactor(), step);
    EXPECT_NEAR(progress[0], step * 0.03, 1e-12);
    EXPECT_NEAR(progress[2] - progress[1], step * 0.03, 1e-12);
    // 0.0582 a tick: the eighteenth tick ends it.
    int ticks = 3;
    while (view_->GetAnimationKind() != 0 && ticks < 100) {
        Tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 18);
    Settle();
    view_->TurnForward();
    Tick();
    EXPECT_NEAR(view_->GetProgress(), step * 0.02, 1e-12) << "turns step 0.02";
}

TEST_F(Book3DView, TheCursorFollowsThePageAreas) {
    Open(12, 1);
    OpenBook();
    auto moveTo = [&](float x, float y) {
        const SPoint at = Screen(x, y);
        ti::MoveTo(at.x, at.y);
        Step(0);
    };
    const auto turn = GetFrameworkCursor(BookViewerTurnCursorKey.Get());
    const auto back = GetFrameworkCursor(BookViewerTurnBackCursorKey.Get());
    ASSERT_TRUE(turn && back) << "the package's cursors are registered";
    const auto a = Centre(1), b = Centre(0);
    moveTo(a[0], a[1]);
    EXPECT_EQ(view_->GetOwnCursor(), turn);
    moveTo(b[0], b[1]);
    EXPECT_EQ(view_->GetOwnCursor(), back);
    moveTo(5, 5);
    EXPECT_EQ(view_->GetOwnCursor(), GetFrameworkCursor(CursorKey1.Get()));
    // While a turn runs the cursor stays as it is.
    moveTo(a[0], a[1]);
    view_->TurnForward();
    moveTo(5, 5);
    EXPECT_EQ(view_->GetOwnCursor(), turn);
}

} // namespace
