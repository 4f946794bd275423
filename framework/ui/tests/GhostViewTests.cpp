// The drag image: the ghost view draws its own copy of an image reduced by its factor, redraws when either
// changes and is never hit; the ghost window made for it sizes itself to the image and lets clicks through to
// the window below.
#include <gtest/gtest.h>

#include "framework/ui/color/ZTGhostView.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/controls/platform/ZTGhostWindowServices.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/tests/WindowDrawTestKit.h"
#include "framework/ui/window/ZTGhostWindow.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

// Neither the image nor the factor, so setting it shows that an unrelated change in the vault
// causes no redraw.
ZTIdentifier kOtherProperty;

// Only the size matters here: nothing writes pixels, and the tests compare widths, heights and
// draw calls.
std::shared_ptr<ZTVOffscreen> Image(int32_t w, int32_t h) {
    auto image = ZTVOffscreen::Create();
    image->InitKind(w, h, 1, 65);
    return image;
}

class GhostViewTest : public controltest::ControlTest {
protected:
    std::vector<std::string> Drawn(ZTView& view) {
        controltest::ControlContext context;
        context.SetClipRect(view.GetBounds());
        return DrawCalls(view, 1, &context);
    }
    // Reading the count also clears it, so each call reports only what was invalidated since the
    // last one. A call whose result is dropped discards what the setup caused.
    int Invalidations() {
        const int n = int(root->invalidated.size());
        root->invalidated.clear();
        return n;
    }
};

} // namespace

TEST_F(GhostViewTest, DrawsItsImageReducedByTheFactorThenItsChildren) {
    auto ghost = Place(ZTGhostView::Create(), SRect{0, 0, 400, 300});
    EXPECT_EQ(ghost->GetMouseAcceptance(), 0u);
    EXPECT_EQ(ghost->GetFocusAcceptance(), 0u);
    ghost->AddSubview(drawtest::SolidView::Make(SRect{0, 0, 10, 10}, 0x102030));
    const auto plain = Drawn(*ghost);
    ASSERT_EQ(plain.size(), 1u) << "no image: the children only";
    EXPECT_EQ(plain[0].rfind("F 0 0 10 10", 0), 0u) << plain[0];
    // The expected source rectangle is worked back from the whole-number target. At 1.5, 300 x 200
    // becomes 200 x 133 (133.33 cut), and 133 times 1.5 is 199.5, so only 199 source rows are
    // drawn. A factor of zero or less draws at full size.
    struct Case {
        double scale;
        bool given;
        const char* call;
    } cases[] = {
        {1.0, false, "DrawOffscreenScaled 0 0 300 200 0 0 300 200 255 1"},
        {2.0, true, "DrawOffscreenScaled 0 0 150 100 0 0 300 200 255 1"},
        {1.5, true, "DrawOffscreenScaled 0 0 200 133 0 0 300 199 255 1"},
        {0.0, true, "DrawOffscreenScaled 0 0 300 200 0 0 300 200 255 1"},    // no factor of zero
        {-2.0, true, "DrawOffscreenScaled 0 0 300 200 0 0 300 200 255 1"},
    };
    // One ghost serves all cases in turn. The case without a factor must stay first, while no
    // factor has been set on it yet, to show the default of 1.
    for (const Case& c : cases) {
        if (c.given) SetGhostViewImageAndScale(ghost, Image(300, 200), c.scale);
        else SetGhostViewImage(ghost, Image(300, 200));
        const auto calls = Drawn(*ghost);
        ASSERT_EQ(calls.size(), 2u) << c.scale;
        EXPECT_EQ(calls[0], c.call) << c.scale;
        EXPECT_EQ(calls[1].rfind("F 0 0 10 10", 0), 0u) << "the children over the image";
    }
}

TEST_F(GhostViewTest, KeepsItsOwnCopyAndRedrawsOnlyForItsTwoProperties) {
    auto ghost = Place(ZTGhostView::Create(), SRect{0, 0, 400, 300});
    auto image = Image(300, 200);
    Invalidations();
    SetGhostViewImage(ghost, image);
    EXPECT_EQ(Invalidations(), 1);
    // The image and the factor are two property writes, so one call gives two invalidations, even
    // though the image object is the one already set.
    SetGhostViewImageAndScale(ghost, image, 2.0);
    EXPECT_EQ(Invalidations(), 2);
    ghost->GetVault().SetInt64Value(kOtherProperty, 3);
    EXPECT_EQ(Invalidations(), 0);
    // The caller's image is resized after it was handed over; the ghost must still answer 300 x
    // 200 from its own copy.
    image->InitKind(20, 10, 1, 65);
    const auto kept = GetGhostViewImage(ghost);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept, image);
    EXPECT_EQ(kept->GetWidth(), 300);
    EXPECT_EQ(kept->GetHeight(), 200);
    EXPECT_DOUBLE_EQ(GetGhostViewScale(ghost), 2.0);
    EXPECT_EQ(GetGhostViewImage(nullptr), nullptr);
    EXPECT_DOUBLE_EQ(GetGhostViewScale(ZTView::Create()), 1.0);
}

namespace {
class GhostWindowTest : public drawtest::WindowDrawing {};
} // namespace

TEST_F(GhostWindowTest, ItsFrameFollowsTheImageAndClicksReachTheWindowBelow) {
    auto below = Open();
    auto probe = sashtest::Probe::Make("B", SRect{0, 0, 300, 200}, 3, log);
    below->AddSubview(probe);
    auto ghost = CreateGhostWindow();
    auto view = std::dynamic_pointer_cast<ZTGhostView>(ghost->FindViewById(kGhostWindowViewId));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetResizeFlags(), 15u);
    ghost->SetFrame(SRect{150, 150, 151, 151});
    // The top left corner stays and the size is the image over the factor: 300 / 2 and 200 / 2
    // added to 150, 150 give 300, 250.
    ShowImageInGhostWindow(ghost, Image(300, 200), 2.0);
    EXPECT_EQ(ghost->GetFrame(), (SRect{150, 150, 300, 250}));
    // Without a factor the size is 60 x 40 again, so the 2.0 of the call before is not carried
    // over.
    ShowImageInGhostWindow(ghost, Image(60, 40));
    EXPECT_EQ(ghost->GetFrame(), (SRect{150, 150, 210, 190}));
    ShowImageInGhostWindow(ghost, Image(60, 40), 0.0);
    EXPECT_EQ(ghost->GetFrame(), (SRect{150, 150, 210, 190})) << "a factor of zero counts as 1";
    EXPECT_EQ(view->GetFrame(), (SRect{0, 0, 60, 40})) << "the view follows the window";
    ghost->Show(true);
    Settle();
    // Showing the window may log entries of its own; they are dropped so that what is found below
    // comes from the click.
    log.clear();
    // The point lies inside the ghost's frame of 150 to 210 by 150 to 190, so the probe can log a
    // press only if the ghost lets it through.
    ti::Click(160, 160);
    Settle();
    EXPECT_NE(sashtest::Join(log).find("B down"), std::string::npos) << sashtest::Join(log);
    ghost->Close();
}
