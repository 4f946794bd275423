// The flat button's property members: the tolerant flooring at the button's sizes, redraws for the checked
// state and the caption, a command key given as a resource entry and resolved once, and the drop-down
// marker at the screen scale 1.5.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "hub/services/RDFlatButton.h"
#include "hub/services/RDHubModule.h"
#include "hub/tests/LoginAreaTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

// FloorWithTolerance lifts a value that lies within about 1e-8 below an integer to that integer
// before it rounds down. So 2.999999995, 5e-9 short, gives 3, while 23.9999999, 1e-7 short, stays
// 23. The same lift applies below zero: -2.000000001 counts as -2, but -2.00000002 is too far off
// and goes down to -3.
TEST(TolerantFlooring, ValuesJustBelowAnIntegerCountAsItAndNegativesGoDown) {
    struct Case {
        double x;
        int32_t floor;
    };
    // The marker's half-height at the scales 1 and 1.5 first: 4 and 6 pixels times the root of 3.
    const Case cases[] = {{4 * 1.732, 6},     {6 * 1.732, 10},      {2.999999995, 3}, {2.5, 2},
                          {-0.5, -1},         {-2.0, -2},           {-2.000000001, -2}, {-2.00000002, -3},
                          {-0.000000001, 0},  {0.0, 0},             {23.99999999, 24}, {23.9999999, 23}};
    for (const Case& c : cases) EXPECT_EQ(FloorWithTolerance(c.x), c.floor) << c.x;
}

class FlatButtonMembers : public logintest::LoginAreaTest {
protected:
    void SetUp() override {
        LoginAreaTest::SetUp();
        // The root view stands in as the parent and records what its subviews invalidate. It is
        // cleared last, because the frame, the visibility and the insertion may themselves ask for
        // redraws that no test should count.
        root = viewtest::TestRootView::Create(1);
        root->SetFrame(SRect{0, 0, 300, 100});
        button = CreateFlatButton();
        button->SetFrame(SRect{10, 10, 110, 34});
        button->SetVisible(true);
        root->AddSubview(button);
        root->Clear();
    }
    void TearDown() override {
        button.reset();
        root.reset();
        LoginAreaTest::TearDown();
    }
    // Reading also empties the record, so each call reports the redraws since the previous call. A
    // step that skipped it would pass its redraws on to the next one.
    size_t Redraws() {
        const size_t n = root->invalidated.size();
        root->Clear();
        return n;
    }

    std::shared_ptr<viewtest::TestRootView> root;
    std::shared_ptr<RDFlatButton> button;
};

TEST_F(FlatButtonMembers, TheCheckedStateRedrawsOnAChangeTheCaptionAlwaysTheStyleNever) {
    struct Step {
        const char* what;
        std::function<void()> run;
        bool redraws;
    };
    // The steps depend on their order, as each starts from the state the one before left. The
    // first relies on a new button being unchecked, and "the same caption" on the title set just
    // before it. Member functions and the free functions taking the button are mixed, so both have
    // to reach the same state.
    const Step steps[] = {
        {"checked 0 again", [&] { button->SetSelected(0); }, false},
        {"checked 1", [&] { button->SetSelected(1); }, true},
        {"checked 1 again", [&] { button->SetSelected(1); }, false},
        {"unchecked", [&] { SetFlatButtonSelected(button, 0); }, true},
        {"caption", [&] { button->SetTitle(ZTString("Title")); }, true},
        {"the same caption", [&] { SetFlatButtonTitle(button, ZTString("Title")); }, true},
        {"drop-down style", [&] { button->SetDropDownStyle(1); }, false},
        {"drop-down style off", [&] { button->SetDropDownStyle(0); }, false},
        {"drop-down style again", [&] { SetFlatButtonStyle(button, 1); }, false},
    };
    for (const Step& step : steps) {
        step.run();
        // Whether anything was redrawn is compared, not how often, so a setter may invalidate more
        // than once.
        EXPECT_EQ(Redraws() > 0, step.redraws) << step.what;
    }
    EXPECT_EQ(button->GetButtonStyle(), 1);
    EXPECT_EQ(button->GetSelected(), 0);
}

TEST_F(FlatButtonMembers, ACommandFromAResourceEntryIsResolvedOnceAndADirectIdReplacesIt) {
    DestroyResourceManager();
    InstallResourceServices();
    // The program folder's packages: the hub's identifier table names the sort menu's choices.
    ZTResourceManager::Create();
    const auto hub = GetHubModule();
    ASSERT_TRUE(hub);
    // The expected command is built straight from its strings, without the resource table, so
    // equality shows that entry 47 leads to the same registered identifier.
    const ZTIdentifier named("5E2A9C47-1B83-4D6F-9A20-C7E4B38F15D2", "documentlistsorttitle", 1);
    button->SetCommandEntry(hub, 47);
    EXPECT_EQ(button->GetCommand(), named.Get());
    EXPECT_EQ(button->GetCommand(), named.Get()) << "kept once resolved";
    EXPECT_EQ(GetFlatButtonCommand(button), named.Get());
    const ZTIdentifier direct(nullptr, nullptr, 0);
    button->SetCommandId(direct.Get());
    EXPECT_EQ(button->GetCommandId(), direct.Get());
    // A direct id given before the first read leaves no resource reference behind.
    button->SetCommandEntry(hub, 48);
    button->SetCommand(direct.Get());
    EXPECT_EQ(button->GetCommand(), direct.Get());
    DestroyResourceManager();
}

TEST_F(FlatButtonMembers, TheDropDownMarkerIsDrawnAtTheScaleOneAndAHalf) {
    // The installed services are taken as they are and one function is replaced: 144 dots over 96
    // give the factor 1.5 for both directions.
    SPlatformServices s = GetPlatformServices();
    s.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(int64_t(144), 96); };
    SetPlatformServices(s);
    ResetScreenScaleForTesting();
    // The marker's size depends on this scale, so the test stops here if the new resolution did
    // not take effect: 4 x 1.5 = 6.
    ASSERT_EQ(ScaleY(4), 6);
    auto alone = CreateFlatButton();
    alone->SetFrame(SRect{0, 0, 100, 36});
    alone->SetStyle(1);
    logintest::PictureContext context;
    // In the expected call the left corner is 88 - 6 = 82, the top 18 - 5 = 13, the tip is at 88
    // and the bottom at 18 + 5 = 23; the button's own rectangle follows. At scale 1 the same steps
    // give floor(4 x 1.732) / 2 = 3 for the half-height.
    const auto calls = Draw(*alone, context);
    // Centred at (100 - 12, 18): half-width 6, half-height floor(6 x 1.732) / 2 = 5.
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "FillPolygon 82 13 88 23 0 0 100 36 0") != calls.end())
        << testing::PrintToString(calls);
    ResetScreenScaleForTesting();
}

} // namespace
