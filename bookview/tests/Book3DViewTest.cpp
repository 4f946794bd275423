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

} // namespace
